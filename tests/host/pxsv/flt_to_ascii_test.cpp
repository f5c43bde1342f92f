// pxsv number text: the two targets, non-finite values, and the round trip of the literal form.
#include "pxsv/flt_to_ascii.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

namespace {

std::string doubleText(PxgxcFltToAscii const& c, double v) {
    char buffer[PxgxcFltToAscii::kDoubleTextCapacity];
    std::size_t const n = c.writeDoubleFlt(buffer, v);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

std::string singleText(PxgxcFltToAscii const& c, float v) {
    char buffer[PxgxcFltToAscii::kSingleTextCapacity];
    std::size_t const n = c.writeSingleFlt(buffer, v);
    EXPECT_EQ(n, std::strlen(buffer));
    return buffer;
}

TEST(FltToAscii, Targets) {
    PxgxcFltToAscii const literal(PXSV_Flt2Ascii::TargetCSource);
    PxgxcFltToAscii const fixed(PXSV_Flt2Ascii::TargetFixedDigits);
    EXPECT_EQ(literal.target(), 4);
    struct Case {
        double value;
        std::string literal;
        std::string fixed;
    };
    double const inf = std::numeric_limits<double>::infinity();
    for (Case const& c :
         {Case{1, "1.0", "1"}, Case{0.1, "0.1", "0.10000000000000001"}, Case{-0.0, "-0.0", "-0"},
          Case{1e20, "1e+20", "1e+20"}, Case{123456789012.0, "123456789012.0", "123456789012"},
          Case{1e-300, "1e-300", "1e-300"}, Case{0.3, "0.3", "0.29999999999999999"},
          Case{inf, "inf", "inf"}, Case{-inf, "-inf", "-inf"}, Case{std::nan(""), "nan", "nan"}}) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(doubleText(literal, c.value), c.literal);
        EXPECT_EQ(doubleText(fixed, c.value), c.fixed);
    }
    EXPECT_EQ(singleText(literal, 0.1f), "0.1");
    EXPECT_EQ(singleText(fixed, 0.1f), "0.100000001");
    EXPECT_EQ(singleText(literal, -std::numeric_limits<float>::denorm_min()), "-1e-45");
}

TEST(FltToAscii, UnknownTargetIsRefused) {
    for (int t : {0, 1, 2, 5, -1}) {
        SCOPED_TRACE(t);
        EXPECT_THROW(PxgxcFltToAscii(static_cast<PXSV_Flt2Ascii::TargetEnum>(t)),
                     std::invalid_argument);
    }
}

// Every finite text reads back exactly, is a literal (a '.' or an exponent) and fits the buffer.
TEST(FltToAscii, RandomBitPatternsRoundTrip) {
    PxgxcFltToAscii const literal(PXSV_Flt2Ascii::TargetCSource);
    PxgxcFltToAscii const fixed(PXSV_Flt2Ascii::TargetFixedDigits);
    std::mt19937_64 random(3);
    for (int i = 0; i < 50000; ++i) {
        std::uint64_t const bits = random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        float f;
        std::uint32_t const fbits = static_cast<std::uint32_t>(bits);
        std::memcpy(&f, &fbits, sizeof f);
        if (std::isfinite(d)) {
            std::string const t = doubleText(literal, d);
            ASSERT_EQ(std::strtod(t.c_str(), nullptr), d) << t;
            ASSERT_NE(t.find_first_of(".e"), std::string::npos) << t;
            ASSERT_EQ(std::strtod(doubleText(fixed, d).c_str(), nullptr), d);
        }
        if (std::isfinite(f)) {
            std::string const t = singleText(literal, f);
            ASSERT_EQ(std::strtof(t.c_str(), nullptr), f) << t;
            ASSERT_NE(t.find_first_of(".e"), std::string::npos) << t;
            ASSERT_EQ(std::strtof(singleText(fixed, f).c_str(), nullptr), f);
        }
    }
}

} // namespace
