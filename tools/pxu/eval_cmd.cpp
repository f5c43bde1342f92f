// pxu eval: evaluates an expression in a fresh workspace through the library's host evaluation
// and shows the results.
#include "array_text.hpp"
#include "command.hpp"
#include "json_text.hpp"
#include "verbatim_args.hpp"
#include "workspace_eval.hpp"

#include "in/in_workspace.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pxu_tool::Results;
using pxu_tool::sizeText;
using pxu_tool::Workspace;

// Most results one run may ask for: the places are allocated before the evaluation.
constexpr int kMaxOutputs = 65536;

// CLI11 writes the parsed options into this object and run reads them afterwards; a field whose
// option is not given keeps its default, so a plain run asks for one result.
struct Options {
    std::vector<std::string> sets;
    int outputs = 1;
    bool wide = false;
    bool json = false;
};

// "(1,2)" / "{1,2}" of linear index k in extents dims.
std::string subscriptText(std::vector<std::size_t> const& dims, std::size_t k, char open,
                          char close) {
    std::string out(1, open);
    // Column order: the first subscript varies fastest, so each step prints the remainder and
    // hands the quotient to the next dimension. With extents 2x3 and k = 3, 3 % 2 + 1 = 2, then k
    // becomes 1 and 1 % 3 + 1 = 2, giving "(2,2)". A zero extent would divide by zero, so callers
    // must pass only a k below the number of elements.
    for (std::size_t d = 0; d < dims.size(); ++d) {
        out += (d == 0 ? "" : ",") + std::to_string(k % dims[d] + 1);
        k /= dims[d];
    }
    return out + close;
}

// ---- Text display

// A numeric or logical matrix as right-aligned columns, one page after another.
void displayMatrix(vxArray const* a, std::string const& indent, std::ostream& out) {
    std::size_t const m = vxGetM(a);
    // Beyond two dimensions the second extent is the column count, so a page is one m by columns
    // slice. A 2x3x4 value has pages of 6 elements and 24 / 6 = 4 pages.
    std::size_t const columns = vxGetNumberOfDimensions(a) > 2 ? vxGetDimensions(a)[1] : vxGetN(a);
    std::size_t const page = m * columns;
    // An empty page must not be divided by; zero pages also means that an empty matrix prints no
    // rows at all.
    std::size_t const pages = page == 0 ? 0 : a->get_number_of_elements() / page;
    std::vector<std::size_t> const dims = pxu_tool::dimensionsOf(a);
    for (std::size_t p = 0; p < pages; ++p) {
        if (pages > 1) {
            std::string where = "(:,:";
            // p counts pages in column order over the third and later extents, so it splits up as
            // in subscriptText. For 2x2x2x3, p = 3 gives 3 % 2 + 1 = 2, then 1 % 3 + 1 = 2, hence
            // "(:,:,2,2)".
            std::size_t rest = p;
            for (std::size_t d = 2; d < dims.size(); ++d) {
                where += "," + std::to_string(rest % dims[d] + 1);
                rest /= dims[d];
            }
            out << indent << where << ")\n";
        }
        // The whole page is turned into text before its first row is printed, because the column
        // width is that of the page's longest text. Each page gets its own width.
        std::vector<std::string> texts(page);
        std::size_t width = 1;
        for (std::size_t k = 0; k < page; ++k) {
            texts[k] = pxu_tool::elementText(pxu_tool::elementAt(a, p * page + k));
            width = std::max(width, texts[k].size());
        }
        for (std::size_t i = 0; i < m; ++i) {
            std::string line = indent;
            for (std::size_t j = 0; j < columns; ++j) {
                std::string const& t = texts[i + j * m];
                // Texts lie in column order, so row i, column j is at i + j * m. The subtraction
                // cannot wrap, since width is at least the size of each text on the page. With
                // width 3, the text "7" in the second column gets 3 - 1 + 2 = 4 spaces before it.
                line += std::string(width - t.size() + (j == 0 ? 0 : 2), ' ') + t;
            }
            out << line << '\n';
        }
    }
}

// One value still to show: its line's depth and label ("{1,2}: ", "a: ").
struct Shown {
    // Only pointed to, never freed here, so the value shown must outlive the work list. Null
    // stands for a slot without a value.
    vxArray const* a;
    std::size_t depth;
    std::string label;
};

// Shows one value: its line and, for a matrix or text, the rows below it; a container's
// elements go on the work list (last first, so they come out in order).
void displayOne(Shown const& v, std::ostream& out, std::vector<Shown>& work) {
    vxArray const* const a = v.a;
    out << pxu_tool::depthIndent(v.depth) << v.label;
    // Has to come before the class and size queries below, which need a real array.
    if (a == nullptr) {
        out << "[] (empty slot)\n";
        return;
    }
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    out << sizeText(a) << ' ' << vxGetClassName(a);
    // These values get their heading line only; the return keeps them away from the element
    // display below. One that is both sparse and complex is marked as sparse.
    if (vxIsSparse(a) || vxIsComplex(a)) {
        out << (vxIsSparse(a) ? " (sparse)\n" : " (complex)\n");
        return;
    }
    if (pxu_tool::isNumberClass(c)) {
        // A single number goes on the heading line. An empty array takes the other path, where
        // displayMatrix adds nothing below the heading.
        if (n == 1) {
            out << " = " << pxu_tool::elementText(pxu_tool::elementAt(a, 0)) << '\n';
            return;
        }
        out << '\n';
        displayMatrix(a, pxu_tool::depthIndent(v.depth + 1), out);
        return;
    }
    if (c == vxCharClass) {
        std::vector<std::string> const rows = pxu_tool::charRows(a);
        // One row stays on the heading line; several go below, one level deeper, each in its own
        // quotes. With no rows the heading stands alone.
        if (rows.size() == 1) {
            out << " = '" << rows[0] << "'\n";
            return;
        }
        out << '\n';
        std::string const inner = pxu_tool::depthIndent(v.depth + 1);
        for (std::string const& row : rows) {
            out << inner << '\'' << row << "'\n";
        }
        return;
    }
    if (c == vxFunctionClass) {
        out << " = @" << vxFunctionHandleName(vxGetFunctionHandle(a)) << '\n';
        return;
    }
    if (c == vxCellClass) {
        out << '\n';
        std::vector<std::size_t> const dims = pxu_tool::dimensionsOf(a);
        // Counting k down to 1 and using k - 1 avoids an unsigned index wrapping below zero. A 1x2
        // cell pushes {1,2} and then {1,1}, so {1,1} is popped first.
        for (std::size_t k = n; k > 0; --k) {
            work.push_back(
                {vxGetCell(a, k - 1), v.depth + 1, subscriptText(dims, k - 1, '{', '}') + ": "});
        }
        return;
    }
    if (pxu_tool::hasFields(a)) {
        int const fields = a->get_number_of_struct_fields();
        // With no elements or no fields there is nothing to push, so the field names, if any, go
        // on the heading line, as in " with fields a, b".
        if (n == 0 || fields == 0) {
            out << (fields == 0 ? " with no fields" : " with fields");
            for (int f = 0; f < fields; ++f) {
                out << (f == 0 ? " " : ", ") << vxGetFieldNameByNumber(a, f);
            }
            out << '\n';
            return;
        }
        out << '\n';
        std::vector<std::size_t> const dims = pxu_tool::dimensionsOf(a);
        for (std::size_t k = n; k > 0; --k) {
            // A lone structure labels its lines "a: "; in an array the element comes first, as in
            // "(1,2).a: ".
            std::string const where = n == 1 ? "" : subscriptText(dims, k - 1, '(', ')') + ".";
            // Fields are pushed in reverse inside the reversed elements, so the output runs
            // through all fields of the first element before those of the second.
            for (int f = fields; f > 0; --f) {
                work.push_back(
                    {a->get_struct_field_by_number(k - 1, static_cast<std::size_t>(f - 1)),
                     v.depth + 1, where + vxGetFieldNameByNumber(a, f - 1) + ": "});
            }
        }
        return;
    }
    out << '\n';
}

// The value a with its elements below it, indented by depth (pxu_tool::depthIndent), without
// recursion: values may be nested deeply.
void display(vxArray const* a, std::string const& label, std::ostream& out) {
    // Used as a stack: the children of a value land above its waiting siblings, so its whole
    // subtree is printed before the next sibling.
    std::vector<Shown> work{{a, 0, label}};
    while (!work.empty()) {
        // Taken out of the vector before the call, because displayOne pushes onto the same vector
        // and a reallocation would leave a reference to its last item dangling.
        Shown const v = std::move(work.back());
        work.pop_back();
        displayOne(v, out, work);
    }
}

// ---- The command

void run(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() > 1) {
        throw pxu_tool::UsageError("give one expression (quote it as one argument)");
    }
    std::string text;
    if (args.empty()) {
        std::vector<std::string> const lines = pxu_tool::readLines();
        // Lines are joined with "\n" and none is added at the end, so the lines "x=1;" and "x"
        // become "x=1;\nx".
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += (i == 0 ? "" : "\n") + lines[i];
        }
    } else {
        text = args[0];
    }
    // One workspace serves the whole run, so each --set can use names set by earlier ones and the
    // main expression sees them all.
    Workspace workspace;
    for (std::string const& set : opts.sets) {
        // Splits at the first '=', so "a=b==1" assigns the value of "b==1" to a. Without '=' the
        // name is the whole text, and the npos test below rejects it before substr(eq + 1) is
        // reached.
        std::size_t const eq = set.find('=');
        std::string const name = set.substr(0, eq);
        if (eq == std::string::npos || !vxIsValidKvName(name.c_str())) {
            throw pxu_tool::UsageError("--set needs NAME=EXPR with a valid variable name, not '" +
                                       pxu_tool::excerpt(set, eq) + "'");
        }
        Results value(1);
        pxu_tool::evaluate(set.substr(eq + 1), workspace.ws, value, opts.wide);
        inAssignInDesiredWS(value.arrays[0], name.c_str(), workspace.ws);
    }
    Results results(opts.outputs);
    pxu_tool::evaluate(text, workspace.ws, results, opts.wide);
    // Counted from the results after the evaluation, not from opts.outputs, since --outputs 0 may
    // still show the value of a last expression.
    std::size_t const shown = results.arrays.size();
    // Collects every result first, so an exception while one is formatted leaves stdout without a
    // partial answer.
    pxu_tool::OutputText out;
    for (std::size_t i = 0; i < shown; ++i) {
        // Tested before the null check, so in JSON form a missing value also goes through JsonText
        // and the "[2] " labels do not appear.
        if (opts.json) {
            pxu_tool::JsonText(out).array(results.arrays[i]);
            out << '\n';
        } else if (results.arrays[i] == nullptr) {
            out << (shown > 1 ? "[" + std::to_string(i + 1) + "] " : "") << "(no value)\n";
        } else {
            display(results.arrays[i], shown > 1 ? "[" + std::to_string(i + 1) + "] " : "", out);
        }
    }
    std::cout << out.str();
}

void setup(CLI::App& app) {
    // Shared with the callback below, because CLI11 keeps references to these fields and fills
    // them after setup has returned.
    auto opts = std::make_shared<Options>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_option("--set", opts->sets,
                   "NAME=EXPR: evaluate EXPR and assign it to NAME first (repeatable, in order)")
        ->allow_extra_args(false) // one value per --set; "[1,2]" is not a list here
        ->take_all();
    pxu_tool::addWholeNumberOption(
        app, "--outputs", opts->outputs,
        "Number of results to ask for, 0 to " + std::to_string(kMaxOutputs) +
            " (default 1; 0 runs statements and shows the value of a last expression, if any)",
        0, kMaxOutputs);
    app.add_flag("--wide", opts->wide, "Use the wide (UTF-16) form of the evaluation");
    app.add_flag("--json", opts->json,
                 "Print each result as one line of JSON: {\"class\",\"size\"} with \"data\" "
                 "(numbers, column order; nan/inf/-inf as text), \"text\" (rows), \"cells\", "
                 "\"fields\" and \"elements\", or \"function\" (the form of checksum --model "
                 "--json)");
    app.footer(
        "Usage: pxu eval [--set NAME=EXPR ...] [--outputs N] [--wide] [--json] [EXPR]. Without "
        "EXPR the text is read from standard input. Evaluates in a fresh workspace and shows "
        "each result with its size and class, the elements of cells and structures below it "
        "indented by two spaces per level (a line deeper than " +
        std::to_string(pxu_tool::kIndentedDepth) +
        " levels starts with its depth as <N> instead). The language: numbers, 'text', [matrices], "
        "{cells}, + - .* ./ * / ^ .^ ' == ~= < <= > >= & | && || ~, a:b:c, indexing x(i,j) "
        "with end and :, c{k}, s.f, assignments (x = ..., s.f = ..., x(i) = ..., "
        "[a, b] = f(...)) separated by ; and the built-ins size numel length ndims isempty "
        "class isfield fieldnames zeros ones cell struct true false pi Inf NaN eps double "
        "single int8..uint64 logical char complex sparse (host/in/EVAL.md). Example: pxu eval "
        "--set "
        "'x=[1 2; 3 4]' 'x(end, :) * 2'");
    // The callback is stored in app itself, so this pointer is valid whenever it runs.
    CLI::App* const self = &app;
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"eval", "Evaluate an expression in a fresh workspace", &setup};

} // namespace
