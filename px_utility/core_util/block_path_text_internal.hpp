// Block path text scanning: the narrow/wide building blocks shared by the BlockPathUtil sources.
#pragma once

#include "px_utility/core_util/block_path_util.hpp"

#include "pxsv/ut_deleter.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_alloc.hpp"

#include <climits>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

// Every scan here works on a view (pointer and length), never on a terminator, so texts holding
// zero characters (pxsvString, std::wstring) are scanned whole and no scan reads past the end.
// Each function is one pass over its input.
namespace pxu::block_path_detail {

template <class C> using View = std::basic_string_view<C>;
template <class C> using HostText = std::unique_ptr<C, TUtDeleter>;

constexpr std::size_t npos = std::string_view::npos;

// Encoded paths: "~" escapes the character after it; "@", "|" and "~" are the special characters.
template <class C> constexpr C kEscape = C('~');
template <class C> constexpr bool isSeparatorChar(C c) noexcept {
    return c == C('@') || c == C('|');
}
template <class C> constexpr bool isSpecialChar(C c) noexcept {
    return isSeparatorChar(c) || c == kEscape<C>;
}

inline View<char> viewOf(char const* s) noexcept {
    return s == nullptr ? View<char>() : View<char>(s, std::strlen(s));
}
inline View<wchar_t> viewOf(wchar_t const* s) noexcept {
    return s == nullptr ? View<wchar_t>() : View<wchar_t>(s, pxsvStrlen(s));
}
inline View<wchar_t> viewOf(pxsvString const& s) noexcept {
    return View<wchar_t>(s.c_str(), s.length());
}
inline View<wchar_t> viewOf(std::wstring const& s) noexcept {
    return View<wchar_t>(s);
}

// The int results of the search and count operations saturate: a text cannot be longer than the
// address space, but it can be longer than INT_MAX characters.
inline int saturatedInt(std::size_t n) noexcept {
    return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
}

// Number of special characters: the tildes that escaping adds. Counted in pieces of 255
// characters into a byte-wide counter, a loop the compiler turns into vector compares (a
// size_t counter would widen every compare's result first).
template <class C> std::size_t countSpecials(View<C> s) noexcept {
    std::size_t count = 0;
    C const* p = s.data();
    for (std::size_t left = s.size(); left != 0;) {
        std::size_t const piece = left < 255 ? left : 255;
        unsigned char inPiece = 0;
        for (std::size_t i = 0; i < piece; ++i) {
            // Three compares added, not isSpecialChar's early outs: the compiler would turn
            // those into a bit test and a branch, which it cannot run on vectors.
            C const c = p[i];
            inPiece = static_cast<unsigned char>(inPiece + (c == C('@')) + (c == C('|')) +
                                                 (c == kEscape<C>));
        }
        count += inPiece;
        p += piece;
        left -= piece;
    }
    return count;
}

// Calls visit(index, c) for every character that is not consumed by an escape, and returns the
// number of escapes (each "~" counts once and consumes the character after it; a "~" that ends
// the text escapes nothing and is still counted).
template <class C, class Visit> std::size_t scanEscaped(View<C> s, Visit&& visit) {
    std::size_t escapes = 0;
    std::size_t const n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        C const c = s[i];
        if (c == kEscape<C>) {
            ++escapes;
            ++i; // the next character, if any, is ordinary
            continue;
        }
        if (!visit(i, c)) {
            break;
        }
    }
    return escapes;
}

template <class C> std::size_t countEscapes(View<C> s) noexcept {
    return scanEscaped(s, [](std::size_t, C) { return true; });
}

// Number of separators not consumed by an escape.
template <class C> std::size_t countSeparators(View<C> s) noexcept {
    std::size_t count = 0;
    scanEscaped(s, [&](std::size_t, C c) {
        count += isSeparatorChar(c) ? 1 : 0;
        return true;
    });
    return count;
}

enum class SeparatorSearch { kFirst, kLast };

// Index of the first separator not consumed by an escape, or with kLast of the last one, not
// counting one at index 0 (a path that starts with its separator has no last separated block);
// npos when there is none. sep receives the separator found (NoSeparator for none).
template <class C>
std::size_t findSeparator(View<C> s, SeparatorSearch which,
                          BlockPathUtil::PathSeparator& sep) noexcept {
    bool const last = which == SeparatorSearch::kLast;
    std::size_t found = npos;
    sep = BlockPathUtil::NoSeparator;
    scanEscaped(s, [&](std::size_t i, C c) {
        if (!isSeparatorChar(c) || (last && i == 0)) {
            return true;
        }
        found = i;
        sep = static_cast<BlockPathUtil::PathSeparator>(c);
        return last; // the first search stops at its find; the last one goes on to the end
    });
    return found;
}

// Writes s with a "~" before every special character; returns the end of what was written.
template <class C> C* escapeInto(View<C> s, C* out) noexcept {
    for (C c : s) {
        if (isSpecialChar(c)) {
            *out++ = kEscape<C>;
        }
        *out++ = c;
    }
    return out;
}

// Writes s with every "~" dropped and the character after it kept as it is; a "~" that ends the
// text is dropped. Writes exactly s.size() - countEscapes(s) characters; returns their end.
template <class C> C* unescapeInto(View<C> s, C* out) noexcept {
    using Traits = std::char_traits<C>;
    C const* p = s.data();
    C const* const end = p + s.size();
    while (p != end) {
        C const* tilde = Traits::find(p, static_cast<std::size_t>(end - p), kEscape<C>);
        C const* const runEnd = tilde == nullptr ? end : tilde;
        std::size_t const run = static_cast<std::size_t>(runEnd - p);
        if (run != 0) {
            Traits::copy(out, p, run);
            out += run;
        }
        if (tilde == nullptr || tilde + 1 == end) {
            break;
        }
        *out++ = tilde[1];
        p = tilde + 2;
    }
    return out;
}

template <class C> std::size_t unescapedLength(View<C> s) noexcept {
    return s.size() - countEscapes(s);
}

template <class C> std::basic_string<C> unescaped(View<C> s) {
    std::basic_string<C> out(unescapedLength(s), C());
    unescapeInto(s, out.data());
    return out;
}
template <class C> void appendUnescaped(std::basic_string<C>& acc, View<C> s) {
    std::size_t const old = acc.size();
    acc.resize(old + unescapedLength(s));
    unescapeInto(s, acc.data() + old);
}
inline pxsvString toPxsv(View<wchar_t> s) {
    return s.empty() ? pxsvString() : pxsvString(s.data(), s.size());
}

// Plain paths, model name: a backslash makes the character after it ordinary (both stay in the
// text); the first ordinary slash ends the model name. Index of that slash, or npos (also when
// the text ends in a backslash before any ordinary slash).
template <class C> std::size_t modelNameEnd(View<C> s) noexcept {
    std::size_t const n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        C const c = s[i];
        if (c == C('\\')) {
            ++i;
        } else if (c == C('/')) {
            return i;
        }
    }
    return npos;
}
template <class C> View<C> modelNameOf(View<C> s) noexcept {
    std::size_t const end = modelNameEnd(s);
    return end == npos ? s : s.substr(0, end);
}
template <class C> View<C> strippedOfModelName(View<C> s) noexcept {
    std::size_t const end = modelNameEnd(s);
    return end == npos ? View<C>() : s.substr(end + 1);
}

// Plain paths, separators: a backslash makes the character after it ordinary, "//" is a slash
// inside a name (passed over as a pair), every other slash separates. Calls onSlash(index) for
// each separating slash.
template <class C, class OnSlash> void scanPathSeparators(View<C> s, OnSlash&& onSlash) {
    std::size_t const n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        C const c = s[i];
        if (c == C('\\')) {
            ++i;
        } else if (c == C('/')) {
            if (i + 1 < n && s[i + 1] == C('/')) {
                ++i;
            } else {
                onSlash(i);
            }
        }
    }
}

// A host block for count characters of C; null when memory is exhausted or the size does not fit.
template <class C> HostText<C> allocHostText(std::size_t count) noexcept {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(C)) {
        return HostText<C>();
    }
    return HostText<C>(static_cast<C*>(utMalloc(count * sizeof(C))));
}

// Zero-terminated host copy of s; null when memory is exhausted.
template <class C> HostText<C> hostCopy(View<C> s) noexcept {
    HostText<C> out = allocHostText<C>(s.size() + 1);
    if (out) {
        std::char_traits<C>::copy(out.get(), s.data(), s.size());
        out.get()[s.size()] = C();
    }
    return out;
}

// Zero-terminated host copy of unescape(s); null when memory is exhausted. The block has room
// for s itself (unescaping never lengthens a text), so s is read once, not counted first.
template <class C> HostText<C> hostUnescaped(View<C> s) noexcept {
    HostText<C> out = allocHostText<C>(s.size() + 1);
    if (out) {
        *unescapeInto(s, out.get()) = C();
    }
    return out;
}

// The normal path of an encoded path, in one pass: the first part of every model level,
// unescaped, the parts joined by "/". A level's first part ends at its first separator; after
// it the model name runs to its first ordinary "/" (see modelNameEnd), and the next level
// starts after that slash while anything follows. With skipEmpty, parts that unescape to
// nothing are left out (with their "/"). Writes at most in.size() characters; returns their
// end.
template <class C> C* normalPathInto(View<C> in, C* out, bool skipEmpty) noexcept {
    C const* p = in.data();
    C const* const end = p + in.size();
    C* const begin = out;
    for (bool firstLevel = true;; firstLevel = false) {
        C* const partStart = out;
        if (!firstLevel && (!skipEmpty || out != begin)) {
            *out++ = C('/');
        }
        C* const textStart = out;
        while (p != end && !isSeparatorChar(*p)) {
            if (*p == kEscape<C> && ++p == end) {
                break; // a "~" that ends the text escapes nothing
            }
            *out++ = *p++;
        }
        if (skipEmpty && out == textStart) {
            out = partStart;
        }
        if (p == end) {
            return out;
        }
        View<C> const rest(p + 1, static_cast<std::size_t>(end - p - 1));
        std::size_t const slash = modelNameEnd(rest);
        if (slash == npos || slash + 1 == rest.size()) {
            return out; // no further level
        }
        p = rest.data() + slash + 1;
    }
}

} // namespace pxu::block_path_detail
