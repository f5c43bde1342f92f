/// kcos classes: packages, classes, property information, instances and their definition.
/// @file
#pragma once

#include "kcos/kcos_object.hpp"
#include "kcos/kcos_types.hpp"
#include "kcos/kcos_value.hpp"
#include "kd/kd_dispatcher.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kcos {

/// Read access levels: the integer attribute of a property (getGetAccess).
enum COSAccess : int {
    COSAccessPublic = 0,
    COSAccessProtected = 1,
    COSAccessPrivate = 2,
    COSAccessPackage = 3,
    COSAccessFriend = 4,
    COSAccessNone = 5, ///< the property cannot be read from outside at all
};

/// A computed property's value for an object (may throw; the read then throws it on).
using COSGetter = std::function<COSValue(COSInterface const& object)>;

/// What a property is made of.
struct COSPropSpec {
    std::string name;       ///< not empty
    std::string type;       ///< a type name of the repository ("double", a class name...)
    bool transient = false; ///< not saved with its object
    bool dependent = false; ///< computed from other properties
    bool hidden = false;    ///< not shown to users
    bool constant = false;  ///< never changes after construction
    int getAccess = COSAccessPublic;
    COSValue defaultValue; ///< what an object holds until it is set
    COSGetter getter;      ///< when set, reads give its result instead of the held value
};

/// A member function, called through the dispatcher as name(object, args...) (the object is
/// prhs[0], a kcos array whose class is or derives from the defining class).
struct COSMethodSpec {
    std::string name; ///< a valid Korva name
    kdFunction body;
};

/// What a class is made of.
struct COSClassSpec {
    std::string name;       ///< may be empty: a class without a name (then no constructor)
    std::string package;    ///< empty: the class has no package
    std::string superclass; ///< empty: none; else a class defined before
    bool enumeration = false;
    std::vector<std::string> enumerationMembers; ///< enumeration classes, in order
    std::vector<COSPropSpec> properties;         ///< class-level, in declaration order
    std::vector<COSMethodSpec> methods;
};

/// A package: a name. Alive for the whole process.
class COSPackage {
public:
    explicit COSPackage(COSNameID name) noexcept : name_(name) {}
    COSNameID getName() const noexcept { return name_; }

private:
    COSNameID name_;
};

/// Property information; the property object itself (a COSInterface). Owned through
/// references by its class (class-level) or its object (instance property).
class COSPropInfo : public COSInterface {
public:
    /// Makes one (std::bad_alloc when memory is exhausted).
    static boost::intrusive_ptr<COSPropInfo> create(COSPropSpec const& spec);

    COSNameID getNameID() const noexcept { return name_; }
    /// Zero-terminated narrow name; valid for the whole process.
    char const* getName() const noexcept { return name_.c_str(); }
    COSDataTypePtr getDataType() const noexcept { return type_; }
    /// The four yes/no attributes and the integer one (COSAccess).
    bool isTransient() const noexcept { return transient_; }
    bool isDependent() const noexcept { return dependent_; }
    bool isHidden() const noexcept { return hidden_; }
    bool isConstant() const noexcept { return constant_; }
    int getGetAccess() const noexcept { return getAccess_; }

    /// The property's value for object, a new value owned by kcos until it is given back with
    /// releaseValue (counted by liveValueCount). The host error "korva:kcos:NoSuchProperty"
    /// when object has no such property; a getter's exception and std::bad_alloc pass on
    /// (nothing is handed out then).
    COSValue* getValue(COSInterface const* object) const;
    /// Gives back a value from getValue; null is ignored.
    void releaseValue(COSValue* value) const noexcept;
    /// Stores value as the property's value for object (not for computed properties: their
    /// getter wins). "korva:kcos:NoSuchProperty" as for getValue; std::bad_alloc passes on.
    void setValue(COSInterface* object, COSValue value) const;

    COSValue const& defaultValue() const noexcept { return default_; }
    COSGetter const& getter() const noexcept { return getter_; }

private:
    explicit COSPropInfo(COSPropSpec const& spec);
    ~COSPropInfo() override;
    COSNameID name_;
    COSDataTypePtr type_;
    bool transient_;
    bool dependent_;
    bool hidden_;
    bool constant_;
    int getAccess_;
    COSValue default_;
    COSGetter getter_;
};

/// The property information of a property object; null when p is not a property (or null).
COSPropInfo* cosiToProp(COSInterface* p) noexcept;
COSPropInfo const* cosiToProp(COSInterface const* p) noexcept;

/// A class. Defined once (defineClass), alive for the whole process.
class COSClass {
public:
    COSNameID getName() const noexcept { return name_; }
    bool isEnumeration() const noexcept { return enumeration_; }
    /// The package, or null for a class without one.
    COSPackage const* getPackage() const noexcept { return package_; }
    COSClass const* getSuperclass() const noexcept { return superclass_; }
    /// Whether this class or a class it derives from is named name.
    bool isA(COSNameID name) const noexcept;

    /// Calls visitor.visit once per class-level property: the superclass's first (its own
    /// order), then this class's in declaration order. What visit throws passes on.
    void visitProperties(COSVisitor<COSInterface*>& visitor) const;
    /// The class-level property named name along the chain, or null.
    COSPropInfo* findProperty(COSNameID name) const noexcept;

    /// Enumerations: the members in order (each one object, shared by every array holding it).
    std::size_t memberCount() const noexcept { return members_.size(); }
    COSInterfacePtr member(std::size_t k) const;
    /// The name of member k ("" past the last).
    char const* memberNameAt(std::size_t k) const noexcept;
    /// The member's name, or null when member is not a member of this enumeration.
    char const* memberName(COSInterface const* member) const noexcept;
    /// The name of the member that element j of the underlying element table of the kcos
    /// array a holds: "" for an empty slot or an object that is no member of this class. The
    /// host error when a is no kcos array or j is not below its underlying element count.
    char const* getEnumerationElementName(vxArray const* a, std::size_t j) const;

    /// The method named name along the chain (nearest first), or null.
    kdFunction const* findMethod(COSNameID name) const noexcept;

    COSClass(COSClass const&) = delete;
    COSClass& operator=(COSClass const&) = delete;
    /// Only the registry destroys a class (when its definition fails half-way).
    ~COSClass();

private:
    friend class ClassRegistry;
    COSClass() = default;
    COSNameID name_;
    bool enumeration_ = false;
    COSPackage const* package_ = nullptr;
    COSClass const* superclass_ = nullptr;
    std::vector<COSInterfacePtr> properties_;
    std::vector<COSInterfacePtr> members_;
    std::vector<std::string> memberNames_;
    std::vector<std::pair<COSNameID, kdFunction>> methods_;
};

/// Defines a class. Its name becomes a repository type (see COSTypeRepository) and, when not
/// empty, a constructor in the dispatcher: NAME() gives a 1-by-1 kcos array of a new object;
/// NAME('Prop', value, ...) sets those properties (values converted as vxSetPropertyShared
/// does); for an enumeration NAME() gives its first member and NAME('Member') that member.
/// Each method name becomes a dispatcher function that runs the method of prhs[0]'s class
/// (nearest along the chain). std::invalid_argument for a name defined before, an unknown
/// superclass, an empty or repeated property name, or an enumeration without members;
/// std::bad_alloc when memory is exhausted. Thread: Korva's.
COSClass const& defineClass(COSClassSpec const& spec);
/// The class named name, or null.
COSClass const* findClass(COSNameID name) noexcept;
/// The package named name (made by a class definition), or null.
COSPackage const* findPackage(COSNameID name) noexcept;

/// An instance of a class: holds its property values and its instance properties.
class COSObject : public COSInterface {
public:
    /// A new object of cls with every property at its default. The host error for an
    /// enumeration class (its members are its only objects); std::bad_alloc.
    static COSInterfacePtr create(COSClass const& cls);

    COSClass const* getClass() const noexcept override { return class_; }
    COSInterfacePtr findMember(COSNameID name) const override;

    /// Adds an instance property (after those added before). The host error
    /// "korva:kcos:PropertyExists" when the object already has a property of that name;
    /// std::bad_alloc.
    COSPropInfo* addInstanceProperty(COSPropSpec const& spec);
    std::vector<COSInterfacePtr> const& instanceProperties() const noexcept { return instance_; }
    /// Whether prop is one of this object's properties (class-level or instance).
    bool hasProperty(COSPropInfo const* prop) const noexcept;
    /// Drops every value set on the object (they go back to their defaults), releasing the
    /// objects they refer to: the way to break a cycle of references.
    void clearValues() noexcept;

private:
    friend class COSPropInfo;
    explicit COSObject(COSClass const& cls) noexcept : class_(&cls) {}
    ~COSObject() override;
    COSValue const* heldValue(COSPropInfo const* prop) const noexcept;
    COSClass const* class_;
    std::vector<COSInterfacePtr> instance_;
    std::vector<std::pair<COSPropInfo const*, COSValue>> values_;
};

} // namespace kcos
