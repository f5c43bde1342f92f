/// Standard colours: the 23 named colours, their indices, and colour text in both directions.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "px_utility/core_util/color_cache.hpp"

#include <string>

// Every colour handed out is an instance of the colour cache (PXColorCache). The functions
// whose names end in Ptr return an uncounted pointer into a colour the standard colour map
// holds (valid until pxuClearColorMap or PXColorCache::destroyInstance); the others return a
// counted reference the caller gives back with pxuReleaseColor. The map is built on first use
// (concurrent first uses build it once) and after each pxuClearColorMap. Apart from that
// first fill, these functions and the cache run on one thread at a time. Functions that build
// the map or acquire a colour throw std::bad_alloc when memory is exhausted, leaving the map
// and the cache as they were.
//
// Standard indices: 0 black, 1 white, 2 red, 3 green, 4 blue, 5 yellow, 6 magenta, 7 cyan,
// 8 gray, 9 orange, 10 lightBlue, 11 darkGreen, 12 automatic (white's value), 13 brown,
// 14 purple, 15 darkBlue, 16 smahtGuide, 17 paleyellow, 18 darkSalmon, 19 blueViolet,
// 20 lightSeaGreen, 21 darkYellow, 22 darkMagenta; the codes 33, 30, 205, 341, 409, 69, 137
// and 273 select colours 0 to 7 too. Names are matched without regard to ASCII letter case.
// A null colour reads as (0, 0, 0).

/// The standard colour of an index or code. Any other index prints "Getting unknown color
/// index: <index>\n" through utPrintf and gives black.
PXU_EXPORT Color_tag const* pxuGetStandardColorPtr(int index);
PXU_EXPORT PXColor* pxuGetStandardColor(int index);
/// The standard colour of a name (whole text, any letter case); an unknown or null name gives
/// black, silently.
PXU_EXPORT Color_tag const* pxuGetStandardColorPtr(char const* name);
PXU_EXPORT PXColor* pxuGetStandardColor(char const* name);

/// The lowest index 0 to 22 whose colour equals color, or -1. With byBytes the components are
/// compared by their byte forms (c * 255 + 0.5 truncated, limited to 0..255), else exactly.
/// Never an other code, and white is 1, never 12. Does not allocate.
PXU_EXPORT int pxuGetColorIndex(Color_tag const* color, bool byBytes) noexcept;
/// "black" for exactly (0, 0, 0), "white" for exactly (1, 1, 1); else the name of the first
/// standard colour in case-insensitive name order that equals color (by bytes, or exactly);
/// else "[%f, %f, %f]" of the components, however long.
PXU_EXPORT std::string pxuColorToString(Color_tag const* color, bool byBytes);
/// A counted colour for text: a standard name (whole text, any letter case, no trimming), or
/// bracket text such as "[0.2, 0.4, 0.6]": blanks, "[", blanks, three numbers (digits, optionally
/// "." and at least one digit; the digits before the point may be missing) separated by runs of
/// characters that are neither digits nor ".", then either such characters up to the last "]"
/// or such a run, a fourth number (ignored) and blanks before it, and blanks after it; each
/// component limited to [0, 1]. Read in one pass, whatever the length. Any other text (null
/// included) gives null, or a counted black when blackIfUnknown is set.
PXU_EXPORT PXColor* pxuStringToColor(char const* text, bool blackIfUnknown);

/// Gives back a counted colour (PXColorCache::releaseColor); color becomes null.
PXU_EXPORT void pxuReleaseColor(PXColor*& color) noexcept;
/// Gives back the map's references and frees the map; the next use builds it again. Nothing when
/// there is no map.
PXU_EXPORT void pxuClearColorMap() noexcept;

/// The index 0 to 22 that a standard name or an index code stands for, or -1 when it stands for
/// none (callers that must tell unknown input from black). Never allocate, never print.
PXU_EXPORT int pxuStandardColorIndexOfName(char const* name) noexcept;
PXU_EXPORT int pxuStandardColorIndexOfCode(int code) noexcept;
/// The name of standard index 0 to 22, or null for any other index.
PXU_EXPORT char const* pxuStandardColorName(int index) noexcept;
