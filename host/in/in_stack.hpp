/// in call stack: the Korva-level function frames the interpreter runs, and their report.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>
#include <string>

namespace in {

/// One frame of the Korva call stack while it lives: the file of the running function (UTF-8,
/// may be empty), its name and its current line. The dispatcher pushes one for every Korva-level
/// function (one registered with a file) it runs; tests push their own. Frames are per thread
/// and list newest first; a frame may end in any order (it unlinks itself). Copying the texts
/// may throw std::bad_alloc.
class StackFrame {
public:
    StackFrame(std::string file, std::string name, int line);
    ~StackFrame();
    StackFrame(StackFrame const&) = delete;
    StackFrame& operator=(StackFrame const&) = delete;

    std::string const& file() const noexcept { return file_; }
    std::string const& name() const noexcept { return name_; }
    int line() const noexcept { return line_; }
    void setLine(int line) noexcept { line_ = line; }

private:
    friend struct StackAccess;
    std::string file_;
    std::string name_;
    int line_;
    StackFrame* older_ = nullptr;
    StackFrame* newer_ = nullptr;
};

/// Frames on this thread's stack now.
std::size_t stackDepth() noexcept;

} // namespace in

/// The Korva call stack as a new N-by-1 structure array, newest frame first, leaving out the
/// skip newest frames (a negative skip counts as 0). Fields in order: "file" (character array of
/// the UTF-8 file, only with withFile), "name" (character array), "line" (double scalar, only
/// with withLine); the library asks with (0, true, true). Null when no frame is left. The caller
/// owns the array (create-family rules of vx_array.hpp: local scope inside a host call).
/// Memory exhausted: throws std::bad_alloc, nothing left behind.
vxArray* inGetKfunctionStack(int skip, bool withFile, bool withLine);
