// kps text helpers: character classes, lengths, snippets and line positions shared by the
// lexer and the parsers, for narrow (UTF-8) and wide (UTF-16 units in wchar_t) text.
#pragma once

#include "fl/utf_internal.hpp"
#include "kps/kps_lexer.hpp"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace kps::text {

// Code unit value without sign extension.
inline std::uint32_t unit(char c) noexcept {
    return static_cast<unsigned char>(c);
}
inline std::uint32_t unit(wchar_t c) noexcept {
    return static_cast<std::uint32_t>(c);
}

template <class C> bool isBlank(C c) noexcept {
    std::uint32_t const u = unit(c);
    return u == ' ' || u == '\t' || u == '\f' || u == '\v';
}
template <class C> bool isLineEnd(C c) noexcept {
    return unit(c) == '\n' || unit(c) == '\r';
}
template <class C> bool isDigit(C c) noexcept {
    return unit(c) - '0' < 10u;
}
template <class C> bool isLetter(C c) noexcept {
    return (unit(c) | 0x20u) - 'a' < 26u;
}
template <class C> bool isWordChar(C c) noexcept {
    return isLetter(c) || isDigit(c) || unit(c) == '_';
}

// The number of characters before the first null among the first n (n when there is none).
inline std::size_t lengthToNull(char const* s, std::size_t n) noexcept {
    void const* z = std::memchr(s, 0, n);
    return z == nullptr ? n : static_cast<std::size_t>(static_cast<char const*>(z) - s);
}
inline std::size_t lengthToNull(wchar_t const* s, std::size_t n) noexcept {
    wchar_t const* z = std::wmemchr(s, L'\0', n);
    return z == nullptr ? n : static_cast<std::size_t>(z - s);
}

// Marks a character value as an ill-formed unit (a stray UTF-8 byte or lone surrogate).
constexpr std::uint64_t kIllFormed = std::uint64_t{1} << 32;

// Length in units of the (possibly ill-formed) character at p; at least 1 when n >= 1.
inline std::uint32_t characterLength(char const* p, std::uint32_t n) noexcept {
    char32_t cp = 0;
    std::size_t const k = fl::utf::decodeUtf8(p, p + n, cp);
    return k == 0 ? 1u : static_cast<std::uint32_t>(k);
}
inline std::uint32_t characterLength(wchar_t const* p, std::uint32_t n) noexcept {
    char32_t cp = 0;
    std::size_t const k = fl::utf::decodeUtf16(p, p + n, cp);
    return k == 0 ? 1u : static_cast<std::uint32_t>(k);
}
// The character's Unicode value, or kIllFormed | the unit's value.
inline std::uint64_t characterValue(char const* p, std::uint32_t n) noexcept {
    char32_t cp = 0;
    return fl::utf::decodeUtf8(p, p + n, cp) == 0 ? (kIllFormed | unit(*p)) : cp;
}
inline std::uint64_t characterValue(wchar_t const* p, std::uint32_t n) noexcept {
    char32_t cp = 0;
    return fl::utf::decodeUtf16(p, p + n, cp) == 0 ? (kIllFormed | unit(*p)) : cp;
}

// Whether a cut before p[i] would split a character (a UTF-8 continuation byte, or the low
// half of a surrogate pair).
inline bool insideCharacter(char const* p, std::uint32_t i) noexcept {
    return (unit(p[i]) & 0xc0u) == 0x80u;
}
inline bool insideCharacter(wchar_t const* p, std::uint32_t i) noexcept {
    return unit(p[i]) - 0xdc00u < 0x400u && unit(p[i - 1]) - 0xd800u < 0x400u;
}

// Copies up to kSnippetCapacity characters of p[0, n) into the error, never splitting a
// character, and records whether it was cut.
template <class C> void setSnippet(ErrorT<C>& e, C const* p, std::uint32_t n) noexcept {
    std::uint32_t k = n;
    if (k > kSnippetCapacity) {
        k = kSnippetCapacity;
        while (k > 0 && insideCharacter(p, k)) {
            --k;
        }
    }
    for (std::uint32_t i = 0; i < k; ++i) {
        e.text[i] = p[i];
    }
    e.text_length = k;
    e.text_cut = k < n;
}

// Line and column (both from 1; the column counts units) of offset pos in text. A line ends
// at "\n", "\r\n" or "\r".
template <class C>
void locate(C const* text, std::uint32_t pos, std::uint32_t& line, std::uint32_t& column) noexcept {
    std::uint32_t l = 1;
    std::uint32_t lineStart = 0;
    for (std::uint32_t i = 0; i < pos; ++i) {
        std::uint32_t const u = unit(text[i]);
        if (u == '\n' || (u == '\r' && (i + 1 >= pos || unit(text[i + 1]) != '\n'))) {
            ++l;
            lineStart = i + 1;
        }
    }
    line = l;
    column = pos - lineStart + 1;
}

// The snippet as UTF-8 (narrow text is taken as it is).
inline std::string snippetUtf8(char const* p, std::uint32_t n) {
    return std::string(p, n);
}
inline std::string snippetUtf8(wchar_t const* p, std::uint32_t n) {
    return fl::utf::utf16ToUtf8(std::wstring_view(p, n));
}

} // namespace kps::text
