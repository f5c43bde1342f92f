// Reference model internals: matching a text against the description entries' formats.
#include "description_hint.hpp"

#include "px_utility/core_util/checksum_info.hpp"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace pxu_model {

namespace {

constexpr std::size_t kLongestHinted = 256;

// Matches text against format, %s standing for one or more characters and %d for an integer;
// the arguments in order. Formats hold at most two placeholders, so backtracking stays small.
bool match(std::string_view format, std::string_view text, std::vector<std::string>& args) {
    if (format.empty()) {
        return text.empty();
    }
    if (format.size() >= 2 && format[0] == '%' && (format[1] == 's' || format[1] == 'd')) {
        bool const number = format[1] == 'd';
        for (std::size_t n = 1; n <= text.size(); ++n) {
            std::string_view const arg = text.substr(0, n);
            if (number) {
                std::size_t const sign = arg[0] == '-' ? 1 : 0;
                if (arg.size() == sign) {
                    continue; // "-": a longer prefix may be an integer
                }
                if (!std::all_of(arg.begin() + static_cast<long>(sign), arg.end(), [](char c) {
                        return std::isdigit(static_cast<unsigned char>(c)) != 0;
                    })) {
                    break; // a longer prefix is no integer either
                }
            }
            args.emplace_back(arg);
            if (match(format.substr(2), text.substr(n), args)) {
                return true;
            }
            args.pop_back();
        }
        return false;
    }
    return !text.empty() && format[0] == text[0] && match(format.substr(1), text.substr(1), args);
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t const up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string quotedArg(std::string const& arg, bool number) {
    return number ? arg : "\"" + arg + "\"";
}

} // namespace

std::string descriptionHint(std::string_view text) {
    std::string const listing = " (pxu checksum --descriptions lists every entry)";
    if (text.size() > kLongestHinted) {
        return listing;
    }
    // The matching entry with the most text of its own (an entry that is all placeholders, such
    // as "%s", matches anything and says nothing).
    int best = -1;
    std::size_t bestLiterals = 0;
    std::vector<std::string> bestArgs;
    for (int d = 0; d < pxChecksumInfoRec::kDescriptionCount; ++d) {
        std::string_view const format = pxChecksumInfoRec::descriptionFormat(d);
        std::size_t const placeholders =
            static_cast<std::size_t>(std::count(format.begin(), format.end(), '%'));
        std::size_t const literals = format.size() - 2 * placeholders;
        std::vector<std::string> args;
        if (placeholders > 0 && literals > bestLiterals && match(format, text, args)) {
            best = d;
            bestLiterals = literals;
            bestArgs = std::move(args);
        }
    }
    if (best >= 0) {
        std::string_view const format = pxChecksumInfoRec::descriptionFormat(best);
        std::string out = ": it is entry " + std::to_string(best) + " \"" + std::string(format) +
                          "\" with \"args\": [";
        std::size_t k = 0;
        for (std::size_t p = format.find('%'); p != std::string_view::npos;
             p = format.find('%', p + 2)) {
            out += (k == 0 ? "" : ", ") + quotedArg(bestArgs[k], format[p + 1] == 'd');
            ++k;
        }
        return out + "]";
    }
    std::vector<std::pair<std::size_t, int>> nearest;
    for (int d = 0; d < pxChecksumInfoRec::kDescriptionCount; ++d) {
        nearest.emplace_back(editDistance(text, pxChecksumInfoRec::descriptionFormat(d)), d);
    }
    std::partial_sort(nearest.begin(), nearest.begin() + 3, nearest.end());
    std::string out = "; the nearest entries:";
    for (std::size_t k = 0; k < 3; ++k) {
        out += std::string(k == 0 ? " \"" : ", \"") +
               pxChecksumInfoRec::descriptionFormat(nearest[k].second) + "\"";
    }
    return out + listing;
}

} // namespace pxu_model
