// kcos internals: the live counters and the host error helper shared by the kcos sources.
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

} // namespace kcos::detail
