// Test support: a plain reference model of bracket colour text for tests and fuzz targets.
#pragma once

#include "gui/gui_color.hpp"

#include <boost/lexical_cast.hpp>
#include <boost/regex.hpp>

#include <exception>
#include <string>

namespace pxu::testing {

// Bracket colour text as defined, without the library's shortcuts: the whole text matched
// against the pattern, the first three numbers read with boost::lexical_cast and limited to
// [0, 1]. True with the colour in rgb when text is one; false (rgb untouched) when it is not,
// or when the match or a number read throws.
inline bool definedBracketColor(std::string const& text, Color_tag& rgb) {
    static boost::regex const pattern(R"(^\s*\[\s*(\d*(\.\d+)?)[^\d.]+(\d*(\.\d+)?)[^\d.]+)"
                                      R"((\d*(\.\d+)?)([^\d.]+(\d*(\.\d+)?))?\s*\]\s*$)",
                                      boost::regex::perl);
    boost::smatch m;
    double v[3];
    try {
        if (!boost::regex_match(text, m, pattern)) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            double const read = boost::lexical_cast<double>(m[1 + 2 * i].str());
            v[i] = read <= 0 ? 0 : read >= 1 ? 1 : read;
        }
    } catch (std::exception const&) {
        return false;
    }
    rgb = {v[0], v[1], v[2]};
    return true;
}

} // namespace pxu::testing
