// Grid settings: the settings value, the snapping spacing from its switch, and snapping.
#include "px_utility/core_util/pxgridsettings.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <type_traits>

namespace {

// Restores the switch's default after each test.
class Grid : public ::testing::Test {
protected:
    void TearDown() override { PXFEAT_ChangeGridSizeTo1Px->setFeatValFromC(0); }
};

TEST_F(Grid, SettingsAreAPlainValue) {
    static_assert(std::is_trivially_copyable_v<PXGridSettings>);
    static_assert(!std::is_polymorphic_v<PXGridSettings>);
    PXGridSettings s;
    EXPECT_FALSE(s.getShowGrid());
    EXPECT_EQ(s.getGridSpacing(), 20u);
    s.setShowGrid(true);
    s.setGridSpacing(UINT64_MAX);
    PXGridSettings copy = s;
    EXPECT_TRUE(copy.getShowGrid());
    EXPECT_EQ(copy.getGridSpacing(), UINT64_MAX);
    copy = PXGridSettings();
    EXPECT_FALSE(copy.getShowGrid());
    EXPECT_EQ(copy.getGridSpacing(), 20u);
    EXPECT_TRUE(s.getShowGrid()); // the copy was its own
}

TEST_F(Grid, SpacingFollowsTheSwitchAndCountsOneRead) {
    struct Case {
        int value;
        int spacing;
    };
    for (Case const c : {Case{0, 5}, Case{1, 1}, Case{2, 5}, Case{-1, 5}, Case{INT_MAX, 5}}) {
        SCOPED_TRACE(c.value);
        PXFEAT_ChangeGridSizeTo1Px->setFeatValFromC(c.value);
        std::size_t const reads = PXFEAT_ChangeGridSizeTo1Px->readCount();
        EXPECT_EQ(getPlexaGridSpacing(), c.spacing);
        EXPECT_EQ(PXFEAT_ChangeGridSizeTo1Px->readCount(), reads + 1);
    }
}

TEST_F(Grid, SnapsToTheNearestMultipleHalvesAwayFromZero) {
    struct Case {
        int x;
        int snapped;
    };
    for (Case const c :
         {Case{7, 5}, Case{8, 10}, Case{2, 0}, Case{3, 5}, Case{-7, -5}, Case{-8, -10}, Case{0, 0},
          Case{-2, 0}, Case{-3, -5}, Case{5, 5}, Case{-5, -5}, Case{12, 10}, Case{13, 15},
          Case{INT_MAX, 2147483645}, Case{INT_MAX - 4, 2147483645}, Case{-2147483647, -2147483645},
          // The nearest multiple, -2147483650, is beyond the int range.
          Case{INT_MIN, -2147483645}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(pxu::snapToNearestGridPoint(c.x), c.snapped);
    }
    PXFEAT_ChangeGridSizeTo1Px->setFeatValFromC(1);
    for (int x : {0, 1, -1, 7, -8, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pxu::snapToNearestGridPoint(x), x);
    }
}

// Random coordinates against the definition: a multiple of 5 within 2 of x; at distance
// exactly 2.5 there is no tie for integers, so the result is unique.
TEST_F(Grid, RandomCoordinatesSnapToTheClosestMultiple) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> any(INT_MIN + 3, INT_MAX);
    for (int i = 0; i < 100000; ++i) {
        int const x = i < 2000 ? i - 1000 : any(random);
        int const snapped = pxu::snapToNearestGridPoint(x);
        ASSERT_EQ(snapped % 5, 0) << x;
        ASSERT_LE(std::llabs(static_cast<long long>(snapped) - x), 2) << x;
    }
}

} // namespace
