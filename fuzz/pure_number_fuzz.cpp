// Fuzzes the literal tests: a text judged a number is a finite decimal literal whose value is
// strtod's; the narrow and wide forms agree; empty-matrix, empty-string and letter tests agree
// between narrow and wide text on ASCII; the checked product and the multiple test on numbers
// cut from the input stay defined.
#include "fuzz_check.hpp"

#include "px_utility/core_util/literal_expr.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using pxu_fuzz::check;

template <typename T> T read(std::uint8_t const* data, std::size_t size, std::size_t at) {
    T value{};
    if (at + sizeof(T) <= size) {
        std::memcpy(&value, data + at, sizeof(T));
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    char const* const narrow = text.c_str(); // up to the first zero byte
    std::size_t const length = std::strlen(narrow);

    double value = -1.0;
    bool const number = pxuExprIsPureDouble(narrow, &value);
    if (number) {
        check(std::isfinite(value));
        char* end = nullptr;
        check(std::strtod(narrow, &end) == value);
        for (std::size_t i = 0; i < length; ++i) {
            char const c = narrow[i];
            bool const allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' ||
                                 c == 'e' || c == 'E' || c == ' ' || (c >= '\t' && c <= '\r');
            check(allowed);
        }
    }

    std::wstring wide;
    bool ascii = true;
    for (std::size_t i = 0; i < length; ++i) {
        auto const unit = static_cast<unsigned char>(narrow[i]);
        ascii = ascii && unit < 0x80;
        wide.push_back(static_cast<wchar_t>(unit));
    }
    if (length <= 2048) {
        double wideValue = -1.0;
        check(pxuExprIsPureDouble(wide, &wideValue) == number);
        if (number) {
            check(wideValue == value);
        }
    }
    if (ascii) {
        check(pxuExprIsEmptyMatrix(narrow) == pxuExprIsEmptyMatrix(wide.c_str()));
        check(pxuExprIsEmptyString(narrow) == pxuExprIsEmptyString(wide.c_str()));
    }
    check(pxuExprHasNoStrs(narrow) == pxuExprHasNoStrs(wide.c_str()));
    check(pxuTrimStr(text).size() <= text.size());

    auto const a = read<std::int32_t>(data, size, 0);
    auto const b = read<std::int32_t>(data, size, 4);
    bool overflow = false;
    int const product = pxuMultiplyWithOverflowCheck(a, b, &overflow);
    check(overflow == (static_cast<std::int64_t>(a) * b != product));

    double multiplier = 0;
    (void)pxu::secondIsMultipleOfFirst(read<double>(data, size, 0), read<double>(data, size, 8),
                                       multiplier);
    return 0;
}
