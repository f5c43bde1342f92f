/// kp path lookup: how the host's file and name lookup treats the case of letters.
/// @file
#pragma once

/// Case sensitivity of a lookup, as callers hand it to the host's path lookup.
enum kpCaseSensitivity {
    kpCaseSensitive = 0,   // names match only when equal unit for unit
    kpCaseInsensitive = 1, // names match when equal after case folding (pxsvStrcmpi)
};

/// Whether two file or model names match under the given sensitivity; a null name reads as the
/// empty name. Any other sensitivity value is treated as kpCaseInsensitive.
bool kpNamesMatch(wchar_t const* a, wchar_t const* b, kpCaseSensitivity sensitivity) noexcept;
