// Portable narrow-text helpers: safe byte classification and case-insensitive comparison.
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdint>

// The ctype functions take an int that must be EOF or an unsigned char value; a plain char
// above 0x7F is negative on this platform, so every byte goes through these two first.
inline bool pxuIsSpaceByte(char c) noexcept {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
inline unsigned char pxuToLowerByte(char c) noexcept {
    return static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(c)));
}

// Compares at most n bytes of two zero-terminated texts through map (a byte to an unsigned byte
// value, 0 only for the terminator): returns the difference of the first differing pair of
// mapped values, 0 when equal. A null text counts as the empty text.
template <class Map>
constexpr int pxuCompareMappedBytes(char const* a, char const* b, std::size_t n,
                                    Map&& map) noexcept {
    if (a == nullptr) {
        a = "";
    }
    if (b == nullptr) {
        b = "";
    }
    for (; n != 0; --n, ++a, ++b) {
        int const ca = map(*a);
        int const cb = map(*b);
        if (ca != cb || ca == 0) {
            return ca - cb;
        }
    }
    return 0;
}

// Case-insensitive comparison of two zero-terminated texts, byte by byte through their tolower
// values as unsigned bytes: returns the difference of the first differing pair (0 when equal).
// A null text counts as the empty text. Stands in for the Windows _stricmp.
inline int pxuStricmp(char const* a, char const* b) noexcept {
    return pxuCompareMappedBytes(a, b, SIZE_MAX, pxuToLowerByte);
}

// As pxuStricmp, comparing at most n bytes. Stands in for the Windows _strnicmp.
inline int pxuStrnicmp(char const* a, char const* b, std::size_t n) noexcept {
    return pxuCompareMappedBytes(a, b, n, pxuToLowerByte);
}
