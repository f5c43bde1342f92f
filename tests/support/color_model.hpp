// Test support: a plain reference model of bracket colour text for tests and fuzz targets.
#pragma once

#include "gui/gui_color.hpp"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <exception>
#include <string>

namespace pxu::testing {

// What the definition says of a text: a colour, no colour, or nothing, when the pattern
// matcher gives up (its complexity limit on long texts) and the definition cannot be read.
enum class Defined { colour, notColour, unknown };

// Bracket colour text as defined, without the library's shortcuts: the whole text matched
// against the pattern, the first three numbers read with boost::lexical_cast and limited to
// [0, 1]. Defined::colour with the colour in rgb when text is one; otherwise rgb untouched:
// Defined::notColour when it does not match or a number does not read, Defined::unknown when
// the match throws.
inline Defined definedBracketColor(std::string const& text, Color_tag& rgb) {
    static boost::regex const pattern(R"(^\s*\[\s*(\d*(\.\d+)?)[^\d.]+(\d*(\.\d+)?)[^\d.]+)"
                                      R"((\d*(\.\d+)?)([^\d.]+(\d*(\.\d+)?))?\s*\]\s*$)",
                                      boost::regex::perl);
    boost::smatch m;
    try {
        if (!boost::regex_match(text, m, pattern)) {
            return Defined::notColour;
        }
    } catch (std::exception const&) {
        return Defined::unknown;
    }
    double v[3];
    try {
        for (int i = 0; i < 3; ++i) {
            double const read = boost::lexical_cast<double>(m[1 + 2 * i].str());
            v[i] = read <= 0 ? 0 : read >= 1 ? 1 : read;
        }
    } catch (std::exception const&) {
        return Defined::notColour;
    }
    rgb = {v[0], v[1], v[2]};
    return Defined::colour;
}

} // namespace pxu::testing
