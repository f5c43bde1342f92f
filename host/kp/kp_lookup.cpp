// kp path lookup: name matching by sensitivity over the wide-text comparisons.
#include "kp/kp_lookup.hpp"

#include "pxsv/wide_text.hpp"

bool kpNamesMatch(wchar_t const* a, wchar_t const* b, kpCaseSensitivity sensitivity) noexcept {
    return sensitivity == kpCaseSensitive ? pxsvStrcmp(a, b) == 0 : pxsvStrcmpi(a, b) == 0;
}
