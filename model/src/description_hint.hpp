// Reference model internals: what an unknown description text was probably meant to be.
#pragma once

#include <string>
#include <string_view>

namespace pxu_model {

// A hint for a description text that is no entry: the entry it matches once its arguments are
// taken out (": it is \"EvaluatedValueForParam:%s\" with \"args\": [\"Gain\"]"), else the
// nearest entries by edit distance ("; the nearest entries: \"A\", \"B\", \"C\""); each ends
// with where all entries are listed. Texts longer than 256 bytes get the listing only.
// Exhausted memory throws std::bad_alloc.
std::string descriptionHint(std::string_view text);

} // namespace pxu_model
