/// kps parse trees: the 40-byte node records of the expression parser and its grammar codes.
/// @file
#pragma once

#include <cstddef>
#include <cstdint>

/// The non-terminals of the grammar (host/kps/GRAMMAR.md gives each one's children):
/// X(code, enumerator, "name"). Codes 17, 19, 21, 82 and 84 are read by other components and
/// must keep their values.
#define KPS_NONTERMINALS(X)                                                                        \
    X(1, nt_oror, "oror_expression")                                                               \
    X(2, nt_andand, "andand_expression")                                                           \
    X(3, nt_or, "or_expression")                                                                   \
    X(4, nt_and, "and_expression")                                                                 \
    X(5, nt_comparison, "comparison")                                                              \
    X(6, nt_range, "range")                                                                        \
    X(7, nt_additive, "additive_expression")                                                       \
    X(8, nt_multiplicative, "multiplicative_expression")                                           \
    X(9, nt_unary, "unary_expression")                                                             \
    X(10, nt_power, "power_expression")                                                            \
    X(11, nt_transpose, "transpose_expression")                                                    \
    X(12, nt_parenthesized, "parenthesized_expression")                                            \
    X(13, nt_matrix, "matrix")                                                                     \
    X(14, nt_cell_array, "cell_array")                                                             \
    X(15, nt_row, "row")                                                                           \
    X(16, nt_function_handle, "function_handle")                                                   \
    X(17, nt_top_level_list, "top_level_list")                                                     \
    X(18, nt_top_level_group, "top_level_group")                                                   \
    X(19, nt_top_level_input, "top_level_input")                                                   \
    X(20, nt_anonymous_function, "anonymous_function")                                             \
    X(21, nt_expression, "expression")                                                             \
    X(22, nt_parameter_list, "parameter_list")                                                     \
    X(23, nt_assignment, "assignment")                                                             \
    X(24, nt_target_list, "target_list")                                                           \
    X(82, nt_field_reference, "field_reference")                                                   \
    X(83, nt_dynamic_field_reference, "dynamic_field_reference")                                   \
    X(84, nt_index, "index_expression")

namespace kps {

#define KPS_NT_ENUMERATOR(code, name, text) name = code,
enum NonTerminal : std::uint32_t { KPS_NONTERMINALS(KPS_NT_ENUMERATOR) };
#undef KPS_NT_ENUMERATOR

/// Node kinds (the first word of every node).
enum NodeKind : std::uint32_t { node_token = 0, node_nonterminal = 1 };

} // namespace kps

/// One node of a parse tree over text of character type C (char: narrow UTF-8 bytes; wchar_t:
/// one UTF-16 unit per wchar_t). The parser builds and owns the nodes; readers only read them.
/// The children of a non-terminal lie one after another in one array (40-byte stride).
/// Offsets and widths are fixed because trees cross component boundaries (asserted below).
template <class C> struct _K_parse_tree_T {
    /// 0 for a token (terminal), 1 for a non-terminal.
    std::uint32_t kind;
    std::uint32_t reserved0;
    union {
        /// Non-terminal: its code (kps::NonTerminal) and its number of children.
        struct {
            std::uint32_t code;
            std::uint32_t child_count;
        } nt;
        /// Token: its zero-terminated text, exactly the characters it covers in the input.
        C const* text;
    } u;
    union {
        /// Non-terminal: the first of its children (null when it has none).
        _K_parse_tree_T* first_child;
        /// Token: the length of its text in characters.
        std::uint64_t text_length;
    } v;
    /// The characters the node covers: offsets [start, end) into the parsed text. A
    /// non-terminal covers its first child's start to its last child's end.
    std::uint32_t start;
    std::uint32_t end;
    /// Token: its code (kps::TokenCode); 0 in a non-terminal.
    std::uint16_t token_code;
    std::uint16_t reserved1;
    std::uint32_t reserved2;

    bool is_token() const noexcept { return kind == kps::node_token; }
    bool is_nonterminal() const noexcept { return kind == kps::node_nonterminal; }
    /// Non-terminal accessors; meaningless on a token.
    std::uint32_t nonterminal_code() const noexcept { return u.nt.code; }
    std::uint32_t child_count() const noexcept { return u.nt.child_count; }
    _K_parse_tree_T* child(std::uint32_t i) const noexcept { return v.first_child + i; }
    /// Token accessor; meaningless on a non-terminal.
    C const* token_text() const noexcept { return u.text; }
};

static_assert(sizeof(_K_parse_tree_T<char>) == 40);
static_assert(sizeof(_K_parse_tree_T<wchar_t>) == 40);
static_assert(offsetof(_K_parse_tree_T<char>, kind) == 0);
static_assert(offsetof(_K_parse_tree_T<char>, u) == 8);
static_assert(offsetof(_K_parse_tree_T<char>, v) == 16);
static_assert(offsetof(_K_parse_tree_T<char>, start) == 24);
static_assert(offsetof(_K_parse_tree_T<char>, end) == 28);
static_assert(offsetof(_K_parse_tree_T<char>, token_code) == 32);
static_assert(offsetof(_K_parse_tree_T<wchar_t>, token_code) == 32);

/// The name of a non-terminal code ("field_reference" for 82); "" for a code that is none.
/// Static text owned by the parser component.
char const* kps_K_non_terminal_name(unsigned int code);
