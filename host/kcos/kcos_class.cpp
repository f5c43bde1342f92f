// kcos classes: the class registry, property information and instances (the dispatcher
// functions a definition registers are in kcos_dispatch.cpp).
#include "kcos/kcos_class.hpp"

#include "kcos/kcos_internal.hpp"
#include "pxsv/message_id.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

namespace kcos {

using detail::throwError;

namespace {

// An enumeration member: an object of its class with no properties of its own.
class EnumerationMember : public COSInterface {
public:
    explicit EnumerationMember(COSClass const& cls) noexcept : class_(&cls) {}
    COSClass const* getClass() const noexcept override { return class_; }

private:
    // A plain pointer, not a reference count: the class owns its members and outlives them.
    COSClass const* class_;
};

char const* classText(COSInterface const* object) noexcept {
    COSClass const* cls = object == nullptr ? nullptr : object->getClass();
    return cls == nullptr ? "" : cls->getName().c_str();
}

} // namespace

// ---- the registry

class ClassRegistry {
public:
    static ClassRegistry& instance() {
        // Classes and packages are handed out as plain pointers, so the registry must outlast
        // every user, including code that runs during static destruction.
        static ClassRegistry* const registry = new ClassRegistry; // never destroyed
        return *registry;
    }

    COSClass const& define(COSClassSpec const& spec);
    // Takes the lock itself, and the mutex is not recursive, so this must not be called with lock_
    // held; define calls it before its locked block.
    COSClass const* find(COSNameID name) const noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = classes_.find(name.identity());
        return it == classes_.end() ? nullptr : it->second;
    }
    COSPackage const* findPackage(COSNameID name) const noexcept {
        std::lock_guard<std::mutex> guard(lock_);
        auto it = packages_.find(name.identity());
        return it == packages_.end() ? nullptr : it->second.get();
    }

private:
    // Finds or makes the package. The caller must already hold lock_, as this function does not
    // take it. Classes that name the same package share one object.
    COSPackage const* package(COSNameID name) {
        auto& slot = packages_[name.identity()];
        if (slot == nullptr) {
            slot = std::make_unique<COSPackage>(name);
        }
        return slot.get();
    }

    mutable std::mutex lock_;
    std::map<void const*, COSClass const*> classes_;
    std::vector<COSClass const*> anonymous_; // classes without a name, kept alive
    std::map<void const*, std::unique_ptr<COSPackage>> packages_;
    // Method names already given to the dispatcher, across all classes.
    std::set<void const*> methodNames_;
};

// Works in three stages: check the whole spec, build the class privately, then publish it. A spec
// that fails a check, or a build that throws, leaves no class in the registry.
COSClass const& ClassRegistry::define(COSClassSpec const& spec) {
    COSNameID const name(spec.name);
    COSClass const* superclass = nullptr;
    if (!spec.superclass.empty()) {
        superclass = find(COSNameID(spec.superclass));
        if (superclass == nullptr) {
            throw std::invalid_argument("kcos::defineClass: unknown superclass " + spec.superclass);
        }
    }
    if (!name.empty() && find(name) != nullptr) {
        throw std::invalid_argument("kcos::defineClass: class " + spec.name + " is defined");
    }
    if (spec.enumeration && spec.enumerationMembers.empty()) {
        throw std::invalid_argument("kcos::defineClass: an enumeration needs members");
    }
    std::set<std::string> propertyNames;
    // Collects the inherited names first, so the loop after it rejects a property that repeats one
    // of a superclass as well as one repeated within the spec. If a base has "x", a derived class
    // cannot declare "x" again.
    for (COSClass const* c = superclass; c != nullptr; c = c->getSuperclass()) {
        for (COSInterfacePtr const& p : c->properties_) {
            propertyNames.insert(cosiToProp(p.get())->getNameID().str());
        }
    }
    for (COSPropSpec const& p : spec.properties) {
        if (p.name.empty() || !propertyNames.insert(p.name).second) {
            throw std::invalid_argument("kcos::defineClass: empty or repeated property " + p.name);
        }
    }

    // Built completely before it is registered; never freed (definitions live as long as the
    // process).
    std::unique_ptr<COSClass> owned(new COSClass);
    COSClass* cls = owned.get();
    cls->name_ = name;
    cls->enumeration_ = spec.enumeration;
    cls->superclass_ = superclass;
    for (COSPropSpec const& p : spec.properties) {
        cls->properties_.push_back(COSPropInfo::create(p));
    }
    for (std::string const& m : spec.enumerationMembers) {
        // Members point back at the class, so it has to keep its address from here on. members_
        // and memberNames_ grow together, and index k must mean the same member in both.
        cls->members_.push_back(COSInterfacePtr(new EnumerationMember(*cls)));
        cls->memberNames_.push_back(m);
    }
    for (COSMethodSpec const& m : spec.methods) {
        cls->methods_.emplace_back(COSNameID(m.name), m.body);
    }
    {
        // Everything that can throw in this block comes before ownership is released, so a failure
        // still destroys the class through owned. The package is set before the class goes into
        // the map, so no other thread can find it half-filled.
        std::lock_guard<std::mutex> guard(lock_);
        if (!spec.package.empty()) {
            cls->package_ = package(COSNameID(spec.package));
        }
        if (name.empty()) {
            anonymous_.push_back(cls);
        } else {
            classes_[name.identity()] = cls;
        }
        (void)owned.release(); // the registry's now
    }
    // The registration calls run with lock_ free, so they can look up classes without deadlocking.
    detail::registerClassType(*cls);
    if (!name.empty()) {
        detail::registerConstructor(*cls);
    }
    for (auto const& m : cls->methods_) {
        bool added = false;
        {
            std::lock_guard<std::mutex> guard(lock_);
            // insert reports whether the name is new. If two classes both define "area", only the
            // first adds a dispatcher function; the second relies on that same function choosing
            // the method by the object's class.
            added = methodNames_.insert(m.first.identity()).second;
        }
        if (added) {
            detail::registerMethod(m.first);
        }
    }
    return *cls;
}

COSClass const& defineClass(COSClassSpec const& spec) {
    return ClassRegistry::instance().define(spec);
}

COSClass const* findClass(COSNameID name) noexcept {
    return ClassRegistry::instance().find(name);
}

COSPackage const* findPackage(COSNameID name) noexcept {
    return ClassRegistry::instance().findPackage(name);
}

// ---- COSClass

COSClass::~COSClass() = default;

bool COSClass::isA(COSNameID name) const noexcept {
    for (COSClass const* c = this; c != nullptr; c = c->superclass_) {
        if (c->name_ == name) {
            return true;
        }
    }
    return false;
}

void COSClass::visitProperties(COSVisitor<COSInterface*>& visitor) const {
    // Recursing before the own loop puts the root class's properties first, then each derived
    // class's in turn.
    if (superclass_ != nullptr) {
        superclass_->visitProperties(visitor);
    }
    for (COSInterfacePtr const& p : properties_) {
        visitor.visit(p.get());
    }
}

COSPropInfo* COSClass::findProperty(COSNameID name) const noexcept {
    // Searches from this class upwards, own properties before inherited ones. The result is a
    // plain pointer that the class keeps alive, so callers that need a reference must take one.
    for (COSClass const* c = this; c != nullptr; c = c->superclass_) {
        for (COSInterfacePtr const& p : c->properties_) {
            COSPropInfo* info = cosiToProp(p.get());
            if (info->getNameID() == name) {
                return info;
            }
        }
    }
    return nullptr;
}

COSInterfacePtr COSClass::member(std::size_t k) const {
    return k < members_.size() ? members_[k] : nullptr;
}

char const* COSClass::memberNameAt(std::size_t k) const noexcept {
    return k < memberNames_.size() ? memberNames_[k].c_str() : "";
}

char const* COSClass::memberName(COSInterface const* m) const noexcept {
    for (std::size_t k = 0; k < members_.size(); ++k) {
        // Compares object identity, not names, so a member of another enumeration never matches,
        // even when it has the same name.
        if (members_[k].get() == m) {
            return memberNames_[k].c_str();
        }
    }
    return nullptr;
}

kdFunction const* COSClass::findMethod(COSNameID name) const noexcept {
    for (COSClass const* c = this; c != nullptr; c = c->superclass_) {
        for (auto const& m : c->methods_) {
            if (m.first == name) {
                // Points into the class's own method list, which is not changed once the class is
                // defined, so the pointer stays valid.
                return &m.second;
            }
        }
    }
    return nullptr;
}

// ---- COSPropInfo

boost::intrusive_ptr<COSPropInfo> COSPropInfo::create(COSPropSpec const& spec) {
    return boost::intrusive_ptr<COSPropInfo>(new COSPropInfo(spec));
}

COSPropInfo::COSPropInfo(COSPropSpec const& spec)
    : name_(spec.name), type_(COSTypeRepository::getRepository().getType(COSNameID(spec.type))),
      transient_(spec.transient), dependent_(spec.dependent), hidden_(spec.hidden),
      constant_(spec.constant), getAccess_(spec.getAccess), default_(spec.defaultValue),
      getter_(spec.getter) {}

COSPropInfo::~COSPropInfo() = default;

COSPropInfo* cosiToProp(COSInterface* p) noexcept {
    return dynamic_cast<COSPropInfo*>(p);
}

COSPropInfo const* cosiToProp(COSInterface const* p) noexcept {
    return dynamic_cast<COSPropInfo const*>(p);
}

namespace {

// Guards each read and write. The cast gives null for a null object and for objects that are not
// COSObject, such as enumeration members, and both end in the same error as a foreign property.
COSObject const* ownerOf(COSPropInfo const* prop, COSInterface const* object) {
    auto const* instance = dynamic_cast<COSObject const*>(object);
    if (instance == nullptr || !instance->hasProperty(prop)) {
        throwError(korva::kcos::NoSuchProperty(prop->getName(), classText(object)));
    }
    return instance;
}

} // namespace

COSValue* COSPropInfo::getValue(COSInterface const* object) const {
    COSObject const* instance = ownerOf(this, object);
    COSValue* value = nullptr;
    if (getter_) {
        value = new COSValue(getter_(*instance));
    } else {
        COSValue const* held = instance->heldValue(this);
        // A held value wins over the default, even when it is empty. The caller gets a copy, so
        // changing it does not touch the object.
        value = new COSValue(held != nullptr ? *held : default_);
    }
    // Counted only once the value exists, so a throwing getter or a failed allocation leaves the
    // count as it was. releaseValue takes off the same one.
    detail::liveValues.fetch_add(1, std::memory_order_relaxed);
    return value;
}

void COSPropInfo::releaseValue(COSValue* value) const noexcept {
    if (value != nullptr) {
        detail::liveValues.fetch_sub(1, std::memory_order_relaxed);
        delete value;
    }
}

void COSPropInfo::setValue(COSInterface* object, COSValue value) const {
    auto* instance = const_cast<COSObject*>(ownerOf(this, object));
    for (auto& entry : instance->values_) {
        // Entries are keyed by the property object's address, so there is at most one per
        // property: the first set appends an entry and later sets overwrite it.
        if (entry.first == this) {
            entry.second = std::move(value);
            return;
        }
    }
    instance->values_.emplace_back(this, std::move(value));
}

// ---- COSObject

COSInterfacePtr COSObject::create(COSClass const& cls) {
    // New instances of an enumeration would match none of its members, which are recognised by
    // identity.
    if (cls.isEnumeration()) {
        throwError(korva::kcos::BadConstructorArguments(cls.getName().str()));
    }
    return COSInterfacePtr(new COSObject(cls));
}

COSObject::~COSObject() = default;

COSInterfacePtr COSObject::findMember(COSNameID name) const {
    // Instance properties are searched before class-level ones. The caller gets a counted
    // reference in both cases, so the property outlives the lookup.
    for (COSInterfacePtr const& p : instance_) {
        if (cosiToProp(p.get())->getNameID() == name) {
            return p;
        }
    }
    return COSInterfacePtr(class_->findProperty(name));
}

COSPropInfo* COSObject::addInstanceProperty(COSPropSpec const& spec) {
    // findMember covers instance and class-level properties, so a name stays unique across both.
    if (findMember(COSNameID(spec.name)) != nullptr) {
        throwError(korva::kcos::PropertyExists(spec.name, class_->getName().str()));
    }
    instance_.reserve(instance_.size() + 1);
    boost::intrusive_ptr<COSPropInfo> prop = COSPropInfo::create(spec);
    instance_.push_back(prop);
    // The raw pointer stays valid after prop goes away because instance_ holds its own reference.
    return prop.get();
}

bool COSObject::hasProperty(COSPropInfo const* prop) const noexcept {
    for (COSInterfacePtr const& p : instance_) {
        if (p.get() == prop) {
            return true;
        }
    }
    // The name only leads to the candidate; the pointer comparison decides. A property "x" of an
    // unrelated class is therefore refused even when this class has its own "x".
    return class_->findProperty(prop->getNameID()) == prop;
}

void COSObject::clearValues() noexcept {
    std::vector<std::pair<COSPropInfo const*, COSValue>> dropped;
    // Empties values_ before any value is destroyed. Destroying one can release other objects and
    // lead back to this one, which then sees an empty list and not one being torn down.
    dropped.swap(values_);
}

COSValue const* COSObject::heldValue(COSPropInfo const* prop) const noexcept {
    for (auto const& entry : values_) {
        if (entry.first == prop) {
            return &entry.second;
        }
    }
    // Null means the property was never set or has been cleared, which differs from holding an
    // empty value; getValue uses the default only for null.
    return nullptr;
}

} // namespace kcos
