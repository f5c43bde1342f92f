/// vx objects: function-handle, opaque and class-object arrays and their properties.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

// ---- Function handles (class 16). A function-handle array holds one handle; the handle
// names the function it calls (the dispatcher resolves the name when it is called).

/// The function handle held by a function-handle array. Owned by its array.
struct Kfh_KORVA_fn;

/// A new 1-by-1 function-handle array for the named function (UTF-8, not null). Create-family
/// rules (vx_array.hpp): std::bad_alloc when memory is exhausted, host error for a null name.
vxArray* vxCreateFunctionHandle(char const* functionName);
/// The handle of a function-handle array, null for any other array. Valid while a lives.
Kfh_KORVA_fn const* vxGetFunctionHandle(vxArray const* a);
/// The handle's function name as wide (UTF-16) and as narrow (UTF-8) text; a null handle gives
/// the empty text. May throw std::bad_alloc.
std::wstring vxFunctionHandleToUString(Kfh_KORVA_fn const* handle);
std::string vxFunctionHandleName(Kfh_KORVA_fn const* handle);

// ---- Opaque arrays (class 17): an array whose elements live in an object system (UDD,
// kcos). The system implements vx::OpaqueObject; the array refers to one such object, which
// holds the elements. Opaque objects are reference objects: every copy of the array, shared
// or deep, refers to the same object.

namespace vx {

class OpaqueObject {
public:
    OpaqueObject() noexcept = default;
    OpaqueObject(OpaqueObject const&) = delete;
    OpaqueObject& operator=(OpaqueObject const&) = delete;
    virtual ~OpaqueObject();

    /// Class name reported by vxGetClassName.
    virtual char const* className() const noexcept = 0;
    /// Property name of element index as a new array the caller owns, or null when there is
    /// no such property. May throw. Default: no properties.
    virtual vxArray* getProperty(std::size_t index, char const* name) const;
    /// Sets property name of element index; the object keeps what it needs of value (a
    /// shared-data copy), the caller keeps value. False when there is no such property. May
    /// throw. Default: no properties.
    virtual bool setProperty(std::size_t index, char const* name, vxArray const* value);

    /// References: an object starts with one (its creator's); arrays add their own.
    /// release() deletes the object when the last reference goes.
    void addRef() const noexcept;
    void release() const noexcept;
    std::size_t referenceCount() const noexcept;

private:
    mutable std::atomic<std::size_t> refs_{1};
};

/// Deleter of OpaqueObjectPtr: drops one reference (release).
struct OpaqueRelease {
    void operator()(OpaqueObject const* object) const noexcept { object->release(); }
};
/// Owns one reference to an opaque object, typically the creator's reference of a new one, and
/// releases it on reset or destruction (arrays made from the object keep their own).
template <class T> using OpaqueObjectPtr = std::unique_ptr<T, OpaqueRelease>;

} // namespace vx

/// A new opaque array of the given extents referring to object (not null), which gains a
/// reference (the caller keeps its own). Create-family rules.
vxArray* vxCreateOpaqueArray(std::size_t ndim, std::size_t const* dims, vx::OpaqueObject* object);
/// The object of an opaque array, null for any other array. The array keeps its reference.
vx::OpaqueObject* vxGetOpaqueObject(vxArray const* a);

// ---- Class objects (class 18): structure-like arrays of a named class whose properties are
// the fields (stored and walked as a structure's value slots).

/// A new object array of class className (UTF-8, not empty) with the given properties;
/// property names follow the field name rules of vxCreateStructArray. Create-family rules.
vxArray* vxCreateObjectArray(char const* className, std::size_t ndim, std::size_t const* dims,
                             int nprops, char const* const* names);

// ---- Properties of objects (class 18) and opaque arrays.

/// Property name of element index as a new shared-data copy the caller owns (destroy it), or
/// null when there is no such property, its value is unset or a is of another class. An opaque
/// array asks its object. std::bad_alloc when memory is exhausted.
vxArray* vxGetPropertyShared(vxArray const* a, std::size_t index, char const* name);
/// Sets property name of element index to a shared-data copy of value (the caller keeps and
/// later destroys value; null value empties the property). Host error when there is no such
/// property, the index is out of range or a is of another class; std::bad_alloc when memory is
/// exhausted (a unchanged).
void vxSetPropertyShared(vxArray* a, std::size_t index, char const* name, vxArray const* value);
