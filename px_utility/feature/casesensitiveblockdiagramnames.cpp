// Case rules of block diagram names: the mode switch (registered at load), its reading with the
// turn-off of invalid values, the comparisons, the case-only match reports and their log.
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "fl/i18n.hpp"
#include "fl/log.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/wide_text.hpp"

#include <string>

namespace {

PxFeature gCaseSensitiveBlockDiagramNames(
    "caseSensitiveBlockDiagramNames", "Makes the comparison of block diagram names case sensitive",
    "px_utility\\feature\\casesensitiveblockdiagramnames",
    "Plexa Internal Architecture [Graphical classes]", 1185489, 1, nullptr);

namespace bdcase = pxu::feature::bdcase;
using bdcase::flag;

// Log levels of this feature (bit values of the logger's mask).
constexpr unsigned kResults = fl::log::level_info;            // 4
constexpr unsigned kChanges = fl::log::level_debug;           // 8
constexpr unsigned kSetterEntry = fl::log::level_scope_entry; // 32
constexpr unsigned kSetterExit = fl::log::level_scope_exit;   // 64
constexpr unsigned kWarnSteps = fl::log::level_verbose;       // 256

// Made on first use (a thread-safe local static: when construction throws, the next use tries
// again) and destroyed at unload.
fl::log::diagnostic_logger& logger() {
    static fl::log::diagnostic_logger instance("pxu::feature::bdcase");
    return instance;
}

int storedValue() {
    return gCaseSensitiveBlockDiagramNames.value();
}

int modeValue(flag mode) {
    return static_cast<int>(mode);
}

// Reports id as a warning; when memory is too short to make it, reports the host's
// out-of-memory diagnostic instead.
void reportWarning(resource_core::BaseMsgID const& id) {
    pxsvDiagnosticImpl* const d = pxsvCreateDiagnostic(id, std::string());
    pxsvReportAsWarning(d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic());
}

// The mode in the switch; an invalid value is turned into off (see the header).
flag currentMode() {
    int const value = storedValue();
    if (value >= 0 && value <= 2) {
        return static_cast<flag>(value);
    }
    bdcase::featureFlag(flag::off);
    reportWarning(px_utility::caseSensitiveBlockDiagramNames::InvalidFlag(std::to_wstring(value)));
    fl::log::diagnostic_logger& log = logger();
    if (log.enabled(kChanges)) {
        log.write(kChanges, "Failed to convert integer ", value,
                  " to a valid feature flag. Turning off feature.");
    }
    return flag::off;
}

// The mode test of the two checks: whether the mode is warn, logged at level 4.
bool warnMode() {
    bool const warn = currentMode() == flag::warn;
    fl::log::diagnostic_logger& log = logger();
    if (log.enabled(kResults)) {
        log.write(kResults, "Case sensitivity: ", warn);
    }
    return warn;
}

// Names and paths at the ends of log lines, as narrow text.
std::string narrowName(pxsvString const& name) {
    return name.get_converted_lcp_str();
}
std::string narrowPath(fl::filesystem::basic_path<wchar_t> const& path) {
    return fl::i18n::to_string(path);
}

} // namespace

PxFeature* const PXFEAT_caseSensitiveBlockDiagramNames = &gCaseSensitiveBlockDiagramNames;

namespace pxu::feature::bdcase {

flag featureFlag() {
    return currentMode();
}

void featureFlag(flag mode) {
    fl::log::diagnostic_logger& log = logger();
    fl::log::trace_scope const scope(log, __PRETTY_FUNCTION__, kSetterEntry, kSetterExit);
    // The stored integer, not the mode: reading the mode here would start the turn-off of an
    // invalid value again.
    if (log.enabled(kChanges)) {
        log.write(kChanges, "Flag Changed. Old Value = ", storedValue());
    }
    gCaseSensitiveBlockDiagramNames.setFeatValFromC(modeValue(mode));
    if (log.enabled(kChanges)) {
        log.write(kChanges, "Flag Changed. New Value = ", modeValue(currentMode()));
    }
}

FeatureFlagScopeGuard::FeatureFlagScopeGuard() : FeatureFlagScopeGuard(flag::off) {}

FeatureFlagScopeGuard::FeatureFlagScopeGuard(flag mode)
    : saved_(std::make_unique<flag>(currentMode())) {
    try {
        featureFlag(mode);
        fl::log::diagnostic_logger& log = logger();
        if (log.enabled(kChanges)) {
            log.write(kChanges,
                      "Feature flag scope guard constructed. Flag = ", modeValue(currentMode()));
        }
    } catch (...) {
        // No guard comes into being, so none would restore the mode later.
        gCaseSensitiveBlockDiagramNames.setFeatValFromC(modeValue(*saved_));
        throw;
    }
}

FeatureFlagScopeGuard::~FeatureFlagScopeGuard() {
    try {
        featureFlag(*saved_);
        fl::log::diagnostic_logger& log = logger();
        if (log.enabled(kChanges)) {
            log.write(kChanges,
                      "Feature flag scope guard destroyed. Flag = ", modeValue(currentMode()));
        }
    } catch (...) {
        // A destructor must not throw; the saved mode is restored all the same.
        gCaseSensitiveBlockDiagramNames.setFeatValFromC(modeValue(*saved_));
    }
}

bool BlockDiagramNameCompare::operator()(wchar_t const* a, wchar_t const* b) const {
    flag const mode = currentMode();
    if (a == b) {
        return false;
    }
    return mode == flag::on ? pxsvStrcmp(a, b) < 0 : pxsvStrcmpi(a, b) < 0;
}

bool isEqual(pxsvString const& a, pxsvString const& b) {
    if (currentMode() == flag::on) {
        return a == b;
    }
    if (a == b) {
        return true;
    }
    if (pxsvStrcmpi(a.c_str(), b.c_str()) != 0) {
        return false;
    }
    if (currentMode() == flag::warn) {
        checkCaseMatch(a, b);
    }
    return true;
}

void checkCaseMatch(pxsvString const& a, pxsvString const& b) {
    if (!warnMode() || b.empty() || pxsvStrcmpi(a.c_str(), b.c_str()) != 0) {
        return;
    }
    fl::log::diagnostic_logger& log = logger();
    if (a == b) {
        if (log.enabled(kResults)) {
            log.write(kResults, "Name check: Found case-sensitive match for ", narrowName(b));
        }
        return;
    }
    if (log.enabled(kResults)) {
        log.write(kResults, "Name check: Found case-insensitive match for ", narrowName(a), " : ",
                  narrowName(b));
    }
    if (currentMode() == flag::warn) {
        if (log.enabled(kWarnSteps)) {
            log.write(kWarnSteps, "Name check: Not found case-sensitive match");
        }
        reportWarning(px_utility::caseSensitiveBlockDiagramNames::NameWarn(a.str(), b.str()));
    }
}

void checkCaseMatch(fl::filesystem::basic_path<wchar_t> const& a,
                    fl::filesystem::basic_path<wchar_t> const& b) {
    if (!warnMode() || b.empty()) {
        return;
    }
    std::wstring const stemA = a.stem().native();
    std::wstring const stemB = b.stem().native();
    if (pxsvStrcmpi(stemA.c_str(), stemB.c_str()) != 0) {
        return;
    }
    fl::log::diagnostic_logger& log = logger();
    if (stemA == stemB) {
        if (log.enabled(kResults)) {
            log.write(kResults, "Path check: Found case-sensitive match for ", narrowPath(b));
        }
        return;
    }
    if (log.enabled(kResults)) {
        log.write(kResults, "Path check: Found case-insensitive match for ", narrowPath(a), " : ",
                  narrowPath(b));
    }
    if (currentMode() == flag::warn) {
        if (log.enabled(kWarnSteps)) {
            log.write(kWarnSteps, "Path check: Not found case-sensitive match");
        }
        reportWarning(
            px_utility::caseSensitiveBlockDiagramNames::PathWarn(stemA, stemB, b.native()));
    }
}

kpCaseSensitivity kPathCaseSensitivityFlag() {
    return currentMode() == flag::on ? kpCaseSensitive : kpCaseInsensitive;
}

bool updateCaches(flag& cached) {
    bool const changed = currentMode() != cached;
    if (changed) {
        cached = currentMode();
    }
    fl::log::diagnostic_logger& log = logger();
    if (log.enabled(kChanges)) {
        log.write(kChanges, "Update caches: ", changed);
    }
    return changed;
}

namespace detail {

pxsvString convertString(pxsvString const& text) {
    return text;
}

pxsvString convertString(std::wstring const& text) {
    return pxsvString(text);
}

pxsvString convertString(wchar_t const* text) {
    return pxsvString(text);
}

} // namespace detail

} // namespace pxu::feature::bdcase
