/// kcos names: interned class, package, type and property names (COSNameID) and their text.
/// @file
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace kcos {

/// An interned name: two ids are equal exactly when their texts are (case-sensitive), and
/// comparing or copying an id costs one pointer. Names live for the whole process (the table
/// only grows). Any thread may make ids; the table is locked.
class COSNameID {
public:
    /// The empty name.
    COSNameID() noexcept;
    /// The id of text (UTF-8; null gives the empty name). Interning a new text may throw
    /// std::bad_alloc.
    explicit COSNameID(char const* text);
    explicit COSNameID(std::string_view text);

    /// The text, zero-terminated; valid for the whole process.
    char const* c_str() const noexcept { return text_->c_str(); }
    std::string const& str() const noexcept { return *text_; }
    bool empty() const noexcept { return text_->empty(); }

    friend bool operator==(COSNameID a, COSNameID b) noexcept { return a.text_ == b.text_; }
    friend bool operator!=(COSNameID a, COSNameID b) noexcept { return a.text_ != b.text_; }
    /// Identity of the interned text (for hashing).
    void const* identity() const noexcept { return text_; }

private:
    std::string const* text_;
};

/// The text of a name id as a string value of its own (a copy: it may throw std::bad_alloc).
class COSString {
public:
    explicit COSString(COSNameID id) : text_(id.str()) {}
    char const* c_str() const noexcept { return text_.c_str(); }
    std::string const& str() const noexcept { return text_; }
    std::size_t length() const noexcept { return text_.size(); }

private:
    std::string text_;
};

/// The id of the "any" type, the source type of the repository's value conversions.
COSNameID anyTypeName();

} // namespace kcos

template <> struct std::hash<kcos::COSNameID> {
    std::size_t operator()(kcos::COSNameID id) const noexcept {
        return std::hash<void const*>()(id.identity());
    }
};
