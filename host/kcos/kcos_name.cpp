// kcos names: the process-wide table of interned names.
#include "kcos/kcos_name.hpp"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace kcos {

namespace {

struct NameTable {
    std::mutex lock;
    // Keys view the texts they map to.
    std::unordered_map<std::string_view, std::unique_ptr<std::string>> names;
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
    auto it = t.names.find(text);
    if (it == t.names.end()) {
        auto owned = std::make_unique<std::string>(text);
        std::string_view const key(*owned);
        it = t.names.emplace(key, std::move(owned)).first;
    }
    return it->second.get();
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
