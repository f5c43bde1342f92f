// kps lexer: one pass over the text, one token at a time, with at most one line of look-ahead
// for block comment markers.
#include "kps/kps_lexer.hpp"
#include "kps/kps_text_internal.hpp"

#include <cstring>
#include <cwchar>

using namespace kps;

namespace {

// Both tables are expanded from the one KPS_TOKENS list, so they hold the same codes in the same
// order. The wide row relies on literal concatenation: L"" next to "==" becomes L"==", which works
// only while each entry in the list is a plain string literal.
#define KPS_TOK_NARROW(code, name, literal) {code, literal},
#define KPS_TOK_WIDE(code, name, literal) {code, L"" literal},
template <class C> struct LiteralRow {
    std::uint16_t code;
    C const* literal;
};
constexpr LiteralRow<char> kNarrowLiterals[] = {KPS_TOKENS(KPS_TOK_NARROW)};
constexpr LiteralRow<wchar_t> kWideLiterals[] = {KPS_TOKENS(KPS_TOK_WIDE)};
#undef KPS_TOK_NARROW
#undef KPS_TOK_WIDE

// Picks the table by character size and stores its row count in n. The branch must be if
// constexpr: each instantiation returns rows of its own character type, and the other table would
// not convert to that.
template <class C> constexpr LiteralRow<C> const* literalTable(std::size_t& n) {
    if constexpr (sizeof(C) == 1) {
        n = sizeof(kNarrowLiterals) / sizeof(kNarrowLiterals[0]);
        return kNarrowLiterals;
    } else {
        n = sizeof(kWideLiterals) / sizeof(kWideLiterals[0]);
        return kWideLiterals;
    }
}

// Reserved words other than "end": they start no operand anywhere (tok_keyword).
constexpr char const* kKeywords[] = {"break", "case",      "catch",  "classdef",   "continue",
                                     "else",  "elseif",    "for",    "function",   "global",
                                     "if",    "otherwise", "parfor", "persistent", "return",
                                     "spmd",  "switch",    "try",    "while"};

// The test for word[i] == 0 stops the loop when the text is longer than word, before anything past
// the terminator is read. The final test refuses a mere prefix: "fo" matches two letters of "for",
// but word[2] is 'r', so the answer is false.
template <class C> bool wordIs(C const* p, std::uint32_t n, char const* word) noexcept {
    for (std::uint32_t i = 0; i < n; ++i) {
        if (word[i] == 0 ||
            static_cast<std::uint32_t>(p[i]) != static_cast<unsigned char>(word[i])) {
            return false;
        }
    }
    return word[n] == 0;
}

template <class C> std::uint16_t wordCode(C const* p, std::uint32_t n) noexcept {
    // These bounds are the shortest and longest reserved words, "if" (2) and "persistent" (10). A
    // new keyword outside them would never be found unless they are widened too.
    if (n < 2 || n > 10) {
        return tok_identifier;
    }
    if (wordIs(p, n, "end")) {
        return tok_end;
    }
    for (char const* k : kKeywords) {
        if (wordIs(p, n, k)) {
            return tok_keyword;
        }
    }
    return tok_identifier;
}

// Tokens after which a quote is a transpose and a blank inside brackets separates elements.
bool endsOperand(std::uint16_t code) noexcept {
    switch (code) {
    case tok_identifier:
    case tok_end:
    case tok_keyword:
    case tok_number:
    case tok_imaginary:
    case tok_character_literal:
    case tok_string_literal:
    case tok_rparen:
    case tok_rbracket:
    case tok_rbrace:
    case tok_ctranspose:
    case tok_transpose:
        return true;
    default:
        return false;
    }
}

// Tokens that can only begin an operand (so, after a blank inside brackets, a new element).
bool beginsOperandOnly(std::uint16_t code) noexcept {
    // Plus and minus are left out because they can also be binary. scanToken decides those with
    // touchesOperand.
    switch (code) {
    case tok_identifier:
    case tok_end:
    case tok_keyword:
    case tok_number:
    case tok_imaginary:
    case tok_character_literal:
    case tok_string_literal:
    case tok_lparen:
    case tok_lbracket:
    case tok_lbrace:
    case tok_at:
    case tok_not:
    case tok_not_bang:
        return true;
    default:
        return false;
    }
}

} // namespace

template <class C> LEXER_T<C>::LEXER_T() noexcept = default;

template <class C> void LEXER_T<C>::set_comment_fcn(comment_fcn fcn, void* user_data) noexcept {
    comment_ = fcn;
    comment_user_ = user_data;
}

template <class C> void LEXER_T<C>::set_poll_fcn(poll_fcn fcn, void* user_data) noexcept {
    poll_ = fcn;
    poll_user_ = user_data;
}

// An over-long text gets end_ = 0, so its length is never truncated to 32 bits, while requested_
// keeps the real length for next() to report. stack_ needs no clearing: with depth_ at 0 its old
// entries are unreachable, and each one is overwritten when an opener pushes. The callbacks are
// left installed.
template <class C> void LEXER_T<C>::reset(C const* text, std::size_t length) noexcept {
    text_ = text;
    requested_ = text == nullptr ? 0 : text::lengthToNull(text, length);
    end_ = requested_ > kMaxTextLength ? 0 : static_cast<std::uint32_t>(requested_);
    pos_ = 0;
    prev_operand_ = false;
    line_blank_ = true;
    failed_ = false;
    tokens_ = 0;
    depth_ = 0;
    error_ = ErrorT<C>{};
}

template <class C> C const* LEXER_T<C>::tokenStringLiteral(std::uint16_t code) noexcept {
    std::size_t n = 0;
    LiteralRow<C> const* rows = literalTable<C>(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (rows[i].code == code) {
            return rows[i].literal;
        }
    }
    // Unknown codes fall back to row 0, so the end of input must stay first in KPS_TOKENS.
    return rows[0].literal; // the end of input's literal is the empty text
}

// The end of the text counts as a line end here, so a block marker on the last line is still
// recognised without a line feed after it.
template <class C> bool LEXER_T<C>::restOfLineBlank(std::uint32_t i) const noexcept {
    while (i < end_ && text::isBlank(text_[i])) {
        ++i;
    }
    return i >= end_ || text::isLineEnd(text_[i]);
}

template <class C> std::uint32_t LEXER_T<C>::lineEnd(std::uint32_t i) const noexcept {
    while (i < end_ && !text::isLineEnd(text_[i])) {
        ++i;
    }
    return i;
}

// Takes "\r\n" as one line end, and a lone "\r" or "\n" likewise. At any other character, or at
// the end, i comes back unchanged.
template <class C> std::uint32_t LEXER_T<C>::skipLineEnd(std::uint32_t i) const noexcept {
    if (i < end_ && text_[i] == C('\r')) {
        ++i;
        if (i < end_ && text_[i] == C('\n')) {
            ++i;
        }
    } else if (i < end_ && text_[i] == C('\n')) {
        ++i;
    }
    return i;
}

template <class C> bool LEXER_T<C>::matrixContext() const noexcept {
    // Depths beyond stack_ have no recorded context and answer false, so blanks separate nothing
    // there.
    return depth_ > 0 && depth_ <= sizeof(stack_) && stack_[depth_ - 1] == ctx_matrix;
}

// A sign "touches" its operand when a character other than a blank, a line end, a comment or
// a continuation follows it at once.
template <class C> bool LEXER_T<C>::touchesOperand(std::uint32_t i) const noexcept {
    C c = at(i);
    if (i >= end_ || text::isBlank(c) || text::isLineEnd(c) || c == C('%')) {
        return false;
    }
    return !(c == C('.') && at(i + 1) == C('.') && at(i + 2) == C('.'));
}

template <class C>
void LEXER_T<C>::report(std::uint16_t code, std::uint32_t start, std::uint32_t end) {
    // The callback gets a pointer into the lexed text, not a copy. If it throws, next() is left
    // before pos_ moves, so a later next() scans and reports the same comment again.
    if (comment_ != nullptr) {
        comment_(comment_user_, text_ + start, end - start, code, start);
    }
}

template <class C>
void LEXER_T<C>::fail(Token& t, ErrorKind kind, std::uint32_t position, std::uint32_t snippetEnd,
                      std::uint64_t number) noexcept {
    // Setting failed_ makes the error permanent until reset(). The token becomes empty at
    // position, and a snippetEnd at or before position (callers pass 0) means no text is kept in
    // the record.
    failed_ = true;
    error_ = ErrorT<C>{};
    error_.kind = kind;
    error_.position = position;
    error_.number = number;
    if (snippetEnd > position && text_ != nullptr) {
        text::setSnippet(error_, text_ + position, snippetEnd - position);
    }
    t.code = tok_error;
    t.flags = 0;
    t.start = position;
    t.end = position;
}

// At a "%{" that stands alone on its line: skips to the end of the matching "%}" line,
// counting nested "%{" lines. Reports the whole block as one comment.
template <class C> bool LEXER_T<C>::blockComment(std::uint32_t& pos, Token& t) {
    // Each round steps over one line end and tests the next line. For "%{", "%{", "%}", "%}" on
    // four lines, depth runs 1, 2, 1, 0. A marker with other text on its line does not count. On
    // success pos stops before the line end that follows the closing marker, so next() still
    // returns that as a token. When the text runs out, the error points at the outermost "%{".
    std::uint32_t const open = pos;
    std::uint32_t depth = 1;
    std::uint32_t p = lineEnd(pos);
    while (depth > 0) {
        if (p >= end_) {
            fail(t, ErrorKind::block_comment_not_closed, open, open + 2);
            return false;
        }
        p = skipLineEnd(p);
        std::uint32_t q = p;
        while (q < end_ && text::isBlank(text_[q])) {
            ++q;
        }
        if (at(q) == C('%') && (at(q + 1) == C('{') || at(q + 1) == C('}')) &&
            restOfLineBlank(q + 2)) {
            if (at(q + 1) == C('{')) {
                ++depth;
            } else {
                --depth;
            }
        }
        p = lineEnd(q);
    }
    report(tok_comment, open, p);
    pos = p;
    return true;
}

template <class C> void LEXER_T<C>::next(Token& t) {
    if (failed_) {
        t.code = tok_error;
        t.flags = 0;
        t.start = t.end = error_.position;
        return;
    }
    // This must come before the scan: reset() set end_ to 0 for such a text, so the loop below
    // would take it for an empty one.
    if (requested_ > kMaxTextLength) {
        fail(t, ErrorKind::text_too_long, 0, 0, requested_);
        return;
    }
    bool space = false;
    std::uint32_t pos = pos_;
    // Skips whatever yields no token, remembering in space that something was skipped. Progress
    // stays in the local pos, and pos_ is written only once a token is settled.
    for (;;) {
        if (pos >= end_) {
            pos_ = end_;
            t.code = tok_end_of_input;
            t.start = t.end = end_;
            t.flags = space ? flag_space_before : 0;
            return;
        }
        C const c = text_[pos];
        if (text::isBlank(c)) {
            ++pos;
            space = true;
            continue;
        }
        if (text::isLineEnd(c)) {
            t.code = tok_line_end;
            t.start = pos;
            t.end = pos_ = skipLineEnd(pos);
            t.flags = space ? flag_space_before : 0;
            // A transpose cannot reach across a line end, so a quote that starts the next line
            // opens a character literal.
            prev_operand_ = false;
            line_blank_ = true;
            return;
        }
        if (c == C('%')) {
            // line_blank_ holds until the first token of a line is scanned. In "x %{" it is
            // already false, so the marker is just an ordinary comment to the line end.
            if (line_blank_ && at(pos + 1) == C('{') && restOfLineBlank(pos + 2)) {
                if (!blockComment(pos, t)) {
                    return;
                }
            } else {
                std::uint32_t const e = lineEnd(pos);
                report(tok_comment, pos, e);
                pos = e;
            }
            space = true;
            continue;
        }
        if (c == C('.') && at(pos + 1) == C('.') && at(pos + 2) == C('.')) {
            std::uint32_t const e = lineEnd(pos);
            report(tok_continuation, pos, e);
            // The line end is swallowed with the continuation, so no tok_line_end appears, and
            // prev_operand_ is kept. In "[1 ..." followed by "2]", the 2 therefore sees an operand
            // and a blank before it and starts a new element.
            pos = skipLineEnd(e);
            line_blank_ = true;
            space = true;
            continue;
        }
        break;
    }
    // tokens_ counts only tokens that reach scanToken, not line ends or the end of input. The poll
    // thus runs before tokens 0, 4096, 8192 and so on, with the offset where the coming token
    // starts.
    if (poll_ != nullptr && (tokens_ & 0xfffu) == 0 && poll_(poll_user_, pos) != 0) {
        fail(t, ErrorKind::interrupted, pos, 0);
        return;
    }
    ++tokens_;
    line_blank_ = false;
    scanToken(pos, space, t);
    // prev_operand_ is updated only after scanToken, which needs the value for the token before
    // this one.
    if (t.code != tok_error) {
        pos_ = t.end;
        prev_operand_ = endsOperand(t.code);
    }
}

template <class C> void LEXER_T<C>::scanToken(std::uint32_t start, bool space, Token& t) {
    // Taken before this token changes the stack, so an opener is judged by the brackets around it:
    // in "[a (1)]" the parenthesis is still in matrix context and begins a new element.
    bool const inMatrix = matrixContext();
    // A blank after an operand, inside brackets, before a token that begins an operand.
    bool const breaks = inMatrix && space && prev_operand_;
    C const c = text_[start];
    t.start = start;
    std::uint32_t len = 1;
    auto two = [&](C second, std::uint16_t pair, std::uint16_t single) {
        if (at(start + 1) == second) {
            len = 2;
            return pair;
        }
        return single;
    };
    if (text::isLetter(c)) {
        std::uint32_t e = start + 1;
        while (e < end_ && text::isWordChar(text_[e])) {
            ++e;
        }
        len = e - start;
        t.code = wordCode(text_ + start, len);
    } else if (text::isDigit(c) || (c == C('.') && text::isDigit(at(start + 1)))) {
        scanNumber(start, t);
        if (t.code == tok_error) {
            return;
        }
        len = t.end - start;
    } else if (c == C('\'') && prev_operand_ && !breaks) {
        t.code = tok_ctranspose;
    } else if (c == C('\'') || c == C('"')) {
        scanQuoted(start, c, t);
        if (t.code == tok_error) {
            return;
        }
        len = t.end - start;
    } else {
        switch (static_cast<std::uint32_t>(c)) {
        case '|':
            t.code = two(C('|'), tok_oror, tok_or);
            break;
        case '&':
            t.code = two(C('&'), tok_andand, tok_and);
            break;
        case '=':
            t.code = two(C('='), tok_eq, tok_assign);
            break;
        case '~':
            t.code = two(C('='), tok_ne, tok_not);
            break;
        case '!':
            t.code = two(C('='), tok_ne_bang, tok_not_bang);
            break;
        case '<':
            t.code = two(C('='), tok_le, tok_lt);
            break;
        case '>':
            t.code = two(C('='), tok_ge, tok_gt);
            break;
        case ':':
            t.code = tok_colon;
            break;
        case '+':
            t.code = tok_plus;
            break;
        case '-':
            t.code = tok_minus;
            break;
        case '*':
            t.code = tok_mul;
            break;
        case '/':
            t.code = tok_div;
            break;
        case '\\':
            t.code = tok_ldiv;
            break;
        case '^':
            t.code = tok_pow;
            break;
        case ',':
            t.code = tok_comma;
            break;
        case ';':
            t.code = tok_semicolon;
            break;
        case '@':
            t.code = tok_at;
            break;
        case '(':
            t.code = tok_lparen;
            break;
        case ')':
            t.code = tok_rparen;
            break;
        case '[':
            t.code = tok_lbracket;
            break;
        case ']':
            t.code = tok_rbracket;
            break;
        case '{':
            t.code = tok_lbrace;
            break;
        case '}':
            t.code = tok_rbrace;
            break;
        case '.':
            // Continuations were consumed in next() and decimal fractions above, so a dot here
            // starts an elementwise operator, a transpose or stands alone.
            switch (static_cast<std::uint32_t>(at(start + 1))) {
            case '*':
                t.code = tok_emul;
                len = 2;
                break;
            case '/':
                t.code = tok_ediv;
                len = 2;
                break;
            case '\\':
                t.code = tok_eldiv;
                len = 2;
                break;
            case '^':
                t.code = tok_epow;
                len = 2;
                break;
            case '\'':
                t.code = tok_transpose;
                len = 2;
                break;
            default:
                t.code = tok_dot;
                break;
            }
            break;
        default: {
            std::uint32_t const n = text::characterLength(text_ + start, end_ - start);
            fail(t, ErrorKind::invalid_character, start, start + n,
                 text::characterValue(text_ + start, end_ - start));
            return;
        }
        }
    }
    t.end = start + len;
    t.flags = space ? flag_space_before : 0;
    // "[1 -2]" gives two elements because the minus touches the 2; "[1 - 2]" gives one, since a
    // blank follows the sign and it stays binary.
    if (breaks && (beginsOperandOnly(t.code) ||
                   ((t.code == tok_plus || t.code == tok_minus) && touchesOperand(t.end)))) {
        t.flags |= flag_element_break;
    }
    switch (t.code) {
    case tok_lparen:
    case tok_lbracket:
    case tok_lbrace: {
        // A brace right after an operand indexes it, so it opens no cell array.
        bool const index = t.code == tok_lbrace && prev_operand_ && !t.has(flag_element_break);
        bool const matrix = t.code == tok_lbracket || (t.code == tok_lbrace && !index);
        if (depth_ < sizeof(stack_)) {
            stack_[depth_] = matrix ? ctx_matrix : ctx_paren;
        }
        // depth_ goes on counting past the end of stack_, so that closers bring it back to the
        // tracked levels correctly.
        ++depth_;
        break;
    }
    case tok_rparen:
    case tok_rbracket:
    case tok_rbrace:
        // The closer's kind is not compared with its opener. A surplus closer leaves depth_ at 0,
        // where decrementing would wrap the unsigned count.
        if (depth_ > 0) {
            --depth_;
        }
        break;
    default:
        break;
    }
}

// Sets only the code and end; scanToken has set the start and adds the flags. For ".5" the first
// loop takes no digits and the fraction part does the work.
template <class C> void LEXER_T<C>::scanNumber(std::uint32_t start, Token& t) {
    std::uint32_t p = start;
    while (text::isDigit(at(p))) {
        ++p;
    }
    if (at(p) == C('.')) {
        C const n = at(p + 1);
        // "1.*2" is 1 .* 2 and "1..." is 1 and a continuation: such a dot is no decimal point.
        bool const operatorDot = n == C('*') || n == C('/') || n == C('\\') || n == C('^') ||
                                 n == C('\'') || n == C('.');
        if (!operatorDot) {
            ++p;
            while (text::isDigit(at(p))) {
                ++p;
            }
        }
    }
    if (at(p) == C('e') || at(p) == C('E')) {
        // Looks ahead with q so that p moves only when the exponent has a digit. For "1e+" p stays
        // on the 'e', which the word character test below then rejects as malformed.
        std::uint32_t q = p + 1;
        if (at(q) == C('+') || at(q) == C('-')) {
            ++q;
        }
        if (text::isDigit(at(q))) {
            p = q;
            while (text::isDigit(at(p))) {
                ++p;
            }
        }
    }
    t.code = tok_number;
    C const s = at(p);
    if (s == C('i') || s == C('j') || s == C('I') || s == C('J')) {
        t.code = tok_imaginary;
        ++p;
    }
    // A number may not run into a word. In "3if" the i is taken as the imaginary suffix, the f
    // remains, and the whole "3if" is reported.
    if (p < end_ && text::isWordChar(text_[p])) {
        std::uint32_t e = p;
        while (e < end_ && text::isWordChar(text_[e])) {
            ++e;
        }
        fail(t, ErrorKind::malformed_number, start, e);
        return;
    }
    t.end = p;
}

// Only the quote that opened the literal is special, and doubled it stands for itself. In 'it''s'
// the pair at offsets 3 and 4 is skipped together, the quote at 6 closes, and the end is 7. The
// token covers the raw text, with outer quotes and the doubled pair still in it.
template <class C> void LEXER_T<C>::scanQuoted(std::uint32_t start, C quote, Token& t) {
    std::uint32_t p = start + 1;
    for (;;) {
        if (p >= end_ || text::isLineEnd(text_[p])) {
            fail(t,
                 quote == C('"') ? ErrorKind::string_literal_not_closed
                                 : ErrorKind::character_literal_not_closed,
                 start, p);
            return;
        }
        if (text_[p] == quote) {
            if (at(p + 1) == quote) {
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        ++p;
    }
    t.code = quote == C('"') ? tok_string_literal : tok_character_literal;
    t.end = p;
}

// The member templates are defined only in this source, and the header declares these two
// instantiations extern. Another character type would need its own line here, or it would not
// link.
template class LEXER_T<char>;
template class LEXER_T<wchar_t>;
