/// pxsv diagnostics: ordered error items (identifier, text, causes) returned by failing calls.
/// @file
#pragma once

#include "pxsv/message_id.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fl::except {
class IException;
}

/// A diagnostic: an ordered list of items, each with a message identifier text, its message text
/// and optional causes (diagnostics of their own). Null means no error. Whoever holds a non-null
/// diagnostic must end it: discard, report, concatenate it into another, or throw it.
/// A diagnostic marked static (pxsvSetDiagnosticStatic) is never consumed by the operations that
/// end a diagnostic: throwing, reporting and concatenating copy its items instead.
struct pxsvDiagnosticImpl;

/// New diagnostic with one item: the identifier and its rendered catalogue text. Null only when
/// memory is exhausted (then use pxsvCreateOutOfMemoryDiagnostic).
pxsvDiagnosticImpl* pxsvCreateDiagnosticFromMessageID(resource_core::BaseMsgID const& id);
/// As above; a non-empty text is appended to the item's message after a blank.
pxsvDiagnosticImpl* pxsvCreateDiagnostic(resource_core::BaseMsgID const& id,
                                         std::string const& text);
/// As above; the count numbers are kept with the item (null and 0 for none).
pxsvDiagnosticImpl* pxsvCreateDiagnostic(double const* numbers, int count,
                                         resource_core::BaseMsgID const& id,
                                         std::string const& text);
/// One item from an identifier text ("Plexa:utility:Fatal") and a message (narrow UTF-8 or wide).
pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIdAndMsg(char const* id, char const* message);
pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIdAndMsg(char const* id, wchar_t const* message);
/// From a caught host exception: the diagnostic it carries (copied), or one item from its GetID()
/// and what(). An fl::except::bad_alloc gives the shared out-of-memory diagnostic; any other
/// IException gives korva:services:UnknownError with what() appended. Null only when memory is
/// exhausted. The flag is accepted for interface compatibility and has no effect.
pxsvDiagnosticImpl* pxsvCreateDiagnosticFromIException(fl::except::IException const& e, bool flag);
/// The shared out-of-memory diagnostic (identifier korva:services:OutOfMemory). It is made at
/// load, so handing it out allocates nothing; discarding it does nothing.
pxsvDiagnosticImpl* pxsvCreateOutOfMemoryDiagnostic();

/// Moves the items of added behind those of into (added is consumed unless static) and returns
/// into. A null added leaves into unchanged; a null into returns added (a copy when added is
/// static). The shared out-of-memory diagnostic never changes: as into it is replaced by a new
/// diagnostic holding its items. added equal to into changes nothing. The flag has no effect.
pxsvDiagnosticImpl* pxsvConcatenateDiagnosticsNoCheck(pxsvDiagnosticImpl* into,
                                                      pxsvDiagnosticImpl* added, bool flag);
/// Attaches cause (consumed unless static) as a cause of item index of d; an index out of range,
/// a null d or the shared out-of-memory d (which never changes) discards the cause instead.
void pxsvAddCauseToDiagnosticItem(pxsvDiagnosticImpl* d, int index, pxsvDiagnosticImpl* cause);
/// Number of top-level items; 0 for null.
int pxsvGetNumItemsInDiagnostic(pxsvDiagnosticImpl const* d);

/// Frees d (null is ignored; the shared out-of-memory diagnostic is never freed). A static
/// diagnostic is freed too: discarding is how its owner gives it up.
void pxsvDiscardDiagnostic(pxsvDiagnosticImpl* d);
/// Reports every item of d to the Korva user as a warning (the warning sink; each item's causes
/// follow it) and consumes d, also when the sink throws (the sink's exception passes on).
void pxsvReportAsWarning(pxsvDiagnosticImpl* d);
/// Throws pxsv::DiagnosticException (an fl::except::IException) carrying d, which it consumes
/// (a static d is copied). extra, when not null and not empty, is appended to the first item's
/// message after a blank. A null d throws korva:services:UnknownError.
[[noreturn]] void pxsvThrowIExceptionFromDiagnostic(pxsvDiagnosticImpl* d, char const* extra);
/// Marks d as living for the whole process (see above). Remaining static diagnostics are freed
/// when the host library unloads.
void pxsvSetDiagnosticStatic(pxsvDiagnosticImpl* d);
/// Ends the static mark of d: d is an ordinary diagnostic of the caller's again (counted as
/// live), so throwing, reporting or concatenating it consumes it and copies nothing: no memory is
/// needed to end it. Null and a diagnostic that is not static are left alone. Never allocates.
void pxsvUnsetDiagnosticStatic(pxsvDiagnosticImpl* d);

/// Reading a diagnostic (for reports and tests). Index out of range gives empty text / null.
std::string pxsvGetDiagnosticItemId(pxsvDiagnosticImpl const* d, int index);
std::string pxsvGetDiagnosticItemMessage(pxsvDiagnosticImpl const* d, int index);
/// The numbers kept with the item (pxsvCreateDiagnostic with numbers); empty for none.
std::vector<double> pxsvGetDiagnosticItemNumbers(pxsvDiagnosticImpl const* d, int index);
int pxsvGetNumCausesOfDiagnosticItem(pxsvDiagnosticImpl const* d, int index);
pxsvDiagnosticImpl const* pxsvGetDiagnosticItemCause(pxsvDiagnosticImpl const* d, int index,
                                                     int cause);
/// Whole text: one line per item, "identifier: message", causes indented below their item.
std::string pxsvDiagnosticToString(pxsvDiagnosticImpl const* d);
/// Whether d is the shared out-of-memory diagnostic or begins with an out-of-memory item.
bool pxsvIsOutOfMemoryDiagnostic(pxsvDiagnosticImpl const* d);

namespace pxsv {
/// Receives each warning text reported through pxsvReportAsWarning ("identifier: message").
/// The default sink writes "Warning: <message>" lines to stderr.
using WarningSink = std::function<void(std::string_view identifier, std::string_view message)>;
/// Replaces the sink and returns the previous one; an empty function restores the default.
WarningSink setWarningSink(WarningSink sink);
/// Number of live (not yet ended) diagnostics, static ones and the shared one excluded.
std::size_t liveDiagnostics();
} // namespace pxsv
