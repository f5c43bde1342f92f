// sv installation root: KORVA_ROOT is read once on first use; later settings keep earlier
// texts valid.
#include "fl/filesystem.hpp"
#include "sv/install_root.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// One test: the first use of the root happens here, so the order of steps matters.
TEST(SvInstallRoot, EnvironmentOnFirstUseThenSettings) {
    ASSERT_EQ(setenv("KORVA_ROOT", "/opt/korva//", 1), 0);
    std::vector<char const*> seen(8);
    std::vector<std::thread> threads;
    for (char const*& slot : seen) {
        threads.emplace_back([&slot] { slot = svKorvaRoot(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (char const* root : seen) {
        EXPECT_EQ(root, seen[0]); // filled once, the same text for every thread
    }
    char const* const first = seen[0];
    EXPECT_STREQ(first, "/opt/korva");
    EXPECT_EQ(fl::filesystem::get_install_path().wstring(), L"/opt/korva");

    ASSERT_EQ(setenv("KORVA_ROOT", "/elsewhere", 1), 0);
    EXPECT_EQ(svKorvaRoot(), first); // read once

    korva::setInstallRoot("C:\\Korva\\");
    EXPECT_STREQ(svKorvaRoot(), "C:\\Korva");
    EXPECT_STREQ(first, "/opt/korva"); // earlier texts stay valid
    korva::setInstallRoot("/opt/korva");
    EXPECT_EQ(svKorvaRoot(), first); // an equal text is reused
    korva::setInstallRoot("/");
    EXPECT_STREQ(svKorvaRoot(), "/");
}

} // namespace
