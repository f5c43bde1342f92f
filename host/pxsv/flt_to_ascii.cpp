// pxsv number text: std::to_chars for the shortest round-trip digits, printf for fixed digits.
#include "pxsv/flt_to_ascii.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

template <class T> std::size_t writeNonFinite(char* buffer, T value) {
    char const* text = std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    std::size_t const length = std::strlen(text);
    std::memcpy(buffer, text, length + 1);
    return length;
}

template <class T>
std::size_t write(PXSV_Flt2Ascii::TargetEnum target, char* buffer, std::size_t capacity, T value) {
    if (!std::isfinite(value)) {
        return writeNonFinite(buffer, value);
    }
    if (target == PXSV_Flt2Ascii::TargetFixedDigits) {
        int const digits = sizeof(T) == sizeof(double) ? 17 : 9;
        int const n = std::snprintf(buffer, capacity, "%.*g", digits, static_cast<double>(value));
        return static_cast<std::size_t>(n);
    }
    // Leaves room for ".0" and the terminating zero.
    std::to_chars_result const r = std::to_chars(buffer, buffer + capacity - 3, value);
    char* end = r.ptr;
    bool const literal =
        std::find_if(buffer, end, [](char c) { return c == '.' || c == 'e'; }) != end;
    if (!literal) {
        *end++ = '.';
        *end++ = '0';
    }
    *end = '\0';
    return static_cast<std::size_t>(end - buffer);
}

} // namespace

PxgxcFltToAscii::PxgxcFltToAscii(PXSV_Flt2Ascii::TargetEnum target) : target_(target) {
    if (target != PXSV_Flt2Ascii::TargetFixedDigits && target != PXSV_Flt2Ascii::TargetCSource) {
        throw std::invalid_argument("PxgxcFltToAscii: unknown target " +
                                    std::to_string(static_cast<int>(target)));
    }
}

std::size_t PxgxcFltToAscii::writeDoubleFlt(char* buffer, double value) const noexcept {
    return write(target_, buffer, kDoubleTextCapacity, value);
}

std::size_t PxgxcFltToAscii::writeSingleFlt(char* buffer, float value) const noexcept {
    return write(target_, buffer, kSingleTextCapacity, value);
}
