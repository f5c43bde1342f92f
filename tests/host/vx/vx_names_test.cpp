// Korva variable names: the host's rule, narrow and wide.
#include "vx/vx_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

void expectName(std::string const& text, bool valid) {
    SCOPED_TRACE("\"" + text + "\"");
    EXPECT_EQ(vxIsValidKvName(text.c_str()), valid);
    std::wstring const wide(text.begin(), text.end());
    EXPECT_EQ(vxIsValidKvName(wide.c_str()), valid);
}

TEST(VxNames, Table) {
    struct Case {
        std::string text;
        bool valid;
    };
    Case const cases[] = {
        {"x", true},
        {"abc_12", true},
        {"A1_b2_C3", true},
        {"x_", true},
        {std::string(63, 'a'), true},
        {"a" + std::string(62, '_'), true},
        {std::string(64, 'a'), false},
        {std::string(1000, 'a'), false},
        {"", false},
        {"_x", false},
        {"1x", false},
        {"9", false},
        {"a b", false},
        {" a", false},
        {"a-b", false},
        {"a.b", false},
        {"a$", false},
        {"end", false},
        {"End", true},
        {"ends", true},
        {"en", true},
        {"elseif", false},
        {"else", false},
        {"classdef", false},
        {"endfunction", true},
    };
    for (Case const& c : cases) {
        expectName(c.text, c.valid);
    }
    for (char const* keyword : vx::kKeywords) {
        expectName(keyword, false);
        expectName(std::string(keyword) + "1", true);
    }
    EXPECT_EQ(std::size(vx::kKeywords), 20u);
    EXPECT_FALSE(vxIsValidKvName(static_cast<char const*>(nullptr)));
    EXPECT_FALSE(vxIsValidKvName(static_cast<wchar_t const*>(nullptr)));
}

TEST(VxNames, EveryFirstAndFollowingCharacter) {
    for (int c = 1; c < 256; ++c) {
        SCOPED_TRACE(c);
        bool const letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool const follower = letter || (c >= '0' && c <= '9') || c == '_';
        char const first[] = {static_cast<char>(c), 'z', '\0'};
        char const second[] = {'z', static_cast<char>(c), '\0'};
        EXPECT_EQ(vxIsValidKvName(first), letter);
        EXPECT_EQ(vxIsValidKvName(second), follower);
    }
    // Wide units outside ASCII, including ones whose low byte is a letter.
    for (wchar_t u : {wchar_t(0x00E9), wchar_t(0x0161), wchar_t(0x0141), wchar_t(0xD83D)}) {
        wchar_t const text[] = {L'a', u, L'\0'};
        EXPECT_FALSE(vxIsValidKvName(text));
    }
}

} // namespace
