/// TUtDeleter: the deleter that releases host-allocated blocks, for std::unique_ptr.
/// @file
#pragma once

#include "ut/ut_alloc.hpp"

/// Releases a block of the utMalloc family with utFree; null is ignored. For example
/// std::unique_ptr\<char, TUtDeleter> owns a host text returned for the caller to keep.
struct TUtDeleter {
    void operator()(void* p) const noexcept { utFree(p); }
};
