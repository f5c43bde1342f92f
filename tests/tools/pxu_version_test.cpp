// pxu version as a program: the build identity, as text and as JSON.
#include "px_utility/core_util/px_utility_frame.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using Result = pxu::testing::PxuResult;
using pxu::testing::runPxu;

// Runs pxu version in both output forms and compares the complete output with the library's own
// constants, then checks that a stray argument is refused.
TEST(PxuVersion, PrintsTheBuildIdentity) {
    Result const r = runPxu({"version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The path is a literal with single backslashes here, so this form is pinned independently of
    // px_utility_relative_path.
    EXPECT_EQ(r.out, std::string("version: ") + px_utility_version + "\nbuild date: " +
                         px_utility_build_date + "\nrelative path: bin\\win64\\px_utility.dll\n");
    Result const j = runPxu({"version", "--json"});
    EXPECT_EQ(j.exitCode, 0) << j.err;
    // Comparing parsed values ignores key order and spacing, while a missing or additional key
    // still fails.
    EXPECT_EQ(nlohmann::json::parse(j.out),
              nlohmann::json({{"version", px_utility_version},
                              {"build_date", px_utility_build_date},
                              {"relative_path", px_utility_relative_path}}));
    EXPECT_EQ(runPxu({"version", "--extra"}).exitCode, 2);
}

} // namespace
