// Errors, private part: the text form of the Korva call stack array.
#pragma once

#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

namespace pxu::detail {

// Frames listed at most by getDebugKStack.
inline constexpr std::size_t kMaxKorvaStackFrames = 20;

// The text getDebugKStack gives for the interpreter's stack array: empty unless stack is a
// structure or object array; otherwise "\nKORVA stack:\n" and "file>name:line\n" for each of
// its first kMaxKorvaStackFrames elements ("file", "name": character arrays, an absent field
// prints nothing; "line": its integer, -1 when absent). Each line end also flushes the stream.
// Throws std::bad_alloc when memory is short, and the host error for a text field that is not
// a character array.
inline std::string formatKorvaStack(vxArray const* stack) {
    vxClassID const classId = vxGetClassID(stack);
    if (stack == nullptr || (classId != vxStructClass && classId != vxObjectClass)) {
        return std::string();
    }
    std::ostringstream out;
    out.exceptions(std::ios::badbit); // a failed allocation is rethrown, not a cut text
    out << std::endl << "KORVA stack:" << std::endl;
    std::size_t const frames = std::min(stack->get_number_of_elements(), kMaxKorvaStackFrames);
    for (std::size_t i = 0; i < frames; ++i) {
        vxArray const* line = vxGetField(stack, i, "line");
        std::int64_t const lineNumber = line == nullptr ? -1 : vxGetScalarInt(line);
        out << matrix::get_string(vxGetField(stack, i, "file")) << '>'
            << matrix::get_string(vxGetField(stack, i, "name")) << ':' << lineNumber << std::endl;
    }
    return out.str();
}

} // namespace pxu::detail
