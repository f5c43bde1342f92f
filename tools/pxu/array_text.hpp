// pxu array texts: how the tool reads a host array's size, elements and rows for its outputs
// (the displays of pxu eval, the JSON form of json_text.hpp, the details table).
#pragma once

#include "vx/vx.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pxu_tool {

// The extents of a (not null) joined by "x": "2x3", "1x1x4".
std::string sizeText(vxArray const* a);
// The extents of a (not null), one per dimension.
std::vector<std::size_t> dimensionsOf(vxArray const* a);
// Whether a's elements are numbers or logical values (whatever a's storage).
bool isNumberClass(vxClassID c) noexcept;
// Whether a (not null) has fields: a structure or an object.
bool hasFields(vxArray const* a) noexcept;

// One element of a numeric or logical array, held in the widest type of its kind: a double for
// double and single, a signed or unsigned 64-bit integer for the integer classes.
struct Element {
    enum Kind { kReal, kSigned, kUnsigned, kLogical } kind;
    double real = 0;           // kReal
    std::int64_t whole = 0;    // kSigned
    std::uint64_t natural = 0; // kUnsigned; kLogical: 0 or 1
};
// Element k of a (a dense, real array whose class isNumberClass; k below its element count).
// The one switch over the element classes of the tool.
Element elementAt(vxArray const* a, std::size_t k) noexcept;
// The display text of e: reals as pxu_model::doubleText, integers exactly, logical 1 or 0.
std::string elementText(Element const& e);

// The rows of a character array (one UTF-8 text per row; pages follow each other; an unpaired
// surrogate becomes U+FFFD).
std::vector<std::string> charRows(vxArray const* a);

} // namespace pxu_tool
