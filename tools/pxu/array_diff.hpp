// pxu array diffs: which elements of two host arrays differ, by subscript and field path.
#pragma once

#include "vx/vx.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace pxu_tool {

// One difference: where ("(5)", "(2,3)", ".gains(2).k", "{3}"; empty for the whole array) and
// the two sides' texts ("16", "'abc'", "double 1x4", "fields a b").
struct ElementChange {
    std::string path;
    std::string before;
    std::string after;
};

// The differences of two host arrays (not null), the first max of them in full and a count of
// the rest. A difference of class, size, complexity, sparsity or field names is one change for
// the array at that place; else elements are compared one by one in storage order, into cells,
// structure fields and object properties (recursively, at most kMaxArrayDiffDepth levels deep;
// deeper, one change says that they differ). Sparse arrays, function handles and opaque values
// are compared whole, and so are complex arrays. Exhausted memory throws std::bad_alloc.
struct ArrayDiff {
    std::vector<ElementChange> shown;
    std::size_t more = 0; // differences beyond the shown ones
};
ArrayDiff diffArrays(vxArray const* a, vxArray const* b, std::size_t max);
inline constexpr int kMaxArrayDiffDepth = 64;

} // namespace pxu_tool
