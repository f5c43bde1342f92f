/// Case rules of block diagram names: the three-valued mode, comparisons under it, reports of
/// @file
// names and paths that match only without regard to case, and a scope guard for the mode.
#pragma once

#include "px_utility/pxu_export.h"

#include "feature/px_feature.hpp"
#include "fl/filesystem.hpp"
#include "kp/kp_lookup.hpp"
#include "pxsv/ustring.hpp"

#include <memory>
#include <string>

/// The switch that holds the mode as an integer (0 off, 1 warn, 2 on). Registered at load as
/// "caseSensitiveBlockDiagramNames" ("Makes the comparison of block diagram names case
/// sensitive", source px_utility\\feature\\casesensitiveblockdiagramnames, category "Plexa
/// Internal Architecture [Graphical classes]", number 1185489, default 1) and removed at unload.
PXU_EXPORT extern PxFeature* const PXFEAT_caseSensitiveBlockDiagramNames;

namespace pxu::feature::bdcase {

/// Whether block diagram names that differ only in case are the same name.
enum class flag : int {
    off = 0,  ///< same name; not reported
    warn = 1, ///< same name; reported as a warning and in the log
    on = 2,   ///< different names
};

// Every operation below reads the mode from the switch afresh (nothing is cached here). A value
// other than 0, 1 and 2 found there is turned into off: the switch is set to 0 (with the setter's
// log lines), one InvalidFlag warning names the value, and a level-8 log line follows.
//
// Warnings go to the host's warning sink (pxsvReportAsWarning), identifiers
// px_utility:caseSensitiveBlockDiagramNames:NameWarn (first name, second name), PathWarn (stem
// of the first path, stem of the second path, the second path) and InvalidFlag (the value).
// When a warning cannot be made for lack of memory, the host's out-of-memory diagnostic is
// reported as the warning instead.
//
// Log lines go to the diagnostic logger "pxu::feature::bdcase" (fl/log.hpp), made on first use
// and quiet until its level mask is set: level 4 the mode test and results of name and path
// checks; 8 mode changes, scope guards, cache updates and invalid values; 32 and 64 entry to and
// exit from the mode setter; 256 the step from a case-only match to its warning.
//
// Failures: memory exhaustion in the logger or in making host strings throws std::bad_alloc;
// host exceptions pass through unchanged. Warnings are never thrown.

/// The current mode.
PXU_EXPORT flag featureFlag();
/// Sets the mode (PxFeature::setFeatValFromC), logging the old and the new value at level 8
/// inside a traced scope (levels 32 and 64).
PXU_EXPORT void featureFlag(flag mode);

/// Sets a mode for one scope: saves the current mode, sets the given one (off by default), and
/// sets the saved mode again when destroyed, also when the scope is left by an exception. Guards
/// nest when they end in the reverse order of their construction. Not copyable.
class PXU_EXPORT FeatureFlagScopeGuard {
public:
    FeatureFlagScopeGuard();
    explicit FeatureFlagScopeGuard(flag mode);
    ~FeatureFlagScopeGuard();
    FeatureFlagScopeGuard(FeatureFlagScopeGuard const&) = delete;
    FeatureFlagScopeGuard& operator=(FeatureFlagScopeGuard const&) = delete;

private:
    std::unique_ptr<flag> saved_;
};

/// Strict weak ordering of names (zero-terminated UTF-16) under the mode read at each call: in
/// mode on by unit values (pxsvStrcmp), otherwise without regard to case (pxsvStrcmpi). A name
/// is never less than itself. Null reads as the empty name. No state.
struct PXU_EXPORT BlockDiagramNameCompare {
    bool operator()(wchar_t const* a, wchar_t const* b) const;
};

/// Whether a and b name the same block diagram: in mode on exactly when they are the same text;
/// otherwise also when they differ only in case, which in mode warn is reported (checkCaseMatch).
PXU_EXPORT bool isEqual(pxsvString const& a, pxsvString const& b);

/// In mode warn: reports a NameWarn (and logs) when a and b match only without regard to case.
/// Nothing happens for an empty b, for names that differ in more than case, or in other modes.
PXU_EXPORT void checkCaseMatch(pxsvString const& a, pxsvString const& b);
/// In mode warn: reports a PathWarn when the file stems of a and b (the last parts without their
/// extensions) match only without regard to case; directories and extensions play no part.
PXU_EXPORT void checkCaseMatch(fl::filesystem::basic_path<wchar_t> const& a,
                               fl::filesystem::basic_path<wchar_t> const& b);

/// The sensitivity the host's path lookup uses: kpCaseSensitive in mode on, else
/// kpCaseInsensitive.
PXU_EXPORT kpCaseSensitivity kPathCaseSensitivityFlag();

/// Brings a caller's cached mode up to date; true when it changed.
PXU_EXPORT bool updateCaches(flag& cached);

namespace detail {
/// The text as a host string: a copy of one, or a new host string from wide text (null: empty).
/// Throws std::bad_alloc when memory is exhausted.
PXU_EXPORT pxsvString convertString(pxsvString const& text);
PXU_EXPORT pxsvString convertString(std::wstring const& text);
PXU_EXPORT pxsvString convertString(wchar_t const* text);
} // namespace detail

} // namespace pxu::feature::bdcase
