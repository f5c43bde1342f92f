/// kcos objects: counted interfaces, the visitor and iterator interfaces, and the live counters.
/// @file
#pragma once

#include "kcos/kcos_name.hpp"

#include <boost/intrusive_ptr.hpp>

#include <atomic>
#include <cstddef>

// How the object system works
// ---------------------------
// Every kcos object (an instance of a class, an enumeration member, a property) is a
// COSInterface: a counted object whose identity is its address. A COSInterfacePtr holds one
// reference; the object is deleted when the last reference goes. Deleting is iterative: an
// object whose last reference goes while another object is being deleted waits in a queue,
// so releasing the head of a chain of a million objects never nests a million destructors.
// Objects, property values handed out, iterator snapshots and the element tables of kcos
// arrays are host blocks (utMalloc), so the host allocator's fault injection reaches them; a
// failed allocation throws std::bad_alloc and leaves nothing behind.
//
// Classes, packages and data types (kcos_class.hpp, kcos_types.hpp) are definitions that live
// for the whole process. Property information (COSPropInfo) is itself a COSInterface: a class
// holds its class-level properties, an instance its instance properties; kcos::cosiToProp
// turns the property object handed to a visitor or returned by an iterator into its
// information. Values are read through the property information (getValue / releaseValue,
// counted while handed out) and turned into host arrays by the type repository's
// conversions. kcos arrays are host arrays of the opaque class (kcos_array.hpp).
//
// Live counters (below) let a test assert that a traversal gave back every reference, value
// and iterator, also when it failed half-way. Objects are used from one thread at a time;
// reference counts and the counters are atomic, as definitions are shared process-wide.

namespace kcos {

class COSClass;
class COSInterface;

/// Counted interface pointer: holds one reference; null is allowed.
using COSInterfacePtr = boost::intrusive_ptr<COSInterface>;

class COSInterface {
public:
    COSInterface(COSInterface const&) = delete;
    COSInterface& operator=(COSInterface const&) = delete;

    /// References: a new object has none until a COSInterfacePtr takes it.
    void addRef() const noexcept;
    void release() const noexcept;
    std::size_t referenceCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

    /// The class of an instance or enumeration member; null for a property object.
    virtual COSClass const* getClass() const noexcept;
    /// The member (property) named name: an instance property first, then a class-level
    /// property along the class chain; null when there is none.
    virtual COSInterfacePtr findMember(COSNameID name) const;

    /// The element exclusion test: an object that was deleted (markDeleted) stays in the
    /// arrays and properties that hold it, but it is no longer a value and is left out where
    /// values are gathered.
    bool isDeleted() const noexcept { return deleted_; }
    void markDeleted() noexcept { deleted_ = true; }

    /// Objects are host blocks (std::bad_alloc when the host allocator fails).
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

protected:
    COSInterface() noexcept;
    virtual ~COSInterface();

private:
    /// Atomic: definitions (class-level properties, enumeration members) are shared by every
    /// thread's objects.
    mutable std::atomic<std::size_t> refs_{0};
    mutable COSInterface const* nextDoomed_ = nullptr; ///< the deletion queue
    bool deleted_ = false;
};

inline void intrusive_ptr_add_ref(COSInterface const* p) noexcept {
    p->addRef();
}
inline void intrusive_ptr_release(COSInterface const* p) noexcept {
    p->release();
}

/// A visitor of items (class-level properties: T = COSInterface*). Virtual operations in
/// table order: the destructor, visit.
template <class T> class COSVisitor {
public:
    virtual ~COSVisitor() = default;
    virtual void visit(T item) = 0;
};

/// The instance properties of an object, in the order they were added, as a snapshot taken
/// when the iterator is made (it holds a reference to each; properties added later are not
/// seen). An object without instance properties, a property object and null give an empty
/// iterator. Making one may throw std::bad_alloc. Counted while alive.
class COSIterator {
public:
    explicit COSIterator(COSInterface const* object);
    ~COSIterator();
    COSIterator(COSIterator const&) = delete;
    COSIterator& operator=(COSIterator const&) = delete;

    bool hasMoreElements() const noexcept { return next_ < count_; }
    /// The next property object; null when there are no more.
    COSInterfacePtr nextElement() noexcept;

private:
    COSInterface** items_ = nullptr; ///< host block of count_ references
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

// ---- Live counters (process-wide), for leak checks in tests.
// COSInterface objects alive (instances, enumeration members, properties).
std::size_t liveObjectCount() noexcept;
/// References held on them (the sum of their reference counts).
std::size_t liveReferenceCount() noexcept;
/// Values handed out by COSPropInfo::getValue and not yet given back with releaseValue.
std::size_t liveValueCount() noexcept;
/// COSIterator objects alive.
std::size_t liveIteratorCount() noexcept;

} // namespace kcos
