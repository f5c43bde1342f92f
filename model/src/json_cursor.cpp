// Reference model internals: the outer JSON cursor.
#include "json_cursor.hpp"

#include <cstring>

namespace pxu_model {

namespace {

// Just the four characters JSON allows between tokens; std::isspace would also take vertical tabs
// and form feeds.
bool isSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Control characters and bytes from 0x7f up are described rather than quoted, so that no piece of
// a UTF-8 sequence gets into a message.
std::string shown(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
        return "a byte that is no JSON punctuation";
    }
    return std::string("'") + c + "'";
}

} // namespace

void JsonCursor::fail(std::size_t at, std::string what) const {
    throw JsonSyntaxError{at, std::move(what)};
}

char JsonCursor::peek() noexcept {
    while (pos_ < text_.size() && isSpace(text_[pos_])) {
        ++pos_;
    }
    return pos_ < text_.size() ? text_[pos_] : 0;
}

bool JsonCursor::take(char c) noexcept {
    // peek also returns 0 at the end of the text, so the position test keeps take(0) from moving
    // past it.
    if (peek() == c && pos_ < text_.size()) {
        ++pos_;
        return true;
    }
    return false;
}

void JsonCursor::expect(char c, char const* expected) {
    if (!take(c)) {
        fail(pos_, std::string("expected ") + expected + ", found " +
                       (pos_ < text_.size() ? shown(text_[pos_]) : "the end of the text"));
    }
}

std::size_t JsonCursor::textEnd(std::size_t open) const {
    std::size_t at = open + 1;
    for (;;) {
        // When the opening quote is the last byte, at equals the size: memchr then searches zero
        // bytes and the text counts as not closed.
        void const* q = std::memchr(text_.data() + at, '"', text_.size() - at);
        if (q == nullptr) {
            fail(open, "a text is not closed");
        }
        std::size_t const quote =
            static_cast<std::size_t>(static_cast<char const*>(q) - text_.data());
        // A quote closes the text unless it is escaped, which the run of backslashes right before
        // it decides: in "a\\" there are two, a pair, so the quote closes; in "a\"b" there is one,
        // so the search goes on behind that quote. The run is counted no further back than the
        // first character after the opening quote.
        std::size_t backslashes = 0;
        while (quote - backslashes > open + 1 && text_[quote - backslashes - 1] == '\\') {
            ++backslashes;
        }
        if (backslashes % 2 == 0) {
            return quote + 1;
        }
        at = quote + 1;
    }
}

std::string_view JsonCursor::rawText() {
    if (peek() != '"') {
        fail(pos_, std::string("expected a text, found ") +
                       (pos_ < text_.size() ? shown(text_[pos_]) : "the end of the text"));
    }
    std::size_t const open = pos_;
    pos_ = textEnd(open);
    // pos_ is past the closing quote, so both quotes come off the length: "ab" opened at 5 ends at
    // 9, and 9 - 5 - 2 = 2. The view points into the cursor's text.
    return text_.substr(open + 1, pos_ - open - 2);
}

std::size_t JsonCursor::skipValue(std::size_t enclosing) {
    char const first = peek();
    std::size_t const start = pos_;
    if (first == 0) {
        fail(pos_, "expected a value, found the end of the text");
    }
    if (first == '"') {
        pos_ = textEnd(pos_);
        return start;
    }
    if (first == '{' || first == '[') {
        // The closing brackets expected, innermost last (a stack in a text: no recursion).
        std::string closers;
        while (pos_ < text_.size()) {
            char const c = text_[pos_];
            // Texts are jumped over whole, so that brackets inside them do not count as structure.
            if (c == '"') {
                pos_ = textEnd(pos_);
                continue;
            }
            if (c == '{' || c == '[') {
                // Tested before the bracket is pushed: with enclosing 1 and a limit of 3, two
                // levels may open here (1 + 0, 1 + 1) and the third (1 + 2) is refused.
                if (enclosing + closers.size() >= maxDepth_) {
                    throw JsonSyntaxError{
                        pos_, "JSON nested deeper than " + std::to_string(maxDepth_) + " levels",
                        false};
                }
                closers += c == '{' ? '}' : ']';
            } else if (c == '}' || c == ']') {
                // closers is not empty here: the first character pushed one, and the loop returns
                // as soon as the last is popped.
                if (c != closers.back()) {
                    fail(pos_, std::string("expected '") + closers.back() + "', found " + shown(c));
                }
                closers.pop_back();
                if (closers.empty()) {
                    ++pos_;
                    return start;
                }
            }
            ++pos_;
        }
        fail(start, std::string("the ") + (first == '{' ? "object" : "list") + " is not closed");
    }
    // Without this test the loop below would take nothing and an empty value would pass as found.
    if (first == ',' || first == ']' || first == '}' || first == ':') {
        fail(pos_, "expected a value, found " + shown(first));
    }
    // A number or a literal: up to the next punctuation or white space.
    while (pos_ < text_.size() && !isSpace(text_[pos_]) &&
           std::strchr(",]}:[{\"", text_[pos_]) == nullptr) {
        // strchr also finds the terminating zero of its list, so a zero byte in the text ends the
        // value too.
        ++pos_;
    }
    return start;
}

} // namespace pxu_model
