// Number texts: the shortest round-trip text of a double.
#include "px_utility/model/number_text.hpp"

#include <charconv>
#include <cmath>

namespace pxu_model {

std::string doubleText(double value) {
    if (std::isnan(value)) {
        return "nan"; // to_chars writes "-nan" for a NaN with its sign bit set
    }
    char buffer[32]; // the longest shortest form, "-2.2250738585072014e-308", has 24 characters
    std::to_chars_result const r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

} // namespace pxu_model
