// pxsv host errors: catalogue messages raised as host errors, caught exceptions as diagnostics.
#include "pxsv/host_error_internal.hpp"

#include "fl/except.hpp"

#include <exception>
#include <new>

namespace pxsv::detail {

pxsvDiagnosticImpl* diagnosticOf(resource_core::BaseMsgID const& id) noexcept {
    pxsvDiagnosticImpl* d = nullptr;
    try {
        d = pxsvCreateDiagnosticFromMessageID(id);
    } catch (...) {
        d = nullptr;
    }
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

void throwHostError(resource_core::BaseMsgID const& id) {
    pxsvThrowIExceptionFromDiagnostic(diagnosticOf(id), nullptr);
}

pxsvDiagnosticImpl* diagnosticOfCaught(char const* where) noexcept {
    pxsvDiagnosticImpl* d = nullptr;
    try {
        try {
            throw;
        } catch (fl::except::IException const& e) {
            d = pxsvCreateDiagnosticFromIException(e, true);
        } catch (std::bad_alloc const&) {
            d = pxsvCreateOutOfMemoryDiagnostic();
        } catch (std::exception const& e) {
            d = diagnosticOf(korva::kd::FunctionError(where != nullptr ? where : "", e.what()));
        } catch (...) {
            d = diagnosticOf(korva::services::UnknownError());
        }
    } catch (...) {
        // Making the diagnostic failed (memory exhausted while copying texts).
        d = nullptr;
    }
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

} // namespace pxsv::detail
