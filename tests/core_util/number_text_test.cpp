// Number text: the names of the values that are not finite, the literal text of finite values,
// the shared per-thread buffers.
#include "px_utility/core_util/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pins the text that BdDbl and BdFlt give for a floating-point value, from the names of NaN and
// the infinities to the digits of finite values. Both return a pointer into a buffer that the next
// call of the same function on the same thread overwrites, so a text is compared at once or copied
// into a std::string. Tables fix the exact spelling, random bit patterns check that the text reads
// back without spare digits, and threads check that the buffers stay apart.
double const kInf = std::numeric_limits<double>::infinity();
double const kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberText, DoubleNamesAndTexts) {
    // The order is fixed: NaN, plus infinity, minus infinity. A null table selects the built-in
    // names, and the sign of a NaN plays no part in either case.
    char const* const names[3] = {"nan()", "+inf", "-inf"};
    struct Case {
        double value;
        char const* const* names;
        // Whole numbers gain .0, which keeps the text a floating-point literal: 100.0 does not
        // become 100. A text with an exponent, such as 1e+20, is one already and gains nothing.
        std::string text;
    };
    for (Case const& c : {
             Case{kNaN, nullptr, "rtNaN"},
             Case{-kNaN, nullptr, "rtNaN"},
             Case{kInf, nullptr, "rtInf"},
             Case{-kInf, nullptr, "rtMinusInf"},
             Case{kNaN, names, "nan()"},
             Case{kInf, names, "+inf"},
             Case{-kInf, names, "-inf"},
             Case{1.0, names, "1.0"}, // a table does not change finite values
             Case{0.0, nullptr, "0.0"},
             Case{-0.0, nullptr, "-0.0"},
             Case{0.1, nullptr, "0.1"},
             Case{-2.5, nullptr, "-2.5"},
             Case{100.0, nullptr, "100.0"},
             Case{1e20, nullptr, "1e+20"},
             Case{1.5e-7, nullptr, "1.5e-07"},
             Case{1.0 / 3, nullptr, "0.3333333333333333"},
             Case{5e-324, nullptr, "5e-324"},
             Case{std::numeric_limits<double>::max(), nullptr, "1.7976931348623157e+308"},
             Case{-2.2250738585072014e-308, nullptr, "-2.2250738585072014e-308"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BdDbl(c.value, c.names), c.text);
    }
}

TEST(NumberText, FloatNamesAndTexts) {
    char const* const names[3] = {"NAN_F", "INF_F", "MINF_F"};
    float const inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        char const* const* names;
        // The digits are the fewest that identify the float, not its value as a double, so 0.1f
        // gives 0.1F without the further digits a double would show. The F follows finite values
        // and the built-in names.
        std::string text;
    };
    for (Case const& c : {
             Case{std::numeric_limits<float>::quiet_NaN(), nullptr, "rtNaNF"},
             Case{inf, nullptr, "rtInfF"},
             Case{-inf, nullptr, "rtMinusInfF"},
             Case{inf, names, "INF_F"}, // the caller's names have no suffix
             Case{-inf, names, "MINF_F"},
             Case{1.0f, nullptr, "1.0F"},
             Case{0.1f, nullptr, "0.1F"},
             Case{-0.0f, nullptr, "-0.0F"},
             Case{16777216.0f, nullptr, "16777216.0F"},
             Case{3.4028235e38f, nullptr, "3.4028235e+38F"},
             Case{1e-45f, nullptr, "1e-45F"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(BdFlt(c.value, c.names), c.text);
    }
}

TEST(NumberText, LongNamesAreCutToTheBuffer) {
    std::string const longName(100, 'n');
    // The 100-character name is cut to 31 characters by BdDbl and to 47 by BdFlt, so the two need
    // separate expected lengths.
    char const* const names[3] = {longName.c_str(), "", nullptr};
    EXPECT_EQ(BdDbl(kNaN, names), longName.substr(0, 31));
    EXPECT_EQ(BdFlt(std::nanf(""), names), longName.substr(0, 47));
    EXPECT_EQ(BdDbl(kInf, names), std::string());
    EXPECT_EQ(BdDbl(-kInf, names), std::string()); // a null name is empty
}

TEST(NumberText, EachFunctionReusesItsBuffer) {
    char const* const first = BdDbl(1.5, nullptr);
    char const* const second = BdDbl(kInf, nullptr);
    // For two char const* operands EXPECT_EQ compares addresses, not text, which is what shows
    // that the buffer is the same one.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "rtInf"); // the first text is gone
    char const* const single = BdFlt(1.5f, nullptr);
    EXPECT_NE(single, first);
    EXPECT_STREQ(first, "rtInf"); // BdFlt has a buffer of its own
    EXPECT_EQ(BdFlt(2.0f, nullptr), single);
}

// The text reads back as the same number, and no shorter digit string would.
TEST(NumberText, RandomValuesRoundTripWithTheFewestDigits) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits reach every sign and exponent, very small values included. About one pattern
        // in 2048 is a NaN or an infinity and is skipped below.
        std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) {
            continue;
        }
        std::string const text = BdDbl(value, nullptr);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Scales by 1e-270 in two steps so that the cast stays in range: the largest double, about
        // 1.8e308, becomes 1.8e38, below the float limit of 3.4e38. Doubles under roughly 7e224 in
        // size end up as zero.
        float const single = static_cast<float>(value / 1e300 * 1e30);
        if (std::isfinite(single)) {
            std::string ftext = BdFlt(single, nullptr);
            ASSERT_EQ(ftext.back(), 'F');
            ftext.pop_back();
            ASSERT_EQ(std::strtof(ftext.c_str(), nullptr), single) << ftext;
        }
        // One significant digit fewer does not read back.
        std::size_t digits = 0;
        // Stops at the e so that the digits of the exponent are not counted as significant.
        for (char c : text) {
            if (c == 'e') {
                break;
            }
            digits += c >= '0' && c <= '9';
        }
        // Texts without an exponent are left out because their padding zeros would be counted:
        // 100.0 has four digits here but one that matters. A single digit leaves nothing to drop.
        if (digits > 1 && text.find('e') != std::string::npos) {
            char shorter[64];
            // The precision of %e counts the digits after the point, with one more before it, so
            // digits - 2 prints digits - 1 in all. For 1.5e-07 that is precision 0 and one digit.
            std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits) - 2, value);
            ASSERT_NE(std::strtod(shorter, nullptr), value) << text << " " << shorter;
        }
    }
}

// Threads each have their own buffers: no text is overwritten by another thread.
TEST(NumberText, ThreadsDoNotShareTheBuffer) {
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Each thread expects a text of its own, from 0.5 to 7.5, so a shared buffer would
            // show up as another thread's number. Halves are exact in binary, in float as in
            // double.
            std::string const expected = std::to_string(t) + ".5";
            for (int i = 0; i < 2000; ++i) {
                char const* const text = BdDbl(t + 0.5, nullptr);
                ASSERT_EQ(text, expected);
                std::string const single = BdFlt(static_cast<float>(t) + 0.5f, nullptr);
                ASSERT_EQ(single, expected + "F");
            }
        });
    }
    for (std::thread& t : threads) {
        // A std::thread destroyed before it is joined ends the process.
        t.join();
    }
}

} // namespace
