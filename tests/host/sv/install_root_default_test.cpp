// sv installation root: without KORVA_ROOT (or with it empty) the documented default applies.
#include "fl/filesystem.hpp"
#include "sv/install_root.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SvInstallRootDefault, EmptyVariableMeansTheDefault) {
    ASSERT_EQ(setenv("KORVA_ROOT", "", 1), 0);
    EXPECT_STREQ(svKorvaRoot(), "C:\\Program Files\\Korva");
    EXPECT_EQ(fl::filesystem::get_install_path().wstring(), L"C:\\Program Files\\Korva");
}

} // namespace
