// Number text: the converter built at load and the per-thread text buffers.
//
// The buffers are per thread: one thread's call never overwrites the text another thread is
// still reading, while two calls on one thread share the buffer as callers expect.
#include "px_utility/core_util/number_text.hpp"

#include "pxsv/flt_to_ascii.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

PxgxcFltToAscii const gConverter(PXSV_Flt2Ascii::TargetCSource);

constexpr std::size_t kDoubleBuffer = 32;
constexpr std::size_t kSingleBuffer = 48;
static_assert(PxgxcFltToAscii::kDoubleTextCapacity <= kDoubleBuffer);
static_assert(PxgxcFltToAscii::kSingleTextCapacity + 1 <= kSingleBuffer);

thread_local char tDoubleText[kDoubleBuffer];
thread_local char tSingleText[kSingleBuffer];

// Copies name into buffer, cut to fit with its terminating zero.
char const* copyName(char* buffer, std::size_t size, char const* name) {
    std::size_t const length = name != nullptr ? strnlen(name, size - 1) : 0;
    if (length != 0) {
        std::memcpy(buffer, name, length);
    }
    buffer[length] = '\0';
    return buffer;
}

// The name standing for a value that is not finite, or null for a finite value.
char const* nonFiniteName(double value, char const* const* names, char const* const defaults[3]) {
    int index = -1;
    if (std::isnan(value)) {
        index = 0;
    } else if (std::isinf(value)) {
        index = value > 0 ? 1 : 2;
    }
    if (index < 0) {
        return nullptr;
    }
    return names != nullptr ? names[index] : defaults[index];
}

} // namespace

char const* BdDbl(double value, char const* const* names) {
    static char const* const defaults[3] = {"rtNaN", "rtInf", "rtMinusInf"};
    if (std::isfinite(value)) {
        gConverter.writeDoubleFlt(tDoubleText, value);
        return tDoubleText;
    }
    return copyName(tDoubleText, kDoubleBuffer, nonFiniteName(value, names, defaults));
}

char const* BdFlt(float value, char const* const* names) {
    static char const* const defaults[3] = {"rtNaNF", "rtInfF", "rtMinusInfF"};
    double const wide = value;
    if (std::isfinite(wide)) {
        std::size_t const length = gConverter.writeSingleFlt(tSingleText, value);
        tSingleText[length] = 'F';
        tSingleText[length + 1] = '\0';
        return tSingleText;
    }
    return copyName(tSingleText, kSingleBuffer, nonFiniteName(wide, names, defaults));
}
