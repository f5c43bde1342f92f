// Test support: wide texts written as lists of UTF-16 code units, and byte-for-unit widening.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pxu::testing {

// The wide text holding these code units, one wchar_t each (surrogates stay as given, paired
// or not; 0 is kept as a character).
inline std::wstring units(std::initializer_list<std::uint32_t> list) {
    std::wstring w;
    for (std::uint32_t u : list) {
        w.push_back(static_cast<wchar_t>(u));
    }
    return w;
}

// Each byte as the unit of the same value (Latin-1), zero bytes included: ASCII tables then
// read the same in the narrow and the wide variants.
inline std::wstring widened(std::string_view bytes) {
    std::wstring w;
    w.reserve(bytes.size());
    for (char c : bytes) {
        w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return w;
}

// Each unit's low byte: the inverse of widened for units up to U+00FF.
inline std::string narrowed(std::wstring_view w) {
    std::string s;
    s.reserve(w.size());
    for (wchar_t c : w) {
        s.push_back(static_cast<char>(c));
    }
    return s;
}

} // namespace pxu::testing
