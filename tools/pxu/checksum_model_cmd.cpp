// pxu checksum --model / --diff: builds a model file's checksum through the reference context,
// shows its details, and explains which items make two checksums differ.
#include "checksum_model_cmd.hpp"

#include "array_text.hpp"
#include "command.hpp"
#include "json_text.hpp"

#include "px_utility/model/model_diff.hpp"
#include "px_utility/model/model_file.hpp"
#include "px_utility/model/number_text.hpp"

#include "fl/except.hpp"
#include "pxsv/conversion.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pxu_tool {

namespace {

// Text kept in pieces of about 1 MiB: millions of lines grow it without the doubling (and the
// copies) of one string. Appending throws std::bad_alloc when memory runs out; writing it out
// allocates nothing.
class PieceText {
public:
    void append(std::string_view t) {
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        if (pieces_.empty() || pieces_.back().size() + t.size() > pieces_.back().capacity()) {
            pieces_.emplace_back().reserve(std::max(kPiece, t.size()));
        }
        pieces_.back() += t;
    }
    void writeTo(std::ostream& out) const {
        for (std::string const& p : pieces_) {
            out << p;
        }
    }
    std::string str() const {
        std::string all;
        for (std::string const& p : pieces_) {
            all += p;
        }
        return all;
    }

private:
    std::vector<std::string> pieces_;
};

// Collects what the host prints while it lives (the "<CSDBG>" lines), so that nothing reaches
// stdout before the whole run has succeeded.
class PrintCapture {
public:
    PrintCapture()
        : previous_(ut::setOutputSink([this](std::string_view t) { text_.append(t); })) {}
    ~PrintCapture() { ut::setOutputSink(previous_); }
    PrintCapture(PrintCapture const&) = delete;
    PrintCapture& operator=(PrintCapture const&) = delete;
    PieceText& text() { return text_; }

private:
    PieceText text_;
    ut::OutputSink previous_;
};

// A model file's objects, context and built checksum.
struct Built : pxu_model::ModelChecksum {
    PieceText lines; // the "<CSDBG>" lines when printing was on
};

// Reads and builds the model at path ("-": standard input) under the tool's input limit. A text
// that is not text (a NUL, not UTF-8, too long) is bad usage, as every input of the tool.
Built build(std::string const& path, pxu_model::BuildOptions options) {
    options.maxInputBytes = inputLimit();
    Built b;
    PrintCapture capture;
    try {
        static_cast<pxu_model::ModelChecksum&>(b) = pxu_model::checksumModelFile(path, options);
    } catch (pxu_model::ModelInputError const& e) {
        if (e.kind != pxu_model::ModelInputError::kTooLarge) {
            throw UsageError(e.what());
        }
        throw UsageError((path == "-" ? std::string("standard input") : path) +
                         " holds more than " + std::to_string(e.offset) +
                         " bytes (the input limit; raise it with --max-input-bytes)");
    }
    b.lines = std::move(capture.text());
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
        return pxu_model::doubleText(item.doubleValue());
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

void appendHead(PieceText& out, pxChecksumInfoValue const& v) {
    out.append(v.getValue().toString() + "\nisUnique: " + (v.isUnique() ? "true" : "false") + "\n");
}

// The details table, its columns as wide as their widest cell. The cells are made twice (once
// for the widths, once for the rows) rather than kept: a model may have millions of items.
void appendTable(PieceText& out, Built const& b) {
    pxChecksumInfoValue const& v = *b.checksum.value;
    std::size_t width[3] = {1, 6, 10}; // "#", "Handle", "Identifier"
    std::size_t n = 0;
    for (auto const& item : v.getDetailItems()) {
        width[0] = std::max(width[0], std::to_string(++n).size());
        width[1] = std::max(width[1], handleOf(*b.context, *item).size());
        width[2] = std::max(width[2], std::strlen(item->description()));
    }
    std::string row;
    auto addRow = [&](std::string const& number, std::string const& handle, char const* identifier,
                      std::string const& value) {
        row.assign("  ").append(width[0] - number.size(), ' ').append(number).append("  ");
        row.append(handle).append(width[1] - handle.size(), ' ').append("  ").append(identifier);
        row.append(width[2] - std::strlen(identifier), ' ').append("  ").append(value) += '\n';
        out.append(row);
    };
    out.append("details (" + std::to_string(n) + " item" + (n == 1 ? "" : "s") + "):\n");
    addRow("#", "Handle", "Identifier", "Value");
    std::size_t k = 0;
    for (auto const& item : v.getDetailItems()) {
        addRow(std::to_string(++k), handleOf(*b.context, *item), item->description(),
               valueText(*item));
    }
}

pxu_model::BuildOptions buildOptions(ModelOptions const& o) {
    pxu_model::BuildOptions options;
    if (o.maxElements > 0) {
        options.maxElements = static_cast<std::size_t>(o.maxElements);
    }
    return options;
}

// The JSON document of a built model: its value, its structure form and its details in the one
// JSON form of a host array (json_text.hpp), and with debug lines its "<CSDBG>" lines.
PieceText modelJson(Built const& b, bool debugLines) {
    pxChecksumInfoValue const& v = *b.checksum.value;
    matrix::unique_vxarray_ptr const structure(v.getAsVxArray());
    matrix::unique_vxarray_ptr const details(v.getDetails());
    OutputText text;
    JsonText j(text);
    j.beginObject();
    j.key("system");
    j.string(toUtf8(v.getSystemName()));
    j.key("checksum");
    j.string(v.getValue().toString());
    j.key("isUnique");
    j.boolean(v.isUnique());
    j.key("blockerIds");
    j.beginArray();
    for (auto const id : v.getReuseBlockerIds()) {
        j.number(static_cast<std::int64_t>(id));
    }
    j.endArray();
    j.key("structure");
    j.array(structure.get());
    j.key("details");
    j.array(details.get());
    if (debugLines) {
        j.key("debugLines");
        j.beginArray();
        std::string const lines = b.lines.str();
        for (std::size_t start = 0; start < lines.size();) {
            std::size_t const stop = std::min(lines.find('\n', start), lines.size());
            j.string(std::string_view(lines).substr(start, stop - start));
            start = stop + 1;
        }
        j.endArray();
    }
    j.endObject();
    text << '\n';
    PieceText out;
    out.append(text.str());
    return out;
}

// Builds the model and its whole output: memory may run out anywhere in here, and nothing is
// printed before all of it is made.
PieceText runModel(ModelOptions const& o) {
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
        return modelJson(b, o.details);
    }
    PieceText out = std::move(b.lines);
    appendHead(out, v);
    if (o.details) {
        appendTable(out, b);
    }
    return out;
}

std::string itemLine(std::string const& file, std::size_t position, pxu_model::ItemView const& v) {
    return file + " item " + std::to_string(position + 1) + ": '" + v.description + "' of " +
           v.object;
}

// The views of the items of m at the given positions (read again from its text), by position.
std::map<std::size_t, pxu_model::ItemView> viewsAt(pxu_model::ModelChecksum const& m,
                                                   std::set<std::size_t> const& wanted) {
    std::vector<std::size_t> const positions(wanted.begin(), wanted.end());
    std::vector<pxu_model::ItemView> views = pxu_model::itemViews(m, positions);
    std::map<std::size_t, pxu_model::ItemView> out;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        out.emplace(positions[i], std::move(views[i]));
    }
    return out;
}

// The diff text and whether the checksums are equal. Both models are built with item keys
// only; the texts of the items that are shown are made afterwards from their own text.
std::pair<std::string, bool> runDiff(ModelOptions const& o) {
    pxu_model::BuildOptions options = buildOptions(o);
    options.keys = true;
    Built a;
    Built b;
    std::vector<pxu_model::DiffEntry> entries;
    std::size_t part = 0;
    std::map<std::size_t, pxu_model::ItemView> va;
    std::map<std::size_t, pxu_model::ItemView> vb;
    try {
        a = build(o.diff[0], options);
        b = build(o.diff[1], options);
        entries = pxu_model::diffItems(a.checksum.keys, b.checksum.keys);
        part = pxu_model::firstParting(a.checksum.keys, b.checksum.keys);
        std::set<std::size_t> wantA;
        std::set<std::size_t> wantB;
        for (auto const& e : entries) {
            if (e.kind != pxu_model::DiffEntry::kAdded) {
                wantA.insert(e.a);
            }
            if (e.kind != pxu_model::DiffEntry::kRemoved) {
                wantB.insert(e.b);
            }
        }
        if (part < a.checksum.keys.size()) {
            wantA.insert(part);
        }
        if (part < b.checksum.keys.size()) {
            wantB.insert(part);
        }
        va = viewsAt(a, wantA);
        vb = viewsAt(b, wantB);
    } catch (pxu_model::ModelError const& e) {
        throw UsageError(e.what());
    } catch (fl::except::IException const& e) {
        throw UsageError(e.what());
    }
    std::size_t const itemsA = a.checksum.keys.size();
    std::size_t const itemsB = b.checksum.keys.size();
    pxChecksumInfoValue const& ca = *a.checksum.value;
    pxChecksumInfoValue const& cb = *b.checksum.value;
    std::string const& na = o.diff[0];
    std::string const& nb = o.diff[1];
    bool const equal = ca.getValue() == cb.getValue() && ca.isUnique() == cb.isUnique();
    pxu_tool::OutputText out;
    out << na << ": " << ca.getValue().toString() << (ca.isUnique() ? " unique" : "") << '\n';
    out << nb << ": " << cb.getValue().toString() << (cb.isUnique() ? " unique" : "") << '\n';
    auto const count = [&entries](pxu_model::DiffEntry::Kind kind) {
        return std::count_if(entries.begin(), entries.end(),
                             [kind](pxu_model::DiffEntry const& e) { return e.kind == kind; });
    };
    out << (equal ? "checksums are equal" : "checksums differ") << ": "
        << count(pxu_model::DiffEntry::kChanged) << " changed, "
        << count(pxu_model::DiffEntry::kAdded) << " added, "
        << count(pxu_model::DiffEntry::kRemoved) << " removed (" << itemsA << " and " << itemsB
        << " items)\n";
    for (auto const& e : entries) {
        switch (e.kind) {
        case pxu_model::DiffEntry::kChanged:
            out << "changed: " << itemLine(na, e.a, va.at(e.a)) << ": " << va.at(e.a).value
                << " -> " << vb.at(e.b).value << " (" << nb << " item " << e.b + 1 << ")\n";
            break;
        case pxu_model::DiffEntry::kRemoved:
            out << "removed: " << itemLine(na, e.a, va.at(e.a)) << ": " << va.at(e.a).value << '\n';
            break;
        case pxu_model::DiffEntry::kAdded:
            out << "added:   " << itemLine(nb, e.b, vb.at(e.b)) << ": " << vb.at(e.b).value << '\n';
            break;
        }
    }
    if (part == pxu_model::npos) {
        out << "the byte streams are equal item by item\n";
    } else {
        out << "the byte streams part at item " << part + 1 << ": ";
        out << (part < itemsA ? "'" + va.at(part).description + "' of " + va.at(part).object
                              : "the end of " + na);
        out << " / ";
        out << (part < itemsB ? "'" + vb.at(part).description + "' of " + vb.at(part).object
                              : "the end of " + nb);
        out << '\n';
    }
    return {out.str(), equal};
}

} // namespace

void addModelOptions(CLI::App& app, ModelOptions& options) {
    CLI::Option* model =
        app.add_option("--model", options.model,
                       "Build the checksum of a JSON model file (docs/MODEL_FORMAT.md; - reads "
                       "standard input) "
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
    runModel(options).writeTo(std::cout);
    return true;
}

} // namespace pxu_tool
