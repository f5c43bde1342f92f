// fl paths: file name, stem, extension and parent of Windows- and POSIX-style texts, and the
// installation path.
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "sv/install_root.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using Path = fl::filesystem::basic_path<wchar_t>;

TEST(FlPath, Parts) {
    struct Case {
        char const* path;
        char const* filename;
        char const* stem;
        char const* extension;
        char const* parent;
    };
    Case const cases[] = {
        {"", "", "", "", ""},
        {"model", "model", "model", "", ""},
        {"model.slx", "model.slx", "model", ".slx", ""},
        {"C:\\work\\model.slx", "model.slx", "model", ".slx", "C:\\work"},
        {"C:/work/sub\\model.mdl", "model.mdl", "model", ".mdl", "C:/work/sub"},
        {"/home/u/lib.tar.gz", "lib.tar.gz", "lib.tar", ".gz", "/home/u"},
        {"dir\\", "", "", "", "dir"},
        {"dir\\\\file", "file", "file", "", "dir"},
        {"C:", "", "", "", "C:"},
        {"C:model.slx", "model.slx", "model", ".slx", "C:"},
        {"C:\\model", "model", "model", "", "C:\\"},
        {"\\model", "model", "model", "", "\\"},
        {"/", "", "", "", "/"},
        {"a\\.profile", ".profile", ".profile", "", "a"},
        {"a\\.", ".", ".", "", "a"},
        {"a\\..", "..", "..", "", "a"},
        {"a\\name.", "name.", "name", ".", "a"},
        {"a.b\\c", "c", "c", "", "a.b"},
        {"1:x", "1:x", "1:x", "", ""}, // not a drive
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        Path const p(fl::i18n::to_wstring(c.path));
        EXPECT_EQ(p.filename().string(), c.filename);
        EXPECT_EQ(p.stem().string(), c.stem);
        EXPECT_EQ(p.extension().string(), c.extension);
        EXPECT_EQ(p.parent_path().string(), c.parent);
        fl::filesystem::basic_path<char> const narrow(c.path);
        EXPECT_EQ(narrow.stem().string(), c.stem);
    }
}

TEST(FlPath, TextFormsAndJoining) {
    std::wstring const text = {L'C', L':', L'\\', 0xE9, 0xD83D, 0xDE00, L'.', L'm'};
    Path const p(text);
    EXPECT_EQ(p.wstring(), text);
    EXPECT_EQ(p.string(), "C:\\\xC3\xA9\xF0\x9F\x98\x80.m");
    EXPECT_EQ(fl::i18n::to_string(p), p.string());
    EXPECT_EQ(p.stem().wstring(), (std::wstring{0xE9, 0xD83D, 0xDE00}));
    EXPECT_EQ(Path(static_cast<wchar_t const*>(nullptr)).wstring(), L"");

    EXPECT_EQ((Path(L"C:\\root") / Path(L"toolbox")).wstring(), L"C:\\root\\toolbox");
    EXPECT_EQ((Path(L"C:\\root\\") / Path(L"toolbox")).wstring(), L"C:\\root\\toolbox");
    EXPECT_EQ((Path(L"") / Path(L"toolbox")).wstring(), L"toolbox");
    EXPECT_EQ((Path(L"root") / Path(L"")).wstring(), L"root");
    EXPECT_TRUE(Path(L"a") == Path(L"a"));
    EXPECT_TRUE(Path(L"a") != Path(L"A"));
}

TEST(FlPath, InstallPathFollowsTheRoot) {
    korva::setInstallRoot("D:\\Korva \xC3\xA9\\");
    EXPECT_STREQ(svKorvaRoot(), "D:\\Korva \xC3\xA9");
    EXPECT_EQ(fl::filesystem::get_install_path().wstring(),
              (std::wstring{L'D', L':', L'\\', L'K', L'o', L'r', L'v', L'a', L' ', 0xE9}));
}

} // namespace
