// kps parser objects, the non-terminal names and the error messages shared by all parsers.
#include "kps/kps_parser.hpp"
#include "kps/kps_core_internal.hpp"

#include "fl/utf_internal.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_alloc.hpp"

#include <cstdio>
#include <new>

using namespace kps;

namespace {

// Keeps the code and the name of each grammar row and drops the enumerator, so X(82,
// nt_field_reference, "field_reference") becomes {82, "field_reference"}. The NonTerminal enum
// expands the same list, so a row added there reaches both.
#define KPS_NT_ROW(code, name, text) {code, text},
struct NameRow {
    unsigned int code;
    char const* name;
};
constexpr NameRow kNonTerminalNames[] = {KPS_NONTERMINALS(KPS_NT_ROW)};
#undef KPS_NT_ROW

// The character of an invalid-character message: 'c' for printable ASCII, U+XXXX for another
// code point (a surrogate pair decoded, and a wide unit that holds a whole code point above
// U+FFFF), 0xXX for a stray byte or unit with its whole value.
std::string characterArg(std::uint64_t value) {
    char buf[24];
    // The mark is bit 32, above every code point, so the low 32 bits still hold the whole unit. A
    // stray byte 0xE9 gives "0xE9", while a wide unit 0x1F600 gives "U+1F600".
    if ((value & text::kIllFormed) != 0) {
        auto const unit = static_cast<std::uint32_t>(value & 0xffffffffu);
        std::snprintf(buf, sizeof buf, unit > 0xffffu && unit <= 0x10ffffu ? "U+%04X" : "0x%02X",
                      static_cast<unsigned>(unit));
    } else if (value > 0x20 && value < 0x7f) {
        std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(value));
    } else {
        // Space and control characters come here too, since quoting them would show nothing
        // useful: a tab gives "U+0009".
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(value));
    }
    return buf;
}

template <class T> core::RenderedError rendered(T const& id) {
    return core::RenderedError{id.text(), id.renderedMessage()};
}

} // namespace

char const* kps_K_non_terminal_name(unsigned int code) {
    // A search rather than an index, because the codes have a gap: they run from 1 to 24 and then
    // from 82 to 84.
    for (NameRow const& r : kNonTerminalNames) {
        if (r.code == code) {
            return r.name;
        }
    }
    return "";
}

namespace kps::core {

Allocator hostAllocator() noexcept {
    return Allocator{&utMalloc, &utRealloc, &utFree};
}

// Turns an error record into an identifier and a UTF-8 message. The caller passes line and column
// because the record holds only an offset. The meaning of e.number depends on the kind: a
// character value, a nesting figure, a text length or a mode.
template <class C>
RenderedError renderError(ErrorT<C> const& e, std::uint32_t line, std::uint32_t column) {
    std::string snippet = text::snippetUtf8(e.text, e.text_length);
    // Added after the conversion, so the dots are plain UTF-8 for narrow and wide text alike.
    if (e.text_cut) {
        snippet += "...";
    }
    namespace m = korva::parser;
    switch (e.kind) {
    case ErrorKind::none:
        return RenderedError{};
    case ErrorKind::unexpected_token:
        return rendered(m::UnexpectedToken(line, column, snippet));
    case ErrorKind::unexpected_line_end:
        return rendered(m::UnexpectedLineEnd(line, column));
    case ErrorKind::incomplete:
        return rendered(m::IncompleteExpression(line, column));
    case ErrorKind::character_literal_not_closed:
        return rendered(m::CharacterLiteralNotClosed(line, column));
    case ErrorKind::string_literal_not_closed:
        return rendered(m::StringLiteralNotClosed(line, column));
    case ErrorKind::block_comment_not_closed:
        return rendered(m::BlockCommentNotClosed(line, column));
    case ErrorKind::invalid_character:
        return rendered(m::InvalidCharacter(line, column, characterArg(e.number)));
    case ErrorKind::malformed_number:
        return rendered(m::MalformedNumber(line, column, snippet));
    case ErrorKind::nesting_too_deep:
        return rendered(m::NestingTooDeep(line, column, e.number));
    case ErrorKind::invalid_target:
        return rendered(m::InvalidTarget(line, column));
    case ErrorKind::text_too_long:
        return rendered(m::TextTooLong(e.number, kMaxTextLength));
    case ErrorKind::interrupted:
        return rendered(m::ParseInterrupted(line, column));
    case ErrorKind::invalid_mode:
        // Read back as signed, so a stored value of 2^64 - 1 is passed on as -1.
        return rendered(m::InvalidParseMode(static_cast<std::int64_t>(e.number)));
    case ErrorKind::out_of_memory:
        return rendered(korva::services::OutOfMemory());
    }
    return RenderedError{};
}

// The template's body is visible only in this source, so other sources can link only to the two
// character types instantiated here.
template RenderedError renderError(ErrorT<char> const&, std::uint32_t, std::uint32_t);
template RenderedError renderError(ErrorT<wchar_t> const&, std::uint32_t, std::uint32_t);

} // namespace kps::core

template <class C>
PARSER_T<C>::PARSER_T(utMemoryContext* memory, utWarningContext* warnings) noexcept
    : memory_(memory), warnings_(warnings) {}

// Frees the tree and the copied source name. The input text belongs to the caller and is left
// alone.
template <class C> PARSER_T<C>::~PARSER_T() {
    clear();
    utFree(source_);
}

template <class C>
PARSER_T<C>* PARSER_T<C>::create(utMemoryContext* memory, utWarningContext* warnings) noexcept {
    // Raw host memory with placement new, so the object must be ended by destroy(), which pairs
    // the destructor with utFree; a plain delete would not match.
    void* p = utMalloc(sizeof(PARSER_T));
    return p == nullptr ? nullptr : new (p) PARSER_T(memory, warnings);
}

template <class C> void PARSER_T<C>::destroy(unsigned int flags) noexcept {
    this->~PARSER_T();
    // Only bit 0 counts: 1 and 3 free the memory, 0 and 2 do not. No member may be touched here,
    // as the destructor has already run.
    if ((flags & 1u) != 0) {
        utFree(this);
    }
}

template <class C> void PARSER_T<C>::clear() noexcept {
    core::freeTree(tree_);
    // Nulled at once, so that a second clear() or the destructor cannot free the same tree twice.
    tree_ = nullptr;
    error_ = ErrorT<C>{};
    error_line_ = error_column_ = 0;
}

template <class C>
void PARSER_T<C>::set_input(C const* text, std::size_t length, string_type const& source_name,
                            int first_line) noexcept {
    clear();
    text_ = text;
    length_ = text == nullptr ? 0 : length;
    first_line_ = first_line;
    utFree(source_);
    // Reset before the new copy is tried, so a failed allocation leaves no pointer to the freed
    // name.
    source_ = nullptr;
    source_length_ = 0;
    source_failed_ = false;
    if (!source_name.empty()) {
        // The bound keeps (size + 1) * sizeof(C) from wrapping round to a small allocation; a
        // longer name is handled like exhausted memory.
        void* p = source_name.size() < static_cast<std::size_t>(-1) / sizeof(C) - 1
                      ? utMalloc((source_name.size() + 1) * sizeof(C))
                      : nullptr;
        if (p == nullptr) {
            // This function returns nothing and may not throw, so the failure is kept for parse(),
            // which reports it as out_of_memory. The next set_input() clears it.
            source_failed_ = true;
        } else {
            source_ = static_cast<C*>(p);
            source_name.copy(source_, source_name.size());
            source_[source_name.size()] = C(0);
            source_length_ = source_name.size();
        }
    }
    lexer_.reset(text_, length_);
}

template <class C> _K_parse_tree_T<C>* PARSER_T<C>::parse(int mode) {
    clear();
    // Rewinds the lexer, so parse() can run again on the same input, for instance in the other
    // mode.
    lexer_.reset(text_, length_);
    bool ok = false;
    if (source_failed_) {
        error_.kind = ErrorKind::out_of_memory;
    } else {
        core::TreeBuilder<C> builder(core::hostAllocator(), lexer_.text());
        core::Parser<C, core::TreeBuilder<C>> parser(lexer_, builder);
        ok = parser.run(mode);
        if (ok) {
            // The grammar has accepted the text by now, but finishing the tree can still run out
            // of memory. The exception becomes an ordinary error placed at the end of the text,
            // and tree_ stays null.
            try {
                tree_ = builder.finish();
            } catch (core::OutOfMemory const&) {
                ok = false;
                error_.kind = ErrorKind::out_of_memory;
                error_.position = lexer_.length();
            }
        } else {
            error_ = parser.error();
        }
    }
    if (!ok) {
        std::uint32_t line = 0;
        text::locate(lexer_.text(), error_.position, line, error_column_);
        error_line_ = static_cast<std::uint32_t>(static_cast<std::int64_t>(line) - 1 + first_line_);
        return nullptr;
    }
    return tree_;
}

template <class C> _K_parse_tree_T<C>* PARSER_T<C>::tree() const noexcept {
    return tree_;
}

template <class C> std::uint32_t PARSER_T<C>::error_line() const noexcept {
    return error_line_;
}

template <class C> std::uint32_t PARSER_T<C>::error_column() const noexcept {
    return error_column_;
}

template <class C> std::uint32_t PARSER_T<C>::input_length() const noexcept {
    return lexer_.length();
}

template <class C> std::uint32_t PARSER_T<C>::error_position() const noexcept {
    return error_.position;
}

template <class C>
void PARSER_T<C>::error_message(string_type& message, char* identifier,
                                std::size_t capacity) const {
    core::RenderedError r = core::renderError(error_, error_line_, error_column_);
    if (capacity > 0 && identifier != nullptr) {
        // Leaves room for the terminating zero: with capacity 8, a 30-character identifier is cut
        // to 7 and the zero goes to index 7.
        std::size_t const n = r.identifier.size() < capacity ? r.identifier.size() : capacity - 1;
        r.identifier.copy(identifier, n);
        identifier[n] = 0;
    }
    // Built apart and moved in at the end, so an exception on the way leaves the caller's message
    // unchanged.
    string_type m;
    if (error_.kind != ErrorKind::none && source_ != nullptr) {
        m.assign(source_, source_length_);
        m += C(':');
        m += C(' ');
    }
    if constexpr (sizeof(C) == 1) {
        // Rendered messages are UTF-8, which narrow text takes as it is; wide text needs the
        // conversion below.
        m += r.message;
    } else {
        m += fl::utf::utf8ToUtf16(r.message);
    }
    message = std::move(m);
}

template <class C>
void PARSER_T<C>::tree_span(tree_type const* node, std::uint32_t& start,
                            std::uint32_t& end) noexcept {
    start = node == nullptr ? 0 : node->start;
    end = node == nullptr ? 0 : node->end;
}

template class PARSER_T<char>;
template class PARSER_T<wchar_t>;
