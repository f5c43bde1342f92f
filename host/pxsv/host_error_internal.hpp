// pxsv host errors: raising a catalogue message as the host error, and turning a caught
// exception into a diagnostic (shared by the interpreter, dispatcher and services pieces).
#pragma once

#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"

namespace pxsv::detail {

// The diagnostic of id, or the shared out-of-memory diagnostic when it cannot be made. Never
// null, never throws.
pxsvDiagnosticImpl* diagnosticOf(resource_core::BaseMsgID const& id) noexcept;

// Throws pxsv::DiagnosticException carrying the diagnostic of id (the out-of-memory one when
// memory is exhausted).
[[noreturn]] void throwHostError(resource_core::BaseMsgID const& id);

// Only inside a catch block: the diagnostic of the exception being handled. A host exception
// (fl::except::IException, pxsv::DiagnosticException included) gives its own diagnostic,
// std::bad_alloc the out-of-memory diagnostic, another std::exception "korva:kd:FunctionError"
// with where and what(), anything else "korva:services:UnknownError". Never null, never
// throws.
pxsvDiagnosticImpl* diagnosticOfCaught(char const* where) noexcept;

} // namespace pxsv::detail
