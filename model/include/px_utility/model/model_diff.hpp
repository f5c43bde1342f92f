/// Reference model: the item diff of two built checksums.
/// @file
#pragma once

#include "px_utility/model/item_source.hpp"
#include "px_utility/model/model_file.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pxu_model {

/// One line of a diff. Positions count items from 0 in their own sequence.
struct DiffEntry {
    enum Kind { kChanged, kRemoved, kAdded, kMoved };
    Kind kind;
    std::size_t a = 0; ///< position in the first sequence (changed, removed, moved)
    std::size_t b = 0; ///< position in the second sequence (changed, added, moved)
};

/// Matches items in order by description and object and reports the rest: items present in both
/// whose bytes differ are changed; an item removed at one place and added with the same
/// description, object and bytes at another is moved (listed where it was removed); the others
/// were removed or added. The matching is Myers' shortest edit script in linear space over each
/// stretch of at most kExactStretch items left between the common ends and between the items
/// found once on each side (anchors, matched in their longest increasing order); so it is
/// shortest for small stretches and near-shortest at any size, in memory linear in the items,
/// with no limit on the edits. A stretch with no anchor is matched exactly however long it is
/// (time O((N + M) D) there). Exhausted memory throws std::bad_alloc.
std::vector<DiffEntry> diffItems(std::vector<ItemView> const& a, std::vector<ItemView> const& b);
/// The same over item keys (equal keys match; changed: equal keys, other digests).
std::vector<DiffEntry> diffItems(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b);
inline constexpr std::size_t kExactStretch = 2048;

/// Where two byte streams part, walking the items in stream order.
struct Parting {
    bool parts = false;     ///< false: the streams are equal, item by item
    std::uint64_t byte = 0; ///< the first byte offset at which they differ (or one ends)
    std::size_t a = 0;      ///< the item of the first stream that holds it (size(): its end)
    std::size_t b = 0;      ///< the same in the second stream
    bool exact = true;      ///< false: the items' heads agree; byte is where they stop
};

/// The first parting of two item sequences by their digests and sizes, refined with the items'
/// heads (ItemView::head): the offset of the first differing byte and the item holding it on each
/// side. Items of equal digests hold equal bytes.
Parting firstParting(std::vector<ItemView> const& a, std::vector<ItemView> const& b);
/// The same over item keys: the items where the streams part are read again (itemViews) for
/// their heads. Exhausted memory throws.
Parting firstParting(ModelChecksum const& a, ModelChecksum const& b);
/// The same over two item sources: the items where the streams part are asked for their views.
Parting firstParting(ItemSource const& a, ItemSource const& b);

} // namespace pxu_model
