/// Structure field name mangling: turns a list of arbitrary names into unique legal field names.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <cstddef>
#include <string>
#include <vector>

namespace pxu {

/// Stateless: every operation is static; copy assignment does nothing.
class PXU_EXPORT KVStructFieldNameUtil {
public:
    /// Longest field name the host accepts.
    static constexpr std::size_t kMaxNameLength = 63;

    KVStructFieldNameUtil() = default;
    KVStructFieldNameUtil(KVStructFieldNameUtil const&) = default;
    KVStructFieldNameUtil& operator=(KVStructFieldNameUtil const&) noexcept { return *this; }
    ~KVStructFieldNameUtil() = default;

    /// Mangles every name in place into ASCII letters, digits and '_' of at most 63 characters
    /// (see mangleFieldName), then numbers duplicates: all occurrences of a repeated name become
    /// name_1, name_2, ... in list order, skipping numbers that would recreate a name of the list;
    /// a repeated name of 60 or more characters is first cut to 59. Unique names stay unchanged,
    /// so a list of valid unique field names comes back as it was. Results are distinct and at
    /// most 63 characters; they start with a letter when prefix does (prefix goes, mangled,
    /// before every name that does not start with a letter). Deterministic; n log n.
    /// Allocation failure throws std::bad_alloc and leaves the list partly mangled.
    static void getUniqueMangledNames(std::vector<std::string>& names, std::string const& prefix);

private:
    /// The four steps below, in this order.
    static void mangleFieldName(std::string& name, std::string const& prefix);
    /// Unescapes \\uHHHH and decodes UTF-8 through the host conversion (style 4), turns every
    /// UTF-16 unit above U+00FF into '_' and encodes back to UTF-8.
    static void mangleNonAscii7(std::string& name);
    /// A name that does not start with an ASCII letter (the empty name included) becomes
    /// prefix + "_" + name.
    static void mangle1stCharacter(std::string& name, std::string const& prefix);
    /// Cuts a name of 64 or more characters to its first 63.
    static void mangleSize(std::string& name);
    /// Every byte that is not an ASCII letter or digit becomes '_'.
    static void mangleNonAlphaNumeric(std::string& name);
};

} // namespace pxu
