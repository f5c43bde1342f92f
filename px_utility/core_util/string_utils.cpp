// String utilities: appending heap text, splitting, counting line breaks, blank and WS tests.
#include "px_utility/core_util/string_utils.hpp"

#include "px_utility/core_util/portable_strings_internal.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_alloc.hpp"

#include <cstring>
#include <functional>

pxsvDiagnosticImpl* IncrementString(char** target, char const* source) {
    std::size_t const targetLength = utStrlen(*target);
    // A source inside the target's block (the whole text or a tail of it) is found again by its
    // offset once the block has moved. std::less gives a total order over unrelated pointers.
    std::less_equal<char const*> const notAfter;
    bool const inside = source != nullptr && *target != nullptr && notAfter(*target, source) &&
                        notAfter(source, *target + targetLength);
    std::size_t const offset = inside ? static_cast<std::size_t>(source - *target) : 0;
    if (targetLength == 0) {
        if (inside) {
            return nullptr; // the empty text appended to itself: it stays as it is
        }
        // The old block (if any) holds the empty text: release it rather than lose it.
        utFree(*target);
        *target = nullptr;
        if (source == nullptr) {
            return nullptr;
        }
        *target = utStrdup(source);
        return *target == nullptr ? pxsvCreateOutOfMemoryDiagnostic() : nullptr;
    }
    std::size_t const sourceLength = utStrlen(source);
    void* grown = utRealloc(*target, targetLength + sourceLength + 1);
    if (grown == nullptr) {
        // utRealloc left the old block allocated; the caller gets null, so it must go here.
        utFree(*target);
        *target = nullptr;
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    *target = static_cast<char*>(grown);
    if (inside) {
        source = *target + offset;
    }
    if (sourceLength != 0) {
        // A tail of the text ends where the copy begins: the two ranges never overlap.
        std::memcpy(*target + targetLength, source, sourceLength);
    }
    (*target)[targetLength + sourceLength] = '\0';
    return nullptr;
}

void pxuCommaSeparatedStringToStringList(std::string const& text, std::list<std::string>& out) {
    out.clear();
    std::size_t pos = 0;
    for (;;) {
        std::size_t const comma = text.find(',', pos);
        std::size_t const end = comma == std::string::npos ? text.size() : comma;
        std::size_t first = pos;
        std::size_t last = end;
        while (first < last && pxuIsSpaceByte(text[first])) {
            ++first;
        }
        while (last > first && pxuIsSpaceByte(text[last - 1])) {
            --last;
        }
        out.emplace_back(text, first, last - first);
        if (comma == std::string::npos) {
            return;
        }
        pos = comma + 1;
    }
}

std::size_t pxuCountNewlines(std::wstring const& text) {
    std::size_t count = 0;
    wchar_t previous = 0;
    for (wchar_t const c : text) {
        switch (c) {
        case 0x0A:
            // "\r\n" is one break; pairs cannot overlap, so each line feed closes at most one.
            if (previous != 0x0D) {
                ++count;
            }
            break;
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x85:
        case 0x2028:
        case 0x2029:
            ++count;
            break;
        default:
            break;
        }
        previous = c;
    }
    return count;
}

void pxuFreeEnumStrs(EnumStrs* record) {
    if (record == nullptr) {
        return;
    }
    for (std::int32_t i = 0; i < record->count; ++i) {
        utFree(record->entries[i].text);
        record->entries[i].text = nullptr;
    }
    utFree(record->entries);
    utFree(record);
}

namespace {

bool isBlankBytes(char const* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (!pxuIsSpaceByte(text[i])) {
            return false;
        }
    }
    return true;
}

bool isBlankUnits(wchar_t const* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (!pxsvIsSpace(text[i])) {
            return false;
        }
    }
    return true;
}

unsigned char mapForStrcmpiWS(char c) {
    return pxuIsSpaceByte(c) ? ' ' : pxuToLowerByte(c);
}

} // namespace

bool pxuIsBlankStr(std::string const& text) {
    return isBlankBytes(text.data(), text.size());
}

bool pxuIsBlankStr(std::wstring const& text) {
    return isBlankUnits(text.data(), text.size());
}

bool pxuIsBlankStr(char const* text) {
    return isBlankBytes(text, utStrlen(text));
}

bool pxuIsBlankStr(wchar_t const* text) {
    return isBlankUnits(text, pxsvStrlen(text));
}

int pxuStrcmpiWS(char const* a, char const* b) {
    return pxuCompareMappedBytes(a, b, SIZE_MAX, mapForStrcmpiWS);
}
