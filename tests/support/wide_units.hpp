// Test support: wide texts written as lists of UTF-16 code units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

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

} // namespace pxu::testing
