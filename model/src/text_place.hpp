// Reference model internals: places in a model's text and the texts that name them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pxu_model {

// "line:column" (both from 1) of a byte offset; computed only when a failure is reported.
inline std::string lineColumn(std::string_view text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

} // namespace pxu_model
