// The array library's text creators, text readers and null-reporting creators when each of
// their allocations fails, through the host allocator and the C++ allocator: std::bad_alloc (or
// a null array where that is the report) with nothing left behind, or the whole array or text.
#include "vx/vx.hpp"
#include "vx/vx_matrix.hpp"

#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"
#include "support/vx_render.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

namespace {

using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::renderArray;
using pxu::testing::withCxxFailures;

constexpr char kText[] = "a text longer than a short string";
constexpr wchar_t kWideText[] = L"a text longer than a short string";
std::string const kRendered = std::string("char 1x33 '") + kText + "'";

std::string rendered(matrix::unique_vxarray_ptr const& a) {
    return renderArray(a.get());
}

TEST(FaultReachVx, TextCreatorsAndReaders) {
    matrix::unique_vxarray_ptr const text = matrix::create(kText);
    struct Case {
        char const* what;
        std::function<void()> check;
    };
    Case const cases[] = {
        {"narrow",
         [] { expectResultOrBadAlloc([] { return matrix::create(kText); }, kRendered, rendered); }},
        {"narrow with length",
         [] {
             expectResultOrBadAlloc([] { return matrix::create(kText, sizeof kText - 1); },
                                    kRendered, rendered);
         }},
        {"wide",
         [] {
             expectResultOrBadAlloc([] { return matrix::create(kWideText); }, kRendered, rendered);
         }},
        {"wide with length",
         [] {
             expectResultOrBadAlloc(
                 [] { return matrix::create(kWideText, sizeof kWideText / sizeof(wchar_t) - 1); },
                 kRendered, rendered);
         }},
        {"std::string",
         [] {
             expectResultOrBadAlloc([] { return matrix::create(std::string(kText)); }, kRendered,
                                    rendered);
         }},
        {"std::wstring",
         [] {
             expectResultOrBadAlloc([] { return matrix::create(std::wstring(kWideText)); },
                                    kRendered, rendered);
         }},
        {"get_string",
         [&] {
             expectResultOrBadAlloc([&] { return matrix::get_string(text.get()); },
                                    std::string(kText));
         }},
        {"get_ustring",
         [&] {
             expectResultOrBadAlloc([&] { return matrix::get_ustring(text.get()); },
                                    std::wstring(kWideText));
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// The null-reporting creators give null exactly when a failure fired.
TEST(FaultReachVx, NullReportingCreators) {
    struct Case {
        char const* what;
        std::function<matrix::unique_vxarray_ptr()> create;
        char const* whole;
    };
    Case const cases[] = {
        {"create_numeric",
         [] { return matrix::detail::create_numeric(1, 2, vxInt16Class, vxComplex); },
         "int16 1x2 [0 0] i [0 0]"},
        {"create_cell", [] { return matrix::detail::create_cell(1, 2); },
         "cell 1x2 {<null>, <null>}"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            matrix::unique_vxarray_ptr const a = withCxxFailures(c.create);
            EXPECT_EQ(renderArray(a.get()), ut::fault::fired() ? "<null>" : c.whole);
        });
        EXPECT_GT(failures, 0u);
    }
}

} // namespace
