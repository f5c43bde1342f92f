/// Hex byte texts: two hex digits per byte, as model files and pxu checksum spell raw bytes.
/// @file
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pxu_model {

/// The value of a hex digit of either case (0-9, a-f, A-F), or -1 for any other character.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

/// Appends the bytes of text (of even length), two hex digits per byte, to bytes. Returns npos
/// when every pair was read; otherwise the offset of the first pair that holds another character
/// (bytes then ends with the pairs before it). The caller refuses an odd length first.
inline std::size_t appendHexBytes(std::string_view text, std::vector<unsigned char>& bytes) {
    bytes.reserve(bytes.size() + text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        int const hi = hexDigitValue(text[i]);
        int const lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            return i;
        }
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return std::string_view::npos;
}

/// Two lower-case hex digits per byte of bytes, as appendHexBytes reads them back.
inline std::string hexBytesText(std::string_view bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * bytes.size());
    for (char c : bytes) {
        auto const byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

} // namespace pxu_model
