// Library frame: the build identity data items.
//
// There is no entry routine on this platform: the loader sends no per-thread notifications to a
// shared library, so there is nothing to switch off, and all load-time setup is done by the
// static initialisers of the source files.
#include "px_utility/core_util/px_utility_frame.hpp"

#include "pxu_build_info.h"

extern "C" {
char const* const px_utility_version = PXU_VERSION_STRING;
char const* const px_utility_build_date = PXU_BUILD_DATE;
char const* const px_utility_relative_path = "bin\\win64\\px_utility.dll";
}
