// Encoded block paths: escaping, encoding, decoding, searching and model names of plain paths.
#include "px_utility/core_util/block_path_util.hpp"

#include "px_utility/core_util/block_path_text_internal.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/wide_text.hpp"

#include <new>

namespace pxu {

using namespace block_path_detail;

namespace {

// The character written for a separator; 0 for NoSeparator (and any value that is no separator).
template <class C> C separatorChar(BlockPathUtil::PathSeparator sep) noexcept {
    return sep == BlockPathUtil::AtSeparator || sep == BlockPathUtil::BarSeparator ? C(sep) : C();
}

void setSep(BlockPathUtil::PathSeparator* out, BlockPathUtil::PathSeparator sep) noexcept {
    if (out != nullptr) {
        *out = sep;
    }
}

// The find*SeparatedBlock result for text s: the separator's index, or -1 for nothing found and
// for an index that int cannot hold; sep (may be null) receives the separator or NoSeparator.
template <class S>
int separatedBlock(S const& s, SeparatorSearch which, BlockPathUtil::PathSeparator* sep) noexcept {
    BlockPathUtil::PathSeparator found;
    std::size_t const index = findSeparator(viewOf(s), which, found);
    if (index == npos || index > static_cast<std::size_t>(INT_MAX)) {
        setSep(sep, BlockPathUtil::NoSeparator);
        return -1;
    }
    setSep(sep, found);
    return static_cast<int>(index);
}

// The parts of an encoded text split at its first separator, still escaped.
template <class C> struct SplitParts {
    View<C> first;
    View<C> second;
    View<C> third;
    bool separated = false;
    BlockPathUtil::PathSeparator sep = BlockPathUtil::NoSeparator;
};

template <class C> SplitParts<C> splitEncoded(View<C> in, bool wholeRemainder) noexcept {
    SplitParts<C> parts;
    std::size_t const i = findSeparator(in, SeparatorSearch::kFirst, parts.sep);
    if (i == npos) {
        parts.first = in;
        return parts;
    }
    parts.separated = true;
    parts.first = in.substr(0, i);
    View<C> const remainder = in.substr(i + 1);
    if (wholeRemainder) {
        parts.third = remainder;
    } else {
        parts.second = modelNameOf(remainder);
        parts.third = strippedOfModelName(remainder);
    }
    return parts;
}

// Character-pointer decodePath.
template <class C>
pxsvDiagnosticImpl* decodeToHostTexts(C const* in, bool wholeRemainder, C** first, C** second,
                                      C** third, BlockPathUtil::PathSeparator* sep) {
    *first = nullptr;
    *second = nullptr;
    *third = nullptr;
    setSep(sep, BlockPathUtil::NoSeparator);
    SplitParts<C> const parts = splitEncoded(viewOf(in), wholeRemainder);
    HostText<C> f = hostUnescaped(parts.first);
    HostText<C> s;
    HostText<C> t;
    bool failed = !f;
    if (!parts.second.empty()) {
        s = hostUnescaped(parts.second);
        failed = failed || !s;
    }
    if (!parts.third.empty() || (wholeRemainder && parts.separated)) {
        t = hostCopy(parts.third);
        failed = failed || !t;
    }
    if (failed) {
        return pxsvCreateOutOfMemoryDiagnostic(); // the holders release what was allocated
    }
    *first = f.release();
    *second = s.release();
    *third = t.release();
    setSep(sep, parts.sep);
    return nullptr;
}

template <class C> pxsvDiagnosticImpl* createDecodedHostText(C const* in, C** out) {
    *out = nullptr;
    if (in == nullptr) {
        return nullptr;
    }
    HostText<C> text = hostUnescaped(viewOf(in));
    if (!text) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    *out = text.release();
    return nullptr;
}

} // namespace

// ---- Escaping ----------------------------------------------------------------------------------

void BlockPathUtil::escapePathSeparators(pxsvString const& in, pxsvString& out) {
    pxsvString const source = in; // out may be in
    View<wchar_t> const s = viewOf(source);
    std::size_t const specials = countSpecials(s);
    if (specials == 0) {
        out = source;
        return;
    }
    std::wstring escaped(s.size() + specials, L'\0');
    escapeInto(s, escaped.data());
    out = pxsvString(escaped);
}

std::size_t BlockPathUtil::escapePathSeparators(char const* in, char* out) {
    View<char> const s = viewOf(in);
    return static_cast<std::size_t>(escapeInto(s, out) - out);
}

void BlockPathUtil::unescapePathSeparators(pxsvString const& in, pxsvString& out) {
    pxsvString const source = in;
    out = toPxsv(unescaped(viewOf(source)));
}

std::size_t BlockPathUtil::unescapePathSeparators(char const* in, char* out) {
    return static_cast<std::size_t>(unescapeInto(viewOf(in), out) - out);
}

std::size_t BlockPathUtil::unescapePathSeparators(wchar_t const* in, wchar_t* out) {
    return static_cast<std::size_t>(unescapeInto(viewOf(in), out) - out);
}

pxsvDiagnosticImpl* BlockPathUtil::createDecodedString(pxsvString const& in, pxsvString& out) {
    if (in.empty()) {
        out.release();
        return nullptr;
    }
    unescapePathSeparators(in, out);
    return nullptr;
}

pxsvDiagnosticImpl* BlockPathUtil::createDecodedString(char const* in, char** out) {
    return createDecodedHostText(in, out);
}

pxsvDiagnosticImpl* BlockPathUtil::createDecodedString(wchar_t const* in, wchar_t** out) {
    return createDecodedHostText(in, out);
}

// ---- Counting and searching --------------------------------------------------------------------

std::size_t BlockPathUtil::numUnescapedPathSeparators(pxsvString const& s) {
    return countSpecials(viewOf(s));
}

std::size_t BlockPathUtil::numUnescapedPathSeparators(char const* s) {
    return countSpecials(viewOf(s));
}

int BlockPathUtil::numEscapedPathSeparators(char const* s) {
    return saturatedInt(countEscapes(viewOf(s)));
}

int BlockPathUtil::numEscapedPathSeparators(wchar_t const* s) {
    return saturatedInt(countEscapes(viewOf(s)));
}

int BlockPathUtil::numSeparatedBlocksInPath(pxsvString const& s) {
    return saturatedInt(countSeparators(viewOf(s)));
}

int BlockPathUtil::numSeparatedBlocksInPath(char const* s) {
    return saturatedInt(countSeparators(viewOf(s)));
}

int BlockPathUtil::findFirstSeparatedBlock(pxsvString const& s, PathSeparator* sep) {
    return separatedBlock(s, SeparatorSearch::kFirst, sep);
}

int BlockPathUtil::findFirstSeparatedBlock(char const* s, PathSeparator* sep) {
    return separatedBlock(s, SeparatorSearch::kFirst, sep);
}

int BlockPathUtil::findFirstSeparatedBlock(wchar_t const* s, PathSeparator* sep) {
    return separatedBlock(s, SeparatorSearch::kFirst, sep);
}

int BlockPathUtil::findLastSeparatedBlock(pxsvString const& s, PathSeparator* sep) {
    return separatedBlock(s, SeparatorSearch::kLast, sep);
}

int BlockPathUtil::findLastSeparatedBlock(char const* s, PathSeparator* sep) {
    return separatedBlock(s, SeparatorSearch::kLast, sep);
}

// ---- Encoding and decoding ---------------------------------------------------------------------

pxsvDiagnosticImpl* BlockPathUtil::encodePath(pxsvString const& first, pxsvString const& second,
                                              pxsvString const& third, pxsvString& out,
                                              PathSeparator sep) {
    View<wchar_t> const f = viewOf(first);
    View<wchar_t> const s = viewOf(second);
    View<wchar_t> const t = viewOf(third);
    wchar_t const sepChar = separatorChar<wchar_t>(sep);
    std::wstring encoded(
        f.size() + countSpecials(f) + 1 + s.size() + countSpecials(s) + 1 + t.size(), L'\0');
    wchar_t* w = escapeInto(f, encoded.data());
    if (!s.empty() || !t.empty()) {
        if (sepChar != 0) {
            *w++ = sepChar;
        }
        if (s.empty()) {
            w = std::char_traits<wchar_t>::copy(w, t.data(), t.size()) + t.size();
        } else {
            w = escapeInto(s, w);
            if (!t.empty()) {
                *w++ = L'/';
                w = std::char_traits<wchar_t>::copy(w, t.data(), t.size()) + t.size();
            }
        }
    }
    encoded.resize(static_cast<std::size_t>(w - encoded.data()));
    out = pxsvString(encoded); // the views above stay valid until here, even when out is an input
    return nullptr;
}

pxsvDiagnosticImpl* BlockPathUtil::encodePath(char const* first, char const* second,
                                              char const* third, char** out, PathSeparator sep) {
    *out = nullptr;
    View<char> const f = viewOf(first);
    View<char> const s = viewOf(second);
    View<char> const t = viewOf(third);
    std::size_t const size = f.size() + s.size() + t.size() + 1 + countSpecials(f) +
                             countSpecials(s) + (second != nullptr ? 1 : 0) +
                             (third != nullptr ? 1 : 0);
    HostText<char> encoded = allocHostText<char>(size);
    if (!encoded) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    char* w = escapeInto(f, encoded.get());
    if (second != nullptr || third != nullptr) {
        char const sepChar = separatorChar<char>(sep);
        if (sepChar != 0) {
            *w++ = sepChar;
        }
        if (second == nullptr) {
            w = std::char_traits<char>::copy(w, t.data(), t.size()) + t.size();
        } else {
            w = escapeInto(s, w);
            if (third != nullptr) {
                *w++ = '/';
                w = std::char_traits<char>::copy(w, t.data(), t.size()) + t.size();
            }
        }
    }
    *w = '\0';
    *out = encoded.release();
    return nullptr;
}

pxsvDiagnosticImpl* BlockPathUtil::decodePath(pxsvString const& in, bool wholeRemainder,
                                              pxsvString& first, pxsvString& second,
                                              pxsvString& third, PathSeparator* sep) {
    pxsvString const source = in; // the outputs may be in
    first.release();
    second.release();
    third.release();
    setSep(sep, NoSeparator);
    SplitParts<wchar_t> const parts = splitEncoded(viewOf(source), wholeRemainder);
    pxsvString f = toPxsv(unescaped(parts.first));
    pxsvString s = toPxsv(unescaped(parts.second));
    pxsvString t = toPxsv(parts.third);
    first = std::move(f);
    second = std::move(s);
    third = std::move(t);
    setSep(sep, parts.sep);
    return nullptr;
}

pxsvDiagnosticImpl* BlockPathUtil::decodePath(char const* in, bool wholeRemainder, char** first,
                                              char** second, char** third, PathSeparator* sep) {
    return decodeToHostTexts(in, wholeRemainder, first, second, third, sep);
}

pxsvDiagnosticImpl* BlockPathUtil::decodePath(wchar_t const* in, bool wholeRemainder,
                                              wchar_t** first, wchar_t** second, wchar_t** third,
                                              PathSeparator* sep) {
    return decodeToHostTexts(in, wholeRemainder, first, second, third, sep);
}

pxsvDiagnosticImpl* BlockPathUtil::encodedToNormalPath(pxsvString const& in, pxsvString& out) {
    pxsvString const source = in;
    out.release();
    View<wchar_t> const text = viewOf(source);
    // Empty parts are skipped here (the narrow form keeps them).
    std::wstring normal(text.size(), L'\0');
    normal.resize(
        static_cast<std::size_t>(normalPathInto(text, normal.data(), true) - normal.data()));
    out = pxsvString(normal);
    return nullptr;
}

pxsvDiagnosticImpl* BlockPathUtil::encodedToNormalPath(char const* in, char** out) {
    *out = nullptr;
    View<char> const text = viewOf(in);
    // The normal path is never longer than the encoded one: one block of that size, one pass.
    HostText<char> normal = allocHostText<char>(text.size() + 1);
    if (!normal) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    *normalPathInto(text, normal.get(), false) = '\0';
    *out = normal.release();
    return nullptr;
}

void BlockPathUtil::decodeBlockPath(std::wstring const& in, FullBlkPathToTopMdl& out) {
    try {
        View<wchar_t> rest = viewOf(in);
        std::wstring acc;
        for (;;) {
            PathSeparator sep;
            std::size_t const i = findSeparator(rest, SeparatorSearch::kFirst, sep);
            appendUnescaped(acc, i == npos ? rest : rest.substr(0, i));
            if (sep == AtSeparator) {
                acc.push_back(L'@');
            } else {
                out.paths.emplace_back(acc);
                acc.clear();
            }
            if (i == npos) {
                return;
            }
            rest = rest.substr(i + 1);
        }
    } catch (std::bad_alloc const&) {
        pxsvThrowIExceptionFromDiagnostic(pxsvCreateOutOfMemoryDiagnostic(), nullptr);
    }
}

// ---- Model name of a plain path ----------------------------------------------------------------

std::string BlockPathUtil::getModelFromPath(char const* path) {
    return std::string(modelNameOf(viewOf(path)));
}

pxsvString BlockPathUtil::getModelFromPath(wchar_t const* path) {
    return toPxsv(modelNameOf(viewOf(path)));
}

std::wstring BlockPathUtil::getModelFromUPath(wchar_t const* path) {
    return std::wstring(modelNameOf(viewOf(path)));
}

std::string BlockPathUtil::stripModelNameFromPath(char const* path) {
    return std::string(strippedOfModelName(viewOf(path)));
}

pxsvString BlockPathUtil::stripModelNameFromPath(wchar_t const* path) {
    return toPxsv(strippedOfModelName(viewOf(path)));
}

wchar_t* BlockPathUtil::stripModelNameFromUPath(wchar_t const* path) {
    if (path == nullptr) {
        return pxsvStrdup(nullptr);
    }
    // The stripped text is a suffix of the input, so it is zero-terminated where it stands.
    View<wchar_t> const whole = viewOf(path);
    View<wchar_t> const rest = strippedOfModelName(whole);
    return pxsvStrdup(rest.empty() ? L"" : rest.data());
}

} // namespace pxu
