// Number texts: the one text of a double (pxu_model::doubleText) is the shortest that reads
// back exactly, in the form std::to_chars chooses.
#include "px_utility/model/number_text.hpp"

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <string>

namespace {

TEST(DoubleText, WritesTheShortestTextInTheShorterForm) {
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double value;
        char const* text;
    } const cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {10.0, "10"}, // not "1e+01"
        {1500.0, "1500"},
        {2.5, "2.5"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {0.001, "0.001"},  // as short as "1e-03": plain decimals
        {0.0001, "1e-04"}, // shorter than "0.0001"
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789012345680.0, "123456789012345680"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::min(), "-2.2250738585072014e-308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
        {inf, "inf"},
        {-inf, "-inf"},
        {nan, "nan"},
        {-nan, "nan"}, // the sign of a NaN is not shown
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares texts, not numbers: 0.0 == -0.0 and a NaN equals nothing, so comparing values
        // could not check those rows.
        EXPECT_EQ(pxu_model::doubleText(c.value), c.text);
    }
}

// Draws raw 64-bit patterns, not numbers from a range, so that both signs and exponents of very
// different sizes turn up; the fixed seed gives the same values on every run.
TEST(DoubleText, EveryFiniteValueReadsBackExactly) {
    std::mt19937_64 random(7);
    for (int i = 0; i < 100000; ++i) {
        std::uint64_t const bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        // An exponent field of all ones, about 1 pattern in 2048, is an infinity or a NaN. A NaN's
        // text drops its sign, so its bits could not be expected back.
        if (!std::isfinite(value)) {
            continue;
        }
        std::string const text = pxu_model::doubleText(value);
        double back = 0;
        auto const r = std::from_chars(text.data(), text.data() + text.size(), back);
        SCOPED_TRACE(text);
        // from_chars stops at the first character it cannot use; without this check a trailing
        // remainder would go unnoticed.
        ASSERT_EQ(r.ptr, text.data() + text.size());
        // Compares bits because == would accept 0 for -0.
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0);
    }
}

TEST(DoubleText, ExhaustedMemoryIsBadAlloc) {
    double const value = -std::numeric_limits<double>::min(); // longer than a short string
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            std::string const text =
                pxu::testing::withCxxFailures([&] { return pxu_model::doubleText(value); });
            // A text may come back only from a run in which no failure fired, and bad_alloc only
            // from one in which it did, so a swallowed failure shows up here.
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(text, "-2.2250738585072014e-308");
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(fired, 0u);
}

} // namespace
