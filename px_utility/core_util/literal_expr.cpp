// Literal expression tests: quick character-level checks of expression texts, without the parser.
#include "px_utility/core_util/literal_expr.hpp"

#include "px_utility/core_util/portable_strings_internal.hpp"

#include "pxsv/wide_text.hpp"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#include <vector>

namespace {

bool isAsciiDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(unsigned long c) noexcept {
    return (c | 0x20u) >= 'a' && (c | 0x20u) <= 'z';
}

char const* skipDigits(char const* p) noexcept {
    while (isAsciiDigit(*p)) {
        ++p;
    }
    return p;
}

// The end of the decimal floating-point literal that starts at p (optional sign, digits with an
// optional decimal point, optional exponent), or null when none starts there. This is the part
// of what strtod reads that counts as a number here: no hexadecimal forms, infinities or NaNs.
char const* scanDecimalLiteral(char const* p) noexcept {
    if (*p == '+' || *p == '-') {
        ++p;
    }
    char const* const intEnd = skipDigits(p);
    bool digits = intEnd != p;
    p = intEnd;
    if (*p == '.') {
        char const* const fracEnd = skipDigits(p + 1);
        digits = digits || fracEnd != p + 1;
        p = fracEnd;
    }
    if (!digits) {
        return nullptr;
    }
    if (*p == 'e' || *p == 'E') {
        char const* q = p + 1;
        if (*q == '+' || *q == '-') {
            ++q;
        }
        char const* const expEnd = skipDigits(q);
        if (expEnd != q) {
            p = expEnd; // an exponent without digits is not part of the literal
        }
    }
    return p;
}

// The "C" locale, so that the decimal point is '.' whatever locale the process has set.
class CLocale {
public:
    CLocale() : locale_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    ~CLocale() {
        if (locale_ != static_cast<locale_t>(nullptr)) {
            freelocale(locale_);
        }
    }
    CLocale(CLocale const&) = delete;
    CLocale& operator=(CLocale const&) = delete;

    double toDouble(char const* text, char** end) const noexcept {
        if (locale_ == static_cast<locale_t>(nullptr)) {
            return std::strtod(text, end);
        }
        return strtod_l(text, end, locale_);
    }

private:
    locale_t locale_;
};

double toDoubleInCLocale(char const* text, char** end) {
    static CLocale const cLocale;
    return cLocale.toDouble(text, end);
}

char const* skipNarrowSpace(char const* p) noexcept {
    while (pxuIsSpaceByte(*p)) {
        ++p;
    }
    return p;
}

wchar_t const* skipWideSpace(wchar_t const* p) noexcept {
    while (*p != L'\0' && pxsvIsSpace(*p)) {
        ++p;
    }
    return p;
}

// The narrow and wide forms of the empty-matrix test differ only in the white-space test.
template <typename Char, typename SkipSpace>
bool isEmptyMatrix(Char const* text, SkipSpace skipSpace) noexcept {
    if (text == nullptr) {
        return false;
    }
    Char const* p = skipSpace(text);
    if (*p != Char('[')) {
        return false;
    }
    p = skipSpace(p + 1);
    if (*p != Char(']')) {
        return false;
    }
    return *skipSpace(p + 1) == Char('\0');
}

// Whether [first, last) trimmed with isSpace at both ends is exactly two apostrophes.
template <typename Char, typename IsSpace>
bool trimsToTwoApostrophes(Char const* first, Char const* last, IsSpace isSpace) {
    while (first != last && isSpace(*first)) {
        ++first;
    }
    while (last != first && isSpace(*(last - 1))) {
        --last;
    }
    return last - first == 2 && first[0] == Char('\'') && first[1] == Char('\'');
}

// Splits the bracketed literal whose '[' is at open and returns its element count. A nested '['
// is split as if by a call of its own: suspended literals wait on an explicit stack, so deep
// nesting cannot exhaust the call stack. Behind a nested literal the scan resumes where that
// literal ended (behind its ']', or at the end of the text), inside the element that held it,
// so every character is looked at once.
std::int64_t splitBracketed(char const* open, std::string& out) {
    enum class Step { enter, startElement, inElement, endElement, finish };

    std::vector<std::int64_t> suspended; // element counts so far of the literals that wait
    char const* const textEnd = open + std::strlen(open);
    char const* p = open;
    std::int64_t count = 0;
    Step step = Step::enter;
    for (;;) {
        switch (step) {
        case Step::enter: // p is at the literal's '['
            count = 0;
            ++p;
            if (*p == ']') {
                step = Step::finish;
                break;
            }
            p = skipNarrowSpace(p);
            step = *p == ']' ? Step::finish : Step::startElement;
            break;
        case Step::startElement:
            if (*p == '\0') {
                out += "???"; // unterminated literal
                step = Step::finish;
            } else {
                step = *p == ';' ? Step::endElement : Step::inElement;
            }
            break;
        case Step::inElement: {
            char const c = *p;
            // Every white-space character ends an element, as the blank does.
            if (c == '\0' || c == ',' || c == ';' || c == ']' || pxuIsSpaceByte(c)) {
                step = Step::endElement;
            } else if (c == '[') {
                suspended.push_back(count);
                step = Step::enter;
            } else if (c == '(') {
                // Separators inside one pair of parentheses stay in the element.
                char const* const close = std::strchr(p + 1, ')');
                char const* const stop = close != nullptr ? close + 1 : textEnd;
                out.append(p, stop);
                p = stop;
            } else {
                out += c;
                ++p;
            }
            break;
        }
        case Step::endElement:
            out += '\n';
            ++count;
            while (*p == ',' || *p == ';' || pxuIsSpaceByte(*p)) {
                ++p;
            }
            step = *p == ']' ? Step::finish : Step::startElement;
            break;
        case Step::finish: {
            // Each nested literal takes one from the count (the element end behind it adds
            // one back), so two nested literals in one element could make it negative.
            if (count < 0) {
                count = 0;
            }
            if (suspended.empty()) {
                return count;
            }
            count = suspended.back() + count - 1;
            suspended.pop_back();
            // Go on behind the nested literal's ']' (an unterminated one stopped at the end).
            if (*p == ']') {
                ++p;
            }
            step = Step::inElement;
            break;
        }
        }
    }
}

} // namespace

bool pxuExprIsPureDouble(char const* text, double* value) {
    if (text == nullptr) {
        return false;
    }
    // strtod would read "0x..." as hexadecimal; the literal scan rejects it anywhere.
    char const* const start = skipNarrowSpace(text);
    char const* const literalEnd = scanDecimalLiteral(start);
    if (literalEnd == nullptr || *skipNarrowSpace(literalEnd) != '\0') {
        return false;
    }
    char* converted = nullptr;
    double const number = toDoubleInCLocale(start, &converted);
    if (value != nullptr) {
        *value = number;
    }
    return std::isfinite(number);
}

bool pxuExprIsPureDouble(std::wstring const& text, double* value) {
    constexpr std::size_t kMaxUnits = 2048;
    if (text.empty()) {
        return false;
    }
    char buffer[kMaxUnits + 1];
    std::size_t const n = text.size() < kMaxUnits ? text.size() : kMaxUnits;
    for (std::size_t i = 0; i < n; ++i) {
        auto const unit = static_cast<std::uint32_t>(text[i]);
        if (unit >= 128) {
            return false;
        }
        buffer[i] = static_cast<char>(unit);
    }
    buffer[n] = '\0';
    return pxuExprIsPureDouble(buffer, value);
}

bool pxuExprIsEmptyMatrix(char const* text) {
    return isEmptyMatrix(text, skipNarrowSpace);
}

bool pxuExprIsEmptyMatrix(wchar_t const* text) {
    return isEmptyMatrix(text, skipWideSpace);
}

bool pxuExprIsEmptyString(char const* text) {
    if (text == nullptr) {
        return false;
    }
    // The same classification as pxuTrimStr, without copying the text.
    return trimsToTwoApostrophes(text, text + std::strlen(text), boost::algorithm::is_space());
}

bool pxuExprIsEmptyString(wchar_t const* text) {
    if (text == nullptr) {
        return false;
    }
    return trimsToTwoApostrophes(text, text + pxsvStrlen(text), pxsvIsSpace);
}

bool pxuExprHasNoStrs(char const* text) {
    if (text == nullptr) {
        return true;
    }
    for (; *text != '\0'; ++text) {
        if (isAsciiLetter(static_cast<unsigned char>(*text))) {
            return false;
        }
    }
    return true;
}

bool pxuExprHasNoStrs(wchar_t const* text) {
    if (text == nullptr) {
        return true;
    }
    for (; *text != L'\0'; ++text) {
        auto const unit = static_cast<std::uint32_t>(*text);
        if (unit < 128 && isAsciiLetter(unit)) {
            return false;
        }
    }
    return true;
}

int pxuMultiplyWithOverflowCheck(int a, int b, bool* overflow) {
    std::int64_t const exact = std::int64_t{a} * std::int64_t{b};
    if (overflow != nullptr) {
        *overflow =
            exact > std::numeric_limits<int>::max() || exact < std::numeric_limits<int>::min();
    }
    // Wrap to 32 bits without relying on implementation-defined narrowing.
    auto const wrapped = static_cast<std::uint32_t>(static_cast<std::uint64_t>(exact));
    if (wrapped <= static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        return static_cast<int>(wrapped);
    }
    return static_cast<int>(static_cast<std::int64_t>(wrapped) - (std::int64_t{1} << 32));
}

std::string pxuTrimStr(std::string const& text) {
    return boost::algorithm::trim_copy(text);
}

namespace pxu {

int parseKORVAVectorExprString(char const* text, std::string& out) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    char const* const start = skipNarrowSpace(text);
    if (*start != '[') {
        out.append(start);
        out += '\n';
        return 1;
    }
    std::int64_t const count = splitBracketed(start, out);
    return count > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(count);
}

bool secondIsMultipleOfFirst(double first, double second, double& multiplier) {
    // 128 times the spacing of doubles at 1.
    constexpr double kTolerance = 128.0 * std::numeric_limits<double>::epsilon();
    multiplier = std::floor(second / first + 0.5);
    return std::fabs(second) * kTolerance >= std::fabs(second - first * multiplier);
}

} // namespace pxu
