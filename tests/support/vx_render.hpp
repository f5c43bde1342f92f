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
// Complex arrays add the imaginary part ("double 1x2 [1 2] i [3 4]"); sparse arrays show their
// stored values, capacity, row indices and column starts
// ("double 2x2 sparse [5] nzmax 2 ir [1 0] jc [0 1 1]").
inline std::string renderArray(vxArray const* a) {
    // Cell elements recurse into this function, so an element that comes back null prints as
    // <null> inside the braces. A null struct field is caught before the recursion and prints as
    // <empty> instead.
    if (a == nullptr) {
        return "<null>";
    }
    std::string out = vxGetClassName(a);
    out += ' ';
    std::size_t const nd = vxGetNumberOfDimensions(a);
    for (std::size_t d = 0; d < nd; ++d) {
        out += (d == 0 ? "" : "x") + std::to_string(vxGetDimensions(a)[d]);
    }
    bool const sparse = vxIsSparse(a);
    // A sparse array holds just its nonzero entries, so the full element count would read past the
    // stored values: a 2x2 sparse array with one entry has n = 1, not 4.
    std::size_t const n = sparse ? vxGetNumNonZeroEl(a) : a->get_number_of_elements();
    void const* data = vxGetData(a);
    auto number = [&out](auto v) {
        using T = decltype(v);
        if constexpr (std::is_floating_point_v<T>) {
            // Whole values take the integer path because the shortest to_chars form of 100000.0 is
            // 1e+05. The finite and 1e15 tests keep the cast to long long in range; -0.0 comes out
            // as 0.
            if (std::isfinite(v) && std::fabs(v) < static_cast<T>(1e15) && v == std::trunc(v)) {
                out += std::to_string(static_cast<long long>(v)); // integral: all digits
                return;
            }
        }
        // 64 bytes exceed the longest shortest-form double and the 20 digits of a 64-bit integer,
        // so r.ec is not consulted. int8 and uint8 values print as numbers because to_chars treats
        // signed char and unsigned char as integers.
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
    // The class comes from a but the data pointer is a parameter, so one switch prints both the
    // real and the imaginary part, n values each.
    auto numberData = [&](void const* values) {
        switch (vxGetClassID(a)) {
        case vxDoubleClass:
            return numbers(static_cast<double const*>(values));
        case vxSingleClass:
            return numbers(static_cast<float const*>(values));
        case vxInt8Class:
            return numbers(static_cast<std::int8_t const*>(values));
        case vxUint8Class:
            return numbers(static_cast<std::uint8_t const*>(values));
        case vxInt16Class:
            return numbers(static_cast<std::int16_t const*>(values));
        case vxUint16Class:
            return numbers(static_cast<std::uint16_t const*>(values));
        case vxInt32Class:
            return numbers(static_cast<std::int32_t const*>(values));
        case vxUint32Class:
            return numbers(static_cast<std::uint32_t const*>(values));
        case vxInt64Class:
            return numbers(static_cast<std::int64_t const*>(values));
        case vxUint64Class:
            return numbers(static_cast<std::uint64_t const*>(values));
        case vxLogicalClass:
            return numbers(static_cast<std::uint8_t const*>(values));
        default:
            return;
        }
    };
    // Takes its own count because the index lists need not have n entries: ir has nzmax and jc has
    // one more than the columns.
    auto indices = [&](char const* name, vxIndex const* values, std::size_t count) {
        out += std::string(" ") + name + " [";
        for (std::size_t k = 0; k < count; ++k) {
            out += (k == 0 ? "" : " ") + std::to_string(values[k]);
        }
        out += ']';
    };
    vxClassID const c = vxGetClassID(a);
    // The range test needs the numeric class ids to stay contiguous from double to uint64.
    if (c == vxLogicalClass || (c >= vxDoubleClass && c <= vxUint64Class)) {
        if (sparse) {
            out += " sparse";
        }
        numberData(data);
        if (vxIsComplex(a)) {
            out += " i";
            numberData(vxGetImagData(a));
        }
        if (sparse) {
            out += " nzmax " + std::to_string(vxGetNzmax(a));
            // ir is printed to its full capacity. With a single 5 stored in row 1 of column 0 and
            // nzmax 2, this gives ir [1 0], whose second index is a spare slot, and jc [0 1 1] for
            // the two columns.
            indices("ir", vxGetIr(a), vxGetNzmax(a));
            indices("jc", vxGetJc(a), vxGetN(a) + 1);
        }
        return out;
    }
    switch (c) {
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
        // Field names are printed inside the element loop, so a struct array without elements
        // shows () and no names.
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
