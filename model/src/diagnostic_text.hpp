// Reference model internals: the text of a host diagnostic, read once and the diagnostic freed.
#pragma once

#include "pxsv/diagnostic.hpp"

#include <string>

namespace pxu_model {

// What a diagnostic said: its whole text, and whether memory ran out.
struct DiagnosticText {
    std::string text;
    bool memory = false;
};

// Takes d (not null) over and discards it, also where its text cannot be made for want of
// memory (std::bad_alloc or the host's exception then passes on).
DiagnosticText takeDiagnostic(pxsvDiagnosticImpl* d);

} // namespace pxu_model
