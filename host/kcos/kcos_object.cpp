// kcos objects: references, iterative deletion, iterators and the live counters.
#include "kcos/kcos_object.hpp"

#include "kcos/kcos_class.hpp"
#include "kcos/kcos_internal.hpp"
#include "pxsv/host_error_internal.hpp"
#include "ut/ut_alloc.hpp"

#include <new>

namespace kcos {

namespace detail {

// Counts references on kcos objects, deletes each when its last reference goes, and walks
// snapshots of instance properties. A release that ends an object puts it in a per-thread queue,
// which the outermost release on that thread drains. Creating, destroying and referencing objects
// also feeds process-wide counters.
std::atomic<std::size_t> liveObjects{0};
std::atomic<std::size_t> liveReferences{0};
std::atomic<std::size_t> liveValues{0};
std::atomic<std::size_t> liveIterators{0};

void throwError(resource_core::BaseMsgID const& id) {
    pxsv::detail::throwHostError(id);
}

} // namespace detail

namespace {

// Objects whose last reference went while another deletion ran on this thread.
struct DeletionQueue {
    // Linked through the objects' own nextDoomed_ fields, so queueing needs no allocation and
    // release can stay noexcept.
    COSInterface const* head = nullptr;
    bool draining = false;
};
thread_local DeletionQueue queue;

} // namespace

COSInterface::COSInterface() noexcept {
    detail::liveObjects.fetch_add(1, std::memory_order_relaxed);
}

COSInterface::~COSInterface() {
    detail::liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

void COSInterface::addRef() const noexcept {
    refs_.fetch_add(1, std::memory_order_relaxed);
    detail::liveReferences.fetch_add(1, std::memory_order_relaxed);
}

void COSInterface::release() const noexcept {
    detail::liveReferences.fetch_sub(1, std::memory_order_relaxed);
    // fetch_sub gives the old count, so 1 means this was the last reference. The acq_rel order
    // makes other threads' earlier writes to the object visible before it is deleted.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        return;
    }
    nextDoomed_ = queue.head;
    queue.head = this;
    if (queue.draining) {
        return; // the outer release deletes it
    }
    queue.draining = true;
    while (queue.head != nullptr) {
        COSInterface const* doomed = queue.head;
        // The head moves on before the delete, because the destructor may release more objects and
        // push them here. If A holds B and B holds C, deleting A queues B, and the loop then
        // deletes B, which queues C.
        queue.head = doomed->nextDoomed_;
        delete doomed;
    }
    queue.draining = false;
}

COSClass const* COSInterface::getClass() const noexcept {
    return nullptr;
}

COSInterfacePtr COSInterface::findMember(COSNameID) const {
    return nullptr;
}

void* COSInterface::operator new(std::size_t size) {
    return utMallocWithCheck(size);
}

void COSInterface::operator delete(void* block) noexcept {
    utFree(block);
}

// ---- COSIterator

COSIterator::COSIterator(COSInterface const* object) {
    auto const* instance = dynamic_cast<COSObject const*>(object);
    if (instance != nullptr && !instance->instanceProperties().empty()) {
        auto const& props = instance->instanceProperties();
        // A failed allocation throws before a reference is taken or the iterator is counted; the
        // destructor would not run to undo either.
        items_ =
            static_cast<COSInterface**>(utMallocWithCheck(props.size() * sizeof(COSInterface*)));
        for (COSInterfacePtr const& p : props) {
            p->addRef();
            items_[count_++] = p.get();
        }
    }
    detail::liveIterators.fetch_add(1, std::memory_order_relaxed);
}

COSIterator::~COSIterator() {
    // Entries before next_ were moved out by nextElement. After two of five were taken, only items
    // 2 to 4 are released here.
    for (std::size_t i = next_; i < count_; ++i) {
        items_[i]->release();
    }
    utFree(items_);
    detail::liveIterators.fetch_sub(1, std::memory_order_relaxed);
}

COSInterfacePtr COSIterator::nextElement() noexcept {
    if (next_ >= count_) {
        return nullptr;
    }
    return COSInterfacePtr(items_[next_++], false); // the snapshot's reference moves out
}

std::size_t liveObjectCount() noexcept {
    return detail::liveObjects.load(std::memory_order_relaxed);
}

std::size_t liveReferenceCount() noexcept {
    return detail::liveReferences.load(std::memory_order_relaxed);
}

std::size_t liveValueCount() noexcept {
    return detail::liveValues.load(std::memory_order_relaxed);
}

std::size_t liveIteratorCount() noexcept {
    return detail::liveIterators.load(std::memory_order_relaxed);
}

} // namespace kcos
