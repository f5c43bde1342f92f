// udd objects: nodes and their lifetime, handles, classes, clients and iteration.
#include "udd/udd_object.hpp"

#include "udd/udd_exception.hpp"
#include "udd/udd_internal.hpp"
#include "udd/udd_propinfo.hpp"
#include "udd/udd_types.hpp"

#include "ut/ut_alloc.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

using udd::detail::counters;
using udd::detail::fail;

namespace {

// Instances and property containers: nodes without behaviour of their own.
class Node final : public UDObject {};

// Nodes whose last holder went, waiting to be torn down. Destruction drains this list in a
// loop, so a chain of objects (children, or values referring to the next object) is
// destroyed without recursion.
thread_local UDObject* pendingHead = nullptr;
thread_local bool draining = false;

} // namespace

struct UDObject::Access {
    static void hold(UDObject* o) noexcept { ++o->holders_; }

    static void drop(UDObject* o) noexcept {
        if (--o->holders_ != 0) {
            return;
        }
        o->pending_ = pendingHead;
        pendingHead = o;
        if (draining) {
            return;
        }
        draining = true;
        while (pendingHead != nullptr) {
            UDObject* next = pendingHead;
            pendingHead = next->pending_;
            tearDown(next);
            delete next;
        }
        draining = false;
    }

    static void link(UDObject* parent, UDObject* child) noexcept {
        child->parent_ = parent;
        child->prev_ = parent->last_;
        child->next_ = nullptr;
        if (parent->last_ != nullptr) {
            parent->last_->next_ = child;
        } else {
            parent->first_ = child;
        }
        parent->last_ = child;
        hold(child);
    }

    static void unlink(UDObject* child) noexcept {
        UDObject* parent = child->parent_;
        (child->prev_ != nullptr ? child->prev_->next_ : parent->first_) = child->next_;
        (child->next_ != nullptr ? child->next_->prev_ : parent->last_) = child->prev_;
        child->parent_ = child->prev_ = child->next_ = nullptr;
    }

    // Frees the values of one property group; container lists the group's information in
    // slot order.
    static void freeValues(UDObject* o, Values& values, UDObject const* container) noexcept {
        if (values.slots == nullptr) {
            return;
        }
        std::size_t i = 0;
        for (UDObject* c = container->first_; c != nullptr && i < values.count; c = c->next_, ++i) {
            static_cast<UDPropInfo*>(c)->getDataType(&o->self_)->freeValue(values.slots[i]);
        }
        udd::detail::deallocate(values.slots);
        values.slots = nullptr;
        values.count = 0;
    }

    static void tearDown(UDObject* o) noexcept {
        while (o->first_ != nullptr) {
            UDObject* child = o->first_;
            unlink(child);
            drop(child);
        }
        if (o->class_ != nullptr) {
            freeValues(o, o->classValues_, o->class_->properties_);
            if (o->instanceProperties_ != nullptr) {
                freeValues(o, o->instanceValues_, o->instanceProperties_);
            }
            --o->class_->instances_;
            o->class_ = nullptr;
        }
        if (o->instanceProperties_ != nullptr) {
            drop(o->instanceProperties_);
            o->instanceProperties_ = nullptr;
        }
    }

    static std::string describe(UDObject const* o) {
        return o->class_ != nullptr ? std::string("an object of class \"") + o->class_->name_ + "\""
                                    : std::string("a node that is not an instance");
    }

    static UDDatabaseClass* requireInstance(UDObject const* o, char const* what) {
        if (o->class_ == nullptr) {
            fail(std::string(what) + ": the node is not an instance of a class");
        }
        return o->class_;
    }

    // The value slot of info in o; a new Exception when info is not one of o's properties.
    static void** slotOf(UDObject* o, UDPropInfo const* info, char const* what) {
        requireInstance(o, what);
        if (info->parent_ == o->class_->properties_) {
            return &o->classValues_.slots[info->slot_];
        }
        if (o->instanceProperties_ != nullptr && info->parent_ == o->instanceProperties_) {
            return &o->instanceValues_.slots[info->slot_];
        }
        fail(std::string(what) + ": \"" + info->getName() + "\" is not a property of " +
             describe(o));
    }

    // Whether client may read info's value: null when it may, else the error the read
    // reports. A property whose reads throw makes this throw its new Exception.
    static char const* readRefusal(UDPropInfo const* info, UDDatabaseClient const* client) {
        switch (info->getReadFailure()) {
        case udd::ReadFailure::none:
            break;
        case udd::ReadFailure::reportsError:
            return info->getReadFailureMessage();
        case udd::ReadFailure::throwsException:
            fail(info->getReadFailureMessage());
        }
        if (info->isInternalOnly() && !client->isInternal()) {
            return "The property cannot be read by this client.";
        }
        return nullptr;
    }

    static UDPropInfo* findIn(UDObject const* container, char const* name) noexcept {
        for (UDObject* c = container != nullptr ? container->first_ : nullptr; c != nullptr;
             c = c->next_) {
            auto* info = static_cast<UDPropInfo*>(c);
            if (std::strcmp(info->getName(), name) == 0) {
                return info;
            }
        }
        return nullptr;
    }

    // Refuses information that cannot be declared (no name, no type, already placed, a name
    // that o or cls already has).
    static void checkDeclarable(UDPropInfo const* info, UDObject const* o,
                                UDDatabaseClass const* cls, char const* what) {
        if (info == nullptr) {
            fail(std::string(what) + ": the property information is null");
        }
        char const* name = info->getName();
        if (name == nullptr || *name == '\0' || info->getDataType(nullptr) == nullptr) {
            fail(std::string(what) + ": the property needs a name and a data type");
        }
        if (info->parent_ != nullptr) {
            fail(std::string(what) + ": \"" + name + "\" is already declared");
        }
        bool const taken = findIn(cls->properties_, name) != nullptr ||
                           (o != nullptr && findIn(o->instanceProperties_, name) != nullptr);
        if (taken) {
            fail(std::string(what) + ": a property named \"" + name + "\" exists already");
        }
    }
};

using Access = UDObject::Access;

// ---- nodes

UDObject::UDObject() noexcept : self_(this, false) {
    udd::detail::increment(counters().objects);
}

UDObject::~UDObject() {
    udd::detail::decrement(counters().objects);
}

void* UDObject::operator new(std::size_t size) {
    return utMallocWithCheck(size);
}

void UDObject::operator delete(void* block) noexcept {
    udd::detail::deallocate(block);
}

// ---- handles

UDInterface::UDInterface(UDObject* object, bool counted) noexcept
    : object_(object), counted_(counted) {
    if (counted_) {
        Access::hold(object_);
        udd::detail::increment(counters().handles);
    }
}

UDInterface::~UDInterface() {
    if (counted_) {
        udd::detail::decrement(counters().handles);
        Access::drop(object_);
    }
}

void* UDInterface::operator new(std::size_t size) {
    return utMallocWithCheck(size);
}

void UDInterface::operator delete(void* block) noexcept {
    udd::detail::deallocate(block);
}

UDInterface* UDInterface::getReference() const {
    return new UDInterface(object_, true);
}

UDInterface* UDInterface::copy(UDDatabaseClient* client) const {
    UDDatabaseClass* cls = Access::requireInstance(object_, "copy");
    if (client == nullptr) {
        fail("copy: the database client is null");
    }
    UDInterface* result = cls->createInstance();
    try {
        UDObject* target = result->object_;
        std::size_t i = 0;
        for (UDObject* c = cls->properties_->first_; c != nullptr; c = c->next_, ++i) {
            auto* info = static_cast<UDPropInfo*>(c);
            if (Access::readRefusal(info, client) != nullptr) {
                continue;
            }
            UDDataType* type = info->getDataType(result);
            void* value = type->copyValue(object_->classValues_.slots[i]);
            type->freeValue(target->classValues_.slots[i]);
            target->classValues_.slots[i] = value;
        }
    } catch (...) {
        delete result;
        throw;
    }
    return result;
}

UDDatabaseClass* UDInterface::getDatabaseClass() const noexcept {
    return object_->class_;
}

UDInterface* UDInterface::getInstanceProperties() const noexcept {
    UDObject* container = object_->instanceProperties_;
    return container != nullptr ? &container->self_ : nullptr;
}

UDPropInfo* UDInterface::addInstanceProperty(std::unique_ptr<UDPropInfo> info) {
    char const* const what = "addInstanceProperty";
    UDDatabaseClass* cls = Access::requireInstance(object_, what);
    Access::checkDeclarable(info.get(), object_, cls, what);
    if (object_->instanceProperties_ == nullptr) {
        UDObject* container = new Node;
        Access::hold(container);
        object_->instanceProperties_ = container;
    }
    UDObject::Values& values = object_->instanceValues_;
    values.slots = static_cast<void**>(
        udd::detail::reallocate(values.slots, (values.count + 1) * sizeof(void*)));
    void* initial = info->getDataType(this)->createDefaultValue();
    UDPropInfo* placed = info.release();
    Access::link(object_->instanceProperties_, placed);
    placed->slot_ = values.count;
    values.slots[values.count++] = initial;
    return placed;
}

UDPropInfo* UDInterface::findProperty(char const* name) const noexcept {
    if (name == nullptr || object_->class_ == nullptr) {
        return nullptr;
    }
    UDPropInfo* info = Access::findIn(object_->class_->properties_, name);
    return info != nullptr ? info : Access::findIn(object_->instanceProperties_, name);
}

UDInterface* UDInterface::getFirstDown() const noexcept {
    return object_->first_ != nullptr ? &object_->first_->self_ : nullptr;
}

UDInterface* UDInterface::getRight() const noexcept {
    return object_->next_ != nullptr ? &object_->next_->self_ : nullptr;
}

UDInterface* UDInterface::getUp() const noexcept {
    return object_->parent_ != nullptr ? &object_->parent_->self_ : nullptr;
}

void UDInterface::addBelow(UDInterface* parent) {
    if (parent == nullptr) {
        fail("addBelow: the parent is null");
    }
    UDObject* child = object_;
    UDObject* above = parent->object_;
    Access::requireInstance(child, "addBelow");
    Access::requireInstance(above, "addBelow");
    if (child->parent_ != nullptr) {
        fail("addBelow: the object is below another object already");
    }
    for (UDObject* a = above; a != nullptr; a = a->parent_) {
        if (a == child) {
            fail("addBelow: an object cannot be placed below itself or its descendants");
        }
    }
    Access::link(above, child);
}

void* UDInterface::getE(UDDatabaseClient* client, UDPropInfo* info, UDErrorStatus* status) {
    if (client == nullptr || info == nullptr || status == nullptr) {
        fail("getE: the client, the property information and the error status must not be null");
    }
    void** slot = Access::slotOf(object_, info, "getE");
    if (char const* refusal = Access::readRefusal(info, client)) {
        status->addError(refusal);
        return nullptr;
    }
    void* value = info->getDataType(this)->copyValue(*slot);
    udd::detail::increment(counters().values);
    return value;
}

void UDInterface::release(UDDatabaseClient* /*client*/, UDPropInfo* info, void* value) noexcept {
    if (info == nullptr) {
        return;
    }
    info->getDataType(this)->freeValue(value);
    udd::detail::decrement(counters().values);
}

void UDInterface::setE(UDDatabaseClient* client, UDPropInfo* info, void const* value) {
    if (client == nullptr || info == nullptr) {
        fail("setE: the client and the property information must not be null");
    }
    void** slot = Access::slotOf(object_, info, "setE");
    if (info->isInternalOnly() && !client->isInternal()) {
        fail(std::string("setE: \"") + info->getName() + "\" cannot be written by this client");
    }
    UDDataType* type = info->getDataType(this);
    void* fresh = type->copyValue(value);
    void* old = *slot;
    *slot = fresh;
    type->freeValue(old);
}

// ---- classes

UDDatabaseClass::UDDatabaseClass(char const* name)
    : name_(name != nullptr ? name : ""), properties_(new Node) {
    Access::hold(properties_);
}

UDDatabaseClass::~UDDatabaseClass() {
    if (instances_ != 0) {
        std::fprintf(stderr, "UDD: class \"%s\" destroyed while %zu instance(s) live\n",
                     name_.c_str(), instances_);
        std::abort();
    }
    Access::drop(properties_);
}

UDInterface* UDDatabaseClass::getPropertyContainer() const noexcept {
    return &properties_->self_;
}

UDPropInfo* UDDatabaseClass::addProperty(std::unique_ptr<UDPropInfo> info) {
    if (instances_ != 0) {
        fail("addProperty: class \"" + name_ + "\" has instances already");
    }
    Access::checkDeclarable(info.get(), nullptr, this, "addProperty");
    UDPropInfo* placed = info.release();
    Access::link(properties_, placed);
    placed->slot_ = propertyCount_++;
    return placed;
}

UDInterface* UDDatabaseClass::createInstance() {
    std::unique_ptr<Node> fresh(new Node);
    UDInterface* handle = new UDInterface(fresh.get(), true);
    UDObject* o = fresh.release();
    o->class_ = this;
    ++instances_;
    try {
        if (propertyCount_ != 0) {
            o->classValues_.slots =
                static_cast<void**>(utMallocWithCheck(propertyCount_ * sizeof(void*)));
            std::memset(o->classValues_.slots, 0, propertyCount_ * sizeof(void*));
            o->classValues_.count = propertyCount_;
            std::size_t i = 0;
            for (UDObject* c = properties_->first_; c != nullptr; c = c->next_, ++i) {
                o->classValues_.slots[i] =
                    static_cast<UDPropInfo*>(c)->getDataType(handle)->createDefaultValue();
            }
        }
    } catch (...) {
        delete handle;
        throw;
    }
    return handle;
}

// ---- clients

UDDatabaseClient* UDDatabaseClient::getInternalClient() noexcept {
    static UDDatabaseClient client(true);
    return &client;
}

UDDatabaseClient* UDDatabaseClient::getExternalClient() noexcept {
    static UDDatabaseClient client(false);
    return &client;
}

// ---- iteration

UDBreadthOnlyIterator::UDBreadthOnlyIterator(UDInterface* node, bool includeSelf) noexcept
    : self_(node != nullptr && includeSelf ? node->getObject() : nullptr),
      next_(node != nullptr && node->getFirstDown() != nullptr ? node->getFirstDown()->getObject()
                                                               : nullptr) {}

UDInterface* UDBreadthOnlyIterator::nextElement() noexcept {
    if (self_ != nullptr) {
        UDObject* o = self_;
        self_ = nullptr;
        return o->getInterface();
    }
    if (next_ == nullptr) {
        return nullptr;
    }
    UDObject* o = next_;
    UDInterface* right = o->getInterface()->getRight();
    next_ = right != nullptr ? right->getObject() : nullptr;
    return o->getInterface();
}
