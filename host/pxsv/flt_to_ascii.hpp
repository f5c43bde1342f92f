/// pxsv number text: the services' float-to-text converter for the targets code is written for.
/// @file
#pragma once

#include <cstddef>

namespace PXSV_Flt2Ascii {
/// What the text is written for.
enum TargetEnum {
    /// Seventeen significant digits for a double, nine for a single ("%.17g", "%.9g"): always
    /// enough to read back, often longer than needed.
    TargetFixedDigits = 3,
    /// Floating-point literals of C source code, as short as they can be. The text is the
    /// shortest decimal form that reads back (strtod, strtof) as exactly the same double or
    /// single, as std::to_chars writes it (plain decimals or d.ddde+XX, whichever is
    /// shorter), with ".0" appended when that form has neither a '.' nor an exponent, so that
    /// it is a floating-point literal: 1 -> "1.0", 0.1 -> "0.1", 1e+20 -> "1e+20",
    /// -0 -> "-0.0", 5e-324 -> "5e-324". A single's text appended with "F" is a C float literal.
    TargetCSource = 4,
};
} // namespace PXSV_Flt2Ascii

/// Writes numbers as text for one target. Stateless after construction: one converter may be
/// used from several threads at once.
class PxgxcFltToAscii {
public:
    /// Buffer sizes that always hold a text with its terminating zero.
    static constexpr std::size_t kDoubleTextCapacity = 32;
    static constexpr std::size_t kSingleTextCapacity = 32;

    /// Throws std::invalid_argument for a value that is no TargetEnum member.
    explicit PxgxcFltToAscii(PXSV_Flt2Ascii::TargetEnum target);

    PXSV_Flt2Ascii::TargetEnum target() const noexcept { return target_; }

    /// Writes the text of value, zero-terminated, into buffer (at least kDoubleTextCapacity or
    /// kSingleTextCapacity bytes) and returns its length. Values that are not finite are written
    /// "nan", "inf" and "-inf". Nothing fails.
    std::size_t writeDoubleFlt(char* buffer, double value) const noexcept;
    std::size_t writeSingleFlt(char* buffer, float value) const noexcept;

private:
    PXSV_Flt2Ascii::TargetEnum target_;
};
