// Reference model: a model built with keys as one side of an item diff.
#include "px_utility/model/item_source.hpp"

#include <stdexcept>
#include <utility>

namespace pxu_model {

ItemSource::~ItemSource() = default;

ModelItems::ModelItems(ModelChecksum model) : model_(std::move(model)) {
    // Tests model_, since the parameter has already been moved from. Refusing here means that a
    // ModelItems which exists has a source.
    if (!model_.source) {
        throw std::logic_error("ModelItems needs a model built with keys");
    }
}

pxChecksumValue ModelItems::checksum() const noexcept {
    return model_.checksum.value->getValue();
}

bool ModelItems::isUnique() const noexcept {
    return model_.checksum.value->isUnique();
}

std::vector<ItemKey> const& ModelItems::keys() const noexcept {
    return model_.checksum.keys;
}

// Made anew at each call, by itemViews from the held model; SavedRecord instead copies views it
// already holds.
std::vector<ItemView> ModelItems::views(std::vector<std::size_t> const& positions) const {
    return itemViews(model_, positions);
}

std::vector<ItemView> SavedRecord::views(std::vector<std::size_t> const& positions) const {
    std::vector<ItemView> out;
    out.reserve(positions.size());
    for (std::size_t p : positions) {
        // Follows the order of positions, so a repeated position gives a second copy; at throws
        // for one out of range.
        out.push_back(views_.at(p));
    }
    return out;
}

} // namespace pxu_model
