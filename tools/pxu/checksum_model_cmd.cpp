// pxu checksum --model / --diff: builds a model file's checksum through the reference context,
// shows its details, and explains which items make two checksums differ.
#include "checksum_model_cmd.hpp"

#include "array_text.hpp"
#include "command.hpp"
#include "json_release.hpp"

#include "model_diff.hpp"
#include "model_file.hpp"

#include "fl/except.hpp"
#include "pxsv/conversion.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace pxu_tool {

namespace {

using nlohmann::json;
using pxu_model::BuiltChecksum;
using pxu_model::ModelFile;

// Collects what the host prints while it lives (the "<CSDBG>" lines), so that nothing reaches
// stdout before the whole run has succeeded.
class PrintCapture {
public:
    PrintCapture() : previous_(ut::setOutputSink([this](std::string_view t) { text_ += t; })) {}
    ~PrintCapture() { ut::setOutputSink(previous_); }
    PrintCapture(PrintCapture const&) = delete;
    PrintCapture& operator=(PrintCapture const&) = delete;
    std::string const& text() const { return text_; }

private:
    std::string text_;
    ut::OutputSink previous_;
};

// A model file, its context and its built checksum.
struct Built {
    std::unique_ptr<ModelFile> file;
    std::unique_ptr<pxu_model::ModelContext> context;
    BuiltChecksum checksum;
    std::string lines; // the "<CSDBG>" lines when printing was on
};

Built build(std::string const& path, pxu_model::BuildOptions const& options) {
    Built b;
    b.file = pxu_model::readModel(readTextFile(path), path);
    b.context = std::make_unique<pxu_model::ModelContext>(b.file->model);
    PrintCapture capture;
    b.checksum = pxu_model::buildChecksum(*b.file, *b.context, options);
    b.lines = capture.text();
    return b;
}

std::string handleOf(pxChecksumInfoContext const& context, checksumItem const& item) {
    switch (item.objectKind()) {
    case checksumItem::kBlock:
        return ConvertUStringToStdString(
            context.getBlockHandle(static_cast<PXBlock const*>(item.object())), true);
    case checksumItem::kPort:
        return context.getPortHandle(static_cast<pxPort const*>(item.object()));
    case checksumItem::kCompiledBD:
        return context.getCompiledBDHandle(static_cast<PXCompBD const*>(item.object()));
    case checksumItem::kNoObject:
        break;
    }
    return std::string();
}

// The table text of a saved value.
std::string valueText(checksumItem const& item) {
    switch (item.valueKind()) {
    case checksumItem::kNoValue:
        return "";
    case checksumItem::kDouble:
        return doubleText(item.doubleValue());
    case checksumItem::kText:
    case checksumItem::kBytesText:
        return item.textValue();
    case checksumItem::kWideText:
        return ConvertUStringToStdString(item.wideTextValue(), true);
    case checksumItem::kArray:
    case checksumItem::kUddArray:
    case checksumItem::kKcosArray:
        return std::string(vxGetClassName(item.arrayValue())) + " " + sizeText(item.arrayValue());
    case checksumItem::kInfoValue:
        return item.infoValue()->getValue().toString() +
               (item.infoValue()->isUnique() ? " unique" : "");
    }
    return "";
}

void appendHead(std::ostringstream& out, pxChecksumInfoValue const& v) {
    out << v.getValue().toString() << '\n'
        << "isUnique: " << (v.isUnique() ? "true" : "false") << '\n';
}

void appendTable(std::ostringstream& out, Built const& b) {
    pxChecksumInfoValue const& v = *b.checksum.value;
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"#", "Handle", "Identifier", "Value"});
    std::size_t n = 0;
    for (auto const& item : v.getDetailItems()) {
        rows.push_back({std::to_string(++n), handleOf(*b.context, *item), item->description(),
                        valueText(*item)});
    }
    std::size_t width[3] = {0, 0, 0};
    for (auto const& r : rows) {
        for (std::size_t c = 0; c < 3; ++c) {
            width[c] = std::max(width[c], r[c].size());
        }
    }
    out << "details (" << n << " item" << (n == 1 ? "" : "s") << "):\n";
    for (auto const& r : rows) {
        out << "  " << std::string(width[0] - r[0].size(), ' ') << r[0];
        for (std::size_t c = 1; c < 4; ++c) {
            out << "  " << r[c];
            if (c < 3) {
                out << std::string(width[c] - r[c].size(), ' ');
            }
        }
        out << '\n';
    }
}

// A host array read back as JSON: texts, logical and double scalars as themselves, structures
// as objects (lists of objects when not 1-by-1), cells as lists, other arrays by class, size and
// data. Memory may run out anywhere in here: every container is built in a JsonTree (see
// json_release.hpp) and filled in place.
json toJson(vxArray const* a, int depth = 0) {
    if (a == nullptr) {
        return nullptr;
    }
    vxClassID const id = vxGetClassID(a);
    std::size_t const n = a->get_number_of_elements();
    pxu_model::JsonTree tree;
    json& out = tree.root();
    if (depth > 100) {
        out = json::object();
        out["class"] = vxGetClassName(a);
        out["size"] = sizeText(a);
        return tree.take();
    }
    auto number = [](double d) -> json {
        if (std::isfinite(d)) {
            return d;
        }
        return doubleText(d);
    };
    switch (id) {
    case vxCharClass:
        return matrix::get_string(a);
    case vxLogicalClass:
        if (n == 1) {
            return vxGetScalar(a) != 0;
        }
        break;
    case vxDoubleClass:
        if (n == 1 && !vxIsComplex(a) && !vxIsSparse(a)) {
            return number(vxGetScalar(a));
        }
        break;
    case vxStructClass: {
        pxu_model::JsonTree elements;
        elements.root() = json::array();
        for (std::size_t i = 0; i < n; ++i) {
            elements.root().push_back(json::object());
            json& e = elements.root().back();
            for (int f = 0; f < a->get_number_of_struct_fields(); ++f) {
                json& field = e[vxGetFieldNameByNumber(a, f)];
                field = toJson(a->get_struct_field_by_number(i, static_cast<std::size_t>(f)),
                               depth + 1);
            }
        }
        if (vxGetM(a) == 1 && vxGetN(a) == 1) {
            return std::move(elements.root()[0]);
        }
        return elements.take();
    }
    case vxCellClass: {
        pxu_model::JsonTree elements;
        elements.root() = json::array();
        for (std::size_t i = 0; i < n; ++i) {
            elements.root().push_back(nullptr);
            elements.root().back() = toJson(vxGetCell(a, i), depth + 1);
        }
        return elements.take();
    }
    default:
        break;
    }
    out = json::object();
    out["class"] = vxGetClassName(a);
    out["size"] = sizeText(a);
    if (id == vxLogicalClass || (id >= vxDoubleClass && id <= vxUint64Class)) {
        if (!vxIsSparse(a)) {
            json& data = out["data"];
            data = json::array();
            void const* d = vxGetData(a);
            for (std::size_t i = 0; i < n; ++i) {
                switch (id) {
                case vxLogicalClass:
                    data.push_back(static_cast<vxLogical const*>(d)[i]);
                    break;
                case vxDoubleClass:
                    data.push_back(number(static_cast<double const*>(d)[i]));
                    break;
                case vxSingleClass:
                    data.push_back(number(static_cast<float const*>(d)[i]));
                    break;
                case vxInt8Class:
                    data.push_back(static_cast<std::int8_t const*>(d)[i]);
                    break;
                case vxUint8Class:
                    data.push_back(static_cast<std::uint8_t const*>(d)[i]);
                    break;
                case vxInt16Class:
                    data.push_back(static_cast<std::int16_t const*>(d)[i]);
                    break;
                case vxUint16Class:
                    data.push_back(static_cast<std::uint16_t const*>(d)[i]);
                    break;
                case vxInt32Class:
                    data.push_back(static_cast<std::int32_t const*>(d)[i]);
                    break;
                case vxUint32Class:
                    data.push_back(static_cast<std::uint32_t const*>(d)[i]);
                    break;
                case vxInt64Class:
                    data.push_back(static_cast<std::int64_t const*>(d)[i]);
                    break;
                default:
                    data.push_back(static_cast<std::uint64_t const*>(d)[i]);
                    break;
                }
            }
        }
    }
    return tree.take();
}

pxu_model::BuildOptions buildOptions(ModelOptions const& o) {
    pxu_model::BuildOptions options;
    if (o.maxElements > 0) {
        options.maxElements = static_cast<std::size_t>(o.maxElements);
    }
    return options;
}

std::string runModel(ModelOptions const& o) {
    pxu_model::BuildOptions options = buildOptions(o);
    options.print = o.details;
    options.save = o.details || o.json;
    Built b;
    try {
        b = build(o.model, options);
    } catch (pxu_model::ModelError const& e) {
        throw Failure(std::string("pxu: ") + e.what());
    }
    pxChecksumInfoValue const& v = *b.checksum.value;
    if (o.json) {
        matrix::unique_vxarray_ptr const structure(v.getAsVxArray());
        matrix::unique_vxarray_ptr const details(v.getDetails());
        pxu_model::JsonTree tree;
        json& j = tree.root();
        j = json::object();
        j["system"] = toUtf8(v.getSystemName());
        j["checksum"] = v.getValue().toString();
        j["isUnique"] = v.isUnique();
        json& ids = j["blockerIds"];
        ids = v.getReuseBlockerIds();
        json& structureJson = j["structure"];
        structureJson = toJson(structure.get());
        json& detailsJson = j["details"];
        if (vxGetM(details.get()) == 1) {
            detailsJson = json::array();
            detailsJson.push_back(nullptr);
            detailsJson.back() = toJson(details.get());
        } else {
            detailsJson = toJson(details.get());
        }
        if (o.details) {
            std::vector<std::string> lines;
            std::istringstream in(b.lines);
            in.exceptions(std::ios::badbit);
            for (std::string line; std::getline(in, line);) {
                lines.push_back(line);
            }
            json& debugLines = j["debugLines"];
            debugLines = lines;
        }
        return j.dump() + "\n";
    }
    pxu_tool::OutputText out;
    out << b.lines;
    appendHead(out, v);
    if (o.details) {
        appendTable(out, b);
    }
    return out.str();
}

std::string itemLine(std::string const& file, std::size_t position, pxu_model::ItemView const& v) {
    return file + " item " + std::to_string(position + 1) + ": '" + v.description + "' of " +
           v.object;
}

// The diff text and whether the checksums are equal.
std::pair<std::string, bool> runDiff(ModelOptions const& o) {
    pxu_model::BuildOptions options = buildOptions(o);
    options.save = true;
    options.views = true;
    Built a;
    Built b;
    try {
        a = build(o.diff[0], options);
        b = build(o.diff[1], options);
    } catch (pxu_model::ModelError const& e) {
        throw UsageError(e.what());
    } catch (fl::except::IException const& e) {
        throw UsageError(e.what());
    }
    auto const& va = a.checksum.views;
    auto const& vb = b.checksum.views;
    pxChecksumInfoValue const& ca = *a.checksum.value;
    pxChecksumInfoValue const& cb = *b.checksum.value;
    std::string const& na = o.diff[0];
    std::string const& nb = o.diff[1];
    bool const equal = ca.getValue() == cb.getValue() && ca.isUnique() == cb.isUnique();
    pxu_tool::OutputText out;
    out << na << ": " << ca.getValue().toString() << (ca.isUnique() ? " unique" : "") << '\n';
    out << nb << ": " << cb.getValue().toString() << (cb.isUnique() ? " unique" : "") << '\n';
    std::vector<pxu_model::DiffEntry> const entries = pxu_model::diffItems(va, vb);
    std::size_t counts[3] = {0, 0, 0};
    for (auto const& e : entries) {
        ++counts[e.kind];
    }
    out << (equal ? "checksums are equal" : "checksums differ") << ": " << counts[0] << " changed, "
        << counts[2] << " added, " << counts[1] << " removed (" << va.size() << " and " << vb.size()
        << " items)\n";
    for (auto const& e : entries) {
        switch (e.kind) {
        case pxu_model::DiffEntry::kChanged:
            out << "changed: " << itemLine(na, e.a, va[e.a]) << ": " << va[e.a].value << " -> "
                << vb[e.b].value << " (" << nb << " item " << e.b + 1 << ")\n";
            break;
        case pxu_model::DiffEntry::kRemoved:
            out << "removed: " << itemLine(na, e.a, va[e.a]) << ": " << va[e.a].value << '\n';
            break;
        case pxu_model::DiffEntry::kAdded:
            out << "added:   " << itemLine(nb, e.b, vb[e.b]) << ": " << vb[e.b].value << '\n';
            break;
        }
    }
    std::size_t const part = pxu_model::firstParting(va, vb);
    if (part == static_cast<std::size_t>(-1)) {
        out << "the byte streams are equal item by item\n";
    } else {
        out << "the byte streams part at item " << part + 1 << ": ";
        out << (part < va.size() ? "'" + va[part].description + "' of " + va[part].object
                                 : "the end of " + na);
        out << " / ";
        out << (part < vb.size() ? "'" + vb[part].description + "' of " + vb[part].object
                                 : "the end of " + nb);
        out << '\n';
    }
    return {out.str(), equal};
}

} // namespace

void addModelOptions(CLI::App& app, ModelOptions& options) {
    CLI::Option* model =
        app.add_option("--model", options.model,
                       "Build the checksum of a JSON model file (docs/MODEL_FORMAT.md) "
                       "and print it and whether it is unique");
    model->type_name("FILE");
    CLI::Option* diff = app.add_option(
        "--diff", options.diff,
        "Build two model files' checksums with details and print the "
        "items that differ; exit 0 equal, 1 differ, 2 trouble (bad input, an unreadable "
        "file, exhausted memory)");
    diff->expected(2)->type_name("A B")->excludes(model);
    addWholeNumberOption(app, "--max-elements", options.maxElements,
                         "With --model or --diff: the most elements a model's arrays may hold in "
                         "all (default " +
                             std::to_string(pxu_model::kDefaultMaxModelElements) + ")",
                         1, std::numeric_limits<int>::max());
    app.add_flag("--details", options.details,
                 "With --model: print the '<CSDBG>' lines and the details table");
}

int troubleExitCode(int argc, char const* const* argv) noexcept {
    bool checksum = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "checksum") == 0) {
            checksum = true;
        } else if (checksum && std::strncmp(argv[i], "--diff", 6) == 0 &&
                   (argv[i][6] == '\0' || argv[i][6] == '=')) {
            return 2;
        }
    }
    return 1;
}

bool runModelCommand(ModelOptions const& options) {
    if (options.model.empty() && options.diff.empty()) {
        if (options.details) {
            throw UsageError("--details needs --model");
        }
        if (options.maxElements > 0) {
            throw UsageError("--max-elements needs --model or --diff");
        }
        return false;
    }
    if (!options.diff.empty()) {
        if (options.details || options.json) {
            throw UsageError("--diff takes neither --details nor --json");
        }
        auto const [text, equal] = runDiff(options);
        std::cout << text;
        if (!equal) {
            throw ExitStatus{1};
        }
        return true;
    }
    std::cout << runModel(options);
    return true;
}

} // namespace pxu_tool
