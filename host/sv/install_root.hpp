/// sv installation root: where Korva is installed, as the host's services library reports it.
/// @file
#pragma once

#include <string>

/// Korva's installation root as narrow UTF-8 text, without a trailing separator. Taken on first
/// use from the environment variable KORVA_ROOT (read once; an unset or empty variable counts as
/// absent), else the default "C:\Program Files\Korva". The text is Windows style because the
/// library builds its toolbox and test roots by appending "\toolbox\" and "\\test\\".
/// Never null. The pointer stays valid for the whole process, also after setInstallRoot.
/// Thread-safe.
char const* svKorvaRoot();

namespace korva {
/// Replaces the installation root for the rest of the process (tests and tools). Trailing '\\'
/// and '/' are removed unless that would leave the text empty. Texts returned earlier by
/// svKorvaRoot stay valid. Caches built from the old root by other libraries are not refreshed.
/// Throws std::bad_alloc when memory is exhausted.
void setInstallRoot(std::string const& utf8);
} // namespace korva
