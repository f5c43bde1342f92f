/// pxsv::DiagnosticException: the host exception thrown from a diagnostic.
/// @file
#pragma once

#include "fl/except.hpp"
#include "pxsv/diagnostic.hpp"

#include <memory>
#include <string>

namespace pxsv {

/// Thrown by pxsvThrowIExceptionFromDiagnostic. Owns its diagnostic: the constructor takes over
/// a non-static one and copies a static one; copies of the exception copy it (falling back to
/// the shared out-of-memory diagnostic when memory is exhausted). GetID() is the first item's
/// identifier, what() the first item's message (read from the diagnostic: no copy is made).
class DiagnosticException : public fl::except::IException {
public:
    explicit DiagnosticException(pxsvDiagnosticImpl* owned);
    DiagnosticException(DiagnosticException const& other);
    ~DiagnosticException() override;

    boost::exception_detail::clone_base const* clone() const override;
    void rethrow() const override;
    char const* what() const noexcept override;
    /// First item's identifier text and message (UTF-16).
    std::string GetID() const;
    std::wstring GetUnicodeMessageTxt() const;

    /// The carried diagnostic; stays owned by the exception.
    pxsvDiagnosticImpl const* diagnostic() const noexcept { return diagnostic_; }

private:
    pxsvDiagnosticImpl* diagnostic_;
};

} // namespace pxsv
