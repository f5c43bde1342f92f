// kcos internals: the live counters, the host error helper and the registrations shared by the
// kcos sources.
#pragma once

#include "kcos/kcos_class.hpp"
#include "pxsv/message_id.hpp"

#include <atomic>
#include <cstddef>
#include <vector>

namespace kcos::detail {

extern std::atomic<std::size_t> liveObjects;
extern std::atomic<std::size_t> liveReferences;
extern std::atomic<std::size_t> liveValues;
extern std::atomic<std::size_t> liveIterators;

// Throws the host error of id (pxsv::DiagnosticException).
[[noreturn]] void throwError(resource_core::BaseMsgID const& id);

// A new 1-by-n kcos array of cls holding objects in order (create-family rules).
vxArray* objectsToArray(COSClass const& cls, std::vector<COSInterfacePtr> const& objects);
// The objects of the slots of a kcos array, in order.
std::vector<COSInterfacePtr> arrayToObjects(vxArray const* a);

// The repository's conversion from "any" to prop's data type; the host error
// korva:kcos:NoConversion when there is none.
COSConversion const& conversionFromAny(COSPropInfo const& prop);

// Registers the class type cls with its conversion from "any" (defineClass calls it).
void registerClassType(COSClass const& cls);

// Registers the constructor of the named class cls in the dispatcher under the class name: it
// makes an object (an enumeration member by name, or a new object with name-value property
// pairs) and returns it in a new 1-by-1 kcos array (defineClass calls it).
void registerConstructor(COSClass const& cls);
// Registers the method name in the dispatcher: it runs the method of that name that the class
// of its first argument (a kcos array) finds; the host error korva:kcos:NoSuchMethod when none
// (defineClass calls it once per name).
void registerMethod(COSNameID name);

} // namespace kcos::detail
