// Colour records: component reads and the exact equality tests.
#include "gui/gui_color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(Color, ComponentsAndNull) {
    Color_tag const c{0.25, 0.5, 0.75};
    EXPECT_EQ(get_ColorPtr_red(&c), 0.25);
    EXPECT_EQ(get_ColorPtr_green(&c), 0.5);
    EXPECT_EQ(get_ColorPtr_blue(&c), 0.75);
    EXPECT_EQ(get_ColorPtr_red(nullptr), 0.0);
    EXPECT_EQ(get_ColorPtr_green(nullptr), 0.0);
    EXPECT_EQ(get_ColorPtr_blue(nullptr), 0.0);
}

TEST(Color, EqualityTable) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    Color_tag const base{0.2, 0.4, 0.6};
    struct Case {
        char const* label;
        Color_tag other;
        bool equal;
    } const cases[] = {
        {"same values", {0.2, 0.4, 0.6}, true},
        {"red differs by one ulp", {std::nextafter(0.2, 1.0), 0.4, 0.6}, false},
        {"green differs", {0.2, 0.4000001, 0.6}, false},
        {"blue differs", {0.2, 0.4, 0.6000001}, false},
        {"components swapped", {0.6, 0.4, 0.2}, false},
        {"NaN component", {0.2, nan, 0.6}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Is_ColorPtrRGB_Equal(&base, &c.other), c.equal);
        EXPECT_EQ(Is_ColorPtrRGB_Equal(&c.other, &base), c.equal);
        EXPECT_EQ(Is_ColorPtrColor_Equal(&base, &c.other), c.equal);
    }
    Color_tag const zero{0.0, 0.0, 0.0};
    Color_tag const negativeZero{-0.0, -0.0, -0.0};
    EXPECT_TRUE(Is_ColorPtrRGB_Equal(&zero, &negativeZero)) << "0.0 == -0.0";
    Color_tag const allNan{nan, nan, nan};
    EXPECT_FALSE(Is_ColorPtrColor_Equal(&allNan, &allNan)) << "NaN equals nothing";
    EXPECT_TRUE(Is_ColorPtrRGB_Equal(nullptr, nullptr));
    EXPECT_FALSE(Is_ColorPtrRGB_Equal(&base, nullptr));
    EXPECT_FALSE(Is_ColorPtrColor_Equal(nullptr, &base));
}

} // namespace
