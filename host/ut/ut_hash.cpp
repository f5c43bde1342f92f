// ut hashing: XXH32 with the caller's seed. The case-folding hash lower-cases through a small
// stack buffer and streams it, so it allocates nothing and equals ut_hash_string of the
// lower-cased text.
#include "ut/ut_hash.hpp"

#define XXH_STATIC_LINKING_ONLY // XXH32_state_t on the stack
#include <xxhash.h>

#include <cstdint>
#include <cstring>

namespace {

unsigned int xxh32(unsigned int seed, void const* bytes, std::size_t count) {
    return static_cast<unsigned int>(XXH32(bytes, count, static_cast<XXH32_hash_t>(seed)));
}

constexpr unsigned char asciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

unsigned int ut_hash_string(unsigned int seed, char const* text) {
    if (text == nullptr) {
        return xxh32(seed, "", 0);
    }
    return xxh32(seed, text, std::strlen(text));
}

unsigned int ut_hash_stringi(unsigned int seed, char const* text) {
    constexpr std::size_t kChunk = 256;
    unsigned char chunk[kChunk];
    auto const* p = reinterpret_cast<unsigned char const*>(text == nullptr ? "" : text);
    // Short texts (the usual keys) are folded and hashed in one call.
    std::size_t used = 0;
    while (used < kChunk && p[used] != 0) {
        chunk[used] = asciiLower(p[used]);
        ++used;
    }
    if (used < kChunk) {
        return xxh32(seed, chunk, used);
    }
    XXH32_state_t state;
    XXH32_reset(&state, static_cast<XXH32_hash_t>(seed));
    for (;;) {
        XXH32_update(&state, chunk, used);
        p += used;
        used = 0;
        while (used < kChunk && p[used] != 0) {
            chunk[used] = asciiLower(p[used]);
            ++used;
        }
        if (used == 0) {
            break;
        }
    }
    return static_cast<unsigned int>(XXH32_digest(&state));
}

unsigned int ut_hash_pointer(unsigned int seed, void const* pointer) {
    auto const value = reinterpret_cast<std::uintptr_t>(pointer);
    return xxh32(seed, &value, sizeof value);
}

unsigned int ut_hash_n_bytes(unsigned int seed, void const* bytes, std::size_t count) {
    if (count == 0) {
        return xxh32(seed, "", 0);
    }
    return xxh32(seed, bytes, count);
}
