// Plain block path helpers: block names, separator counts, host-command escaping, line feeds,
// stripped host names and the names of hidden blocks at ports.
#include "px_utility/core_util/block_path_util.hpp"

#include "px_utility/core_util/block_path_text_internal.hpp"
#include "px_utility/core_util/portable_strings_internal.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/wide_text.hpp"

#include <algorithm>
#include <cstdio>

namespace pxu {

using namespace block_path_detail;

namespace {

// Index of the last separating slash of a plain path, or npos.
template <class C> std::size_t lastPathSeparator(View<C> s) {
    std::size_t last = npos;
    scanPathSeparators(s, [&](std::size_t i) { last = i; });
    return last;
}

template <class C> std::size_t countPathSeparators(View<C> s) {
    std::size_t count = 0;
    scanPathSeparators(s, [&](std::size_t) { ++count; });
    return count;
}

template <class C> C* replaceNewlinesInPlace(C* text) noexcept {
    if (text != nullptr) {
        for (C* p = text; *p != C(); ++p) {
            if (*p == C('\n')) {
                *p = C(' ');
            }
        }
    }
    return text;
}

template <class S> S replaceNewlinesInCopy(S text) {
    std::replace(text.begin(), text.end(), typename S::value_type('\n'),
                 typename S::value_type(' '));
    return text;
}

// [begin, end) of s without whitespace at either end.
template <class C, class IsSpace> View<C> trimmed(View<C> s, IsSpace&& isSpace) {
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isSpace(s[begin])) {
        ++begin;
    }
    while (end > begin && isSpace(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

// Longest stripped host name; one more is refused.
constexpr std::size_t kMaxStrippedNameLength = 63;

} // namespace

std::wstring BlockPathUtil::getBlockNameFromPath(std::wstring const& path) {
    View<wchar_t> const s = viewOf(path);
    std::size_t const last = lastPathSeparator(s);
    if (last == npos || last == 0) {
        return std::wstring();
    }
    return std::wstring(s.substr(last + 1));
}

char* BlockPathUtil::getBlockNameFromPath(char const* path) {
    View<char> const s = viewOf(path);
    std::size_t const last = lastPathSeparator(s);
    return hostCopy(last == npos ? View<char>() : s.substr(last + 1)).release();
}

int BlockPathUtil::getNumPathSeparators(std::wstring const& path) {
    return saturatedInt(countPathSeparators(viewOf(path)));
}

int BlockPathUtil::getNumPathSeparators(char const* path) {
    return saturatedInt(countPathSeparators(viewOf(path)));
}

std::string BlockPathUtil::replaceNewlineChars(std::string const& text) {
    return replaceNewlinesInCopy(text);
}

std::wstring BlockPathUtil::replaceNewlineChars(std::wstring const& text) {
    return replaceNewlinesInCopy(text);
}

char* BlockPathUtil::replaceNewlineChars(char* text) {
    return replaceNewlinesInPlace(text);
}

wchar_t* BlockPathUtil::replaceNewlineChars(wchar_t* text) {
    return replaceNewlinesInPlace(text);
}

bool BlockPathUtil::getStrippedKorvaName(pxsvString const& in, pxsvString& out) {
    pxsvString const source = in; // out may be in
    out.release();
    View<wchar_t> const name = trimmed(viewOf(source), [](wchar_t c) { return pxsvIsSpace(c); });
    if (name.size() > kMaxStrippedNameLength) {
        return false;
    }
    out = toPxsv(name);
    return true;
}

bool BlockPathUtil::getStrippedKorvaName(char const* in, char* out) {
    View<char> const name = trimmed(viewOf(in), [](char c) { return pxuIsSpaceByte(c); });
    if (name.size() > kMaxStrippedNameLength) {
        return false;
    }
    // memmove: in and out may overlap (trimming in place).
    std::char_traits<char>::move(out, name.data(), name.size());
    out[name.size()] = '\0';
    return true;
}

void BlockPathUtil::GetBlockFullPathWithEscaping(std::wstring const& in, std::string& out,
                                                 bool quote) {
    std::string const converted = pxsv::ConvertUStringWithEscaping(in, true, pxsv::kUnicodeEscapes);
    std::size_t const added = static_cast<std::size_t>(std::count_if(
        converted.begin(), converted.end(), [](char c) { return c == '\\' || c == '"'; }));
    out.clear();
    out.reserve(converted.size() + added + (quote ? 3 : 0));
    if (quote) {
        out.push_back('"');
    }
    for (char c : converted) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    if (quote) {
        out.append("|\"");
    }
}

} // namespace pxu

std::wstring WriteHiddenBlockName(wchar_t const* first, wchar_t const* second, int port,
                                  bool inport) {
    using namespace pxu::block_path_detail;
    wchar_t const* const f = first != nullptr ? first : L"";
    wchar_t const* const s = second != nullptr ? second : L"";
    // 39 covers "Tmp", "At", "Outport", the longest int and the terminator.
    std::size_t const capacity = pxsvStrlen(f) + pxsvStrlen(s) + 39;
    HostText<wchar_t> buffer = allocHostText<wchar_t>(capacity);
    if (!buffer) {
        return pxsvGetEmptyUString().str();
    }
    int const length = pxsvSnprintf(
        buffer.get(), capacity, inport ? "Tmp%SAt%SInport%d" : "Tmp%SAt%SOutport%d", f, s, port);
    std::size_t const written =
        length < 0 ? 0 : std::min(static_cast<std::size_t>(length), capacity - 1);
    return std::wstring(buffer.get(), written);
}

char* WriteHiddenBlockName(char const* first, char const* second, int port, bool inport) {
    using namespace pxu::block_path_detail;
    char const* const f = first != nullptr ? first : "";
    char const* const s = second != nullptr ? second : "";
    std::size_t const capacity = std::strlen(f) + std::strlen(s) + 39;
    HostText<char> buffer = allocHostText<char>(capacity);
    if (buffer) {
        std::snprintf(buffer.get(), capacity, inport ? "Tmp%sAt%sInport%d" : "Tmp%sAt%sOutport%d",
                      f, s, port);
    }
    return buffer.release();
}
