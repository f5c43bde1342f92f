/// fl: the foundation library (exceptions, diagnostic logger, filesystem, i18n, stack traces).
/// @file
#pragma once

#include "fl/except.hpp"
#include "fl/filesystem.hpp"
#include "fl/i18n.hpp"
#include "fl/log.hpp"
#include "fl/stacktrace.hpp"
