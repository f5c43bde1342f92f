/// ut hashing: seeded 32-bit hashes for the host's hash tables (xxHash underneath).
/// @file
#pragma once

#include <cstddef>

/// Hash of the bytes of a zero-terminated text; a null text hashes as the empty text.
unsigned int ut_hash_string(unsigned int seed, char const* text);
/// As ut_hash_string, but ASCII letters are hashed as lower case, so case variants collide.
unsigned int ut_hash_stringi(unsigned int seed, char const* text);
/// Hash of the pointer's value (not of what it points to).
unsigned int ut_hash_pointer(unsigned int seed, void const* pointer);
/// Hash of count bytes.
unsigned int ut_hash_n_bytes(unsigned int seed, void const* bytes, std::size_t count);
