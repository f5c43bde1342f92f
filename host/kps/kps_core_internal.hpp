// kps parser core: the recursive-descent parser over LEXER_T tokens, with the tree builder
// (parse trees in host memory) and the span builder (top-level spans only) it reports to.
#pragma once

#include "kps/kps_lexer.hpp"
#include "kps/kps_text_internal.hpp"
#include "kps/kps_tree.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace kps::core {

// The allocation functions a run uses (the parser information record's, or the ut ones).
struct Allocator {
    void* (*allocate)(std::size_t);
    void* (*reallocate)(void*, std::size_t);
    void (*release)(void*);
};
Allocator hostAllocator() noexcept;

// Thrown inside a run when an allocation fails; the run reports ErrorKind::out_of_memory.
struct OutOfMemory {};
// Thrown inside a run after the parser recorded its error.
struct Stop {};

// A growable array of trivially copyable values in host memory.
template <class T> class PodVector {
public:
    explicit PodVector(Allocator const& a) noexcept : a_(a) {}
    PodVector(PodVector const&) = delete;
    PodVector& operator=(PodVector const&) = delete;
    ~PodVector() { a_.release(data_); }

    void push(T const& v) {
        if (size_ == capacity_) {
            grow();
        }
        data_[size_++] = v;
    }
    std::size_t size() const noexcept { return size_; }
    T* data() noexcept { return data_; }
    T& back() noexcept { return data_[size_ - 1]; }
    void shrinkBy(std::size_t n) noexcept { size_ -= n; }
    // Hands the block over (null when nothing was ever stored); the caller frees it.
    T* release() noexcept {
        T* d = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return d;
    }

private:
    void grow() {
        std::size_t const n = capacity_ == 0 ? 16 : capacity_ * 2;
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw OutOfMemory{};
        }
        void* p = a_.reallocate(data_, n * sizeof(T));
        if (p == nullptr) {
            throw OutOfMemory{};
        }
        data_ = static_cast<T*>(p);
        capacity_ = n;
    }

    Allocator a_;
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A finished tree is one block holding the root, plus the chunks holding all other nodes and
// the token texts. Deleting the tree frees the chunks and the block.
struct Chunk {
    Chunk* next;
    std::uint64_t align;
};
template <class C> struct TreeBlock {
    std::uint64_t magic;
    void (*release)(void*);
    Chunk* chunks;
    _K_parse_tree_T<C> root;
};
constexpr std::uint64_t kTreeMagic = 0x6b70735472656521ull;

template <class C> void freeChunks(Chunk* c, void (*release)(void*)) noexcept {
    while (c != nullptr) {
        Chunk* n = c->next;
        release(c);
        c = n;
    }
}

// Frees a tree built by TreeBuilder (null is ignored; a pointer to anything else is ignored
// too as long as it is readable, which is the caller's duty).
template <class C> void freeTree(_K_parse_tree_T<C>* root) noexcept {
    if (root == nullptr) {
        return;
    }
    auto* block = reinterpret_cast<TreeBlock<C>*>(reinterpret_cast<unsigned char*>(root) -
                                                  offsetof(TreeBlock<C>, root));
    if (block->magic != kTreeMagic) {
        return;
    }
    block->magic = 0;
    void (*release)(void*) = block->release;
    freeChunks<C>(block->chunks, release);
    release(block);
}

// Builds the tree bottom-up: a value stack of finished nodes; a rule with k children moves
// the top k into one contiguous run in a chunk and pushes the new node. Every node is copied
// once, so building is linear.
template <class C> class TreeBuilder {
public:
    using Node = _K_parse_tree_T<C>;

    TreeBuilder(Allocator const& a, C const* text) noexcept : a_(a), text_(text), stack_(a) {}
    TreeBuilder(TreeBuilder const&) = delete;
    TreeBuilder& operator=(TreeBuilder const&) = delete;
    ~TreeBuilder() { freeChunks<C>(chunks_, a_.release); }

    void token(Token const& t, std::uint16_t code) {
        std::uint32_t const n = t.end - t.start;
        C* s = allocate<C>(std::size_t{n} + 1, textLeft_, textNext_, textSize_);
        std::memcpy(s, text_ + t.start, n * sizeof(C));
        s[n] = C(0);
        Node x{};
        x.kind = node_token;
        x.u.text = s;
        x.v.text_length = n;
        x.start = t.start;
        x.end = t.end;
        x.token_code = code;
        stack_.push(x);
    }

    // A non-terminal over the top count nodes; one without children covers [pos, pos).
    void reduce(std::uint32_t code, std::uint32_t count, std::uint32_t pos = 0) {
        Node x{};
        x.kind = node_nonterminal;
        x.u.nt.code = code;
        x.u.nt.child_count = count;
        if (count > 0) {
            Node* run = allocate<Node>(count, nodeLeft_, nodeNext_, nodeSize_);
            Node const* top = stack_.data() + (stack_.size() - count);
            std::memcpy(static_cast<void*>(run), top, count * sizeof(Node));
            stack_.shrinkBy(count);
            x.v.first_child = run;
            x.start = run[0].start;
            x.end = run[count - 1].end;
        } else {
            x.v.first_child = nullptr;
            x.start = x.end = pos;
        }
        stack_.push(x);
    }

    void setTopCode(std::uint32_t code) noexcept { stack_.back().u.nt.code = code; }
    void statement(std::uint32_t, std::uint32_t) noexcept {}

    // The finished tree (the one node left on the stack); the caller owns it (freeTree).
    Node* finish() {
        auto* block = static_cast<TreeBlock<C>*>(a_.allocate(sizeof(TreeBlock<C>)));
        if (block == nullptr) {
            throw OutOfMemory{};
        }
        block->magic = kTreeMagic;
        block->release = a_.release;
        block->chunks = chunks_;
        block->root = stack_.back();
        chunks_ = nullptr;
        return &block->root;
    }

private:
    // count values of T from the current chunk of their kind, opening a new chunk (twice as
    // large as the last, up to 64 KiB of values, or larger for one big run) when needed.
    template <class T>
    T* allocate(std::size_t count, std::size_t& left, T*& next, std::size_t& lastSize) {
        if (left < count) {
            std::size_t size = lastSize == 0 ? 64 : lastSize * 2;
            if (size > 65536) {
                size = 65536;
            }
            if (size < count) {
                size = count;
            }
            if (size > (static_cast<std::size_t>(-1) - sizeof(Chunk)) / sizeof(T)) {
                throw OutOfMemory{};
            }
            auto* c = static_cast<Chunk*>(a_.allocate(sizeof(Chunk) + size * sizeof(T)));
            if (c == nullptr) {
                throw OutOfMemory{};
            }
            c->next = chunks_;
            chunks_ = c;
            next = reinterpret_cast<T*>(c + 1);
            left = size;
            lastSize = size;
        }
        T* p = next;
        next += count;
        left -= count;
        return p;
    }

    Allocator a_;
    C const* text_;
    PodVector<Node> stack_;
    Chunk* chunks_ = nullptr;
    Node* nodeNext_ = nullptr;
    std::size_t nodeLeft_ = 0;
    std::size_t nodeSize_ = 0;
    C* textNext_ = nullptr;
    std::size_t textLeft_ = 0;
    std::size_t textSize_ = 0;
};

// Builds nothing; keeps the spans of the top-level statements (offsets moved by base).
class SpanBuilder {
public:
    SpanBuilder(Allocator const& a, std::uint32_t base) noexcept
        : base_(base), starts_(a), lengths_(a) {}
    void token(Token const&, std::uint16_t) noexcept {}
    void reduce(std::uint32_t, std::uint32_t, std::uint32_t = 0) noexcept {}
    void setTopCode(std::uint32_t) noexcept {}
    void statement(std::uint32_t start, std::uint32_t end) {
        starts_.push(static_cast<std::int32_t>(base_ + start));
        lengths_.push(static_cast<std::int32_t>(end - start));
    }
    std::size_t count() const noexcept { return starts_.size(); }
    std::int32_t* releaseStarts() noexcept { return starts_.release(); }
    std::int32_t* releaseLengths() noexcept { return lengths_.release(); }
    PodVector<std::int32_t>& starts() noexcept { return starts_; }
    PodVector<std::int32_t>& lengths() noexcept { return lengths_; }

private:
    std::uint32_t base_;
    PodVector<std::int32_t> starts_;
    PodVector<std::int32_t> lengths_;
};

// Parse modes.
enum Mode : int { mode_expression = 1, mode_top_level = 3 };

// The grammar (host/kps/GRAMMAR.md), by recursive descent with precedence climbing; each opening
// bracket, function handle and prefix operator counts one nesting level, and more than
// kMaxNesting levels are refused, so the recursion depth stays bounded by a small multiple
// of kMaxNesting whatever the text.
template <class C, class B> class Parser {
public:
    Parser(LEXER_T<C>& lexer, B& builder) noexcept : lex_(lexer), b_(builder) {}

    // Parses the lexer's text in the mode; false with error() set when the text is refused.
    // Exceptions thrown by the comment callback pass through.
    bool run(int mode) {
        try {
            if (mode != mode_expression && mode != mode_top_level) {
                error_ = ErrorT<C>{};
                error_.kind = ErrorKind::invalid_mode;
                error_.number = static_cast<std::uint64_t>(static_cast<std::int64_t>(mode));
                return false;
            }
            advance();
            if (mode == mode_expression) {
                expressionInput();
            } else {
                topLevelInput();
            }
            return true;
        } catch (Stop const&) {
            return false;
        } catch (OutOfMemory const&) {
            error_ = ErrorT<C>{};
            error_.kind = ErrorKind::out_of_memory;
            error_.position = tok_.start;
            return false;
        }
    }

    ErrorT<C> const& error() const noexcept { return error_; }

private:
    enum Kind : std::uint8_t {
        k_other,
        k_name,      // a plain identifier
        k_reference, // indexing or field steps on a name
        k_targets,   // a one-row matrix of names, references and placeholders
        k_bad_list,  // another matrix (bad: where it stops being a target list)
    };
    struct Info {
        Kind kind;
        std::uint32_t start;
        std::uint32_t bad;
        std::uint32_t placeholders;
    };
    static Info other(std::uint32_t start) noexcept { return Info{k_other, start, start, 0}; }
    static Info reference(Info const& base) noexcept {
        bool const ok = base.kind == k_name || base.kind == k_reference;
        return Info{ok ? k_reference : k_other, base.start, base.start, 0};
    }
    static bool assignable(Info const& i) noexcept {
        return i.kind == k_name || i.kind == k_reference;
    }

    [[noreturn]] void failAt(ErrorKind kind, std::uint32_t start, std::uint32_t end,
                             std::uint64_t number = 0) {
        error_ = ErrorT<C>{};
        error_.kind = kind;
        error_.position = start;
        error_.number = number;
        if (end > start) {
            text::setSnippet(error_, lex_.text() + start, end - start);
        }
        throw Stop{};
    }
    [[noreturn]] void unexpected(Token const& t) {
        switch (t.code) {
        case tok_end_of_input:
            failAt(ErrorKind::incomplete, t.start, t.start);
        case tok_line_end:
            failAt(ErrorKind::unexpected_line_end, t.start, t.start);
        case tok_error:
            error_ = lex_.error();
            throw Stop{};
        default:
            failAt(ErrorKind::unexpected_token, t.start, t.end);
        }
    }

    void advance() {
        last_end_ = tok_.end;
        if (has_peek_) {
            tok_ = peek_;
            has_peek_ = false;
        } else {
            lex_.next(tok_);
        }
    }
    Token const& peek() {
        if (!has_peek_) {
            lex_.next(peek_);
            has_peek_ = true;
        }
        return peek_;
    }
    void shift() { shift(tok_.code); }
    void shift(std::uint16_t code) {
        b_.token(tok_, code);
        advance();
    }
    void expect(std::uint16_t code) {
        if (tok_.code != code) {
            unexpected(tok_);
        }
        shift();
    }
    bool is(std::uint16_t code) const noexcept { return tok_.code == code; }
    bool rowEnd(std::uint16_t closer) const noexcept {
        return is(tok_semicolon) || is(tok_line_end) || is(closer);
    }
    bool statementEnd() const noexcept {
        return is(tok_semicolon) || is(tok_line_end) || is(tok_end_of_input);
    }
    void enter() {
        if (++depth_ > kMaxNesting) {
            failAt(ErrorKind::nesting_too_deep, tok_.start, tok_.end, kMaxNesting);
        }
    }
    void leave() noexcept { --depth_; }

    static bool isPrefix(std::uint16_t code) noexcept {
        return code == tok_plus || code == tok_minus || code == tok_not || code == tok_not_bang;
    }
    // Binary levels from the loosest: 0 ||, 1 &&, 2 |, 3 &, 4 comparisons, 5 ranges, 6 + -,
    // 7 * / \ .* ./ .\ ; -1 for a token that is no binary operator.
    static int levelOf(std::uint16_t code) noexcept {
        switch (code) {
        case tok_oror:
            return 0;
        case tok_andand:
            return 1;
        case tok_or:
            return 2;
        case tok_and:
            return 3;
        case tok_eq:
        case tok_ne:
        case tok_ne_bang:
        case tok_lt:
        case tok_le:
        case tok_gt:
        case tok_ge:
            return 4;
        case tok_colon:
            return 5;
        case tok_plus:
        case tok_minus:
            return 6;
        case tok_mul:
        case tok_div:
        case tok_ldiv:
        case tok_emul:
        case tok_ediv:
        case tok_eldiv:
            return 7;
        default:
            return -1;
        }
    }
    static constexpr std::uint32_t kLevelCodes[8] = {
        nt_oror, nt_andand, nt_or, nt_and, nt_comparison, nt_range, nt_additive, nt_multiplicative};

    Info expr() { return binary(0); }

    // Precedence climbing: operators of level minLevel or tighter, each left-associative.
    // A range takes operands of the levels above it: a:b, or a:step:b; a further colon
    // starts a range over the one before.
    Info binary(int minLevel) {
        Info lhs = unary();
        for (;;) {
            int const level = levelOf(tok_.code);
            if (level < minLevel || tok_.has(flag_element_break)) {
                return lhs;
            }
            shift();
            binary(level + 1);
            std::uint32_t n = 3;
            if (level == 5 && is(tok_colon)) {
                shift();
                binary(6);
                n = 5;
            }
            b_.reduce(kLevelCodes[level], n);
            lhs = other(lhs.start);
        }
    }

    Info unary() {
        if (isPrefix(tok_.code)) {
            std::uint32_t const start = tok_.start;
            enter();
            shift();
            unary();
            b_.reduce(nt_unary, 2);
            leave();
            return other(start);
        }
        return power();
    }

    // Powers associate to the left; an exponent may carry prefix operators (2^-1).
    Info power() {
        Info lhs = postfix();
        while (is(tok_pow) || is(tok_epow)) {
            shift();
            exponent();
            b_.reduce(nt_power, 3);
            lhs = other(lhs.start);
        }
        return lhs;
    }
    void exponent() {
        if (isPrefix(tok_.code)) {
            enter();
            shift();
            exponent();
            b_.reduce(nt_unary, 2);
            leave();
            return;
        }
        postfix();
    }

    Info postfix() {
        Info info = primary();
        for (;;) {
            switch (tok_.code) {
            case tok_lparen:
            case tok_lbrace: {
                if (tok_.has(flag_element_break)) {
                    return info;
                }
                std::uint16_t const closer = is(tok_lparen) ? tok_rparen : tok_rbrace;
                enter();
                shift();
                std::uint32_t const n = arguments(closer);
                expect(closer);
                leave();
                b_.reduce(nt_index, 3 + n);
                info = reference(info);
                break;
            }
            case tok_dot:
                shift();
                if (is(tok_identifier) || is(tok_end) || is(tok_keyword)) {
                    shift(tok_identifier); // any word names a field
                    b_.reduce(nt_field_reference, 3);
                } else if (is(tok_lparen)) {
                    enter();
                    shift();
                    bool const saved = inIndex_;
                    inIndex_ = false;
                    expr();
                    inIndex_ = saved;
                    expect(tok_rparen);
                    leave();
                    b_.reduce(nt_dynamic_field_reference, 5);
                } else {
                    unexpected(tok_);
                }
                info = reference(info);
                break;
            case tok_ctranspose:
            case tok_transpose:
                shift();
                b_.reduce(nt_transpose, 2);
                info = other(info.start);
                break;
            default:
                return info;
            }
        }
    }

    // Index arguments up to the closer (not consumed): expressions, or a lone ':'. "end"
    // may appear in them.
    std::uint32_t arguments(std::uint16_t closer) {
        bool const saved = inIndex_;
        inIndex_ = true;
        std::uint32_t n = 0;
        if (!is(closer)) {
            for (;;) {
                if (is(tok_colon) && (peek().code == tok_comma || peek().code == closer)) {
                    shift();
                } else {
                    expr();
                }
                ++n;
                if (is(tok_comma)) {
                    advance();
                    continue;
                }
                if (is(closer)) {
                    break;
                }
                unexpected(tok_);
            }
        }
        inIndex_ = saved;
        return n;
    }

    Info primary() {
        Token const t = tok_;
        switch (t.code) {
        case tok_identifier:
            shift();
            return Info{k_name, t.start, t.start, 0};
        case tok_number:
        case tok_imaginary:
        case tok_character_literal:
        case tok_string_literal:
            shift();
            return other(t.start);
        case tok_end:
            if (!inIndex_) {
                unexpected(t);
            }
            shift();
            return other(t.start);
        case tok_lparen:
            enter();
            shift();
            expr();
            expect(tok_rparen);
            leave();
            b_.reduce(nt_parenthesized, 3);
            return other(t.start);
        case tok_lbracket:
            return matrix(nt_matrix, tok_rbracket);
        case tok_lbrace:
            return matrix(nt_cell_array, tok_rbrace);
        case tok_at:
            return handle();
        default:
            unexpected(t);
        }
    }

    // Rows split by ';' or line ends, elements by ',' or by a blank before a token that
    // begins an operand (the lexer's element break). Empty rows are dropped. In a matrix, '~'
    // alone is a placeholder target; it is refused unless the matrix is assigned to.
    Info matrix(std::uint32_t code, std::uint16_t closer) {
        std::uint32_t const start = tok_.start;
        enter();
        shift();
        std::uint32_t rows = 0;
        std::uint32_t placeholders = 0;
        bool usable = true;
        std::uint32_t bad = start;
        for (;;) {
            while (is(tok_semicolon) || is(tok_line_end)) {
                advance();
            }
            if (is(closer)) {
                break;
            }
            std::uint32_t const rowStart = tok_.start;
            std::uint32_t elements = 0;
            for (;;) {
                bool placeholder = false;
                if (code == nt_matrix && (is(tok_not) || is(tok_not_bang))) {
                    Token const& n = peek();
                    if (n.code == tok_comma || n.code == closer) {
                        if (pending_.kind == ErrorKind::none) {
                            pending_ = ErrorT<C>{};
                            pending_.kind = ErrorKind::unexpected_token;
                            pending_.position = n.start;
                            text::setSnippet(pending_, lex_.text() + n.start, n.end - n.start);
                        }
                        ++seen_;
                        ++placeholders;
                        placeholder = true;
                        shift();
                    }
                }
                if (!placeholder) {
                    Info const e = expr();
                    if (usable && !assignable(e)) {
                        usable = false;
                        bad = e.start;
                    }
                }
                ++elements;
                if (is(tok_comma)) {
                    advance();
                    if (rowEnd(closer)) {
                        break;
                    }
                    continue;
                }
                if (tok_.has(flag_element_break)) {
                    continue;
                }
                if (rowEnd(closer)) {
                    break;
                }
                unexpected(tok_);
            }
            b_.reduce(nt_row, elements, rowStart);
            ++rows;
        }
        shift();
        leave();
        b_.reduce(code, 2 + rows);
        if (code != nt_matrix) {
            return other(start);
        }
        if (usable && rows != 1) {
            usable = false;
            bad = start;
        }
        return usable ? Info{k_targets, start, start, placeholders}
                      : Info{k_bad_list, start, bad, 0};
    }

    // @name, @name.name..., or @(parameters) body.
    Info handle() {
        std::uint32_t const start = tok_.start;
        if (peek().code == tok_identifier) {
            shift();
            shift();
            std::uint32_t n = 2;
            while (is(tok_dot) && peek().code == tok_identifier) {
                shift();
                shift();
                n += 2;
            }
            b_.reduce(nt_function_handle, n);
            return other(start);
        }
        if (peek().code != tok_lparen) {
            advance();
            unexpected(tok_);
        }
        enter();
        shift();
        shift();
        std::uint32_t n = 2;
        if (!is(tok_rparen)) {
            for (;;) {
                if (!is(tok_identifier)) {
                    unexpected(tok_);
                }
                shift();
                ++n;
                if (!is(tok_comma)) {
                    break;
                }
                advance();
            }
        }
        expect(tok_rparen);
        b_.reduce(nt_parameter_list, n);
        bool const saved = inIndex_;
        inIndex_ = false;
        expr();
        inIndex_ = saved;
        leave();
        b_.reduce(nt_anonymous_function, 3);
        return other(start);
    }

    // An expression, or an assignment to a name, a reference or a target list.
    void statement() {
        std::uint32_t const start = tok_.start;
        pending_ = ErrorT<C>{};
        seen_ = 0;
        Info const lhs = expr();
        if (is(tok_assign)) {
            if (lhs.kind == k_targets) {
                b_.setTopCode(nt_target_list);
                if (seen_ == lhs.placeholders) {
                    pending_ = ErrorT<C>{};
                }
            } else if (!assignable(lhs)) {
                failAt(ErrorKind::invalid_target, lhs.kind == k_bad_list ? lhs.bad : lhs.start,
                       lhs.start);
            }
            shift();
            expr();
            b_.reduce(nt_assignment, 3);
        }
        refusePlaceholders();
        b_.statement(start, last_end_);
    }
    void refusePlaceholders() {
        if (pending_.kind != ErrorKind::none) {
            error_ = pending_;
            throw Stop{};
        }
    }

    // Mode 1: one expression, with line ends and comments around it; a code 21 root.
    void expressionInput() {
        while (is(tok_line_end)) {
            advance();
        }
        pending_ = ErrorT<C>{};
        expr();
        while (is(tok_line_end)) {
            advance();
        }
        if (!is(tok_end_of_input)) {
            unexpected(tok_);
        }
        refusePlaceholders();
        b_.reduce(nt_expression, 1);
    }

    // Mode 3: groups of statements; a group ends at ';', a line end or the end of the text,
    // its statements are split by ','. Root 19 over 17 over the groups (code 18).
    void topLevelInput() {
        std::uint32_t groups = 0;
        for (;;) {
            while (is(tok_semicolon) || is(tok_line_end)) {
                advance();
            }
            if (is(tok_end_of_input)) {
                break;
            }
            std::uint32_t n = 0;
            for (;;) {
                statement();
                ++n;
                if (!is(tok_comma)) {
                    break;
                }
                advance();
                if (statementEnd()) {
                    break;
                }
            }
            if (!statementEnd()) {
                unexpected(tok_);
            }
            b_.reduce(nt_top_level_group, n);
            ++groups;
        }
        b_.reduce(nt_top_level_list, groups, tok_.start);
        b_.reduce(nt_top_level_input, 1);
    }

    LEXER_T<C>& lex_;
    B& b_;
    Token tok_;
    Token peek_;
    bool has_peek_ = false;
    std::uint32_t last_end_ = 0;
    std::uint32_t depth_ = 0;
    bool inIndex_ = false;
    std::uint32_t seen_ = 0;
    ErrorT<C> error_;
    ErrorT<C> pending_;
};

// The message identifier text and the English message of an error, at a line and column.
struct RenderedError {
    std::string identifier;
    std::string message;
};
template <class C>
RenderedError renderError(ErrorT<C> const& e, std::uint32_t line, std::uint32_t column);

} // namespace kps::core
