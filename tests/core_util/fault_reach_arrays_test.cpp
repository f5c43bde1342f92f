// Array helpers and wrappers when each of their allocations fails, through the host allocator
// and the C++ allocator: the guarded creators give null, the wrappers and conversions report
// exhausted memory (std::bad_alloc or the host's out-of-memory or memory-limit exception) and
// keep what they held; nothing is left behind, and a call that completes gives the whole result.
#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/array_wrappers.hpp"

#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"
#include "support/vx_render.hpp"
#include "support/vx_testing.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "sv/io.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using pxu::VxArrayUtil;
using pxu::vxArrayWrapper;
using pxu::vxCellArrayWrapper;
using pxu::vxDoubleVectorWrapper;
using pxu::vxStructWrapper;
using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::expectResultOrFailure;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::renderArray;
using pxu::testing::withCxxFailures;

char const* const kFields[] = {"time", "signals"};
constexpr char kLongText[] = "a text longer than a short string";
constexpr wchar_t kLongWideText[] = L"a text longer than a short string";

struct Case {
    char const* what;
    std::function<vxArray*()> create;
    char const* expected;
};

// Each guarded creator under every failure: null exactly when a failure fired.
TEST(FaultReachArrays, GuardedCreatorsGiveNull) {
    int const dims[] = {2, 1, 2};
    Case const cases[] = {
        {"vxSafeCreateNumericArray",
         [&] { return vxSafeCreateNumericArray(3, dims, vxDoubleClass, 0); },
         "double 2x1x2 [0 0 0 0]"},
        {"vxSafeCreateNumericMatrix",
         [] { return vxSafeCreateNumericMatrix(1, 2, vxInt8Class, 0); }, "int8 1x2 [0 0]"},
        {"SafeCreateStructMatrix (int)",
         [] { return VxArrayUtil::SafeCreateStructMatrix(1, 1, 2, kFields); },
         "struct 1x1 (time: <empty>; signals: <empty>)"},
        {"SafeCreateStructMatrix (uint64)",
         [] {
             return VxArrayUtil::SafeCreateStructMatrix(std::uint64_t{1}, std::uint64_t{1}, 2,
                                                        kFields);
         },
         "struct 1x1 (time: <empty>; signals: <empty>)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            vx::ArrayPtr const a = pxu::testing::own(withCxxFailures(c.create));
            EXPECT_EQ(renderArray(a.get()), ut::fault::fired() ? "<null>" : c.expected);
        });
        EXPECT_GT(failures, 0u);
    }
}

// What a wrapper call ended in: "done", or "out of memory" for the reports of exhausted memory.
std::string outcomeOf(std::function<void()> const& call) {
    try {
        withCxxFailures(call);
        return "done";
    } catch (std::bad_alloc const&) {
        return "out of memory";
    } catch (pxsv::DiagnosticException const& e) {
        std::string const id = e.GetID();
        return pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ||
                       id == "px_utility:general:LoggingExceededMemoryLimitErr"
                   ? "out of memory"
                   : id;
    }
}

// Makes a wrapper and runs change on it: what that ended in and what the wrapper holds after
// it (before when the wrapper could not be made).
template <class Make, class Change>
std::pair<std::string, std::string> afterChange(Make const& make, Change const& change,
                                                std::string const& before) {
    std::optional<decltype(make())> w;
    std::string const made = outcomeOf([&] { w.emplace(make()); });
    if (!w) {
        return {made, before};
    }
    std::string const outcome = outcomeOf([&] { change(*w); });
    return {outcome, renderArray(w->getVxArray())};
}

// Each wrapper call under every failure: exhausted memory reported with the wrapper as it was,
// or the whole change.
TEST(FaultReachArrays, WrapperCallsReportExhaustedMemoryAndKeepTheirValue) {
    vxArrayWrapper const text(vxCreateString(kLongText));
    std::string const t = renderArray(text.getVxArray());
    std::uint64_t const extents[] = {1, 2};
    auto const cells = [&] { return vxCellArrayWrapper(2, extents); };
    auto const record = [] { return vxStructWrapper({1, 1}, 2, kFields); };
    std::string const emptyCells = "cell 1x2 {<null>, <null>}";
    std::string const emptyRecord = "struct 1x1 (time: <empty>; signals: <empty>)";
    struct WrapperCase {
        char const* what;
        std::function<std::pair<std::string, std::string>()> run;
        std::string before;
        std::string after;
    };
    WrapperCase const cases[] = {
        {"setCell narrow",
         [&] {
             return afterChange(
                 cells, [](auto& w) { w.setCell(1, kLongText); }, emptyCells);
         },
         emptyCells, "cell 1x2 {<null>, " + t + "}"},
        {"setCell wide",
         [&] {
             return afterChange(
                 cells, [](auto& w) { w.setCell(0, kLongWideText); }, emptyCells);
         },
         emptyCells, "cell 1x2 {" + t + ", <null>}"},
        {"setCell wrapper",
         [&] {
             return afterChange(
                 cells, [&](auto& w) { w.setCell(1, &text); }, emptyCells);
         },
         emptyCells, "cell 1x2 {<null>, " + t + "}"},
        {"setField by number",
         [&] {
             return afterChange(
                 record, [&](auto& w) { w.setField(0, 1, &text); }, emptyRecord);
         },
         emptyRecord, "struct 1x1 (time: <empty>; signals: " + t + ")"},
        {"setField by name",
         [&] {
             return afterChange(
                 record, [&](auto& w) { w.setField(0, "time", &text); }, emptyRecord);
         },
         emptyRecord, "struct 1x1 (time: " + t + "; signals: <empty>)"},
    };
    for (WrapperCase const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            auto const [outcome, held] = c.run();
            bool const fired = ut::fault::fired();
            EXPECT_EQ(outcome, fired ? "out of memory" : "done");
            EXPECT_EQ(held, fired ? c.before : c.after);
        });
        EXPECT_GT(failures, 0u);
    }
}

// Wrappers made under every failure: exhausted memory reported, or the whole value.
TEST(FaultReachArrays, MakingWrappers) {
    vxStructWrapper source({1, 1}, 2, kFields);
    vxArrayWrapper const text(vxCreateString(kLongText));
    source.setField(0, 1, &text);
    vx::ArrayPtr const held = pxu::testing::own(vxCreateString(kLongText));
    boost::intrusive_ptr<vxArray_tag> const shared(vxCreateSharedDataCopy(held.get()), false);
    int const signals[] = {1};
    std::string const textRendered = renderArray(text.getVxArray());
    struct MakeCase {
        char const* what;
        std::function<std::string()> make;
        std::string expected;
    };
    MakeCase const cases[] = {
        {"double vector", [] { return renderArray(vxDoubleVectorWrapper(3, false).getVxArray()); },
         "double 1x3 [0 0 0]"},
        {"structure",
         [] {
             return renderArray(vxStructWrapper({1, 1}, 2, kFields).getVxArray());
         },
         "struct 1x1 (time: <empty>; signals: <empty>)"},
        {"shared copy of a pointer",
         [&] { return renderArray(vxArrayWrapper(shared).getVxArray()); }, textRendered},
        {"field of a source",
         [&] { return renderArray(vxArrayWrapper(&source, signals, 1).getVxArray()); },
         textRendered},
        {"shared copy handed out",
         [&] {
             vx::ArrayPtr const copy = pxu::testing::own(text.getVxArraySharedCopy());
             return renderArray(copy.get());
         },
         textRendered},
    };
    for (MakeCase const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            std::string made;
            std::string const outcome = outcomeOf([&] { made = c.make(); });
            EXPECT_EQ(outcome, ut::fault::fired() ? "out of memory" : "done");
            if (!ut::fault::fired()) {
                EXPECT_EQ(made, c.expected);
            }
        });
        EXPECT_GT(failures, 0u);
    }
}

// A double vector's write that must first unshare under every failure: the memory-limit
// report with the value unchanged, or the new value while the copy handed out keeps the old.
TEST(FaultReachArrays, DoubleVectorWriteWhileShared) {
    std::size_t const failures = forEachAllocationFailure([] {
        std::optional<vxDoubleVectorWrapper> made;
        vx::ArrayPtr copy;
        if (outcomeOf([&] {
                made.emplace(2, false);
                copy = pxu::testing::own(made->getVxArraySharedCopy());
            }) != "done") {
            return; // the failure hit the set-up
        }
        vxDoubleVectorWrapper& v = *made;
        std::string const outcome = outcomeOf([&] { v.setElement(1, 4.5); });
        EXPECT_EQ(outcome, ut::fault::fired() ? "out of memory" : "done");
        EXPECT_EQ(renderArray(v.getVxArray()),
                  ut::fault::fired() ? "double 1x2 [0 0]" : "double 1x2 [0 4.5]");
        EXPECT_EQ(renderArray(copy.get()), "double 1x2 [0 0]");
    });
    EXPECT_GT(failures, 0u);
}

// Unsharing and handing data over under every failure: the array keeps its value (and, for the
// hand-over, stays the caller's), or the whole result.
TEST(FaultReachArrays, UnshareAndHandOver) {
    {
        SCOPED_TRACE("SafeUnshare");
        vx::ArrayPtr const source = pxu::testing::own(vxCreateString(kLongText));
        expectResultOrBadAlloc(
            [&] {
                boost::intrusive_ptr<vxArray_tag const> a(vxCreateSharedDataCopy(source.get()),
                                                          false);
                if (a == nullptr) {
                    throw std::bad_alloc(); // the reference to hand over could not be made
                }
                boost::intrusive_ptr<vxArray_tag const> const own = VxArrayUtil::SafeUnshare(a);
                return std::make_pair(a == nullptr, renderArray(own.get()));
            },
            std::make_pair(true, renderArray(source.get())));
    }
    SCOPED_TRACE("ConvertVxArrayToVoidPtr");
    std::size_t const failures = forEachAllocationFailure([] {
        vxArray* a = nullptr;
        if (outcomeOf([&] { a = vxCreateDoubleMatrix(1, 2, vxComplex); }) != "done" ||
            a == nullptr) {
            return; // the failure hit the set-up
        }
        vxGetPr(a)[1] = 2;
        vxGetPi(a)[1] = 3;
        void* data = reinterpret_cast<void*>(1);
        pxsvDiagnosticImpl* const d = withCxxFailures(
            [&] { return VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &data, sizeof(double), 2); });
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(renderArray(a), "double 1x2 [0 2] i [0 3]");
        } else {
            ASSERT_EQ(d, nullptr);
            EXPECT_EQ(a, nullptr);
            double values[4];
            std::memcpy(values, data, sizeof values);
            EXPECT_EQ(values[2], 2);
            EXPECT_EQ(values[3], 3);
        }
        pxsvDiscardDiagnostic(d);
        utFree(data == reinterpret_cast<void*>(1) ? nullptr : data);
        vxDestroyArray(a);
    });
    EXPECT_GT(failures, 0u);
}

// Host calls under every failure: exhausted memory reported (null name, out-of-memory
// diagnostic, std::bad_alloc or the host's out-of-memory exception) with nothing assigned and
// no outputs, or the whole result.
TEST(FaultReachArrays, HostCalls) {
    kd::ScopedFunction const twice("pxu_fault_reach_twice",
                                   [](int, vxArray* plhs[], int, vxArray const* const prhs[]) {
                                       plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
                                   });
    vx::ArrayPtr const name = pxu::testing::own(vxCreateString("pxu_fault_reach_twice"));
    vx::ArrayPtr const three = pxu::testing::own(vxCreateDoubleScalar(3));
    vxArrayWrapper const value(vxCreateString(kLongText));
    std::string const rendered = renderArray(value.getVxArray());
    inWorkSpace_tag* const ws = in::createWorkspace("fault reach");
    struct HostCase {
        char const* what;
        std::function<std::string()> call; // what the call gave, rendered
        std::string whole;
    };
    HostCase const cases[] = {
        {"ioSafeExpandFileName",
         [] {
             char buffer[kIoMaxFileName];
             std::strcpy(buffer, "unchanged");
             char const* const out = ioSafeExpandFileName("a_relative_file_name.k", buffer);
             return std::string(out == nullptr ? "out of memory" : "expanded") + " " +
                    (out == nullptr ? std::string(buffer) : std::string(out).substr(0, 1));
         },
         "expanded /"},
        {"vxSafeCallInFeval",
         [&] {
             vxArray const* inputs[] = {name.get(), three.get()};
             vxArray* output = nullptr;
             pxsvDiagnosticImpl* const d = vxSafeCallInFeval(1, &output, 2, inputs);
             vx::ArrayPtr const owned = pxu::testing::own(output);
             bool const outOfMemory = pxsvIsOutOfMemoryDiagnostic(d);
             std::string const report = d == nullptr  ? renderArray(output)
                                        : outOfMemory ? "out of memory"
                                                      : pxsvDiagnosticToString(d);
             pxsvDiscardDiagnostic(d);
             return report;
         },
         "double 1x1 [6]"},
        {"assignToWorkspace narrow",
         [&] {
             in::clearVariable(ws, "narrow_name");
             std::string const outcome =
                 outcomeOf([&] { value.assignToWorkspace(ws, "narrow_name"); });
             auto const held = inGetValueFromWorkspace(ws, "narrow_name");
             in::clearVariable(ws, "narrow_name");
             return outcome + " " + renderArray(held.get());
         },
         "done " + rendered},
        {"assignToWorkspace wide",
         [&] {
             in::clearVariable(ws, "wide_name");
             std::string const outcome =
                 outcomeOf([&] { value.assignToWorkspace(ws, std::wstring(L"wide_name")); });
             auto const held = inGetValueFromWorkspace(ws, "wide_name");
             in::clearVariable(ws, "wide_name");
             return outcome + " " + renderArray(held.get());
         },
         "done " + rendered},
    };
    std::vector<std::string> const failed = {"out of memory unchanged", "out of memory",
                                             "out of memory <null>"};
    for (HostCase const& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.call(), c.whole);
        expectResultOrFailure(c.call, c.whole, failed);
    }
    in::destroyWorkspace(ws);
}

} // namespace
