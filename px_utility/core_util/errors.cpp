// Errors: prepared out-of-memory reports, the user exception, fatal errors and debug stack texts.
#include "px_utility/core_util/errors.hpp"

#include "px_utility/core_util/errors_internal.hpp"

#include "fl/stacktrace.hpp"
#include "in/in_stack.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/vx_services.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"

#include <cstddef>
#include <new>
#include <ostream>
#include <sstream>

namespace pxu {

std::atomic<pxsvDiagnosticImpl*> TransposeException::sTransposeDiagnostic{nullptr};
std::atomic<pxsvDiagnosticImpl*> MemoryLimitExceededException::sMemoryDiagnostic{nullptr};

namespace {

// Fills an empty slot with a static diagnostic of id. A slot filled meanwhile (or memory too
// short for the diagnostic) leaves the slot as it is.
void prepare(std::atomic<pxsvDiagnosticImpl*>& slot, resource_core::BaseMsgID const& id) {
    if (slot.load() != nullptr) {
        return;
    }
    pxsvDiagnosticImpl* d = pxsvCreateDiagnosticFromMessageID(id);
    if (d == nullptr) {
        return;
    }
    pxsvSetDiagnosticStatic(d);
    pxsvDiagnosticImpl* expected = nullptr;
    if (!slot.compare_exchange_strong(expected, d)) {
        pxsvDiscardDiagnostic(d);
    }
}

void discard(std::atomic<pxsvDiagnosticImpl*>& slot) {
    pxsvDiscardDiagnostic(slot.exchange(nullptr)); // null is ignored
}

// What take (a class's getDiagnostic) hands out, made an ordinary diagnostic: throwing or
// appending it then consumes it instead of copying it, so the prepared report needs no memory,
// which is exactly when it is used.
pxsvDiagnosticImpl* takeOwned(pxsvDiagnosticImpl* (*take)()) {
    pxsvDiagnosticImpl* d = take();
    pxsvUnsetDiagnosticStatic(d); // the shared out-of-memory diagnostic is left alone
    return d;
}

// The throw with a cause, shared by both classes: take is the class's getDiagnostic.
[[noreturn]] void throwWithCause(fl::except::IException const& cause,
                                 pxsvDiagnosticImpl* (*take)()) {
    if (!MemoryUtils::systemHasSufficientFreeSpace()) {
        pxsvThrowIExceptionFromDiagnostic(takeOwned(take), nullptr);
    }
    pxsvDiagnosticImpl* report = pxsvCreateDiagnosticFromIException(cause, true);
    pxsvDiagnosticImpl* prepared = takeOwned(take);
    if (prepared != report) {
        if (pxsvGetNumItemsInDiagnostic(prepared) >= 1) {
            // Consumes prepared; without a report of the cause, prepared is the result.
            report = pxsvConcatenateDiagnosticsNoCheck(report, prepared, false);
        } else {
            pxsvDiscardDiagnostic(prepared); // nothing to append
        }
    }
    if (report == nullptr) {
        report = pxsvCreateOutOfMemoryDiagnostic();
    }
    pxsvThrowIExceptionFromDiagnostic(report, nullptr);
}

} // namespace

// ---- TransposeException

void TransposeException::initialize() {
    prepare(sTransposeDiagnostic, px_utility::general::LoggingTransposeErr());
}

void TransposeException::uninitialize() {
    discard(sTransposeDiagnostic);
}

pxsvDiagnosticImpl* TransposeException::getDiagnostic() {
    if (pxsvDiagnosticImpl* d = sTransposeDiagnostic.exchange(nullptr)) {
        return d;
    }
    return MemoryLimitExceededException::getDiagnostic();
}

void TransposeException::throwException(fl::except::IException const& cause) {
    throwWithCause(cause, &TransposeException::getDiagnostic);
}

// ---- MemoryLimitExceededException

void MemoryLimitExceededException::initialize() {
    TransposeException::initialize();
    if (sMemoryDiagnostic.load() != nullptr) {
        return;
    }
    // Makes sure the shared out-of-memory diagnostic exists before it may be needed.
    pxsvDiscardDiagnostic(pxsvCreateOutOfMemoryDiagnostic());
    prepare(sMemoryDiagnostic, px_utility::general::LoggingExceededMemoryLimitErr());
}

void MemoryLimitExceededException::uninitialize() {
    TransposeException::uninitialize();
    discard(sMemoryDiagnostic);
}

pxsvDiagnosticImpl* MemoryLimitExceededException::getDiagnostic() {
    if (pxsvDiagnosticImpl* d = sMemoryDiagnostic.exchange(nullptr)) {
        return d;
    }
    return pxsvCreateOutOfMemoryDiagnostic();
}

void MemoryLimitExceededException::throwException() {
    pxsvThrowIExceptionFromDiagnostic(takeOwned(&getDiagnostic), nullptr);
}

void MemoryLimitExceededException::throwException(fl::except::IException const& cause) {
    throwWithCause(cause, &MemoryLimitExceededException::getDiagnostic);
}

// ---- MemoryUtils

bool MemoryUtils::systemHasSufficientFreeSpace() noexcept {
    constexpr std::size_t kProbeBytes = 0x400000; // 4 MiB
    try {
        // A direct call of the allocation function: unlike a new-expression, the compiler
        // may not drop it together with its release.
        void* probe = ::operator new(kProbeBytes);
        ::operator delete(probe);
        return true;
    } catch (...) {
        return false;
    }
}

// ---- fatal errors

void createAndThrowFatalException(resource_core::BaseMsgID const& message) {
    pxsvDiagnosticImpl* fatal = pxsvCreateDiagnosticFromIdAndMsg("Plexa:utility:Fatal", "");
    pxsvDiagnosticImpl* cause = pxsvCreateDiagnosticFromMessageID(message);
    int const items = pxsvGetNumItemsInDiagnostic(fatal);
    if (cause != nullptr && pxsvGetNumItemsInDiagnostic(cause) >= 1 && items >= 1) {
        pxsvAddCauseToDiagnosticItem(fatal, items - 1, cause);
    } else {
        pxsvDiscardDiagnostic(cause);
    }
    if (fatal == nullptr) {
        fatal = pxsvCreateOutOfMemoryDiagnostic();
    }
    pxsvThrowIExceptionFromDiagnostic(fatal, nullptr);
}

} // namespace pxu

// ---- SimpleUserException

SimpleUserException::SimpleUserException(std::string const& id, std::string const& message)
    : id_(id), message_(message) {}

SimpleUserException::SimpleUserException(SimpleUserException const& other) = default;

SimpleUserException::~SimpleUserException() noexcept = default;

boost::exception_detail::clone_base const* SimpleUserException::clone() const {
    return new SimpleUserException(*this);
}

void SimpleUserException::rethrow() const {
    throw *this;
}

char const* SimpleUserException::what() const noexcept {
    return message_.c_str();
}

std::string SimpleUserException::GetID() const {
    return id_;
}

std::wstring SimpleUserException::GetUnicodeMessageTxt() const {
    return ConvertStdStringToUString(message_, true).str();
}

// ---- fatal errors and stack texts

void pxFatal(resource_core::BaseMsgID const& message) {
    try {
        std::string const stack = getDebugNativeStack();
        utPrintf("%s\n", stack.c_str());
    } catch (std::bad_alloc const&) {
        // Without memory for the stack text the fatal error still goes out, only unprinted.
    }
    pxu::createAndThrowFatalException(message);
}

std::string getDebugKStack() {
    // The interpreter's stack array is this function's own: destroyed on every way out.
    matrix::unique_vxarray_ptr stack(inGetKfunctionStack(0, true, true));
    pxsvSetLocalScope(stack.get());
    return pxu::detail::formatKorvaStack(stack.get());
}

std::string getDebugNativeStack() {
    std::ostringstream out;
    out.exceptions(std::ios::badbit); // a failed allocation is rethrown, not a cut text
    out << std::endl << "NATIVE stack:" << std::endl;
    fl::diag::stacktrace_base(20, 1, true).format(out);
    return out.str();
}
