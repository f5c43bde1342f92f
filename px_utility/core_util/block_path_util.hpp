/// Block path text: plain and encoded block paths, model names, block names, roots and escaping.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "pxsv/ustring.hpp"

#include <cstddef>
#include <string>
#include <vector>

struct pxsvDiagnosticImpl;

// Text forms. A plain block path is the model name and the nested block names joined by single
// slashes ("model/subsystem/block"); a slash inside a name is written twice, and a backslash makes
// the character after it ordinary. An encoded path crosses models: plain parts joined by a
// separator ("@" or "|"), in which "@", "|" and "~" are escaped by a "~" before them:
// escaped first part, separator, escaped name of the next model, "/", the path inside that model
// (itself possibly encoded again).
//
// Conventions of every operation below: a diagnostic result is null on success and otherwise
// belongs to the caller. Every char* / wchar_t* result and every char** / wchar_t** output is
// host-allocated text that the CALLER RELEASES WITH utFree. A null char const* / wchar_t const*
// input counts as the empty text unless its contract says otherwise. A "~" that ends an encoded
// text escapes nothing: it is counted as an escape and dropped when unescaping.
namespace pxu {

/// What decodeBlockPath produces: one full block path per model level, top model first.
struct FullBlkPathToTopMdl {
    std::vector<pxsvString> paths;
};

class PXU_EXPORT BlockPathUtil {
public:
    /// Separator between the parts of an encoded path; the values are the character codes.
    /// NoSeparator is also the result of a search that found nothing.
    enum PathSeparator : int { NoSeparator = -1, AtSeparator = 64, BarSeparator = 124 };

    /// The class has no data; assignment has nothing to copy.
    BlockPathUtil& operator=(BlockPathUtil const&) noexcept { return *this; }

    // ---- Encoded paths ------------------------------------------------------------------------

    /// out = escape(first); unless second and third are both empty: the separator character (none
    /// for NoSeparator), then third unchanged when second is empty, else escape(second) and, when
    /// third is not empty, "/" and third unchanged. Always returns null; allocation failures
    /// throw. out may be one of the inputs.
    static pxsvDiagnosticImpl* encodePath(pxsvString const& first, pxsvString const& second,
                                          pxsvString const& third, pxsvString& out,
                                          PathSeparator sep);
    /// As above; second and third are absent when null (an empty non-null second part still
    /// gets its separator and, with a third part, the slash). *out receives host text the caller
    /// frees with utFree. Out of memory: returns the out-of-memory diagnostic, *out is null.
    static pxsvDiagnosticImpl* encodePath(char const* first, char const* second, char const* third,
                                          char** out, PathSeparator sep);

    /// Splits in at its first separator (*sep receives it; sep may be null). No separator:
    /// first = unescape(in). Otherwise with wholeRemainder: first = unescape(text before it),
    /// third = the whole remainder unchanged; without: second = unescape(model name of the
    /// remainder), third = the remainder's path after its model name, unchanged. Parts not set
    /// are empty. Always returns null; allocation failures throw.
    static pxsvDiagnosticImpl* decodePath(pxsvString const& in, bool wholeRemainder,
                                          pxsvString& first, pxsvString& second, pxsvString& third,
                                          PathSeparator* sep);
    /// As above with host texts the caller frees with utFree: *first is always a text (possibly
    /// empty); an empty *second is null; an empty *third is null, except that with
    /// wholeRemainder and a separator found the remainder is stored even when empty. Out of
    /// memory: all three outputs are released and null, the out-of-memory diagnostic returned.
    static pxsvDiagnosticImpl* decodePath(char const* in, bool wholeRemainder, char** first,
                                          char** second, char** third, PathSeparator* sep);
    static pxsvDiagnosticImpl* decodePath(wchar_t const* in, bool wholeRemainder, wchar_t** first,
                                          wchar_t** second, wchar_t** third, PathSeparator* sep);

    /// One plain path from an encoded one, dropping the names of the referenced models: the
    /// first part of every model level joined by single slashes ("top/Ref|child/sub/blk" gives
    /// "top/Ref/sub/blk"). Empty parts are skipped. Always returns null; allocation failures throw.
    static pxsvDiagnosticImpl* encodedToNormalPath(pxsvString const& in, pxsvString& out);
    /// As above into host text the caller frees with utFree; an empty part below the top level
    /// yields an empty name between slashes. Out of memory: *out is null and the out-of-memory
    /// diagnostic is returned.
    static pxsvDiagnosticImpl* encodedToNormalPath(char const* in, char** out);

    /// Appends one full block path per model level to out.paths: a "|" starts a new element, an
    /// "@" stays inside the element (unescaped). The empty text appends one empty element.
    /// Out of memory throws the out-of-memory diagnostic as the host exception; elements
    /// appended before the failure stay.
    static void decodeBlockPath(std::wstring const& in, FullBlkPathToTopMdl& out);

    /// Index of the last separator that no "~" escapes, not counting one at index 0; -1 when
    /// there is none. *sep receives it, NoSeparator when none (sep may be null).
    static int findLastSeparatedBlock(pxsvString const& s, PathSeparator* sep);
    static int findLastSeparatedBlock(char const* s, PathSeparator* sep);

    /// Number of special characters ("@", "|", "~"): the tildes escaping would add.
    static std::size_t numUnescapedPathSeparators(pxsvString const& s);
    static std::size_t numUnescapedPathSeparators(char const* s);

    // ---- Model name of a plain path -----------------------------------------------------------

    /// The text before the first slash not made ordinary by a backslash; the whole text when
    /// there is none.
    static std::string getModelFromPath(char const* path);
    static pxsvString getModelFromPath(wchar_t const* path);
    static std::wstring getModelFromUPath(wchar_t const* path);
    /// The text after that slash; the empty text when there is none.
    static std::string stripModelNameFromPath(char const* path);
    static pxsvString stripModelNameFromPath(wchar_t const* path);
    /// As above, as a host copy (pxsvStrdup) the caller frees with utFree; null for a null path
    /// and when memory is exhausted.
    static wchar_t* stripModelNameFromUPath(wchar_t const* path);

    // ---- Block name and separators of a plain path --------------------------------------------

    /// The text after the last separating slash (a backslash makes the next character ordinary;
    /// "//" is a slash inside a name). The empty text when there is none or when it is the first
    /// character. The name keeps its doubled slashes and backslashes.
    static std::wstring getBlockNameFromPath(std::wstring const& path);
    /// As above, except that a separating slash at index 0 counts too; a host copy the caller
    /// frees with utFree; null when memory is exhausted.
    static char* getBlockNameFromPath(char const* path);
    /// Number of separating slashes (same scan).
    static int getNumPathSeparators(std::wstring const& path);
    static int getNumPathSeparators(char const* path);

    /// Every line feed becomes a blank; all other characters stay.
    static std::string replaceNewlineChars(std::string const& text);
    static std::wstring replaceNewlineChars(std::wstring const& text);
    /// In place; returns text (null stays null).
    static char* replaceNewlineChars(char* text);
    static wchar_t* replaceNewlineChars(wchar_t* text);

    /// Trims whitespace at both ends (wide: pxsvIsSpace; narrow: isspace). Returns false, leaving
    /// out empty (narrow: untouched), when 64 or more characters remain; otherwise out is the
    /// trimmed text and the result is true. The narrow out buffer holds at least 64 bytes.
    static bool getStrippedKorvaName(pxsvString const& in, pxsvString& out);
    static bool getStrippedKorvaName(char const* in, char* out);

    /// Whether path begins with the toolbox root (toolboxOnly) or with the toolbox or the test
    /// root, ignoring case. The narrow form throws the out-of-memory diagnostic when its root
    /// cannot be built.
    static bool blockPathLivesInKorvaroot(std::wstring const& path, bool toolboxOnly);
    static bool blockPathLivesInKorvaroot(char const* path, bool toolboxOnly);

    /// The narrow form of a path for host command text: the host's escaping conversion (style 4),
    /// every backslash doubled, a backslash before every double quote; with quote, enclosed in a
    /// double quote and the two characters |" .
    static void GetBlockFullPathWithEscaping(std::wstring const& in, std::string& out, bool quote);

private:
    friend struct BlockPathUtilPeer; // tests reach the building blocks below through it

    /// out = in with "~" before every special character (in itself when it holds none).
    static void escapePathSeparators(pxsvString const& in, pxsvString& out);
    /// Writes the escaped characters of in into out, sized by the caller, WITHOUT a terminator;
    /// returns how many were written.
    static std::size_t escapePathSeparators(char const* in, char* out);
    /// out = in with every "~" dropped and the character after it kept.
    static void unescapePathSeparators(pxsvString const& in, pxsvString& out);
    /// Into a buffer the caller sized, WITHOUT a terminator; returns how many were written.
    static std::size_t unescapePathSeparators(char const* in, char* out);
    static std::size_t unescapePathSeparators(wchar_t const* in, wchar_t* out);
    /// out = unescape(in); always null (allocation failures throw).
    static pxsvDiagnosticImpl* createDecodedString(pxsvString const& in, pxsvString& out);
    /// *out = host text unescape(in) the caller frees with utFree; a null in gives a null *out.
    /// Out of memory: *out is null and the out-of-memory diagnostic is returned.
    static pxsvDiagnosticImpl* createDecodedString(char const* in, char** out);
    static pxsvDiagnosticImpl* createDecodedString(wchar_t const* in, wchar_t** out);
    /// Index of the first separator that no "~" escapes, -1 when none; *sep receives it.
    static int findFirstSeparatedBlock(pxsvString const& s, PathSeparator* sep);
    static int findFirstSeparatedBlock(char const* s, PathSeparator* sep);
    static int findFirstSeparatedBlock(wchar_t const* s, PathSeparator* sep);
    /// Number of escapes: each "~" counts and consumes the character after it.
    static int numEscapedPathSeparators(char const* s);
    static int numEscapedPathSeparators(wchar_t const* s);
    /// Number of separators that no "~" escapes.
    static int numSeparatedBlocksInPath(pxsvString const& s);
    static int numSeparatedBlocksInPath(char const* s);

    /// Installation roots, built once per process on first use (thread-safe).
    /// out = installation path + subDir; returns out.
    static std::wstring& getDirRoot(std::wstring& out, std::wstring const& subDir);
    /// When cache is null: cache = host text of the host root (svKorvaRoot) + subDir, kept for
    /// the life of the process, and cachedLength = its length; throws the out-of-memory
    /// diagnostic when the buffer cannot be allocated. *length (when length is not null)
    /// receives cachedLength. Returns cache.
    static char* getDirRoot(char*& cache, std::size_t& cachedLength, char const* subDir,
                            std::size_t subDirLength, std::size_t* length);
    /// Host root + "\toolbox\" / "\\test\\"; *length (when not null) receives its length. Throw the
    /// out-of-memory diagnostic when the first build cannot allocate (a later call tries again).
    static char const* getToolboxRoot(std::size_t* length);
    static char const* getTestRoot(std::size_t* length);
    /// Installation path + "\toolbox\" / "\\test\\"; length receives the length.
    static wchar_t const* getToolboxRootU(std::size_t& length);
    static wchar_t const* getTestRootU(std::size_t& length);
};

} // namespace pxu

/// Name of the hidden block at a port: "Tmp<first>At<second>Inport<port>", or Outport when inport
/// is false ("TmpConversionAtGainInport2"). Returns the empty text when memory is exhausted.
PXU_EXPORT std::wstring WriteHiddenBlockName(wchar_t const* first, wchar_t const* second, int port,
                                             bool inport);
/// As above as host text the caller frees with utFree; null when memory is exhausted.
PXU_EXPORT char* WriteHiddenBlockName(char const* first, char const* second, int port, bool inport);
