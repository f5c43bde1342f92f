/// udd conversions: property values to and from host arrays.
/// @file
#pragma once

#include "vx/vx_array.hpp"

class UDDataType;

/// value (a value of type, see udd_types.hpp) as a new host array the caller owns (destroy it
/// with vxDestroyArray). An object becomes a 1-by-1 opaque array (class 17) holding a counted
/// handle of it. A null type throws a new Exception; std::bad_alloc when memory is exhausted.
vxArray* uddtConvertToKorva(UDDataType* type, void const* value);
/// A new value of type from a host array: the caller frees it with type->freeValue (for
/// UDInterfaceType it is a counted UDInterface* handle, released with delete). An array that
/// holds no value of the type, a null array or a null type throws a new Exception;
/// std::bad_alloc when memory is exhausted.
void* uddtConvertFromKorva(UDDataType* type, vxArray const* a);
