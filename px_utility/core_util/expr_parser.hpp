/// Expression parser bridge: the shared host parser instance, its trees, symbol names and search.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "kps/kps_instance.hpp"
#include "kps/kps_tree.hpp"

struct pxsvDiagnosticImpl;

// The grammar codes this library relies on (host/kps/GRAMMAR.md names the others).
namespace pxu::kparser {
inline constexpr unsigned int kTopLevelList = 17;   ///< non-terminal: the list under the root
inline constexpr unsigned int kTopLevelInput = 19;  ///< non-terminal: root of a top-level parse
inline constexpr unsigned int kExpression = 21;     ///< non-terminal: wrapper of one expression
inline constexpr unsigned int kFieldReference = 82; ///< non-terminal: base, '.', field name
inline constexpr unsigned int kIndexStep = 84;      ///< non-terminal: base, bracket, args...
inline constexpr unsigned int kIdentifier = 40;     ///< token
inline constexpr unsigned int kComment = 72;        ///< token (seen by the comment callback)
} // namespace pxu::kparser

// One parser instance serves the whole library. It is opened on first use by any operation
// below (or by pxuInitKorvaExprParser) and stays open until pxuTerminateKorvaExprParser. All of
// this runs on Korva's thread only; nothing here takes a lock.

/// Fills the library's parser information record (host allocator, name test, 8192-byte work
/// buffer, a poll callback that never interrupts) and opens an instance with it. An instance
/// that is still open is ended first, so opening again never leaks one. Null on success; the
/// out-of-memory diagnostic (the caller's) when the host refuses to open an instance.
PXU_EXPORT pxsvDiagnosticImpl* pxuInitKorvaExprParser();

/// Ends the instance, opening one first when none is open, and leaves none open. Throws the
/// host exception (pxsv::DiagnosticException) when that opening fails.
PXU_EXPORT void pxuTerminateKorvaExprParser();

/// Parses text (zero-terminated UTF-8; null is the empty text) as one expression: the root is
/// code 21 over it. The caller owns the tree and gives it back through delete_parse_tree. Null
/// when the parser refuses the text, memory is exhausted, or the instance cannot be opened;
/// never throws.
PXU_EXPORT _K_parse_tree_T<char>* generate_parse_tree(char const* text);

/// Frees a tree from generate_parse_tree (null is ignored by the host). Opens the instance
/// when none is open, and throws the host exception when that fails (the tree then stays).
PXU_EXPORT void delete_parse_tree(_K_parse_tree_T<char>* tree);

/// The first child of a code-21 wrapper (a non-token of code 21; null when it has no
/// children); any other node itself. node must not be null.
PXU_EXPORT _K_parse_tree_T<char> const* gmst_FlattenedNode(_K_parse_tree_T<char> const* node);

/// The host's name of a non-terminal code ("field_reference" for 82; "" for no such code).
/// Static text owned by the host parser.
PXU_EXPORT char const* pxuKParserNonTerminalName(unsigned int code);

/// The host's literal of a token code (taken as a 16-bit number), without one trailing line
/// feed, cut to 4095 bytes. Returns a library buffer that the next call overwrites.
PXU_EXPORT char const* pxuKParserTerminalName(unsigned int code);

/// The host's search for the top-level expressions of text: base is the text that offsets
/// count from (the library passes text itself). spans must be zeroed by the caller, who owns
/// and utFree's both of its arrays afterwards, success or not. Null on success; otherwise a
/// diagnostic (the caller's) for px_utility:general:ErrorInParser with text as its argument, or
/// the out-of-memory diagnostic when even that cannot be made. Throws the host exception when
/// the instance cannot be opened.
PXU_EXPORT pxsvDiagnosticImpl* pxuFindTopLevelExprInString(char const* text, char const* base,
                                                           kcNonTermStrs* spans);
