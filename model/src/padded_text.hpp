// Reference model internals: a model's whole text, in a buffer or mapped, with zeroed padding.
//
// The element parser reads up to PaddedText::kPadding bytes past the end of what it parses.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace pxu_model {

class PaddedText {
public:
    static constexpr std::size_t kPadding = 64; // the element parser's SIMDJSON_PADDING
    PaddedText() = default;
    // A copy of text (std::bad_alloc when memory is exhausted).
    explicit PaddedText(std::string_view text);
    ~PaddedText();
    PaddedText(PaddedText&& other) noexcept;
    PaddedText& operator=(PaddedText&& other) noexcept;
    PaddedText(PaddedText const&) = delete;

    std::string_view text() const noexcept { return {mapped_ ? mapped_ : data_.get(), size_}; }
    // Makes room for at least n more bytes before the padding (keeps what is there) and
    // returns where they go; room() of them may be written, then commit() the count written.
    char* grow(std::size_t n);
    std::size_t room() const noexcept { return capacity_ - size_; }
    void commit(std::size_t n) noexcept { size_ += n; }
    // Zeroes the padding after the text; call once the text is complete.
    void finish();
    // Maps the regular file open on fd of size bytes (read-only, private) with zeroed padding
    // after it; false when the system refuses (the caller then reads it).
    bool map(int fd, std::size_t size);
    // The reader is done with the bytes before offset for now: a mapped text gives their pages
    // back (they are read from the file again if they are needed), a buffer keeps them.
    void release(std::size_t offset) noexcept;
    // The offset of the first byte among the first n that is a NUL or starts no UTF-8
    // character (the host's rules: no overlong forms, surrogates or values above U+10FFFF), or
    // npos; a mapped text is checked a few MiB at a time, each given back when checked.
    std::size_t findBadByte(std::size_t n) noexcept;

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // bytes before the padding
    char* mapped_ = nullptr;   // the mapping, when the text is mapped
    std::size_t mappedLength_ = 0;
    std::size_t released_ = 0; // bytes of the mapping given back
};

// A whole file ("-": standard input): a regular file is mapped, anything else read into memory
// and refused (ModelInputError) as soon as it holds a NUL or more than maxBytes bytes (0: no
// limit). ModelError naming it (display) when it is a directory or cannot be opened or read.
PaddedText readModelText(std::string const& path, std::string const& display, std::size_t maxBytes);

// The text is text: no NUL, only UTF-8, within maxBytes (0: no limit; what fits under it is
// checked first). ModelInputError naming it (name) and the byte offset otherwise.
void refuseBadText(PaddedText& text, std::string const& name, std::size_t maxBytes);

} // namespace pxu_model
