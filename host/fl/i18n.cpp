// fl i18n: the conversions go through the shared UTF codec, leniently.
#include "fl/i18n.hpp"
#include "fl/filesystem.hpp"
#include "fl/utf_internal.hpp"

namespace fl::i18n {

std::string to_string(std::wstring const& text) {
    return utf::utf16ToUtf8(text, true);
}

std::string to_string(filesystem::basic_path<wchar_t> const& path) {
    return utf::utf16ToUtf8(path.native(), true);
}

std::wstring to_wstring(std::string const& text) {
    return utf::utf8ToUtf16(text, true);
}

} // namespace fl::i18n
