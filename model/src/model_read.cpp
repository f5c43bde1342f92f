// Reference model: reading a JSON model as a stream. The outer cursor walks the root object and
// its lists; each list element is parsed whole by the element parser (a simdjson DOM parser
// reused for every element, so its memory is that of the largest element, not of the file) and
// its item fed to the builder at once, so nothing of an item is kept once it is fed. A second
// parser reads the next short element ahead, so that the id table slot it needs is prefetched.
#include "model_read.hpp"
#include "builder.hpp"
#include "description_hint.hpp"
#include "id_table.hpp"
#include "json_cursor.hpp"
#include "padded_text.hpp"
#include "text_place.hpp"

#include "px_utility/model/hex_bytes.hpp"
#include "px_utility/model/item_source.hpp"
#include "px_utility/model/model_file.hpp"

#include "pxsv/conversion.hpp"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>
#include <unordered_map> // the description and blocker tables
#include <utility>

namespace pxu_model {

// What a model built with keys keeps for itemViews: its text, the ids of its objects and the
// element bound it was built under (its views are made under it too).
class ModelSource {
public:
    PaddedText text;
    IdTable ids;
    std::size_t maxElements = kDefaultMaxModelElements;
};

std::string placeholders(char const* format) {
    std::string kinds;
    for (char const* p = format; *p != 0; ++p) {
        if (*p == '%' && p[1] != 0) {
            ++p;
            if (*p == 's' || *p == 'd') {
                kinds += *p;
            }
        }
    }
    return kinds;
}

namespace {

namespace sj = simdjson::dom;
using Type = sj::element_type;
using simdjson::error_code;

static_assert(PaddedText::kPadding >= simdjson::SIMDJSON_PADDING);

// Index of key in names, or -1.
template <std::size_t N>
int keyIndex(std::string_view key, std::array<std::string_view, N> const& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == key) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The description entries by their text, built once.
std::unordered_map<std::string_view, int> const& descriptionsByText() {
    static std::unordered_map<std::string_view, int> const table = [] {
        std::unordered_map<std::string_view, int> t;
        for (int k = pxChecksumInfoRec::kDescriptionCount - 1; k >= 0; --k) {
            t[pxChecksumInfoRec::descriptionFormat(k)] = k; // the first of equal texts wins
        }
        return t;
    }();
    return table;
}

// The placeholders of every description entry, built once.
std::array<std::string, pxChecksumInfoRec::kDescriptionCount> const& placeholderTable() {
    static std::array<std::string, pxChecksumInfoRec::kDescriptionCount> const table = [] {
        std::array<std::string, pxChecksumInfoRec::kDescriptionCount> t;
        for (int k = 0; k < pxChecksumInfoRec::kDescriptionCount; ++k) {
            t[static_cast<std::size_t>(k)] = placeholders(pxChecksumInfoRec::descriptionFormat(k));
        }
        return t;
    }();
    return table;
}

// The blocker types by their message key, built once.
std::unordered_map<std::string_view, int> const& blockersByKey() {
    static std::unordered_map<std::string_view, int> const table = [] {
        std::unordered_map<std::string_view, int> t;
        for (int k = 30; k >= 0; --k) {
            if (char const* key = pxGetReuseBlockerKey(static_cast<pxReuseBlockerType>(k))) {
                t[key] = k;
            }
        }
        return t;
    }();
    return table;
}

constexpr std::array<std::string_view, 6> kTopKeys = {
    "system", "blocks", "ports", "compiledDiagrams", "callGraphNodes", "items"};
enum TopKey { kSystem, kBlocks, kPorts, kDiagrams, kNodes, kItems };

constexpr std::array<std::string_view, 12> kItemKeys = {
    "description", "args",  "object",   "double",  "text",  "wtext",
    "bytes",       "array", "checksum", "blocker", "block", "node"};
enum ItemKey {
    kDescription,
    kArgs,
    kObject,
    kDouble,
    kText,
    kWide,
    kBytes,
    kArrayKey,
    kChecksumKey,
    kBlockerKey,
    kBlockKey,
    kNodeKey
};

constexpr std::array<std::string_view, 2> kChecksumKeys = {"system", "items"};

// An argument as read, checked against the description's placeholders once both are known.
struct RawArg {
    enum Kind { kText, kInt, kOther } kind = kOther;
    std::string_view text;
    int number = 0;
};

// Where an object entry or an item is, named only when something fails.
struct Place {
    char const* list = nullptr; // an object list's entry; null: an item (or the model)
    std::size_t entry = 0;
};

class Reader {
public:
    // maxBytes: a longer text is refused (0: no limit).
    // The objects' ids go to ids (kept by the caller: a diff reads items again with them).
    Reader(PaddedText& source, IdTable& ids, std::string const& name, Model& model,
           Builder& builder, std::size_t maxBytes = 0)
        : source_(source), text_(source.text()), name_(name), model_(model), builder_(builder),
          maxBytes_(maxBytes), ids_(ids), specs_(kMaxNesting + 1) {}

    std::unique_ptr<pxChecksumInfoValue> read();

    // Reads the top-level items at the offsets again, in order, and feeds them to the builder
    // (whose innermost record is open), the objects of the model in the ids they were read
    // with. Each short item is parsed while the one before it is fed, and its id's slot
    // prefetched then (as eachElement does): the items of a large diff lie far apart, and their
    // ids with them.
    void readItemsAt(std::vector<std::size_t> const& offsets) {
        auto range = [&](std::size_t offset) {
            JsonCursor c(text_, kMaxJsonDepth);
            c.seek(offset);
            std::size_t const start = c.skipValue(2);
            return std::make_pair(start, c.offset());
        };
        int current = 0;     // the parser holding the item being fed
        bool parsed = false; // doc holds the item, parsed ahead
        std::size_t start = 0;
        sj::element doc;
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            if (!parsed) {
                std::size_t end = 0;
                std::tie(start, end) = range(offsets[i]);
                doc = element(start, end, parsers_[current]);
            }
            parsed = false;
            std::size_t nextStart = 0;
            sj::element next;
            if (i + 1 < offsets.size()) {
                auto const [from, to] = range(offsets[i + 1]);
                if (to - from <= kShortElement) {
                    next = element(from, to, parsers_[current ^ 1]);
                    prefetchId(next, kItemKeys[kObject], kItemKeys[kBlockKey]);
                    nextStart = from;
                    parsed = true;
                }
            }
            elementStart_ = start;
            positions_.assign(1, 1);
            readItem(got(doc.get_object()), 0, start);
            if (parsed) {
                current ^= 1;
                doc = next;
                start = nextStart;
            }
        }
    }

private:
    // ---- Failures (texts built only here)

    [[noreturn]] void fail(std::string const& what) const { throw ModelError(name_ + ": " + what); }
    [[noreturn]] void failJsonAt(std::size_t offset, std::string const& what) const {
        throw ModelError(name_ + ":" + lineColumn(text_, offset) + ": bad JSON: " + what);
    }
    std::string placeText(Place const& place) const {
        if (place.list != nullptr) {
            return std::string(place.list) + " entry " + std::to_string(place.entry);
        }
        if (positions_.empty()) {
            return "the model";
        }
        std::string out;
        for (std::size_t p : positions_) {
            out += (out.empty() ? "item " : " > item ") + std::to_string(p);
        }
        return out;
    }
    [[noreturn]] void failAt(Place const& place, std::string const& what) const {
        fail(placeText(place) + ": " + what);
    }
    // An element parser error: exhausted memory as itself, anything else at the start of the
    // element (a list entry, an item, the system) it was found in.
    [[noreturn]] void failJson(error_code e) const {
        if (e == simdjson::MEMALLOC) {
            throw std::bad_alloc();
        }
        failJsonAt(elementStart_, simdjson::error_message(e));
    }
    template <class T> T got(simdjson::simdjson_result<T>&& r) {
        T value{};
        if (error_code const e = std::move(r).get(value)) {
            failJson(e);
        }
        return value;
    }

    // ---- Elements

    // Parses the element at [start, end) of the text (valid until the next one is parsed). The
    // text's padding lets the parser read past the element's end without a copy.
    sj::element element(std::size_t start, std::size_t end, sj::parser& parser) {
        elementStart_ = start;
        return got(parser.parse(text_.data() + start, end - start, false));
    }
    sj::element element(std::size_t start, std::size_t end) {
        return element(start, end, parsers_[0]);
    }

    // Calls each(doc, start, index) for the elements of the list the cursor is in (past its
    // '['), index counting from 1, up to and past its ']'. Each short element is parsed while
    // the one before it is fed, and ahead(doc) called with it then, so that what feeding it
    // will look up can be on its way into the cache. The look-ahead reports nothing: what it
    // finds wrong is found again, in order, when its element is fed.
    template <class Ahead, class Each> void eachElement(JsonCursor& c, Ahead&& ahead, Each&& each) {
        if (c.take(']')) {
            return;
        }
        int current = 0; // the parser holding the element being fed
        std::size_t start = c.skipValue(2);
        sj::element doc = element(start, c.offset(), parsers_[current]);
        for (std::size_t index = 1;; ++index) {
            std::size_t nextStart = 0;
            std::size_t nextEnd = 0;
            sj::element next;
            JsonCursor probe = c;
            if (probe.take(',')) {
                try {
                    nextStart = probe.skipValue(2);
                    nextEnd = probe.offset();
                } catch (JsonSyntaxError const&) {
                    nextEnd = 0;
                }
                error_code e = simdjson::UNINITIALIZED;
                if (nextEnd != 0 && nextEnd - nextStart <= kShortElement) {
                    e = parsers_[current ^ 1]
                            .parse(text_.data() + nextStart, nextEnd - nextStart, false)
                            .get(next);
                }
                if (e == simdjson::MEMALLOC) {
                    throw std::bad_alloc(); // the parser is not fit to be used again
                }
                if (e == simdjson::SUCCESS) {
                    ahead(next);
                } else {
                    nextEnd = 0;
                }
            }
            each(doc, start, index);
            source_.release(c.offset());
            if (!c.take(',')) {
                c.expect(']', "',' or ']'");
                return;
            }
            if (nextEnd != 0) {
                current ^= 1;
                c.seek(nextEnd);
                start = nextStart;
                elementStart_ = start;
                doc = next;
            } else {
                start = c.skipValue(2);
                doc = element(start, c.offset(), parsers_[current]);
            }
        }
    }

    // Prefetches the id table's slot for the text of doc's first member named key or other.
    void prefetchId(sj::element doc, std::string_view key,
                    std::string_view other = {}) const noexcept {
        sj::object o;
        if (doc.get_object().get(o) != simdjson::SUCCESS) {
            return;
        }
        for (sj::key_value_pair field : o) {
            std::string_view id;
            if ((field.key == key || (!other.empty() && field.key == other)) &&
                field.value.get_string().get(id) == simdjson::SUCCESS) {
                ids_.prefetch(id);
                return;
            }
        }
    }

    // Calls each(index, value) for every field of object in order, refusing unknown and repeated
    // keys (named with suffix after "unknown member \"key\"").
    template <std::size_t N, class Each>
    void eachField(sj::object object, std::array<std::string_view, N> const& names,
                   Place const& place, char const* suffix, Each&& each) {
        unsigned seen = 0;
        for (sj::key_value_pair field : object) {
            std::string_view const key = field.key;
            int const k = keyIndex(key, names);
            if (k < 0) {
                failAt(place, "unknown member \"" + std::string(key) + "\"" + suffix);
            }
            if ((seen & (1u << k)) != 0) {
                failAt(place, "\"" + std::string(key) + "\" is given twice");
            }
            seen |= 1u << k;
            each(k, field.value);
        }
    }

    std::string_view textOf(sj::element v, std::string_view key, Place const& place) {
        if (v.type() != Type::STRING) {
            failAt(place, "\"" + std::string(key) + "\" must be a text");
        }
        std::string_view const s = got(v.get_string());
        if (s.find('\0') != std::string_view::npos) {
            failAt(place, "\"" + std::string(key) + "\" holds a NUL character");
        }
        return s;
    }

    std::wstring wideOf(std::string_view utf8, Place const& place) const {
        try {
            return ConvertStdStringToUString(std::string(utf8), false).str();
        } catch (std::invalid_argument const&) {
            failAt(place, "text is not valid UTF-8");
        }
    }

    bool flagOf(sj::element v, std::string_view key, Place const& place) {
        if (v.type() != Type::BOOL) {
            failAt(place, "\"" + std::string(key) + "\" must be true or false");
        }
        return got(v.get_bool());
    }

    // An integer: true with value set when v is one within int's range; false for any other
    // value, and outOfRange set for an integer beyond it.
    bool intOf(sj::element v, int& value, bool* outOfRange = nullptr) {
        if (v.type() == Type::INT64) {
            std::int64_t const n = got(v.get_int64());
            if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max()) {
                value = static_cast<int>(n);
                return true;
            }
        }
        if (outOfRange != nullptr) {
            *outOfRange = v.type() == Type::INT64 || v.type() == Type::UINT64;
        }
        return false;
    }

    // ---- The top level

    void claim(std::string const& id, Place const& place, void const* object, char kind) {
        if (id.empty()) {
            failAt(place, "\"id\" must not be empty");
        }
        if (!ids_.insert(id, IdTable::Entry{kind, object})) {
            failAt(place, "the id \"" + id + "\" is used twice");
        }
    }

    template <class Each> void eachEntry(JsonCursor& c, char const* list, Each&& each) {
        if (c.peek() != '[') {
            fail(std::string("\"") + list + "\" must be a list");
        }
        c.take('[');
        eachElement(
            c, [&](sj::element next) { prefetchId(next, "id"); },
            [&](sj::element doc, std::size_t, std::size_t index) {
                Place const place{list, index};
                if (doc.type() != Type::OBJECT) {
                    failAt(place, "must be an object");
                }
                sj::object object = got(doc.get_object());
                each(object, place);
            });
    }

    void readBlock(sj::object o, Place const& place) {
        static constexpr std::array<std::string_view, 5> kKeys = {"id", "handle", "path", "name",
                                                                  "keepsBlockerRecords"};
        PXBlock& b = model_.blocks.emplace_back();
        std::string_view handle, path, name;
        bool hasId = false;
        eachField(o, kKeys, place, "", [&](int k, sj::element v) {
            switch (k) {
            case 0:
                b.id = textOf(v, kKeys[0], place);
                hasId = true;
                break;
            case 1:
                handle = textOf(v, kKeys[1], place);
                b.handle = wideOf(handle, place);
                break;
            case 2:
                path = textOf(v, kKeys[2], place);
                b.path = wideOf(path, place);
                break;
            case 3:
                name = textOf(v, kKeys[3], place);
                b.name = pxsvString(wideOf(name, place));
                break;
            default:
                b.keepsBlockerRecords = flagOf(v, kKeys[4], place);
                break;
            }
        });
        requireId(hasId, place);
        if (handle.empty() || path.empty()) {
            std::wstring const id = wideOf(b.id, place);
            if (handle.empty()) {
                b.handle = id;
            }
            if (path.empty()) {
                b.path = name.empty() ? id : b.name.str();
            }
        }
        // Without a name the block is named by its id, interned when the context is first asked.
        claim(b.id, place, &b, 'b');
    }

    void readPort(sj::object o, Place const& place) {
        static constexpr std::array<std::string_view, 6> kKeys = {"id",    "handle", "before",
                                                                  "after", "named",  "number"};
        pxPort& p = model_.ports.emplace_back();
        bool hasId = false;
        eachField(o, kKeys, place, "", [&](int k, sj::element v) {
            switch (k) {
            case 0:
                p.id = textOf(v, kKeys[0], place);
                hasId = true;
                break;
            case 1:
                p.handle = textOf(v, kKeys[1], place);
                break;
            case 2:
                p.before = wideOf(textOf(v, kKeys[2], place), place);
                break;
            case 3:
                p.after = wideOf(textOf(v, kKeys[3], place), place);
                break;
            case 4:
                p.named = flagOf(v, kKeys[4], place);
                break;
            default:
                if (!intOf(v, p.number)) {
                    failAt(place, "\"number\" must be a 32-bit integer");
                }
                break;
            }
        });
        requireId(hasId, place);
        if (p.handle.empty()) {
            p.handle = p.id;
        }
        claim(p.id, place, &p, 'p');
    }

    void readDiagram(sj::object o, Place const& place) {
        static constexpr std::array<std::string_view, 2> kKeys = {"id", "handle"};
        PXCompBD& c = model_.compiledDiagrams.emplace_back();
        bool hasId = false;
        eachField(o, kKeys, place, "", [&](int k, sj::element v) {
            (k == 0 ? c.id : c.handle) = textOf(v, kKeys[static_cast<std::size_t>(k)], place);
            hasId = hasId || k == 0;
        });
        requireId(hasId, place);
        if (c.handle.empty()) {
            c.handle = c.id;
        }
        claim(c.id, place, &c, 'c');
    }

    void readNode(sj::object o, Place const& place) {
        static constexpr std::array<std::string_view, 4> kKeys = {"id", "name", "handlesBlockers",
                                                                  "failWith"};
        PxFcnCallMgr::PxCallGraphNode& n = model_.callGraphNodes.emplace_back();
        std::string_view name;
        bool hasId = false;
        eachField(o, kKeys, place, "", [&](int k, sj::element v) {
            switch (k) {
            case 0:
                n.id = textOf(v, kKeys[0], place);
                hasId = true;
                break;
            case 1:
                name = textOf(v, kKeys[1], place);
                n.name = pxsvString(wideOf(name, place));
                break;
            case 2:
                n.handlesBlockers = flagOf(v, kKeys[2], place);
                break;
            default:
                n.failWith = textOf(v, kKeys[3], place);
                break;
            }
        });
        requireId(hasId, place);
        if (name.empty()) {
            n.name = pxsvString(wideOf(n.id, place));
        }
        claim(n.id, place, &n, 'n');
    }

    void requireId(bool hasId, Place const& place) const {
        if (!hasId) {
            failAt(place, "\"id\" is missing");
        }
    }

    // ---- Items

    void const* object(std::string_view id, char const* kinds, char* kind) const {
        IdTable::Entry const found = ids_.find(id);
        if (found.kind == 0 || std::strchr(kinds, found.kind) == nullptr) {
            std::string what = std::strchr(kinds, 'n') != nullptr ? "call-graph node"
                               : std::strlen(kinds) == 1          ? "block"
                                                         : "block, port or compiled diagram";
            failAt({}, "no " + what + " has the id \"" + std::string(id) + "\"");
        }
        *kind = found.kind;
        return found.object;
    }

    // The items of a list value (a top-level or a nested checksum's) fed to the builder's
    // innermost record.
    void readItems(sj::array items, int depth) {
        positions_.push_back(0);
        for (sj::element v : items) {
            ++positions_.back();
            if (v.type() != Type::OBJECT) {
                failAt({}, "must be an object");
            }
            sj::object o = got(v.get_object());
            readItem(o, depth);
        }
        positions_.pop_back();
    }

    void readItem(sj::object o, int depth, std::size_t offset = 0) {
        ItemSpec& s = specs_[static_cast<std::size_t>(depth)];
        s.clear();
        s.offset = offset;
        Place const here{};
        unsigned seen = 0;
        int firstOrder[2] = {-1, -1}; // the first two value keys in file order
        int blockerForeign = -1;      // the first key a blocker does not take
        int valueForeign = -1;        // the first key a value item does not take
        std::string_view objectId, blockId, nodeId, text;
        RawArg args[2]; // no entry takes more than two
        std::size_t argCount = 0;
        bool descriptionKnown = false;
        eachField(o, kItemKeys, here, "", [&](int k, sj::element v) {
            seen |= 1u << k;
            if (k != kBlockerKey && k != kBlockKey && k != kText && k != kNodeKey &&
                blockerForeign < 0) {
                blockerForeign = k;
            }
            if ((k == kBlockKey || k == kNodeKey) && valueForeign < 0) {
                valueForeign = k;
            }
            if (k >= kDouble && k <= kChecksumKey) {
                if (firstOrder[0] < 0) {
                    firstOrder[0] = k;
                } else if (firstOrder[1] < 0) {
                    firstOrder[1] = k;
                }
            }
            switch (k) {
            case kDescription:
                readDescription(v, s);
                descriptionKnown = true;
                break;
            case kArgs: {
                if (v.type() != Type::ARRAY) {
                    failAt(here, "\"args\" must be a list");
                }
                sj::array list = got(v.get_array());
                for (sj::element arg : list) {
                    if (argCount++ >= 2) {
                        continue; // counted for the message, not kept
                    }
                    RawArg& r = args[argCount - 1];
                    if (arg.type() == Type::STRING) {
                        r.text = got(arg.get_string());
                        r.kind = r.text.find('\0') == std::string_view::npos ? RawArg::kText
                                                                             : RawArg::kOther;
                    } else {
                        r.kind = intOf(arg, r.number) ? RawArg::kInt : RawArg::kOther;
                    }
                }
                break;
            }
            case kObject:
                objectId = textOf(v, kItemKeys[kObject], here);
                break;
            case kBlockKey:
                blockId = textOf(v, kItemKeys[kBlockKey], here);
                break;
            case kNodeKey:
                nodeId = textOf(v, kItemKeys[kNodeKey], here);
                break;
            case kDouble:
                s.kind = ItemSpec::kDouble;
                s.number = doubleOf(v);
                break;
            case kText:
                text = textOf(v, kItemKeys[kText], here);
                break;
            case kWide:
                s.kind = ItemSpec::kWideText;
                s.wide = wideOf(textOf(v, kItemKeys[kWide], here), here);
                break;
            case kBytes:
                s.kind = ItemSpec::kBytes;
                hexOf(textOf(v, kItemKeys[kBytes], here), s.bytes);
                break;
            case kArrayKey:
                s.kind = ItemSpec::kArray;
                s.text = textOf(v, kItemKeys[kArrayKey], here);
                break;
            case kChecksumKey: {
                s.kind = ItemSpec::kChecksum;
                if (v.type() != Type::OBJECT) {
                    failAt(here, "\"checksum\" must be an object");
                }
                sj::object nested = got(v.get_object());
                s.nested = readNested(nested, depth + 1);
                break;
            }
            default: // kBlockerKey
                readBlockerType(v, s);
                break;
            }
        });
        if ((seen & (1u << kBlockerKey)) != 0) {
            if (blockerForeign >= 0) {
                failAt(here, "unknown member \"" + std::string(kItemKeys[blockerForeign]) +
                                 "\" of a blocker");
            }
            if ((seen & (1u << kBlockKey)) == 0) {
                failAt(here, "\"block\" is missing");
            }
            char kind = 0;
            s.block = static_cast<PXBlock const*>(object(blockId, "b", &kind));
            s.objectId = blockId;
            s.wide = wideOf(text, here);
            if ((seen & (1u << kNodeKey)) != 0) {
                s.kind = ItemSpec::kCallGraphBlocker;
                s.node = static_cast<PxFcnCallMgr::PxCallGraphNode*>(
                    const_cast<void*>(object(nodeId, "n", &kind)));
                if (!s.wide.empty()) {
                    failAt(here, "a call-graph blocker takes no \"text\"");
                }
            } else {
                s.kind = ItemSpec::kBlocker;
            }
        } else {
            if (valueForeign >= 0) {
                failAt(here, "unknown member \"" + std::string(kItemKeys[valueForeign]) + "\"");
            }
            if (firstOrder[1] >= 0) {
                failAt(here, "has two values (\"" + std::string(kItemKeys[firstOrder[0]]) +
                                 "\" and \"" + std::string(kItemKeys[firstOrder[1]]) + "\")");
            }
            if (firstOrder[0] < 0) {
                failAt(here, "has no value (one of \"double\", \"text\", \"wtext\", \"bytes\", "
                             "\"array\", \"checksum\")");
            }
            if (!descriptionKnown) {
                failAt(here, "\"description\" is missing");
            }
            checkArgs(s, args, argCount);
            if ((seen & (1u << kObject)) == 0) {
                failAt(here, "\"object\" is missing");
            }
            char kind = 0;
            void const* const o2 = object(objectId, "bpc", &kind);
            s.objectId = objectId;
            if (kind == 'b') {
                s.block = static_cast<PXBlock const*>(o2);
            } else if (kind == 'p') {
                s.port = static_cast<pxPort const*>(o2);
            } else {
                s.compBD = static_cast<PXCompBD const*>(o2);
            }
            if (firstOrder[0] == kText) {
                s.kind = ItemSpec::kText;
                s.text = text;
            }
        }
        try {
            builder_.add(s);
        } catch (ItemFailure const& f) {
            failAt(here, f.what());
        }
    }

    void readDescription(sj::element v, ItemSpec& s) {
        if (v.type() == Type::STRING) {
            std::string_view const text = got(v.get_string());
            auto const& table = descriptionsByText();
            auto const it = table.find(text);
            if (it == table.end()) {
                failAt({}, "unknown description \"" + std::string(text) +
                               "\" (give an entry's text exactly, or its index 0..194)" +
                               descriptionHint(text));
            }
            s.description = it->second;
            return;
        }
        if (v.type() == Type::INT64 || v.type() == Type::UINT64) {
            int k = -1;
            if (!intOf(v, k) || k < 0 || k >= pxChecksumInfoRec::kDescriptionCount) {
                std::string const shown = v.type() == Type::INT64
                                              ? std::to_string(got(v.get_int64()))
                                              : std::to_string(got(v.get_uint64()));
                failAt({}, "unknown description index " + shown + " (expected 0..194)");
            }
            s.description = k;
            return;
        }
        failAt({}, "\"description\" must be an entry index or an entry text");
    }

    void checkArgs(ItemSpec& s, RawArg const* args, std::size_t count) const {
        std::string const& kinds = placeholderTable()[static_cast<std::size_t>(s.description)];
        if (count != kinds.size()) {
            failAt({}, entryText(s.description) + " takes " + std::to_string(kinds.size()) +
                           " argument(s), " + std::to_string(count) + " given");
        }
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            DescriptionArg& arg = s.args.emplace_back();
            if (kinds[k] == 's') {
                if (args[k].kind != RawArg::kText) {
                    failAt({}, "argument " + std::to_string(k + 1) + " of " +
                                   entryText(s.description) +
                                   " must be a text without NUL characters (%s)");
                }
                arg.isText = true;
                arg.text = args[k].text;
            } else {
                if (args[k].kind != RawArg::kInt) {
                    failAt({}, "argument " + std::to_string(k + 1) + " of " +
                                   entryText(s.description) + " (%d) must be a 32-bit integer");
                }
                arg.number = args[k].number;
            }
        }
    }

    static std::string entryText(int description) {
        return "description " + std::to_string(description) + " \"" +
               pxChecksumInfoRec::descriptionFormat(description) + "\"";
    }

    void readBlockerType(sj::element v, ItemSpec& s) {
        if (v.type() == Type::STRING) {
            std::string_view const key = got(v.get_string());
            auto const& table = blockersByKey();
            auto const it = table.find(key);
            if (it == table.end()) {
                failAt({}, "unknown blocker \"" + std::string(key) +
                               "\" (give a message key or a type)");
            }
            s.blockerType = static_cast<pxReuseBlockerType>(it->second);
            return;
        }
        int type = 0;
        if (!intOf(v, type)) {
            failAt({}, "\"blocker\" must be a 32-bit integer");
        }
        s.blockerType = static_cast<pxReuseBlockerType>(type);
    }

    double doubleOf(sj::element v) {
        if (v.type() == Type::INT64 || v.type() == Type::UINT64 || v.type() == Type::DOUBLE) {
            return got(v.get_double());
        }
        if (v.type() == Type::STRING) {
            std::string_view const s = got(v.get_string());
            double value = 0;
            auto const [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            if (!s.empty() && ec == std::errc{} && end == s.data() + s.size()) {
                return value;
            }
        }
        failAt({}, "\"double\" must be a number or a text such as \"-0\", \"inf\", \"nan\"");
    }

    void hexOf(std::string_view s, std::vector<unsigned char>& bytes) const {
        if (s.size() % 2 != 0) {
            failAt({}, "\"bytes\" must hold two hex digits per byte");
        }
        if (appendHexBytes(s, bytes) != std::string_view::npos) {
            failAt({}, "\"bytes\" holds a character that is not a hex digit");
        }
    }

    // A nested checksum object: its system first (wherever it stands), then its items.
    std::unique_ptr<pxChecksumInfoValue> readNested(sj::object o, int depth) {
        if (depth > kMaxNesting) {
            failAt({},
                   "checksums are nested deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        std::wstring system;
        sj::array items;
        bool hasItems = false;
        eachField(o, kChecksumKeys, {}, " of \"checksum\"", [&](int k, sj::element v) {
            if (k == 0) {
                system = wideOf(textOf(v, kChecksumKeys[0], {}), {});
            } else {
                if (v.type() != Type::ARRAY) {
                    failAt({}, "\"items\" must be a list");
                }
                items = got(v.get_array()); // read below, once the system is known
                hasItems = true;
            }
        });
        builder_.begin(system);
        if (hasItems) {
            readItems(items, depth);
        }
        return builder_.end();
    }

    // ---- The root object

    void readSystem(JsonCursor& c) {
        std::size_t const start = c.skipValue(1);
        sj::element const doc = element(start, c.offset());
        if (doc.type() != Type::STRING) {
            failAt({}, "\"system\" must be a text");
        }
        std::string_view const s = got(doc.get_string());
        if (s.find('\0') != std::string_view::npos) {
            failAt({}, "\"system\" holds a NUL character");
        }
        system_ = wideOf(s, {});
    }

    void readTopItems(JsonCursor& c) {
        if (c.peek() != '[') {
            failAt({}, "\"items\" must be a list");
        }
        builder_.begin(system_);
        begun_ = true;
        c.take('[');
        positions_.push_back(0);
        eachElement(
            c,
            [&](sj::element next) { // an item names its object, a blocker its block
                prefetchId(next, kItemKeys[kObject], kItemKeys[kBlockKey]);
            },
            [&](sj::element doc, std::size_t start, std::size_t index) {
                positions_.back() = index;
                if (doc.type() != Type::OBJECT) {
                    failAt({}, "must be an object");
                }
                sj::object o = got(doc.get_object());
                readItem(o, 0, start);
            });
        positions_.pop_back();
    }

    // The key of a root member (unescaped when it holds escapes).
    std::string_view memberKey(JsonCursor& c) {
        std::string_view const raw = c.rawText();
        if (raw.find('\\') == std::string_view::npos) {
            return raw;
        }
        std::size_t const start = static_cast<std::size_t>(raw.data() - text_.data()) - 1;
        return got(element(start, start + raw.size() + 2).get_string());
    }

    PaddedText& source_;
    std::string_view text_;
    std::string const& name_;
    Model& model_;
    Builder& builder_;
    std::size_t maxBytes_;
    IdTable& ids_;
    sj::parser parsers_[2]; // the element being fed and the one after it (eachElement)
    // Elements read ahead are at most this long: longer ones take long enough to feed anyway,
    // and the second parser holds no more.
    static constexpr std::size_t kShortElement = 4096;
    std::size_t elementStart_ = 0;
    std::vector<std::size_t> positions_; // item numbers, outermost first
    std::vector<ItemSpec>
        specs_; // one per nesting level, reused; never resized (held by reference)
    std::wstring system_;
    bool begun_ = false;
};

std::unique_ptr<pxChecksumInfoValue> Reader::read() {
    refuseBadText(source_, name_, maxBytes_);
    JsonCursor c(text_, kMaxJsonDepth);
    try {
        char const first = c.peek();
        if (first != '{' && first != 0 && std::strchr("[\"-0123456789tfn", first) != nullptr) {
            fail("the model must be a JSON object");
        }
        c.expect('{', "'{' (a model is a JSON object)");
        unsigned seen = 0;
        std::size_t deferredItems = 0;
        bool deferred = false;
        if (!c.take('}')) {
            for (;;) {
                c.peek(); // white space passed: the key starts here
                std::size_t const keyAt = c.offset();
                std::string_view const key = memberKey(c);
                c.expect(':', "':'");
                int const k = keyIndex(key, kTopKeys);
                // Only a record's members, this the first a model does not take: a saved
                // record (a model with a stray member of a record's name is refused as ever).
                if (k < 0 && hasSavedRecordMembers(text_)) {
                    throw ModelError(name_ + ":" + lineColumn(text_, keyAt) + ": " + name_ +
                                     " is a saved checksum record, not a model (\"" +
                                     std::string(key) +
                                     "\" is a record's member); --diff takes it in place of a "
                                     "model file");
                }
                if (k < 0) {
                    fail("unknown member \"" + std::string(key) + "\"");
                }
                if ((seen & (1u << k)) != 0) {
                    fail("\"" + std::string(key) + "\" is given twice");
                }
                seen |= 1u << k;
                switch (k) {
                case kSystem:
                    readSystem(c);
                    break;
                case kBlocks:
                    eachEntry(c, "blocks", [&](sj::object o, Place const& p) { readBlock(o, p); });
                    break;
                case kPorts:
                    eachEntry(c, "ports", [&](sj::object o, Place const& p) { readPort(o, p); });
                    break;
                case kDiagrams:
                    eachEntry(c, "compiledDiagrams",
                              [&](sj::object o, Place const& p) { readDiagram(o, p); });
                    break;
                case kNodes:
                    eachEntry(c, "callGraphNodes",
                              [&](sj::object o, Place const& p) { readNode(o, p); });
                    break;
                default:
                    // Items are fed as they are read once the system and every object list
                    // are known; before that they are passed over and read at the end.
                    if (seen == (1u << kTopKeys.size()) - 1) {
                        readTopItems(c);
                    } else {
                        if (c.peek() != '[') {
                            failAt({}, "\"items\" must be a list");
                        }
                        deferredItems = c.skipValue(1);
                        deferred = true;
                    }
                    break;
                }
                if (!c.take(',')) {
                    c.expect('}', "',' or '}'");
                    break;
                }
            }
        }
        if (!c.atEnd()) {
            failJsonAt(c.offset(), "more text after the model");
        }
        if (deferred) {
            c.seek(deferredItems);
            readTopItems(c);
        }
    } catch (JsonSyntaxError const& e) {
        if (!e.syntax) {
            throw ModelError(name_ + ":" + lineColumn(text_, e.offset) + ": " + e.what);
        }
        failJsonAt(e.offset, e.what);
    }
    if (!begun_) {
        builder_.begin(system_);
    }
    return builder_.end();
}

} // namespace

ModelChecksum checksumPadded(PaddedText& text, std::string const& name,
                             BuildOptions const& options) {
    ModelChecksum out;
    out.model = std::make_unique<Model>();
    out.context = std::make_unique<ModelContext>(*out.model);
    auto source = std::make_unique<ModelSource>();
    Builder builder(*out.context, options, options.views ? &out.checksum.views : nullptr,
                    options.keys ? &out.checksum.keys : nullptr);
    if (options.keys) {
        out.checksum.keys.reserve(text.text().size() / 64); // pages are touched only as used
    }
    out.checksum.value =
        Reader(text, source->ids, name, *out.model, builder, options.maxInputBytes).read();
    out.checksum.nested = builder.takeNested();
    if (options.keys) {
        source->text = std::move(text);
        source->maxElements = options.maxElements;
        out.source = std::move(source);
    }
    return out;
}

ModelChecksum::ModelChecksum() = default;
ModelChecksum::~ModelChecksum() = default;
ModelChecksum::ModelChecksum(ModelChecksum&&) noexcept = default;
ModelChecksum& ModelChecksum::operator=(ModelChecksum&&) noexcept = default;

std::vector<ItemView> itemViews(ModelChecksum const& m, std::vector<std::size_t> const& positions) {
    if (!m.source) {
        throw std::logic_error("itemViews needs a model built with keys");
    }
    ModelContext context(*m.model); // the blockers fed again make records of their own
    BuildOptions options;
    options.maxElements = m.source->maxElements;
    std::vector<ItemView> views;
    Builder builder(context, options, &views, nullptr);
    builder.readAlone();
    std::string const name = "model";
    Reader reader(m.source->text, m.source->ids, name, *m.model, builder);
    builder.begin(m.checksum.value->getSystemName());
    std::vector<std::size_t> offsets;
    offsets.reserve(positions.size());
    for (std::size_t p : positions) {
        offsets.push_back(m.checksum.keys.at(p).offset);
    }
    reader.readItemsAt(offsets);
    builder.end();
    // Made alone, an array expression that reads what earlier items set has another value (or
    // none): its elements are not known from here, nor the items of a nested checksum that holds
    // one (its value is not the item's either). The build's key has the item's digest.
    for (std::size_t i = 0; i < views.size(); ++i) {
        ItemView& v = views[i];
        pxu_model::ItemKey const& key = m.checksum.keys[positions[i]];
        bool const remade = v.arrayValue || v.nestedChecksum;
        if (v.valueUnknown || (remade && v.digest != key.digest)) {
            v.arrayValue.reset();
            if (v.nestedChecksum) {
                v.value.clear();
                v.nested.clear();
            }
            v.valueUnknown = true;
            v.digest = key.digest;
            v.size = key.size;
            v.head.clear();
        }
    }
    return views;
}

ModelChecksum checksumModel(std::string_view text, std::string const& name,
                            BuildOptions const& options) {
    PaddedText padded(text);
    return checksumPadded(padded, name, options);
}

ModelChecksum checksumModelFile(std::string const& path, BuildOptions const& options) {
    std::string const name = path == "-" ? "standard input" : path;
    PaddedText padded = readModelText(path, name, options.maxInputBytes);
    return checksumPadded(padded, name, options);
}

} // namespace pxu_model
