// Test helpers for the kps parser tests: one-call parses with parser objects and short names.
#pragma once

#include "kps/kps_parser.hpp"
#include "support/kps_trees.hpp"
#include "ut/ut_context.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kpstest {

// Short names of the non-terminals, for compact shape tables.
inline char const* shortName(unsigned int code) {
    // Codes not listed fall through to "?", so a node kind without a short name shows up in the
    // rendered shape and fails the comparison instead of passing unnoticed.
    switch (code) {
    case kps::nt_oror:
        return "oror";
    case kps::nt_andand:
        return "andand";
    case kps::nt_or:
        return "or";
    case kps::nt_and:
        return "and";
    case kps::nt_comparison:
        return "cmp";
    case kps::nt_range:
        return "range";
    case kps::nt_additive:
        return "add";
    case kps::nt_multiplicative:
        return "mul";
    case kps::nt_unary:
        return "unary";
    case kps::nt_power:
        return "pow";
    case kps::nt_transpose:
        return "tr";
    case kps::nt_parenthesized:
        return "paren";
    case kps::nt_matrix:
        return "matrix";
    case kps::nt_cell_array:
        return "cell";
    case kps::nt_row:
        return "row";
    case kps::nt_function_handle:
        return "handle";
    case kps::nt_top_level_list:
        return "list";
    case kps::nt_top_level_group:
        return "group";
    case kps::nt_top_level_input:
        return "input";
    case kps::nt_anonymous_function:
        return "anon";
    case kps::nt_expression:
        return "expr";
    case kps::nt_parameter_list:
        return "params";
    case kps::nt_assignment:
        return "assign";
    case kps::nt_target_list:
        return "targets";
    case kps::nt_field_reference:
        return "field";
    case kps::nt_dynamic_field_reference:
        return "dynfield";
    case kps::nt_index:
        return "index";
    default:
        return "?";
    }
}

// What one parse gave: the tree's shape (short names) or the error.
struct Outcome {
    // This flag tells which members carry a result: shape and check after a success; position,
    // identifier and message after a failure. The others keep their empty defaults.
    bool ok = false;
    std::string shape;
    std::uint32_t position = 0;
    std::string identifier;
    std::string message; // narrow (UTF-8 from the wide parser: ASCII in these tests)
    std::string check;   // kpsCheckTree's verdict
};

// Owns a parser object for the length of a test.
template <class C> struct ParserHandle {
    PARSER_T<C>* p = PARSER_T<C>::create(utGetMemoryContext(), utGetWarningContext());
    // Declaring the deleted copy constructor suppresses the implicit default one, so it has to be
    // asked for. Copying is barred because two handles would destroy the same parser.
    ParserHandle() = default;
    ParserHandle(ParserHandle const&) = delete;
    ParserHandle& operator=(ParserHandle const&) = delete;
    ~ParserHandle() {
        if (p != nullptr) {
            p->destroy(1);
        }
    }
    PARSER_T<C>* operator->() const { return p; }
};

// Runs one parse and reduces it to plain strings, so the outcome stays usable after the parser is
// destroyed on return. It serves both character types.
template <class C> Outcome parseText(std::basic_string<C> const& text, int mode) {
    ParserHandle<C> parser;
    Outcome o;
    if (parser.p == nullptr) {
        // ASSERT macros need a function returning void, so the failure is recorded and a default
        // Outcome goes back with ok false.
        ADD_FAILURE() << "no parser object";
        return o;
    }
    parser->set_input(text.data(), text.size(), std::basic_string<C>(), 1);
    _K_parse_tree_T<C>* t = parser->parse(mode);
    if (t != nullptr) {
        o.ok = true;
        o.shape = pxu::testing::kpsRender(t, &shortName);
        o.check = pxu::testing::kpsCheckTree(t, text.data(), parser->input_length());
        return o;
    }
    o.position = parser->error_position();
    std::basic_string<C> m;
    char id[2048];
    parser->error_message(m, id, sizeof id);
    o.identifier = id;
    // Converting to narrow text lets wide parses be checked against the same message literals as
    // narrow ones.
    o.message = pxu::testing::kpsAscii(m.data(), m.size());
    return o;
}

inline Outcome parseNarrow(std::string const& text, int mode) {
    return parseText<char>(text, mode);
}
inline Outcome parseWide(std::string const& text, int mode) {
    return parseText<wchar_t>(pxu::testing::kpsWiden(text), mode);
}

// The shape of a mode-1 parse without its "expr(...)" root, or "error:<identifier>@<pos>".
inline std::string expressionShape(std::string const& text) {
    Outcome o = parseNarrow(text, 1);
    if (!o.ok) {
        return "error:" + o.identifier + "@" + std::to_string(o.position);
    }
    // This non-fatal check reports into the calling test, so each shape comparison also verifies
    // the tree's consistency.
    EXPECT_EQ(o.check, "");
    // rfind with position 0 is a prefix test. An empty shape fails it first, so back() is never
    // called on an empty string.
    if (o.shape.rfind("expr(", 0) != 0 || o.shape.back() != ')') {
        return "bad root: " + o.shape;
    }
    // Five characters of "expr(" and the closing parenthesis go, six in all: "expr(a)" has size 7,
    // and substr(5, 1) leaves "a".
    return o.shape.substr(5, o.shape.size() - 6);
}

} // namespace kpstest
