// pxu eval: evaluates an expression in a fresh workspace through the library's host evaluation
// and shows the results.
#include "command.hpp"
#include "verbatim_args.hpp"
#include "workspace_eval.hpp"

#include "in/in_workspace.hpp"
#include "vx/vx.hpp"

#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pxu_tool::Results;
using pxu_tool::Workspace;

// Most results one run may ask for: the places are allocated before the evaluation.
constexpr int kMaxOutputs = 65536;

struct Options {
    std::vector<std::string> sets;
    int outputs = 1;
    bool wide = false;
    bool json = false;
};

// ---- Reading arrays

std::vector<std::size_t> dimsOf(vxArray const* a) {
    std::size_t const* d = vxGetDimensions(a);
    return std::vector<std::size_t>(d, d + vxGetNumberOfDimensions(a));
}

std::string sizeText(vxArray const* a) {
    std::string out;
    for (std::size_t e : dimsOf(a)) {
        out += (out.empty() ? "" : "x") + std::to_string(e);
    }
    return out;
}

// Element k of a numeric or logical array as text: integers exactly, floating values in their
// shortest exact form.
std::string numberText(vxArray const* a, std::size_t k) {
    void const* data = vxGetData(a);
    switch (vxGetClassID(a)) {
    case vxDoubleClass:
        return pxu_tool::doubleText(static_cast<double const*>(data)[k]);
    case vxSingleClass:
        return pxu_tool::doubleText(static_cast<double>(static_cast<float const*>(data)[k]));
    case vxInt8Class:
        return std::to_string(static_cast<std::int8_t const*>(data)[k]);
    case vxUint8Class:
        return std::to_string(static_cast<std::uint8_t const*>(data)[k]);
    case vxInt16Class:
        return std::to_string(static_cast<std::int16_t const*>(data)[k]);
    case vxUint16Class:
        return std::to_string(static_cast<std::uint16_t const*>(data)[k]);
    case vxInt32Class:
        return std::to_string(static_cast<std::int32_t const*>(data)[k]);
    case vxUint32Class:
        return std::to_string(static_cast<std::uint32_t const*>(data)[k]);
    case vxInt64Class:
        return std::to_string(static_cast<std::int64_t const*>(data)[k]);
    case vxUint64Class:
        return std::to_string(static_cast<std::uint64_t const*>(data)[k]);
    case vxLogicalClass:
        return static_cast<std::uint8_t const*>(data)[k] != 0 ? "1" : "0";
    default:
        return "?";
    }
}

bool isNumberClass(vxClassID c) {
    return (c >= vxDoubleClass && c <= vxUint64Class) || c == vxLogicalClass;
}

// The rows of a character array (one UTF-8 text per row; pages follow each other).
std::vector<std::string> charRows(vxArray const* a) {
    std::size_t const m = vxGetM(a);
    std::size_t const n = vxGetN(a);
    auto const* units = static_cast<vxChar const*>(vxGetData(a));
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < m; ++i) {
        std::wstring row;
        for (std::size_t j = 0; j < n; ++j) {
            row += static_cast<wchar_t>(units[i + j * m]);
        }
        rows.push_back(pxu_tool::toUtf8(row));
    }
    return rows;
}

// "(1,2)" / "{1,2}" of linear index k in extents dims.
std::string subscriptText(std::vector<std::size_t> const& dims, std::size_t k, char open,
                          char close) {
    std::string out(1, open);
    for (std::size_t d = 0; d < dims.size(); ++d) {
        out += (d == 0 ? "" : ",") + std::to_string(k % dims[d] + 1);
        k /= dims[d];
    }
    return out + close;
}

bool hasFields(vxArray const* a) {
    return vxGetClassID(a) == vxStructClass || vxGetClassID(a) == vxObjectClass;
}

// ---- Text display

void display(vxArray const* a, std::string const& indent, std::string const& label,
             std::ostream& out);

// A numeric or logical matrix as right-aligned columns, one page after another.
void displayMatrix(vxArray const* a, std::string const& indent, std::ostream& out) {
    std::size_t const m = vxGetM(a);
    std::size_t const columns = vxGetNumberOfDimensions(a) > 2 ? vxGetDimensions(a)[1] : vxGetN(a);
    std::size_t const page = m * columns;
    std::size_t const pages = page == 0 ? 0 : a->get_number_of_elements() / page;
    std::vector<std::size_t> const dims = dimsOf(a);
    for (std::size_t p = 0; p < pages; ++p) {
        if (pages > 1) {
            std::string where = "(:,:";
            std::size_t rest = p;
            for (std::size_t d = 2; d < dims.size(); ++d) {
                where += "," + std::to_string(rest % dims[d] + 1);
                rest /= dims[d];
            }
            out << indent << where << ")\n";
        }
        std::vector<std::string> texts(page);
        std::size_t width = 1;
        for (std::size_t k = 0; k < page; ++k) {
            texts[k] = numberText(a, p * page + k);
            width = std::max(width, texts[k].size());
        }
        for (std::size_t i = 0; i < m; ++i) {
            std::string line = indent;
            for (std::size_t j = 0; j < columns; ++j) {
                std::string const& t = texts[i + j * m];
                line += std::string(width - t.size() + (j == 0 ? 0 : 2), ' ') + t;
            }
            out << line << '\n';
        }
    }
}

void display(vxArray const* a, std::string const& indent, std::string const& label,
             std::ostream& out) {
    out << indent << label;
    if (a == nullptr) {
        out << "[] (empty slot)\n";
        return;
    }
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    out << sizeText(a) << ' ' << vxGetClassName(a);
    std::string const inner = indent + "  ";
    if (vxIsSparse(a) || vxIsComplex(a)) {
        out << (vxIsSparse(a) ? " (sparse)\n" : " (complex)\n");
        return;
    }
    if (isNumberClass(c)) {
        if (n == 1) {
            out << " = " << numberText(a, 0) << '\n';
            return;
        }
        out << '\n';
        displayMatrix(a, inner, out);
        return;
    }
    if (c == vxCharClass) {
        std::vector<std::string> const rows = charRows(a);
        if (rows.size() == 1) {
            out << " = '" << rows[0] << "'\n";
            return;
        }
        out << '\n';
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
        for (std::size_t k = 0; k < n; ++k) {
            display(vxGetCell(a, k), inner, subscriptText(dimsOf(a), k, '{', '}') + ": ", out);
        }
        return;
    }
    if (hasFields(a)) {
        int const fields = a->get_number_of_struct_fields();
        if (n == 0 || fields == 0) {
            out << (fields == 0 ? " with no fields" : " with fields");
            for (int f = 0; f < fields; ++f) {
                out << (f == 0 ? " " : ", ") << vxGetFieldNameByNumber(a, f);
            }
            out << '\n';
            return;
        }
        out << '\n';
        for (std::size_t k = 0; k < n; ++k) {
            std::string const where = n == 1 ? "" : subscriptText(dimsOf(a), k, '(', ')') + ".";
            for (int f = 0; f < fields; ++f) {
                display(a->get_struct_field_by_number(k, static_cast<std::size_t>(f)), inner,
                        where + vxGetFieldNameByNumber(a, f) + ": ", out);
            }
        }
        return;
    }
    out << '\n';
}

// ---- JSON form

nlohmann::json numberJson(vxArray const* a, std::size_t k) {
    void const* data = vxGetData(a);
    auto real = [](double v) -> nlohmann::json {
        if (std::isfinite(v)) {
            return v;
        }
        return std::isnan(v) ? "NaN" : v > 0 ? "Inf" : "-Inf";
    };
    switch (vxGetClassID(a)) {
    case vxDoubleClass:
        return real(static_cast<double const*>(data)[k]);
    case vxSingleClass:
        return real(static_cast<double>(static_cast<float const*>(data)[k]));
    case vxInt8Class:
        return static_cast<std::int8_t const*>(data)[k];
    case vxUint8Class:
        return static_cast<std::uint8_t const*>(data)[k];
    case vxInt16Class:
        return static_cast<std::int16_t const*>(data)[k];
    case vxUint16Class:
        return static_cast<std::uint16_t const*>(data)[k];
    case vxInt32Class:
        return static_cast<std::int32_t const*>(data)[k];
    case vxUint32Class:
        return static_cast<std::uint32_t const*>(data)[k];
    case vxInt64Class:
        return static_cast<std::int64_t const*>(data)[k];
    case vxUint64Class:
        return static_cast<std::uint64_t const*>(data)[k];
    case vxLogicalClass:
        return static_cast<std::uint8_t const*>(data)[k] != 0;
    default:
        return nullptr;
    }
}

nlohmann::json toJson(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    nlohmann::json j = {{"class", vxGetClassName(a)}, {"size", dimsOf(a)}};
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    if (vxIsSparse(a) || vxIsComplex(a)) {
        j[vxIsSparse(a) ? "sparse" : "complex"] = true;
        return j;
    }
    if (isNumberClass(c)) {
        nlohmann::json data = nlohmann::json::array();
        for (std::size_t k = 0; k < n; ++k) {
            data.push_back(numberJson(a, k));
        }
        j["data"] = std::move(data);
    } else if (c == vxCharClass) {
        j["text"] = charRows(a);
    } else if (c == vxFunctionClass) {
        j["function"] = vxFunctionHandleName(vxGetFunctionHandle(a));
    } else if (c == vxCellClass) {
        nlohmann::json cells = nlohmann::json::array();
        for (std::size_t k = 0; k < n; ++k) {
            cells.push_back(toJson(vxGetCell(a, k)));
        }
        j["cells"] = std::move(cells);
    } else if (hasFields(a)) {
        int const fields = a->get_number_of_struct_fields();
        nlohmann::json names = nlohmann::json::array();
        for (int f = 0; f < fields; ++f) {
            names.push_back(vxGetFieldNameByNumber(a, f));
        }
        nlohmann::json elements = nlohmann::json::array();
        for (std::size_t k = 0; k < n; ++k) {
            nlohmann::json e = nlohmann::json::object();
            for (int f = 0; f < fields; ++f) {
                e[vxGetFieldNameByNumber(a, f)] =
                    toJson(a->get_struct_field_by_number(k, static_cast<std::size_t>(f)));
            }
            elements.push_back(std::move(e));
        }
        j["fields"] = std::move(names);
        j["elements"] = std::move(elements);
    }
    return j;
}

// ---- The command

void run(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() > 1) {
        throw pxu_tool::UsageError("give one expression (quote it as one argument)");
    }
    std::string text;
    if (args.empty()) {
        std::vector<std::string> const lines = pxu_tool::readLines(std::cin);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            text += (i == 0 ? "" : "\n") + lines[i];
        }
    } else {
        text = args[0];
    }
    Workspace workspace;
    for (std::string const& set : opts.sets) {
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
    std::size_t const shown = results.arrays.size();
    std::ostringstream out;
    for (std::size_t i = 0; i < shown; ++i) {
        if (opts.json) {
            out << toJson(results.arrays[i]).dump() << '\n';
        } else if (results.arrays[i] == nullptr) {
            out << (shown > 1 ? "[" + std::to_string(i + 1) + "] " : "") << "(no value)\n";
        } else {
            display(results.arrays[i], "", shown > 1 ? "[" + std::to_string(i + 1) + "] " : "",
                    out);
        }
    }
    std::cout << out.str();
}

void setup(CLI::App& app) {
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
                 "(numbers, column order; NaN/Inf as text), \"text\" (rows), \"cells\", "
                 "\"fields\" and \"elements\", or \"function\"");
    app.footer(
        "Usage: pxu eval [--set NAME=EXPR ...] [--outputs N] [--wide] [--json] [EXPR]. Without "
        "EXPR the text is read from standard input. Evaluates in a fresh workspace and shows "
        "each result with its size and class. The language: numbers, 'text', [matrices], "
        "{cells}, + - .* ./ * / ^ .^ ' == ~= < <= > >= & | && || ~, a:b:c, indexing x(i,j) "
        "with end and :, c{k}, s.f, assignments (x = ..., s.f = ..., x(i) = ..., "
        "[a, b] = f(...)) separated by ; and the built-ins size numel length ndims isempty "
        "class isfield fieldnames zeros ones cell struct true false pi Inf NaN eps double "
        "single int8..uint64 logical char complex sparse (host/in/EVAL.md). Example: pxu eval "
        "--set "
        "'x=[1 2; 3 4]' 'x(end, :) * 2'");
    CLI::App* const self = &app;
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"eval", "Evaluate an expression in a fresh workspace", &setup};

} // namespace
