/// kps parser instances: the narrow parser opened with a parser information record, its tree
/// @file
// requests and its search for top-level expressions.
#pragma once

#include "kps/kps_lexer.hpp"
#include "kps/kps_tree.hpp"

#include <cstddef>
#include <cstdint>

struct utMemoryContext;
struct utWarningManagerContext;

/// An open parser instance (opaque).
struct hParser;

/// The callbacks of the parser information record. Both receive the instance first.
/// Name test: whether name (length bytes, zero-terminated) is free, that is names no function
/// of the host's. Asked only through kpsNameTest; the grammar itself never depends on it.
using kpsNameTestFcn = bool (*)(void* parser, std::size_t length, char const* name);
/// Poll: asked every 4096 tokens with the offset reached; a non-zero answer stops the run with
/// korva:parser:ParseInterrupted.
using kpsPollFcn = int (*)(void* parser, std::uint32_t position);

/// The parser information record. The caller fills it before kpsInitKorvaParser and keeps it
/// (and the work buffer) in place, unchanged, until kpsTermKorvaParser: the instance keeps
/// their addresses and reads the functions at each use.
struct ParserInfo {
    /// Size of the record in bytes: at least sizeof(ParserInfo) (64).
    std::uint64_t size;
    /// Host allocation functions for everything the instance allocates (trees, span arrays).
    void* (*allocate)(std::size_t);
    void* (*reallocate)(void*, std::size_t);
    void (*free_fcn)(void*);
    kpsNameTestFcn name_test; ///< may be null
    char* work_buffer;        ///< receives the message of the last failure
    std::uint32_t work_buffer_size;
    std::uint32_t padding; ///< 0
    kpsPollFcn poll;       ///< may be null
};
static_assert(sizeof(ParserInfo) == 64);
static_assert(offsetof(ParserInfo, size) == 0);
static_assert(offsetof(ParserInfo, allocate) == 8);
static_assert(offsetof(ParserInfo, reallocate) == 16);
static_assert(offsetof(ParserInfo, free_fcn) == 24);
static_assert(offsetof(ParserInfo, name_test) == 32);
static_assert(offsetof(ParserInfo, work_buffer) == 40);
static_assert(offsetof(ParserInfo, work_buffer_size) == 48);
static_assert(offsetof(ParserInfo, padding) == 52);
static_assert(offsetof(ParserInfo, poll) == 56);

/// Spans of the top-level expressions found by kpsSimFindTopLevelExprInString. The caller
/// zeroes it first; afterwards it owns both arrays and frees each with the record's free
/// function (utFree), success or not (null when there are no spans).
struct kcNonTermStrs {
    std::int32_t count; ///< number of spans
    std::int32_t padding;
    std::int32_t* starts;  ///< offsets in bytes, counted from the start of the base text
    std::int32_t* lengths; ///< lengths in bytes
};
static_assert(sizeof(kcNonTermStrs) == 24);
static_assert(offsetof(kcNonTermStrs, count) == 0);
static_assert(offsetof(kcNonTermStrs, starts) == 8);
static_assert(offsetof(kcNonTermStrs, lengths) == 16);

/// Opens an instance with the record (kept by address) and the contexts (kept, may be null).
/// Null when the record is unusable (null, size below 64, an allocation function missing, no
/// work buffer or one below 64 bytes) or memory is exhausted. End it with kpsTermKorvaParser.
hParser* kpsInitKorvaParser(ParserInfo* info, utMemoryContext* memory,
                            utWarningManagerContext* warnings);
/// Ends an instance (null is ignored). Trees it made stay valid until deleted.
void kpsTermKorvaParser(hParser* parser);

/// Parses narrow text (UTF-8, zero-terminated; null is the empty text) as one expression (mode
/// 1): the root is code 21 over the expression. The caller owns the tree and ends it with
/// kpsSimDeleteParseTree. Null when the text is refused or memory is exhausted; the message
/// ("caller: message", caller may be null) is then in the work buffer (kpsSimGetLastError).
_K_parse_tree_T<char>* kpsSimGenerateParseTree(hParser* parser, char const* caller,
                                               char const* text);
/// Frees a tree from kpsSimGenerateParseTree (null is ignored). Works with any instance, or a
/// null one, since the tree keeps its own free function.
void kpsSimDeleteParseTree(hParser* parser, _K_parse_tree_T<char>* tree);

/// Finds the top-level statements of text (mode 3 rules): one span per statement, in order,
/// each from its first to its last character. base is the text that offsets count from: the
/// same pointer as text, or a text that text points into (any other base is ignored and
/// offsets count from text). Returns null on success with spans filled, or the message of the
/// failure (in the work buffer, valid until the next call on the instance), spans then left
/// as they were. A null spans only checks the text. A null parser returns a static message and
/// touches nothing.
char const* kpsSimFindTopLevelExprInString(hParser* parser, char const* text, char const* base,
                                           kcNonTermStrs* spans);

/// The message of the instance's last failed call, or null when the last call succeeded.
char const* kpsSimGetLastError(hParser const* parser);
/// Offset (bytes) of the fault of the last failed call; 0 when none.
std::uint32_t kpsSimGetLastErrorPosition(hParser const* parser);

/// Asks the record's name test about a name (false when there is none or name is null).
bool kpsNameTest(hParser* parser, char const* name);

namespace kps::testing {

/// The instance opened last of those still open (null when none is), for tests that check how a
/// caller keeps its instance. Safe from any thread.
hParser* newestOpenInstance() noexcept;
/// The record an open instance was opened with (kept by address). parser must be open.
ParserInfo* instanceInfo(hParser const* parser) noexcept;

} // namespace kps::testing
