// pxu checksum --model / --diff: builds a model file's checksum through the reference context,
// shows its details, and explains which items make two checksums differ.
#include "checksum_model_cmd.hpp"
#include "checksum_tables.hpp"

#include "array_diff.hpp"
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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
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
// stdout before the whole run has succeeded. A line longer than lineLimit bytes (an array's data)
// keeps its first lineLimit bytes and says how many it left out; the rest is never kept, so a
// large array costs no memory here. lineLimit 0 keeps every line whole.
class PrintCapture {
public:
    explicit PrintCapture(std::size_t lineLimit)
        : lineLimit_(lineLimit),
          previous_(ut::setOutputSink([this](std::string_view t) { append(t); })) {}
    ~PrintCapture() { ut::setOutputSink(previous_); }
    PrintCapture(PrintCapture const&) = delete;
    PrintCapture& operator=(PrintCapture const&) = delete;
    PieceText& text() {
        endLine();
        return text_;
    }

private:
    void append(std::string_view t) {
        while (!t.empty()) {
            std::size_t const end = t.find('\n');
            std::string_view const part = t.substr(0, end);
            std::size_t const room =
                lineLimit_ == 0 ? part.size() : lineLimit_ - std::min(lineLimit_, line_);
            text_.append(part.substr(0, std::min(room, part.size())));
            line_ += part.size();
            if (end == std::string_view::npos) {
                return;
            }
            endLine();
            text_.append("\n");
            line_ = 0;
            t.remove_prefix(end + 1);
        }
    }
    void endLine() {
        if (lineLimit_ != 0 && line_ > lineLimit_) {
            text_.append(" [... " + std::to_string(line_ - lineLimit_) + " bytes]");
            line_ = lineLimit_;
        }
    }

    PieceText text_;
    std::size_t lineLimit_;
    std::size_t line_ = 0; // bytes of the current line so far
    ut::OutputSink previous_;
};

// Without --full-arrays: the longest "<CSDBG>" line kept whole.
constexpr std::size_t kDebugLineBytes = 4096;

// A model file's objects, context and built checksum.
struct Built : pxu_model::ModelChecksum {
    PieceText lines; // the "<CSDBG>" lines when printing was on
};

// Reads and builds the model at path ("-": standard input) under the tool's input limit. A text
// that is not text (a NUL, not UTF-8, too long) is bad usage, as every input of the tool.
Built build(std::string const& path, pxu_model::BuildOptions options, bool fullArrays = false) {
    options.maxInputBytes = inputLimit();
    Built b;
    PrintCapture capture(fullArrays ? 0 : kDebugLineBytes);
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

// Calls row(number, identifier, item) for each saved item of v, and under an item that holds a
// nested checksum for each of that checksum's items (its details kept in nested, in the order of
// v's nested items): numbers are paths ("8.1"), identifiers paths of descriptions
// ("ContentsChecksum > CompiledWidth") indented two spaces per level.
template <class Row>
void eachDetailRow(pxChecksumInfoValue const& v,
                   std::vector<pxu_model::NestedDetails> const& nested,
                   std::string const& numberPrefix, std::string const& pathPrefix,
                   std::size_t depth, Row&& row) {
    std::size_t n = 0;
    std::size_t k = 0;
    for (auto const& item : v.getDetailItems()) {
        std::string const number = numberPrefix + std::to_string(++n);
        std::string const path = pathPrefix + item->description();
        row(number, std::string(2 * depth, ' ') + path, *item);
        if (item->valueKind() == checksumItem::kInfoValue && k < nested.size()) {
            pxu_model::NestedDetails const& inner = nested[k++];
            eachDetailRow(*inner.value, inner.nested, number + ".", path + " > ", depth + 1, row);
        }
    }
}

// The details table, its columns as wide as their widest cell, nested items under their parent.
// The cells are made twice (once for the widths, once for the rows) rather than kept: a model
// may have millions of items.
void appendTable(PieceText& out, Built const& b) {
    pxChecksumInfoValue const& v = *b.checksum.value;
    std::size_t width[3] = {1, 6, 10}; // "#", "Handle", "Identifier"
    std::size_t const n = v.getDetailItems().size();
    eachDetailRow(
        v, b.checksum.nested, "", "", 0,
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
        v, b.checksum.nested, "", "", 0,
        [&](std::string const& number, std::string const& identifier, checksumItem const& item) {
            addRow(number, handleOf(*b.context, item), identifier, valueText(item));
        });
}

pxu_model::BuildOptions buildOptions(ModelOptions const& o) {
    pxu_model::BuildOptions options;
    if (o.maxElements > 0) {
        options.maxElements = static_cast<std::size_t>(o.maxElements);
    }
    return options;
}

// Two lower-case hex digits per byte of text.
std::string hexOf(std::string_view text) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * text.size());
    for (char c : text) {
        auto const byte = static_cast<unsigned char>(c);
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// One item as a diff reads it again from a saved record (docs/MODEL_FORMAT.md: the items of
// --model --json): key is null for a nested item, which is matched by its description and
// object; digest is the key's at the top level and the view's below it.
void writeItemJson(JsonText& j, pxu_model::ItemView const& v, pxu_model::ItemKey const* key) {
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
    j.string(hexOf(v.head));
    j.key("description");
    j.string(v.description);
    j.key("object");
    j.string(v.object);
    j.key("value");
    j.string(v.value);
    if (v.arrayValue) {
        j.key("array");
        j.string(v.array);
    }
    if (v.nestedChecksum) {
        j.key("items");
        j.beginArray();
        for (pxu_model::ItemView const& inner : v.nested) {
            writeItemJson(j, inner, nullptr); // at most kMaxNesting deep
        }
        j.endArray();
    }
    j.endObject();
}

// The JSON document of a built model: its value, its structure form and its details in the one
// JSON form of a host array (json_text.hpp), each item as a diff needs it, and with debug lines
// its "<CSDBG>" lines.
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
    j.key("items");
    j.beginArray();
    for (std::size_t i = 0; i < b.checksum.keys.size(); ++i) {
        writeItemJson(j, b.checksum.views.at(i), &b.checksum.keys[i]);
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
        return modelJson(b, o.details);
    }
    PieceText out = std::move(b.lines);
    appendHead(out, v);
    if (o.details) {
        appendTable(out, b);
    }
    return out;
}

// The differing elements of a changed array that a diff shows; a count says how many more.
constexpr std::size_t kShownElements = 10;

// The value text of a view (numbers in the one double text, as --details prints them), an
// array's expression cut to an excerpt (its elements are explained below it).
std::string viewValue(pxu_model::ItemView const& v) {
    if (!v.arrayValue || v.array.size() <= 2 * kExcerptBytes) {
        return v.value;
    }
    return "array " + excerpt(v.array);
}

// "'EvaluatedValueForParam:K' of block g"
std::string itemName(pxu_model::ItemView const& v) {
    return "'" + v.description + "' of " + v.object;
}

// The escape sequences a diff's lines start and end with: none, or on a terminal (or when asked)
// one colour per kind of line.
struct DiffColors {
    bool on = false;
    char const* start(pxu_model::DiffEntry::Kind kind) const {
        if (!on) {
            return "";
        }
        switch (kind) {
        case pxu_model::DiffEntry::kChanged:
            return "\033[33m";
        case pxu_model::DiffEntry::kRemoved:
            return "\033[31m";
        case pxu_model::DiffEntry::kAdded:
            return "\033[32m";
        case pxu_model::DiffEntry::kMoved:
            break;
        }
        return "\033[36m";
    }
    char const* end() const { return on ? "\033[0m" : ""; }
};

// --color: always, never, or (auto, the default) when standard output is a terminal and NO_COLOR
// is not set; so never into a pipe or a file unless asked.
DiffColors colorsFor(std::string const& color) {
    DiffColors c;
    if (color == "always") {
        c.on = true;
    } else if (color != "never") {
        char const* const noColor = std::getenv("NO_COLOR");
        c.on = isatty(STDOUT_FILENO) != 0 && (noColor == nullptr || *noColor == '\0');
    }
    return c;
}

using ViewAt = std::function<pxu_model::ItemView const&(std::size_t)>;

// One line of a diff: what happened to an item, where it stands on each side (item numbers from
// 1, a path through nested checksums), its views (null on the side it is missing from) and, for
// a changed array, its differing elements.
struct Change {
    pxu_model::DiffEntry::Kind kind;
    std::vector<std::size_t> pathA;
    std::vector<std::size_t> pathB;
    pxu_model::ItemView const* a = nullptr;
    pxu_model::ItemView const* b = nullptr;
    ArrayDiff elements;
};

std::string pathText(std::vector<std::size_t> const& path) {
    std::string out;
    for (std::size_t p : path) {
        out += (out.empty() ? "" : " > ") + std::to_string(p);
    }
    return out;
}

// The changes of a diff of two item sequences in order, and under a changed nested checksum the
// changes of the diff of its items (their paths one longer). Equal nested checksums and arrays
// are never opened: only changed items are.
void collectChanges(std::vector<pxu_model::DiffEntry> const& entries, ViewAt const& viewA,
                    ViewAt const& viewB, std::vector<std::size_t> const& pathA,
                    std::vector<std::size_t> const& pathB, std::vector<Change>& out) {
    for (auto const& e : entries) {
        Change c;
        c.kind = e.kind;
        if (e.kind != pxu_model::DiffEntry::kAdded) {
            c.pathA = pathA;
            c.pathA.push_back(e.a + 1);
            c.a = &viewA(e.a);
        }
        if (e.kind != pxu_model::DiffEntry::kRemoved) {
            c.pathB = pathB;
            c.pathB.push_back(e.b + 1);
            c.b = &viewB(e.b);
        }
        bool const changed = e.kind == pxu_model::DiffEntry::kChanged;
        if (changed && c.a->arrayValue && c.b->arrayValue) {
            c.elements = diffArrays(c.a->arrayValue.get(), c.b->arrayValue.get(), kShownElements);
        }
        out.push_back(std::move(c));
        Change const& last = out.back();
        if (changed && last.a->nestedChecksum && last.b->nestedChecksum) {
            pxu_model::ItemView const& a = *last.a;
            pxu_model::ItemView const& b = *last.b;
            std::vector<std::size_t> const innerA = last.pathA;
            std::vector<std::size_t> const innerB = last.pathB;
            collectChanges(
                pxu_model::diffItems(a.nested, b.nested),
                [&a](std::size_t i) -> pxu_model::ItemView const& { return a.nested.at(i); },
                [&b](std::size_t i) -> pxu_model::ItemView const& { return b.nested.at(i); },
                innerA, innerB, out);
        }
    }
}

// The text lines of the changes, indented two spaces per level of nesting.
void writeChanges(std::ostream& out, std::vector<Change> const& changes, std::string const& na,
                  std::string const& nb, DiffColors const& colors) {
    for (Change const& c : changes) {
        std::string const indent(2 * ((c.pathA.empty() ? c.pathB.size() : c.pathA.size()) - 1),
                                 ' ');
        out << indent << colors.start(c.kind);
        switch (c.kind) {
        case pxu_model::DiffEntry::kChanged:
            out << "changed: " << na << " item " << pathText(c.pathA) << ": " << itemName(*c.a)
                << ": " << viewValue(*c.a) << " -> " << viewValue(*c.b) << " (" << nb << " item "
                << pathText(c.pathB) << ")";
            break;
        case pxu_model::DiffEntry::kRemoved:
            out << "removed: " << na << " item " << pathText(c.pathA) << ": " << itemName(*c.a)
                << ": " << viewValue(*c.a);
            break;
        case pxu_model::DiffEntry::kAdded:
            out << "added:   " << nb << " item " << pathText(c.pathB) << ": " << itemName(*c.b)
                << ": " << viewValue(*c.b);
            break;
        case pxu_model::DiffEntry::kMoved:
            out << "moved:   " << na << " item " << pathText(c.pathA) << " -> " << nb << " item "
                << pathText(c.pathB) << ": " << itemName(*c.a) << ": " << viewValue(*c.a);
            break;
        }
        out << colors.end() << '\n';
        for (ElementChange const& e : c.elements.shown) {
            out << indent << "  " << (e.path.empty() ? "the array" : e.path) << ": " << e.before
                << " -> " << e.after << '\n';
        }
        if (c.elements.more > 0) {
            out << indent << "  and " << c.elements.more << " more element"
                << (c.elements.more == 1 ? "" : "s") << " differ\n";
        }
    }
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

// Each change as a JSON object into the list j has open (docs/MODEL_FORMAT.md: the diff as
// JSON).
void writeChangesJson(JsonText& j, std::vector<Change> const& changes) {
    static char const* const kKinds[] = {"changed", "removed", "added", "moved"};
    auto path = [&j](std::vector<std::size_t> const& p) {
        if (p.empty()) {
            j.null();
            return;
        }
        j.beginArray();
        for (std::size_t n : p) {
            j.number(static_cast<std::uint64_t>(n));
        }
        j.endArray();
    };
    auto value = [&j](pxu_model::ItemView const* v) {
        if (v == nullptr) {
            j.null();
        } else {
            j.string(viewValue(*v));
        }
    };
    for (Change const& c : changes) {
        pxu_model::ItemView const& v = c.a != nullptr ? *c.a : *c.b;
        j.beginObject();
        j.key("kind");
        j.string(kKinds[c.kind]);
        j.key("a");
        path(c.pathA);
        j.key("b");
        path(c.pathB);
        j.key("description");
        j.string(v.description);
        j.key("object");
        j.string(v.object);
        j.key("before");
        value(c.a);
        j.key("after");
        value(c.b);
        if (!c.elements.shown.empty()) {
            j.key("elements");
            j.beginArray();
            for (ElementChange const& e : c.elements.shown) {
                j.beginObject();
                j.key("path");
                j.string(e.path);
                j.key("before");
                j.string(e.before);
                j.key("after");
                j.string(e.after);
                j.endObject();
            }
            j.endArray();
            j.key("moreElements");
            j.number(static_cast<std::uint64_t>(c.elements.more));
        }
        j.endObject();
    }
}

// "checksums differ" and why, in a few words: the unique flags first (a unique value equals no
// other value, not even one of the same words), then the words.
std::string verdict(pxChecksumInfoValue const& a, pxChecksumInfoValue const& b, bool equal) {
    if (equal) {
        return "checksums are equal";
    }
    if (a.getValue() == b.getValue()) {
        return a.isUnique() && b.isUnique()
                   ? "checksums differ (equal words, but both are unique: a unique value equals "
                     "no other)"
                   : "checksums differ (equal words, but one is unique: a unique value equals "
                     "no other)";
    }
    return "checksums differ";
}

// The JSON document of a diff up to its "changes" list, which it leaves open
// (docs/MODEL_FORMAT.md).
void beginDiffJson(JsonText& j, Built const& a, Built const& b, std::string const& na,
                   std::string const& nb, std::size_t const (&counts)[4],
                   pxu_model::Parting const& part, pxu_model::ItemView const* partA,
                   pxu_model::ItemView const* partB) {
    pxChecksumInfoValue const& ca = *a.checksum.value;
    pxChecksumInfoValue const& cb = *b.checksum.value;
    auto side = [&j](char const* name, std::string const& file, Built const& m) {
        j.key(name);
        j.beginObject();
        j.key("file");
        j.string(file);
        j.key("checksum");
        j.string(m.checksum.value->getValue().toString());
        j.key("isUnique");
        j.boolean(m.checksum.value->isUnique());
        j.key("items");
        j.number(static_cast<std::uint64_t>(m.checksum.keys.size()));
        j.endObject();
    };
    j.beginObject();
    side("a", na, a);
    side("b", nb, b);
    j.key("equal");
    j.boolean(ca.isEqualTo(&cb));
    j.key("counts");
    j.beginObject();
    static char const* const kKinds[] = {"changed", "removed", "added", "moved"};
    for (int k : {0, 2, 1, 3}) {
        j.key(kKinds[k]);
        j.number(static_cast<std::uint64_t>(counts[k]));
    }
    j.endObject();
    bool const sameWords = ca.getValue() == cb.getValue();
    j.key("bytesEqual");
    j.boolean(sameWords);
    j.key("renamed");
    j.boolean(sameWords && counts[0] + counts[1] + counts[2] + counts[3] > 0);
    j.key("parting");
    if (!part.parts) {
        j.null();
    } else {
        auto at = [&j](std::size_t p, pxu_model::ItemView const* v) {
            if (v == nullptr) {
                j.null(); // the end of that stream
                return;
            }
            j.beginObject();
            j.key("item");
            j.number(static_cast<std::uint64_t>(p + 1));
            j.key("description");
            j.string(v->description);
            j.key("object");
            j.string(v->object);
            j.endObject();
        };
        j.beginObject();
        j.key("byte");
        j.number(static_cast<std::uint64_t>(part.byte));
        j.key("exact");
        j.boolean(part.exact);
        j.key("a");
        at(part.a, partA);
        j.key("b");
        at(part.b, partB);
        j.endObject();
    }
    j.key("changes");
    j.beginArray();
}

// The items shown of a diff are made again from their text a batch of entries at a time, so
// that a diff of millions of changed items keeps only a batch of views (and their arrays).
constexpr std::size_t kViewBatch = 4096;

// The diff output (text, or with --json one JSON document) and whether the checksums are equal.
// Both models are built with item keys only; the texts of the items that are shown are made
// afterwards from their own text. The output is built whole before anything is printed.
std::pair<PieceText, bool> runDiff(ModelOptions const& o) {
    pxu_model::BuildOptions options = buildOptions(o);
    options.keys = true;
    std::string const& na = o.diff[0];
    std::string const& nb = o.diff[1];
    PieceText text;
    bool equal = false;
    try {
        Built const a = build(na, options);
        Built const b = build(nb, options);
        std::vector<pxu_model::DiffEntry> const entries =
            pxu_model::diffItems(a.checksum.keys, b.checksum.keys);
        pxChecksumInfoValue const& ca = *a.checksum.value;
        pxChecksumInfoValue const& cb = *b.checksum.value;
        std::size_t const itemsA = a.checksum.keys.size();
        std::size_t const itemsB = b.checksum.keys.size();
        // Equal words are equal byte streams; the walk that finds where they part is made only
        // when they do.
        pxu_model::Parting part;
        if (ca.getValue() != cb.getValue()) {
            part = pxu_model::firstParting(a, b);
        }
        std::map<std::size_t, pxu_model::ItemView> const partA =
            part.parts && part.a < itemsA ? viewsAt(a, {part.a})
                                          : std::map<std::size_t, pxu_model::ItemView>();
        std::map<std::size_t, pxu_model::ItemView> const partB =
            part.parts && part.b < itemsB ? viewsAt(b, {part.b})
                                          : std::map<std::size_t, pxu_model::ItemView>();
        equal = ca.isEqualTo(&cb);
        std::size_t counts[4] = {0, 0, 0, 0};
        for (auto const& e : entries) {
            ++counts[e.kind];
        }

        OutputText document; // with --json: the whole document
        JsonText j(document);
        if (o.json) {
            beginDiffJson(j, a, b, na, nb, counts, part,
                          partA.empty() ? nullptr : &partA.begin()->second,
                          partB.empty() ? nullptr : &partB.begin()->second);
        } else {
            OutputText head;
            head << na << ": " << ca.getValue().toString() << (ca.isUnique() ? " unique" : "")
                 << '\n';
            head << nb << ": " << cb.getValue().toString() << (cb.isUnique() ? " unique" : "")
                 << '\n';
            head << verdict(ca, cb, equal) << ": " << counts[0] << " changed, " << counts[2]
                 << " added, " << counts[1] << " removed, " << counts[3] << " moved (" << itemsA
                 << " and " << itemsB << " items)\n";
            if (ca.isUnique() != cb.isUnique()) {
                head << "unique: " << (ca.isUnique() ? na : nb) << " is unique and "
                     << (ca.isUnique() ? nb : na)
                     << " is not (a blocker of level 0 or 1 makes a checksum unique; the blocker "
                        "items that differ are listed below)\n";
            }
            text.append(head.str());
        }
        DiffColors const colors = colorsFor(o.color);
        for (std::size_t start = 0; start < entries.size(); start += kViewBatch) {
            std::vector<pxu_model::DiffEntry> const batch(
                entries.begin() + static_cast<long>(start),
                entries.begin() + static_cast<long>(std::min(entries.size(), start + kViewBatch)));
            std::set<std::size_t> wantA;
            std::set<std::size_t> wantB;
            for (auto const& e : batch) {
                if (e.kind != pxu_model::DiffEntry::kAdded) {
                    wantA.insert(e.a);
                }
                if (e.kind != pxu_model::DiffEntry::kRemoved) {
                    wantB.insert(e.b);
                }
            }
            std::map<std::size_t, pxu_model::ItemView> const va = viewsAt(a, wantA);
            std::map<std::size_t, pxu_model::ItemView> const vb = viewsAt(b, wantB);
            ViewAt const viewA = [&](std::size_t i) -> pxu_model::ItemView const& {
                return va.at(i);
            };
            ViewAt const viewB = [&](std::size_t i) -> pxu_model::ItemView const& {
                return vb.at(i);
            };
            std::vector<Change> changes;
            collectChanges(batch, viewA, viewB, {}, {}, changes);
            if (o.json) {
                writeChangesJson(j, changes);
            } else {
                OutputText lines;
                writeChanges(lines, changes, na, nb, colors);
                text.append(lines.str());
            }
        }
        if (o.json) {
            j.endArray();
            j.endObject();
            document << '\n';
            text.append(document.str());
            return {std::move(text), equal};
        }
        OutputText tail;
        if (ca.getValue() == cb.getValue()) {
            tail << (entries.empty() ? "the byte streams are equal item by item\n"
                                     : "the byte streams are equal: the items that differ were "
                                       "renamed (other descriptions or objects, the same bytes)\n");
        } else if (part.parts) {
            auto side = [&](std::string const& name, std::size_t at,
                            std::map<std::size_t, pxu_model::ItemView> const& views) {
                return views.empty() ? "the end of " + name
                                     : name + " item " + std::to_string(at + 1) + " " +
                                           itemName(views.begin()->second);
            };
            tail << "the byte streams part at byte " << part.byte << (part.exact ? "" : " or later")
                 << ": " << side(na, part.a, partA) << " / " << side(nb, part.b, partB) << '\n';
        }
        text.append(tail.str());
    } catch (pxu_model::ModelError const& e) {
        throw UsageError(e.what());
    } catch (fl::except::IException const& e) {
        throw UsageError(e.what());
    }
    return {std::move(text), equal};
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
                 "With --model --details: print the '<CSDBG>' lines of arrays whole (else a "
                 "line is cut at " +
                     std::to_string(kDebugLineBytes) + " bytes)");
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
