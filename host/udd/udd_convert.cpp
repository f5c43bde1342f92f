// udd conversions: property values to and from host arrays through their data types.
#include "udd/udd_convert.hpp"

#include "udd/udd_internal.hpp"
#include "udd/udd_types.hpp"

vxArray* uddtConvertToKorva(UDDataType* type, void const* value) {
    if (type == nullptr) {
        udd::detail::fail("uddtConvertToKorva: the data type is null");
    }
    return type->toKorva(value);
}

void* uddtConvertFromKorva(UDDataType* type, vxArray const* a) {
    if (type == nullptr || a == nullptr) {
        udd::detail::fail("uddtConvertFromKorva: the data type and the array must not be null");
    }
    return type->fromKorva(a);
}
