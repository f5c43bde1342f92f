// The services library's allocating entry points that the utility library relies on, when
// each of their allocations fails through the host allocator and the C++ allocator:
// std::bad_alloc (or the documented failure value) with nothing left behind, or the whole
// result.
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/korva_call.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/ustring.hpp"

#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "kd/kd_dispatcher.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// Longer than a short string holds in place, so every copy needs a block.
constexpr char kId[] = "my_component:its_area:AnIdentifier";
constexpr char kMessage[] = "a message longer than a short string";

struct Diagnostic {
    explicit Diagnostic(pxsvDiagnosticImpl* d) : get(d) {}
    ~Diagnostic() { pxsvDiscardDiagnostic(get); }
    Diagnostic(Diagnostic const&) = delete;
    Diagnostic& operator=(Diagnostic const&) = delete;
    pxsvDiagnosticImpl* get;
};

// The text of a copy's diagnostic; "out of memory" for the shared out-of-memory one.
std::string textOf(pxsvDiagnosticImpl const* d) {
    return pxsvIsOutOfMemoryDiagnostic(d) ? "out of memory" : pxsvDiagnosticToString(d);
}

// copy (the text of a copied exception's diagnostic) once per allocation it makes:
// std::bad_alloc or the out-of-memory diagnostic when a failure fired, else the original text.
void expectCopyOrOutOfMemory(std::function<std::string()> const& copy) {
    pxu::testing::expectResultOrFailure(copy, std::string(kId) + ": " + kMessage + "\n",
                                        {std::string("out of memory")});
}

struct Case {
    char const* what;
    std::function<void()> check;
};

TEST(FaultReachPxsv, TextsAndDiagnostics) {
    Diagnostic const d(pxsvCreateDiagnosticFromIdAndMsg(kId, kMessage));
    std::string const line = std::string(kId) + ": " + kMessage;
    pxsvString const text(L"a text longer than a short string");
    Case const cases[] = {
        {"pxsvDiagnosticToString",
         [&] {
             expectResultOrBadAlloc([&] { return pxsvDiagnosticToString(d.get); }, line + "\n");
         }},
        {"pxsvGetDiagnosticItemNumbers",
         [] {
             double const numbers[] = {1, 2, 3, 4, 5};
             px_utility::general::TooManyOutputArgs const id;
             Diagnostic const n(pxsvCreateDiagnostic(numbers, 5, id, ""));
             expectResultOrBadAlloc([&] { return pxsvGetDiagnosticItemNumbers(n.get, 0); },
                                    std::vector<double>(numbers, numbers + 5));
         }},
        {"pxsvToStdString",
         [&] {
             expectResultOrBadAlloc([&] { return pxsvToStdString(text); },
                                    std::string("a text longer than a short string"));
         }},
        {"pxsvString::append",
         [&] {
             expectResultOrBadAlloc(
                 [&] {
                     pxsvString out(L"a first part, longer than a short string; ");
                     out.append(text);
                     return std::wstring(out.c_str());
                 },
                 std::wstring(L"a first part, longer than a short string; a text longer than a "
                              L"short string"));
         }},
        {"exception copy and texts",
         [&] {
             pxsv::DiagnosticException const e(pxsvCreateDiagnosticFromIdAndMsg(kId, kMessage));
             expectResultOrBadAlloc([&] { return e.GetUnicodeMessageTxt(); },
                                    std::wstring(kMessage, kMessage + sizeof kMessage - 1));
             // A copy that cannot be made carries the shared out-of-memory diagnostic.
             expectCopyOrOutOfMemory([&] {
                 std::unique_ptr<boost::exception_detail::clone_base const> const copy(e.clone());
                 return textOf(dynamic_cast<pxsv::DiagnosticException const&>(*copy).diagnostic());
             });
             expectCopyOrOutOfMemory([&] {
                 try {
                     e.rethrow();
                 } catch (pxsv::DiagnosticException const& thrown) {
                     return textOf(thrown.diagnostic());
                 }
                 return std::string("nothing thrown");
             });
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// A call by name under every failure: the out-of-memory diagnostic and no output, or the
// output.
TEST(FaultReachPxsv, CallByName) {
    kd::ScopedFunction const twice("pxsv_fault_reach_twice",
                                   [](int, vxArray* plhs[], int, vxArray const* const prhs[]) {
                                       plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
                                   });
    vx::ArrayPtr const name(vxCreateString("pxsv_fault_reach_twice"), false);
    vx::ArrayPtr const three(vxCreateDoubleScalar(3), false);
    std::size_t const failures = forEachAllocationFailure([&] {
        vxArray const* inputs[] = {name.get(), three.get()};
        vxArray* output = nullptr;
        pxsvDiagnosticImpl* const d = withCxxFailures(
            [&] { return pxsvInFullFevalFcn_NoThrow(1, &output, 2, inputs, true); });
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d)) << pxsvDiagnosticToString(d);
            EXPECT_EQ(output, nullptr);
        } else {
            EXPECT_EQ(d, nullptr);
            ASSERT_NE(output, nullptr);
            EXPECT_EQ(vxGetScalar(output), 6.0);
        }
        pxsvDiscardDiagnostic(d);
        vxDestroyArray(output);
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
