// Model checksums: the visitor that folds the properties of one kcos object.
#include "px_utility/core_util/kcos_checksum_visitor.hpp"

#include "px_utility/core_util/checksum_walk_internal.hpp"

#include <utility>

namespace pxu {

// A null walk_ makes visit fold at once; visit then dereferences rec and visited, so both must be
// non-null and outlive the last visit.
KcosChecksumVisitor::KcosChecksumVisitor(pxChecksumRec* rec, kcos::COSInterfacePtr object,
                                         ChecksumVisitedSet* visited) noexcept
    : rec_(rec), object_(std::move(object)), visited_(visited), walk_(nullptr) {}

// rec_ and visited_ can stay null here because visit returns before dereferencing them whenever
// walk_ is set.
KcosChecksumVisitor::KcosChecksumVisitor(kcos::COSInterfacePtr object,
                                         detail::ChecksumWalk& walk) noexcept
    : rec_(nullptr), object_(std::move(object)), visited_(nullptr), walk_(&walk) {}

KcosChecksumVisitor::~KcosChecksumVisitor() = default;

void KcosChecksumVisitor::visit(kcos::COSInterface* property) {
    if (walk_ != nullptr) {
        pending_.emplace_back(property);
        return;
    }
    // This walk lasts for one property; anything carried to the next must live in the record or
    // the visited set.
    detail::ChecksumWalk walk(*rec_, *visited_);
    walk.foldKcosProperty(object_.get(), property);
}

} // namespace pxu
