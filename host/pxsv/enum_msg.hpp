/// pxsv enumeration texts: texts or message identifiers, and tables mapping enumeration values to
/// @file
// them.
#pragma once

#include "pxsv/message_id.hpp"
#include "pxsv/ustring.hpp"

#include <memory>
#include <vector>

/// Either a text or a shared message identifier. Copies share the identifier.
class pxsvStringOrID {
public:
    /// The empty text.
    pxsvStringOrID() = default;
    pxsvStringOrID(pxsvString text) : text_(std::move(text)) {}
    /// A null id is the empty text.
    pxsvStringOrID(std::shared_ptr<resource_core::BaseMsgID const> id) : id_(std::move(id)) {}

    bool isID() const noexcept { return id_ != nullptr; }
    /// The identifier, or null for a text.
    std::shared_ptr<resource_core::BaseMsgID const> const& id() const noexcept { return id_; }
    /// The text this stands for: the text itself, or the identifier's rendered catalogue text.
    /// Throws std::bad_alloc when memory is exhausted.
    pxsvString toUString() const;

private:
    pxsvString text_;
    std::shared_ptr<resource_core::BaseMsgID const> id_;
};

/// One enumeration value and its message. visibility 0 shows the value in lists of choices;
/// any other visibility hides it there (it still maps both ways). displayText, when not null,
/// is shown instead of the message text; description, when not null, is a longer explanation.
/// Both texts are referred to, not copied: they must outlive the pair (string literals, or null).
class EnumMsgIdPairs {
public:
    EnumMsgIdPairs(pxsvStringOrID message, int value, int visibility, wchar_t const* displayText,
                   wchar_t const* description)
        : message_(std::move(message)), value_(value), visibility_(visibility),
          displayText_(displayText), description_(description) {}

    pxsvStringOrID const& message() const noexcept { return message_; }
    int value() const noexcept { return value_; }
    int visibility() const noexcept { return visibility_; }
    bool visible() const noexcept { return visibility_ == 0; }
    wchar_t const* displayText() const noexcept { return displayText_; }
    wchar_t const* description() const noexcept { return description_; }
    /// The text shown for the value: displayText when set, else the message's text. Throws
    /// std::bad_alloc when memory is exhausted.
    pxsvString text() const;

private:
    pxsvStringOrID message_;
    int value_;
    int visibility_;
    wchar_t const* displayText_;
    wchar_t const* description_;
};

/// An enumeration's table of pairs. copyPairs true copies the pairs; false refers to the caller's
/// array of count pairs, which must then outlive this object (a static array defined before it).
/// A negative count or a null pairs array with a positive count throws std::invalid_argument;
/// copying throws std::bad_alloc when memory is exhausted.
class EnumMsgIds {
public:
    EnumMsgIds(int count, EnumMsgIdPairs const* pairs, bool copyPairs);
    EnumMsgIds(EnumMsgIds const&) = delete;
    EnumMsgIds& operator=(EnumMsgIds const&) = delete;

    int count() const noexcept { return count_; }
    /// Pair i (0 <= i < count()).
    EnumMsgIdPairs const& pair(int i) const noexcept { return pairs_[i]; }
    /// The first pair with that value, or null.
    EnumMsgIdPairs const* findValue(int value) const noexcept;
    /// The first pair whose text (EnumMsgIdPairs::text) equals text, or null. Throws
    /// std::bad_alloc when memory is exhausted.
    EnumMsgIdPairs const* findText(pxsvString const& text) const;

private:
    int count_;
    std::vector<EnumMsgIdPairs> copies_;
    EnumMsgIdPairs const* pairs_;
};
