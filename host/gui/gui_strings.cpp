// gui string lists: splitting at delimiter bytes into host-allocated lists.
#include "gui/gui_strings.hpp"

#include "ut/ut_alloc.hpp"

#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace {

void freeTexts(int count, char** strings) noexcept {
    if (strings != nullptr) {
        for (int i = 0; i < count; ++i) {
            utFree(strings[i]);
        }
        utFree(strings);
    }
}

bool isDelimiter(unsigned char c, bool const (&set)[256]) noexcept {
    return set[c];
}

} // namespace

NStrings* delimited_string_to_NStrings(char const* text, char const* delimiters, NStrings* into) {
    bool set[256] = {};
    if (delimiters != nullptr) {
        for (auto const* d = reinterpret_cast<unsigned char const*>(delimiters); *d != 0; ++d) {
            set[*d] = true;
        }
    }
    if (text == nullptr) {
        text = "";
    }
    // First pass: count the texts.
    std::size_t count = 0;
    std::size_t const length = std::strlen(text);
    auto const* bytes = reinterpret_cast<unsigned char const*>(text);
    for (std::size_t i = 0; i < length;) {
        while (i < length && isDelimiter(bytes[i], set)) {
            ++i;
        }
        if (i < length) {
            ++count;
            while (i < length && !isDelimiter(bytes[i], set)) {
                ++i;
            }
        }
    }
    if (count > static_cast<std::size_t>(INT_MAX)) {
        throw std::bad_alloc();
    }
    // Second pass: copy them into a table of their own; nothing is changed before it is done.
    char** strings = nullptr;
    if (count != 0) {
        strings = static_cast<char**>(utCalloc(count, sizeof(char*)));
        if (strings == nullptr) {
            throw std::bad_alloc();
        }
    }
    std::size_t n = 0;
    for (std::size_t i = 0; i < length;) {
        while (i < length && isDelimiter(bytes[i], set)) {
            ++i;
        }
        std::size_t const start = i;
        while (i < length && !isDelimiter(bytes[i], set)) {
            ++i;
        }
        if (i > start) {
            strings[n] = utStrndup(text + start, i - start);
            if (strings[n] == nullptr) {
                freeTexts(static_cast<int>(n), strings);
                throw std::bad_alloc();
            }
            ++n;
        }
    }
    NStrings* list = into;
    if (list == nullptr) {
        list = static_cast<NStrings*>(utMalloc(sizeof(NStrings)));
        if (list == nullptr) {
            freeTexts(static_cast<int>(count), strings);
            throw std::bad_alloc();
        }
    } else {
        freeTexts(list->count, list->strings);
    }
    list->count = static_cast<int>(count);
    list->strings = strings;
    return list;
}

void free_NStrings(NStrings* list) noexcept {
    if (list != nullptr) {
        freeTexts(list->count, list->strings);
        utFree(list);
    }
}
