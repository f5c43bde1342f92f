/// kps parser objects: a parser with its own lexer that turns one text into a parse tree.
/// @file
#pragma once

#include "kps/kps_lexer.hpp"
#include "kps/kps_tree.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

struct utMemoryContext;
struct utWarningContext;

/// A parser object over narrow (char) or wide (wchar_t, UTF-16 units) text. Made by create()
/// and ended by destroy(1); it owns the tree of its last parse. Its operations are virtual and
/// keep their places in the table of virtual operations (place 1 first): other components call
/// them by place, so new operations go at the end. Parse modes:
///   1  one expression          → root 21 (expression) over it;
///   3  top-level statements    → root 19 over 17 over groups (18) over statements.
/// host/kps/GRAMMAR.md gives the grammar and the shapes of the trees.
template <class C> class PARSER_T final {
public:
    using tree_type = _K_parse_tree_T<C>;
    using string_type = std::basic_string<C>;

    /// A new parser in host memory (utMalloc); null when memory is exhausted. The contexts
    /// are kept for the parser's life and may be null. End it with destroy(1).
    static PARSER_T* create(utMemoryContext* memory, utWarningContext* warnings) noexcept;

    /// Place 1. Ends the parser and its tree; with bit 0 of flags set also frees its memory
    /// (the normal form, destroy(1)); destroy(0) leaves the memory to whoever placed it.
    virtual void destroy(unsigned int flags) noexcept;
    /// Place 2. Parses the input in the mode (1 or 3). Returns the root of the tree, which the
    /// parser keeps until the next parse, set_input, clear or destroy; null when the text is
    /// refused (then error_position and error_message say why). May throw only what the
    /// comment callback throws.
    virtual tree_type* parse(int mode);
    /// Place 3. The tree of the last successful parse, or null.
    virtual tree_type* tree() const noexcept;
    /// Place 4. Drops the tree and the error.
    virtual void clear() noexcept;
    /// Places 5 and 6. Line (counted from the first line number given with the input) and
    /// column (from 1, in characters) of the last error; 0 when there is none.
    virtual std::uint32_t error_line() const noexcept;
    virtual std::uint32_t error_column() const noexcept;
    /// Place 7. The text to parse: length characters at text, ending early at its first null
    /// character. The parser reads the text in place during parse() (trees keep copies of
    /// their tokens), so it must stay unchanged until parse() returns. source_name, when not
    /// empty, prefixes error messages ("name: ..."); first_line is the number of the text's
    /// first line in messages (1 for a text of its own).
    virtual void set_input(C const* text, std::size_t length, string_type const& source_name,
                           int first_line) noexcept;
    /// Place 8. The number of characters parsed (the input up to its first null).
    virtual std::uint32_t input_length() const noexcept;
    /// Place 9. Offset in characters of the fault found by the last parse; 0 when none.
    virtual std::uint32_t error_position() const noexcept;
    /// Place 10. The last error's message (replaces message; empty when there is none) and its
    /// identifier ("korva:parser:UnexpectedToken"), written zero-terminated into identifier
    /// (capacity characters, cut to fit; nothing is written when capacity is 0). Throws
    /// std::bad_alloc when the message cannot be built.
    virtual void error_message(string_type& message, char* identifier, std::size_t capacity) const;

    /// The lexer, for its comment callback (set_comment_fcn). Its text is set by parse().
    LEXER_T<C>& lexer() noexcept { return lexer_; }
    /// The contexts given to create().
    utMemoryContext* memory_context() const noexcept { return memory_; }
    utWarningContext* warning_context() const noexcept { return warnings_; }

    /// The characters [start, end) of the input that a node of a tree covers (0, 0 for null).
    static void tree_span(tree_type const* node, std::uint32_t& start, std::uint32_t& end) noexcept;

    PARSER_T(PARSER_T const&) = delete;
    PARSER_T& operator=(PARSER_T const&) = delete;

private:
    /// Made only by create() and ended only by destroy().
    PARSER_T(utMemoryContext* memory, utWarningContext* warnings) noexcept;
    ~PARSER_T();

    LEXER_T<C> lexer_;
    utMemoryContext* memory_;
    utWarningContext* warnings_;
    C const* text_ = nullptr;
    std::size_t length_ = 0;
    C* source_ = nullptr; ///< host copy of the source name (null: none)
    std::size_t source_length_ = 0;
    bool source_failed_ = false; ///< the copy could not be made: the next parse fails
    int first_line_ = 1;
    tree_type* tree_ = nullptr;
    kps::ErrorT<C> error_;
    std::uint32_t error_line_ = 0;
    std::uint32_t error_column_ = 0;
};

extern template class PARSER_T<char>;
extern template class PARSER_T<wchar_t>;
