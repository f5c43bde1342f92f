/// Top-level expressions and structure references, and the library's host-callable splitter.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "kd/module_loader.hpp"
#include "kps/kps_tree.hpp"
#include "vx/vx_array.hpp"

#include <string>
#include <vector>

struct pxsvDiagnosticImpl;

/// The top-level expressions of text (zero-terminated UTF-8; null is the empty text), in text
/// order, found by the shared parser instance's search (pxuFindTopLevelExprInString). Null on
/// success: expressions then holds exactly them (a statement `a = 1` is one expression).
/// Otherwise the diagnostic (the caller's; px_utility:general:ErrorInParser, or out of memory)
/// and expressions is left as it was. Throws the host exception when the parser instance cannot
/// be opened.
PXU_EXPORT pxsvDiagnosticImpl* pxuParseTopLevelExpressions(char const* text,
                                                           std::vector<std::string>& expressions);

/// The same for wide text (UTF-16, up to its first null character) with a parser object of its
/// own, also collecting the text of every comment ('\%' to the line end, or a whole block
/// comment) in text order. Both lists are cleared first. Null on success. When no parser object
/// can be made (memory exhausted), the out-of-memory diagnostic (both lists then empty). A
/// refused text gives a diagnostic whose item
/// carries the parser's identifier and the px_utility:general:UparserHelper text (the parser's
/// message, the error offset and up to five characters from there); expressions is then empty
/// and comments holds those met before the fault. Exhausted memory gives the out-of-memory
/// diagnostic (expressions then empty); nothing is thrown.
PXU_EXPORT pxsvDiagnosticImpl* pxuParseTopLevelExpressions(std::wstring const& text,
                                                           std::vector<std::wstring>& expressions,
                                                           std::vector<std::wstring>& comments);
/// As above, dropping the comments.
PXU_EXPORT pxsvDiagnosticImpl* pxuParseTopLevelExpressions(std::wstring const& text,
                                                           std::vector<std::wstring>& expressions);

/// True when text parses (as one expression) to a single field reference base.name whose name
/// is an identifier: "s.a", "s(1).b", "f(x).y"; false for "s", "s.(n)", "s.a + 1" and for text
/// the parser refuses or when the shared parser instance cannot be opened. The wide form
/// converts to UTF-8 first (unpaired surrogates become U+FFFD). Throws only std::bad_alloc.
PXU_EXPORT bool pxuIsDirectStructReference(std::string const& text);
PXU_EXPORT bool pxuIsDirectStructReference(std::wstring const& text);

/// The base identifier of a parsed reference and its field names in source order: for the tree
/// of "s(2).a.b" the result is "s" with fields [a, b] (index steps are passed through). Any
/// other shape (a node that is neither a field reference nor an index step, a step with fewer
/// than three children, a base that is no identifier) gives "" and no fields. fields is cleared
/// first. node may be null (a result of ""); the tree stays the caller's.
PXU_EXPORT std::string pxuGetTermIDForDeref(_K_parse_tree_T<char> const* node,
                                            std::vector<std::string>& fields);

/// Splits a dotted reference by text rules and appends its parts to identifiers (not cleared):
/// each part before a '.' is cut before its first '(' and trimmed; the last part (after the
/// last '.') is added only when identifiers is not empty by then, so a text without '.' adds
/// nothing to an empty list. "a(1).b . c" gives [a, b, c]; "a..b" gives [a, "", b]; "a." gives
/// [a]. A '.' inside parentheses splits like any other.
PXU_EXPORT void pxuSplitStructReferenceInIdentifiers(std::string text,
                                                     std::vector<std::string>& identifiers);

/// The host-callable splitter: one character array in, the n-by-1 cell array of its top-level
/// expressions (pxuParseTopLevelExpressions, narrow) out in plhs[0] (written also when nlhs is
/// 0; a 0-by-1 cell array when there are none). Fails with the host's argument errors for more
/// than one output, more than one input or none, with the split's diagnostic thrown as the
/// host exception, and with std::bad_alloc (fl::except::bad_alloc for the cell array) when
/// memory is exhausted; nothing it made is left behind then.
PXU_EXPORT void pxuSplitTopLevelExpressionsFcn(int nlhs, vxArray* plhs[], int nrhs,
                                               vxArray const* const prhs[]);

// The library's function table: one entry, pxuSplitTopLevelExpressionsFcn, and a null word.
// Constant, lives as long as the library. The host registers the entry under its own name for
// it (kd/module_loader.hpp: "px_utility_split_expressions").
extern "C" PXU_EXPORT kdModuleFcnTable const* QueryKVFcnTable_px_utility();
