// Decimal integer reading as "%d" and atoi read it, without their undefined overflow.
#pragma once

#include "px_utility/core_util/portable_strings_internal.hpp"

#include <boost/lexical_cast/try_lexical_convert.hpp>

#include <cstddef>

namespace pxu::detail {

struct DecimalIntRead {
    enum Status {
        none,       // no digit where the number should start
        ok,         // value holds the number
        outOfRange, // digits were read, but the number does not fit an int
    };
    Status status = none;
    int value = 0;
};

// Skips leading white space (isspace), then reads an optional sign and the decimal digits that
// follow, stopping at the first other character. Never reads past the terminating zero.
inline DecimalIntRead readDecimalInt(char const* text) noexcept {
    DecimalIntRead result;
    while (pxuIsSpaceByte(*text)) {
        ++text;
    }
    char const* const start = text;
    if (*text == '+' || *text == '-') {
        ++text;
    }
    char const* const digits = text;
    while (*text >= '0' && *text <= '9') {
        ++text;
    }
    if (text == digits) {
        return result;
    }
    int value = 0;
    if (boost::conversion::try_lexical_convert(start, static_cast<std::size_t>(text - start),
                                               value)) {
        result.status = DecimalIntRead::ok;
        result.value = value;
    } else {
        result.status = DecimalIntRead::outOfRange;
    }
    return result;
}

} // namespace pxu::detail
