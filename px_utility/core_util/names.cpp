// Names: C identifiers, valid Korva names, comma-separated name lists and argument-count checks.
#include "px_utility/core_util/names.hpp"

#include "px_utility/core_util/block_path_util.hpp"
#include "px_utility/core_util/literal_expr.hpp"
#include "px_utility/core_util/portable_strings_internal.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/ustring.hpp"
#include "pxsv/wide_text.hpp"
#include "vx/vx_names.hpp"

#include <cstddef>
#include <cstring>
#include <new>
#include <string>

namespace {

constexpr std::size_t kMaxName = kPxuMaxKvNameLength;

bool isAsciiLetter(unsigned c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isIdentifierChar(unsigned c) noexcept {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The rule of pxIsValidANSICIdentifier over the units of a zero-terminated text.
template <class Char> bool isCIdentifier(Char const* text, bool allowRtPrefix) {
    if (text == nullptr) {
        return false;
    }
    auto const unit = [](Char c) { return static_cast<unsigned>(c); };
    unsigned const first = unit(text[0]);
    if (!isAsciiLetter(first) && first != '_') {
        return false; // also the empty text
    }
    if (!allowRtPrefix && first == 'r' && unit(text[1]) == 't') {
        return false;
    }
    for (Char const* p = text; *p != Char(0); ++p) {
        if (!isIdentifierChar(unit(*p))) {
            return false;
        }
    }
    return true;
}

// The name check of a trimmed text: the host's rule, a zero character refused (the host would
// stop reading there), then the length cap.
template <class String> String validTrimmed(String trimmed) {
    if (trimmed.empty()) {
        return trimmed;
    }
    using Char = typename String::value_type;
    if (trimmed.find(Char(0)) != String::npos || !vxIsValidKvName(trimmed.c_str())) {
        return String();
    }
    if (trimmed.size() > kMaxName) {
        trimmed.resize(kMaxName);
    }
    return trimmed;
}

// The identifier object itself is built here: its texts need memory too, and a failure to
// build it must be reported like a failure to build the diagnostic.
template <class Id> pxsvDiagnosticImpl* argumentError() noexcept {
    try {
        if (pxsvDiagnosticImpl* d = pxsvCreateDiagnostic(nullptr, 0, Id(), std::string())) {
            return d;
        }
    } catch (std::bad_alloc const&) {
    }
    return pxsvCreateOutOfMemoryDiagnostic();
}

// Reads the list field that starts at p and ends at the next comma or the end of the text,
// blanks around it trimmed, into buffer (when not null); next is set to the byte after that
// comma, or to null where the field is the last.
GetKorvaListFieldStatus readListField(char const* p, char* buffer, bool waiveCheck,
                                      char const*& next) {
    while (pxuIsSpaceByte(*p)) {
        ++p;
    }
    char const* end = std::strchr(p, ',');
    next = end != nullptr ? end + 1 : nullptr;
    if (end == nullptr) {
        end = p + std::strlen(p);
    }
    if (end == p) {
        return pxuListFieldInvalid;
    }
    while (end > p && pxuIsSpaceByte(end[-1])) {
        --end;
    }
    std::size_t const length = static_cast<std::size_t>(end - p);
    if (length > kMaxName) {
        return pxuListFieldInvalid;
    }
    char field[kMaxName + 1];
    std::memcpy(field, p, length);
    field[length] = '\0';
    if (buffer != nullptr) {
        std::memcpy(buffer, field, length + 1);
    }
    if (waiveCheck) {
        return pxuListFieldCopied;
    }
    return vxIsValidKvName(field) ? pxuListFieldCopied : pxuListFieldInvalid;
}

} // namespace

bool pxIsValidANSICIdentifier(char const* text, bool allowRtPrefix) {
    return isCIdentifier(text, allowRtPrefix);
}

bool pxIsValidANSICIdentifier(wchar_t const* text, bool allowRtPrefix) {
    return isCIdentifier(text, allowRtPrefix);
}

std::string pxGetValidKvName(std::string const& text) {
    return validTrimmed(pxuTrimStr(text));
}

std::wstring pxGetValidKvName(std::wstring const& text) {
    return validTrimmed(pxsvTrimUString(pxsvString(text)).str());
}

bool pxIsValidKvName(std::wstring const& text, std::wstring& validName) {
    validName = pxGetValidKvName(text);
    return !validName.empty();
}

bool pxIsValidKvName(char const* text, char* buffer) {
    if (text == nullptr) {
        return false;
    }
    std::string const name = pxGetValidKvName(std::string(text));
    if (name.empty()) {
        return false;
    }
    if (buffer != nullptr) {
        std::memcpy(buffer, name.c_str(), name.size() + 1); // at most 63 characters and the zero
    }
    return true;
}

GetKorvaListFieldStatus pxuGetKorvaListField(char const* list, unsigned int index, char* buffer,
                                             bool waiveCheck) {
    char const* p = list != nullptr ? list : "";
    for (unsigned int skipped = 0; skipped < index; ++skipped) {
        p = std::strchr(p, ',');
        if (p == nullptr) {
            return pxuListFieldNotFound;
        }
        ++p;
    }
    char const* next = nullptr;
    return readListField(p, buffer, waiveCheck, next);
}

bool pxuGetNumKorvaNamesInList(char const* list, int* count, bool waiveCheck) {
    char const* const text = list != nullptr ? list : "";
    char name[kMaxName + 1];
    int found = 0;
    if (std::strchr(text, ',') != nullptr) {
        // One pass: each field is read where the one before it ended.
        for (char const* p = text; p != nullptr; ++found) {
            if (readListField(p, name, waiveCheck, p) == pxuListFieldInvalid) {
                return false;
            }
        }
    } else {
        if (!pxu::BlockPathUtil::getStrippedKorvaName(text, name)) {
            return false; // 64 or more characters
        }
        if (name[0] != '\0') {
            if (!waiveCheck && !vxIsValidKvName(name)) {
                return false;
            }
            found = 1;
        }
    }
    if (count != nullptr) {
        *count = found;
    }
    return true;
}

int pxuFindStringInArrayOfStrings(int count, char const* const* strings, char const* text) {
    if (strings == nullptr) {
        return -1;
    }
    char const* const wanted = text != nullptr ? text : "";
    for (int i = 0; i < count; ++i) {
        char const* const element = strings[i] != nullptr ? strings[i] : "";
        if (std::strcmp(element, wanted) == 0) {
            return i;
        }
    }
    return -1;
}

pxsvDiagnosticImpl* pxCheckNumArgs(int outputs, int maxOutputs, int inputs, int minInputs,
                                   int maxInputs) {
    if (maxOutputs != -1 && outputs > maxOutputs) {
        return argumentError<px_utility::general::TooManyOutputArgs>();
    }
    if (maxInputs == -1 || inputs <= maxInputs) {
        return inputs >= minInputs ? nullptr
                                   : argumentError<px_utility::general::TooFewInputArgs>();
    }
    return argumentError<px_utility::general::TooManyInputArgs>();
}
