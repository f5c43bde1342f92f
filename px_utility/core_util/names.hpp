/// Names: C identifiers, valid Korva names, comma-separated name lists and argument-count checks.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <string>

struct pxsvDiagnosticImpl;

// Whether a text is a valid Korva variable name is the host's rule (vxIsValidKvName: an ASCII
// letter, then letters, digits or '_', at most 63 characters, no keyword); the functions below
// add trimming, the length cap and list handling. White space is isspace for narrow text and
// pxsvIsSpace for wide text. None keeps state or throws anything but std::bad_alloc.

/// Longest Korva name handled here; narrow name buffers hold kPxuMaxKvNameLength + 1 bytes.
inline constexpr int kPxuMaxKvNameLength = 63;

/// Result of pxuGetKorvaListField.
enum GetKorvaListFieldStatus : int {
    pxuListFieldNotFound = 0, ///< the list has no field of that index
    pxuListFieldInvalid = 1,  ///< empty, 64 or more characters, or (unless waived) not a name
    pxuListFieldCopied = 2,   ///< copied out (and, unless waived, a valid name)
};

/// Whether text is a C identifier: an ASCII letter or '_', then ASCII letters, digits or '_';
/// no length limit, no reserved words. A text beginning with "rt" (exactly) is refused unless
/// allowRtPrefix. Null and empty text are not identifiers. The wide form reads UTF-16 units.
PXU_EXPORT bool pxIsValidANSICIdentifier(char const* text, bool allowRtPrefix);
PXU_EXPORT bool pxIsValidANSICIdentifier(wchar_t const* text, bool allowRtPrefix);

/// text trimmed at both ends when that is a valid Korva name (cut to 63 characters), else the
/// empty text (white space alone included). A text holding a zero character is never a name.
PXU_EXPORT std::string pxGetValidKvName(std::string const& text);
PXU_EXPORT std::wstring pxGetValidKvName(std::wstring const& text);

/// Whether text trimmed is a valid Korva name. Wide: validName receives the trimmed name, or
/// is emptied. Narrow: buffer (kPxuMaxKvNameLength + 1 bytes) receives the name with its
/// terminator, and is left untouched when the answer is false. Null text is not a name; a null
/// buffer only gets the answer.
PXU_EXPORT bool pxIsValidKvName(std::wstring const& text, std::wstring& validName);
PXU_EXPORT bool pxIsValidKvName(char const* text, char* buffer);

/// Field index (zero-based) of a list of fields separated by ',' (no quoting), trimmed at both
/// ends, copied with its terminator into buffer (kPxuMaxKvNameLength + 1 bytes) when it has 1
/// to 63 characters. The buffer keeps the copy also when the name check then fails. With
/// waiveCheck the field need not be a valid Korva name. A null list is the empty list.
PXU_EXPORT GetKorvaListFieldStatus pxuGetKorvaListField(char const* list, unsigned int index,
                                                        char* buffer, bool waiveCheck);
/// Counts the names of a list: with a ',', every field (n commas: n + 1 fields) must be a
/// valid name (or, with waiveCheck, non-empty and below 64 characters); without one, the trimmed
/// text is one name, or none when it is blank. On true *count receives the number; on false it
/// is left alone. A null list is the empty list; a null count only gets the answer.
PXU_EXPORT bool pxuGetNumKorvaNamesInList(char const* list, int* count, bool waiveCheck);

/// Index of the first of strings[0..count-1] equal (byte for byte) to text, or -1 when none is
/// or count is below 1. Null strings and a null text count as the empty text.
PXU_EXPORT int pxuFindStringInArrayOfStrings(int count, char const* const* strings,
                                             char const* text);

/// Checks a host-callable function's argument counts (-1 as a maximum: no limit), in this
/// order: more outputs than maxOutputs gives px_utility:general:TooManyOutputArgs; then fewer
/// inputs than minInputs px_utility:general:TooFewInputArgs, more than maxInputs
/// px_utility:general:TooManyInputArgs. Null when the counts are acceptable; otherwise a new
/// diagnostic the caller owns (the out-of-memory one when memory is too short for it).
PXU_EXPORT pxsvDiagnosticImpl* pxCheckNumArgs(int outputs, int maxOutputs, int inputs,
                                              int minInputs, int maxInputs);
