/// ut: the host utility library (allocation, printing, hashing, MD5, contexts).
/// @file
#pragma once

#include "ut/ut_alloc.hpp"
#include "ut/ut_context.hpp"
#include "ut/ut_hash.hpp"
#include "ut/ut_md5.hpp"
#include "ut/ut_print.hpp"
