/// Errors: prepared out-of-memory reports, the user exception, fatal errors and debug stack texts.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "fl/except.hpp"

#include <atomic>
#include <string>

struct pxsvDiagnosticImpl;

namespace resource_core {
class BaseMsgID;
}

namespace pxu {

/// Reports exhausted memory while transposing logged data. Keeps one diagnostic of
/// px_utility:general:LoggingTransposeErr prepared in advance, so that the report itself needs
/// no allocation. Only static members; prepared by MemoryLimitExceededException::initialize.
class PXU_EXPORT TransposeException {
public:
    TransposeException() = delete;

    /// Takes the prepared transpose diagnostic out of its slot; when that slot is empty, the
    /// prepared memory diagnostic; when both are empty, the shared out-of-memory diagnostic.
    /// The caller owns the result. A prepared one is static: throwing or appending it copies
    /// it, so the caller discards it afterwards (discarding frees it).
    static pxsvDiagnosticImpl* getDiagnostic();
    /// As MemoryLimitExceededException::throwException(cause), taking the prepared diagnostic
    /// as getDiagnostic above does. Throws pxsv::DiagnosticException; never returns. Throwing
    /// the prepared diagnostic needs no host memory (it is thrown, not copied).
    [[noreturn]] static void throwException(fl::except::IException const& cause);

protected:
    /// Prepares the transpose diagnostic when its slot is empty (a filled slot is left alone).
    /// Exhausted memory leaves the slot empty; reports then fall back to the shared one.
    static void initialize();
    /// Discards the transpose diagnostic, if any.
    static void uninitialize();

    /// The prepared transpose diagnostic (static, owned by this class) or null. Taking it out
    /// is one atomic exchange, so it is handed out at most once per initialize.
    static std::atomic<pxsvDiagnosticImpl*> sTransposeDiagnostic;
};

/// Reports exhausted memory with a diagnostic of px_utility:general:LoggingExceededMemoryLimitErr
/// prepared in advance. Other modules call initialize at start and uninitialize at stop; each
/// prepared diagnostic is handed out once, later reports use the shared out-of-memory one.
class PXU_EXPORT MemoryLimitExceededException : public TransposeException {
public:
    MemoryLimitExceededException() = delete;

    /// Prepares the transpose diagnostic, then the memory diagnostic when its slot is empty.
    static void initialize();
    /// Discards the transpose diagnostic, then the memory diagnostic (each only if present).
    static void uninitialize();
    /// Takes the prepared memory diagnostic out of its slot, or gives the shared out-of-memory
    /// diagnostic when the slot is empty. The caller owns the result (as for
    /// TransposeException::getDiagnostic).
    static pxsvDiagnosticImpl* getDiagnostic();
    /// Throws pxsv::DiagnosticException built from what getDiagnostic gives; the prepared
    /// diagnostic itself is thrown, not copied, so this needs no host memory.
    [[noreturn]] static void throwException();
    /// With at least 4 MiB to spare, throws the diagnostic of cause with the prepared memory
    /// diagnostic appended; otherwise throws the prepared diagnostic alone (cause dropped). When
    /// the cause's diagnostic cannot be made (host memory exhausted), the prepared one alone.
    [[noreturn]] static void throwException(fl::except::IException const& cause);

protected:
    friend class TransposeException;
    /// The prepared memory diagnostic (static, owned by this class) or null.
    static std::atomic<pxsvDiagnosticImpl*> sMemoryDiagnostic;
};

class PXU_EXPORT MemoryUtils {
public:
    MemoryUtils() = delete;
    /// Whether 4 MiB (0x400000 bytes) can be had from the ordinary allocator right now: the
    /// block is taken and given back at once. Never throws.
    static bool systemHasSufficientFreeSpace() noexcept;
};

/// Throws the fatal error: a diagnostic with identifier "Plexa:utility:Fatal" and an empty
/// message whose last item has the diagnostic of message as its cause. When memory is too short
/// for the fatal diagnostic, the shared out-of-memory diagnostic is thrown instead. Throws
/// pxsv::DiagnosticException; never returns.
[[noreturn]] PXU_EXPORT void createAndThrowFatalException(resource_core::BaseMsgID const& message);

} // namespace pxu

/// A user-facing exception with an identifier and a message (narrow UTF-8 text). The virtual
/// table keeps the host's order: clone, rethrow, destructor, what, the two convert_str, then
/// ToUstringImpl, GetID, GetUnicodeMessageTxt.
class PXU_EXPORT SimpleUserException : public fl::except::IUserException {
public:
    SimpleUserException(std::string const& id, std::string const& message);
    SimpleUserException(SimpleUserException const& other);
    ~SimpleUserException() noexcept override;

    /// A heap copy; the caller deletes it.
    boost::exception_detail::clone_base const* clone() const override;
    /// Throws a copy of this exception as SimpleUserException.
    [[noreturn]] void rethrow() const override;
    /// The message; valid while the exception lives.
    char const* what() const noexcept override;
    std::string GetID() const override;
    /// The message as UTF-16 (lenient conversion: ill-formed bytes keep their values).
    std::wstring GetUnicodeMessageTxt() const override;

private:
    std::string id_;
    std::string message_;
};

/// Prints the native stack text (getDebugNativeStack) through utPrintf, then throws the fatal
/// error of pxu::createAndThrowFatalException. Never returns; memory too short for the stack
/// text leaves it unprinted (never std::bad_alloc).
[[noreturn]] PXU_EXPORT void pxFatal(resource_core::BaseMsgID const& message);

/// The Korva call stack as text: "\nKORVA stack:\n", then one line "file>name:line\n" for each
/// of the first 20 frames, newest first (an absent "file" or "name" prints nothing, an absent
/// "line" prints -1). The empty text when no Korva code runs. Throws std::bad_alloc when memory
/// is short (nothing is left behind).
PXU_EXPORT std::string getDebugKStack();
/// The native call stack as text: "\nNATIVE stack:\n", then the foundation library's trace of at
/// most 20 frames (the innermost one left out), one line per frame. Throws std::bad_alloc when
/// memory is short.
PXU_EXPORT std::string getDebugNativeStack();
