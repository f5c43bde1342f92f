// pxu eval: evaluates an expression in a fresh workspace through the library's host evaluation
// and shows the results.
#include "array_text.hpp"
#include "command.hpp"
#include "json_release.hpp"
#include "verbatim_args.hpp"
#include "workspace_eval.hpp"

#include "px_utility/model/number_text.hpp"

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

// Element k of a numeric or logical array as text: integers exactly, floating values in their
// shortest exact form.
std::string numberText(vxArray const* a, std::size_t k) {
    void const* data = vxGetData(a);
    switch (vxGetClassID(a)) {
    case vxDoubleClass:
        return pxu_model::doubleText(static_cast<double const*>(data)[k]);
    case vxSingleClass:
        return pxu_model::doubleText(static_cast<double>(static_cast<float const*>(data)[k]));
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

// One value still to show: its line's depth and label ("{1,2}: ", "a: ").
struct Shown {
    vxArray const* a;
    std::size_t depth;
    std::string label;
};

// Shows one value: its line and, for a matrix or text, the rows below it; a container's
// elements go on the work list (last first, so they come out in order).
void displayOne(Shown const& v, std::ostream& out, std::vector<Shown>& work) {
    vxArray const* const a = v.a;
    out << pxu_tool::depthIndent(v.depth) << v.label;
    if (a == nullptr) {
        out << "[] (empty slot)\n";
        return;
    }
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    out << sizeText(a) << ' ' << vxGetClassName(a);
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
        displayMatrix(a, pxu_tool::depthIndent(v.depth + 1), out);
        return;
    }
    if (c == vxCharClass) {
        std::vector<std::string> const rows = charRows(a);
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
        std::vector<std::size_t> const dims = dimsOf(a);
        for (std::size_t k = n; k > 0; --k) {
            work.push_back(
                {vxGetCell(a, k - 1), v.depth + 1, subscriptText(dims, k - 1, '{', '}') + ": "});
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
        std::vector<std::size_t> const dims = dimsOf(a);
        for (std::size_t k = n; k > 0; --k) {
            std::string const where = n == 1 ? "" : subscriptText(dims, k - 1, '(', ')') + ".";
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
    std::vector<Shown> work{{a, 0, label}};
    while (!work.empty()) {
        Shown const v = std::move(work.back());
        work.pop_back();
        displayOne(v, out, work);
    }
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

// Builds in j (null on entry) the JSON of a value that holds no other values (null, numbers,
// text, a function handle). Trap: nlohmann's destructor of a non-empty container allocates, so
// a container destroyed while exhausted memory unwinds ends the program. Every container is
// therefore made in its place in j and filled there, and j's owner frees it with releaseJson.
void buildLeafJson(vxArray const* a, nlohmann::json& j) {
    if (a == nullptr) {
        return;
    }
    j = nlohmann::json::object();
    j["class"] = vxGetClassName(a);
    nlohmann::json& size = j["size"];
    size = dimsOf(a); // made whole before it is moved in
    vxClassID const c = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    if (vxIsSparse(a) || vxIsComplex(a)) {
        j[vxIsSparse(a) ? "sparse" : "complex"] = true;
    } else if (isNumberClass(c)) {
        nlohmann::json& data = j["data"];
        data = nlohmann::json::array();
        for (std::size_t k = 0; k < n; ++k) {
            data.push_back(numberJson(a, k));
        }
    } else if (c == vxCharClass) {
        nlohmann::json& text = j["text"];
        text = charRows(a);
    } else if (c == vxFunctionClass) {
        j["function"] = vxFunctionHandleName(vxGetFunctionHandle(a));
    }
}

// The JSON text of a value that holds no other values.
std::string leafJsonText(vxArray const* a) {
    pxu_tool::JsonTree tree;
    buildLeafJson(a, tree.root());
    return tree.root().dump();
}

bool isContainer(vxArray const* a) {
    return a != nullptr && !vxIsSparse(a) && !vxIsComplex(a) &&
           (vxGetClassID(a) == vxCellClass || hasFields(a));
}

// s as a JSON string, the way nlohmann::json writes it (plain ASCII names without it: they are
// many in a deep value).
std::string jsonString(std::string_view s) {
    bool const plain = std::all_of(
        s.begin(), s.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
    return plain ? "\"" + std::string(s) + "\"" : nlohmann::json(std::string(s)).dump();
}

// A piece of JSON still to write: text, a value after its prefix text, or the end of a
// container (the keys after its elements).
struct JsonPiece {
    enum class Kind { text, value, end } kind;
    vxArray const* a = nullptr; // value: the value (may be null); end: the container
    std::string text;           // text, or the prefix of a value
};

// A structure's field names sorted the way a JSON object of nlohmann::json sorts its keys.
struct SortedField {
    std::string name;
    std::size_t number;
    bool operator<(SortedField const& other) const { return name < other.name; }
};

// Writes the head of container a's JSON and puts its elements and its end on the work list
// (last first). Keys come in the order nlohmann::json sorts them ("cells" < "class" <
// "elements" < "fields" < "size"), so the text equals the dump of the whole value.
void openContainer(vxArray const* a, std::ostream& out, std::vector<JsonPiece>& work) {
    std::size_t const n = a->get_number_of_elements();
    work.push_back({JsonPiece::Kind::end, a, {}});
    if (vxGetClassID(a) == vxCellClass) {
        out << "{\"cells\":[";
        for (std::size_t k = n; k > 0; --k) {
            work.push_back({JsonPiece::Kind::value, vxGetCell(a, k - 1), k > 1 ? "," : ""});
        }
        return;
    }
    out << "{\"class\":" << jsonString(vxGetClassName(a)) << ",\"elements\":[";
    std::vector<SortedField> fields;
    for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
        fields.push_back({vxGetFieldNameByNumber(a, f), static_cast<std::size_t>(f)});
    }
    std::sort(fields.begin(), fields.end());
    for (std::size_t k = n; k > 0; --k) {
        std::string const open = k > 1 ? ",{" : "{";
        work.push_back({JsonPiece::Kind::text, nullptr, fields.empty() ? open + "}" : "}"});
        for (std::size_t i = fields.size(); i > 0; --i) {
            SortedField const& f = fields[i - 1];
            work.push_back({JsonPiece::Kind::value, a->get_struct_field_by_number(k - 1, f.number),
                            (i > 1 ? "," : open) + jsonString(f.name) + ":"});
        }
    }
}

// The keys of container a after its elements.
void closeContainer(vxArray const* a, std::ostream& out) {
    out << ']';
    if (vxGetClassID(a) == vxCellClass) {
        out << ",\"class\":" << jsonString(vxGetClassName(a));
    } else {
        out << ",\"fields\":[";
        for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
            out << (f > 0 ? "," : "") << jsonString(vxGetFieldNameByNumber(a, f));
        }
        out << ']';
    }
    out << ",\"size\":[";
    std::vector<std::size_t> const dims = dimsOf(a);
    for (std::size_t d = 0; d < dims.size(); ++d) {
        out << (d > 0 ? "," : "") << dims[d];
    }
    out << "]}";
}

// The JSON of a on one line, without recursion: values may be nested deeply (and so are
// neither built as one nlohmann::json nor dumped by it).
void writeJson(vxArray const* a, std::ostream& out) {
    std::vector<JsonPiece> work{{JsonPiece::Kind::value, a, {}}};
    while (!work.empty()) {
        JsonPiece const piece = std::move(work.back());
        work.pop_back();
        switch (piece.kind) {
        case JsonPiece::Kind::text:
            out << piece.text;
            break;
        case JsonPiece::Kind::value:
            out << piece.text;
            if (isContainer(piece.a)) {
                openContainer(piece.a, out, work);
            } else {
                out << leafJsonText(piece.a);
            }
            break;
        case JsonPiece::Kind::end:
            closeContainer(piece.a, out);
            break;
        }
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
    pxu_tool::OutputText out;
    for (std::size_t i = 0; i < shown; ++i) {
        if (opts.json) {
            writeJson(results.arrays[i], out);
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
    CLI::App* const self = &app;
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"eval", "Evaluate an expression in a fresh workspace", &setup};

} // namespace
