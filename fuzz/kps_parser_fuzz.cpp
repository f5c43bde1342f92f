// Fuzzes the expression parser: arbitrary bytes as narrow text (parser objects in both modes,
// the instance's tree request and top-level search) and as UTF-16 units (wide parser). Every
// tree must check (spans inside the text, in order, not overlapping, token texts exact), the
// search's spans must be the mode-3 statements', narrow and wide must agree on ASCII, and no
// host block may be left behind.
#include "fuzz_check.hpp"

#include "kps/kps_instance.hpp"
#include "kps/kps_parser.hpp"
#include "support/kps_trees.hpp"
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

hParser* instance() {
    static char buffer[8192];
    static ParserInfo info{sizeof(ParserInfo), &utMalloc, &utRealloc, &utFree, nullptr, buffer,
                           sizeof buffer,      0,         nullptr};
    static hParser* h = kpsInitKorvaParser(&info, nullptr, nullptr);
    return h;
}

// The spans of the statements of a mode-3 tree.
template <class C>
std::vector<std::pair<std::uint32_t, std::uint32_t>> statements(_K_parse_tree_T<C> const* root) {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    check(root->nonterminal_code() == kps::nt_top_level_input && root->child_count() == 1);
    _K_parse_tree_T<C> const* list = root->child(0);
    check(list->nonterminal_code() == kps::nt_top_level_list);
    for (std::uint32_t g = 0; g < list->child_count(); ++g) {
        _K_parse_tree_T<C> const* group = list->child(g);
        check(group->nonterminal_code() == kps::nt_top_level_group && group->child_count() > 0);
        for (std::uint32_t i = 0; i < group->child_count(); ++i) {
            std::uint32_t s = 0, e = 0;
            PARSER_T<C>::tree_span(group->child(i), s, e);
            check(s < e);
            check(out.empty() || out.back().second <= s);
            out.emplace_back(s, e);
        }
    }
    return out;
}

// Comments must be reported inside the text, in order, without overlap, pointing at their
// own characters.
template <class C> struct CommentCheck {
    C const* text;
    std::size_t length;
    std::uint32_t last = 0;
};
template <class C>
void onComment(void* user, C const* token, std::uint32_t count, std::uint16_t code,
               std::uint32_t position) {
    auto* c = static_cast<CommentCheck<C>*>(user);
    check(code == kps::tok_comment || code == kps::tok_continuation);
    check(position >= c->last && std::size_t{position} + count <= c->length);
    check(token == c->text + position && count > 0);
    c->last = position + count;
}

template <class C> struct Parsed {
    PARSER_T<C>* parser = PARSER_T<C>::create(nullptr, nullptr);
    _K_parse_tree_T<C>* tree = nullptr;
    CommentCheck<C> comments;
    Parsed(std::basic_string<C> const& text, int mode) : comments{text.data(), text.size()} {
        check(parser != nullptr);
        parser->lexer().set_comment_fcn(&onComment<C>, &comments);
        parser->set_input(text.data(), text.size(), std::basic_string<C>(), 1);
        tree = parser->parse(mode);
        if (tree != nullptr) {
            check(pxu::testing::kpsCheckTree(tree, text.data(), parser->input_length()).empty());
            check(parser->error_position() == 0);
        } else {
            check(parser->error_position() <= parser->input_length());
            std::basic_string<C> message;
            char id[2048];
            parser->error_message(message, id, sizeof id);
            check(!message.empty() && std::strncmp(id, "korva:", 6) == 0);
        }
    }
    ~Parsed() { parser->destroy(1); }
    Parsed(Parsed const&) = delete;
    Parsed& operator=(Parsed const&) = delete;
};

void fuzzNarrow(std::string const& text) {
    bool ascii = true;
    for (unsigned char c : text) {
        ascii = ascii && c < 0x80;
    }
    std::wstring const wide = pxu::testing::kpsWiden(text);
    for (int mode : {1, 3}) {
        Parsed<char> n(text, mode);
        if (mode == 3 && n.tree != nullptr) {
            statements(n.tree);
        }
        if (ascii) {
            Parsed<wchar_t> w(wide, mode);
            check(pxu::testing::kpsSameTree(n.tree, w.tree));
            check(n.parser->error_position() == w.parser->error_position());
            check(n.parser->error_line() == w.parser->error_line());
            check(n.parser->error_column() == w.parser->error_column());
        }
    }

    // The instance: its tree is the parser object's mode-1 tree; its spans are the mode-3
    // statements (the text as a zero-terminated string ends at its first null, as does the
    // parser objects' input).
    hParser* h = instance();
    _K_parse_tree_T<char>* t = kpsSimGenerateParseTree(h, "fuzz", text.c_str());
    {
        Parsed<char> n(text, 1);
        check(pxu::testing::kpsSameTree(t, n.tree));
        check(t != nullptr || kpsSimGetLastError(h) != nullptr);
    }
    kpsSimDeleteParseTree(h, t);
    kcNonTermStrs spans{};
    char const* err = kpsSimFindTopLevelExprInString(h, text.c_str(), text.c_str(), &spans);
    Parsed<char> n3(text, 3);
    check((err == nullptr) == (n3.tree != nullptr));
    if (err == nullptr) {
        auto const expected = statements(n3.tree);
        check(spans.count == static_cast<std::int32_t>(expected.size()));
        for (std::size_t i = 0; i < expected.size(); ++i) {
            check(spans.starts[i] == static_cast<std::int32_t>(expected[i].first));
            check(spans.lengths[i] ==
                  static_cast<std::int32_t>(expected[i].second - expected[i].first));
        }
    } else {
        check(kpsSimGetLastErrorPosition(h) == n3.parser->error_position());
    }
    utFree(spans.starts);
    utFree(spans.lengths);
}

// Bytes in pairs as UTF-16 units (any values, lone surrogates and nulls included).
void fuzzWide(std::uint8_t const* data, std::size_t size) {
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    for (int mode : {1, 3}) {
        Parsed<wchar_t> w(text, mode);
        if (mode == 3 && w.tree != nullptr) {
            statements(w.tree);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    instance();
    std::size_t const live = ut::fault::liveAllocations();
    std::string const text(reinterpret_cast<char const*>(data), size);
    fuzzNarrow(text);
    fuzzWide(data, size);
    check(ut::fault::liveAllocations() == live);
    return 0;
}
