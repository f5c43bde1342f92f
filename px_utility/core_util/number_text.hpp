/// Number text: doubles and floats as the text of floating-point literals, with names for the
/// @file
// values that are not finite.
#pragma once

#include "px_utility/pxu_export.h"

/// The text of value in a buffer of the calling thread (32 bytes) that the next BdDbl call on
/// that thread overwrites; never null, never to be freed. Not-a-number, +infinity and -infinity
/// give names[0], names[1] and names[2] (names null: "rtNaN", "rtInf", "rtMinusInf"); a name
/// longer than 31 bytes is cut to 31. A finite value is written as the host's converter
/// writes C-source literals (PxgxcFltToAscii, TargetCSource: the shortest text that reads back
/// exactly, "1.0", "0.1", "1e+20"). Nothing fails.
PXU_EXPORT char const* BdDbl(double value, char const* const* names);

/// As BdDbl for a float, in a 48-byte buffer of its own: the defaults are "rtNaNF", "rtInfF" and
/// "rtMinusInfF"; names from the caller's table are used as they are (cut to 47 bytes); a finite
/// value is the converter's single-precision text followed by "F" ("0.1F", "1.0F").
PXU_EXPORT char const* BdFlt(float value, char const* const* names);
