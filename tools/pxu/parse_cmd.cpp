// pxu parse: the host parser's tree of one expression, with the codes and names of its nodes.
#include "command.hpp"
#include "single_text.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/expr_parser.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Node = _K_parse_tree_T<char>;

// Frees the tree through the library when the command ends.
struct TreeDelete {
    // unique_ptr calls its deleter only for a non-null pointer, so a refused text, which gives no
    // tree, never reaches the library's delete function.
    void operator()(Node* tree) const { delete_parse_tree(tree); }
};

// Carries the depth along with the node, which recursion would otherwise keep on the call stack.
// The node is borrowed: a Visit is usable only as long as the tree it came from.
struct Visit {
    Node const* node;
    std::size_t depth;
};

// The nodes in source order (pre-order), without recursion: trees of long operator chains
// are deep.
std::vector<Visit> preorder(Node const* root) {
    // The root must not be null. The explicit stack holds nodes still to be visited, so the depth
    // of the tree costs heap memory rather than call stack.
    std::vector<Visit> order;
    std::vector<Visit> stack{{root, 0}};
    while (!stack.empty()) {
        // Has to be a copy: pop_back destroys the element, and the push_back calls below may move
        // the stack's storage.
        Visit const v = stack.back();
        stack.pop_back();
        order.push_back(v);
        // Tokens are leaves here, and child_count is asked of nonterminals only.
        if (!v.node->is_token()) {
            // Children are pushed last to first so that the first one is popped next. For a root
            // with children A and B, where A has a child C, the order comes out as root, A, C, B.
            // Counting i down to 1 and using i - 1 avoids an unsigned index that would wrap below
            // 0.
            for (std::uint32_t i = v.node->child_count(); i > 0; --i) {
                stack.push_back({v.node->child(i - 1), v.depth + 1});
            }
        }
    }
    return order;
}

// A token may have no text. Building a std::string from a null pointer is undefined, so that case
// becomes an empty string.
std::string tokenText(Node const* token) {
    return token->token_text() == nullptr ? std::string() : std::string(token->token_text());
}

void run(std::string const& text, bool json) {
    // Owns the whole tree until run returns or throws. The list made by preorder points into it,
    // so the tree must be declared first and outlive that list.
    std::unique_ptr<Node, TreeDelete> const tree(generate_parse_tree(text.c_str()));
    if (!tree) {
        throw pxu_tool::Failure("pxu: the parser refused the text (no parse tree)");
    }
    std::vector<Visit> const nodes = preorder(tree.get());
    // The JSON is a flat list: nesting is given by "depth" alone. A node's parent is the nearest
    // earlier entry whose depth is one less.
    if (json) {
        nlohmann::json list = nlohmann::json::array();
        for (Visit const& v : nodes) {
            Node const* const n = v.node;
            if (n->is_token()) {
                list.push_back({{"depth", v.depth},
                                {"kind", "token"},
                                {"code", n->token_code},
                                {"name", pxuKParserTerminalName(n->token_code)},
                                {"text", tokenText(n)},
                                {"start", n->start},
                                {"end", n->end}});
            } else {
                list.push_back({{"depth", v.depth},
                                {"kind", "nonterminal"},
                                {"code", n->nonterminal_code()},
                                {"name", pxuKParserNonTerminalName(n->nonterminal_code())},
                                {"start", n->start},
                                {"end", n->end}});
            }
        }
        pxu_tool::printJson({{"nodes", list}});
        return;
    }
    for (Visit const& v : nodes) {
        Node const* const n = v.node;
        // The plain form shows the same order and depth, but leaves out the start and end offsets.
        std::cout << pxu_tool::depthIndent(v.depth);
        if (n->is_token()) {
            // Dumping the text as JSON adds quotes and escapes, so a token that holds a quote or a
            // line break still fits on its one line, and an empty text shows as "".
            std::cout << n->token_code << ' ' << pxuKParserTerminalName(n->token_code) << ' '
                      << nlohmann::json(tokenText(n)).dump() << '\n';
        } else {
            std::cout << n->nonterminal_code() << ' '
                      << pxuKParserNonTerminalName(n->nonterminal_code()) << '\n';
        }
    }
}

void setup(CLI::App& app) {
    // Shared with the callback, which reads the flag after setup has returned. A plain local bool
    // would be gone by then.
    auto json = std::make_shared<bool>(false);
    pxu_tool::takeVerbatimArguments(app);
    app.add_flag("--json", *json,
                 "Print {\"nodes\":[{\"depth\":d,\"kind\":\"nonterminal\"|\"token\",\"code\":c,"
                 "\"name\":...,[\"text\":...,]\"start\":s,\"end\":e}, ...]} in source order");
    app.footer("Parses TEXT (one argument, exactly as typed; standard input when none is given) "
               "as one expression and prints its tree, one node per line, indented by two "
               "spaces per level of depth: a rule as its code and name, a token as its code, "
               "its name and its text (in JSON quotes). A node deeper than " +
               std::to_string(pxu_tool::kIndentedDepth) +
               " levels starts with its depth as <N> instead of the spaces, so the output "
               "grows linearly with the tree however deep it is. Start and end in --json count "
               "bytes. A text the parser refuses fails (exit 1).");
    // The lambda copies this pointer, so the command object must outlive the callback. The text is
    // fetched inside the callback because the arguments are known only after parsing.
    CLI::App* const self = &app;
    app.callback([self, json] { run(pxu_tool::singleTextArgument(*self), *json); });
}

// Makes the command known to the tool when static objects are constructed. setup is passed by
// address, as its name is not visible outside this source file.
pxu_tool::Registrar reg{"parse", "Print the parse tree of one expression", &setup};

} // namespace
