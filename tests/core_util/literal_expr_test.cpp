// Literal expression tests: numbers, empty matrices and strings, letters, vector literals,
// multiples, checked products and trimming.
#include "px_utility/core_util/literal_expr.hpp"

#include "pxsv/wide_text.hpp"

#include "support/wide_units.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A sentinel that none of the table texts would convert to. An output still holding it after the
// call shows that a rejected text such as "1a" left the caller's variable alone, which a start
// value of 0 could not tell from a stored zero.
constexpr double kUntouched = -12345.678;

using pxu::testing::widened;

// The six white space characters of the C locale, spelled out so that the expected results don't
// move with setlocale. Bytes of 128 and above give false whether they arrive as 128 to 255 or,
// from a signed char, as negative values.
bool isCSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

TEST(PureDouble, Table) {
    struct Case {
        char const* text;
        bool expected;
        // For overflowing texts the output is written although the answer is false, so this field
        // is checked for rejected rows as well as accepted ones.
        double value; // kUntouched: the output is not written
    };
    double const inf = std::numeric_limits<double>::infinity();
    Case const cases[] = {
        {" 1.5e3 ", true, 1500.0},
        {"-0", true, -0.0},
        {".5", true, 0.5},
        {"1.", true, 1.0},
        {"+2", true, 2.0},
        {"\t1E-2\n\r\v\f", true, 0.01},
        {"1e-999", true, 0.0}, // underflow is still a finite number
        {"1e999", false, inf}, // overflow: infinity is stored, and it is no number
        {"-1e999", false, -inf},
        {"0x10", false, kUntouched},
        {"0X1", false, kUntouched},
        // Hexadecimal after white space or a sign, infinities and NaNs are no numbers either.
        {" 0x10", false, kUntouched},
        {"-0x1", false, kUntouched},
        {"+0X1p4", false, kUntouched},
        {"inf", false, kUntouched},
        {"-Infinity", false, kUntouched},
        {"nan", false, kUntouched},
        {"NAN(123)", false, kUntouched},
        {"1 2", false, kUntouched},
        {"1a", false, kUntouched},
        {"1e", false, kUntouched},
        {"1e+", false, kUntouched},
        {".", false, kUntouched},
        {"-", false, kUntouched},
        {"", false, kUntouched},
        {"   ", false, kUntouched},
        {"1,5", false, kUntouched},
        {"\xA0"
         "1",
         false, kUntouched}, // bytes of 128 and above are not white space
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("text: <") + c.text + ">");
        double value = kUntouched;
        EXPECT_EQ(pxuExprIsPureDouble(c.text, &value), c.expected);
        // Infinity needs the exact comparison: EXPECT_DOUBLE_EQ allows a distance of 4
        // representable values, so the largest finite double would pass as infinity.
        if (std::isinf(c.value)) {
            EXPECT_EQ(value, c.value);
        } else {
            EXPECT_DOUBLE_EQ(value, c.value);
            // -0.0 and 0.0 compare equal, so only the sign bit shows that "-0" kept its sign.
            EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        }
        // The wide form agrees on ASCII text.
        std::wstring const wide = widened(c.text);
        double wideValue = kUntouched;
        EXPECT_EQ(pxuExprIsPureDouble(wide, &wideValue),
                  c.expected && static_cast<unsigned char>(c.text[0]) < 128);
    }
}

// A null text is rejected without touching the output, while a null output pointer only drops the
// value: "7" is still recognised in both the narrow and the wide form.
TEST(PureDouble, NullArguments) {
    double value = kUntouched;
    EXPECT_FALSE(pxuExprIsPureDouble(static_cast<char const*>(nullptr), &value));
    EXPECT_EQ(value, kUntouched);
    EXPECT_TRUE(pxuExprIsPureDouble("7", nullptr));
    EXPECT_TRUE(pxuExprIsPureDouble(std::wstring(L"7"), nullptr));
}

// Every text of one byte, and every text of up to four characters over the characters that
// matter, against strtod: the answer is strtod's whole-text finite conversion, except for
// hexadecimal forms, infinities and NaNs.
TEST(PureDouble, AgreesWithStrtodOnSmallTexts) {
    // The loop starts at 1 because byte 0 would make the text empty. Among texts of one byte only
    // the ten digits are numbers; a lone sign, point or letter is not.
    for (int b = 1; b < 256; ++b) {
        char const text[2] = {static_cast<char>(b), '\0'};
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(pxuExprIsPureDouble(text, nullptr), b >= '0' && b <= '9');
    }
    static constexpr char kAlphabet[] = " \t+-.019eExXinfa";
    // The subtraction drops the terminating zero, which leaves 16 characters to choose from.
    constexpr std::size_t kSize = sizeof kAlphabet - 1;
    std::size_t checked = 0;
    for (std::size_t length = 1; length <= 4; ++length) {
        std::size_t total = 1;
        for (std::size_t k = 0; k < length; ++k) {
            total *= kSize;
        }
        // Each code is read as a number in base 16 with one digit per character, lowest digit
        // first, so every text of this length comes up once. With length 2, code 33 is 2 * 16 + 1:
        // digit 1 picks the tab, then digit 2 picks '+', giving a tab followed by '+'.
        for (std::size_t code = 0; code < total; ++code) {
            // Zero filling supplies the terminator, since at most four of the eight places are
            // written.
            char text[8] = {};
            std::size_t rest = code;
            for (std::size_t k = 0; k < length; ++k, rest /= kSize) {
                text[k] = kAlphabet[rest % kSize];
            }
            char* end = nullptr;
            // strtod follows LC_NUMERIC, so this reference holds only while the decimal point is
            // '.'. A test that switches the locale has to put it back.
            double const reference = std::strtod(text, &end);
            // strtod sets end to the start of the text when it finds no number, which tells " " or
            // "+" from a text that converts to 0.
            bool const converted = end != text;
            // strtod skips white space in front of a number but not behind it, so trailing blanks
            // are stepped over here before asking whether the whole text was used.
            while (isCSpace(*end)) {
                ++end;
            }
            // Finds the first character behind leading white space and one sign, where the special
            // forms begin. For "-0x1" body ends up at "0x1", which strtod would read as
            // hexadecimal.
            char const* body = text;
            while (isCSpace(*body)) {
                ++body;
            }
            if (*body == '+' || *body == '-') {
                ++body;
            }
            // A first letter 'i' or 'n' is enough to spot infinities and NaNs, because the
            // alphabet has neither letter in upper case and no decimal number starts with one.
            bool const special = (body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) ||
                                 body[0] == 'i' || body[0] == 'n';
            bool const expected = converted && *end == '\0' && std::isfinite(reference) && !special;
            double value = kUntouched;
            // ASSERT stops at the first mismatch, so one broken rule doesn't print thousands of
            // failures.
            ASSERT_EQ(pxuExprIsPureDouble(text, &value), expected) << "text <" << text << ">";
            if (expected) {
                ASSERT_EQ(value, reference) << "text <" << text << ">";
            }
            ++checked;
        }
    }
    // The four lengths give 16 + 256 + 4096 + 65536 = 69904 texts. The bound catches an alphabet
    // or length that was cut down by accident.
    EXPECT_GT(checked, 60000u);
}

// Sets LC_NUMERIC to a locale whose decimal point is a comma: an installed one, else one that
// localedef builds in a temporary folder (found through LOCPATH). False when neither works.
bool useCommaLocale() {
    char const* const locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"};
    for (char const* name : locales) {
        // setlocale returns null and leaves the locale as it was when a name isn't installed, so
        // trying the names in turn has no side effect until one succeeds.
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            return true;
        }
    }
    std::string const dir = ::testing::TempDir() + "pxu_literal_expr_locale";
    std::string const command = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                                "/de_DE.UTF-8' >/dev/null 2>&1";
    // Only a failure to start the command ends the attempt here. A nonzero exit of localedef is
    // not examined, because the setlocale call at the end shows whether a usable locale came out.
    if (std::system(command.c_str()) == -1) {
        return false;
    }
    // LOCPATH has to be set before setlocale, which looks there for the new folder. The variable
    // stays set for the rest of the process.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(PureDouble, IndependentOfTheProcessLocale) {
    // The name is copied because a later setlocale call may overwrite the storage behind the
    // returned pointer.
    std::string const previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!useCommaLocale()) {
        GTEST_SKIP() << "no locale with a decimal comma could be set";
    }
    ASSERT_EQ(*std::localeconv()->decimal_point, ',');
    double value = 0;
    // Under this locale strtod itself would stop at the point in "1.5" and take "1,5" whole, so
    // both answers would flip if the conversion followed the locale. The results are kept in
    // variables so that the old locale is back before they are checked.
    bool const accepted = pxuExprIsPureDouble("1.5", &value);
    bool const commaAccepted = pxuExprIsPureDouble("1,5", nullptr);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_TRUE(accepted);
    EXPECT_EQ(value, 1.5);
    EXPECT_FALSE(commaAccepted);
}

// The rows sit on both sides of the limit. "1", 2046 blanks and "x" make 2048 units, so the letter
// is seen and the text rejected; with one more blank the letter is unit 2049 and no longer counts.
TEST(PureDoubleWide, LooksAtTheFirst2048UnitsOnly) {
    struct Case {
        char const* what;
        std::wstring text;
        bool expected;
    };
    // Where wchar_t is signed, the converted -1 is below zero, and a test for "less than 128"
    // alone would let it through as ASCII. The last row passes its length of 6 explicitly, since a
    // plain literal would end at the zero unit and the trailing "junk" would not reach the
    // function.
    Case const cases[] = {
        {"empty", L"", false},
        {"e acute", L"1\u00e9", false},
        {"unit 128", std::wstring(L"1") + wchar_t(128), false},
        {"unit 127", std::wstring(L"1") + wchar_t(127), false},
        {"negative unit", std::wstring(L"1") + static_cast<wchar_t>(-1), false},
        {"letter at unit 2048", L"1" + std::wstring(2046, L' ') + L"x", false},
        {"letter at unit 2049", L"1" + std::wstring(2047, L' ') + L"x", true},
        {"3000 units, non-ASCII late",
         L"1" + std::wstring(2047, L' ') + std::wstring(952, L'\u00e9'), true},
        {"non-ASCII at unit 2048", L"1" + std::wstring(2046, L' ') + L"\u00e9", false},
        {"zero unit ends the text", std::wstring(L"2\0junk", 6), true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pxuExprIsPureDouble(c.text, nullptr), c.expected);
    }
}

// Exactly one pair of brackets with nothing but white space in, before and behind it counts as
// empty. Nested pairs such as "[[]]" and any other text behind the closing bracket are refused.
TEST(EmptyMatrix, Table) {
    struct Case {
        char const* text;
        bool expected;
    };
    Case const cases[] = {
        {"[]", true},    {" [ ] ", true}, {"[\t]", true},    {"\n[\r\n]\f", true}, {"[] x", false},
        {"[ ", false},   {"]", false},    {"", false},       {"   ", false},       {"[x]", false},
        {"[[]]", false}, {"[]]", false},  {"\xA0[]", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("text: <") + c.text + ">");
        EXPECT_EQ(pxuExprIsEmptyMatrix(c.text), c.expected);
        std::wstring const wide = widened(c.text);
        // U+00A0 is white space to the wide test.
        EXPECT_EQ(pxuExprIsEmptyMatrix(wide.c_str()),
                  c.expected || std::strcmp(c.text, "\xA0[]") == 0);
    }
    // The casts choose between the narrow and the wide overload; a bare nullptr would fit both and
    // not compile.
    EXPECT_FALSE(pxuExprIsEmptyMatrix(static_cast<char const*>(nullptr)));
    EXPECT_FALSE(pxuExprIsEmptyMatrix(static_cast<wchar_t const*>(nullptr)));
    // Puts a Unicode space in each of the three places where white space is allowed: before,
    // between and behind the brackets.
    EXPECT_TRUE(pxuExprIsEmptyMatrix(L"\u3000[\u2028]\u00a0"));
}

TEST(EmptyMatrix, EveryByteAndUnitBetweenTheBrackets) {
    for (int b = 1; b < 256; ++b) {
        char const text[4] = {'[', static_cast<char>(b), ']', '\0'};
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(pxuExprIsEmptyMatrix(text), isCSpace(b));
    }
    // The counter is wider than 16 bits so that it can reach 0x10000 and end the loop. Unit 0 is
    // left out because it would end the text right after '['. The expected answer comes from
    // pxsvIsSpace, so the two must agree on every unit, including single surrogates.
    for (std::uint32_t u = 1; u < 0x10000; ++u) {
        wchar_t const text[4] = {L'[', static_cast<wchar_t>(u), L']', L'\0'};
        ASSERT_EQ(pxuExprIsEmptyMatrix(text), pxsvIsSpace(static_cast<wchar_t>(u))) << "unit " << u;
    }
}

// Only two adjacent single quotes form an empty string. A blank between them is content, so "' '"
// is refused, and double quotes are not accepted as delimiters.
TEST(EmptyString, Table) {
    struct Case {
        char const* text;
        bool expected;
    };
    Case const cases[] = {
        {"''", true},    {"  ''\t", true}, {"\r\n''\v\f", true}, {"' '", false},
        {"\"\"", false}, {"'''", false},   {"''x", false},       {"'", false},
        {"", false},     {"   ", false},   {"\xA0''", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("text: <") + c.text + ">");
        EXPECT_EQ(pxuExprIsEmptyString(c.text), c.expected);
        std::wstring const wide = widened(c.text);
        EXPECT_EQ(pxuExprIsEmptyString(wide.c_str()),
                  c.expected || std::strcmp(c.text, "\xA0''") == 0);
    }
    EXPECT_FALSE(pxuExprIsEmptyString(static_cast<char const*>(nullptr)));
    EXPECT_FALSE(pxuExprIsEmptyString(static_cast<wchar_t const*>(nullptr)));
    EXPECT_TRUE(pxuExprIsEmptyString(L"\u3000''\u2029"));
    // The narrow test does not know Unicode spaces (U+3000 in UTF-8).
    EXPECT_FALSE(pxuExprIsEmptyString("\xE3\x80\x80''"));
}

// The answer is true when the text holds no ASCII letter, whatever else is in it. It is no test
// for numbers: "1e3" gives false because of its exponent letter, and an empty or null text gives
// true.
TEST(NoStrs, EveryByteAndUnit) {
    for (int b = 1; b < 256; ++b) {
        char const text[4] = {'1', static_cast<char>(b), '2', '\0'};
        bool const letter = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        SCOPED_TRACE("byte " + std::to_string(b));
        EXPECT_EQ(pxuExprHasNoStrs(text), !letter);
    }
    // All 16-bit units are tried, so letters outside ASCII, such as U+00E9, must count as no
    // letter.
    for (std::uint32_t u = 1; u < 0x10000; ++u) {
        wchar_t const text[2] = {static_cast<wchar_t>(u), L'\0'};
        bool const letter = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
        ASSERT_EQ(pxuExprHasNoStrs(text), !letter) << "unit " << u;
    }
    EXPECT_TRUE(pxuExprHasNoStrs("1+2*[3 4]"));
    EXPECT_FALSE(pxuExprHasNoStrs("1e3"));
    EXPECT_TRUE(pxuExprHasNoStrs(""));
    EXPECT_TRUE(pxuExprHasNoStrs(L""));
    EXPECT_TRUE(pxuExprHasNoStrs(static_cast<char const*>(nullptr)));
    EXPECT_TRUE(pxuExprHasNoStrs(static_cast<wchar_t const*>(nullptr)));
    // 0x141 would be 'A' if the unit were cut to a byte.
    EXPECT_TRUE(pxuExprHasNoStrs(L"\u0141\uFF21"));
}

TEST(VectorLiteral, Table) {
    struct Case {
        char const* text;
        char const* appended;
        // Not always the number of newlines in the output: the newline that closes an element made
        // of a nested literal adds a blank line without raising the count.
        int count;
    };
    // Nested elements are written in place and counted, and each nested literal takes one off the
    // count of the element that holds it. For "[[1 2][3 4]]" that is 2 + 2 from the nested
    // literals, minus 2, plus 1 for the outer element: 3. Separators inside parentheses don't
    // split, and an unclosed '(' swallows the ']' as well, as in "[a(1, 2]". A text that doesn't
    // start with '[' is one element, its trailing blanks kept.
    Case const cases[] = {
        {"[1 2;3]", "1\n2\n3\n", 3},
        {"[a(1, 2) b]", "a(1, 2)\nb\n", 2},
        {"[,1]", "\n1\n", 2},
        {"[;1]", "\n1\n", 2},
        {"[1,]", "1\n", 1},
        {"[1,,2]", "1\n2\n", 2},
        {"[]", "", 0},
        {"[ ]", "", 0},
        {"  [ \t]", "", 0},
        {"[1 2", "1\n2\n???", 2},
        {"[", "???", 0},
        {"[ ", "???", 0},
        {"x + 1 ", "x + 1 \n", 1},
        {"  x", "x\n", 1},
        {"   ", "\n", 1},
        {"[1 [2 3] 4]", "1\n2\n3\n\n4\n", 4},
        {"[[1 2]]", "1\n2\n\n", 2},
        {"[[]]", "\n", 0},
        // Two nested literals in one element take two from the count; it stops at 0.
        {"[[][]", "\n???", 0},
        {"[=[1[[][[\"[[[]", "=1\"\n???\n???\n???\n???\n???\n???\n???", 0},
        {"[[1 2][3 4]]", "1\n2\n3\n4\n\n", 3},
        // The scan goes on behind the nested literal's own ']', not behind the first ']' after
        // its '[' (which would repeat "4" and drop "5" here).
        {"[1 [2 [3] 4] 5]", "1\n2\n3\n\n4\n\n5\n", 5},
        {"[a [b(])] c]", "a\nb(])\n\nc\n", 3},
        {"[1 [2 3", "1\n2\n3\n???\n???", 3},
        {"[a(1, 2]", "a(1, 2]\n???", 1},
        {"[f(a;b)(c d) e]", "f(a;b)(c d)\ne\n", 2},
        {"[1 2] tail [3]", "1\n2\n", 2},
        // Every kind of white space separates elements, as the blank does.
        {"[1\t2]", "1\n2\n", 2},
        {"[1\t,2]", "1\n2\n", 2},
        {"[1\t]", "1\n", 1},
        {"[1\n2\r\n3]", "1\n2\n3\n", 3},
        {"[1\v[2]\f3]", "1\n2\n\n3\n", 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("text: <") + c.text + ">");
        // The text already in the output must survive, since the function appends and doesn't
        // clear.
        std::string out = "kept|";
        EXPECT_EQ(pxu::parseKORVAVectorExprString(c.text, out), c.count);
        EXPECT_EQ(out, std::string("kept|") + c.appended);
    }
    std::string out = "kept";
    // A null or empty text adds nothing and counts 0, unlike a text of blanks, which the table
    // shows as one empty element.
    EXPECT_EQ(pxu::parseKORVAVectorExprString(nullptr, out), 0);
    EXPECT_EQ(pxu::parseKORVAVectorExprString("", out), 0);
    EXPECT_EQ(out, "kept");
}

// A parser that called itself for each '[' would need 200000 nested calls here and could run out
// of stack.
TEST(VectorLiteral, DeepNestingNeedsNoCallStack) {
    constexpr std::size_t kDepth = 200000;
    std::string const open(kDepth, '[');
    std::string out;
    EXPECT_EQ(pxu::parseKORVAVectorExprString(open.c_str(), out), 0);
    // The innermost literal is unterminated; each enclosing one adds an element and "???".
    std::string expected = "???";
    for (std::size_t i = 1; i < kDepth; ++i) {
        expected += "\n???";
    }
    EXPECT_EQ(out, expected);

    std::string const balanced = open + "7" + std::string(kDepth, ']');
    out.clear();
    // The innermost literal gives "7" and a count of 1. Each of the 199999 enclosing ones takes
    // one off for its nested literal and adds one for its own element, so the count stays 1 while
    // the output grows by one newline per level.
    EXPECT_EQ(pxu::parseKORVAVectorExprString(balanced.c_str(), out), 1);
    EXPECT_EQ(out, "7\n" + std::string(kDepth - 1, '\n'));
}

// Nested literals found by fuzzing that made the output grow exponentially when the scan went
// back behind the first ']' after each nested '['; now every character is looked at once.
TEST(VectorLiteral, AdversarialNestingStaysLinear) {
    std::string const text = "[=[1[[[][[[[[][[[\xA5"
                             "[[[][[][[[[[][[[\xA5"
                             "[[=[1[[[][[[[[][[[\xA5"
                             "[[[][[][[[[[][[[\xA5"
                             "[[[][(][(]";
    std::string out;
    EXPECT_EQ(pxu::parseKORVAVectorExprString(text.c_str(), out), 0);
    EXPECT_LE(out.size(), 5 * text.size() + 3);

    // The same shape repeated: a thousand times the text costs a thousand times the time.
    std::string longText;
    // Each copy loses its leading '[' and one is put back in front of the whole afterwards.
    // Without that bracket the text would start with '=' and be taken as a single plain element,
    // with no nesting to parse.
    for (int i = 0; i < 1000; ++i) {
        longText += text.substr(1);
    }
    longText.insert(0, 1, '[');
    out.clear();
    (void)pxu::parseKORVAVectorExprString(longText.c_str(), out);
    EXPECT_LE(out.size(), 5 * longText.size() + 3);
}

// The multiplier is stored even when the answer is false. It is the quotient rounded to a whole
// number, halves away from zero: 5 / 2 = 2.5 gives 3 and 0.25 / 0.5 gives 1. A first value of 0
// gives an infinity with the sign of the second.
TEST(SecondIsMultipleOfFirst, Table) {
    struct Case {
        double first;
        double second;
        bool expected;
        double multiplier;
    };
    double const inf = std::numeric_limits<double>::infinity();
    Case const cases[] = {
        {0.1, 0.3, true, 3},     {0.1, 0.35, false, 3}, {2, 5, false, 3},
        {2, 0, true, 0},         {-0.1, 0.3, true, -3}, {3, -9, true, -3},
        {1e-3, 1.0, true, 1000}, {0.5, 0.25, false, 1}, {0, 1, false, inf},
        {0, -1, false, -inf},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("first " + std::to_string(c.first) + ", second " + std::to_string(c.second));
        double k = 0;
        EXPECT_EQ(pxu::secondIsMultipleOfFirst(c.first, c.second, k), c.expected);
        EXPECT_EQ(k, c.multiplier);
    }
    double k = 0;
    // 0 / 0 has no multiplier, so the output is NaN. It needs isnan, because NaN compares unequal
    // even to itself.
    EXPECT_FALSE(pxu::secondIsMultipleOfFirst(0, 0, k));
    EXPECT_TRUE(std::isnan(k));
    EXPECT_FALSE(pxu::secondIsMultipleOfFirst(std::nan(""), 1, k));
    // The tolerance is 2^-45 of the second value: just inside and just outside.
    EXPECT_TRUE(pxu::secondIsMultipleOfFirst(1.0, 1024.0 * (1 + 0x1p-46), k));
    // At 1024 the tolerance is 2^-35. The factor 1 + 2^-46 moves the value by 2^-36, half of that,
    // while 1 + 2^-44 moves it by 2^-34, twice as much.
    EXPECT_FALSE(pxu::secondIsMultipleOfFirst(1.0, 1024.0 * (1 + 0x1p-44), k));
}

// The tolerance is 2^-45 of |second|, on either side of the multiple. Around 2^20 times first
// the error allowed is 2^-25 times first and a little more above the multiple, a little less
// below it: each row is one double inside or outside, so a tolerance half or twice as large
// fails. Exact for every power-of-two first and either sign of second.
TEST(SecondIsMultipleOfFirst, JustInsideAndJustOutsideTheTolerance) {
    struct Case {
        char const* what;
        double offset; // second = 2^20 + offset, in units of first
        bool expected;
    };
    // Neighbouring doubles lie 2^-32 apart just above 2^20 and 2^-33 apart just below it, which is
    // where the small steps in the offsets come from. An offset of exactly 2^-25 passes above but
    // fails below, because the tolerance scales with the second value and not with the multiple.
    Case const cases[] = {
        {"above, just inside", 0x1p-25, true},
        {"above, just outside", 0x1p-25 + 0x1p-32, false},
        {"below, just inside", -(0x1p-25 - 0x1p-33), true},
        {"below, just outside", -0x1p-25, false},
    };
    // Scaling by a power of two changes only the exponent, so the product below is exact and the
    // one-double margins survive.
    for (double first : {1.0, 0x1p-10, 0x1p30}) {
        for (double sign : {1.0, -1.0}) {
            for (Case const& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", first " + std::to_string(first) +
                             (sign < 0 ? ", negative second" : ""));
                double const second = sign * (0x1p20 + c.offset) * first;
                double k = 0;
                EXPECT_EQ(pxu::secondIsMultipleOfFirst(first, second, k), c.expected);
                // The multiplier must come out right for the rejected rows too.
                EXPECT_EQ(k, sign * 0x1p20);
            }
        }
    }
}

TEST(MultiplyWithOverflowCheck, Table) {
    struct Case {
        int a;
        int b;
        int product;
        bool overflow;
    };
    int const maxInt = std::numeric_limits<int>::max();
    int const minInt = std::numeric_limits<int>::min();
    // 46340 is the largest int whose square fits: 46341 * 46341 is 2147488281, which wraps by 2^32
    // to -2147479015. The smallest int times -1 is 2^31, one above the largest int, so it wraps
    // back to itself.
    Case const cases[] = {
        {65536, 32768, minInt, true},
        {-65536, 65536, 0, true}, // -2^32 wraps to 0: that is an overflow too
        {46341, 46341, -2147479015, true},
        {46340, 46340, 2147395600, false},
        {minInt, 1, minInt, false},
        {minInt, -1, minInt, true},
        {-46341, 46340, -2147441940, false},
        {maxInt, 0, 0, false},
        {-1, -1, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " * " + std::to_string(c.b));
        // Starts at the opposite of the expected flag, so a function that left it unwritten would
        // fail in either direction.
        bool overflow = !c.overflow;
        EXPECT_EQ(pxuMultiplyWithOverflowCheck(c.a, c.b, &overflow), c.product);
        EXPECT_EQ(overflow, c.overflow);
        EXPECT_EQ(pxuMultiplyWithOverflowCheck(c.a, c.b, nullptr), c.product);
    }
}

TEST(MultiplyWithOverflowCheck, RandomPairsAgainstWideArithmetic) {
    // A fixed start value gives the same pairs on every run, so a failure can be repeated.
    std::uint64_t state = 42;
    for (int i = 0; i < 100000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 32 bits are shifted right by 0 to 31 places to vary the size of the operands;
        // with full-width values nearly every product would overflow. The shift is done unsigned,
        // so negative operands arise only when it is 0.
        auto const a =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 32) >> (state & 31));
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        auto const b =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(state >> 32) >> (state & 31));
        // One operand is widened before the multiplication, so it runs in 64 bits, where the
        // product of two 32-bit values always fits.
        std::int64_t const exact = std::int64_t{a} * b;
        bool overflow = false;
        int const product = pxuMultiplyWithOverflowCheck(a, b, &overflow);
        // Overflow must be reported exactly when the int result differs from the true product. The
        // next check covers the wrapped value, which must keep the low 32 bits.
        ASSERT_EQ(overflow, exact != static_cast<std::int64_t>(product)) << a << " * " << b;
        ASSERT_EQ(static_cast<std::uint32_t>(product), static_cast<std::uint32_t>(exact));
    }
}

TEST(TrimStr, Table) {
    struct Case {
        // A std::string and not a char pointer, so that the row with a zero byte keeps its full
        // length of 2. That byte is not white space and must not be trimmed.
        std::string text;
        std::string expected;
    };
    Case const cases[] = {
        {"  a b  ", "a b"},         {"", ""},
        {" \t\n\v\f\r", ""},        {"abc", "abc"},
        {"\xA0x\xA0", "\xA0x\xA0"}, {std::string("a\0", 2), std::string("a\0", 2)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("text: <" + c.text + ">");
        EXPECT_EQ(pxuTrimStr(c.text), c.expected);
    }
    for (int b = 1; b < 256; ++b) {
        std::string const text(1, static_cast<char>(b));
        SCOPED_TRACE("byte " + std::to_string(b));
        // A text of one byte becomes empty exactly when the byte is white space, which checks the
        // trimmed set byte by byte.
        EXPECT_EQ(pxuTrimStr(text).empty(), isCSpace(b));
    }
}

} // namespace
