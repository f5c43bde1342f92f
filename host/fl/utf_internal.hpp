// fl UTF codec: UTF-8 <-> UTF-16 (one unit per wchar_t), shared by the host components.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fl::utf {

// Decodes one well-formed UTF-8 sequence at p (p < end): returns its length (1 to 4) and sets
// cp, or returns 0 when the bytes at p do not start a well-formed sequence (overlong forms,
// surrogates, values above U+10FFFF and truncated sequences are ill-formed).
std::size_t decodeUtf8(char const* p, char const* end, char32_t& cp) noexcept;
// Decodes one UTF-16 character at p (p < end): returns 1 or 2 (a surrogate pair) and sets cp,
// or returns 0 for an ill-formed unit (an unpaired surrogate, or a wchar_t value that is no
// 16-bit unit); cp is then that unit's value.
std::size_t decodeUtf16(wchar_t const* p, wchar_t const* end, char32_t& cp) noexcept;
// Append the encoded form of a Unicode scalar value (not a surrogate, at most U+10FFFF).
void appendUtf8(std::string& out, char32_t cp);
void appendUtf16(std::wstring& out, char32_t cp);

// Whole-text conversions. Lenient: a byte that does not start a well-formed UTF-8 sequence
// becomes the character of the same value (U+0080..U+00FF); an ill-formed UTF-16 unit becomes
// U+FFFD. Strict (lenient false): ill-formed input throws std::invalid_argument.
// Both throw std::bad_alloc when memory is exhausted.
std::wstring utf8ToUtf16(std::string_view text, bool lenient = true);
std::string utf16ToUtf8(std::wstring_view text, bool lenient = true);

} // namespace fl::utf
