// Array services: character arrays from UTF-8 and UTF-16 text, local scope, the deleter.
#include "pxsv/vx_services.hpp"

#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;

std::vector<vxChar> units(vxArray const* a) {
    auto const* p = static_cast<vxChar const*>(vxGetData(a));
    return std::vector<vxChar>(p, p + a->get_number_of_elements());
}

TEST(CharsArray, NarrowAndWideTextGiveTheSameUtf16Units) {
    ArrayLeakCheck leaks;
    std::vector<vxChar> const expected = {0x61, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x7A};
    wchar_t const astral[] = {L'a', 0xE9, 0x20AC, static_cast<wchar_t>(0x1F600), L'z', 0};
    wchar_t const paired[] = {L'a', 0xE9, 0x20AC, 0xD83D, 0xDE00, L'z', 0};
    struct Case {
        char const* label;
        std::unique_ptr<vxArray, TVxArrayDeleter> array;
    };
    Case cases[] = {
        {"UTF-8", std::unique_ptr<vxArray, TVxArrayDeleter>(
                      pxsvCreateVxArrayFromChars("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z"))},
        {"one wchar_t above U+FFFF",
         std::unique_ptr<vxArray, TVxArrayDeleter>(pxsvCreateVxArrayFromChars(astral))},
        {"surrogate pair",
         std::unique_ptr<vxArray, TVxArrayDeleter>(pxsvCreateVxArrayFromChars(paired))},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(vxGetClassID(c.array.get()), vxCharClass);
        EXPECT_EQ(vxGetM(c.array.get()), 1u);
        EXPECT_EQ(vxGetN(c.array.get()), expected.size());
        EXPECT_EQ(units(c.array.get()), expected);
    }
    for (auto& c : cases) {
        c.array.reset();
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CharsArray, NullAndEmptyTextGiveZeroByZero) {
    for (vxArray* a : {pxsvCreateVxArrayFromChars(static_cast<char const*>(nullptr)),
                       pxsvCreateVxArrayFromChars(""),
                       pxsvCreateVxArrayFromChars(static_cast<wchar_t const*>(nullptr)),
                       pxsvCreateVxArrayFromChars(L"")}) {
        EXPECT_EQ(vxGetClassID(a), vxCharClass);
        EXPECT_EQ(vxGetM(a), 0u);
        EXPECT_EQ(vxGetN(a), 0u);
        TVxArrayDeleter::destroy(a);
    }
}

TEST(CharsArray, LocalScopeIsReclaimedWithTheHostCall) {
    ArrayLeakCheck leaks;
    vxArray* outside = pxsvCreateVxArrayFromChars("kept");
    pxsvSetLocalScope(outside); // no host call: nothing happens
    EXPECT_EQ(vxGetArrayScope(outside), vxScopeKept);
    {
        vx::HostCallScope call;
        vxArray* kept = pxsvCreateVxArrayFromChars("x");
        vxSetArrayScope(kept, vxScopeKept);
        pxsvSetLocalScope(kept);
        EXPECT_EQ(vxGetArrayScope(kept), vxScopeLocal);
        pxsvSetLocalScope(nullptr);
        EXPECT_EQ(call.localArrayCount(), 1u);
    }
    TVxArrayDeleter::destroy(outside);
    TVxArrayDeleter::destroy(nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CharsArray, AllocationFailuresThrowAndLeaveNothing) {
    std::size_t const failures = pxu::testing::forEachAllocationFailure([] {
        try {
            std::unique_ptr<vxArray, TVxArrayDeleter> a(pxsvCreateVxArrayFromChars(L"wide text"));
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
