// Hash key callbacks for the host utility library's hash tables (text and pointer keys).
#include "px_utility/core_util/hash_keys.hpp"

#include "px_utility/core_util/portable_strings_internal.hpp"

#include "ut/ut_hash.hpp"

#include <cstdint>

namespace {

char const* keyText(void const** slot) {
    return static_cast<char const*>(*slot);
}

char const* keyTextOrEmpty(void const** slot) {
    char const* text = keyText(slot);
    return text == nullptr ? "" : text;
}

} // namespace

unsigned int pxHashStrKeyFcn(void* /*context*/, void const** slot) {
    return ut_hash_string(0, keyText(slot));
}

unsigned int pxHashStrCIKeyFcn(void* /*context*/, void const** slot) {
    return ut_hash_stringi(0, keyText(slot));
}

unsigned int px_hash_key(void* /*context*/, void const** slot) {
    return ut_hash_pointer(0, *slot);
}

int pxHashStrKeyCmpFcn(void* /*context*/, void const** slotA, void const** slotB) {
    auto const* a = reinterpret_cast<unsigned char const*>(keyTextOrEmpty(slotA));
    auto const* b = reinterpret_cast<unsigned char const*>(keyTextOrEmpty(slotB));
    for (;; ++a, ++b) {
        if (*a != *b) {
            return *a < *b ? -1 : 1;
        }
        if (*a == 0) {
            return 0;
        }
    }
}

int pxHashStrCIKeyCmpFcn(void* /*context*/, void const** slotA, void const** slotB) {
    return pxuStricmp(keyTextOrEmpty(slotA), keyTextOrEmpty(slotB));
}

int px_compare_keys(void* /*context*/, void const** slotA, void const** slotB) {
    // Compared as addresses rather than by subtraction: a difference of two unrelated pointers
    // can overflow, an address comparison cannot.
    auto const a = reinterpret_cast<std::uintptr_t>(*slotA);
    auto const b = reinterpret_cast<std::uintptr_t>(*slotB);
    return a < b ? -1 : (a == b ? 0 : 1);
}
