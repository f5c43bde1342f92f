/// vx names: the host's rule for valid Korva variable names.
/// @file
#pragma once

#include <cstddef>

namespace vx {

/// Longest valid name, in characters.
inline constexpr std::size_t kMaxNameLength = 63;
/// The Korva language's keywords, which are never valid variable names (case-sensitive:
/// "End" is a valid name).
inline constexpr char const* kKeywords[] = {
    "break",      "case",   "catch",    "classdef", "continue", "else",      "elseif",
    "end",        "for",    "function", "global",   "if",       "otherwise", "parfor",
    "persistent", "return", "spmd",     "switch",   "try",      "while",
};

} // namespace vx

/// True when text is a valid Korva variable name: an ASCII letter, then ASCII letters, digits
/// or '_', at most vx::kMaxNameLength characters in all, and not one of vx::kKeywords. Null and
/// empty text are not names. The wide form reads one UTF-16 unit per wchar_t (a unit outside
/// ASCII makes the name invalid).
bool vxIsValidKvName(char const* text) noexcept;
bool vxIsValidKvName(wchar_t const* text) noexcept;
