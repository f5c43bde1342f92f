/// Model checksums: the state one traversal of host arrays and objects shares.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <boost/unordered_set.hpp>

namespace pxu {

class ChecksumObserver;

/// The visited set of one top-level checksum call: the identities (untyped pointers) of the
/// objects folded so far, so that each object is folded at most once and cycles end; and the
/// observer, if any, that sees every item fed. Made empty by the public members and passed
/// down to every step of the traversal. O(1) per lookup and insertion (hash set by pointer).
class ChecksumVisitedSet {
public:
    /// observer (may be null) is not owned and must outlive the set.
    explicit ChecksumVisitedSet(ChecksumObserver* observer = nullptr) noexcept
        : observer_(observer) {}
    ChecksumVisitedSet(ChecksumVisitedSet const&) = delete;
    ChecksumVisitedSet& operator=(ChecksumVisitedSet const&) = delete;

    /// Adds id; true when it was not in the set yet. May throw std::bad_alloc (set unchanged).
    bool insert(void const* id) { return ids_.insert(id).second; }
    bool contains(void const* id) const { return ids_.find(id) != ids_.end(); }
    std::size_t size() const noexcept { return ids_.size(); }
    ChecksumObserver* observer() const noexcept { return observer_; }

private:
    boost::unordered_set<void const*> ids_;
    ChecksumObserver* observer_;
};

} // namespace pxu
