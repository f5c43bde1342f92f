// Reference model internals: a model's whole text in one buffer with the zeroed padding the
// element parser reads past the end.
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

    std::string_view text() const noexcept { return {data_.get(), size_}; }
    // Makes room for at least n more bytes before the padding (keeps what is there) and
    // returns where they go; room() of them may be written, then commit() the count written.
    char* grow(std::size_t n);
    std::size_t room() const noexcept { return capacity_ - size_; }
    void commit(std::size_t n) noexcept { size_ += n; }
    // Zeroes the padding after the text; call once the text is complete.
    void finish();

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0; // bytes before the padding
};

// Reads a whole file ("-": standard input) into memory. ModelError naming it (display) when it is
// a directory or cannot be opened or read.
PaddedText readModelText(std::string const& path, std::string const& display);

} // namespace pxu_model
