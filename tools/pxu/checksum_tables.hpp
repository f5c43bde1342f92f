// pxu checksum --descriptions / --blocker-types: the tables a model file's items name entries of.
#pragma once

#include <string>

namespace pxu_tool {

// The 195 description entries: index, text and placeholder kinds ("%s %d", "-" for none), one
// per line with a head line, or as a JSON list of {"index", "text", "placeholders"} (placeholders
// a text of 's' and 'd'). Exhausted memory throws std::bad_alloc.
std::string descriptionTable(bool json);
// The reuse-blocker types 0..30: number, name (message key, "-" for none), level and message
// (the argument of types 13 and 14 shown as "<text>"), as a table or as a JSON list of
// {"type", "name" (null for none), "level", "message"}. Exhausted memory throws std::bad_alloc.
std::string blockerTypeTable(bool json);

} // namespace pxu_tool
