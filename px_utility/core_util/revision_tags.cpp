// Revision tags: self-incrementing numbers written as "%<AutoIncrement:N>" in text properties.
#include "px_utility/core_util/revision_tags.hpp"

#include "px_utility/core_util/decimal_int_internal.hpp"

#include "pxsv/ut_deleter.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_alloc.hpp"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

// Longest number text between the opening text and its ">".
constexpr std::size_t kMaxNumberLength = 127;

struct OpeningText {
    pxsvString text{L"%<AutoIncrement:"};
    std::size_t length = text.length();
};

// Built on first use, destroyed at unload.
OpeningText const& openingText() {
    static OpeningText const opening;
    return opening;
}

// The position of the first tag opening at or after from, or npos.
std::size_t findOpening(pxsvString const& text, std::size_t from) {
    OpeningText const& opening = openingText();
    std::size_t const length = text.length();
    if (length < opening.length) {
        return std::wstring::npos;
    }
    wchar_t const* const units = text.c_str();
    for (std::size_t pos = from; pos <= length - opening.length; ++pos) {
        if (pxsvStrncmpi(units + pos, opening.text.c_str(), opening.length) == 0) {
            return pos;
        }
    }
    return std::wstring::npos;
}

// The number after a tag, plus 1, as atoi would read its narrow text (no digits: 0). False when
// the number does not fit an int or its successor would not.
bool incrementedNumber(wchar_t const* number, std::size_t length, std::wstring& result) {
    // The number text's narrow form keeps ASCII as it is; any other character becomes bytes
    // of 128 and above, which the reading treats like any other non-digit.
    char narrow[kMaxNumberLength + 1];
    std::size_t n = 0;
    for (; n < length && number[n] != L'\0'; ++n) {
        auto const unit = static_cast<std::uint32_t>(number[n]);
        narrow[n] = unit < 0x80 ? static_cast<char>(unit) : static_cast<char>(0x80);
    }
    narrow[n] = '\0';
    pxu::detail::DecimalIntRead const read = pxu::detail::readDecimalInt(narrow);
    if (read.status == pxu::detail::DecimalIntRead::outOfRange ||
        read.value == std::numeric_limits<int>::max()) {
        return false;
    }
    result = boost::lexical_cast<std::wstring>(read.value + 1);
    return true;
}

} // namespace

namespace PXCoreProperties {

void updateRevision(pxsvString const& text, bool increment, pxsvString& templateText,
                    pxsvString& rendered) {
    if (text.empty()) {
        return;
    }
    OpeningText const& opening = openingText();
    wchar_t const* const units = text.c_str();
    std::size_t const length = text.length();
    std::wstring templ;
    std::wstring render;
    std::wstring incremented;
    std::size_t cursor = 0;
    for (;;) {
        std::size_t const match = findOpening(text, cursor);
        if (match == std::wstring::npos) {
            break;
        }
        templ.append(units + cursor, match - cursor);
        render.append(units + cursor, match - cursor);
        templ.append(opening.text.c_str(), opening.length);

        // The closing ">" must come within kMaxNumberLength characters.
        std::size_t const numberStart = match + opening.length;
        std::size_t const searchEnd = numberStart + kMaxNumberLength + 1 < length
                                          ? numberStart + kMaxNumberLength + 1
                                          : length;
        std::size_t close = numberStart;
        while (close < searchEnd && units[close] != L'>') {
            ++close;
        }
        if (close == searchEnd) {
            return; // no ">", or a number text too long: both outputs stay as they were
        }
        wchar_t const* number = units + numberStart;
        std::size_t numberLength = close - numberStart;
        if (increment) {
            if (!incrementedNumber(number, numberLength, incremented)) {
                return; // the next revision number would not fit an int
            }
            number = incremented.c_str();
            numberLength = incremented.size();
        }
        templ.append(number, numberLength);
        templ += L'>';
        for (std::size_t i = 0; i < numberLength; ++i) {
            if (number[i] != L' ') {
                render += number[i];
            }
        }
        cursor = close + 1;
    }
    templ.append(units + cursor, length - cursor);
    render.append(units + cursor, length - cursor);
    // Make both values before storing either, so that a failure leaves both outputs alone.
    pxsvString renderedValue(render);
    pxsvString templateValue(templ);
    rendered = std::move(renderedValue);
    templateText = std::move(templateValue);
}

pxsvString replaceTag(pxsvString const& text, pxsvString const& tag,
                      pxsvString const& replacement) {
    std::size_t const length = text.length();
    std::size_t const tagLength = tag.length();
    if (length == 0 || tagLength == 0) {
        return text;
    }
    wchar_t const* const units = text.c_str();
    std::vector<std::size_t> occurrences;
    for (std::size_t pos = 0; pos + tagLength <= length;) {
        if (pxsvStrncmpi(units + pos, tag.c_str(), tagLength) == 0) {
            occurrences.push_back(pos);
            pos += tagLength;
        } else {
            ++pos;
        }
    }
    if (occurrences.empty()) {
        return text;
    }
    // Occurrences do not overlap, so count * tagLength <= length; only the growth can overflow.
    std::size_t const count = occurrences.size();
    std::size_t const replacementLength = replacement.length();
    std::size_t const rest = length - count * tagLength;
    constexpr std::size_t kMaxUnits = std::numeric_limits<std::size_t>::max() / sizeof(wchar_t);
    if (replacementLength != 0 && count > (kMaxUnits - 1 - rest) / replacementLength) {
        throw std::bad_alloc();
    }
    std::size_t const resultLength = rest + count * replacementLength;
    std::unique_ptr<wchar_t, TUtDeleter> buffer(
        static_cast<wchar_t*>(utMallocWithCheck((resultLength + 1) * sizeof(wchar_t))));
    wchar_t* out = buffer.get();
    std::size_t copied = 0;
    for (std::size_t const pos : occurrences) {
        out = std::copy(units + copied, units + pos, out);
        out = std::copy(replacement.c_str(), replacement.c_str() + replacementLength, out);
        copied = pos + tagLength;
    }
    out = std::copy(units + copied, units + length, out);
    *out = L'\0';
    return pxsvString(buffer.get(), resultLength);
}

} // namespace PXCoreProperties
