// Test support: plain reference models of block path escaping, unescaping and normal paths for
// tests, fuzz targets and benchmarks. Each is one loop over its input, written for clarity.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxu::testing {

// s as the escaped part of an encoded path: every "@", "|" and "~" preceded by "~".
inline std::string escapedModel(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '@' || c == '|' || c == '~') {
            out.push_back('~');
        }
        out.push_back(c);
    }
    return out;
}

// s with every "~" dropped and the character after it kept; a "~" that ends s is dropped.
template <class C> std::basic_string<C> unescapedModel(std::basic_string_view<C> s) {
    std::basic_string<C> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == C('~') && ++i == s.size()) {
            break;
        }
        out.push_back(s[i]);
    }
    return out;
}

// The normal path of an encoded path: per model level its first part (up to the first
// separator "@" or "|" that no "~" escapes) unescaped; after the separator the model name runs
// to the first "/" that no backslash escapes, and the next level is what follows, if anything.
// The parts are joined by "/"; with skipEmpty, parts that unescape to nothing are left out.
template <class C>
std::basic_string<C> normalPathModel(std::basic_string_view<C> in, bool skipEmpty) {
    std::basic_string<C> out;
    std::size_t i = 0;
    for (bool first = true;; first = false) {
        std::basic_string<C> part;
        for (; i < in.size() && in[i] != C('@') && in[i] != C('|'); ++i) {
            if (in[i] == C('~') && ++i == in.size()) {
                break;
            }
            part.push_back(in[i]);
        }
        if (!skipEmpty || !part.empty()) {
            if (!first && (!skipEmpty || !out.empty())) {
                out.push_back(C('/'));
            }
            out += part;
        }
        if (i >= in.size()) {
            return out;
        }
        for (++i; i < in.size() && in[i] != C('/'); ++i) {
            i += in[i] == C('\\') ? 1 : 0;
        }
        if (i + 1 >= in.size()) {
            return out;
        }
        ++i;
    }
}

} // namespace pxu::testing
