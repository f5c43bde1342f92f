/// kcos arrays: host arrays of kcos objects (opaque class 17) and their element access.
/// @file
#pragma once

#include "kcos/kcos_class.hpp"
#include "kcos/kcos_object.hpp"
#include "vx/vx_array.hpp"

#include <cstddef>

// A kcos array is a host array of the opaque class (vx_object.hpp) whose opaque object is a
// kcos element table: one slot per element (storage order of the array's extents), each empty
// or holding a reference to an object of the array's class (or of a class derived from it).
// Like every opaque payload the table is a reference object: shared-data and deep copies of
// the array refer to the same table, so a slot set through one is seen through all.
// vxGetClassName of a kcos array gives its class name. vxGetPropertyShared and
// vxSetPropertyShared on a kcos array read and write the named property of the object in
// slot index through the type repository's conversion between "any" and the property's type
// (no such property or an empty slot: null / host error; a null value empties the property).
//
// Errors: the host error (pxsv::DiagnosticException) "korva:kcos:NotKCOS" when an array that
// must be a kcos array is not, "korva:kcos:IndexOutOfRange" for a slot past the table,
// "korva:kcos:UnknownClass" for a class name nothing defined, "korva:kcos:WrongClass" for an
// object of another class; std::bad_alloc when memory is exhausted (nothing left behind).

/// Whether a is a kcos array. Never throws.
bool omIsKCOS(vxArray const* a) noexcept;
/// The class of a kcos array; null for any other array. Never throws.
kcos::COSClass const* omGetKCOSClass(vxArray const* a) noexcept;
/// The object in slot index (null for an empty slot), with a reference of its own.
kcos::COSInterfacePtr omGetArrayElement(vxArray const* a, std::size_t index);
/// Puts element (null: empties the slot) into slot index; the table keeps a reference, the
/// one it held before is released.
void omSetArrayElement(vxArray* a, std::size_t index, kcos::COSInterfacePtr const& element);
/// A new m-by-n (or N-dimensional) kcos array of class className with every slot empty
/// (create-family rules of vx_array.hpp: the caller owns it).
vxArray* omCreateKCOSMatrix(std::size_t m, std::size_t n, kcos::COSNameID const& className);
vxArray* omCreateKCOSArray(std::size_t ndim, std::size_t const* dims,
                           kcos::COSNameID const& className);
/// The number of slots of a's element table.
std::size_t omGetNumberOfElementsInUnderlyingArray(vxArray const* a);
/// The external form of a kcos array: a new kcos array (the caller owns it) of the same class
/// and extents over an element table of its own holding the same objects, so later changes of
/// a's slots do not reach it.
vxArray* kcosConvertArrayToExternal(vxArray const* a);
