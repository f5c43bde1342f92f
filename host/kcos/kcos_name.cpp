// kcos names: the process-wide table of interned names.
#include "kcos/kcos_name.hpp"

#include <mutex>
#include <unordered_set>

namespace kcos {

namespace {

struct NameTable {
    std::mutex lock;
    std::unordered_set<std::string> names;
};

// Never destroyed: ids made by static objects stay valid until the process ends.
NameTable& table() {
    static NameTable* const instance = new NameTable;
    return *instance;
}

// The empty name is not in the table, so the default id never allocates.
std::string const* emptyName() noexcept {
    static std::string const empty;
    return &empty;
}

std::string const* intern(std::string_view text) {
    if (text.empty()) {
        return emptyName();
    }
    NameTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return &*t.names.emplace(text).first;
}

} // namespace

COSNameID::COSNameID() noexcept : text_(emptyName()) {}

COSNameID::COSNameID(char const* text)
    : text_(text == nullptr ? emptyName() : intern(std::string_view(text))) {}

COSNameID::COSNameID(std::string_view text) : text_(intern(text)) {}

COSNameID anyTypeName() {
    static COSNameID const any("any");
    return any;
}

} // namespace kcos
