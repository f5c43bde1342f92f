// fl UTF codec.
#include "fl/utf_internal.hpp"

#include <cstdint>
#include <stdexcept>

namespace fl::utf {

std::size_t decodeUtf8(char const* p, char const* end, char32_t& cp) noexcept {
    auto const b0 = static_cast<unsigned char>(p[0]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length;
    char32_t value;
    unsigned char low = 0x80; // allowed range of the second byte
    unsigned char high = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        value = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        value = b0 & 0x0Fu;
        if (b0 == 0xE0) {
            low = 0xA0; // no overlong forms
        } else if (b0 == 0xED) {
            high = 0x9F; // no surrogates
        }
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        value = b0 & 0x07u;
        if (b0 == 0xF0) {
            low = 0x90; // no overlong forms
        } else if (b0 == 0xF4) {
            high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        auto const b = static_cast<unsigned char>(p[i]);
        if (b < low || b > high) {
            return 0;
        }
        low = 0x80;
        high = 0xBF;
        value = (value << 6) | (b & 0x3Fu);
    }
    cp = value;
    return length;
}

std::size_t decodeUtf16(wchar_t const* p, wchar_t const* end, char32_t& cp) noexcept {
    auto const u0 = static_cast<std::uint32_t>(p[0]);
    cp = static_cast<char32_t>(u0);
    if (u0 > 0xFFFFu) {
        return 0;
    }
    if (u0 < 0xD800u || u0 > 0xDFFFu) {
        return 1;
    }
    if (u0 > 0xDBFFu || end - p < 2) {
        return 0; // a trail surrogate first, or a lead at the end
    }
    auto const u1 = static_cast<std::uint32_t>(p[1]);
    if (u1 < 0xDC00u || u1 > 0xDFFFu) {
        return 0;
    }
    cp = static_cast<char32_t>(0x10000u + ((u0 - 0xD800u) << 10) + (u1 - 0xDC00u));
    return 2;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        char const bytes[2] = {static_cast<char>(0xC0 | (cp >> 6)),
                               static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 2);
    } else if (cp < 0x10000) {
        char const bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                               static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                               static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 3);
    } else {
        char const bytes[4] = {
            static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(bytes, 4);
    }
}

void appendUtf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<wchar_t>(cp));
    } else {
        char32_t const v = cp - 0x10000;
        out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
    }
}

std::wstring utf8ToUtf16(std::string_view text, bool lenient) {
    std::wstring out;
    out.reserve(text.size());
    char const* p = text.data();
    char const* const end = p + text.size();
    while (p != end) {
        if (static_cast<unsigned char>(*p) < 0x80) {
            out.push_back(static_cast<wchar_t>(*p));
            ++p;
            continue;
        }
        char32_t cp;
        std::size_t const n = decodeUtf8(p, end, cp);
        if (n == 0) {
            if (!lenient) {
                throw std::invalid_argument("ill-formed UTF-8 text");
            }
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
            ++p;
            continue;
        }
        appendUtf16(out, cp);
        p += n;
    }
    return out;
}

std::string utf16ToUtf8(std::wstring_view text, bool lenient) {
    std::string out;
    out.reserve(text.size());
    wchar_t const* p = text.data();
    wchar_t const* const end = p + text.size();
    while (p != end) {
        char32_t cp;
        std::size_t n = decodeUtf16(p, end, cp);
        if (n == 0) {
            if (!lenient) {
                throw std::invalid_argument("ill-formed UTF-16 text");
            }
            cp = 0xFFFD;
            n = 1;
        }
        appendUtf8(out, cp);
        p += n;
    }
    return out;
}

} // namespace fl::utf
