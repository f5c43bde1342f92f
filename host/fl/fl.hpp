// fl: the foundation library (exceptions, diagnostic logger, filesystem, i18n, stack traces).
#pragma once

#include "fl/except.hpp"
