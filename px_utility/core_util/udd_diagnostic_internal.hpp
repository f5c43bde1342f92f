// UDD helpers, private part: the diagnostic a caught UDD exception becomes.
#pragma once

#include "pxsv/diagnostic.hpp"
#include "pxsv/udd_services.hpp"
#include "udd/udd_exception.hpp"

#include <memory>

namespace pxu::detail {

// The diagnostic made from e (pxsvCreateDiagnosticFromUDDException), or the shared
// out-of-memory diagnostic when memory is too short for it: never null; the caller ends it.
// Takes e over and deletes it once the diagnostic is made.
inline pxsvDiagnosticImpl* diagnosticFromUDDException(std::unique_ptr<Exception> e) {
    pxsvDiagnosticImpl* const d = pxsvCreateDiagnosticFromUDDException(e.get());
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

} // namespace pxu::detail
