// pxu split: the top-level expressions of a text, split the way Korva code splits them.
#include "command.hpp"
#include "single_text.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/top_level_expr.hpp"

#include "kd/module_loader.hpp"
#include "pxsv/korva_call.hpp"
#include "vx/vx_matrix.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    bool comments = false;
    bool json = false;
};

// Calls the library's host-callable function by its Korva name, through the dispatcher, after
// loading the library's function table as Korva does.
std::vector<std::string> splitThroughKorva(std::string const& text) {
    std::vector<std::string> const names = kdModuleFunctionNames("px_utility");
    kdLoadModuleFunctionTable("px_utility", QueryKVFcnTable_px_utility());
    matrix::unique_vxarray_ptr const input = matrix::create(text);
    vxArray* outputs[1] = {nullptr};
    vxArray const* inputs[1] = {input.get()};
    pxu_tool::failOnDiagnostic(
        pxsvFEVAL_NoThrow(1, outputs, 1, inputs, names.at(0).c_str(), true, nullptr));
    matrix::unique_vxarray_ptr const cell(outputs[0]);
    std::vector<std::string> expressions;
    for (std::size_t i = 0; i < cell->get_number_of_elements(); ++i) {
        expressions.push_back(matrix::get_string(vxGetCell(cell.get(), i)));
    }
    return expressions;
}

void run(std::string const& text, Options const& opts) {
    if (!opts.comments) {
        std::vector<std::string> const expressions = splitThroughKorva(text);
        if (opts.json) {
            pxu_tool::printJson(expressions);
            return;
        }
        for (std::string const& e : expressions) {
            std::cout << e << '\n';
        }
        return;
    }
    std::vector<std::wstring> expressions;
    std::vector<std::wstring> comments;
    pxu_tool::failOnDiagnostic(
        pxuParseTopLevelExpressions(pxu_tool::toWide(text), expressions, comments));
    std::vector<std::string> e;
    std::vector<std::string> c;
    for (std::wstring const& w : expressions) {
        e.push_back(pxu_tool::toUtf8(w));
    }
    for (std::wstring const& w : comments) {
        c.push_back(pxu_tool::toUtf8(w));
    }
    if (opts.json) {
        pxu_tool::printJson({{"expressions", e}, {"comments", c}});
        return;
    }
    // Expressions never begin with '%' and comments always do, so one list can follow the other.
    for (std::string const& s : e) {
        std::cout << s << '\n';
    }
    for (std::string const& s : c) {
        std::cout << s << '\n';
    }
}

void setup(CLI::App& app) {
    auto opts = std::make_shared<Options>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_flag("--comments", opts->comments,
                 "Split with the wide (UTF-16) splitter and print the comments too");
    app.add_flag("--json", opts->json,
                 "Print [\"expr\", ...]; with --comments {\"expressions\":[...],"
                 "\"comments\":[...]}");
    app.footer("Splits TEXT (one argument, exactly as typed; standard input when none is given) "
               "into its top-level expressions: statements separated by ',', ';' or line ends, "
               "outside brackets, literals and comments. Prints one expression per line (an "
               "expression that spans lines prints its line ends; --json keeps every text "
               "exact). The split runs through the Korva function px_utility_split_expressions, "
               "as Korva code calls it. --comments prints the comments after the expressions, "
               "one per line, each starting with '%'. A text the parser refuses fails (exit 1).");
    CLI::App* const self = &app;
    app.callback([self, opts] { run(pxu_tool::singleTextArgument(*self), *opts); });
}

pxu_tool::Registrar reg{"split", "Split a text into its top-level expressions", &setup};

} // namespace
