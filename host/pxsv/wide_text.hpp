/// pxsv wide text: zero-terminated UTF-16 text functions with the C library's meanings.
/// @file
#pragma once

#include "pxsv/ustring.hpp"

#include <cstdarg>
#include <cstddef>

/// Each wchar_t holds one UTF-16 unit. Comparisons return <0, 0, >0 by unit value; a null text
/// reads as the empty text in comparisons and as the source of a copy.
std::size_t pxsvStrlen(wchar_t const* s); ///< 0 for null
int pxsvStrcmp(wchar_t const* a, wchar_t const* b);
/// Case-insensitive: letters compared through their lower-case forms (ASCII and Latin-1).
int pxsvStrcmpi(wchar_t const* a, wchar_t const* b);
int pxsvStrncmpi(wchar_t const* a, wchar_t const* b, std::size_t n);
/// Whitespace-insensitive equality test: runs of whitespace compare equal to a single blank and
/// leading and trailing whitespace is ignored; otherwise exact. 0 when equal.
int pxsvStrcmpWS(wchar_t const* a, wchar_t const* b);
int pxsvStrcmpWS(pxsvString const& a, pxsvString const& b);
wchar_t const* pxsvStrchr(wchar_t const* s, wchar_t c);
wchar_t* pxsvStrcpy(wchar_t* target, wchar_t const* source);
wchar_t* pxsvStrncpy(wchar_t* target, wchar_t const* source, std::size_t n);
/// Host copies released with utFree; null when memory is exhausted or the text is null.
wchar_t* pxsvStrdup(wchar_t const* s);
wchar_t* pxsvStrndup(wchar_t const* s, std::size_t n);
/// Unicode whitespace: the C-locale spaces, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
/// U+2029, U+202F, U+205F, U+3000.
bool pxsvIsSpace(wchar_t c);
/// Formats a narrow printf format into a wide buffer of capacity units (terminator included),
/// cutting longer results. \%s takes narrow (UTF-8) text, \%S and \%ls wide (UTF-16) text; their
/// precision counts UTF-16 units and never splits a surrogate pair. \%c takes a byte (a byte
/// above 0x7F is the character of the same value), \%lc a wide unit. Supported: flags - + space
/// # 0, width and precision (also *), lengths hh h l ll j z t (L for floating point),
/// conversions d i u o x X f F e E g G a A c s S p \%. Returns the length the full result has
/// (as snprintf), or -1 for a bad format (\%n included), leaving an empty text in the buffer.
int pxsvSnprintf(wchar_t* buffer, std::size_t capacity, char const* format, ...);
int pxsvVSnprintf(wchar_t* buffer, std::size_t capacity, char const* format, std::va_list args);
/// Trimmed copy (pxsvIsSpace at both ends).
pxsvString pxsvTrimUString(pxsvString const& s);
/// The shared empty text.
pxsvString const& pxsvGetEmptyUString();
