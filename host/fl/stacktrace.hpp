/// fl stack traces: the native call stack of the calling thread, captured and formatted.
/// @file
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace fl::diag {

/// A captured native stack, innermost frame first.
class stacktrace_base {
public:
    /// Captures at most max_frames frames, leaving out the skip innermost ones: with skip 0,
    /// frame 0 is the function that constructs the trace. With resolve, each frame's symbol and
    /// module are looked up at once (dynamic symbols only; others show module and offset);
    /// otherwise only the addresses are kept. Throws std::bad_alloc when memory is exhausted.
    stacktrace_base(std::size_t max_frames, std::size_t skip, bool resolve);
    virtual ~stacktrace_base();

    std::size_t size() const noexcept { return frames_.size(); }
    bool empty() const noexcept { return frames_.empty(); }
    /// Return address of frame i (i < size()).
    void const* address(std::size_t i) const { return frames_.at(i); }

    /// Writes one line per frame, each ended by '\\n':
    ///   " 3# 0x00007f2a1c2b3d4e in symbol+0x1f (libmodule.so.1+0x2d4e)"   resolved, with symbol
    ///   " 3# 0x00007f2a1c2b3d4e in libmodule.so.1+0x2d4e"                 resolved, no symbol
    ///   " 3# 0x00007f2a1c2b3d4e"                                         not resolved
    void format(std::ostream& out) const;
    std::string to_string() const;

private:
    std::vector<void const*> frames_;
    std::vector<std::string> where_; ///< resolved text after " in ", one per frame, or empty
};

} // namespace fl::diag
