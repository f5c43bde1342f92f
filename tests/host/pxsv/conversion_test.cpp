// pxsv conversions: UTF-8 <-> UTF-16 in both modes, and the unicode-escape style (style 4).
#include "pxsv/conversion.hpp"

#include "support/wide_units.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using pxu::testing::units;

// Conversions between narrow UTF-8 and wide UTF-16 text are checked in both directions against an
// encoder written here and against literal tables. The boolean argument selects the mode: true is
// lenient and replaces ill-formed input, false is strict and throws std::invalid_argument. The
// escaping functions are tested for what each direction writes or reads, then together, since
// unescaping an escaped text must restore it unit for unit. The hex helper only labels table rows
// whose bytes would not print.
std::string hex(std::string const& s) {
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    // Iterating as unsigned char matters: a negative char above 0x7F would give a negative index
    // into the digits.
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

// Independent reference encoder for the exhaustive test.
void appendReferenceUtf8(std::string& out, std::uint32_t cp) {
    // The limits select one to four bytes by value. The caller has to leave out surrogates,
    // because this encoder would write them as three bytes.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the second is 0x80 | 0x29 = 0xA9.
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // For 0x1F600 the shifts by 18, 12, 6 and 0 yield 0, 0x1F, 0x18 and 0, so the bytes are F0
        // 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

TEST(PxsvConversion, EveryScalarValueRoundTripsInBlocks) {
    // 272 blocks of 4096 values cover the range up to 0x10FFFF. Comparing block by block keeps the
    // strings short, and the trace names the block that failed.
    for (std::uint32_t start = 0; start <= 0x10FFFF; start += 0x1000) {
        std::string narrow;
        std::wstring wide;
        for (std::uint32_t cp = start; cp < start + 0x1000; ++cp) {
            // Surrogates are not scalar values and have no well-formed UTF-8 form, so strict mode
            // would throw on them.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) {
                continue;
            }
            appendReferenceUtf8(narrow, cp);
            if (cp < 0x10000) {
                wide.push_back(static_cast<wchar_t>(cp));
            } else {
                // For 0x1F600 the offset is 0xF600; its upper bits 0x3D give 0xD83D and its lower
                // ten bits 0x200 give 0xDE00. The pair takes two wchar_t even where one could hold
                // the whole value.
                wide.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
                wide.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            }
        }
        SCOPED_TRACE(start);
        ASSERT_EQ(ConvertStdStringToUString(narrow, false).str(), wide);
        ASSERT_EQ(ConvertUStringToStdString(wide, false), narrow);
        // Escaping must leave well-formed text unchanged. The values run in ascending order, so
        // the backslash is followed by a closing bracket and never looks like the start of an
        // escape.
        ASSERT_EQ(pxsv::ConvertUStringWithEscaping(wide, true, pxsv::kUnicodeEscapes), narrow);
    }
}

TEST(PxsvConversion, EverySingleByte) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        std::string const narrow(1, static_cast<char>(b));
        // A byte above 0x7F is never a whole sequence: it becomes the character of its value.
        EXPECT_EQ(ConvertStdStringToUString(narrow, true).str(), units({std::uint32_t(b)}));
        if (b < 0x80) {
            EXPECT_NO_THROW(ConvertStdStringToUString(narrow, false));
        } else {
            EXPECT_THROW(ConvertStdStringToUString(narrow, false), std::invalid_argument);
        }
    }
}

TEST(PxsvConversion, IllFormedUtf8Table) {
    struct Case {
        // Some literals below are split, as in "\xC3" "A", because a hex escape takes every hex
        // digit that follows and would swallow the letter A.
        char const* narrow;
        std::wstring wide; // lenient result
        bool wellFormed;
    } const cases[] = {
        {"plain", L"plain", true},
        {"\xC3\xA9", units({0xE9}), true},
        {"\xE2\x82\xAC", units({0x20AC}), true},
        {"\xEF\xBF\xBF", units({0xFFFF}), true},
        {"\xF0\x9F\x98\x80", units({0xD83D, 0xDE00}), true},
        {"\xF4\x8F\xBF\xBF", units({0xDBFF, 0xDFFF}), true},
        {"\xC3", units({0xC3}), false}, // truncated at the end
        {"\xC3"
         "A",
         units({0xC3, 'A'}), false}, // truncated before ASCII
        {"\xE2\x82"
         "A",
         units({0xE2, 0x82, 'A'}), false},                            // each byte on its own
        {"\x80\xBF", units({0x80, 0xBF}), false},                     // lone continuations
        {"\xC0\x80", units({0xC0, 0x80}), false},                     // overlong NUL
        {"\xC1\xBF", units({0xC1, 0xBF}), false},                     // overlong
        {"\xE0\x80\x80", units({0xE0, 0x80, 0x80}), false},           // overlong
        {"\xE0\x9F\xBF", units({0xE0, 0x9F, 0xBF}), false},           // overlong
        {"\xED\xA0\x80", units({0xED, 0xA0, 0x80}), false},           // encoded surrogate
        {"\xED\xBF\xBF", units({0xED, 0xBF, 0xBF}), false},           // encoded surrogate
        {"\xF0\x8F\xBF\xBF", units({0xF0, 0x8F, 0xBF, 0xBF}), false}, // overlong
        {"\xF4\x90\x80\x80", units({0xF4, 0x90, 0x80, 0x80}), false}, // above U+10FFFF
        {"\xF5\x80\x80\x80", units({0xF5, 0x80, 0x80, 0x80}), false},
        {"\xFE\xFF", units({0xFE, 0xFF}), false},
        {"a\xF0\x9F\x98", units({'a', 0xF0, 0x9F, 0x98}), false}, // truncated four-byte form
        {"\xF0\x9F\x98\xC3\xA9", units({0xF0, 0x9F, 0x98, 0xE9}), false},
    };
    // Lenient reading turns each byte of a broken sequence into the character of its value, then
    // resumes at the next byte. In the last row F0, 9F and 98 stand alone, but the complete C3 A9
    // after them still decodes to 0xE9.
    for (Case const& c : cases) {
        SCOPED_TRACE(hex(c.narrow));
        // The std::string and char const* overloads and the one-argument pxsvToUString must agree
        // on the lenient result.
        EXPECT_EQ(ConvertStdStringToUString(std::string(c.narrow), true).str(), c.wide);
        EXPECT_EQ(ConvertStdStringToUString(c.narrow, true).str(), c.wide);
        EXPECT_EQ(pxsvToUString(c.narrow).str(), c.wide);
        // Unescaping reads bytes the same way.
        EXPECT_EQ(pxsv::ConvertStdStringWithUnEscaping(c.narrow, true, 4).str(), c.wide);
        if (c.wellFormed) {
            EXPECT_EQ(ConvertStdStringToUString(c.narrow, false).str(), c.wide);
        } else {
            EXPECT_THROW(ConvertStdStringToUString(c.narrow, false), std::invalid_argument);
            EXPECT_THROW(pxsv::ConvertStdStringWithUnEscaping(c.narrow, false, 4),
                         std::invalid_argument);
        }
    }
}

TEST(PxsvConversion, IllFormedUtf16Table) {
    struct Case {
        std::wstring wide;
        // EF BF BD is U+FFFD, the replacement character. Each unpaired surrogate yields one, so a
        // pair in the wrong order yields two.
        std::string lenient;
        std::string escaped;
    } const cases[] = {
        {units({0xD800}), "\xEF\xBF\xBD", "\\uD800"},
        {units({0xDBFF, 'x'}), "\xEF\xBF\xBDx", "\\uDBFFx"},
        {units({'x', 0xDC00}), "x\xEF\xBF\xBD", "x\\uDC00"},
        {units({0xDE00, 0xD83D}), "\xEF\xBF\xBD\xEF\xBF\xBD", "\\uDE00\\uD83D"}, // wrong order
        {units({0xD800, 0xD83D, 0xDE00}), "\xEF\xBF\xBD\xF0\x9F\x98\x80",
         "\\uD800\xF0\x9F\x98\x80"},
        // A wide character holding a value above U+FFFF is no UTF-16 unit.
        {units({0x1F600}), "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(hex(c.lenient));
        EXPECT_EQ(ConvertUStringToStdString(c.wide, true), c.lenient);
        EXPECT_EQ(ConvertUStringToStdString(c.wide.c_str(), true), c.lenient);
        EXPECT_EQ(ConvertUStringToStdString(pxsvString(c.wide), true), c.lenient);
        EXPECT_EQ(pxsvToStdString(pxsvString(c.wide)), c.lenient);
        EXPECT_THROW(ConvertUStringToStdString(c.wide, false), std::invalid_argument);
        // Escaping writes a lone surrogate as an escape in either mode, so strict mode does not
        // throw here although the plain conversion above does. A value above U+FFFF has no
        // four-digit escape and becomes U+FFFD.
        EXPECT_EQ(pxsv::ConvertUStringWithEscaping(c.wide, false, 4), c.escaped);
        EXPECT_EQ(pxsv::ConvertUStringWithEscaping(pxsvString(c.wide), true, 4), c.escaped);
    }
}

TEST(PxsvConversion, NullAndEmptyTexts) {
    // The cast picks the pointer overload; a null pointer must read as an empty text.
    EXPECT_EQ(ConvertUStringToStdString(static_cast<wchar_t const*>(nullptr), true), "");
    EXPECT_TRUE(ConvertStdStringToUString(static_cast<char const*>(nullptr), true).empty());
    EXPECT_TRUE(ConvertStdStringToUString(std::string(), false).empty());
    EXPECT_EQ(pxsv::ConvertUStringWithEscaping(pxsvString(), true, 4), "");
    EXPECT_TRUE(pxsv::ConvertStdStringWithUnEscaping("", true, 4).empty());
}

TEST(PxsvConversion, EscapeReadingTable) {
    struct Case {
        char const* narrow;
        std::wstring wide;
    } const cases[] = {
        {"\\u0041", L"A"},
        {"\\u00e9\\u00E9", units({0xE9, 0xE9})},
        {"\\uD800", units({0xD800})},
        {"\\uD83D\\uDE00", units({0xD83D, 0xDE00})},
        {"\\u005Cu0041", L"\\u0041"},
        {"\\\\u0041", L"\\A"},
        {"\\u12", L"\\u12"},     // too few digits
        {"\\u004G", L"\\u004G"}, // not a hex digit
        {"\\U0041", L"\\U0041"}, // capital U is no escape
        {"\\", L"\\"},
        {"a\\u0000b", units({'a', 0, 'b'})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.narrow);
        EXPECT_EQ(pxsv::ConvertStdStringWithUnEscaping(c.narrow, true, 4).str(), c.wide);
    }
}

TEST(PxsvConversion, BackslashThatWouldReadAsAnEscapeIsEscaped) {
    struct Case {
        std::wstring wide;
        std::string escaped;
    } const cases[] = {
        {L"\\u0041", "\\u005Cu0041"},
        {L"a\\uabcd", "a\\u005Cuabcd"},
        {L"\\u00", "\\u00"}, // cannot read back as an escape: kept
        {L"\\x0041", "\\x0041"},
        {L"C:\\users", "C:\\users"}, // "\\users" has no four hex digits
        {units({'\\', 0xD800}), "\\\\uD800"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.escaped);
        std::string const escaped = pxsv::ConvertUStringWithEscaping(c.wide, true, 4);
        EXPECT_EQ(escaped, c.escaped);
        EXPECT_EQ(pxsv::ConvertStdStringWithUnEscaping(escaped, true, 4).str(), c.wide);
    }
}

TEST(PxsvConversion, RandomWideTextSurvivesEscapingAndUnescaping) {
    // The fixed seed repeats the same texts on each run, so the round number in the trace is
    // enough to reproduce a failure.
    std::mt19937 rng(4242);
    // Units chosen to hit surrogates (paired and not), backslashes, 'u' and hex digits.
    std::uint32_t const interesting[] = {'\\',   'u',    '0',    '9',  'a',    'F',    'g', 0xD800,
                                         0xDBFF, 0xDC00, 0xDFFF, 0xE9, 0x20AC, 0xFFFF, 0,   0x7F};
    for (int round = 0; round < 3000; ++round) {
        std::wstring wide;
        std::size_t const length = rng() % 24;
        for (std::size_t i = 0; i < length; ++i) {
            // Half of the units come from the table, because evenly drawn values would rarely put
            // a backslash before a u and four hex digits, or form surrogate pairs.
            std::uint32_t const u = rng() % 2 == 0 ? interesting[rng() % std::size(interesting)]
                                                   : static_cast<std::uint32_t>(rng() % 0x10000);
            // Values stay at or below 0xFFFF. A larger one would be replaced by U+FFFD, and the
            // round trip could not restore it.
            wide.push_back(static_cast<wchar_t>(u));
        }
        SCOPED_TRACE(round);
        std::string const escaped = pxsv::ConvertUStringWithEscaping(wide, true, 4);
        // The escaped form is always well-formed UTF-8.
        ASSERT_NO_THROW(ConvertStdStringToUString(escaped, false));
        // Strict mode makes this the stronger check: the escaped form must be accepted without
        // leniency and give back every unit, zeros and lone surrogates included.
        ASSERT_EQ(pxsv::ConvertStdStringWithUnEscaping(escaped, false, 4).str(), wide);
    }
}

TEST(PxsvConversion, UnknownStyleIsRejected) {
    // The style is checked even though "x" has nothing to escape, so a wrong style number cannot
    // go unnoticed on plain text.
    EXPECT_THROW(pxsv::ConvertUStringWithEscaping(std::wstring(L"x"), true, 3),
                 std::invalid_argument);
    EXPECT_THROW(pxsv::ConvertStdStringWithUnEscaping("x", true, 0), std::invalid_argument);
}

} // namespace
