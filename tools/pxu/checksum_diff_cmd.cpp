// pxu checksum --diff: explains which items make two model checksums differ, item by item and
// down to nested items and array elements, as text (coloured on a terminal) or one JSON document.
#include "checksum_diff_cmd.hpp"

#include "array_diff.hpp"
#include "command.hpp"
#include "json_text.hpp"

#include "px_utility/model/array_values.hpp"
#include "px_utility/model/model_diff.hpp"
#include "px_utility/model/number_text.hpp"

#include "fl/except.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pxu_tool {

namespace {

// The differing elements of a changed array that a diff shows; a count says how many more.
constexpr std::size_t kShownElements = 10;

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
    // A changed array whose elements are not known from a side: a saved record kept it by class
    // and size alone, or made again from a model file alone it was not the item's.
    bool shapeOnlyA = false;
    bool shapeOnlyB = false;
    // A changed nested checksum whose items are not known from a side (made again from a model
    // file alone, its value was not the item's): its items are diffed from neither.
    bool itemsUnknownA = false;
    bool itemsUnknownB = false;
};

bool isArray(pxu_model::ItemView const& v) {
    return v.arrayValue || !v.arrayShape.empty() || (v.valueUnknown && !v.nestedChecksum);
}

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
        } else if (changed && isArray(*c.a) && isArray(*c.b)) {
            c.shapeOnlyA = !c.a->arrayValue;
            c.shapeOnlyB = !c.b->arrayValue;
        } else if (changed && c.a->nestedChecksum && c.b->nestedChecksum) {
            c.itemsUnknownA = c.a->valueUnknown;
            c.itemsUnknownB = c.b->valueUnknown;
        }
        out.push_back(std::move(c));
        Change const& last = out.back();
        if (changed && last.a->nestedChecksum && last.b->nestedChecksum && !last.itemsUnknownA &&
            !last.itemsUnknownB) {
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
        for (auto const& [shapeOnly, name, v] :
             {std::tuple(c.shapeOnlyA, &na, c.a), std::tuple(c.shapeOnlyB, &nb, c.b)}) {
            if (shapeOnly) {
                if (v->valueUnknown) {
                    out << indent << "  the elements: not known from " << *name
                        << " (its expression reads what earlier items set)\n";
                } else {
                    out << indent << "  the elements: not in the record " << *name << " (it keeps "
                        << v->arrayShape << " alone)\n";
                }
            }
        }
        for (auto const& [unknown, name] :
             {std::pair(c.itemsUnknownA, &na), std::pair(c.itemsUnknownB, &nb)}) {
            if (unknown) {
                out << indent << "  the items: not known from " << *name
                    << " (its expressions read what earlier items set)\n";
            }
        }
    }
}

// The views of some items of a model, found by position.
struct Views {
    std::vector<std::size_t> positions; // ascending, each once
    std::vector<pxu_model::ItemView> views;
    pxu_model::ItemView const& at(std::size_t p) const {
        auto const it = std::lower_bound(positions.begin(), positions.end(), p);
        if (it == positions.end() || *it != p) {
            throw std::out_of_range("no view of that item");
        }
        return views[static_cast<std::size_t>(it - positions.begin())];
    }
    bool empty() const noexcept { return views.empty(); }
};

// The views of the items of m at the given positions, found by position afterwards (each
// asked for once, in ascending order).
Views viewsAt(pxu_model::ItemSource const& m, std::vector<std::size_t> positions) {
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    Views out;
    out.views = m.views(positions);
    out.positions = std::move(positions);
    return out;
}

// Each change as a JSON object into the list j has open (docs/MODEL_FORMAT.md: the diff as
// JSON).
void writeChangesJson(JsonText& j, std::vector<Change> const& changes, std::string const& na,
                      std::string const& nb) {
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
        auto notIn = [&](char const* key, bool inA, bool inB) {
            if (!inA && !inB) {
                return;
            }
            j.key(key);
            j.beginArray();
            for (auto const& [in, name] : {std::pair(inA, &na), std::pair(inB, &nb)}) {
                if (in) {
                    j.string(*name);
                }
            }
            j.endArray();
        };
        notIn("elementsNotIn", c.shapeOnlyA, c.shapeOnlyB);
        notIn("itemsNotIn", c.itemsUnknownA, c.itemsUnknownB);
        j.endObject();
    }
}

// "checksums differ" and why, in a few words: the unique flags first (a unique value equals no
// other value, not even one of the same words), then the words.
std::string verdict(pxu_model::ItemSource const& a, pxu_model::ItemSource const& b, bool equal) {
    if (equal) {
        return "checksums are equal";
    }
    if (a.checksum() == b.checksum()) {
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
void beginDiffJson(JsonText& j, pxu_model::ItemSource const& a, pxu_model::ItemSource const& b,
                   bool equal, std::string const& na, std::string const& nb,
                   std::size_t const (&counts)[4], pxu_model::Parting const& part,
                   pxu_model::ItemView const* partA, pxu_model::ItemView const* partB) {
    auto side = [&j](char const* name, std::string const& file, pxu_model::ItemSource const& m) {
        j.key(name);
        j.beginObject();
        j.key("file");
        j.string(file);
        j.key("checksum");
        j.string(m.checksum().toString());
        j.key("isUnique");
        j.boolean(m.isUnique());
        j.key("items");
        j.number(static_cast<std::uint64_t>(m.keys().size()));
        j.endObject();
    };
    j.beginObject();
    side("a", na, a);
    side("b", nb, b);
    j.key("equal");
    j.boolean(equal);
    j.key("counts");
    j.beginObject();
    static char const* const kKinds[] = {"changed", "removed", "added", "moved"};
    for (int k : {0, 2, 1, 3}) {
        j.key(kKinds[k]);
        j.number(static_cast<std::uint64_t>(counts[k]));
    }
    j.endObject();
    bool const sameWords = a.checksum() == b.checksum();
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

} // namespace

std::pair<PieceText, bool> runDiff(ModelOptions const& o) {
    pxu_model::BuildOptions options = buildOptions(o);
    std::string const& na = o.diff[0];
    std::string const& nb = o.diff[1];
    PieceText text;
    bool equal = false;
    try {
        // The second model takes the values of the first's array expressions it holds too;
        // nothing reads them once it is built.
        auto arrays = std::make_unique<pxu_model::ArrayValues>();
        options.keepArrays = arrays.get();
        std::unique_ptr<pxu_model::ItemSource> const sourceA = openDiffInput(na, options);
        options.keepArrays = nullptr;
        options.reuseArrays = arrays.get();
        std::unique_ptr<pxu_model::ItemSource> const sourceB = openDiffInput(nb, options);
        options.reuseArrays = nullptr;
        arrays.reset();
        pxu_model::ItemSource const& a = *sourceA;
        pxu_model::ItemSource const& b = *sourceB;
        std::vector<pxu_model::DiffEntry> const entries = pxu_model::diffItems(a.keys(), b.keys());
        std::size_t const itemsA = a.keys().size();
        std::size_t const itemsB = b.keys().size();
        // Equal words are equal byte streams; the walk that finds where they part is made only
        // when they do.
        pxu_model::Parting part;
        if (a.checksum() != b.checksum()) {
            part = pxu_model::firstParting(a, b);
        }
        Views const partA = part.parts && part.a < itemsA ? viewsAt(a, {part.a}) : Views();
        Views const partB = part.parts && part.b < itemsB ? viewsAt(b, {part.b}) : Views();
        // As pxChecksumInfoValue::isEqualTo: a unique value equals no other.
        equal = a.checksum() == b.checksum() && !a.isUnique() && !b.isUnique();
        std::size_t counts[4] = {0, 0, 0, 0};
        for (auto const& e : entries) {
            ++counts[e.kind];
        }

        OutputText document; // with --json: the whole document
        JsonText j(document);
        if (o.json) {
            beginDiffJson(j, a, b, equal, na, nb, counts, part,
                          partA.empty() ? nullptr : &partA.views.front(),
                          partB.empty() ? nullptr : &partB.views.front());
        } else {
            OutputText head;
            head << na << ": " << a.checksum().toString() << (a.isUnique() ? " unique" : "")
                 << '\n';
            head << nb << ": " << b.checksum().toString() << (b.isUnique() ? " unique" : "")
                 << '\n';
            head << verdict(a, b, equal) << ": " << counts[0] << " changed, " << counts[2]
                 << " added, " << counts[1] << " removed, " << counts[3] << " moved (" << itemsA
                 << " and " << itemsB << " items)\n";
            if (a.isUnique() != b.isUnique()) {
                head << "unique: " << (a.isUnique() ? na : nb) << " is unique and "
                     << (a.isUnique() ? nb : na)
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
            std::vector<std::size_t> wantA;
            std::vector<std::size_t> wantB;
            for (auto const& e : batch) {
                if (e.kind != pxu_model::DiffEntry::kAdded) {
                    wantA.push_back(e.a);
                }
                if (e.kind != pxu_model::DiffEntry::kRemoved) {
                    wantB.push_back(e.b);
                }
            }
            Views const va = viewsAt(a, std::move(wantA));
            Views const vb = viewsAt(b, std::move(wantB));
            ViewAt const viewA = [&](std::size_t i) -> pxu_model::ItemView const& {
                return va.at(i);
            };
            ViewAt const viewB = [&](std::size_t i) -> pxu_model::ItemView const& {
                return vb.at(i);
            };
            std::vector<Change> changes;
            collectChanges(batch, viewA, viewB, {}, {}, changes);
            if (o.json) {
                writeChangesJson(j, changes, na, nb);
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
        if (a.checksum() == b.checksum()) {
            tail << (entries.empty() ? "the byte streams are equal item by item\n"
                                     : "the byte streams are equal: the items that differ were "
                                       "renamed (other descriptions or objects, the same bytes)\n");
        } else if (part.parts) {
            auto side = [&](std::string const& name, std::size_t at, Views const& views) {
                return views.empty() ? "the end of " + name
                                     : name + " item " + std::to_string(at + 1) + " " +
                                           itemName(views.views.front());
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

} // namespace pxu_tool
