// pxsv UTF codec: the one UTF-8 / UTF-16 encoder and decoder behind every host text conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Wide text holds one UTF-16 unit per wchar_t. wchar_t is wider than 16 bits (and signed) on
// some platforms, so a wide character may also hold a whole code point above U+FFFF (as a wide
// string literal gives it) or a value that is no character at all; the decoder below accepts
// the former as that code point and treats the latter like an unpaired surrogate.
namespace pxsv::utf {

inline std::uint32_t unitValue(wchar_t c) noexcept {
    return static_cast<std::uint32_t>(c);
}
constexpr bool isHighSurrogate(std::uint32_t u) noexcept {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool isLowSurrogate(std::uint32_t u) noexcept {
    return u >= 0xDC00 && u <= 0xDFFF;
}

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the UTF-8 sequence at p, of which avail bytes (>= 1) may be read. Returns the
// sequence length (1..4) and stores the code point, or returns 0 when p[0] does not start a
// well-formed sequence (overlong forms, encoded surrogates and values above U+10FFFF are
// ill-formed). Bytes are read in order and reading stops at the first byte that does not fit,
// so a zero terminator bounds the read even when avail is larger than the text.
inline std::size_t decodeUtf8(unsigned char const* p, std::size_t avail, char32_t& cp) noexcept {
    unsigned const b0 = p[0];
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    std::uint32_t c = 0;
    unsigned lo = 0x80; // bounds of the second byte
    unsigned hi = 0xBF;
    if (b0 < 0xC2) {
        return 0; // continuation byte or overlong two-byte form
    } else if (b0 < 0xE0) {
        n = 2;
        c = b0 & 0x1Fu;
    } else if (b0 < 0xF0) {
        n = 3;
        c = b0 & 0x0Fu;
        if (b0 == 0xE0) {
            lo = 0xA0; // overlong
        } else if (b0 == 0xED) {
            hi = 0x9F; // surrogates
        }
    } else if (b0 < 0xF5) {
        n = 4;
        c = b0 & 0x07u;
        if (b0 == 0xF0) {
            lo = 0x90; // overlong
        } else if (b0 == 0xF4) {
            hi = 0x8F; // above U+10FFFF
        }
    } else {
        return 0;
    }
    if (avail < n) {
        return 0;
    }
    for (std::size_t i = 1; i < n; ++i) {
        unsigned const b = p[i];
        if (b < (i == 1 ? lo : 0x80u) || b > (i == 1 ? hi : 0xBFu)) {
            return 0;
        }
        c = (c << 6) | (b & 0x3Fu);
    }
    cp = c;
    return n;
}

// Writes the UTF-8 form of a code point (<= U+10FFFF, not a surrogate) and returns its length.
inline std::size_t encodeUtf8(char32_t cp, char* out) noexcept {
    auto const c = static_cast<std::uint32_t>(cp);
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// One character of wide text: its code point, how many wide characters it took (1 or 2) and
// whether it is a character (false for an unpaired surrogate or a value above U+10FFFF; cp is
// then the unit's value).
struct WideChar {
    char32_t cp;
    std::size_t length;
    bool valid;
};

// Decodes the character at p, of which avail wide characters (>= 1) may be read.
inline WideChar decodeUtf16(wchar_t const* p, std::size_t avail) noexcept {
    std::uint32_t const u = unitValue(p[0]);
    if (u < 0xD800 || (u >= 0xE000 && u <= 0x10FFFF)) {
        return {u, 1, true};
    }
    if (isHighSurrogate(u) && avail >= 2 && isLowSurrogate(unitValue(p[1]))) {
        std::uint32_t const low = unitValue(p[1]);
        return {0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), 2, true};
    }
    return {u, 1, false};
}

// Appends the UTF-16 form of a code point (<= U+10FFFF).
inline void appendUtf16(std::wstring& out, char32_t cp) {
    auto const c = static_cast<std::uint32_t>(cp);
    if (c < 0x10000) {
        out.push_back(static_cast<wchar_t>(c));
    } else {
        out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
        out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    }
}

inline int hexDigitValue(unsigned c) noexcept {
    if (c >= '0' && c <= '9') {
        return static_cast<int>(c - '0');
    }
    if ((c | 0x20u) >= 'a' && (c | 0x20u) <= 'f') {
        return static_cast<int>((c | 0x20u) - 'a' + 10);
    }
    return -1;
}

// What the wide-to-narrow conversion does with a wide character that is not a character.
enum class WideIllFormed {
    kReplace, // writes U+FFFD
    kThrow,   // throws std::invalid_argument
    kEscape,  // writes \uHHHH (values above U+FFFF: U+FFFD); see toUtf8
};

// UTF-8 form of n wide characters. With kEscape, a backslash that is followed by 'u' and four
// hex digits is itself written as \u005C, so that unescaping gives back the backslash and the
// text after it unchanged.
inline std::string toUtf8(wchar_t const* p, std::size_t n, WideIllFormed mode) {
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        std::uint32_t const u = unitValue(p[i]);
        if (u < 0x80) {
            if (mode == WideIllFormed::kEscape && u == '\\' && n - i >= 6 &&
                unitValue(p[i + 1]) == 'u' && hexDigitValue(unitValue(p[i + 2])) >= 0 &&
                hexDigitValue(unitValue(p[i + 3])) >= 0 &&
                hexDigitValue(unitValue(p[i + 4])) >= 0 &&
                hexDigitValue(unitValue(p[i + 5])) >= 0) {
                out += "\\u005C";
            } else {
                out.push_back(static_cast<char>(u));
            }
            ++i;
            continue;
        }
        WideChar const c = decodeUtf16(p + i, n - i);
        char buf[4];
        if (c.valid) {
            out.append(buf, encodeUtf8(c.cp, buf));
        } else if (mode == WideIllFormed::kThrow) {
            throw std::invalid_argument("wide text holds an unpaired surrogate at position " +
                                        std::to_string(i));
        } else if (mode == WideIllFormed::kEscape && u <= 0xFFFF) {
            static char const kHex[] = "0123456789ABCDEF";
            char const esc[6] = {'\\',
                                 'u',
                                 kHex[(u >> 12) & 0xF],
                                 kHex[(u >> 8) & 0xF],
                                 kHex[(u >> 4) & 0xF],
                                 kHex[u & 0xF]};
            out.append(esc, sizeof esc);
        } else {
            out.append(buf, encodeUtf8(kReplacement, buf));
        }
        i += c.length;
    }
    return out;
}

// UTF-16 form of n bytes of UTF-8. A byte that does not start a well-formed sequence becomes
// the character of the same value (U+0080..U+00FF) when lenient, else std::invalid_argument is
// thrown. With unescape, every \uHHHH (four hex digits, either case) becomes that unit.
inline std::wstring toUtf16(char const* text, std::size_t n, bool lenient, bool unescape) {
    auto const* p = reinterpret_cast<unsigned char const*>(text);
    std::wstring out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < n) {
        unsigned const b = p[i];
        if (b < 0x80) {
            if (unescape && b == '\\' && n - i >= 6 && p[i + 1] == 'u') {
                int const d0 = hexDigitValue(p[i + 2]);
                int const d1 = hexDigitValue(p[i + 3]);
                int const d2 = hexDigitValue(p[i + 4]);
                int const d3 = hexDigitValue(p[i + 5]);
                if ((d0 | d1 | d2 | d3) >= 0) {
                    out.push_back(static_cast<wchar_t>((d0 << 12) | (d1 << 8) | (d2 << 4) | d3));
                    i += 6;
                    continue;
                }
            }
            out.push_back(static_cast<wchar_t>(b));
            ++i;
            continue;
        }
        char32_t cp = 0;
        std::size_t const len = decodeUtf8(p + i, n - i, cp);
        if (len != 0) {
            appendUtf16(out, cp);
            i += len;
        } else if (lenient) {
            out.push_back(static_cast<wchar_t>(b));
            ++i;
        } else {
            throw std::invalid_argument("ill-formed UTF-8 at byte " + std::to_string(i));
        }
    }
    return out;
}

} // namespace pxsv::utf
