/// udd objects: tree nodes, their interface handles, classes, database clients and iteration.
/// @file
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class UDDatabaseClass;
class UDDatabaseClient;
class UDErrorStatus;
class UDObject;
class UDPropInfo;
class Vector;

/// A handle of one object (see udd.hpp: the nodes' own interfaces and counted handles). Deleting a
/// counted handle releases it; the object goes when nothing holds it any more. Never delete a
/// node's own interface (the tree walk's results).
class UDInterface {
public:
    UDInterface(UDInterface const&) = delete;
    UDInterface& operator=(UDInterface const&) = delete;
    ~UDInterface();

    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    /// The object itself: the identity shared by all its handles.
    UDObject* getObject() const noexcept { return object_; }
    /// A new counted handle of the same object. std::bad_alloc when memory is exhausted.
    UDInterface* getReference() const;
    /// A new object of the same class, not below any node, whose class property values are copies
    /// of this object's, read as getE would (those the client may not read, or whose read
    /// reports an error, keep their defaults); children and instance properties are not copied.
    /// Returns its only counted handle. A node that is not an instance, a null client or a
    /// property whose read throws (test control) throws a new Exception; std::bad_alloc when
    /// memory is exhausted. Nothing is left behind on failure.
    UDInterface* copy(UDDatabaseClient* client) const;

    /// The object's class; null for nodes that are not instances.
    UDDatabaseClass* getDatabaseClass() const noexcept;
    /// The container of the object's instance properties (children in order), or null when it
    /// has none.
    UDInterface* getInstanceProperties() const noexcept;
    /// Adds an instance property (taken over; destroyed when this throws) with its type's
    /// default value, after the existing ones; returns it (owned by the object). A node that is
    /// not an instance, or information without a name or data type, throws a new Exception;
    /// std::bad_alloc when memory is exhausted.
    UDPropInfo* addInstanceProperty(std::unique_ptr<UDPropInfo> info);
    /// The class property, else the instance property, of that name; null when there is none.
    UDPropInfo* findProperty(char const* name) const noexcept;

    /// Tree walk: first child, next sibling, parent; each a node's own interface, or null.
    UDInterface* getFirstDown() const noexcept;
    UDInterface* getRight() const noexcept;
    UDInterface* getUp() const noexcept;
    /// Attaches this object as the last child of parent, which then holds it. Throws a new
    /// Exception when this object already has a parent, or is parent or one of its ancestors.
    /// Costs the depth of parent; allocates nothing.
    void addBelow(UDInterface* parent);

    /// Reads the property described by info (a class or instance property of this object):
    /// returns a new value of its data type (udd_types.hpp) that the caller gives back with
    /// release. A read the client may not make, or that the information's test control makes
    /// fail, adds an error to *status and returns null (then there is nothing to release).
    /// Throws a new Exception for a null client, status or info, for information that is not
    /// this object's, and when the test control says so; std::bad_alloc when memory is exhausted.
    void* getE(UDDatabaseClient* client, UDPropInfo* info, UDErrorStatus* status);
    /// Gives back a value that getE returned for info (null is accepted). Never throws.
    void release(UDDatabaseClient* client, UDPropInfo* info, void* value) noexcept;
    /// Sets the property to a copy of value (a pointer to the data type's value, null for an
    /// absent value; the caller keeps value). Failures as for getE (the old value is kept).
    void setE(UDDatabaseClient* client, UDPropInfo* info, void const* value);

private:
    friend class UDObject;
    friend class UDDatabaseClass;
    UDInterface(UDObject* object, bool counted) noexcept;

    UDObject* object_;
    bool counted_;
};

/// One node of the object tree (udd.hpp). Reached through handles; made by the classes
/// (instances), and by derived property information classes.
class UDObject {
public:
    UDObject(UDObject const&) = delete;
    UDObject& operator=(UDObject const&) = delete;
    virtual ~UDObject();

    /// Nodes come from the host allocator: std::bad_alloc when memory is exhausted.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

    /// The node's own interface: valid while the node lives; never delete it.
    UDInterface* getInterface() noexcept { return &self_; }

    /// The object system's own access to nodes (defined where nodes are implemented).
    struct Access;

protected:
    UDObject() noexcept;

private:
    friend class UDInterface;
    friend class UDDatabaseClass;
    friend struct Access;

    /// Values of one group of properties (class or instance), slot i for the i-th property.
    struct Values {
        void** slots = nullptr;
        std::size_t count = 0;
    };

    UDInterface self_;
    std::size_t holders_ = 0; ///< counted handles, the parent, referring values
    UDObject* parent_ = nullptr;
    UDObject* first_ = nullptr; ///< children
    UDObject* last_ = nullptr;
    UDObject* prev_ = nullptr; ///< siblings
    UDObject* next_ = nullptr;
    UDObject* pending_ = nullptr; ///< link in the list of nodes being destroyed
    UDDatabaseClass* class_ = nullptr;
    Values classValues_;
    UDObject* instanceProperties_ = nullptr; ///< container, held by this object
    Values instanceValues_;
};

/// A class: a name and its property information in declaration order (the children of its
/// property container). Made and owned by its user (tests keep theirs for the process); it must
/// outlive its instances (destroying a class that has live instances aborts the process).
class UDDatabaseClass {
public:
    /// Copies name. std::bad_alloc when memory is exhausted.
    explicit UDDatabaseClass(char const* name);
    UDDatabaseClass(UDDatabaseClass const&) = delete;
    UDDatabaseClass& operator=(UDDatabaseClass const&) = delete;
    ~UDDatabaseClass();

    char const* getName() const noexcept { return name_.c_str(); }
    /// The property container: its children (UDBreadthOnlyIterator(container, false)) are the
    /// property information in declaration order; each child's getObject() is the UDPropInfo.
    UDInterface* getPropertyContainer() const noexcept;
    std::size_t getNumberOfProperties() const noexcept { return propertyCount_; }
    /// Declares a property after the existing ones (info taken over; destroyed when this throws)
    /// and returns it (owned by the class). Throws a new Exception once the class has instances,
    /// or for information without a name or data type.
    UDPropInfo* addProperty(std::unique_ptr<UDPropInfo> info);
    /// A new instance, not below any node, with each property's default value; its only counted
    /// handle. std::bad_alloc when memory is exhausted (nothing left).
    UDInterface* createInstance();

private:
    friend class UDInterface;
    friend struct UDObject::Access;

    std::string name_;
    UDObject* properties_;
    std::size_t propertyCount_ = 0;
    std::size_t instances_ = 0;
};

/// Who reads and writes: the internal client may read every property; the external client may
/// not read properties whose information is marked internal (UDPropInfo::setInternalOnly).
/// Both live for the whole process.
class UDDatabaseClient {
public:
    UDDatabaseClient(UDDatabaseClient const&) = delete;
    UDDatabaseClient& operator=(UDDatabaseClient const&) = delete;

    static UDDatabaseClient* getInternalClient() noexcept;
    static UDDatabaseClient* getExternalClient() noexcept;
    bool isInternal() const noexcept { return internal_; }

private:
    explicit UDDatabaseClient(bool internal) noexcept : internal_(internal) {}
    bool internal_;
};

/// The children of a node, one level down, in order. The node may be null (no elements). With
/// includeSelf the node itself comes first. The tree must not change while iterating.
class UDBreadthOnlyIterator {
public:
    UDBreadthOnlyIterator(UDInterface* node, bool includeSelf) noexcept;

    bool hasMoreElements() const noexcept { return self_ != nullptr || next_ != nullptr; }
    /// The next node's own interface (never delete it); null when there are no more.
    UDInterface* nextElement() noexcept;

private:
    UDObject* self_;
    UDObject* next_;
};
