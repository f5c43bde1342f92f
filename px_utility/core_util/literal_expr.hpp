/// Literal expression tests: quick character-level checks of expression texts, without the parser.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <string>

// White space below is the "C" locale's: blank, tab, line feed, vertical tab, form feed and
// carriage return; bytes of 128 and above never are. The wide forms use pxsvIsSpace.
// None of these functions keeps state, reports or throws anything of its own.

/// True when text is optional white space, one decimal floating-point literal (optional sign,
/// digits with an optional decimal point, optional exponent) and optional white space, and its
/// value is finite. Hexadecimal forms and the words for infinity and not-a-number are never
/// numbers. When the literal is well formed its value is stored in *value (infinity when it
/// overflows, and the answer is then false); otherwise *value is left alone. The conversion is
/// independent of the process locale. A null text answers false; a null value is allowed.
PXU_EXPORT bool pxuExprIsPureDouble(char const* text, double* value);
/// The wide form: an empty text answers false; only the first 2048 units are looked at, and a
/// unit of 128 or above among them answers false; otherwise as the narrow form on those units.
PXU_EXPORT bool pxuExprIsPureDouble(std::wstring const& text, double* value);

/// True exactly for optional white space, '[', optional white space, ']', optional white space.
/// A null text answers false.
PXU_EXPORT bool pxuExprIsEmptyMatrix(char const* text);
PXU_EXPORT bool pxuExprIsEmptyMatrix(wchar_t const* text);

/// True when the text, trimmed at both ends, is exactly two apostrophes (''). The narrow form
/// trims as pxuTrimStr does, the wide form with pxsvIsSpace. A null text answers false.
PXU_EXPORT bool pxuExprIsEmptyString(char const* text);
PXU_EXPORT bool pxuExprIsEmptyString(wchar_t const* text);

/// True when the text holds no ASCII letter ('A'..'Z', 'a'..'z'); the empty text answers true.
/// A null text answers true (it holds nothing).
PXU_EXPORT bool pxuExprHasNoStrs(char const* text);
PXU_EXPORT bool pxuExprHasNoStrs(wchar_t const* text);

/// Product of a and b wrapped to 32 bits. When overflow is not null it receives whether the
/// exact product lies outside the int range (above 2147483647 or below -2147483648).
PXU_EXPORT int pxuMultiplyWithOverflowCheck(int a, int b, bool* overflow);

/// Copy of text without white space at either end (the global locale's classification, which is
/// the "C" set above unless the program changed it). Allocation failure throws std::bad_alloc.
PXU_EXPORT std::string pxuTrimStr(std::string const& text);

namespace pxu {

/// Splits a bracketed vector literal into its elements: appends each element to out followed by
/// a line feed and returns the number of elements; out is never cleared. Elements end at a blank
/// or other white space, ',', ';' or ']'; text inside one pair of parentheses stays in its
/// element. A nested '[' is split as by a nested call: its lines are appended, the count grows by
/// its count minus 1, the scan goes on behind its ']' in the same element, and the end of that
/// element adds an empty line; a literal's count never goes below 0. A text that does not start
/// with '[' after white space is appended whole as one element. An unterminated literal appends
/// "???". Null or empty text returns 0. Linear in the text. Allocation failure throws
/// std::bad_alloc (out then holds what was appended).
PXU_EXPORT int parseKORVAVectorExprString(char const* text, std::string& out);

/// Whether second is a whole multiple of first: multiplier = floor(second / first + 0.5), and
/// the answer is |second| * 2^-45 >= |second - first * multiplier|. A first of 0 gives a
/// multiplier that is not finite and the answer false.
PXU_EXPORT bool secondIsMultipleOfFirst(double first, double second, double& multiplier);

} // namespace pxu
