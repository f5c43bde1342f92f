// The services library's allocating entry points when each of their allocations fails, through
// the host allocator and the C++ allocator: std::bad_alloc with nothing changed, or the whole
// result.
#include "sv/install_root.hpp"
#include "sv/io.hpp"
#include "sv/prompt.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <optional>
#include <string>

#include <unistd.h>

namespace {

using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// A root set under failure is either the new one or the old one.
TEST(FaultReachSv, SetInstallRoot) {
    korva::setInstallRoot("C:\\Old");
    std::size_t const failures = forEachAllocationFailure([] {
        std::string const before = svKorvaRoot();
        try {
            withCxxFailures([] { korva::setInstallRoot("D:\\an installation root\\\\"); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_STREQ(svKorvaRoot(), "D:\\an installation root");
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(svKorvaRoot(), before);
        }
    });
    EXPECT_GT(failures, 0u);
}

// The buffer is written only when the expansion succeeds.
TEST(FaultReachSv, ExpandFileName) {
    char here[kIoMaxFileName];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    std::string const expected = std::string(here) + "/a_relative_file_name.k";
    std::size_t const failures = forEachAllocationFailure([&] {
        char buffer[kIoMaxFileName];
        std::memset(buffer, 'x', sizeof buffer);
        try {
            char const* const out =
                withCxxFailures([&] { return ioExpandFileName("a_relative_file_name.k", buffer); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(out, expected);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(buffer[0], 'x');
        }
    });
    EXPECT_GT(failures, 0u);
}

TEST(FaultReachSv, RequestInput) {
    services::prompt::InputSource const previous =
        services::prompt::setInputSource([](std::string_view) -> std::optional<std::string> {
            return "a reply longer than a short string";
        });
    pxu::testing::OutputCapture capture;
    expectResultOrBadAlloc(
        [] { return services::prompt::requestInput("a prompt longer than a short string? "); },
        std::string("a reply longer than a short string"));
    services::prompt::setInputSource(previous);
}

} // namespace
