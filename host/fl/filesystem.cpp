// fl filesystem: the installation path.
#include "fl/filesystem.hpp"
#include "fl/utf_internal.hpp"
#include "sv/install_root.hpp"

namespace fl::filesystem {

basic_path<wchar_t> get_install_path() {
    return basic_path<wchar_t>(utf::utf8ToUtf16(svKorvaRoot()));
}

} // namespace fl::filesystem
