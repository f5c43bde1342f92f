// Test support: a compact text of a host array (class, size and values) for tables of results.
#pragma once

#include "vx/vx.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace pxu::testing {

// "double 2x2 [1 3 2 4]" (values in storage order), "char 1x3 'abc'", "logical 1x2 [1 0]",
// "cell 1x2 {double 1x1 [1], char 0x0 ''}", "struct 1x2 (a: double 1x1 [1] | a: <empty>)",
// "function_handle 1x1 @name"; "<null>" for null. Numbers in their shortest exact form.
inline std::string renderArray(vxArray const* a) {
    if (a == nullptr) {
        return "<null>";
    }
    std::string out = vxGetClassName(a);
    out += ' ';
    std::size_t const nd = vxGetNumberOfDimensions(a);
    for (std::size_t d = 0; d < nd; ++d) {
        out += (d == 0 ? "" : "x") + std::to_string(vxGetDimensions(a)[d]);
    }
    std::size_t const n = a->get_number_of_elements();
    void const* data = vxGetData(a);
    auto number = [&out](auto v) {
        using T = decltype(v);
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isfinite(v) && std::fabs(v) < static_cast<T>(1e15) && v == std::trunc(v)) {
                out += std::to_string(static_cast<long long>(v)); // integral: all digits
                return;
            }
        }
        char buffer[64];
        auto const r = std::to_chars(buffer, buffer + sizeof buffer, v);
        out.append(buffer, r.ptr);
    };
    auto numbers = [&](auto const* values) {
        out += " [";
        for (std::size_t k = 0; k < n; ++k) {
            if (k > 0) {
                out += ' ';
            }
            number(values[k]);
        }
        out += ']';
    };
    switch (vxGetClassID(a)) {
    case vxDoubleClass:
        numbers(static_cast<double const*>(data));
        break;
    case vxSingleClass:
        numbers(static_cast<float const*>(data));
        break;
    case vxInt8Class:
        numbers(static_cast<std::int8_t const*>(data));
        break;
    case vxUint8Class:
        numbers(static_cast<std::uint8_t const*>(data));
        break;
    case vxInt16Class:
        numbers(static_cast<std::int16_t const*>(data));
        break;
    case vxUint16Class:
        numbers(static_cast<std::uint16_t const*>(data));
        break;
    case vxInt32Class:
        numbers(static_cast<std::int32_t const*>(data));
        break;
    case vxUint32Class:
        numbers(static_cast<std::uint32_t const*>(data));
        break;
    case vxInt64Class:
        numbers(static_cast<std::int64_t const*>(data));
        break;
    case vxUint64Class:
        numbers(static_cast<std::uint64_t const*>(data));
        break;
    case vxLogicalClass:
        numbers(static_cast<std::uint8_t const*>(data));
        break;
    case vxCharClass:
        out += " '" + vxArrayToStdString(a) + "'";
        break;
    case vxCellClass:
        out += " {";
        for (std::size_t k = 0; k < n; ++k) {
            out += (k == 0 ? "" : ", ") + renderArray(vxGetCell(a, k));
        }
        out += '}';
        break;
    case vxStructClass:
    case vxObjectClass: {
        int const fields = a->get_number_of_struct_fields();
        out += " (";
        for (std::size_t k = 0; k < n; ++k) {
            out += k == 0 ? "" : " | ";
            for (int f = 0; f < fields; ++f) {
                vxArray const* v = a->get_struct_field_by_number(k, static_cast<std::size_t>(f));
                out += (f == 0 ? "" : "; ") + std::string(vxGetFieldNameByNumber(a, f)) + ": " +
                       (v == nullptr ? std::string("<empty>") : renderArray(v));
            }
        }
        out += ')';
        break;
    }
    case vxFunctionClass:
        out += " @" + vxFunctionHandleName(vxGetFunctionHandle(a));
        break;
    default:
        break;
    }
    return out;
}

} // namespace pxu::testing
