/// gui colours: the GUI library's RGB colour record and its component reads and equality tests.
/// @file
#pragma once

/// An RGB colour: three doubles in the order red, green, blue, each a fraction from 0.0 (none)
/// to 1.0 (full intensity). The range is the callers' convention; nothing checks or clamps it.
struct Color_tag {
    double red;
    double green;
    double blue;
};

/// The components; a null colour reads 0.0.
double get_ColorPtr_red(Color_tag const* c) noexcept;
double get_ColorPtr_green(Color_tag const* c) noexcept;
double get_ColorPtr_blue(Color_tag const* c) noexcept;

/// Equality of two colours by exact comparison of their components (==: 0.0 equals -0.0, a NaN
/// component equals nothing, no tolerance). Two null colours are equal, a null and a non-null
/// one are not. The record holds only the three components, so the colour test and the RGB test
/// compare the same values.
bool Is_ColorPtrRGB_Equal(Color_tag const* a, Color_tag const* b) noexcept;
bool Is_ColorPtrColor_Equal(Color_tag const* a, Color_tag const* b) noexcept;
