// Version numbers: text and double forms, reading, comparisons, the build's own version.
#include "px_utility/core_util/plexa_version.hpp"
#include "px_utility/version.hpp"

#include "pxsv/conversion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using pxu::PlexaVersion;

// Pins how PlexaVersion turns text and doubles into its three numbers and back, and how versions
// compare. Most results go through fields(), so one comparison covers all three numbers and a
// failure prints them; input that cannot be read as a version gives (-1, 0, 0). Tables test each
// direction alone, then round trips test them together over ranges chosen to avoid numbers that do
// not survive the trip. The comparison tests matter to callers because an unknown version and a
// major of 0 do not follow ordinary ordering.
std::string fields(PlexaVersion const& v) {
    return "(" + std::to_string(v.getMajor()) + ", " + std::to_string(v.getMinor()) + ", " +
           std::to_string(v.getServicePack()) + ")";
}

// Gives gtest a std::string, which it can compare with a literal and print.
std::string text(pxsvString const& s) {
    return pxsvToStdString(s);
}

// The text is split at the dots and each part read by itself. A part without a number at its start
// leaves -1 for the major or 0 for the others, and the parts after it still count: v6.4 gives (-1,
// 4, 0) and 6.x.3 gives (6, 0, 3). Characters behind a number are skipped up to the next dot.
TEST(PlexaVersion, FromString) {
    struct Case {
        std::wstring text;
        char const* expected;
    };
    // A minor of 20 is read as 2 under any major, but a minor of 9 becomes 1 only under major 2,
    // so 3.9 stays as it is. Overflow is harsher than a part without a number: 6.2147483648 loses
    // its valid 6 too and gives (-1, 0, 0).
    Case const cases[] = {
        {L"6.4", "(6, 4, 0)"},
        {L"6.4.1", "(6, 4, 1)"},
        {L"2.20", "(2, 2, 0)"},
        {L"7.20", "(7, 2, 0)"},
        {L"2.9", "(2, 1, 0)"},
        {L"3.9", "(3, 9, 0)"},
        {L"8", "(8, 0, 0)"},
        {L"abc", "(-1, 0, 0)"},
        {L"", "(-1, 0, 0)"},
        {L"6.4.1.7", "(6, 4, 1)"},
        {L" 6. 4 .\t2", "(6, 4, 2)"}, // each number as "%d" reads it: white space first
        {L"+6.-4", "(6, -4, 0)"},
        {L"6.x.3", "(6, 0, 3)"},
        {L"6.", "(6, 0, 0)"},
        {L".5", "(-1, 5, 0)"},
        {L"v6.4", "(-1, 4, 0)"},
        {L"6a.4b.1c", "(6, 4, 1)"},
        {L"2147483647.0", "(2147483647, 0, 0)"},
        {L"-2147483648", "(-2147483648, 0, 0)"},
        {L"\uFF16.4", "(-1, 4, 0)"}, // a full-width digit is no digit
        {std::wstring(L"6\0.4", 4), "(6, 0, 0)"},
        // A number too large for an int makes the text unreadable.
        {L"99999999999.1", "(-1, 0, 0)"},
        {L"6.2147483648", "(-1, 0, 0)"},
        {L"6.4.-2147483649", "(-1, 0, 0)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("text <" + pxsvToStdString(pxsvString(c.text)) + ">");
        EXPECT_EQ(fields(PlexaVersion::fromString(pxsvString(c.text))), c.expected);
    }
}

TEST(PlexaVersion, TextForms) {
    // A service pack of 0 is left out of the text; any other value is written, a negative one
    // included.
    EXPECT_EQ(text(PlexaVersion(6, 4).getString()), "6.4");
    EXPECT_EQ(text(PlexaVersion(6, 4, 1).getString()), "6.4.1");
    EXPECT_EQ(text(PlexaVersion(6, 4, 1).getString_NoServicePack()), "6.4");
    EXPECT_EQ(text(PlexaVersion::getUnknown().getString()), "-1.0");
    EXPECT_EQ(text(PlexaVersion(-3, -2, -1).getString()), "-3.-2.-1");
    // The smallest int has no positive counterpart, so formatting that negates the number first
    // would overflow here.
    EXPECT_EQ(text(PlexaVersion(std::numeric_limits<int>::min(), 0, 0).getString()),
              "-2147483648.0");
}

// Every text form reads back as the same fields, as long as the minor is not one of the two
// old spellings that reading corrects.
TEST(PlexaVersion, TextRoundTrip) {
    for (int majorNumber = -3; majorNumber <= 12; ++majorNumber) {
        for (int minorNumber = -2; minorNumber <= 25; ++minorNumber) {
            // Version 7.20 would be written as 7.20 but read back as (7, 2, 0), and 2.9 would come
            // back as (2, 1, 0).
            if (minorNumber == 20 || (minorNumber == 9 && majorNumber == 2)) {
                continue;
            }
            for (int pack : {0, 1, 7, 99, -5}) {
                PlexaVersion const v(majorNumber, minorNumber, pack);
                // Compares the printed fields because == is false for unknown versions and for a
                // major of 0, and both lie in these ranges.
                ASSERT_EQ(fields(PlexaVersion::fromString(v.getString())), fields(v))
                    << text(v.getString());
            }
        }
    }
}

TEST(PlexaVersion, DoubleForms) {
    // The minor is the first decimal and the service pack counts thousandths: 6 + 4 / 10 + 1 /
    // 1000 = 6.401.
    EXPECT_EQ(fields(PlexaVersion::fromDouble(6.4)), "(6, 4, 0)");
    EXPECT_EQ(fields(PlexaVersion::fromDouble(6.401)), "(6, 4, 1)");
    EXPECT_EQ(fields(PlexaVersion::fromDouble(0.0)), "(0, 0, 0)");
    // EXPECT_DOUBLE_EQ allows a few units in the last place, since a sum need not have the very
    // bits of the literal 6.401. The check of PlexaVersion(6, 4) against its own sum is exact.
    EXPECT_DOUBLE_EQ(PlexaVersion(6, 4, 1).getDouble(), 6.401);
    EXPECT_DOUBLE_EQ(PlexaVersion(6, 4, 1).getDouble_NoServicePack(), 6.4);
    EXPECT_EQ(PlexaVersion(6, 4).getDouble(), 4 / 10.0 + 6);
    EXPECT_EQ(fields(PlexaVersion(6, 4, 1).get_NoServicePack()), "(6, 4, 0)");
    // Values without a version.
    double const inf = std::numeric_limits<double>::infinity();
    // 2147483648.0 and -2147483649.0 lie one step outside the range of int. Converting such a
    // double to int is undefined in C++, so these values need an answer that does not depend on
    // the conversion.
    for (double d : {std::nan(""), inf, -inf, 1e300, -1e300, 2147483648.0, -2147483649.0,
                     std::numeric_limits<double>::max()}) {
        SCOPED_TRACE(std::to_string(d));
        EXPECT_TRUE(PlexaVersion::fromDouble(d).isUnknown());
        EXPECT_EQ(fields(PlexaVersion::fromDouble(d)), "(-1, 0, 0)");
    }
    EXPECT_EQ(fields(PlexaVersion::fromDouble(2147483647.0)), "(2147483647, 0, 0)");
    EXPECT_EQ(fields(PlexaVersion::fromDouble(-2147483648.0)), "(-2147483648, 0, 0)");
}

// Comparing bits is stricter than ==, which holds 0.0 and -0.0 to be equal.
std::uint64_t bitsOf(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Callers compare version doubles exactly, so the bits themselves are pinned: the sum is
// minor / 10 + major, then the service pack's thousandths. Summing in another order changes
// about a quarter of the doubles by one unit in the last place (the first rows are such ones).
TEST(PlexaVersion, DoubleBitsArePinned) {
    struct Case {
        int majorNumber, minorNumber, pack;
        std::uint64_t bits, bitsWithoutPack;
    };
    Case const cases[] = {
        {1, 1, 22, 0x3ff1f3b645a1cac1, 0x3ff199999999999a},
        {1, 1, 50, 0x3ff2666666666667, 0x3ff199999999999a},
        {6, 4, 1, 0x40199a9fbe76c8b5, 0x401999999999999a},
        {6, 4, 0, 0x401999999999999a, 0x401999999999999a},
        {9, 9, 99, 0x4023ff7ced916873, 0x4023cccccccccccd},
        {200, 7, 38, 0x4069179db22d0e56, 0x4069166666666666},
        {0, 3, 7, 0x3fd3a5e353f7ced9, 0x3fd3333333333333},
        {0, 0, 0, 0x0, 0x0},
    };
    for (Case const& c : cases) {
        PlexaVersion const v(c.majorNumber, c.minorNumber, c.pack);
        SCOPED_TRACE(fields(v));
        EXPECT_EQ(bitsOf(v.getDouble()), c.bits);
        EXPECT_EQ(bitsOf(v.getDouble_NoServicePack()), c.bitsWithoutPack);
    }
    // Every version with major up to 200, minor below 10 and service pack below 100: FNV-1a
    // over the bytes (low first) of both doubles of each, in that order.
    std::uint64_t hash = 0xcbf29ce484222325;
    // 201 majors, 10 minors and 100 service packs make 201,000 versions and 402,000 doubles. The
    // hash depends on the order, so the nesting of the loops and the order of the two doubles must
    // stay as they are.
    for (int majorNumber = 0; majorNumber <= 200; ++majorNumber) {
        for (int minorNumber = 0; minorNumber < 10; ++minorNumber) {
            for (int pack = 0; pack < 100; ++pack) {
                PlexaVersion const v(majorNumber, minorNumber, pack);
                for (double d : {v.getDouble(), v.getDouble_NoServicePack()}) {
                    std::uint64_t const bits = bitsOf(d);
                    for (int byte = 0; byte < 8; ++byte) {
                        // Shifting takes the low byte first on any machine, so the hash does not
                        // depend on the byte order in memory.
                        hash ^= (bits >> (8 * byte)) & 0xFF;
                        // The product is meant to wrap modulo 2 to the 64th, which unsigned
                        // arithmetic guarantees.
                        hash *= 0x100000001b3;
                    }
                }
            }
        }
    }
    EXPECT_EQ(hash, 0xa77b63a79e44bbe6u);
}

// The double of every version with minor below 10 and service pack below 50 reads back.
TEST(PlexaVersion, DoubleRoundTrip) {
    for (int majorNumber = 0; majorNumber <= 200; ++majorNumber) {
        for (int minorNumber = 0; minorNumber < 10; ++minorNumber) {
            // Stops at 49 because a pack of 50 lies halfway to the next tenth: 1.1 with pack 50 is
            // 1.15, as near to 1.2 as to 1.1. The minor stops at 9 because 6 + 10 / 10 would be 7.
            for (int pack = 0; pack < 50; ++pack) {
                PlexaVersion const v(majorNumber, minorNumber, pack);
                ASSERT_EQ(fields(PlexaVersion::fromDouble(v.getDouble())), fields(v));
            }
        }
    }
}

TEST(PlexaVersion, Comparisons) {
    PlexaVersion const unknown = PlexaVersion::getUnknown();
    PlexaVersion const v640(6, 4, 0);
    EXPECT_TRUE(unknown.isUnknown());
    EXPECT_FALSE(unknown == unknown);
    EXPECT_TRUE(unknown != unknown);
    // With the unknown version on the left every ordering is false, yet a known version on the
    // left is greater than it. So a > b cannot be replaced by b < a.
    EXPECT_FALSE(unknown < v640);
    EXPECT_FALSE(unknown > v640);
    EXPECT_FALSE(unknown <= v640);
    EXPECT_FALSE(unknown >= v640);
    EXPECT_TRUE(v640 > unknown);
    EXPECT_TRUE(v640 >= unknown);
    EXPECT_FALSE(v640 < unknown);
    EXPECT_FALSE(v640 <= unknown);

    // 6.10 stands after 6.4.1 because minors compare as whole numbers, not as decimals. The list
    // must stay strictly ascending, since the loops take the expected answers from the positions
    // alone.
    std::vector<PlexaVersion> const ascending = {PlexaVersion(1, 0, 0), PlexaVersion(6, 4, 0),
                                                 PlexaVersion(6, 4, 1), PlexaVersion(6, 10, 0),
                                                 PlexaVersion(7, 0, 0)};
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            PlexaVersion const& a = ascending[i];
            PlexaVersion const& b = ascending[j];
            SCOPED_TRACE(fields(a) + " against " + fields(b));
            EXPECT_EQ(a == b, i == j);
            EXPECT_EQ(a != b, i != j);
            EXPECT_EQ(a < b, i < j);
            EXPECT_EQ(a <= b, i <= j);
            EXPECT_EQ(a > b, i > j);
            EXPECT_EQ(a >= b, i >= j);
        }
    }

    // A major of 0 equals nothing, itself included.
    PlexaVersion const v050(0, 5, 0);
    // To tell whether two versions with a major of 0 are the same, compare the three numbers, as
    // fields() does.
    EXPECT_FALSE(v050 == v050);
    EXPECT_TRUE(v050 > v050);
    EXPECT_TRUE(v050 >= v050);
    EXPECT_FALSE(v050 <= v050);
    EXPECT_FALSE(v050 < v050);

    PlexaVersion copy(1, 1);
    copy = PlexaVersion(3, 2, 1);
    EXPECT_EQ(fields(copy), "(3, 2, 1)");
}

TEST(PlexaVersion, TheRunningBuild) {
    PlexaVersion const current = PlexaVersion::getCurrent();
    EXPECT_FALSE(current.isUnknown());
    EXPECT_EQ(fields(current), "(" + std::to_string(PX_UTILITY_VERSION_MAJOR) + ", " +
                                   std::to_string(PX_UTILITY_VERSION_MINOR) + ", " +
                                   std::to_string(PX_UTILITY_VERSION_PATCH) + ")");
    // The version string carries no service pack, so a change of PX_UTILITY_VERSION_PATCH alone
    // must not alter it.
    EXPECT_EQ(std::wstring(pxu::getCurrentPlexaVersionString()),
              current.getString_NoServicePack().str());
    EXPECT_EQ(pxu::getFileFormatPatchVersion(), 0);
}

} // namespace
