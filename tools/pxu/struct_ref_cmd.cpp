// pxu struct-ref: whether a text is a direct structure field reference, with its base and fields.
#include "command.hpp"
#include "single_text.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    bool wide = false;
    bool json = false;
};

void run(std::string const& text, Options const& opts) {
    bool const direct = opts.wide ? pxuIsDirectStructReference(pxu_tool::toWide(text))
                                  : pxuIsDirectStructReference(text);
    std::string base;
    std::vector<std::string> fields;
    if (_K_parse_tree_T<char>* const tree = generate_parse_tree(text.c_str())) {
        base = pxuGetTermIDForDeref(tree, fields);
        delete_parse_tree(tree);
    }
    if (opts.json) {
        pxu_tool::printJson({{"direct", direct}, {"base", base}, {"fields", fields}});
        return;
    }
    std::cout << "direct: " << (direct ? "true" : "false") << '\n' << "base: " << base << '\n';
    std::cout << "fields:";
    for (std::string const& f : fields) {
        std::cout << ' ' << f;
    }
    std::cout << '\n';
}

void setup(CLI::App& app) {
    auto opts = std::make_shared<Options>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_flag("--wide", opts->wide, "Ask the wide (UTF-16) form of the direct-reference test");
    app.add_flag("--json", opts->json,
                 "Print {\"direct\":bool,\"base\":\"...\",\"fields\":[\"...\", ...]}");
    app.footer("Reads TEXT (one argument, exactly as typed; standard input when none is given) "
               "and prints whether it is a direct structure reference (one field reference "
               "base.name, as in s.a or s(1).b), then the base identifier of the reference and "
               "its field names in source order (index steps are passed over). base is empty "
               "and fields is empty when the text is no reference to a named variable.");
    CLI::App* const self = &app;
    app.callback([self, opts] { run(pxu_tool::singleTextArgument(*self), *opts); });
}

pxu_tool::Registrar reg{"struct-ref", "Test a structure field reference and take it apart", &setup};

} // namespace
