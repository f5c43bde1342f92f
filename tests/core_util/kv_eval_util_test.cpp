// Host evaluation and calls: private results, workspace lookups, error mode, command types,
// trapped input, calls by handle, which paths, function files, Plexa objects from handles.
#include "px_utility/core_util/kv_eval_util.hpp"

#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_render.hpp"
#include "support/vx_testing.hpp"

#include "gui/gui_object.hpp"
#include "in/in_eval.hpp"
#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/korva_call.hpp"
#include "sv/prompt.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::KVEvalUtil;
using pxu::testing::ArrayLeakCheck;
using pxu::testing::renderArray;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using pxu::testing::TempWorkspace;

void run(inWorkSpace_tag* ws, char const* statements) {
    pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow(statements, ws, 0, nullptr);
    ASSERT_EQ(d, nullptr) << pxsvDiagnosticToString(d);
}

// The expression as the form under test takes it (the wide text made before any failure is
// injected).
struct Expression {
    Expression(std::string const& text, bool isWide)
        : narrow(text), wide(ConvertStdStringToUString(text, true).str()), useWide(isWide) {}
    pxsvDiagnosticImpl* eval(inWorkSpace_tag* ws, int nlhs, vxArray** outputs) const {
        return useWide
                   ? KVEvalUtil::EvalKorvaExpressionInDesiredWS(wide, ws, nlhs, outputs)
                   : KVEvalUtil::EvalKorvaExpressionInDesiredWS(narrow.c_str(), ws, nlhs, outputs);
    }
    std::string narrow;
    std::wstring wide;
    bool useWide;
};

// Host allocations a full copy of the variable name of ws makes.
std::size_t allocationsOfCopy(inWorkSpace_tag* ws, char const* name) {
    vx::ArrayPtr const v = inGetValueFromWorkspace(ws, name);
    std::size_t const before = ut::fault::totalAllocations();
    vxDestroyArray(vxDuplicateArray(v.get()));
    return ut::fault::totalAllocations() - before;
}

// Whether a is private to its holder: its record has one reference and no data block of its
// own or of its elements (at any depth) is shared with another record.
bool isPrivate(vxArray const* a) {
    if (a == nullptr) {
        return true;
    }
    if (vxGetReferenceCount(a) != 1 || vxIsDataShared(a)) {
        return false;
    }
    std::size_t const n = a->get_number_of_elements();
    if (vxGetClassID(a) == vxCellClass) {
        for (std::size_t k = 0; k < n; ++k) {
            if (!isPrivate(vxGetCell(a, k))) {
                return false;
            }
        }
    }
    if (vxGetClassID(a) == vxStructClass) {
        auto const fields = static_cast<std::size_t>(a->get_number_of_struct_fields());
        for (std::size_t k = 0; k < n; ++k) {
            for (std::size_t f = 0; f < fields; ++f) {
                if (!isPrivate(a->get_struct_field_by_number(k, f))) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The workspace of the evaluation tables.
void standardVariables(inWorkSpace_tag* ws) {
    run(ws, "x = [1 2 3]; c = {[4 5], 'six'}; s.a = {7}; n = 8");
}

struct EvalCase {
    char const* text;
    int nlhs;
    // Expected rendering of each output place (nlhs places, or place 0 when nlhs is 0), and
    // the identifier of the expected failure (null: success).
    std::vector<char const*> values;
    char const* error;
    // The variable a workspace lookup copies (null: the interpreter evaluates the text).
    char const* lookedUp;
};

TEST(KVEvalUtil, EvaluationGivesPrivateResults) {
    std::vector<EvalCase> const cases = {
        {"x", 1, {"double 1x3 [1 2 3]"}, nullptr, "x"},
        {"  x\t", 1, {"double 1x3 [1 2 3]"}, nullptr, "x"},
        {"c", 1, {"cell 1x2 {double 1x2 [4 5], char 1x3 'six'}"}, nullptr, "c"},
        {"s", 1, {"struct 1x1 (a: cell 1x1 {double 1x1 [7]})"}, nullptr, "s"},
        {"x + 1", 1, {"double 1x3 [2 3 4]"}, nullptr, nullptr},
        {"[x]", 1, {"double 1x3 [1 2 3]"}, nullptr, nullptr}, // a temporary sharing x's data
        {"(x)", 1, {"double 1x3 [1 2 3]"}, nullptr, nullptr}, // x's own record from the interpreter
        {"c{1}", 1, {"double 1x2 [4 5]"}, nullptr, nullptr},  // an element of c
        {"s.a", 1, {"cell 1x1 {double 1x1 [7]}"}, nullptr, nullptr},
        {"c{:}", 2, {"double 1x2 [4 5]", "char 1x3 'six'"}, nullptr, nullptr},
        {"size(x)", 2, {"double 1x1 [1]", "double 1x1 [3]"}, nullptr, nullptr},
        {"n + 1", 0, {"double 1x1 [9]"}, nullptr, nullptr},
        {"n", 0, {"double 1x1 [8]"}, nullptr, nullptr},
        {"y = 2", 0, {"<null>"}, nullptr, nullptr},
        {"missing", 1, {"<null>"}, "korva:in:UndefinedName", nullptr},
        {"x", 2, {"<null>", "<null>"}, "korva:in:ValueCount", nullptr},
        {"x +", 1, {"<null>"}, "korva:parser:IncompleteExpression", nullptr},
        {"c{:}", 3, {"<null>", "<null>", "<null>"}, "korva:in:ValueCount", nullptr},
        {"missing", 0, {"<null>"}, "korva:in:UndefinedName", nullptr},
    };
    for (bool wide : {false, true}) {
        for (EvalCase const& c : cases) {
            SCOPED_TRACE(std::string(wide ? "wide: " : "narrow: ") + c.text);
            ArrayLeakCheck leaks;
            {
                TempWorkspace t;
                standardVariables(t.ws);
                vx::ArrayPtr const x = inGetValueFromWorkspace(t.ws, "x");
                void const* const xData = vxGetData(x.get());
                std::vector<vxArray*> places(c.values.size(), x.get()); // stale contents
                std::size_t const copyAllocations =
                    c.lookedUp != nullptr ? allocationsOfCopy(t.ws, c.lookedUp) : 0;
                Expression const e(c.text, wide);
                std::size_t const allocationsBefore = ut::fault::totalAllocations();
                pxsvDiagnosticImpl* d = e.eval(t.ws, c.nlhs, places.data());
                std::size_t const allocations = ut::fault::totalAllocations() - allocationsBefore;
                if (c.error != nullptr) {
                    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), c.error);
                } else {
                    EXPECT_EQ(d, nullptr) << pxsvDiagnosticToString(d);
                }
                pxsvDiscardDiagnostic(d);
                for (std::size_t i = 0; i < places.size(); ++i) {
                    SCOPED_TRACE("place " + std::to_string(i));
                    EXPECT_EQ(renderArray(places[i]), c.values[i]);
                    EXPECT_TRUE(isPrivate(places[i]));
                    if (places[i] != nullptr) {
                        EXPECT_EQ(vxGetArrayKind(places[i]), vxKindTemporary);
                        EXPECT_EQ(vxGetArrayScope(places[i]), vxScopeKept);
                        EXPECT_NE(vxGetData(places[i]), xData);
                    }
                    vxDestroyArray(places[i]);
                }
                // A workspace lookup makes the copy and nothing else (the wide form's trimming
                // may make its interned texts): the interpreter is not run.
                if (c.lookedUp != nullptr) {
                    EXPECT_LE(allocations, copyAllocations + (wide ? 2 : 1));
                }
                EXPECT_EQ(renderArray(x.get()), "double 1x3 [1 2 3]");
                EXPECT_EQ(vxGetReferenceCount(x.get()), 2u) << "workspace and this handle";
            }
            EXPECT_TRUE(leaks.unchanged());
        }
    }
}

TEST(KVEvalUtil, ErrorModeIsTrapAllWhileEvaluatingAndRestoredAfter) {
    vxErrorMode seen = vxErrorModeDefault;
    kd::ScopedFunction probe("modeProbe", [&](int, vxArray* plhs[], int, vxArray const* const*) {
        seen = vxGetErrorMode();
        plhs[0] = vxCreateDoubleScalar(1);
    });
    auto const before = static_cast<vxErrorMode>(5);
    vxErrorMode const original = vxSetErrorMode(before);
    TempWorkspace t;
    for (char const* text : {"modeProbe", "modeProbe + undefinedName"}) {
        SCOPED_TRACE(text);
        seen = vxErrorModeDefault;
        vxArray* out = nullptr;
        pxsvDiscardDiagnostic(KVEvalUtil::EvalKorvaExpressionInDesiredWS(text, t.ws, 1, &out));
        vxDestroyArray(out);
        EXPECT_EQ(seen, vxErrorModeTrapAll);
        EXPECT_EQ(vxGetErrorMode(), before);
        pxsvDiscardDiagnostic(
            KVEvalUtil::EvalKorvaExpressionInDesiredWS(std::wstring(L"modeProbe"), t.ws, 0, &out));
        vxDestroyArray(out);
        EXPECT_EQ(vxGetErrorMode(), before);
    }
    (void)vxSetErrorMode(original);
}

TEST(KVEvalUtil, NullExpressionIsTheEmptyText) {
    TempWorkspace t;
    vxArray* out = nullptr;
    EXPECT_EQ(KVEvalUtil::EvalKorvaExpressionInDesiredWS(static_cast<char const*>(nullptr), t.ws, 0,
                                                         &out),
              nullptr);
    EXPECT_EQ(out, nullptr);
    pxsvDiagnosticImpl* d = KVEvalUtil::EvalKorvaExpressionInDesiredWS(
        static_cast<char const*>(nullptr), t.ws, 1, &out);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:in:ValueCount");
    pxsvDiscardDiagnostic(d);
}

// Every allocation failure, whether in the copy of the narrow text, the lookup's copy, the
// interpreter or the unsharing of its result, comes back as out of memory with no results.
TEST(KVEvalUtil, AllocationFailuresReportOutOfMemoryWithoutResults) {
    struct Case {
        char const* text;
        int nlhs;
    };
    std::vector<Case> const cases = {
        {"x", 1}, {"c", 1}, {"[x]", 1}, {"(x)", 1}, {"c{:}", 2}, {"s.a", 0}, {"missing", 1},
    };
    TempWorkspace t;
    standardVariables(t.ws);
    for (bool wide : {false, true}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(wide ? "wide: " : "narrow: ") + c.text);
            Expression const e(c.text, wide);
            std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
                vxArray* places[2] = {nullptr, nullptr};
                pxsvDiagnosticImpl* d =
                    pxu::testing::withCxxFailures([&] { return e.eval(t.ws, c.nlhs, places); });
                if (ut::fault::fired()) {
                    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d)) << pxsvDiagnosticToString(d);
                    EXPECT_EQ(places[0], nullptr);
                    EXPECT_EQ(places[1], nullptr);
                }
                pxsvDiscardDiagnostic(d);
                vxDestroyArray(places[0]);
                vxDestroyArray(places[1]);
            });
            EXPECT_GT(failures, 0u);
        }
    }
}

TEST(KVEvalUtil, FailedCopyOfTheNarrowTextIsReported) {
    TempWorkspace t;
    standardVariables(t.ws);
    ArrayLeakCheck leaks;
    vxArray* out = nullptr;
    ut::fault::failNthAllocation(1); // the copy of the text is the first allocation
    pxsvDiagnosticImpl* d = KVEvalUtil::EvalKorvaExpressionInDesiredWS("x", t.ws, 1, &out);
    EXPECT_TRUE(ut::fault::disarm());
    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
    EXPECT_EQ(out, nullptr);
    pxsvDiscardDiagnostic(d);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KVEvalUtil, CommandTypes) {
    kd::ScopedFunction dotted("pkg.tool", [](int, vxArray**, int, vxArray const* const*) {});
    struct Case {
        std::string text;
        KVEvalUtil::KorvaCmdType expected;
    };
    std::vector<Case> const cases = {
        {"which", KVEvalUtil::kKorvaFunctionOrLongText},
        {"  which \t", KVEvalUtil::kKorvaFunctionOrLongText},
        {"px", KVEvalUtil::kKorvaFunctionOrLongText},
        {"pkg.tool", KVEvalUtil::kKorvaFunctionOrLongText},
        {"notAFunction", KVEvalUtil::kNotAKorvaFunction},
        {"size", KVEvalUtil::kNotAKorvaFunction}, // an evaluator built-in, not the dispatcher's
        {"", KVEvalUtil::kNotAKorvaFunction},
        {"   ", KVEvalUtil::kNotAKorvaFunction},
        {std::string(63, 'a'), KVEvalUtil::kNotAKorvaFunction},
        {" " + std::string(63, 'a') + " ", KVEvalUtil::kNotAKorvaFunction},
        {std::string(64, 'a'), KVEvalUtil::kKorvaFunctionOrLongText},
        {std::string(70, 'a'), KVEvalUtil::kKorvaFunctionOrLongText},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(KVEvalUtil::GetKorvaCmdType(c.text.c_str()), c.expected);
    }
    EXPECT_EQ(KVEvalUtil::GetKorvaCmdType(nullptr), KVEvalUtil::kNotAKorvaFunction);
}

TEST(KVEvalUtil, CallWithTrappedInput) {
    bool trappedInside = false;
    int requester = 0;
    kd::ScopedFunction probe(
        "trapProbe", [&](int, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
            trappedInside = services::prompt::inputTrapped();
            requester = services::prompt::trappingRequester();
            plhs[0] = vxCreateDoubleScalar(nrhs > 0 ? vxGetScalar(prhs[0]) : 0);
        });
    ArrayLeakCheck leaks;
    vxArray* in = vxCreateDoubleScalar(42);
    vxArray* out = nullptr;
    EXPECT_EQ(KVEvalUtil::pxCallFcnWithTrappingPrompt(1, &out, 1, &in, "trapProbe", 12345),
              nullptr);
    EXPECT_TRUE(trappedInside);
    EXPECT_EQ(requester, -1);
    EXPECT_FALSE(services::prompt::inputTrapped());
    EXPECT_EQ(renderArray(out), "double 1x1 [42]");
    vxDestroyArray(out);

    // A request for input fails at once instead of waiting for a reply.
    std::size_t const trapped = services::prompt::trappedRequestCount();
    vxArray* prompt = vxCreateString("Name? ");
    out = in; // stale
    pxsvDiagnosticImpl* d =
        KVEvalUtil::pxCallFcnWithTrappingPrompt(1, &out, 1, &prompt, "input", 0);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:services:InputTrapped");
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(services::prompt::trappedRequestCount(), trapped + 1);
    pxsvDiscardDiagnostic(d);

    // An output the function leaves unassigned is an error (every output is required).
    kd::ScopedFunction silent("silentFn", [](int, vxArray**, int, vxArray const* const*) {});
    d = KVEvalUtil::pxCallFcnWithTrappingPrompt(1, &out, 0, nullptr, "silentFn", 0);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:kd:OutputNotAssigned");
    pxsvDiscardDiagnostic(d);
    vxDestroyArray(in);
    vxDestroyArray(prompt);
    EXPECT_TRUE(leaks.unchanged());
}

using CallByHandle = pxsvDiagnosticImpl* (*)(int, vxArray**, int, vxArray const**,
                                             Kfh_KORVA_fn const*, bool, vxErrorMode);

TEST(KVEvalUtil, CallsByHandle) {
    vxErrorMode seenMode = vxErrorModeDefault;
    kd::ScopedFunction twice("twice",
                             [&](int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
                                 seenMode = vxGetErrorMode();
                                 if (nrhs != 1) {
                                     matrix::detail::error_minrhs();
                                 }
                                 plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
                                 if (nlhs > 1) {
                                     plhs[1] = vxCreateString("second");
                                 }
                             });
    kd::ScopedFunction silent("silentFn", [](int, vxArray**, int, vxArray const* const*) {});
    for (CallByHandle call : {&pxDoKorvaFcnCall, &pxDoKorvaFcnCallNoWatermark}) {
        SCOPED_TRACE(call == &pxDoKorvaFcnCall ? "pxDoKorvaFcnCall"
                                               : "pxDoKorvaFcnCallNoWatermark");
        ArrayLeakCheck leaks;
        vxArray* handle = vxCreateFunctionHandle("twice");
        vxArray* silentHandle = vxCreateFunctionHandle("silentFn");
        vxArray* unknownHandle = vxCreateFunctionHandle("noSuchFunction");
        vxArray const* inputs[] = {vxCreateDoubleScalar(21)};
        vxArray* outputs[2] = {nullptr, nullptr};
        auto const modeBefore = static_cast<vxErrorMode>(3);
        vxErrorMode const original = vxSetErrorMode(modeBefore);
        unsigned long long const executed = CKorvaCommandNoWatermark::executeCount();

        EXPECT_EQ(
            call(2, outputs, 1, inputs, vxGetFunctionHandle(handle), true, vxErrorModeTrapAll),
            nullptr);
        EXPECT_EQ(CKorvaCommandNoWatermark::executeCount(), executed + 1);
        EXPECT_EQ(seenMode, vxErrorModeTrapAll);
        EXPECT_EQ(vxGetErrorMode(), modeBefore);
        EXPECT_EQ(renderArray(outputs[0]), "double 1x1 [42]");
        EXPECT_EQ(renderArray(outputs[1]), "char 1x6 'second'");
        vxDestroyArray(outputs[0]);
        vxDestroyArray(outputs[1]);

        // Failures: trapped ones come back, untrapped ones are thrown.
        struct Failure {
            Kfh_KORVA_fn const* function;
            int nrhs;
            char const* id;
        };
        std::vector<Failure> const failures = {
            {vxGetFunctionHandle(handle), 0, "korva:vx:NotEnoughInputs"},
            {vxGetFunctionHandle(silentHandle), 0, "korva:kd:OutputNotAssigned"},
            {vxGetFunctionHandle(unknownHandle), 0, "korva:kd:UndefinedFunction"},
            {nullptr, 0, "korva:vx:InvalidArgument"},
        };
        for (Failure const& f : failures) {
            SCOPED_TRACE(f.id);
            outputs[0] = handle; // stale
            pxsvDiagnosticImpl* d =
                call(1, outputs, f.nrhs, inputs, f.function, true, vxErrorModeDefault);
            EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), f.id);
            EXPECT_EQ(outputs[0], nullptr);
            pxsvDiscardDiagnostic(d);
            std::string thrown;
            try {
                (void)call(1, outputs, f.nrhs, inputs, f.function, false, vxErrorModeDefault);
            } catch (pxsv::DiagnosticException const& e) {
                thrown = e.GetID();
            }
            EXPECT_EQ(thrown, f.id);
            EXPECT_EQ(vxGetErrorMode(), modeBefore);
        }
        (void)vxSetErrorMode(original);
        vxDestroyArray(inputs[0]);
        vxDestroyArray(handle);
        vxDestroyArray(silentHandle);
        vxDestroyArray(unknownHandle);
        EXPECT_TRUE(leaks.unchanged());
    }
}

TEST(KVEvalUtil, FullPathFromWhich) {
    kd::ScopedFunction fileFn(
        "fileFn", [](int, vxArray**, int, vxArray const* const*) {}, L"/models/lib/fileFn.k");
    TempWorkspace t;
    run(t.ws, "localVar = 1");
    in::CurrentWorkspace current(t.ws);
    struct Case {
        wchar_t const* name;
        std::wstring expected;
    };
    std::vector<Case> const cases = {
        {L"fileFn", L"/models/lib/fileFn.k"},
        {L"which", L"built-in (which)"},
        {L"localVar", L"variable"},
        {L"noSuchName", L""},
        {L"", L""},
        {nullptr, L""},
    };
    ArrayLeakCheck leaks;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name != nullptr ? ConvertUStringToStdString(c.name, true) : "null");
        EXPECT_EQ(getFullPathFromWhich(c.name), c.expected);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KVEvalUtil, FullPathFromWhichSwallowsFailures) {
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction failing("which", [](int, vxArray**, int, vxArray const* const*) {
            matrix::detail::error_maxrhs();
        });
        EXPECT_EQ(getFullPathFromWhich(L"anything"), L"");
    }
    {
        kd::ScopedFunction number("which", [](int, vxArray* plhs[], int, vxArray const* const*) {
            plhs[0] = vxCreateDoubleScalar(7);
        });
        EXPECT_EQ(getFullPathFromWhich(L"anything"), L"") << "an answer that is no text";
    }
    EXPECT_EQ(getFullPathFromWhich(L"which"), L"built-in (which)") << "the built-in is back";
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KVEvalUtil, FullPathFromWhichUnderAllocationFailures) {
    kd::ScopedFunction fileFn(
        "fileFn", [](int, vxArray**, int, vxArray const* const*) {}, L"/models/fileFn.k");
    std::size_t const failures = pxu::testing::forEachAllocationFailure([] {
        std::wstring path;
        std::string thrown;
        try {
            path = pxu::testing::withCxxFailures([] { return getFullPathFromWhich(L"fileFn"); });
        } catch (pxsv::DiagnosticException const& e) {
            thrown = e.GetID();
        }
        if (!ut::fault::fired()) {
            EXPECT_EQ(path, L"/models/fileFn.k");
        } else if (!thrown.empty()) {
            EXPECT_EQ(thrown, "korva:services:OutOfMemory");
        } else {
            EXPECT_TRUE(path.empty() || path == L"/models/fileFn.k"); // a failed which is swallowed
        }
    });
    EXPECT_GT(failures, 0u);
}

TEST(KVEvalUtil, FileOfKorvaFunction) {
    kd::ScopedFunction fileFn(
        "fileFn", [](int, vxArray**, int, vxArray const* const*) {}, L"/models/lib/fileFn.k");
    wchar_t const* path = pxGetKFileFullPathFileName("fileFn");
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::wstring(path), L"/models/lib/fileFn.k");
    EXPECT_EQ(path, qa_kdAcquireKorvaFunction_helper(Kdispatcher::getDispatcher(), "fileFn")
                        ->getImplementation()
                        ->fullPath())
        << "the host's own text";
    EXPECT_EQ(pxGetKFileFullPathFileName("which"), nullptr); // built-in: no file
    EXPECT_EQ(pxGetKFileFullPathFileName("noSuchFunction"), nullptr);
    EXPECT_EQ(pxGetKFileFullPathFileName(""), nullptr);
    EXPECT_EQ(pxGetKFileFullPathFileName(nullptr), nullptr);
}

TEST(KVEvalUtil, PlexaObjectsFromHandles) {
    // Every object type around the Plexa range, each with its own handle.
    std::vector<std::unique_ptr<gui::PlexaObject>> plexa;
    std::vector<std::unique_ptr<gui::GraphicsObject>> plain;
    for (int type = 0; type <= 20; ++type) {
        SCOPED_TRACE("object type " + std::to_string(type));
        if (gui::isPlexaType(type)) {
            plexa.push_back(std::make_unique<gui::PlexaObject>(type));
            PXSVVNObjectBase* const expected = plexa.back().get();
            PXSVVNObjectBase* const got = pxuGetPlexaObjectFromHandle(plexa.back()->handle());
            EXPECT_EQ(got, expected);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->objectType(), type);
        } else {
            plain.push_back(std::make_unique<gui::GraphicsObject>(type));
            EXPECT_EQ(pxuGetPlexaObjectFromHandle(plain.back()->handle()), nullptr);
        }
    }
    double const gone = plexa.front()->handle();
    plexa.erase(plexa.begin());
    for (double handle :
         {0.0, -1.0, gone, 1e12, 0.5, std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(pxuGetPlexaObjectFromHandle(handle), nullptr);
    }
}

TEST(KVEvalUtil, ClassHasNoState) {
    KVEvalUtil a;
    KVEvalUtil b;
    EXPECT_EQ(&(a = b), &a);
}

} // namespace
