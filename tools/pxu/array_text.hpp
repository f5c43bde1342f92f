// pxu array texts: how the tool writes a host array's size.
#pragma once

#include "vx/vx.hpp"

#include <cstddef>
#include <string>

namespace pxu_tool {

// The extents of a (not null) joined by "x": "2x3", "1x1x4".
inline std::string sizeText(vxArray const* a) {
    std::string out;
    for (std::size_t i = 0; i < vxGetNumberOfDimensions(a); ++i) {
        out += (i == 0 ? "" : "x") + std::to_string(vxGetDimensions(a)[i]);
    }
    return out;
}

} // namespace pxu_tool
