/// ut allocation: the host utility library's heap, with live-block counting and fault injection.
/// @file
#pragma once

#include <cstddef>

/// Every block handed out by these functions is released with utFree. All of them return null
/// when memory is exhausted (or when a test injected a failure, see ut_fault.hpp); none throws.
/// A request for 0 bytes gives a block of its own. A single block larger than
/// utMaxAllocationSize is refused as exhaustion (also under sanitizers, whose allocators would
/// otherwise abort on such requests).
inline constexpr std::size_t utMaxAllocationSize = std::size_t{1} << 40; ///< 1 TiB
void* utMalloc(std::size_t size);
void* utCalloc(std::size_t count, std::size_t size);
/// Grows or shrinks a block (null block: like utMalloc). On failure returns null and leaves the
/// old block allocated and unchanged: the caller still owns it.
void* utRealloc(void* block, std::size_t size);
/// Like utMalloc, but reports exhaustion by throwing std::bad_alloc instead of returning null.
void* utMallocWithCheck(std::size_t size);
/// Releases a block from any function of this family; null is ignored.
void utFree(void* block);

/// Zero-terminated narrow text. Copies are host blocks released with utFree; null when the
/// allocation fails. utStrdup(nullptr) returns null without allocating.
char* utStrdup(char const* text);
/// Copies at most n bytes (stopping at a terminator) and always terminates the copy.
char* utStrndup(char const* text, std::size_t n);
/// strcpy: copies source with its terminator into target and returns target.
char* utStrcpy(char* target, char const* source);
/// strlen, except that a null text has length 0.
std::size_t utStrlen(char const* text);
