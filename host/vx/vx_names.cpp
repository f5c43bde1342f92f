// vx names: the Korva variable name rule.
#include "vx/vx_names.hpp"

#include <cstdint>

namespace {

// Reads at most kMaxNameLength + 1 characters, so long texts are refused without a full scan.
template <class Char> bool isValidName(Char const* text) noexcept {
    if (text == nullptr) {
        return false;
    }
    auto unit = [](Char c) { return static_cast<std::uint32_t>(c); };
    auto letter = [](std::uint32_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); };
    if (!letter(unit(text[0]))) {
        return false;
    }
    std::size_t n = 1;
    for (; text[n] != 0; ++n) {
        if (n >= vx::kMaxNameLength) {
            return false;
        }
        std::uint32_t const u = unit(text[n]);
        if (!letter(u) && !(u >= '0' && u <= '9') && u != '_') {
            return false;
        }
    }
    for (char const* keyword : vx::kKeywords) {
        std::size_t i = 0;
        while (i < n && keyword[i] != '\0' &&
               unit(text[i]) == static_cast<unsigned char>(keyword[i])) {
            ++i;
        }
        if (i == n && keyword[i] == '\0') {
            return false;
        }
    }
    return true;
}

} // namespace

bool vxIsValidKvName(char const* text) noexcept {
    return isValidName(text);
}

bool vxIsValidKvName(wchar_t const* text) noexcept {
    return isValidName(text);
}
