// Top-level expressions and structure references, and the library's host-callable function.
#include "px_utility/core_util/top_level_expr.hpp"

#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/literal_expr.hpp"

#include "fl/except.hpp"
#include "kps/kps_parser.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/message_text.hpp"
#include "pxsv/ut_deleter.hpp"
#include "ut/ut_context.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_scope.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace {

using Node = _K_parse_tree_T<char>;
using WideParser = PARSER_T<wchar_t>;
using WideNode = WideParser::tree_type;
namespace codes = pxu::kparser;

// The characters [start, start + count) of text, cut to the text: positions come from the
// host, and a position outside the text must never read past its end.
template <class C>
std::basic_string_view<C> slice(std::basic_string_view<C> text, std::size_t start,
                                std::size_t count) noexcept {
    if (start > text.size()) {
        return {};
    }
    return text.substr(start, count);
}

// Both span arrays of a top-level search are the caller's, success or not.
struct SpanArrays {
    kcNonTermStrs spans{};
    SpanArrays() = default;
    SpanArrays(SpanArrays const&) = delete;
    SpanArrays& operator=(SpanArrays const&) = delete;
    ~SpanArrays() {
        utFree(spans.starts);
        utFree(spans.lengths);
    }
};

// Ends a wide parser object with its deleting form.
struct WideParserDestroy {
    void operator()(WideParser* p) const noexcept { p->destroy(1); }
};
using WideParserPtr = std::unique_ptr<WideParser, WideParserDestroy>;

// What the lexer's comment callback works on during one wide split.
struct CommentContext {
    std::wstring_view text; // the parsed text (up to its first null)
    std::vector<std::wstring>* comments;
};

void collectComment(void* userData, wchar_t const* token, std::uint32_t count, std::uint16_t code,
                    std::uint32_t position) {
    if (code != codes::kComment || userData == nullptr || token == nullptr) {
        return;
    }
    auto* const context = static_cast<CommentContext*>(userData);
    context->comments->emplace_back(slice(context->text, position, count));
}

// The diagnostic of a refused wide text: the parser's identifier with the UparserHelper text
// built from its message, the error offset and up to five characters from there.
pxsvDiagnosticImpl* wideParseError(WideParser const& parser, std::wstring_view text) {
    std::wstring message;
    char identifier[2048] = {};
    parser.error_message(message, identifier, sizeof identifier);
    std::uint32_t const position = parser.error_position();
    std::wstring const snippet(slice(text, position, 5));
    px_utility::general::UparserHelper const id(message, position, snippet);
    pxsvString const helperText = pxsvGetMessageFromMessageIDAsUString(id, true);
    return pxsvCreateDiagnosticFromIdAndMsg(identifier, helperText.c_str());
}

std::uint32_t childCount(WideNode const* node) noexcept {
    return node->is_token() ? 0 : node->child_count();
}

// The statements of a top-level tree: root 19 over list 17 over groups; anything else is
// treated as holding no expressions.
void collectStatements(WideNode const* root, std::wstring_view text,
                       std::vector<std::wstring>& expressions) {
    if (!root->is_nonterminal() || root->nonterminal_code() != codes::kTopLevelInput ||
        root->child_count() < 1) {
        return;
    }
    WideNode const* const list = root->child(0);
    if (!list->is_nonterminal() || list->nonterminal_code() != codes::kTopLevelList ||
        list->child_count() < 1) {
        return;
    }
    std::size_t statements = 0;
    for (std::uint32_t g = 0; g < list->child_count(); ++g) {
        statements += childCount(list->child(g));
    }
    if (statements == 0) {
        return;
    }
    expressions.reserve(statements);
    for (std::uint32_t g = 0; g < list->child_count(); ++g) {
        WideNode const* const group = list->child(g);
        for (std::uint32_t i = 0; i < childCount(group); ++i) {
            std::uint32_t start = 0;
            std::uint32_t end = 0;
            WideParser::tree_span(group->child(i), start, end);
            expressions.emplace_back(slice(text, start, end > start ? end - start : 0));
        }
    }
}

bool isDirectReferenceTree(Node const* root) noexcept {
    if (root->is_token() || root->nonterminal_code() != codes::kExpression ||
        root->child_count() < 1) {
        return false;
    }
    Node const* const reference = root->child(0);
    if (!reference->is_nonterminal() || reference->nonterminal_code() != codes::kFieldReference ||
        reference->child_count() != 3) {
        return false;
    }
    Node const* const name = reference->child(2);
    return name->is_token() && name->token_code == codes::kIdentifier;
}

std::string tokenText(Node const* token) {
    return token->token_text() == nullptr ? std::string() : std::string(token->token_text());
}

// Step 2 of the dotted split: the text before its first '(' without white space at its ends.
std::string identifierPart(std::string const& text, std::size_t start, std::size_t end) {
    std::size_t const paren = text.find('(', start);
    if (paren != std::string::npos && paren < end) {
        end = paren;
    }
    return pxuTrimStr(text.substr(start, end - start));
}

constexpr kdModuleFcnEntry kFunctionEntries[] = {{&pxuSplitTopLevelExpressionsFcn, nullptr}};
constexpr kdModuleFcnTable kFunctionTable{kFunctionEntries, 1};

} // namespace

pxsvDiagnosticImpl* pxuParseTopLevelExpressions(char const* text,
                                                std::vector<std::string>& expressions) {
    SpanArrays found;
    if (pxsvDiagnosticImpl* d = pxuFindTopLevelExprInString(text, text, &found.spans)) {
        return d;
    }
    kcNonTermStrs const& spans = found.spans;
    std::size_t count = spans.count > 0 ? static_cast<std::size_t>(spans.count) : 0;
    if (spans.starts == nullptr || spans.lengths == nullptr) {
        count = 0;
    }
    try {
        std::string_view const view(text == nullptr ? "" : text);
        std::vector<std::string> split;
        split.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::int32_t const start = spans.starts[i];
            std::int32_t const length = spans.lengths[i];
            split.emplace_back(slice(view, start > 0 ? static_cast<std::size_t>(start) : 0,
                                     length > 0 ? static_cast<std::size_t>(length) : 0));
        }
        expressions.swap(split);
    } catch (std::bad_alloc const&) {
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    return nullptr;
}

pxsvDiagnosticImpl* pxuParseTopLevelExpressions(std::wstring const& text,
                                                std::vector<std::wstring>& expressions,
                                                std::vector<std::wstring>& comments) {
    expressions.clear();
    comments.clear();
    WideParserPtr const parser(WideParser::create(utGetMemoryContext(), utGetWarningContext()));
    if (!parser) {
        return pxsvCreateOutOfMemoryDiagnostic(); // create fails only on exhausted memory
    }
    // The parser reads the text up to its first null character; so do the spans below.
    std::wstring_view const parsed(text.c_str());
    CommentContext context{parsed, &comments};
    try {
        parser->set_input(text.data(), text.size(), std::wstring(), 1);
        parser->lexer().set_comment_fcn(&collectComment, &context);
        WideNode const* const root = parser->parse(3);
        if (root == nullptr) {
            pxsvDiagnosticImpl* const d = wideParseError(*parser, parsed);
            return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
        }
        collectStatements(root, parsed, expressions);
    } catch (std::bad_alloc const&) {
        expressions.clear();
        return pxsvCreateOutOfMemoryDiagnostic();
    }
    return nullptr;
}

pxsvDiagnosticImpl* pxuParseTopLevelExpressions(std::wstring const& text,
                                                std::vector<std::wstring>& expressions) {
    std::vector<std::wstring> comments;
    return pxuParseTopLevelExpressions(text, expressions, comments);
}

bool pxuIsDirectStructReference(std::string const& text) {
    Node* const tree = generate_parse_tree(text.c_str());
    if (tree == nullptr) {
        return false;
    }
    bool const direct = isDirectReferenceTree(tree);
    // The tree came from the open instance, so deleting it opens nothing and cannot throw.
    delete_parse_tree(tree);
    return direct;
}

bool pxuIsDirectStructReference(std::wstring const& text) {
    return pxuIsDirectStructReference(ConvertUStringToStdString(text, true));
}

std::string pxuGetTermIDForDeref(Node const* node, std::vector<std::string>& fields) {
    fields.clear();
    if (node == nullptr || node->is_token()) {
        return std::string();
    }
    if (node->nonterminal_code() == codes::kExpression) {
        if (node->child_count() < 1) {
            return std::string(); // an empty wrapper has no first child to step into
        }
        node = node->child(0);
    }
    while (!node->is_token()) {
        if (node->child_count() < 3) {
            break;
        }
        unsigned int const code = node->nonterminal_code();
        if (code == codes::kFieldReference) {
            Node const* const name = node->child(2);
            if (!name->is_token()) {
                break; // a field name is always a token; anything else is no reference
            }
            fields.push_back(tokenText(name));
        } else if (code != codes::kIndexStep) {
            break;
        }
        node = node->child(0);
    }
    if (!node->is_token() || node->token_code != codes::kIdentifier) {
        fields.clear();
        return std::string();
    }
    std::reverse(fields.begin(), fields.end());
    return tokenText(node);
}

void pxuSplitStructReferenceInIdentifiers(std::string text, std::vector<std::string>& identifiers) {
    // Walks the text by position rather than copying the rest after every '.'.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t const dot = text.find('.', pos);
        if (dot == std::string::npos) {
            std::string last = identifierPart(text, pos, text.size());
            if (!identifiers.empty()) {
                identifiers.push_back(std::move(last));
            }
            return;
        }
        identifiers.push_back(identifierPart(text, pos, dot));
        pos = dot + 1;
    }
}

void pxuSplitTopLevelExpressionsFcn(int nlhs, vxArray* plhs[], int nrhs,
                                    vxArray const* const prhs[]) {
    if (nlhs > 1) {
        matrix::detail::error_maxlhs();
    }
    if (nrhs > 1) {
        matrix::detail::error_maxrhs();
    }
    if (nrhs < 1) {
        matrix::detail::error_minrhs();
    }
    std::string const text = matrix::get_string(prhs[0]);
    std::vector<std::string> expressions;
    if (pxsvDiagnosticImpl* d = pxuParseTopLevelExpressions(text.c_str(), expressions)) {
        pxsvThrowIExceptionFromDiagnostic(d, nullptr);
    }
    matrix::unique_vxarray_ptr cell = matrix::detail::create_cell(expressions.size(), 1);
    if (!cell) {
        throw fl::except::bad_alloc();
    }
    for (std::size_t i = 0; i < expressions.size(); ++i) {
        matrix::unique_vxarray_ptr element =
            matrix::create(expressions[i].data(), expressions[i].size());
        // The cell takes the element over only when vxSetCell succeeds; until then it is ours.
        vxSetCell(cell.get(), i, element.get());
        element.release();
    }
    vxSetArrayScope(cell.get(), vxScopeKept);
    plhs[0] = matrix::to_korva(std::move(cell));
}

extern "C" kdModuleFcnTable const* QueryKVFcnTable_px_utility() {
    return &kFunctionTable;
}
