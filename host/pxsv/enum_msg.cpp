// pxsv enumeration texts: texts of identifiers from the catalogue, lookups in the pair table.
#include "pxsv/enum_msg.hpp"

#include "pxsv/message_text.hpp"

#include <stdexcept>

pxsvString pxsvStringOrID::toUString() const {
    return id_ != nullptr ? pxsvGetMessageFromMessageIDAsUString(*id_, true) : text_;
}

pxsvString EnumMsgIdPairs::text() const {
    return displayText_ != nullptr ? pxsvString(displayText_) : message_.toUString();
}

EnumMsgIds::EnumMsgIds(int count, EnumMsgIdPairs const* pairs, bool copyPairs)
    : count_(count), pairs_(pairs) {
    if (count < 0 || (count > 0 && pairs == nullptr)) {
        throw std::invalid_argument("EnumMsgIds: a table needs a count >= 0 and its pairs");
    }
    if (copyPairs && count > 0) {
        copies_.assign(pairs, pairs + count);
        pairs_ = copies_.data();
    }
}

EnumMsgIdPairs const* EnumMsgIds::findValue(int value) const noexcept {
    for (int i = 0; i < count_; ++i) {
        if (pairs_[i].value() == value) {
            return &pairs_[i];
        }
    }
    return nullptr;
}

EnumMsgIdPairs const* EnumMsgIds::findText(pxsvString const& text) const {
    for (int i = 0; i < count_; ++i) {
        if (pairs_[i].text() == text) {
            return &pairs_[i];
        }
    }
    return nullptr;
}
