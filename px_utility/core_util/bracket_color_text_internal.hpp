// Bracket colour text: "[0.2, 0.4, 0.6]" read in one pass, without a backtracking matcher.
#pragma once

#include "gui/gui_color.hpp"

#include <cstddef>

namespace pxu::detail {

// The colour of bracket text (the length bytes at text), each component limited to [0, 1];
// false, with color untouched, when the text is not a colour. The answer is the one the
// bracket pattern of pxuStringToColor gives, read in time linear in the length, whatever it
// is. Allocates nothing, never throws.
bool readBracketColor(char const* text, std::size_t length, Color_tag& color) noexcept;

} // namespace pxu::detail
