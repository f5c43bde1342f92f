/// pxsv conversions between narrow local-code-page text (UTF-8 here) and wide UTF-16 text.
/// @file
#pragma once

#include "pxsv/ustring.hpp"

#include <string>

/// The flag ("lenient") is accepted as the host passes it: with true, ill-formed input is
/// converted with replacements and never throws; with false, ill-formed input throws
/// std::invalid_argument. Narrow to wide: each byte that does not start a well-formed UTF-8
/// sequence becomes the character of the same value (U+0080..U+00FF). Wide to narrow: an
/// unpaired surrogate becomes U+FFFD.
std::string ConvertUStringToStdString(pxsvString const& text, bool lenient);
std::string ConvertUStringToStdString(std::wstring const& text, bool lenient);
std::string ConvertUStringToStdString(wchar_t const* text, bool lenient);
pxsvString ConvertStdStringToUString(std::string const& text, bool lenient);
pxsvString ConvertStdStringToUString(char const* text, bool lenient);
/// Lenient conversions.
std::string pxsvToStdString(pxsvString const& text);
pxsvString pxsvToUString(std::string const& text);

namespace pxsv {
/// Escaping styles of the conversions below.
enum EscapeStyle : int {
    /// Style 4, "unicode escapes": wide to narrow writes every character as UTF-8, except an
    /// unpaired surrogate, which is written as the six characters \\uHHHH (upper-case hex).
    /// Narrow to wide reads UTF-8, turns every \\uHHHH (exactly four hex digits, either case)
    /// into that UTF-16 unit, and turns each byte that does not start a well-formed UTF-8
    /// sequence into the character of the same value. So escaping then unescaping gives back
    /// any wide text; a backslash not followed by u and four hex digits is kept as it is.
    /// Trap: a wide backslash that is itself followed by u and four hex digits would read back
    /// as an escape, so escaping writes that backslash as \\u005C.
    kUnicodeEscapes = 4,
};
/// Any other style throws std::invalid_argument. Escaping never fails on ill-formed text (the
/// flag has no effect there); unescaping with lenient false throws std::invalid_argument on
/// ill-formed UTF-8.
std::string ConvertUStringWithEscaping(pxsvString const& text, bool lenient, int style);
std::string ConvertUStringWithEscaping(std::wstring const& text, bool lenient, int style);
pxsvString ConvertStdStringWithUnEscaping(std::string const& text, bool lenient, int style);
} // namespace pxsv
