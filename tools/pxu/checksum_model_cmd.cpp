// pxu checksum --model / --diff: the options, and --model: builds a model file's checksum
// through the reference context and shows its details (the diff: checksum_diff_cmd.cpp).
#include "checksum_model_cmd.hpp"
#include "checksum_diff_cmd.hpp"
#include "checksum_tables.hpp"
#include "model_run.hpp"

#include "array_text.hpp"
#include "command.hpp"
#include "json_text.hpp"

#include "px_utility/model/hex_bytes.hpp"
#include "px_utility/model/model_file.hpp"
#include "px_utility/model/number_text.hpp"

#include "px_utility/core_util/checksum_observer.hpp"

#include "pxsv/conversion.hpp"
#include "vx/vx.hpp"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace pxu_tool {

namespace {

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

// Calls row(number, identifier, item) for each saved item of v, and under an item that holds a
// nested checksum for each of that checksum's items (its details kept in nested, in the order of
// v's nested items): numbers are paths ("8.1"), identifiers paths of descriptions
// ("ContentsChecksum > CompiledWidth") indented two spaces per level. With release each item is
// freed once its row (and those under it) are made, so that the table text grows into the memory
// the saved items gave back; the values then keep no details.
template <class Row>
void eachDetailRow(pxChecksumInfoValue& v, std::vector<pxu_model::NestedDetails>& nested,
                   std::string const& numberPrefix, std::string const& pathPrefix,
                   std::size_t depth, bool release, Row&& row) {
    pxChecksumItemList taken;
    if (release) {
        taken = v.takeDetailItems();
    }
    pxChecksumItemList const& items = release ? taken : v.getDetailItems();
    std::size_t n = 0;
    std::size_t k = 0;
    for (auto item = items.begin(); item != items.end();) {
        std::string const number = numberPrefix + std::to_string(++n);
        std::string const path = pathPrefix + (*item)->description();
        row(number, std::string(2 * depth, ' ') + path, **item);
        if ((*item)->valueKind() == checksumItem::kInfoValue && k < nested.size()) {
            pxu_model::NestedDetails& inner = nested[k++];
            eachDetailRow(*inner.value, inner.nested, number + ".", path + " > ", depth + 1,
                          release, row);
        }
        item = release ? taken.erase(item) : std::next(item);
    }
}

// The details table, its columns as wide as their widest cell, nested items under their parent.
// The cells are made twice (once for the widths, once for the rows) rather than kept: a model
// may have millions of items. The rows free the saved items they show (b keeps no details).
void appendTable(PieceText& out, Built& b) {
    pxChecksumInfoValue& v = *b.checksum.value;
    std::size_t width[3] = {1, 6, 10}; // "#", "Handle", "Identifier"
    std::size_t const n = v.getDetailItems().size();
    eachDetailRow(
        v, b.checksum.nested, "", "", 0, false,
        [&](std::string const& number, std::string const& identifier, checksumItem const& item) {
            width[0] = std::max(width[0], number.size());
            width[1] = std::max(width[1], handleOf(*b.context, item).size());
            width[2] = std::max(width[2], identifier.size());
        });
    std::string row;
    auto addRow = [&](std::string const& number, std::string const& handle,
                      std::string const& identifier, std::string const& value) {
        row.assign("  ").append(width[0] - number.size(), ' ').append(number).append("  ");
        row.append(handle).append(width[1] - handle.size(), ' ').append("  ").append(identifier);
        row.append(width[2] - identifier.size(), ' ').append("  ").append(value) += '\n';
        out.append(row);
    };
    out.append("details (" + std::to_string(n) + " item" + (n == 1 ? "" : "s") + "):\n");
    addRow("#", "Handle", "Identifier", "Value");
    eachDetailRow(
        v, b.checksum.nested, "", "", 0, true,
        [&](std::string const& number, std::string const& identifier, checksumItem const& item) {
            addRow(number, handleOf(*b.context, item), identifier, valueText(item));
        });
}

// One item as a diff reads it again from a saved record (docs/MODEL_FORMAT.md: the items of
// --model --json): key is null for a nested item, which is matched by its description and
// object; digest is the key's at the top level and the view's below it. The value is the text
// the diff shows; an array keeps its expression, or without fullArrays, when that is longer than
// kDebugLineBytes, its class and size alone.
void writeItemJson(JsonText& j, pxu_model::ItemView const& v, pxu_model::ItemKey const* key,
                   bool fullArrays) {
    j.beginObject();
    if (key != nullptr) {
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key->key));
        j.key("key");
        j.string(text);
    }
    j.key("digest");
    j.string((key != nullptr ? key->digest : v.digest).toString());
    j.key("bytes");
    j.number(static_cast<std::uint64_t>(v.size));
    j.key("head");
    j.string(pxu_model::hexBytesText(v.head));
    j.key("description");
    j.string(v.description);
    j.key("object");
    j.string(v.object);
    j.key("value");
    j.string(viewValue(v));
    if (v.arrayValue && (fullArrays || v.array.size() <= kDebugLineBytes)) {
        j.key("array");
        j.string(v.array);
    } else if (v.arrayValue) {
        j.key("class");
        j.string(vxGetClassName(v.arrayValue.get()));
        j.key("size");
        j.string(sizeText(v.arrayValue.get()));
    }
    if (v.nestedChecksum) {
        j.key("items");
        j.beginArray();
        for (pxu_model::ItemView const& inner : v.nested) {
            writeItemJson(j, inner, nullptr, fullArrays); // at most kMaxNesting deep
        }
        j.endArray();
    }
    j.endObject();
}

// Counts the bytes a traversal feeds.
struct ByteCount : pxu::ChecksumObserver {
    void onItem(pxu::ChecksumItem const& item) override { bytes += item.size; }
    std::uint64_t bytes = 0;
};

// The details structure in the one JSON form of a host array, but that without fullArrays a
// value whose checksum stream is longer than kDebugLineBytes is only {"class", "size",
// "digest"} (the MD5 of that stream), so that the document holds no copy of a large array.
void writeDetails(JsonText& j, vxArray const* details, bool fullArrays) {
    if (fullArrays || details == nullptr || vxGetClassID(details) != vxStructClass) {
        j.array(details);
        return;
    }
    std::size_t const n = details->get_number_of_elements();
    int const fields = details->get_number_of_struct_fields();
    j.beginObject();
    j.classAndSize(details);
    j.fieldNames(details);
    j.key("elements");
    j.beginArray();
    for (std::size_t k = 0; k < n; ++k) {
        j.beginObject();
        for (int f = 0; f < fields; ++f) {
            vxArray const* const value =
                details->get_struct_field_by_number(k, static_cast<std::size_t>(f));
            j.key(vxGetFieldNameByNumber(details, f));
            ByteCount count;
            pxChecksumRec stream;
            if (value != nullptr) {
                pxuAddToChecksumObserved(stream, value, count);
            }
            if (count.bytes <= kDebugLineBytes) {
                j.array(value);
                continue;
            }
            j.beginObject();
            j.classAndSize(value);
            j.key("digest");
            j.string(pxChecksumValue(stream.getValueAndReset()).toString());
            j.endObject();
        }
        j.endObject();
    }
    j.endArray();
    j.endObject();
}

// The JSON document of a built model: its value, its structure form and its details in the one
// JSON form of a host array (json_text.hpp; without fullArrays large values by class, size and
// digest), each item as a diff needs it, and with debug lines its "<CSDBG>" lines.
PieceText modelJson(Built const& b, bool debugLines, bool fullArrays) {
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
    writeDetails(j, details.get(), fullArrays);
    j.key("items");
    j.beginArray();
    for (std::size_t i = 0; i < b.checksum.keys.size(); ++i) {
        writeItemJson(j, b.checksum.views.at(i), &b.checksum.keys[i], fullArrays);
    }
    j.endArray();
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
    options.views = o.json; // with keys: each item as a diff needs it
    options.keys = o.json;
    Built b;
    try {
        b = build(o.model, options, o.fullArrays);
    } catch (pxu_model::ModelError const& e) {
        throw Failure(std::string("pxu: ") + e.what());
    }
    pxChecksumInfoValue const& v = *b.checksum.value;
    if (o.json) {
        return modelJson(b, o.details, o.fullArrays);
    }
    PieceText out = std::move(b.lines);
    appendHead(out, v);
    if (o.details) {
        appendTable(out, b);
    }
    return out;
}

} // namespace

void addModelOptions(CLI::App& app, ModelOptions& options) {
    CLI::Option* model =
        app.add_option("--model", options.model,
                       "Build the checksum of a JSON model file (docs/MODEL_FORMAT.md; - reads "
                       "standard input) "
                       "and print it and whether it is unique");
    model->type_name("FILE")->check(nonEmptyValue());
    CLI::Option* diff = app.add_option(
        "--diff", options.diff,
        "Build two model files' checksums with details and print the "
        "items that differ (either file may be the saved record of a build, --model --json; - "
        "reads standard input, for one of them only); "
        "exit 0 equal, 1 differ, 2 trouble (bad input, an unreadable file, exhausted memory)");
    diff->expected(2)->type_name("A B")->excludes(model)->check(nonEmptyValue());
    addWholeNumberOption(app, "--max-elements", options.maxElements,
                         "With --model or --diff: the most elements a model's arrays may hold in "
                         "all (default " +
                             std::to_string(pxu_model::kDefaultMaxModelElements) + ")",
                         1, std::numeric_limits<int>::max());
    app.add_flag("--details", options.details,
                 "With --model: print the '<CSDBG>' lines and the details table, nested items "
                 "under their parent");
    app.add_option("--color", options.color,
                   "With --diff: colour changed, added, removed and moved lines: auto (the "
                   "default: on a terminal, unless NO_COLOR is set), always or never")
        ->type_name("WHEN")
        ->check(CLI::IsMember({"auto", "always", "never"}));
    app.add_flag("--descriptions", options.descriptions,
                 "List the description entries a model's items name: index, text and "
                 "placeholder kinds (with --json as a JSON list)");
    app.add_flag("--blocker-types", options.blockerTypes,
                 "List the reuse-blocker types: number, name, level and message (with --json as "
                 "a JSON list)");
    app.add_flag("--full-arrays", options.fullArrays,
                 "With --model: --details prints the '<CSDBG>' lines of arrays whole (else a "
                 "line is cut at " +
                     std::to_string(kDebugLineBytes) +
                     " bytes), --json writes every array whole (else one of more bytes is its "
                     "class, size and digest)");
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
    if (options.descriptions || options.blockerTypes) {
        if (!options.model.empty() || !options.diff.empty() || options.details ||
            options.fullArrays || options.maxElements > 0 ||
            (options.descriptions && options.blockerTypes)) {
            throw UsageError("--descriptions and --blocker-types take only --json");
        }
        std::cout << (options.descriptions ? descriptionTable(options.json)
                                           : blockerTypeTable(options.json));
        return true;
    }
    if (options.model.empty() && options.diff.empty()) {
        if (options.details) {
            throw UsageError("--details needs --model");
        }
        if (options.fullArrays) {
            throw UsageError("--full-arrays needs --model");
        }
        if (!options.color.empty()) {
            throw UsageError("--color needs --diff");
        }
        if (options.maxElements > 0) {
            throw UsageError("--max-elements needs --model or --diff");
        }
        return false;
    }
    if (!options.model.empty() && !options.color.empty()) {
        throw UsageError("--color needs --diff");
    }
    if (!options.diff.empty()) {
        if (options.details || options.fullArrays) {
            throw UsageError("--diff takes neither --details nor --full-arrays");
        }
        if (options.json && !options.color.empty()) {
            throw UsageError("--diff --json takes no --color");
        }
        if (options.diff[0] == "-" && options.diff[1] == "-") {
            // Standard input is read once: the second "-" would find it used up.
            throw UsageError("--diff takes standard input ('-') for one of A and B only");
        }
        auto const [text, equal] = runDiff(options);
        text.writeTo(std::cout);
        if (!equal) {
            throw ExitStatus{1};
        }
        return true;
    }
    runModel(options).writeTo(std::cout);
    return true;
}

} // namespace pxu_tool
