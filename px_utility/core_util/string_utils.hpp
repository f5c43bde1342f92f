/// String utilities: appending heap text, splitting, counting line breaks, blank and WS tests.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

struct pxsvDiagnosticImpl;

/// One entry of an EnumStrs record. Only text is owned (a host block, released by
/// pxuFreeEnumStrs); value is the enumeration value the text stands for.
struct EnumStr {
    char* text;
    int value;
};

/// A host-allocated list of enumeration texts: the record, the entry array and every entry's
/// text are host blocks (utMalloc family); pxuFreeEnumStrs releases all of them.
struct EnumStrs {
    std::int32_t count; ///< number of entries
    EnumStr* entries;   ///< count entries
};

/// Appends source to the text in *target (target itself must not be null). *target is null or a
/// host block (utMalloc family) holding zero-terminated text; afterwards it holds the concatenation
/// in a host block that the caller releases with utFree. A null source counts as the empty text;
/// when *target is empty too, *target becomes null (the host's copy of a null text) and nothing is
/// allocated. Returns null on success, or the out-of-memory diagnostic when the copy or growth
/// fails; the old block is then released and *target is null. source may lie inside *target's
/// own text (the text itself or a tail of it: the text is appended to itself). Never throws.
PXU_EXPORT pxsvDiagnosticImpl* IncrementString(char** target, char const* source);

/// Clears out, then splits text at every comma (no quoting) into pieces trimmed of isspace
/// characters at both ends; empty pieces are kept, so there are always commas + 1 pieces.
/// Allocation failures propagate as std::bad_alloc.
PXU_EXPORT void pxuCommaSeparatedStringToStringList(std::string const& text,
                                                    std::list<std::string>& out);

/// Number of line breaks: every U+000A..U+000D, U+0085, U+2028 and U+2029, where a carriage
/// return directly followed by a line feed counts once.
PXU_EXPORT std::size_t pxuCountNewlines(std::wstring const& text);

/// Releases record, its entry array and the texts of its first count entries (each text pointer
/// is set to null before the array goes). Null does nothing; a count <= 0 frees no texts.
PXU_EXPORT void pxuFreeEnumStrs(EnumStrs* record);

/// True when the text is empty or every character is whitespace: isspace for narrow bytes,
/// pxsvIsSpace for wide units. A null pointer is blank.
PXU_EXPORT bool pxuIsBlankStr(std::string const& text);
PXU_EXPORT bool pxuIsBlankStr(std::wstring const& text);
PXU_EXPORT bool pxuIsBlankStr(char const* text);
PXU_EXPORT bool pxuIsBlankStr(wchar_t const* text);

/// Three-way comparison ignoring case and the kind of whitespace: each byte maps to a blank if
/// isspace is true for it, else to its tolower value; the result is the difference of the first
/// differing mapped pair as unsigned bytes (0 when equal). Runs of whitespace are not collapsed.
/// A null text counts as the empty text.
PXU_EXPORT int pxuStrcmpiWS(char const* a, char const* b);
