// Standard colours: names, indices and codes, colour text in both directions, the map's life.
#include "px_utility/core_util/standard_colors.hpp"

#include "support/capture.hpp"
#include "support/color_model.hpp"
#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The colour cache is one shared instance, so it is destroyed before and after each test: the
// reference counts and entry counts checked below hold only from an empty cache, with no colour
// map left by an earlier test.
class StandardColors : public ::testing::Test {
protected:
    void SetUp() override { PXColorCache::destroyInstance(); }
    void TearDown() override { PXColorCache::destroyInstance(); }

    // Asked for anew at each use, so no reference outlives a destroyed instance. The call creates
    // the cache if there is none.
    static PXColorCache& cache() { return *PXColorCache::getInstance(); }
};

// One standard colour as the tests expect it. index is its own position; otherCode is a second
// code that leads to the same colour, and 0 can mean none because code 0 is already black's index.
struct Named {
    int index;
    char const* name;
    Color_tag rgb;
    int otherCode; // 0: none
};

// The standard colours as users know them.
Named const kStandard[] = {
    {0, "black", {0.0, 0.0, 0.0}, 33},
    {1, "white", {1.0, 1.0, 1.0}, 30},
    {2, "red", {0.9, 0.0, 0.0}, 205},
    {3, "green", {0.0, 0.82, 0.0}, 341},
    {4, "blue", {0.0, 0.0, 0.8}, 409},
    {5, "yellow", {0.91, 0.82, 0.32}, 69},
    {6, "magenta", {1.0, 0.26, 0.82}, 137},
    {7, "cyan", {0.0, 0.82, 0.82}, 273},
    {8, "gray", {0.5, 0.5, 0.5}, 0},
    {9, "orange", {1.0, 0.5, 0.0}, 0},
    {10, "lightBlue", {0.38, 0.74, 0.99}, 0},
    {11, "darkGreen", {0.42, 0.59, 0.24}, 0},
    {12, "automatic", {1.0, 1.0, 1.0}, 0},
    {13, "brown", {0.65, 0.17, 0.17}, 0},
    {14, "purple", {0.5, 0.0, 0.5}, 0},
    {15, "darkBlue", {0.0, 0.0, 0.4}, 0},
    {16, "smahtGuide", {0.75, 0.9, 1.0}, 0},
    {17, "paleyellow", {1.0, 1.0, 0.8}, 0},
    {18, "darkSalmon", {0.9137, 0.5882, 0.4784}, 0},
    {19, "blueViolet", {0.5412, 0.1686, 0.8863}, 0},
    {20, "lightSeaGreen", {0.1255, 0.698, 0.6667}, 0},
    {21, "darkYellow", {0.8, 0.8, 0.0}, 0},
    {22, "darkMagenta", {0.55, 0.0, 0.55}, 0},
};

// Components are compared exactly, with no tolerance, so a value off by 1e-12 counts as different.
// A null pointer equals no colour.
bool same(Color_tag const* c, Color_tag const& rgb) {
    return c != nullptr && c->red == rgb.red && c->green == rgb.green && c->blue == rgb.blue;
}

// Seventeen significant digits tell any two different doubles apart, so a message shows even a
// difference of 1e-12. A double takes at most 24 characters here, so the text needs 3 * 24 + 6 and
// the terminator, 79 in all, of the 128.
std::string text(Color_tag const* c) {
    if (c == nullptr) {
        return "null";
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%.17g, %.17g, %.17g)", c->red, c->green, c->blue);
    return buffer;
}

std::string upper(std::string s) {
    for (char& ch : s) {
        ch = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
    }
    return s;
}

// The expected answer for a code, searched in both numberings: 8 finds gray by its index, 205
// finds red by its other code. Null means the code is not a standard one.
Named const* byIndex(int code) {
    for (Named const& n : kStandard) {
        if (n.index == code || (n.otherCode != 0 && n.otherCode == code)) {
            return &n;
        }
    }
    return nullptr;
}

TEST_F(StandardColors, EveryNameInAnyCase) {
    for (Named const& n : kStandard) {
        for (std::string const& spelling : {std::string(n.name), upper(n.name)}) {
            SCOPED_TRACE(spelling);
            Color_tag const* ptr = pxuGetStandardColorPtr(spelling.c_str());
            EXPECT_TRUE(same(ptr, n.rgb)) << text(ptr);
            EXPECT_EQ(pxuStandardColorIndexOfName(spelling.c_str()), n.index);
            // Unlike the plain pointer above, this adds a reference that the caller gives back
            // with pxuReleaseColor, which also sets the caller's pointer to null.
            PXColor* counted = pxuGetStandardColor(spelling.c_str());
            EXPECT_EQ(counted->getColorPtr(), ptr);
            // The map holds one reference for each name and the caller one more, which makes 2.
            // White and automatic share an instance, so theirs has two from the map and 3 in all.
            EXPECT_EQ(cache().getRefCount(counted), n.index == 1 || n.index == 12 ? 3u : 2u);
            pxuReleaseColor(counted);
            EXPECT_EQ(counted, nullptr);
        }
        EXPECT_STREQ(pxuStandardColorName(n.index), n.name);
    }
    // "automatic" is white's value: one instance, two map references.
    EXPECT_EQ(pxuGetStandardColorPtr("automatic"), pxuGetStandardColorPtr("white"));
    EXPECT_EQ(cache().getNumColors(), 22u);
}

TEST_F(StandardColors, UnknownNamesGiveBlackSilently) {
    pxu::testing::OutputCapture out;
    std::string const longText(100000, 'r');
    // Near misses: cut short, lengthened, padded, misspelt, not ASCII, very long and null. The
    // literal with \xe9 is split because a following d would be read as part of the hex escape.
    for (char const* name :
         {"", "re", "redd", " red", "red ", "grey", "light blue",
          "r\xe9"
          "d",
          "lightSeaGreenX", longText.c_str(), static_cast<char const*>(nullptr)}) {
        SCOPED_TRACE(name == nullptr ? "null" : std::string(name).substr(0, 20));
        EXPECT_EQ(pxuGetStandardColorPtr(name), pxuGetStandardColorPtr("black"));
        // The colour alone cannot tell an unknown name from black; the index can, with -1 against
        // 0.
        EXPECT_EQ(pxuStandardColorIndexOfName(name), -1);
        PXColor* c = pxuGetStandardColor(name);
        EXPECT_EQ(c->getColorPtr(), pxuGetStandardColorPtr("black"));
        pxuReleaseColor(c);
    }
    EXPECT_EQ(out.text(), "");
}

// Every index and code from -50 to 500: the standard ones give their colour, the others black
// with the message.
TEST_F(StandardColors, EveryIndexAndCode) {
    for (int code = -50; code <= 500; ++code) {
        SCOPED_TRACE(code);
        Named const* n = byIndex(code);
        pxu::testing::OutputCapture out;
        Color_tag const* ptr = pxuGetStandardColorPtr(code);
        PXColor* counted = pxuGetStandardColor(code);
        EXPECT_EQ(counted->getColorPtr(), ptr);
        pxuReleaseColor(counted);
        if (n != nullptr) {
            EXPECT_TRUE(same(ptr, n->rgb)) << text(ptr);
            EXPECT_EQ(pxuStandardColorIndexOfCode(code), n->index);
            EXPECT_EQ(out.text(), "");
        } else {
            EXPECT_EQ(ptr, pxuGetStandardColorPtr("black"));
            EXPECT_EQ(pxuStandardColorIndexOfCode(code), -1);
            std::string const message =
                "Getting unknown color index: " + std::to_string(code) + "\n";
            // Two messages, one from the plain pointer lookup and one from the counted lookup.
            // Asking for the index of an unknown code prints nothing.
            EXPECT_EQ(out.text(), message + message);
        }
    }
    EXPECT_EQ(pxuStandardColorName(23), nullptr);
    EXPECT_EQ(pxuStandardColorName(-1), nullptr);
}

TEST_F(StandardColors, ColorIndex) {
    for (Named const& n : kStandard) {
        SCOPED_TRACE(n.name);
        int const expected = n.index == 12 ? 1 : n.index;
        EXPECT_EQ(pxuGetColorIndex(&n.rgb, false), expected);
        EXPECT_EQ(pxuGetColorIndex(&n.rgb, true), expected);
    }
    struct Case {
        Color_tag rgb;
        int exact;
        int byBytes;
    };
    // Byte forms: red's 0.9 is 230 (229.5 + 0.5), the least value that is; 230.5 / 255 is 231.
    Case const cases[] = {
        {{0.999, 0.999, 0.999}, -1, 1},    {{0.9 + 1e-12, 0.0, 0.0}, -1, 2},
        {{0.9 - 1e-12, 0.0, 0.0}, -1, -1}, {{230.49 / 255, 0.0, 0.0}, -1, 2},
        {{230.5 / 255, 0.0, 0.0}, -1, -1}, {{0.9, 0.5 / 255 - 1e-9, 0.0}, -1, 2},
        {{0.9, 0.5 / 255, 0.0}, -1, -1},   {{-5.0, -1e300, 0.0}, -1, 0}, // below 1 is 0
        {{1e300, 2.0, 1.0}, -1, 1},                                      // above 255 is 255
        {{0.1, 0.2, 0.3}, -1, -1},         {{0.5, 0.5, 0.5}, 8, 8},
    };
    // Traced for green = 0.5 / 255: times 255 plus 0.5 gives 1, which is not red's 0, so no index
    // matches; 1e-9 less stays below 1, is cut to 0 and gives index 2. The exact search accepts
    // none of these neighbours.
    for (Case const& c : cases) {
        SCOPED_TRACE(text(&c.rgb));
        EXPECT_EQ(pxuGetColorIndex(&c.rgb, false), c.exact);
        EXPECT_EQ(pxuGetColorIndex(&c.rgb, true), c.byBytes);
    }
    EXPECT_EQ(pxuGetColorIndex(nullptr, false), 0); // a null colour reads as (0, 0, 0)
}

TEST_F(StandardColors, ColorToString) {
    struct Case {
        Color_tag rgb;
        bool byBytes;
        char const* text;
    };
    // An exact match comes first, then, if byBytes is set, a match of the bytes, and last the
    // bracket text with six decimals. For darkSalmon, red 0.9137 * 255 + 0.5 is 233.49, byte 233;
    // 0.915 gives 233.83, also 233, so the name is found; 0.91 gives 232.55, byte 232, and the
    // numbers are written.
    Case const cases[] = {
        {{1.0, 1.0, 1.0}, false, "white"},
        {{1.0, 1.0, 1.0}, true, "white"},
        {{0.0, 0.0, 0.0}, true, "black"},
        {{-0.0, 0.0, -0.0}, false, "black"},
        {{0.9, 0.0, 0.0}, false, "red"},
        {{0.1, 0.2, 0.3}, false, "[0.100000, 0.200000, 0.300000]"},
        {{0.1, 0.2, 0.3}, true, "[0.100000, 0.200000, 0.300000]"},
        // Not exactly white, so the first name in map order whose bytes match.
        {{0.999, 0.999, 0.999}, true, "automatic"},
        {{0.999, 0.999, 0.999}, false, "[0.999000, 0.999000, 0.999000]"},
        {{0.0, 0.0, 0.001}, true, "black"},
        {{0.0, 0.0, 0.001}, false, "[0.000000, 0.000000, 0.001000]"},
        {{0.9137, 0.5882, 0.4784}, false, "darkSalmon"},
        {{0.915, 0.5882, 0.4784}, true, "darkSalmon"},
        {{0.91, 0.5882, 0.4784}, true, "[0.910000, 0.588200, 0.478400]"},
        {{0.5, 0.0, 0.5}, false, "purple"},
        {{2.0, -1.0, 0.5}, false, "[2.000000, -1.000000, 0.500000]"},
        {{1e20, 0.0, 0.0}, false, "[100000000000000000000.000000, 0.000000, 0.000000]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(text(&c.rgb) + (c.byBytes ? " by bytes" : ""));
        EXPECT_EQ(pxuColorToString(&c.rgb, c.byBytes), c.text);
    }
    for (Named const& n : kStandard) {
        SCOPED_TRACE(n.name);
        char const* expected = n.index == 12 ? "white" : n.name;
        EXPECT_EQ(pxuColorToString(&n.rgb, false), expected);
        EXPECT_EQ(pxuColorToString(&n.rgb, true), expected);
    }
    EXPECT_EQ(pxuColorToString(nullptr, false), "black");
    // Fixed notation writes out all digits of large values, so the text grows to 308 + 309 + 8 + 6
    // = 631 characters and must not be cut.
    Color_tag const huge{1e300, -1e300, 0.5};
    // 301 and 302 characters before the points, six decimals each, and the brackets and ", ".
    EXPECT_EQ(pxuColorToString(&huge, false).size(), (301 + 7) + (302 + 7) + 8 + 6);
}

// colour tells whether the text is one at all. If not, the second argument of pxuStringToColor
// decides between null and black; for a good text it makes no difference.
TEST_F(StandardColors, StringToColor) {
    struct Case {
        std::string text;
        bool colour;
        Color_tag rgb;
    };
    std::string const commas(100000, ',');
    std::string const blanks(1000000, ' ');
    // Numbers are runs of digits with an optional point that must have digits after it, so .5 is
    // read and 1. is not. Letters, signs and blanks between them separate, which makes [1e2, 0, 0]
    // the numbers 1, 2, 0 and 0. Three numbers are needed, a fourth is allowed and ignored, a
    // fifth refuses the text. Values above 1 are lowered to 1, and one too small for a double,
    // with 400 zeros after the point, reads as 0.
    Case const cases[] = {
        {"RED", true, {0.9, 0.0, 0.0}},
        {"rEd", true, {0.9, 0.0, 0.0}},
        {"[0.2, 0.4, 0.6]", true, {0.2, 0.4, 0.6}},
        {"[0.2 0.4 0.6]", true, {0.2, 0.4, 0.6}},
        {" \t[ 0.2;0.4;0.6 ] \n", true, {0.2, 0.4, 0.6}},
        {"[2, 0.5, 300]", true, {1.0, 0.5, 1.0}},
        {"[0.1, 0.2, 0.3, 0.4]", true, {0.1, 0.2, 0.3}},
        {"[0.1, 0.2, 0.3, ]", true, {0.1, 0.2, 0.3}},
        {"[0.5, -0.25, 0.75]", true, {0.5, 0.25, 0.75}}, // the minus is a separator
        {"[.5, .5, .5]", true, {0.5, 0.5, 0.5}},
        {"[0,0,0]", true, {0.0, 0.0, 0.0}},
        {"[1]2]3]", true, {1.0, 1.0, 1.0}}, // "]" separates too
        {"[007, 0.000001, 1.0]", true, {1.0, 0.000001, 1.0}},
        {"[0.2x0.4y0.6]", true, {0.2, 0.4, 0.6}},
        {"[0.1" + commas + "0.2,0.3]", true, {0.1, 0.2, 0.3}},
        // A number beyond the double range does not convert, so the text is no colour.
        {"[" + std::string(400, '9') + ", 0.5, 0.5]", false, {}},
        {"[0." + std::string(400, '0') + "1, 0.5, 0.5]", true, {0.0, 0.5, 0.5}},
        {"[-0.5, 0.2, 0.3]", false, {}}, // empty first number
        {"[1., 0, 0]", false, {}},
        {"[0.5, 0.5]", false, {}},
        {"[0.1, 0.2, 0.3, 0.4, 0.5]", false, {}},
        {"[1.2.3, 0, 0]", false, {}},
        {"[., 0, 0]", false, {}},
        {"0.2, 0.4, 0.6", false, {}},
        {"[0.2, 0.4, 0.6", false, {}},
        {"(0.2, 0.4, 0.6)", false, {}},
        {"[0.2, 0.4, 0.6] x", false, {}},
        {"[,0.2,0.4,0.6]", false, {}}, // the first number is the empty one before the comma
        {"[1e2, 0, 0]", true, {1.0, 1.0, 0.0}}, // "e" separates: 1, 2 and 0
        {" red", false, {}},                    // names are not trimmed
        {"", false, {}},
        {"[]", false, {}},
        {"[" + commas + "]", false, {}},
        {"[" + commas + "1.]", false, {}},
        {"[" + commas, false, {}},
        {std::string(100000, 'x'), false, {}},
        // Long runs of blanks anywhere read as short ones do (a backtracking matcher gives up on
        // them).
        {"[0.5, 0.5, 0.5]" + std::string(15000, ' '), true, {0.5, 0.5, 0.5}},
        {"[0.5, 0.5, 0.5]" + blanks, true, {0.5, 0.5, 0.5}},
        {blanks + "[" + blanks + "0.1" + blanks + "0.2" + blanks + "0.3" + blanks + "]" + blanks,
         true,
         {0.1, 0.2, 0.3}},
        {"[0.1 0.2 0.3 0.4" + blanks + "]", true, {0.1, 0.2, 0.3}},
        {"[" + blanks + "1 2 3x", false, {}},
        {"[" + blanks + "1 2 3 4 x]", false, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("<" + c.text.substr(0, 40) + "> of " + std::to_string(c.text.size()));
        PXColor* color = pxuStringToColor(c.text.c_str(), false);
        if (!c.colour) {
            // The message is evaluated only if the expectation fails, that is with color not null,
            // so a passing null is not dereferenced.
            EXPECT_EQ(color, nullptr) << text(color->getColorPtr());
            PXColor* black = pxuStringToColor(c.text.c_str(), true);
            EXPECT_EQ(black->getColorPtr(), pxuGetStandardColorPtr("black"));
            pxuReleaseColor(black);
            continue;
        }
        ASSERT_NE(color, nullptr);
        EXPECT_TRUE(same(color->getColorPtr(), c.rgb)) << text(color->getColorPtr());
        // Equal values share one cache instance, so reading the text again gives the same pointer,
        // but with its own reference to release.
        PXColor* again = pxuStringToColor(c.text.c_str(), true);
        EXPECT_EQ(again, color);
        pxuReleaseColor(again);
        pxuReleaseColor(color);
    }
    EXPECT_EQ(pxuStringToColor(nullptr, false), nullptr);
}

// For texts short enough that the pattern always answers.
void expectAsDefined(std::string const& text) {
    using pxu::testing::Defined;
    Color_tag expected{};
    Defined const defined = pxu::testing::definedBracketColor(text, expected);
    // ASSERT returns from this helper alone, so the calling loop goes on with its next text. An
    // unknown answer from the pattern would leave nothing to compare with.
    ASSERT_NE(defined, Defined::unknown) << "<" << text << ">";
    PXColor* got = pxuStringToColor(text.c_str(), false);
    ASSERT_EQ(got != nullptr, defined == Defined::colour) << "<" << text << ">";
    if (got != nullptr) {
        EXPECT_TRUE(same(got->getColorPtr(), expected)) << "<" << text << ">";
        pxuReleaseColor(got);
    }
}

// Calls check on every text of up to maxLength characters over alphabet; returns how many.
template <class Check>
std::size_t forEachText(std::string const& alphabet, std::size_t maxLength, Check&& check) {
    std::size_t tested = 0;
    for (std::size_t length = 0; length <= maxLength; ++length) {
        // digit works as a counter with one place for each character, in base alphabet.size(),
        // with place 0 changing fastest: over ab with length 2 the texts are aa, ba, ab, bb. The
        // alphabet must not be empty, or no place would ever reach its end.
        std::vector<std::size_t> digit(length, 0);
        std::string text(length, ' ');
        for (;;) {
            for (std::size_t i = 0; i < length; ++i) {
                text[i] = alphabet[digit[i]];
            }
            check(text);
            ++tested;
            std::size_t i = 0;
            while (i < length && ++digit[i] == alphabet.size()) {
                digit[i++] = 0;
            }
            // The carry ran out of the last place, so all texts of this length are done. For
            // length 0 that is so at once, after the one empty text.
            if (i == length) {
                break;
            }
        }
    }
    return tested;
}

// Every bracket text of up to six inner characters over digits, points and separators reads as
// the pattern defines it.
TEST_F(StandardColors, ShortBracketTextsExhaustively) {
    std::size_t const tested = forEachText(
        " ,.05]-", 6, [](std::string const& inner) { expectAsDefined("[" + inner + "]"); });
    // Seven characters in lengths 0 to 6: the sum of the powers 7^0 to 7^6 is 137257. The count
    // guards against an enumeration that ends early.
    EXPECT_EQ(tested, 137257u);
}

// Every text of up to eight characters over blanks, both brackets, a digit, a point and a
// letter reads as the pattern defines it: brackets inside and outside, text before and after.
TEST_F(StandardColors, ShortTextsExhaustively) {
    std::size_t const tested = forEachText("\n[]5.x", 8, expectAsDefined);
    EXPECT_EQ(tested, 2015539u);
}

// Random texts around the bracket form read as the pattern defines them.
TEST_F(StandardColors, RandomTextsAsDefined) {
    std::mt19937 rng(11);
    char const alphabet[] = "[] \t,;.0123456789-x";
    // sizeof counts the terminating zero, so the last usable index is sizeof - 2.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
    std::uniform_int_distribution<std::size_t> size(0, 24);
    for (int i = 0; i < 20000; ++i) {
        std::string text = "[";
        for (std::size_t n = size(rng); n > 0; --n) {
            text += alphabet[pick(rng)];
        }
        text += i % 3 == 0 ? "" : "]";
        expectAsDefined(text);
    }
}

TEST_F(StandardColors, EachAcquisitionAddsOneReference) {
    PXColor* fromText = pxuStringToColor("RED", false);
    PXColor* fromName = pxuGetStandardColor("Red");
    PXColor* fromBrackets = pxuStringToColor("[0.9, 0, 0]", false);
    EXPECT_EQ(fromText, fromName);
    EXPECT_EQ(fromText, fromBrackets);
    EXPECT_EQ(cache().getRefCount(fromText), 4u); // the map's reference and three
    PXColor* gray = pxuStringToColor("[.5, .5, .5]", false);
    EXPECT_EQ(gray->getColorPtr(), pxuGetStandardColorPtr("gray"));
    for (PXColor** c : {&fromText, &fromName, &fromBrackets, &gray}) {
        pxuReleaseColor(*c);
    }
    // The lookup in the argument takes a reference itself, so 2 is the map's and this one: the
    // three from above are gone.
    EXPECT_EQ(cache().getRefCount(pxuGetStandardColor(2)), 2u);
}

// Any colour written as text reads back as the same colour to six decimals, and standard
// colours come back as their own instances.
TEST_F(StandardColors, TextRoundTrip) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
        Color_tag const rgb{unit(rng), unit(rng), unit(rng)};
        SCOPED_TRACE(text(&rgb));
        // Exact matching, because matching by bytes would turn a colour close to a standard one
        // into its name and lose its value.
        std::string const written = pxuColorToString(&rgb, false);
        PXColor* read = pxuStringToColor(written.c_str(), false);
        ASSERT_NE(read, nullptr) << written;
        // Rounding to six decimals moves a component by at most half of 1e-6.
        EXPECT_NEAR(read->getColorPtr()->red, rgb.red, 5e-7);
        EXPECT_NEAR(read->getColorPtr()->green, rgb.green, 5e-7);
        EXPECT_NEAR(read->getColorPtr()->blue, rgb.blue, 5e-7);
        EXPECT_EQ(pxuColorToString(read->getColorPtr(), false), written);
        pxuReleaseColor(read);
    }
    for (Named const& n : kStandard) {
        SCOPED_TRACE(n.name);
        PXColor* read = pxuStringToColor(pxuColorToString(&n.rgb, false).c_str(), false);
        // Automatic is written as white, yet the check holds for index 12 as well, since both
        // names have one instance.
        EXPECT_EQ(read->getColorPtr(), pxuGetStandardColorPtr(n.index));
        pxuReleaseColor(read);
    }
}

TEST_F(StandardColors, ClearingTheMapGivesBackItsReferences) {
    pxuClearColorMap(); // no map yet: nothing
    // Looked at through existingInstance, because cache() would create the instance whose absence
    // is checked.
    EXPECT_EQ(PXColorCache::existingInstance(), nullptr);
    PXColor* red = pxuGetStandardColor("red");
    EXPECT_EQ(cache().getNumColors(), 22u);
    EXPECT_EQ(cache().getRefCount(red), 2u);
    pxuClearColorMap();
    // Only the colour someone holds stays in the cache, with the holder's reference.
    EXPECT_EQ(cache().getNumColors(), 1u);
    EXPECT_EQ(cache().getRefCount(red), 1u);
    pxuClearColorMap(); // twice: nothing
    // The next lookup builds the map again, onto the instance still held.
    EXPECT_EQ(pxuGetStandardColorPtr("red"), red->getColorPtr());
    EXPECT_EQ(cache().getRefCount(red), 2u);
    EXPECT_EQ(cache().getNumColors(), 22u);
    // Once the holder has let go, the map's reference is the last, and clearing the map empties
    // the cache.
    pxuReleaseColor(red);
    pxuClearColorMap();
    EXPECT_EQ(cache().getNumColors(), 0u);
}

// The map's build and a text's new colour under every C++ allocation failure: bad_alloc, and
// the cache and the map as they were (no map, no entries), so that the next call succeeds.
TEST_F(StandardColors, AllocationFailures) {
    using pxu::testing::withCxxFailures;
    // Held through all the runs, this colour is not a standard one, so it is the single entry the
    // counts of 1 below refer to. Asking for it also creates the cache before failures are
    // injected.
    PXColor* kept = cache().getColor(0.1, 0.1, 0.1);
    struct Case {
        char const* what;
        PXColor* (*op)();
    };
    Case const cases[] = {
        {"map built by a name", [] { return pxuGetStandardColor("darkSalmon"); }},
        {"map built by an index", [] { return pxuGetStandardColor(273); }},
        {"map built for black", [] { return pxuStringToColor("no colour", true); }},
        {"bracket text", [] { return pxuStringToColor(" [0.3; 0.6; 0.9] ", false); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            PXColor* got = nullptr;
            try {
                got = withCxxFailures(c.op);
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                // A map built halfway must have given back its colours: only kept is left, with
                // its one reference.
                EXPECT_EQ(cache().getNumColors(), 1u);
                EXPECT_EQ(cache().getRefCount(kept), 1u);
                return;
            }
            ASSERT_NE(got, nullptr);
            // Without the release and the clearing the map would stay, and the next case would
            // find it built instead of building it.
            pxuReleaseColor(got);
            pxuClearColorMap();
            EXPECT_EQ(cache().getNumColors(), 1u);
        });
        EXPECT_GT(runs, 0u);
    }
    pxuReleaseColor(kept);
}

} // namespace
