/// sv input and output: file name expansion and flushing of the command window output.
/// @file
#pragma once

#include <cstddef>

/// Size of the buffer ioExpandFileName writes into (the longest result is one less).
inline constexpr std::size_t kIoMaxFileName = 4096;

/// Expands name into buffer (at least kIoMaxFileName bytes) and returns buffer:
///   "~" alone or "~/..." (also "~\..."): the "~" becomes the HOME environment variable (left as
///   it is when HOME is unset or empty); "~user" forms are not expanded;
///   an absolute name ('/', '\\' or a drive letter and ':' first) is copied as it is;
///   any other name is joined to the current directory with one '/' (the empty name gives the
///   current directory). Nothing else is touched: no variables, no globbing, no "." or ".."
///   folding; no shell is run. Text is UTF-8 bytes.
/// Null name or buffer: std::invalid_argument; a result of kIoMaxFileName bytes or more:
/// std::length_error; the current directory unreadable: std::runtime_error. Nothing is written
/// to buffer unless the call succeeds.
char const* ioExpandFileName(char const* name, char* buffer);

/// Flushes what the utility library printed (utPrintf through the default sink goes to stdout)
/// and stdout itself. Never throws.
void ioFlush();

namespace sv {
/// Number of ioFlush calls since the process started (for tests).
std::size_t flushCount() noexcept;
} // namespace sv
