// Reference model: the values of array expressions one build leaves for a later one.
#include "px_utility/model/array_values.hpp"

#include <algorithm>

namespace pxu_model {

ArrayValues::Value const* ArrayValues::find(std::string const& text, std::size_t bound) const {
    auto const it = entries_.find(text);
    return it != entries_.end() && it->second.bound <= bound ? &it->second.value : nullptr;
}

void ArrayValues::keep(std::string const& text, std::size_t bound, Value const& value) {
    auto const it = entries_.find(text);
    if (it != entries_.end()) {
        it->second.bound = std::min(it->second.bound, bound);
        return;
    }
    // Text, node and value: 16 bytes an element covers the widest (complex doubles).
    std::size_t const bytes = text.size() + 128 + 16 * value.elements;
    if (value.elements > kMaxElements || bytes > kBudgetBytes - std::min(bytes_, kBudgetBytes)) {
        return;
    }
    entries_.emplace(text, Entry{value, bound});
    bytes_ += bytes;
}

} // namespace pxu_model
