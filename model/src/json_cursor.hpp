// Reference model internals: a cursor over the outer structure of a JSON text (the root object
// and its lists), which hands each list element whole to the element parser. It finds where
// values end (brackets, texts and their escapes) and checks the punctuation between them; the
// element parser checks everything inside an element.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxu_model {

// A place in the text and what is wrong there; the reader turns it into "name:line:column".
struct JsonSyntaxError {
    std::size_t offset;
    std::string what;
};

class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    std::size_t offset() const noexcept { return pos_; }
    void seek(std::size_t offset) noexcept { pos_ = offset; }
    // Skips white space; returns the next character, or 0 at the end of the text.
    char peek() noexcept;
    // Skips white space and takes c when it is next; false otherwise.
    bool take(char c) noexcept;
    // Skips white space and takes c; throws JsonSyntaxError naming expected otherwise.
    void expect(char c, char const* expected);
    // Skips white space and one value; returns the offset of its first byte (its end is
    // offset()). Throws JsonSyntaxError when the text ends inside it or no value starts there.
    std::size_t skipValue();
    // Skips white space and takes a text; returns its raw content between the quotes (escapes
    // left as they are). Throws JsonSyntaxError when no text starts there or it is not closed.
    std::string_view rawText();
    bool atEnd() noexcept { return peek() == 0; }

private:
    [[noreturn]] void fail(std::size_t at, std::string what) const;
    std::size_t textEnd(std::size_t open) const; // offset past the closing quote

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace pxu_model
