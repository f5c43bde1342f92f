/// kps lexer: splits expression text into the tokens of the expression grammar.
/// @file
#pragma once

#include <cstddef>
#include <cstdint>

/// The tokens: X(code, enumerator, "literal"). A literal is the token's spelling, or a short
/// description for tokens without a fixed one. The line end's literal is a line feed. Codes 40
/// (identifier) and 72 (comment) are read by other components and must keep their values.
#define KPS_TOKENS(X)                                                                              \
    X(0, tok_end_of_input, "")                                                                     \
    X(1, tok_oror, "||")                                                                           \
    X(2, tok_andand, "&&")                                                                         \
    X(3, tok_or, "|")                                                                              \
    X(4, tok_and, "&")                                                                             \
    X(5, tok_eq, "==")                                                                             \
    X(6, tok_ne, "~=")                                                                             \
    X(7, tok_ne_bang, "!=")                                                                        \
    X(8, tok_lt, "<")                                                                              \
    X(9, tok_le, "<=")                                                                             \
    X(10, tok_gt, ">")                                                                             \
    X(11, tok_ge, ">=")                                                                            \
    X(12, tok_colon, ":")                                                                          \
    X(13, tok_plus, "+")                                                                           \
    X(14, tok_minus, "-")                                                                          \
    X(15, tok_mul, "*")                                                                            \
    X(16, tok_div, "/")                                                                            \
    X(17, tok_ldiv, "\\")                                                                          \
    X(18, tok_emul, ".*")                                                                          \
    X(19, tok_ediv, "./")                                                                          \
    X(20, tok_eldiv, ".\\")                                                                        \
    X(21, tok_pow, "^")                                                                            \
    X(22, tok_epow, ".^")                                                                          \
    X(23, tok_ctranspose, "'")                                                                     \
    X(24, tok_transpose, ".'")                                                                     \
    X(25, tok_not, "~")                                                                            \
    X(26, tok_not_bang, "!")                                                                       \
    X(27, tok_lparen, "(")                                                                         \
    X(28, tok_rparen, ")")                                                                         \
    X(29, tok_lbracket, "[")                                                                       \
    X(30, tok_rbracket, "]")                                                                       \
    X(31, tok_lbrace, "{")                                                                         \
    X(32, tok_rbrace, "}")                                                                         \
    X(33, tok_dot, ".")                                                                            \
    X(34, tok_comma, ",")                                                                          \
    X(35, tok_semicolon, ";")                                                                      \
    X(36, tok_assign, "=")                                                                         \
    X(37, tok_at, "@")                                                                             \
    X(38, tok_line_end, "\n")                                                                      \
    X(39, tok_end, "end")                                                                          \
    X(40, tok_identifier, "identifier")                                                            \
    X(41, tok_number, "number")                                                                    \
    X(42, tok_imaginary, "imaginary number")                                                       \
    X(43, tok_character_literal, "character literal")                                              \
    X(44, tok_string_literal, "string literal")                                                    \
    X(45, tok_keyword, "keyword")                                                                  \
    X(72, tok_comment, "%")                                                                        \
    X(73, tok_continuation, "...")                                                                 \
    X(99, tok_error, "invalid token")

namespace kps {

#define KPS_TOK_ENUMERATOR(code, name, literal) name = code,
enum TokenCode : std::uint16_t { KPS_TOKENS(KPS_TOK_ENUMERATOR) };
#undef KPS_TOK_ENUMERATOR

/// Opening brackets, parentheses, braces, function handles and prefix operators may nest at
/// most this deep; deeper text is a syntax error (nesting_too_deep).
constexpr std::uint32_t kMaxNesting = 256;
/// Texts are limited to this many characters, so every offset fits a signed 32-bit number.
constexpr std::uint32_t kMaxTextLength = 0x7fffffffu;
/// Error records keep at most this many characters of the offending text.
constexpr std::uint32_t kSnippetCapacity = 32;

/// Why a lexer or parser run failed.
enum class ErrorKind : std::uint8_t {
    none,
    unexpected_token,    ///< a token where the grammar allows none of its kind
    unexpected_line_end, ///< a line end inside parentheses, indexing or an operator's operands
    incomplete,          ///< the text ends before the expression does
    character_literal_not_closed,
    string_literal_not_closed,
    block_comment_not_closed,
    invalid_character, ///< a character that starts no token (number: its value)
    malformed_number,  ///< digits run into letters, or an exponent has no digits
    nesting_too_deep,  ///< more than kMaxNesting levels (number: the limit)
    invalid_target,    ///< the left side of '=' cannot be assigned to
    text_too_long,     ///< more than kMaxTextLength characters (number: the length)
    interrupted,       ///< the poll callback asked to stop
    invalid_mode,      ///< a parse mode other than 1 or 3 (number: the mode)
    out_of_memory,     ///< a host allocation failed
};

/// Token flags.
enum TokenFlag : std::uint8_t {
    /// Blanks, a continuation or a comment stand right before the token on its line.
    flag_space_before = 1,
    /// Inside brackets or a cell array: the blank before this token separates elements
    /// ("[1 -2]", "[a (1)]", "[a' 'x']"); the token begins the next element.
    flag_element_break = 2,
};

/// One token: its code and the characters [start, end) it covers.
struct Token {
    std::uint16_t code = tok_end_of_input;
    std::uint8_t flags = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool has(TokenFlag f) const noexcept { return (flags & f) != 0; }
};

/// What failed and where: position is an offset in characters into the text; text holds up to
/// kSnippetCapacity characters of the offending token (text_cut when it had more).
template <class C> struct ErrorT {
    ErrorKind kind = ErrorKind::none;
    std::uint32_t position = 0;
    std::uint64_t number = 0;
    std::uint32_t text_length = 0;
    bool text_cut = false;
    C text[kSnippetCapacity] = {};
};

} // namespace kps

/// The lexer over narrow (UTF-8 bytes) or wide (UTF-16 units) text. It reads the text in
/// place: the text must stay unchanged while tokens are taken. Lexing is linear and allocates
/// nothing. Line and block comments and continuations are reported through the comment
/// callback, never returned as tokens; a lexical error returns tok_error (and keeps returning
/// it) with the details in error().
template <class C> class LEXER_T {
public:
    /// Receives each comment (code 72: "% ..." to the line end, or a whole block comment from
    /// its "%{" to the end of its "%}" line) and continuation (code 73: "..." to the line end):
    /// user_data as installed, the comment's characters (count of them, in the lexed text, not
    /// zero-terminated), the code, and the comment's offset in the text. Called in text order.
    using comment_fcn = void (*)(void* user_data, C const* text, std::uint32_t count,
                                 std::uint16_t code, std::uint32_t position);
    /// Asked every 4096 tokens (the first token included) with user_data and the offset
    /// reached; a non-zero answer stops lexing with ErrorKind::interrupted.
    using poll_fcn = int (*)(void* user_data, std::uint32_t position);

    LEXER_T() noexcept;

    /// Installs the comment callback (null: none). Stays installed across reset().
    void set_comment_fcn(comment_fcn fcn, void* user_data) noexcept;
    void set_poll_fcn(poll_fcn fcn, void* user_data) noexcept;

    /// Starts over on text[0, length); the text ends early at its first null character. A
    /// null text is the empty text. More than kMaxTextLength characters fail at the first
    /// next() with ErrorKind::text_too_long.
    void reset(C const* text, std::size_t length) noexcept;

    /// The next token. Blanks, comments and continuations are skipped; line ends are tokens
    /// (tok_line_end). After the end, tok_end_of_input again and again. May throw only what
    /// the comment callback throws.
    void next(kps::Token& token);
    kps::Token next() {
        kps::Token t;
        next(t);
        return t;
    }

    /// The error after next() returned tok_error; kind none otherwise.
    kps::ErrorT<C> const& error() const noexcept { return error_; }
    /// The text being lexed and its length (up to its first null character).
    C const* text() const noexcept { return text_; }
    std::uint32_t length() const noexcept { return end_; }

    /// The literal of a token code ("==" for 5, a line feed for 38); "" for an unknown code.
    /// Static text owned by the lexer.
    static C const* tokenStringLiteral(std::uint16_t code) noexcept;

private:
    C at(std::uint32_t i) const noexcept { return i < end_ ? text_[i] : C(0); }
    bool restOfLineBlank(std::uint32_t i) const noexcept;
    std::uint32_t lineEnd(std::uint32_t i) const noexcept;
    std::uint32_t skipLineEnd(std::uint32_t i) const noexcept;
    bool matrixContext() const noexcept;
    bool touchesOperand(std::uint32_t i) const noexcept;
    void report(std::uint16_t code, std::uint32_t start, std::uint32_t end);
    /// The scanners fill the caller's token in place (building it in a local and returning it
    /// costs a store-forwarding stall per token).
    void fail(kps::Token& t, kps::ErrorKind kind, std::uint32_t position, std::uint32_t snippetEnd,
              std::uint64_t number = 0) noexcept;
    bool blockComment(std::uint32_t& pos, kps::Token& t);
    void scanToken(std::uint32_t start, bool space, kps::Token& t);
    void scanNumber(std::uint32_t start, kps::Token& t);
    void scanQuoted(std::uint32_t start, C quote, kps::Token& t);

    enum Context : std::uint8_t { ctx_paren, ctx_matrix };

    C const* text_ = nullptr;
    std::uint32_t end_ = 0;
    std::uint32_t pos_ = 0;
    std::size_t requested_ = 0;
    bool prev_operand_ = false;
    bool line_blank_ = true;
    bool failed_ = false;
    std::uint32_t tokens_ = 0;
    std::uint32_t depth_ = 0;
    /// Bracket contexts beyond this depth are not tracked; the parser refuses such text first.
    std::uint8_t stack_[kps::kMaxNesting + 8] = {};
    comment_fcn comment_ = nullptr;
    void* comment_user_ = nullptr;
    poll_fcn poll_ = nullptr;
    void* poll_user_ = nullptr;
    kps::ErrorT<C> error_;
};

extern template class LEXER_T<char>;
extern template class LEXER_T<wchar_t>;
