// Fuzzes the top-level splitters: the narrow split (and the spans behind it), the wide split
// with its comments over bytes taken as units and over raw UTF-16 units, and the structure
// reference tests. Spans lie inside the text, in order, without overlap; every expression and
// comment is a piece of the text in that order; on ASCII text the narrow and wide splits
// agree; nothing is left allocated.
#include "fuzz_check.hpp"

#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include "pxsv/diagnostic.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pxu_fuzz::check;

// Each piece occurs in text at or after the end of the one before it.
template <class S> void inOrder(S const& text, std::vector<S> const& pieces) {
    std::size_t pos = 0;
    for (S const& piece : pieces) {
        std::size_t const at = text.find(piece, pos);
        check(at != S::npos);
        pos = at + piece.size();
    }
}

// The spans of the narrow search, checked against the text; returns whether it succeeded.
bool checkSpans(char const* text, std::vector<std::string>& pieces) {
    kcNonTermStrs spans{};
    pxsvDiagnosticImpl* const d = pxuFindTopLevelExprInString(text, text, &spans);
    bool const ok = d == nullptr;
    pxsvDiscardDiagnostic(d);
    if (ok) {
        auto const length = static_cast<std::int64_t>(std::strlen(text));
        std::int64_t previousEnd = 0;
        check(spans.count >= 0);
        for (std::int32_t i = 0; i < spans.count; ++i) {
            std::int64_t const start = spans.starts[i];
            std::int64_t const n = spans.lengths[i];
            check(start >= previousEnd && n > 0 && start + n <= length);
            pieces.emplace_back(text + start, static_cast<std::size_t>(n));
            previousEnd = start + n;
        }
    }
    utFree(spans.starts);
    utFree(spans.lengths);
    return ok;
}

// The wide split: pieces of the text in order, comments start with '%'.
bool wideSplit(std::wstring const& text, std::vector<std::wstring>& expressions) {
    std::vector<std::wstring> comments;
    pxsvDiagnosticImpl* const d = pxuParseTopLevelExpressions(text, expressions, comments);
    bool const ok = d == nullptr;
    pxsvDiscardDiagnostic(d);
    std::wstring const parsed(text.c_str()); // the text up to its first null
    if (ok) {
        inOrder(parsed, expressions);
    } else {
        check(expressions.empty());
    }
    inOrder(parsed, comments);
    for (std::wstring const& c : comments) {
        check(!c.empty() && c[0] == L'%');
    }
    return ok;
}

void structureReference(std::string const& text) {
    bool const direct = pxuIsDirectStructReference(text);
    std::vector<std::string> fields;
    std::string base;
    if (_K_parse_tree_T<char>* const tree = generate_parse_tree(text.c_str())) {
        base = pxuGetTermIDForDeref(tree, fields);
        delete_parse_tree(tree);
    } else {
        check(!direct);
    }
    // A direct reference names a variable only when its base is an identifier.
    if (!base.empty()) {
        inOrder(text, std::vector<std::string>{base});
    } else {
        check(fields.empty());
    }
    std::vector<std::string> identifiers;
    pxuSplitStructReferenceInIdentifiers(text, identifiers);
    check(identifiers.size() <= text.size() + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The shared instance stays open across inputs, so each input must leave the count alone.
    pxsvDiscardDiagnostic(pxuInitKorvaExprParser());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::size_t const live = ut::fault::liveAllocations();
    std::size_t const diagnostics = pxsv::liveDiagnostics();
    {
        std::string const bytes(reinterpret_cast<char const*>(data), size);
        char const* const text = bytes.c_str();

        std::vector<std::string> spans;
        bool const spanOk = checkSpans(text, spans);
        std::vector<std::string> narrow{"kept"};
        pxsvDiagnosticImpl* const d = pxuParseTopLevelExpressions(text, narrow);
        bool const narrowOk = d == nullptr;
        pxsvDiscardDiagnostic(d);
        check(narrowOk == spanOk);
        check(narrowOk ? narrow == spans : narrow == std::vector<std::string>{"kept"});

        // Bytes as units: on ASCII text the wide split is the narrow split.
        std::wstring widened;
        bool ascii = true;
        for (char c : bytes) {
            auto const u = static_cast<unsigned char>(c);
            ascii = ascii && u < 0x80;
            widened.push_back(static_cast<wchar_t>(u));
        }
        std::vector<std::wstring> wide;
        bool const wideOk = wideSplit(widened, wide);
        if (ascii) {
            check(wideOk == narrowOk);
            if (wideOk) {
                check(wide.size() == narrow.size());
                for (std::size_t i = 0; i < wide.size(); ++i) {
                    check(wide[i] == std::wstring(narrow[i].begin(), narrow[i].end()));
                }
            }
        }

        // Raw UTF-16 units, lone surrogates included.
        std::wstring units;
        for (std::size_t i = 0; i + 1 < size; i += 2) {
            units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
        }
        std::vector<std::wstring> unitSplit;
        wideSplit(units, unitSplit);

        structureReference(bytes);
    }
    check(ut::fault::liveAllocations() == live);
    check(pxsv::liveDiagnostics() == diagnostics);
    return 0;
}
