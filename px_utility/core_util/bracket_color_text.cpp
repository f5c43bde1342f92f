// Bracket colour text: "[0.2, 0.4, 0.6]" read in one pass, without a backtracking matcher.
#include "px_utility/core_util/bracket_color_text_internal.hpp"

#include <charconv>
#include <system_error>

// The text is a colour when it matches, as a whole, the Perl pattern
//   ^\s*\[\s*(N)[^\d.]+(N)[^\d.]+(N)([^\d.]+(N))?\s*\]\s*$   with N = \d*(\.\d+)?
// and the first match's groups 1, 3 and 5 each read as a double. What that comes to:
// - A number holds only digits and points, every other part of the pattern neither, so each
//   maximal run of digits and points is one whole number, of the form \d*(\.\d+)?; a run of
//   another form (".", "1.", "1.2.3") leaves no match. Numbers not given a run are empty.
// - Every number is empty or one run, so the three groups can be read only when the first
//   three runs are numbers 1 to 3. Greedy matching tries exactly that assignment first, so
//   when it matches, it is the first match.
// - It matches when the text is blanks, "[", blanks, the first run (nothing else before it),
//   and, after the last run, what the pattern's tail can take: after a third run any
//   characters up to the last "]" (an empty fourth number stands before that "]", its
//   separator before it), after a fourth run only blanks before that "]". The last "]" is the
//   last non-blank character; only blanks follow it.
// So one pass over the text answers, where the matcher's backtracking grew beyond its limits.

namespace pxu::detail {

namespace {

// The pattern's \s: space, \t, \n, \v, \f, \r.
bool isBlank(char c) noexcept {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool isDigitOrPoint(char c) noexcept {
    return isDigit(c) || c == '.';
}

struct Run {
    char const* first;
    char const* last;
};

// Whether a run of digits and points has the form of a number: digits, optionally "." and at
// least one digit.
bool isNumber(Run run) noexcept {
    char const* p = run.first;
    while (p != run.last && isDigit(*p)) {
        ++p;
    }
    if (p == run.last) {
        return true;
    }
    ++p; // the point
    char const* const digits = p;
    while (p != run.last && isDigit(*p)) {
        ++p;
    }
    return p == run.last && p != digits;
}

// A number as the nearest double, limited to [0, 1]. False for one beyond the double range, as
// boost::lexical_cast answers; a number too small for a double reads as 0, as it does there.
// std::from_chars gives the same nearest double without a stream and its allocations.
bool readComponent(Run run, double& value) noexcept {
    std::from_chars_result const read =
        std::from_chars(run.first, run.last, value, std::chars_format::fixed);
    if (read.ec == std::errc::result_out_of_range) {
        // Out of range with a non-zero digit before the point is too large; otherwise too small.
        char const* digit = run.first;
        while (digit != run.last && *digit == '0') {
            ++digit;
        }
        if (digit != run.last && *digit != '.') {
            return false;
        }
        value = 0.0;
    } else if (read.ec != std::errc() || read.ptr != run.last) {
        return false;
    }
    value = value <= 0.0 ? 0.0 : value >= 1.0 ? 1.0 : value;
    return true;
}

} // namespace

bool readBracketColor(char const* text, std::size_t length, Color_tag& color) noexcept {
    char const* first = text;
    char const* last = text + length;
    while (first != last && isBlank(*first)) {
        ++first;
    }
    while (last != first && isBlank(last[-1])) {
        --last;
    }
    if (last - first < 2 || *first != '[' || last[-1] != ']') {
        return false;
    }
    ++first; // now [first, last) lies between the brackets
    --last;
    while (first != last && isBlank(*first)) {
        ++first;
    }
    if (first == last || !isDigitOrPoint(*first)) {
        return false; // the first number would be empty
    }
    Run runs[4];
    int count = 0;
    for (char const* p = first; p != last;) {
        if (!isDigitOrPoint(*p)) {
            ++p;
            continue;
        }
        if (count == 4) {
            return false;
        }
        Run& run = runs[count++];
        run.first = p;
        while (p != last && isDigitOrPoint(*p)) {
            ++p;
        }
        run.last = p;
        if (!isNumber(run)) {
            return false;
        }
    }
    if (count < 3) {
        return false;
    }
    if (count == 4) {
        for (char const* p = runs[3].last; p != last; ++p) {
            if (!isBlank(*p)) {
                return false;
            }
        }
    }
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    if (!readComponent(runs[0], red) || !readComponent(runs[1], green) ||
        !readComponent(runs[2], blue)) {
        return false;
    }
    color = {red, green, blue};
    return true;
}

} // namespace pxu::detail
