/// Model checksums: the visitor that folds the properties of one kcos object.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "kcos/kcos_object.hpp"

#include <vector>

class pxChecksumRec;

namespace pxu {

class ChecksumVisitedSet;
namespace detail {
class ChecksumWalk;
}

/// Folds the properties of one kcos object into a checksum: for each property that is not
/// transient, dependent, hidden or constant and whose read access is not "none" (5), its name,
/// its data type's name and its value converted to a host array (folded as any array, with the
/// same visited set; no conversion or none yielding an array feeds nothing more). Holds a
/// reference to the object for its lifetime; the record and the set are not owned.
///
/// Standing alone, visit folds the property at once. Inside a checksum traversal the visitor
/// is attached to the traversal's work stack: visit then queues the property (holding a
/// reference) and the traversal folds the queue in order, so that properties whose values hold
/// further kcos objects never nest calls (the bytes are the same).
class PXU_EXPORT KcosChecksumVisitor : public kcos::COSVisitor<kcos::COSInterface*> {
public:
    KcosChecksumVisitor(pxChecksumRec* rec, kcos::COSInterfacePtr object,
                        ChecksumVisitedSet* visited) noexcept;
    ~KcosChecksumVisitor() override;
    KcosChecksumVisitor(KcosChecksumVisitor const&) = delete;
    KcosChecksumVisitor& operator=(KcosChecksumVisitor const&) = delete;

    /// Folds (or, attached, queues) one property object of the visited object. What the kcos
    /// reads and conversions throw, and std::bad_alloc, pass on with everything released.
    void visit(kcos::COSInterface* property) override;

private:
    friend class detail::ChecksumWalk;

    /// Attached to walk (the traversal's own visitors): visit queues each property for walk.
    KcosChecksumVisitor(kcos::COSInterfacePtr object, detail::ChecksumWalk& walk) noexcept;

    pxChecksumRec* rec_;
    kcos::COSInterfacePtr object_;
    ChecksumVisitedSet* visited_;
    /// Attached: the traversal that folds the queued properties; null standing alone.
    detail::ChecksumWalk* walk_;
    std::vector<kcos::COSInterfacePtr> pending_;
};

} // namespace pxu
