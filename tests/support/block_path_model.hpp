// Test support: a plain reference model of block path escaping for tests and fuzz targets.
#pragma once

#include <string>
#include <string_view>

namespace pxu::testing {

// s as the escaped part of an encoded path: every "@", "|" and "~" preceded by "~".
inline std::string escapedModel(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '@' || c == '|' || c == '~') {
            out.push_back('~');
        }
        out.push_back(c);
    }
    return out;
}

} // namespace pxu::testing
