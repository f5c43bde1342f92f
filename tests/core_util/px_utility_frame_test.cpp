// Library frame: the build identity data items and the logging attribute names.
#include "px_utility/core_util/px_utility_frame.hpp"
#include "px_utility/core_util/pxu_logging.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// The null checks are assertions because a null pointer must not reach the regex or the stream
// below them. regex_match has to cover the whole text, so the version is exactly four
// dot-separated numbers with nothing before or after.
TEST(LibraryFrame, BuildIdentityTexts) {
    ASSERT_NE(px_utility_version, nullptr);
    ASSERT_NE(px_utility_build_date, nullptr);
    EXPECT_TRUE(std::regex_match(px_utility_version, std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << px_utility_version;
    // The day is written without a leading zero or padding blank: 7 and 31 match, 07 does not.
    EXPECT_TRUE(std::regex_match(
        px_utility_build_date,
        std::regex(R"((Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [1-9]\d? \d{4})")))
        << px_utility_build_date;
    EXPECT_STREQ(px_utility_relative_path, "bin\\win64\\px_utility.dll");
}

// The version text is the release number of version.hpp (the project version) and a build number.
TEST(LibraryFrame, VersionTextIsTheReleaseNumber) {
    // The trailing dot closes the patch number: the prefix 1.2.3. rejects a version such as
    // 1.2.30.4.
    std::string const release = std::to_string(PX_UTILITY_VERSION_MAJOR) + "." +
                                std::to_string(PX_UTILITY_VERSION_MINOR) + "." +
                                std::to_string(PX_UTILITY_VERSION_PATCH) + ".";
    EXPECT_EQ(std::string(px_utility_version).substr(0, release.size()), release)
        << px_utility_version;
}

TEST(LibraryFrame, LoggingAttributeNamesInOrder) {
    std::wstring const names[] = {L"MDL_NAME", L"CATEGORY", L"COMPONENT", L"PRIORITY",
                                  L"ACTION",   L"UI",       L"DOC",       L"STAGE"};
    // Equal lengths are asserted first, since the loop indexes both arrays with one counter.
    ASSERT_EQ(std::size(pxu::logging::kAttributeNames), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(std::wstring(pxu::logging::kAttributeNames[i]), names[i]) << i;
    }
    EXPECT_EQ(pxu::logging::kMdlName, pxu::logging::kAttributeNames[0]);
    EXPECT_EQ(pxu::logging::kStage, pxu::logging::kAttributeNames[7]);
}

} // namespace
