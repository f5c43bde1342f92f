// pxsv message identifiers and the catalogue lookup over the rows of messages.def.
#include "pxsv/message_id.hpp"

#include "fl/utf_internal.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/message_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

struct Row {
    std::string_view component;
    std::string_view group;
    std::string_view key;
    int arity;
    char const* text;
};

constexpr Row kRows[] = {
#define PXSV_MESSAGE(component, group, key, arity, text) {#component, #group, #key, arity, text},
#include "pxsv/messages.def"
#undef PXSV_MESSAGE
};

auto orderKey(Row const* r) {
    return std::tie(r->component, r->group, r->key);
}

// The rows sorted by (component, group, key), built once on first use.
std::vector<Row const*> const& sortedRows() {
    static std::vector<Row const*> const rows = [] {
        std::vector<Row const*> v;
        v.reserve(std::size(kRows));
        for (Row const& r : kRows) {
            v.push_back(&r);
        }
        std::sort(v.begin(), v.end(),
                  [](Row const* a, Row const* b) { return orderKey(a) < orderKey(b); });
        return v;
    }();
    return rows;
}

// Index of the placeholder "{digits}" at text[i] and its length, or false when there is none.
bool placeholderAt(std::string_view text, std::size_t i, std::size_t& index, std::size_t& length) {
    constexpr std::size_t kMaxDigits = 9; // keeps the index far from overflow
    if (text[i] != '{') {
        return false;
    }
    std::size_t j = i + 1;
    std::size_t value = 0;
    while (j < text.size() && j - i - 1 < kMaxDigits && text[j] >= '0' && text[j] <= '9') {
        value = value * 10 + static_cast<std::size_t>(text[j] - '0');
        ++j;
    }
    if (j == i + 1 || j >= text.size() || text[j] != '}') {
        return false;
    }
    index = value;
    length = j + 1 - i;
    return true;
}

} // namespace

namespace resource_core {

BaseMsgID::BaseMsgID(std::string component, std::string group, std::string key,
                     std::vector<std::string> args)
    : component_(std::move(component)), group_(std::move(group)), key_(std::move(key)),
      args_(std::move(args)) {}

BaseMsgID::~BaseMsgID() = default;

std::string BaseMsgID::text() const {
    std::string t;
    t.reserve(component_.size() + group_.size() + key_.size() + 2);
    t.append(component_).append(1, ':').append(group_).append(1, ':').append(key_);
    return t;
}

std::string BaseMsgID::renderedMessage() const {
    char const* entry = catalogueText(component_, group_, key_);
    if (entry == nullptr) {
        // Unknown to the catalogue: "component:group:key arg0 arg1 ...".
        std::string t = text();
        for (std::string const& a : args_) {
            t.append(1, ' ').append(a);
        }
        return t;
    }
    return substituteArguments(entry, args_);
}

std::string substituteArguments(std::string_view pattern, std::vector<std::string> const& args) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        std::size_t index = 0;
        std::size_t length = 0;
        if (placeholderAt(pattern, i, index, length) && index < args.size()) {
            out.append(args[index]);
            i += length;
        } else {
            // Not a placeholder, or one without its argument: kept as written.
            out.push_back(pattern[i]);
            ++i;
        }
    }
    return out;
}

std::string msgArg(std::string const& text) {
    return text;
}

std::string msgArg(char const* text) {
    return text == nullptr ? std::string() : std::string(text);
}

std::string msgArg(std::wstring const& text) {
    return ConvertUStringToStdString(text, true);
}

std::string msgArg(wchar_t const* text) {
    return ConvertUStringToStdString(text, true);
}

std::string msgArg(long long value) {
    return std::to_string(value);
}

std::string msgArg(unsigned long long value) {
    return std::to_string(value);
}

std::string msgArg(double value) {
    // Shortest text that reads back as the same double ("0.1", "1e+20", "inf", "nan").
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

char const* catalogueText(std::string const& component, std::string const& group,
                          std::string const& key) {
    std::vector<Row const*> const& rows = sortedRows();
    Row const probe{component, group, key, 0, nullptr};
    auto const found =
        std::lower_bound(rows.begin(), rows.end(), &probe,
                         [](Row const* a, Row const* b) { return orderKey(a) < orderKey(b); });
    if (found == rows.end() || orderKey(*found) != orderKey(&probe)) {
        return nullptr;
    }
    return (*found)->text;
}

} // namespace resource_core

pxsvString pxsvGetMessageFromMessageIDAsUString(resource_core::BaseMsgID const& id, bool /*flag*/) {
    std::string const text = id.renderedMessage();
    return text.empty() ? pxsvString() : pxsvString(fl::utf::utf8ToUtf16(text, true));
}
