// Test support: renders, checks and compares kps parse trees without recursion (trees of long
// texts are deep).
#pragma once

#include "kps/kps_tree.hpp"

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace pxu::testing {

// Narrow view of a token text: ASCII kept, any other unit as \u{hex}.
template <class C> std::string kpsAscii(C const* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        auto const u = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<C>>(s[i]));
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(u));
            out += buf;
        }
    }
    return out;
}

// "name(child child ...)" for non-terminals, the text for tokens; children separated by
// blanks. E.g. "expression(field_reference(s . a))". name gives the non-terminals' names.
template <class C>
std::string kpsRender(_K_parse_tree_T<C> const* root,
                      char const* (*name)(unsigned int) = &kps_K_non_terminal_name) {
    if (root == nullptr) {
        return "<null>";
    }
    std::string out;
    // (node, next child index); a node is opened when pushed.
    std::vector<std::pair<_K_parse_tree_T<C> const*, std::uint32_t>> stack;
    auto open = [&](_K_parse_tree_T<C> const* n) {
        if (n->is_token()) {
            out += kpsAscii(n->token_text(), n->v.text_length);
            return;
        }
        out += name(n->nonterminal_code());
        out += '(';
        stack.emplace_back(n, 0);
    };
    open(root);
    while (!stack.empty()) {
        auto& [n, i] = stack.back();
        if (i == n->child_count()) {
            out += ')';
            stack.pop_back();
            continue;
        }
        if (i > 0) {
            out += ' ';
        }
        _K_parse_tree_T<C> const* c = n->child(i++);
        open(c);
    }
    return out;
}

// Checks every node of a tree over text[0, length): kinds are 0 or 1; spans lie inside the
// text, start <= end; a token's text is exactly its span's characters and its length; a
// non-terminal spans its first child's start to its last child's end (empty ones allowed),
// and its children follow each other without overlap. Returns "" or the first fault found.
template <class C>
std::string kpsCheckTree(_K_parse_tree_T<C> const* root, C const* text, std::uint32_t length) {
    if (root == nullptr) {
        return "null tree";
    }
    std::vector<_K_parse_tree_T<C> const*> stack{root};
    while (!stack.empty()) {
        _K_parse_tree_T<C> const* n = stack.back();
        stack.pop_back();
        if (n->start > n->end || n->end > length) {
            return "span out of the text: " + std::to_string(n->start) + ".." +
                   std::to_string(n->end);
        }
        if (n->kind == 0) {
            std::uint32_t const len = n->end - n->start;
            if (n->v.text_length != len) {
                return "token length differs from its span";
            }
            for (std::uint32_t i = 0; i < len; ++i) {
                if (n->token_text()[i] != text[n->start + i]) {
                    return "token text differs from the input at " + std::to_string(n->start);
                }
            }
            if (n->token_text()[len] != C(0)) {
                return "token text not terminated";
            }
            continue;
        }
        if (n->kind != 1) {
            return "bad kind";
        }
        std::uint32_t const k = n->child_count();
        if (k == 0) {
            if (n->v.first_child != nullptr || n->start != n->end) {
                return "empty non-terminal with children or a span";
            }
            continue;
        }
        if (n->child(0)->start != n->start || n->child(k - 1)->end != n->end) {
            return "non-terminal span is not its children's";
        }
        for (std::uint32_t i = 0; i < k; ++i) {
            if (i > 0 && n->child(i)->start < n->child(i - 1)->end) {
                return "children overlap or are out of order at " +
                       std::to_string(n->child(i)->start);
            }
            stack.push_back(n->child(i));
        }
    }
    return "";
}

// Whether two trees have the same shape, kinds, codes, spans and (as numbers) texts.
template <class A, class B>
bool kpsSameTree(_K_parse_tree_T<A> const* a, _K_parse_tree_T<B> const* b) {
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    if (a == nullptr) {
        return true;
    }
    std::vector<std::pair<_K_parse_tree_T<A> const*, _K_parse_tree_T<B> const*>> stack{{a, b}};
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (x->kind != y->kind || x->start != y->start || x->end != y->end ||
            x->token_code != y->token_code) {
            return false;
        }
        if (x->kind == 0) {
            if (x->v.text_length != y->v.text_length) {
                return false;
            }
            for (std::uint64_t i = 0; i <= x->v.text_length; ++i) {
                if (static_cast<std::uint32_t>(x->token_text()[i]) !=
                    static_cast<std::uint32_t>(y->token_text()[i])) {
                    return false;
                }
            }
            continue;
        }
        if (x->nonterminal_code() != y->nonterminal_code() ||
            x->child_count() != y->child_count()) {
            return false;
        }
        for (std::uint32_t i = 0; i < x->child_count(); ++i) {
            stack.emplace_back(x->child(i), y->child(i));
        }
    }
    return true;
}

// The widened copy of ASCII text (one wchar_t per byte).
inline std::wstring kpsWiden(std::string const& s) {
    std::wstring w;
    w.reserve(s.size());
    for (unsigned char c : s) {
        w += static_cast<wchar_t>(c);
    }
    return w;
}

} // namespace pxu::testing
