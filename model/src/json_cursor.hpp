// Reference model internals: a cursor over the root object of a JSON text and its lists.
//
// It hands each list element whole to the element parser: it finds where values end (brackets,
// texts and their escapes) and checks the punctuation between them; the element parser checks
// everything inside an element.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxu_model {

// A place in the text and what is wrong there; the reader turns it into "name:line:column".
struct JsonSyntaxError {
    std::size_t offset;
    std::string what;
    bool syntax = true; // false: well-formed so far, but past a limit
};

class JsonCursor {
public:
    // Values nested deeper than maxDepth (arrays and objects, counting the ones around them)
    // are refused.
    JsonCursor(std::string_view text, std::size_t maxDepth) : text_(text), maxDepth_(maxDepth) {}

    std::size_t offset() const noexcept { return pos_; }
    void seek(std::size_t offset) noexcept { pos_ = offset; }
    // Skips white space; returns the next character, or 0 at the end of the text.
    char peek() noexcept;
    // Skips white space and takes c when it is next; false otherwise.
    bool take(char c) noexcept;
    // Skips white space and takes c; throws JsonSyntaxError naming expected otherwise.
    void expect(char c, char const* expected);
    // Skips white space and one value inside enclosing arrays and objects; returns the offset of
    // its first byte (its end is offset()). Throws JsonSyntaxError when the text ends inside it,
    // its brackets do not match, it goes deeper than the limit, or no value starts there.
    std::size_t skipValue(std::size_t enclosing);
    // Skips white space and takes a text; returns its raw content between the quotes (escapes
    // left as they are). Throws JsonSyntaxError when no text starts there or it is not closed.
    std::string_view rawText();
    bool atEnd() noexcept { return peek() == 0; }

private:
    [[noreturn]] void fail(std::size_t at, std::string what) const;
    std::size_t textEnd(std::size_t open) const; // offset past the closing quote

    std::string_view text_;
    std::size_t maxDepth_;
    std::size_t pos_ = 0;
};

} // namespace pxu_model
