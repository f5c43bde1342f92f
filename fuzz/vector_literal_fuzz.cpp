// Fuzzes the vector literal splitter: any text, nested or unterminated, is split without reading
// past its end, never clears what the output held, never counts more elements than lines, and
// appends output linear in the text (each character is looked at once).
#include "fuzz_check.hpp"

#include "px_utility/core_util/literal_expr.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using pxu_fuzz::check;

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::string const kept = "kept|";
    std::string out = kept;
    int const count = pxu::parseKORVAVectorExprString(text.c_str(), out);
    check(count >= 0);
    check(out.compare(0, kept.size(), kept) == 0);
    auto const lines = static_cast<std::size_t>(std::count(out.begin() + 5, out.end(), '\n'));
    check(static_cast<std::size_t>(count) <= lines);
    check(out.size() - kept.size() <= 5 * std::strlen(text.c_str()) + 3);

    char const* p = text.c_str();
    while (isCSpace(*p)) {
        ++p;
    }
    if (text.c_str()[0] == '\0') {
        check(count == 0 && out == kept);
    } else if (*p != '[') {
        // Not a literal: the rest of the text is one element.
        check(count == 1 && out == kept + p + "\n");
    } else {
        // A literal: splitting it again appends the same lines.
        std::string again;
        check(pxu::parseKORVAVectorExprString(text.c_str(), again) == count);
        check(again == out.substr(kept.size()));
    }
    return 0;
}
