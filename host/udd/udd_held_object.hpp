/// udd held objects: the opaque payload through which a host array holds a UDD object.
/// @file
#pragma once

#include "vx/vx_array.hpp"

class UDInterface;

namespace udd {

/// A new 1-by-1 opaque array (class 17; the caller owns it) holding a counted handle of object,
/// released when the last array referring to the payload goes. std::bad_alloc when memory is
/// exhausted (nothing left behind).
vxArray* arrayHoldingObject(UDInterface const& object);
/// The object an opaque array holds: its own interface (never delete it; valid while the array
/// lives), or null when a is not an opaque array holding an object.
UDInterface* objectOfArray(vxArray const* a) noexcept;

} // namespace udd
