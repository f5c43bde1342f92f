// Dispatcher: registered C++ functions called with outputs and inputs, failures as
// diagnostics, call scopes, Korva-level frames and workspaces, recursion and memory failures.
#include "kd/kd_dispatcher.hpp"

#include "support/capture.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_testing.hpp"

#include "in/in_stack.hpp"
#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

using pxu::testing::ArrayLeakCheck;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using Diag = pxu::testing::HeldDiagnostic;

// Adds its inputs' first elements and answers the sum, the count and the first input's text.
void sumFunction(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
    // The first output is written whatever nlhs says, so a caller asking for no outputs still
    // leaves an array in place 0; the dispatcher has to provide that place and get rid of the
    // value.
    double sum = 0;
    for (int i = 0; i < nrhs; ++i) {
        sum += vxGetScalar(prhs[i]);
    }
    plhs[0] = vxCreateDoubleScalar(sum);
    if (nlhs > 1) {
        plhs[1] = vxCreateDoubleScalar(nrhs);
    }
    // The class name is read from prhs[0], so asking for three outputs needs at least one input.
    if (nlhs > 2) {
        plhs[2] = vxCreateString(vxGetClassName(prhs[0]));
    }
}

TEST(Dispatcher, CallsARegisteredFunctionWithSeveralOutputs) {
    // The baseline is taken before the inner block and compared after it, so the input holders and
    // the registration have gone by the time the arrays are counted again.
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction f("kdTestSum", &sumFunction);
        vx::ArrayPtr a(vxCreateDoubleScalar(1.5), false);
        vx::ArrayPtr b(vxCreateDoubleScalar(2.0), false);
        vxArray const* in[] = {a.get(), b.get()};
        vxArray* out[3] = {nullptr, nullptr, nullptr};
        // The call counter belongs to the one dispatcher shared by the process and earlier tests
        // have already raised it, so the test compares the difference and not an absolute number.
        std::size_t const calls = Kdispatcher::getDispatcher().callCount();
        ASSERT_EQ(kdDoKorvaFcnCall(3, out, 2, in, "kdTestSum", kdCallCheckOutputs), nullptr);
        EXPECT_EQ(Kdispatcher::getDispatcher().callCount(), calls + 1);
        ASSERT_NE(out[0], nullptr);
        // With inputs 1.5 and 2.0 the outputs are the sum 3.5, the count 2 and the class of the
        // first input, "double".
        EXPECT_EQ(vxGetScalar(out[0]), 3.5);
        EXPECT_EQ(vxGetScalar(out[1]), 2.0);
        EXPECT_EQ(vxArrayToStdString(out[2]), "double");
        for (vxArray* o : out) {
            // Outputs come back in the kept scope, not tied to the finished call's temporaries, so
            // the caller owns them and has to destroy each one.
            EXPECT_EQ(vxGetArrayScope(o), vxScopeKept);
            vxDestroyArray(o);
        }
        EXPECT_EQ(vxGetScalar(a.get()), 1.5) << "inputs untouched";
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, FailuresOfTheFunctionComeBackAsDiagnostics) {
    // One way for a function body to fail, with the identifier and text the caller should receive.
    // A null message means that the text is not compared, as for exhausted memory.
    struct Case {
        char const* label;
        kdFunction body;
        char const* id;
        char const* message;
    } const cases[] = {
        {"host diagnostic",
         [](int, vxArray**, int, vxArray const* const*) {
             pxsvThrowIExceptionFromDiagnostic(
                 pxsvCreateDiagnosticFromIdAndMsg("test:kd:Broken", "it broke"), nullptr);
         },
         "test:kd:Broken", "it broke"},
        {"argument error",
         [](int, vxArray**, int, vxArray const* const*) { matrix::detail::error_minrhs(); },
         "korva:vx:NotEnoughInputs", "Not enough input arguments."},
        {"standard exception",
         [](int, vxArray**, int, vxArray const* const*) { throw std::runtime_error("bad state"); },
         "korva:kd:FunctionError", "Error in \"kdTestFail\": bad state"},
        {"exhausted memory",
         [](int, vxArray**, int, vxArray const* const*) { throw std::bad_alloc(); },
         "korva:services:OutOfMemory", nullptr},
        {"anything else", [](int, vxArray**, int, vxArray const* const*) { throw 42; },
         "korva:services:UnknownError", "An unknown error occurred."},
    };
    ArrayLeakCheck leaks;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        // Each body fails after making an output and a temporary: both must go.
        kdFunction body = c.body;
        // The wrapper holds its own copy of the body. It puts a real array in place 0 and leaves a
        // matrix behind before the body throws, so the dispatcher has something to clean up on
        // each kind of failure.
        kd::ScopedFunction f(
            "kdTestFail", [body](int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
                plhs[0] = vxCreateDoubleScalar(1);
                (void)vxCreateDoubleMatrix(10, 10, vxReal);
                body(nlhs, plhs, nrhs, prhs);
            });
        // The places start with a non-null address that is no array. Finding nulls afterwards
        // therefore proves that the dispatcher cleared them on failure, and that it neither kept
        // nor destroyed what was there before.
        vxArray* out[2] = {reinterpret_cast<vxArray*>(&out), reinterpret_cast<vxArray*>(&out)};
        // No exception crosses this call: whatever the body throws, even an int, arrives as a
        // returned diagnostic, which the holder takes over.
        Diag d{kdDoKorvaFcnCall(2, out, 0, nullptr, "kdTestFail", kdCallDefault)};
        ASSERT_NE(d.d, nullptr);
        EXPECT_EQ(d.id(), c.id);
        if (c.message != nullptr) {
            EXPECT_EQ(d.message(), c.message);
        }
        // The failing body had already filled place 0, so this null shows that a partial result is
        // withheld and not handed out beside the diagnostic.
        EXPECT_EQ(out[0], nullptr);
        EXPECT_EQ(out[1], nullptr);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, EachCallReclaimsItsLocalTemporaries) {
    ArrayLeakCheck leaks;
    std::size_t insideCount = 0;
    {
        // The function captures by reference so that it can report the live array count from
        // inside the running call, before the dispatcher reclaims anything.
        kd::ScopedFunction f("kdTestTemps", [&](int, vxArray* plhs[], int, vxArray const* const*) {
            for (int i = 0; i < 10; ++i) {
                (void)vxCreateDoubleMatrix(2, 2, vxReal); // never destroyed by the function
            }
            vxArray* kept = vxCreateDoubleScalar(5);
            plhs[0] = kept;
            // The count is taken last, when ten matrices and the output exist, which makes at
            // least 11 more than the baseline. The check below uses "at least" so that further
            // arrays made for the call do not break it.
            insideCount = vx::liveArrayCount();
        });
        vxArray* out = nullptr;
        ASSERT_EQ(kdDoKorvaFcnCall(1, &out, 0, nullptr, "kdTestTemps", kdCallCheckOutputs),
                  nullptr);
        EXPECT_GE(insideCount, leaks.arrays + 11);
        // Ten of the eleven arrays have gone by now without the function destroying them. The
        // survivor is the one it left in plhs, which the caller destroys below.
        EXPECT_EQ(vx::liveArrayCount(), leaks.arrays + 1) << "only the output is left";
        EXPECT_EQ(vxGetScalar(out), 5.0);
        vxDestroyArray(out);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, UnassignedOutputsFailOnlyWhenChecked) {
    // This function fills place 0 and ignores nlhs, so a call for two outputs leaves place 1 null.
    kd::ScopedFunction f("kdTestOne", [](int, vxArray* plhs[], int, vxArray const* const*) {
        plhs[0] = vxCreateDoubleScalar(1);
    });
    ArrayLeakCheck leaks;
    vxArray* out[2] = {nullptr, nullptr};
    {
        // The check turns the gap into a failure of the whole call. The message counts arguments
        // from one, so empty place 1 is reported as argument 2, and the value already made for
        // place 0 is withdrawn too.
        Diag d{kdDoKorvaFcnCall(2, out, 0, nullptr, "kdTestOne", kdCallCheckOutputs)};
        EXPECT_EQ(d.id(), "korva:kd:OutputNotAssigned");
        EXPECT_EQ(d.message(), "Output argument 2 was not assigned by \"kdTestOne\".");
        EXPECT_EQ(out[0], nullptr);
    }
    // Without the check the same call succeeds and hands over the null, so a caller using
    // kdCallDefault must test each output before using it.
    ASSERT_EQ(kdDoKorvaFcnCall(2, out, 0, nullptr, "kdTestOne", kdCallDefault), nullptr);
    EXPECT_NE(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
    vxDestroyArray(out[0]);
    // No output asked for: the value left in place 0 is discarded.
    ASSERT_EQ(kdDoKorvaFcnCall(0, nullptr, 0, nullptr, "kdTestOne", kdCallCheckOutputs), nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, AnInputHandedBackAsOutputBecomesACopyOfItsOwn) {
    kd::ScopedFunction f(
        "kdTestEcho", [](int nlhs, vxArray* plhs[], int, vxArray const* const prhs[]) {
            // With nlhs of 2 both places receive the same input pointer. Passed on as it is, that
            // one array would be destroyed twice by the caller and once more by its owner.
            for (int i = 0; i < nlhs; ++i) {
                plhs[i] = const_cast<vxArray*>(prhs[0]); // the mistake the dispatcher repairs
            }
        });
    ArrayLeakCheck leaks;
    {
        vx::ArrayPtr a(vxCreateDoubleScalar(8), false);
        vxArray const* in[] = {a.get()};
        vxArray* out[2] = {nullptr, nullptr};
        ASSERT_EQ(kdDoKorvaFcnCall(2, out, 1, in, "kdTestEcho", kdCallCheckOutputs), nullptr);
        // The three pointers must differ from one another: each output is an array of its own,
        // which the caller can destroy without touching the input or the other output.
        EXPECT_NE(out[0], a.get());
        EXPECT_NE(out[1], a.get());
        EXPECT_NE(out[0], out[1]);
        // A count of one shows that the copies hold no reference to the input, so its holder is
        // still the sole owner.
        EXPECT_EQ(vxGetReferenceCount(a.get()), 1u);
        EXPECT_EQ(vxGetScalar(out[1]), 8.0);
        vxDestroyArray(out[0]);
        vxDestroyArray(out[1]);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, KorvaLevelFunctionsRunWithAFrameAndAWorkspace) {
    ArrayLeakCheck leaks;
    // Workspaces such as the base one may already be live, so the test compares with this count
    // and not with zero.
    std::size_t const workspaces = in::liveWorkspaceCount();
    std::string seenName;
    std::string seenFile;
    bool ownWorkspace = false;
    // The path given as the last argument is what makes this a Korva-level function; the
    // registrations without a path in this test program count as built-in and run without a frame.
    kd::ScopedFunction f(
        "kdTestFile",
        [&](int, vxArray* plhs[], int, vxArray const* const*) {
            // The stack is returned as a new struct array that the caller must free, hence the
            // owning pointer. Its element 0 describes the function now running.
            matrix::unique_vxarray_ptr s(inGetKfunctionStack(0, true, true));
            seenName = matrix::get_string(vxGetField(s.get(), 0, "name"));
            seenFile = matrix::get_string(vxGetField(s.get(), 0, "file"));
            // The comparison has to happen in here, because the function's workspace is current
            // only while its call runs.
            ownWorkspace = inGetCurrentWorkspace() != inGetBaseWorkspace();
            vx::ArrayPtr v(vxCreateDoubleScalar(1), false);
            // The variable goes into the call's own workspace. The search of the base workspace
            // after the call shows that it did not leak outwards.
            inAssignInWS(v.get(), "localVariable", inCurrentWS);
            // The depth travels out as the output value; 1 means that the call pushed exactly one
            // frame.
            plhs[0] = vxCreateDoubleScalar(static_cast<double>(in::stackDepth()));
        },
        L"/korva/toolbox/kd_test_file.k");
    vxArray* out = nullptr;
    ASSERT_EQ(kdDoKorvaFcnCall(1, &out, 0, nullptr, "kdTestFile", kdCallCheckOutputs), nullptr);
    EXPECT_EQ(seenName, "kdTestFile");
    EXPECT_EQ(seenFile, "/korva/toolbox/kd_test_file.k");
    EXPECT_TRUE(ownWorkspace);
    EXPECT_EQ(vxGetScalar(out), 1.0);
    vxDestroyArray(out);
    // Both the frame and the workspace must be gone once the call returns, otherwise later calls
    // would start at the wrong depth or see old variables.
    EXPECT_EQ(in::stackDepth(), 0u);
    EXPECT_EQ(in::liveWorkspaceCount(), workspaces);
    EXPECT_FALSE(inGetValueFromWorkspace(inGetBaseWorkspace(), "localVariable"));
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, BuiltinFunctionsGetNoFrame) {
    // The start value 99 cannot be mistaken for the expected 0, so the final check also proves
    // that the body ran.
    std::size_t depth = 99;
    kd::ScopedFunction f("kdTestBuiltin", [&](int, vxArray**, int, vxArray const* const*) {
        depth = in::stackDepth();
    });
    ASSERT_EQ(kdDoKorvaFcnCall(0, nullptr, 0, nullptr, "kdTestBuiltin", kdCallDefault), nullptr);
    EXPECT_EQ(depth, 0u);
}

TEST(Dispatcher, RunawayRecursionEndsAtTheLimit) {
    int deepest = 0;
    kd::ScopedFunction f(
        "kdTestRecurse",
        [&](int, vxArray**, int, vxArray const* const*) {
            // The depth is noted on entry, before the nested call, so the deepest level that
            // really ran is recorded even though the call after it is refused.
            deepest = std::max(deepest, Kdispatcher::getDispatcher().depth());
            // Each level calls the next and gets its failure as a return value. It must throw that
            // diagnostic again, or the outer levels would end as successes and the first caller
            // would never learn of the limit.
            pxsvDiagnosticImpl* d =
                kdDoKorvaFcnCall(0, nullptr, 0, nullptr, "kdTestRecurse", kdCallDefault);
            if (d != nullptr) {
                pxsvThrowIExceptionFromDiagnostic(d, nullptr);
            }
        },
        L"/k/recurse.k");
    ArrayLeakCheck leaks;
    {
        Diag d{kdDoKorvaFcnCall(0, nullptr, 0, nullptr, "kdTestRecurse", kdCallDefault)};
        EXPECT_EQ(d.id(), "korva:kd:RecursionLimit");
    }
    // The body ran at exactly the maximum depth and the next call was refused before its body
    // started. All levels then unwound, which is why depth and frames are back at zero.
    EXPECT_EQ(deepest, kdMaxRecursionDepth);
    EXPECT_EQ(Kdispatcher::getDispatcher().depth(), 0);
    EXPECT_EQ(in::stackDepth(), 0u);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, BadCallsAreDiagnosedWithoutRunningAnything) {
    int runs = 0;
    kd::ScopedFunction f("kdTestCount",
                         [&](int, vxArray**, int, vxArray const* const*) { ++runs; });
    vxArray* out[1] = {nullptr};
    // This array has a place whose entry is null, which is a different mistake from passing no
    // array at all; both cases are in the table.
    vxArray const* nullInput[] = {nullptr};
    // One malformed call and the identifier it should give. Apart from the two name cases, each
    // uses the registered "kdTestCount", so the refusal comes from the arguments and not from the
    // lookup.
    struct Case {
        char const* label;
        int nlhs;
        vxArray** plhs;
        int nrhs;
        vxArray const* const* prhs;
        char const* name;
        char const* id;
    } const cases[] = {
        {"unknown", 0, nullptr, 0, nullptr, "kdNoSuchFunction", "korva:kd:UndefinedFunction"},
        {"null name", 0, nullptr, 0, nullptr, nullptr, "korva:kd:UndefinedFunction"},
        {"negative outputs", -1, out, 0, nullptr, "kdTestCount", "korva:vx:InvalidArgument"},
        {"negative inputs", 0, nullptr, -1, nullptr, "kdTestCount", "korva:vx:InvalidArgument"},
        {"missing output places", 1, nullptr, 0, nullptr, "kdTestCount",
         "korva:vx:InvalidArgument"},
        {"missing inputs", 0, nullptr, 1, nullptr, "kdTestCount", "korva:vx:InvalidArgument"},
        {"null input", 0, nullptr, 1, nullInput, "kdTestCount", "korva:vx:InvalidArgument"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        Diag d{kdDoKorvaFcnCall(c.nlhs, c.plhs, c.nrhs, c.prhs, c.name, kdCallDefault)};
        EXPECT_EQ(d.id(), c.id);
    }
    Diag undefined{kdDoKorvaFcnCall(0, nullptr, 0, nullptr, "kdNoSuchFunction", kdCallDefault)};
    EXPECT_EQ(undefined.message(), "Undefined function \"kdNoSuchFunction\".");
    // The cast selects the overload that takes a function handle; a bare nullptr would fit the
    // name overload equally well. A null handle is an invalid argument, whereas a null name counts
    // as an undefined function.
    Diag nullHandle{kdDoKorvaFcnCall(0, nullptr, 0, nullptr,
                                     static_cast<Kfh_KORVA_fn const*>(nullptr), kdCallDefault)};
    EXPECT_EQ(nullHandle.id(), "korva:vx:InvalidArgument");
    EXPECT_EQ(runs, 0);
}

TEST(Dispatcher, FunctionHandlesCallTheFunctionTheyName) {
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction f("kdTestSum", &sumFunction);
        // The pointer from vxGetFunctionHandle is taken from this array, so the holder stays alive
        // until the call has returned.
        vx::ArrayPtr handle(vxCreateFunctionHandle("kdTestSum"), false);
        vx::ArrayPtr a(vxCreateDoubleScalar(4), false);
        // The same array stands in both input places, which is allowed for inputs: 4 + 4 gives 8.
        vxArray const* in[] = {a.get(), a.get()};
        vxArray* out = nullptr;
        ASSERT_EQ(
            kdDoKorvaFcnCall(1, &out, 2, in, vxGetFunctionHandle(handle.get()), kdCallCheckOutputs),
            nullptr);
        EXPECT_EQ(vxGetScalar(out), 8.0);
        vxDestroyArray(out);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Dispatcher, RegistryQueriesAndScopedReplacement) {
    kd::ScopedFunction builtin("kdTestQueryB", [](int, vxArray**, int, vxArray const* const*) {});
    kd::ScopedFunction file(
        "kdTestQueryF", [](int, vxArray**, int, vxArray const* const*) {}, L"C:\\korva\\q\u00e9.k");
    // One existence query. Types other than the three named ones, here 3 and -1, match nothing,
    // names are compared with case, and an empty or null name simply does not exist.
    struct Case {
        char const* name;
        int type;
        bool exists;
    } const cases[] = {
        {"kdTestQueryB", kdAnyFunction, true},
        {"kdTestQueryB", kdBuiltinFunction, true},
        {"kdTestQueryB", kdKorvaFileFunction, false},
        {"kdTestQueryF", kdAnyFunction, true},
        {"kdTestQueryF", kdBuiltinFunction, false},
        {"kdTestQueryF", kdKorvaFileFunction, true},
        {"kdTestQueryF", 3, false},
        {"kdTestQueryF", -1, false},
        {"kdtestqueryf", kdAnyFunction, false},
        {"", kdAnyFunction, false},
        {nullptr, kdAnyFunction, false},
        {"which", kdBuiltinFunction, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name != nullptr ? c.name : "(null)") + " type " +
                     std::to_string(c.type));
        EXPECT_EQ(kdDoesKorvaFcnOfTypeExist(c.name, c.type), c.exists);
    }
    Kdispatcher& d = Kdispatcher::getDispatcher();
    kdKorvaFunction const* f = qa_kdAcquireKorvaFunction_helper(d, "kdTestQueryF");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->getImplementation()->hasFullPath());
    EXPECT_EQ(std::wstring(f->getImplementation()->fullPath()), L"C:\\korva\\q\u00e9.k");
    // The wide path is converted to UTF-8, where the single character U+00E9 becomes the two bytes
    // C3 A9.
    EXPECT_EQ(f->fileUtf8(), "C:\\korva\\q\xc3\xa9.k");
    kdKorvaFunction const* b = qa_kdAcquireKorvaFunction_helper(d, "kdTestQueryB");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->getImplementation()->hasFullPath());
    EXPECT_EQ(qa_kdAcquireKorvaFunction_helper(d, "kdNoSuchFunction"), nullptr);
    EXPECT_EQ(qa_kdAcquireKorvaFunction_helper(d, nullptr), nullptr);

    // A scoped replacement restores the function it replaced.
    {
        // The replacement has no path, so for the length of this block the name changes from file
        // function to built-in. The change of kind makes both the replacement and the later
        // restoration visible.
        kd::ScopedFunction replacement("kdTestQueryF",
                                       [](int, vxArray**, int, vxArray const* const*) {});
        EXPECT_TRUE(kdDoesKorvaFcnOfTypeExist("kdTestQueryF", kdBuiltinFunction));
    }
    EXPECT_TRUE(kdDoesKorvaFcnOfTypeExist("kdTestQueryF", kdKorvaFileFunction));
    // Names are checked on registration: a leading digit and an empty part between dots are
    // refused, as is an empty callable, while a dotted package name is accepted.
    EXPECT_THROW(kd::ScopedFunction("1bad", [](int, vxArray**, int, vxArray const* const*) {}),
                 std::invalid_argument);
    EXPECT_THROW(d.registerFunction("a..b", [](int, vxArray**, int, vxArray const* const*) {}),
                 std::invalid_argument);
    EXPECT_THROW(d.registerFunction("ok", kdFunction()), std::invalid_argument);
    d.registerFunction("kdTestPkg.inner", [](int, vxArray**, int, vxArray const* const*) {});
    EXPECT_TRUE(kdDoesKorvaFcnOfTypeExist("kdTestPkg.inner", kdAnyFunction));
    // A function registered directly has no scope object to remove it, so the test does it by
    // hand. The second attempt finds nothing and returns false.
    EXPECT_TRUE(d.unregisterFunction("kdTestPkg.inner"));
    EXPECT_FALSE(d.unregisterFunction("kdTestPkg.inner"));
}

TEST(Dispatcher, AFunctionThatReplacesItselfFinishesItsCall) {
    Kdispatcher& d = Kdispatcher::getDispatcher();
    std::string text = "still alive";
    // The text is captured by value and so lives inside the callable. If the dispatcher ran the
    // registered record itself, the function would read its own destroyed capture after
    // unregistering.
    d.registerFunction("kdTestSelf", [&d, text](int, vxArray* plhs[], int, vxArray const* const*) {
        d.unregisterFunction("kdTestSelf");     // destroys the registered record...
        plhs[0] = vxCreateString(text.c_str()); // ...but this call's copy still runs
    });
    vxArray* out = nullptr;
    ASSERT_EQ(kdDoKorvaFcnCall(1, &out, 0, nullptr, "kdTestSelf", kdCallCheckOutputs), nullptr);
    EXPECT_EQ(vxArrayToStdString(out), "still alive");
    vxDestroyArray(out);
    // The removal made during the call lasts: finishing the call does not put the function back.
    EXPECT_FALSE(kdDoesKorvaFcnOfTypeExist("kdTestSelf", kdAnyFunction));
}

TEST(Dispatcher, AllocationFailuresGiveTheOutOfMemoryDiagnosticAndLeaveNothing) {
    kd::ScopedFunction builtin("kdTestSum", &sumFunction);
    kd::ScopedFunction file("kdTestSumFile", &sumFunction, L"/k/sum.k");
    vx::ArrayPtr a(vxCreateDoubleScalar(2), false);
    vxArray const* in[] = {a.get()};
    // Both kinds are tried because the file function also gets a frame and a workspace, which adds
    // steps that can fail halfway.
    for (char const* name : {"kdTestSum", "kdTestSumFile"}) {
        SCOPED_TRACE(name);
        std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
            vxArray* out[3] = {nullptr, nullptr, nullptr};
            pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(
                [&] { return kdDoKorvaFcnCall(3, out, 1, in, name, kdCallCheckOutputs); });
            // A run in which a failure was injected must give the out of memory diagnostic and
            // three nulls; a run without one must succeed.
            if (ut::fault::fired()) {
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
                for (vxArray* o : out) {
                    EXPECT_EQ(o, nullptr);
                }
            } else {
                EXPECT_EQ(d, nullptr);
            }
            // The cleanup is the same for both outcomes, so it also receives nulls: the diagnostic
            // after a success and the outputs after a failure.
            pxsvDiscardDiagnostic(d);
            for (vxArray* o : out) {
                vxDestroyArray(o);
            }
        });
        // Without this lower bound the test would pass even if no allocation had been made to
        // fail.
        EXPECT_GT(failures, 3u);
    }
}

} // namespace
