// Fuzzes release numbers: every text reads as a version whose text form reads back as the same
// fields; doubles of any bit pattern convert without undefined behaviour; the comparisons keep
// their invariants.
#include "fuzz_check.hpp"

#include "px_utility/core_util/plexa_version.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using pxu_fuzz::check;

// Compares the three numbers rather than using operator==, which is false whenever the left side
// is unknown, so an unknown version can still be shown to survive a round trip.
bool sameFields(pxu::PlexaVersion const& a, pxu::PlexaVersion const& b) {
    return a.getMajor() == b.getMajor() && a.getMinor() == b.getMinor() &&
           a.getServicePack() == b.getServicePack();
}

// Widens each byte to one unit from 0 to 255, so no byte sequence is rejected before the parser
// sees it.
pxu::PlexaVersion fromBytes(std::uint8_t const* data, std::size_t size) {
    std::wstring w;
    for (std::size_t i = 0; i < size; ++i) {
        w.push_back(static_cast<wchar_t>(data[i]));
    }
    return pxu::PlexaVersion::fromString(pxsvString(w));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    // Two texts separated by the first '|'.
    std::size_t split = 0;
    // "1.2|3|4" gives a the text "1.2" and b the text "3|4"; without a '|', split ends at size and
    // b is the unknown version.
    while (split < size && data[split] != '|') {
        ++split;
    }
    pxu::PlexaVersion const a = fromBytes(data, split);
    pxu::PlexaVersion const b = split < size ? fromBytes(data + split + 1, size - split - 1)
                                             : pxu::PlexaVersion::getUnknown();

    for (pxu::PlexaVersion const& v : {a, b}) {
        check(sameFields(pxu::PlexaVersion::fromString(v.getString()), v));
        check(v.isUnknown() == (v.getMajor() < 0));
    }

    check((a != b) == !(a == b));
    // An unknown a fails all five comparisons, even against an unknown b, while a known a ranks
    // above an unknown b.
    if (a.isUnknown()) {
        check(!(a == b) && !(a < b) && !(a <= b) && !(a > b) && !(a >= b));
    } else if (b.isUnknown()) {
        check(!(a < b) && (a > b) && (a >= b));
    } else if (a.getMajor() >= 1 && b.getMajor() >= 1) {
        check(static_cast<int>(a < b) + static_cast<int>(a == b) + static_cast<int>(a > b) == 1);
        check((a <= b) == (a < b || a == b));
        check((a >= b) == !(a < b));
    }

    // The leading eight bytes are used a second time, now as a raw bit pattern; memcpy avoids an
    // unaligned read.
    if (size >= 8) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        pxu::PlexaVersion const v = pxu::PlexaVersion::fromDouble(d);
        if (!std::isfinite(d)) {
            check(v.isUnknown());
        }
        // The round trip is required only within these ranges; an unknown result has a negative
        // major and is skipped.
        if (v.getMajor() >= 0 && v.getMajor() <= 1000000 && v.getMinor() >= 0 &&
            v.getMinor() < 10 && v.getServicePack() >= 0 && v.getServicePack() < 50) {
            check(sameFields(pxu::PlexaVersion::fromDouble(v.getDouble()), v));
        }
    }
    return 0;
}
