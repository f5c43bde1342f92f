// fl UTF codec: every scalar value round trips; ill-formed input is handled leniently or
// refused.
#include "fl/i18n.hpp"
#include "fl/utf_internal.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

TEST(FlUtf, EveryScalarValueRoundTrips) {
    std::string utf8;
    std::wstring utf16;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            continue;
        }
        std::string one;
        fl::utf::appendUtf8(one, cp);
        char32_t back = 0;
        ASSERT_EQ(fl::utf::decodeUtf8(one.data(), one.data() + one.size(), back), one.size())
            << std::hex << cp;
        ASSERT_EQ(back, cp);
        ASSERT_EQ(one.size(), cp < 0x80 ? 1u : cp < 0x800 ? 2u : cp < 0x10000 ? 3u : 4u);
        utf8 += one;
        fl::utf::appendUtf16(utf16, cp);
    }
    EXPECT_EQ(fl::utf::utf8ToUtf16(utf8, false), utf16);
    EXPECT_EQ(fl::utf::utf16ToUtf8(utf16, false), utf8);
    EXPECT_EQ(fl::i18n::to_string(utf16), utf8);
    EXPECT_EQ(fl::i18n::to_wstring(utf8), utf16);
}

TEST(FlUtf, IllFormedUtf8) {
    struct Case {
        char const* bytes;
        std::size_t length;
        std::wstring lenient;
    };
    Case const cases[] = {
        {"\x80", 1, {0x80}},                               // lone continuation byte
        {"\xC0\xAF", 2, {0xC0, 0xAF}},                     // overlong '/'
        {"\xC1\xBF", 2, {0xC1, 0xBF}},                     // overlong
        {"\xE0\x9F\xBF", 3, {0xE0, 0x9F, 0xBF}},           // overlong three-byte form
        {"\xED\xA0\x80", 3, {0xED, 0xA0, 0x80}},           // encoded surrogate U+D800
        {"\xF0\x8F\xBF\xBF", 4, {0xF0, 0x8F, 0xBF, 0xBF}}, // overlong four-byte form
        {"\xF4\x90\x80\x80", 4, {0xF4, 0x90, 0x80, 0x80}}, // above U+10FFFF
        {"\xF5\x80", 2, {0xF5, 0x80}},
        {"\xFF", 1, {0xFF}},
        {"\xE2\x82", 2, {0xE2, 0x82}}, // truncated at the end
        {"\xE2\x82"
         "A",
         3,
         {0xE2, 0x82, L'A'}},              // truncated before ASCII
        {"\xC3\xA9\xC3", 3, {0xE9, 0xC3}}, // good character, then a stray lead
    };
    for (Case const& c : cases) {
        std::string const text(c.bytes, c.length);
        SCOPED_TRACE(testing::PrintToString(text));
        EXPECT_EQ(fl::utf::utf8ToUtf16(text, true), c.lenient);
        EXPECT_THROW(fl::utf::utf8ToUtf16(text, false), std::invalid_argument);
    }
}

TEST(FlUtf, IllFormedUtf16) {
    struct Case {
        std::wstring units;
        std::string lenient;
    };
    Case const cases[] = {
        {{0xD800}, "\xEF\xBF\xBD"},
        {{0xDC00, 0xD800}, "\xEF\xBF\xBD\xEF\xBF\xBD"},    // trail before lead
        {{0xD83D, L'x'}, "\xEF\xBF\xBDx"},                 // lead without trail
        {{L'a', 0xDE00}, "a\xEF\xBF\xBD"},                 // lone trail
        {{static_cast<wchar_t>(0x1F600)}, "\xEF\xBF\xBD"}, // not a 16-bit unit
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},            // well-formed pair, for contrast
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.lenient);
        EXPECT_EQ(fl::utf::utf16ToUtf8(c.units, true), c.lenient);
        EXPECT_EQ(fl::i18n::to_string(c.units), c.lenient);
    }
    EXPECT_THROW(fl::utf::utf16ToUtf8(std::wstring{0xD800}, false), std::invalid_argument);
}

TEST(FlUtf, RandomUnitsSurviveLenientRoundTripsWhenWellFormed) {
    std::mt19937 rng(99);
    for (int round = 0; round < 200; ++round) {
        std::wstring units;
        std::size_t const n = rng() % 40;
        for (std::size_t i = 0; i < n; ++i) {
            units.push_back(static_cast<wchar_t>(rng() % 0x10000));
        }
        std::string const narrow = fl::utf::utf16ToUtf8(units, true);
        std::wstring const back = fl::utf::utf8ToUtf16(narrow, false); // lenient output is valid
        // Equal to the input where it was well-formed; U+FFFD where a unit was not.
        ASSERT_EQ(fl::utf::utf16ToUtf8(back, false), narrow);
    }
}

} // namespace
