// Reference model internals: the text of a host diagnostic, read once and the diagnostic freed.
#include "diagnostic_text.hpp"

#include <memory>

namespace pxu_model {

DiagnosticText takeDiagnostic(pxsvDiagnosticImpl* d) {
    std::unique_ptr<pxsvDiagnosticImpl, void (*)(pxsvDiagnosticImpl*)> const owned(
        d, pxsvDiscardDiagnostic);
    DiagnosticText out;
    out.memory = pxsvIsOutOfMemoryDiagnostic(d);
    out.text = pxsvDiagnosticToString(d);
    return out;
}

} // namespace pxu_model
