// Reference model internals: a model built from text already read and checked.
#pragma once

#include "padded_text.hpp"

#include "px_utility/model/model_file.hpp"

#include <string>

namespace pxu_model {

// Builds the model in text as checksumModel does (name names it in messages); with keys the text
// is taken over for itemViews, else left as it was.
ModelChecksum checksumPadded(PaddedText& text, std::string const& name,
                             BuildOptions const& options);

} // namespace pxu_model
