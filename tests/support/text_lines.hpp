// Test support: a text cut into its lines.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace pxu::testing {

// The lines of text without their '\n' (a last line without one counts; no empty last line).
inline std::vector<std::string> linesOf(std::string const& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

} // namespace pxu::testing
