/// fl i18n: conversions between wide UTF-16 text and narrow UTF-8 text.
/// @file
#pragma once

#include <string>

namespace fl::filesystem {
template <class CharT> class basic_path;
}

namespace fl::i18n {

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD. Throws std::bad_alloc only.
std::string to_string(std::wstring const& text);
/// The path's text as UTF-8, converted as above.
std::string to_string(filesystem::basic_path<wchar_t> const& path);
/// UTF-8 to UTF-16; a byte that does not start a well-formed sequence becomes the character of
/// the same value (U+0080..U+00FF). Throws std::bad_alloc only.
std::wstring to_wstring(std::string const& text);

} // namespace fl::i18n
