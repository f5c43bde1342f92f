/// Revision tags: self-incrementing numbers written as "%<AutoIncrement:N>" in text properties.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"

namespace PXCoreProperties {

/// Resolves the tags "%<AutoIncrement:" number ">" of text (opening text matched without case;
/// the number text is everything up to the first ">", at most 127 characters). templateText
/// gets text with every opening written in its canonical spelling and, when increment is set,
/// every number replaced by its value plus 1 (read as atoi reads it: no digits read as 0);
/// rendered gets text with every tag replaced by its number text without blanks.
/// Both outputs keep their previous values when text is empty, when a tag has no ">" within
/// 127 characters, or when incrementing and a number is too large for an int or is 2147483647
/// (its successor would not fit). Allocation failure throws std::bad_alloc, outputs untouched.
PXU_EXPORT void updateRevision(pxsvString const& text, bool increment, pxsvString& templateText,
                               pxsvString& rendered);

/// text with every occurrence of tag (plain text, matched without case, not overlapping, left
/// to right) replaced by replacement, which is inserted as it is and never searched again. An
/// empty text or tag gives text unchanged. Allocation failure throws std::bad_alloc.
PXU_EXPORT pxsvString replaceTag(pxsvString const& text, pxsvString const& tag,
                                 pxsvString const& replacement);

} // namespace PXCoreProperties
