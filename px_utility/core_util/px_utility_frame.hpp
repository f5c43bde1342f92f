/// Library frame: the exported data items that identify this build of px_utility.
/// @file
#pragma once

#include "px_utility/pxu_export.h"
#include "px_utility/version.hpp"

// Each is a pointer to constant narrow text fixed at build time; never changed, never freed.
// Plain C names so that a loader can look them up by name in the library file.
extern "C" {
/// The library version: major.minor.patch.build, four decimal numbers joined by dots.
PXU_EXPORT extern char const* const px_utility_version;
/// The build date: three-letter English month, day of month and four-digit year ("Jan 5 2026").
PXU_EXPORT extern char const* const px_utility_build_date;
/// Where the library file lies below the installation root: "bin\win64\px_utility.dll".
PXU_EXPORT extern char const* const px_utility_relative_path;
}
