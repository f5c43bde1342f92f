// pxu array texts: reading a host array's size, elements and rows.
#include "array_text.hpp"

#include "command.hpp"

#include "px_utility/model/number_text.hpp"

namespace pxu_tool {

// Turns the raw storage of a host array into values and texts that the tool can print or compare.
// Sizes come from the dimension vector, single numbers from elementAt, which widens them into an
// Element that elementText prints, and character arrays are read row by row as UTF-8. The
// functions keep no state and do not check their arguments, so a caller passes a non-null array
// and tests its class with isNumberClass before asking for an element.
std::string sizeText(vxArray const* a) {
    std::string out;
    for (std::size_t i = 0; i < vxGetNumberOfDimensions(a); ++i) {
        out += (i == 0 ? "" : "x") + std::to_string(vxGetDimensions(a)[i]);
    }
    return out;
}

std::vector<std::size_t> dimensionsOf(vxArray const* a) {
    std::size_t const* d = vxGetDimensions(a);
    // The extents are copied, so the result no longer depends on the array.
    return std::vector<std::size_t>(d, d + vxGetNumberOfDimensions(a));
}

bool isNumberClass(vxClassID c) noexcept {
    // The range test relies on the numeric classes being numbered without a gap from double to
    // uint64; logical lies outside that run and needs its own test.
    return (c >= vxDoubleClass && c <= vxUint64Class) || c == vxLogicalClass;
}

bool hasFields(vxArray const* a) noexcept {
    return vxGetClassID(a) == vxStructClass || vxGetClassID(a) == vxObjectClass;
}

Element elementAt(vxArray const* a, std::size_t k) noexcept {
    void const* data = vxGetData(a);
    auto real = [](double v) { return Element{Element::kReal, v, 0, 0}; };
    auto whole = [](std::int64_t v) { return Element{Element::kSigned, 0, v, 0}; };
    auto natural = [](std::uint64_t v) { return Element{Element::kUnsigned, 0, 0, v}; };
    switch (vxGetClassID(a)) {
    case vxDoubleClass:
        return real(static_cast<double const*>(data)[k]);
    case vxSingleClass:
        return real(static_cast<double>(static_cast<float const*>(data)[k]));
    case vxInt8Class:
        return whole(static_cast<std::int8_t const*>(data)[k]);
    case vxUint8Class:
        return natural(static_cast<std::uint8_t const*>(data)[k]);
    case vxInt16Class:
        return whole(static_cast<std::int16_t const*>(data)[k]);
    case vxUint16Class:
        return natural(static_cast<std::uint16_t const*>(data)[k]);
    case vxInt32Class:
        return whole(static_cast<std::int32_t const*>(data)[k]);
    case vxUint32Class:
        return natural(static_cast<std::uint32_t const*>(data)[k]);
    case vxInt64Class:
        return whole(static_cast<std::int64_t const*>(data)[k]);
    case vxUint64Class:
        return natural(static_cast<std::uint64_t const*>(data)[k]);
    default: // vxLogicalClass
        // A nonzero byte of whatever value becomes 1, so logical elements are read by truth and
        // not by stored byte.
        return Element{Element::kLogical, 0, 0,
                       static_cast<std::uint8_t const*>(data)[k] != 0 ? 1u : 0u};
    }
}

std::string elementText(Element const& e) {
    switch (e.kind) {
    case Element::kReal:
        return pxu_model::doubleText(e.real);
    case Element::kSigned:
        return std::to_string(e.whole);
    case Element::kUnsigned:
    case Element::kLogical:
        break;
    }
    return std::to_string(e.natural);
}

std::vector<std::string> charRows(vxArray const* a) {
    std::size_t const m = vxGetM(a);
    std::size_t const n = vxGetN(a);
    auto const* units = static_cast<vxChar const*>(vxGetData(a));
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < m; ++i) {
        std::wstring row;
        for (std::size_t j = 0; j < n; ++j) {
            // Storage runs down the columns, so a row advances by m units: in a 2x3 array, row 1
            // is made of units 1, 3 and 5.
            row += static_cast<wchar_t>(units[i + j * m]);
        }
        // Converted once the row is complete, because the halves of a surrogate pair sit in
        // neighbouring columns and have to be converted together.
        rows.push_back(toUtf8(row));
    }
    return rows;
}

} // namespace pxu_tool
