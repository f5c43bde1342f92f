/// Number texts: the one text of a double that the model's item views and the pxu tool print.
/// @file
#pragma once

#include <string>

namespace pxu_model {

/// The shortest decimal text that reads back as exactly value, as std::to_chars writes it with no
/// format given: plain decimals or d.ddde+XX, whichever is shorter ("0.1", "10", "1500", "-0",
/// "1e+20", "1e-07"); "inf", "-inf" and "nan" (any NaN, whatever its sign) for the values that are
/// not finite. Throws std::bad_alloc only.
std::string doubleText(double value);

} // namespace pxu_model
