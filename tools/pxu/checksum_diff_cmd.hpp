// pxu checksum --diff: explains which items make two model checksums differ.
#pragma once

#include "checksum_model_cmd.hpp"
#include "model_run.hpp"

#include <utility>

namespace pxu_tool {

// The diff output of o.diff's two models (text, or with o.json one JSON document) and whether
// their checksums are equal. Either may be a saved record of a build (--model --json) in place
// of its model file. Models are built with item keys only; the texts of the items shown are made
// afterwards from their own text. Nothing is printed: the output is built whole.
// Bad input, an unreadable file and exhausted memory throw (UsageError, std::bad_alloc).
std::pair<PieceText, bool> runDiff(ModelOptions const& o);

} // namespace pxu_tool
