/// Reference model: the item diff of two built checksums.
/// @file
#pragma once

#include "px_utility/model/model_file.hpp"

#include <cstddef>
#include <vector>

namespace pxu_model {

/// One line of a diff. Positions count items from 0 in their own sequence.
struct DiffEntry {
    enum Kind { kChanged, kRemoved, kAdded };
    Kind kind;
    std::size_t a = 0; ///< position in the first sequence (changed, removed)
    std::size_t b = 0; ///< position in the second sequence (changed, added)
};

/// Matches items in order by description and object with a shortest edit script (Myers): items
/// present in both whose bytes differ are changed; the others were removed or added. Time
/// O((N + M) D) after the common ends are stripped, D being the number of removed and added
/// items; beyond kMaxEdits the middle that is left is reported as removed then added.
std::vector<DiffEntry> diffItems(std::vector<ItemView> const& a, std::vector<ItemView> const& b);
/// The same over item keys (equal keys match; changed: equal keys, other digests).
std::vector<DiffEntry> diffItems(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b);
inline constexpr std::size_t kMaxEdits = 1024;

/// What firstParting returns for items whose bytes are equal: no position.
inline constexpr std::size_t npos = static_cast<std::size_t>(-1);
/// The first position at which the items' bytes differ, walking both sequences in stream
/// order; the shorter length when one is a prefix of the other; npos when they are equal.
std::size_t firstParting(std::vector<ItemView> const& a, std::vector<ItemView> const& b);
std::size_t firstParting(std::vector<ItemKey> const& a, std::vector<ItemKey> const& b);

} // namespace pxu_model
