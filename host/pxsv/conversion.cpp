// pxsv conversions over the host's shared UTF codec (fl/utf_internal.hpp): the one wide-to-narrow
// loop of the host services (replacing, strict and unicode-escape modes) and style 4 unescaping.
#include "pxsv/conversion.hpp"

#include "fl/utf_internal.hpp"
#include "pxsv/wide_text.hpp"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

int hexValue(std::uint32_t c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    std::uint32_t const lower = c | 0x20u;
    if (lower >= 'a' && lower <= 'f') {
        return static_cast<int>(lower - 'a' + 10);
    }
    return -1;
}

// Value of the escape \uHHHH starting at p[0] (n units readable), or -1 when there is none.
template <class Unit> long escapeAt(Unit const* p, std::size_t n) noexcept {
    if (n < 6 || p[0] != '\\' || p[1] != 'u') {
        return -1;
    }
    long value = 0;
    for (std::size_t i = 2; i < 6; ++i) {
        int const d = hexValue(static_cast<std::uint32_t>(p[i]));
        if (d < 0) {
            return -1;
        }
        value = value * 16 + d;
    }
    return value;
}

void appendEscape(std::string& out, std::uint32_t unit) {
    static char const kHex[] = "0123456789ABCDEF";
    char const esc[6] = {'\\',
                         'u',
                         kHex[(unit >> 12) & 0xF],
                         kHex[(unit >> 8) & 0xF],
                         kHex[(unit >> 4) & 0xF],
                         kHex[unit & 0xF]};
    out.append(esc, sizeof esc);
}

// What wide-to-narrow does with a wide character that is no character (an unpaired surrogate,
// or a value above U+FFFF in a wide character).
enum class IllFormed { kReplace, kThrow, kEscape };

// The one wide-to-narrow loop of the host services: UTF-8, with ASCII copied straight. With
// kEscape (style 4) an unpaired surrogate is written as \uHHHH, and a backslash that starts
// what would read back as an escape is written as \u005C, so that unescaping is exact.
std::string toNarrow(wchar_t const* p, std::size_t n, IllFormed mode) {
    std::string out;
    out.reserve(n + n / 4);
    wchar_t const* const end = p + n;
    while (p != end) {
        auto const u = static_cast<std::uint32_t>(*p);
        if (u < 0x80) {
            if (u == '\\' && mode == IllFormed::kEscape &&
                escapeAt(p, static_cast<std::size_t>(end - p)) >= 0) {
                appendEscape(out, u);
            } else {
                out.push_back(static_cast<char>(u));
            }
            ++p;
            continue;
        }
        char32_t cp = 0;
        std::size_t const len = fl::utf::decodeUtf16(p, end, cp);
        if (len != 0) {
            fl::utf::appendUtf8(out, cp);
            p += len;
            continue;
        }
        if (mode == IllFormed::kThrow) {
            throw std::invalid_argument("ill-formed UTF-16 text");
        }
        // A wide character above U+FFFF that is no character has no four-digit escape.
        if (mode == IllFormed::kEscape && u <= 0xFFFF) {
            appendEscape(out, u);
        } else {
            fl::utf::appendUtf8(out, 0xFFFD);
        }
        ++p;
    }
    return out;
}

IllFormed plainMode(bool lenient) {
    return lenient ? IllFormed::kReplace : IllFormed::kThrow;
}

// Style 4 unescaping: UTF-8 with \uHHHH escapes; ill-formed bytes as in the plain conversion.
std::wstring unescapeUnicode(std::string const& text, bool lenient) {
    std::wstring out;
    out.reserve(text.size());
    char const* p = text.data();
    char const* const end = p + text.size();
    while (p != end) {
        auto const b = static_cast<unsigned char>(*p);
        if (b < 0x80) {
            long const escaped = b == '\\' ? escapeAt(p, static_cast<std::size_t>(end - p)) : -1;
            if (escaped >= 0) {
                out.push_back(static_cast<wchar_t>(escaped));
                p += 6;
            } else {
                out.push_back(static_cast<wchar_t>(b));
                ++p;
            }
            continue;
        }
        char32_t cp = 0;
        std::size_t const len = fl::utf::decodeUtf8(p, end, cp);
        if (len != 0) {
            fl::utf::appendUtf16(out, cp);
            p += len;
        } else if (lenient) {
            out.push_back(static_cast<wchar_t>(b));
            ++p;
        } else {
            throw std::invalid_argument("ill-formed UTF-8 text");
        }
    }
    return out;
}

void checkStyle(int style) {
    if (style != pxsv::kUnicodeEscapes) {
        throw std::invalid_argument("unknown escaping style " + std::to_string(style));
    }
}

pxsvString toUString(std::string_view text, bool lenient) {
    return text.empty() ? pxsvString() : pxsvString(fl::utf::utf8ToUtf16(text, lenient));
}

} // namespace

std::string ConvertUStringToStdString(pxsvString const& text, bool lenient) {
    return toNarrow(text.c_str(), text.length(), plainMode(lenient));
}

std::string ConvertUStringToStdString(std::wstring const& text, bool lenient) {
    return toNarrow(text.data(), text.size(), plainMode(lenient));
}

std::string ConvertUStringToStdString(wchar_t const* text, bool lenient) {
    return toNarrow(text == nullptr ? L"" : text, pxsvStrlen(text), plainMode(lenient));
}

pxsvString ConvertStdStringToUString(std::string const& text, bool lenient) {
    return toUString(text, lenient);
}

pxsvString ConvertStdStringToUString(char const* text, bool lenient) {
    return text == nullptr ? pxsvString() : toUString(text, lenient);
}

std::string pxsvToStdString(pxsvString const& text) {
    return ConvertUStringToStdString(text, true);
}

pxsvString pxsvToUString(std::string const& text) {
    return ConvertStdStringToUString(text, true);
}

namespace pxsv {

std::string ConvertUStringWithEscaping(pxsvString const& text, bool /*lenient*/, int style) {
    checkStyle(style);
    return toNarrow(text.c_str(), text.length(), IllFormed::kEscape);
}

std::string ConvertUStringWithEscaping(std::wstring const& text, bool /*lenient*/, int style) {
    checkStyle(style);
    return toNarrow(text.data(), text.size(), IllFormed::kEscape);
}

pxsvString ConvertStdStringWithUnEscaping(std::string const& text, bool lenient, int style) {
    checkStyle(style);
    return text.empty() ? pxsvString() : pxsvString(unescapeUnicode(text, lenient));
}

} // namespace pxsv
