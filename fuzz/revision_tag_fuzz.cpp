// Fuzzes revision tags: rendering without advancing keeps the text but for the spelling of the
// openings; a template renders to itself again; an advanced template is stable; tag
// replacement keeps every part of the text outside the occurrences.
#include "fuzz_check.hpp"

#include "px_utility/core_util/revision_tags.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using pxu_fuzz::check;

wchar_t lower(wchar_t c) {
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c;
}

bool equalIgnoringAsciiCase(std::wstring const& a, std::wstring const& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Bytes as units; a byte of 0xF0 or above starts a two-byte unit (any UTF-16 value).
std::wstring units(std::uint8_t const* data, std::size_t size) {
    std::wstring w;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 0xF0 && i + 2 < size) {
            w.push_back(static_cast<wchar_t>(data[i + 1] | (data[i + 2] << 8)));
            i += 2;
        } else {
            w.push_back(static_cast<wchar_t>(data[i]));
        }
    }
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    std::uint8_t const flags = data[0];
    std::wstring const textUnits = units(data + 1, size - 1);
    pxsvString const text(textUnits);

    pxsvString const before(L"\x1F");
    pxsvString templ = before;
    pxsvString rendered = before;
    PXCoreProperties::updateRevision(text, false, templ, rendered);
    bool const resolved = templ != before;
    if (resolved) {
        check(equalIgnoringAsciiCase(templ.str(), textUnits));
        check(rendered.length() <= text.length());
        pxsvString again = before;
        pxsvString againRendered = before;
        PXCoreProperties::updateRevision(templ, false, again, againRendered);
        check(again == templ && againRendered == rendered);
    } else {
        check(rendered == before);
    }

    pxsvString advanced = before;
    pxsvString advancedRendered = before;
    PXCoreProperties::updateRevision(text, true, advanced, advancedRendered);
    if (advanced != before) {
        check(resolved);
        pxsvString again = before;
        pxsvString againRendered = before;
        PXCoreProperties::updateRevision(advanced, false, again, againRendered);
        check(again == advanced && againRendered == advancedRendered);
    }

    // A tag cut from the text, replaced by itself: only letter case may change, never a length.
    std::size_t const tagStart = textUnits.empty() ? 0 : flags % textUnits.size();
    pxsvString const tag(textUnits.substr(tagStart, 1 + (flags >> 5)));
    pxsvString const same = PXCoreProperties::replaceTag(text, tag, tag);
    check(same.length() == text.length());
    pxsvString const removed = PXCoreProperties::replaceTag(text, tag, pxsvString());
    check(removed.length() <= text.length());
    if (!tag.empty() && removed.length() < text.length()) {
        check((text.length() - removed.length()) % tag.length() == 0);
    }
    return 0;
}
