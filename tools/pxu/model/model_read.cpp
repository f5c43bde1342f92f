// Reference model: reading the JSON model file into objects and checksum items.
#include "hex_bytes.hpp"
#include "json_release.hpp"
#include "model_file.hpp"

#include "pxsv/conversion.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <system_error>

namespace pxu_model {

using nlohmann::json;

// Walks the format two characters at a time after each '%', so an escaped percent consumes its
// partner: "%s: %d%%" gives "sd", and "%%d" gives nothing. Other letters after '%' are skipped
// without being recorded. readDescription relies on one character per argument, in order.
std::string placeholders(char const* format) {
    std::string kinds;
    for (char const* p = format; *p != 0; ++p) {
        // The p[1] test keeps a lone '%' at the end of the format from moving p past the
        // terminator, where the loop would no longer stop.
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

// Line and column (from 1) of a byte offset.
std::string lineColumn(std::string const& text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Refuses JSON nested deeper than kMaxJsonDepth before it is parsed (brackets outside texts).
void checkDepth(std::string const& text, std::string const& name) {
    // A single scan that tracks only texts and brackets; everything else about the syntax is left
    // to the parser. Brackets inside a text do not count, so "[[[" as a value adds no depth.
    std::size_t depth = 0;
    bool inText = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char const c = text[i];
        if (inText) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inText = false;
            }
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            // Depth 256 is still accepted; the 257th open bracket throws, with the position of
            // that bracket.
            if (++depth > kMaxJsonDepth) {
                throw ModelError(name + ":" + lineColumn(text, i) + ": JSON nested deeper than " +
                                 std::to_string(kMaxJsonDepth) + " levels");
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // The depth > 0 test stops a stray closing bracket from wrapping the unsigned counter
            // to a huge value, which would make the next opening bracket look too deep or reset
            // the count. The parser reports the stray bracket itself.
            --depth;
        }
    }
}

// Fills one ModelFile from a parsed tree in two passes: objects first, each registered by id in
// ids_, then the checksum items, which look those ids up. Any misfit throws ModelError through
// fail, leaving the file half filled, so the caller must drop it on failure.
class Reader {
public:
    explicit Reader(ModelFile& file) : file_(file) {}

    void read(json const& root) {
        if (!root.is_object()) {
            fail("the model must be a JSON object");
        }
        // Checked before anything is read, so a misspelt list such as "block" is an error instead
        // of being taken as an absent, and therefore empty, list.
        for (auto const& [key, value] : root.items()) {
            if (key != "system" && key != "blocks" && key != "ports" && key != "compiledDiagrams" &&
                key != "callGraphNodes" && key != "items") {
                fail("unknown member \"" + key + "\"");
            }
            (void)value;
        }
        // Objects must come before the checksum: items refer to them by id, and object() finds
        // only what claim() has already registered.
        readObjects(root);
        readChecksum(root, file_.checksum, "", 0);
    }

private:
    // The noreturn mark lets functions that produce a value, such as wideOf and doubleOf, end in a
    // failure call without a return statement.
    [[noreturn]] void fail(std::string const& what) const {
        throw ModelError(file_.name + ": " + what);
    }
    [[noreturn]] void failAt(std::string const& where, std::string const& what) const {
        fail(where + ": " + what);
    }

    std::string textOf(json const& j, char const* key, std::string const& where,
                       bool required = true) const {
        // An optional text that is absent comes back as an empty string, the same as one given as
        // "". Callers that supply a default therefore test for empty and treat both cases alike.
        auto it = j.find(key);
        if (it == j.end()) {
            if (required) {
                failAt(where, std::string("\"") + key + "\" is missing");
            }
            return std::string();
        }
        if (!it->is_string()) {
            failAt(where, std::string("\"") + key + "\" must be a text");
        }
        std::string const& s = it->get_ref<std::string const&>();
        if (s.find('\0') != std::string::npos) {
            failAt(where, std::string("\"") + key + "\" holds a NUL character");
        }
        return s;
    }

    std::wstring wideOf(std::string const& utf8, std::string const& where) const {
        // Turns the conversion's std::invalid_argument into a ModelError that carries the position
        // of the entry.
        try {
            return ConvertStdStringToUString(utf8, false).str();
        } catch (std::invalid_argument const&) {
            failAt(where, "text is not valid UTF-8");
        }
    }

    bool flagOf(json const& j, char const* key, bool fallback, std::string const& where) const {
        auto it = j.find(key);
        if (it == j.end()) {
            return fallback;
        }
        if (!it->is_boolean()) {
            failAt(where, std::string("\"") + key + "\" must be true or false");
        }
        return it->get<bool>();
    }

    // Whether j is an integer within int's range (an unsigned one beyond int64 included).
    static bool isInt(json const& j) {
        // The unsigned case goes first because reading a value above the int64 range as int64
        // would wrap: 18446744073709551615 would become -1 and pass the range test below.
        if (j.is_number_unsigned()) {
            return j.get<std::uint64_t>() <=
                   static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        }
        // Reached for negative integers and for non-integers. A number written with a fraction or
        // exponent, such as 1.0, is stored as floating point and so is not accepted as an integer.
        return j.is_number_integer() && j.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
               j.get<std::int64_t>() <= std::numeric_limits<int>::max();
    }

    int intOf(json const& j, std::string const& what, std::string const& where) const {
        if (!isInt(j)) {
            failAt(where, what + " must be a 32-bit integer");
        }
        return static_cast<int>(j.get<std::int64_t>());
    }

    json const& listOf(json const& root, char const* key) const {
        // Static because the function returns a reference: the empty list has to outlive the call.
        // An absent list thus reads as one with no entries.
        static json const empty = json::array();
        auto it = root.find(key);
        if (it == root.end()) {
            return empty;
        }
        if (!it->is_array()) {
            fail(std::string("\"") + key + "\" must be a list");
        }
        return *it;
    }

    // Registers an object under its id with a letter for its kind. The ids of all four lists share
    // one map, so a block and a port cannot both be called "in1". The map keeps the bare pointer,
    // so the object must stay at its address while later entries are added and for as long as
    // items point to it.
    void claim(std::string const& id, std::string const& where, void const* object, char kind) {
        if (id.empty()) {
            failAt(where, "\"id\" must not be empty");
        }
        if (!ids_.emplace(id, std::make_pair(kind, object)).second) {
            failAt(where, "the id \"" + id + "\" is used twice");
        }
    }

    // Calls each with every entry of the list and a position counted from 1, such as "blocks entry
    // 2", which the failure messages use.
    template <class Each> void eachEntry(json const& root, char const* key, Each&& each) {
        json const& list = listOf(root, key);
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::string const where = std::string(key) + " entry " + std::to_string(i + 1);
            if (!list[i].is_object()) {
                failAt(where, "must be an object");
            }
            each(list[i], where);
        }
    }

    void readObjects(json const& root) {
        Model& model = file_.model;
        eachEntry(root, "blocks", [&](json const& j, std::string const& where) {
            PXBlock& b = model.blocks.emplace_back();
            b.id = textOf(j, "id", where);
            b.handle = wideOf(textOf(j, "handle", where, false), where);
            b.path = wideOf(textOf(j, "path", where, false), where);
            std::string const name = textOf(j, "name", where, false);
            // The name falls back to the id, and the path below falls back to the name, so the
            // name must be set first. A block given only as {"id": "gain"} ends up with "gain" as
            // handle, name and path.
            b.name = pxsvString(wideOf(name.empty() ? b.id : name, where));
            if (b.handle.empty()) {
                b.handle = wideOf(b.id, where);
            }
            if (b.path.empty()) {
                b.path = b.name.str();
            }
            b.keepsBlockerRecords = flagOf(j, "keepsBlockerRecords", true, where);
            claim(b.id, where, &b, 'b');
        });
        eachEntry(root, "ports", [&](json const& j, std::string const& where) {
            pxPort& p = model.ports.emplace_back();
            p.id = textOf(j, "id", where);
            p.handle = textOf(j, "handle", where, false);
            if (p.handle.empty()) {
                p.handle = p.id;
            }
            p.before = wideOf(textOf(j, "before", where, false), where);
            p.after = wideOf(textOf(j, "after", where, false), where);
            p.named = flagOf(j, "named", true, where);
            // Without "number" the port keeps the default of its type; a value that is present
            // must fit an int.
            if (auto it = j.find("number"); it != j.end()) {
                p.number = intOf(*it, "\"number\"", where);
            }
            claim(p.id, where, &p, 'p');
        });
        eachEntry(root, "compiledDiagrams", [&](json const& j, std::string const& where) {
            PXCompBD& c = model.compiledDiagrams.emplace_back();
            c.id = textOf(j, "id", where);
            c.handle = textOf(j, "handle", where, false);
            if (c.handle.empty()) {
                c.handle = c.id;
            }
            claim(c.id, where, &c, 'c');
        });
        eachEntry(root, "callGraphNodes", [&](json const& j, std::string const& where) {
            PxFcnCallMgr::PxCallGraphNode& n = model.callGraphNodes.emplace_back();
            n.id = textOf(j, "id", where);
            std::string const name = textOf(j, "name", where, false);
            n.name = pxsvString(wideOf(name.empty() ? n.id : name, where));
            // Defaults to false, unlike the flags of blocks and ports above, so a node has to ask
            // for this.
            n.handlesBlockers = flagOf(j, "handlesBlockers", false, where);
            n.failWith = textOf(j, "failWith", where, false);
            claim(n.id, where, &n, 'n');
        });
    }

    // Looks up an id among the kinds the caller allows, given as a string of claim()'s letters:
    // "b", "n" or "bpc". An id that exists with a disallowed kind is reported just like an unknown
    // one. The letter handed back through kind tells the caller which type the void pointer may be
    // cast to.
    void const* object(std::string const& id, char const* kinds, std::string const& where,
                       char* kind) const {
        auto it = ids_.find(id);
        if (it == ids_.end() || std::strchr(kinds, it->second.first) == nullptr) {
            // The wording follows from the kinds asked for: a set with 'n' means a node, a single
            // other letter a block, and the longer set any object that can carry a value.
            std::string what = std::strchr(kinds, 'n') != nullptr ? "call-graph node"
                               : std::strlen(kinds) == 1          ? "block"
                                                         : "block, port or compiled diagram";
            failAt(where, "no " + what + " has the id \"" + id + "\"");
        }
        *kind = it->second.first;
        return it->second.second;
    }

    // Reads one checksum, either the root (empty prefix, depth 0) or one nested in an item, and
    // recurses through readItem. The prefix is the path of the enclosing item, so messages can say
    // "item 3 > item 1".
    void readChecksum(json const& j, ChecksumSpec& spec, std::string const& prefix, int depth) {
        // The root has depth 0, so 64 nested levels are accepted and the 65th is refused. This
        // bounds the recursion between readChecksum and readItem.
        if (depth > kMaxNesting) {
            failAt(prefix,
                   "checksums are nested deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        spec.system =
            wideOf(textOf(j, "system", prefix.empty() ? "the model" : prefix, false), prefix);
        auto it = j.find("items");
        // A checksum without "items" is valid and simply has none.
        if (it == j.end()) {
            return;
        }
        if (!it->is_array()) {
            failAt(prefix.empty() ? "the model" : prefix, "\"items\" must be a list");
        }
        spec.items.reserve(it->size());
        for (std::size_t i = 0; i < it->size(); ++i) {
            std::string const where =
                (prefix.empty() ? "" : prefix + " > ") + "item " + std::to_string(i + 1);
            json const& item = (*it)[i];
            if (!item.is_object()) {
                failAt(where, "must be an object");
            }
            // The reference s stays valid during readItem, since a nested checksum appends to its
            // own vector and not to this one. The position is set before the call because
            // readItem's messages take it from s.where.
            ItemSpec& s = spec.items.emplace_back();
            s.where = where;
            readItem(item, s, depth);
        }
    }

    void readItem(json const& j, ItemSpec& s, int depth) {
        // The presence of "blocker" selects the other item shape, which has its own set of
        // members; there, a value key such as "double" is refused as unknown.
        if (j.contains("blocker")) {
            readBlocker(j, s);
            return;
        }
        static char const* const kValueKeys[] = {"double", "text",  "wtext",
                                                 "bytes",  "array", "checksum"};
        // The loop finds the single value key while checking the member names. A second one is an
        // error, so an item cannot hold both "double" and "text" and leave its kind ambiguous.
        char const* valueKey = nullptr;
        for (auto const& [key, value] : j.items()) {
            (void)value;
            bool known = key == "description" || key == "args" || key == "object";
            for (char const* k : kValueKeys) {
                if (key == k) {
                    if (valueKey != nullptr) {
                        failAt(s.where, std::string("has two values (\"") + valueKey + "\" and \"" +
                                            k + "\")");
                    }
                    valueKey = k;
                    known = true;
                }
            }
            if (!known) {
                failAt(s.where, "unknown member \"" + key + "\"");
            }
        }
        if (valueKey == nullptr) {
            failAt(s.where, "has no value (one of \"double\", \"text\", \"wtext\", \"bytes\", "
                            "\"array\", \"checksum\")");
        }
        readDescription(j, s);
        char kind = 0;
        // "bpc" admits blocks, ports and compiled diagrams; a call-graph node id is refused. The
        // branches below then set exactly one of the three pointers, chosen by the kind found.
        void const* const o = object(textOf(j, "object", s.where), "bpc", s.where, &kind);
        if (kind == 'b') {
            s.block = static_cast<PXBlock const*>(o);
        } else if (kind == 'p') {
            s.port = static_cast<pxPort const*>(o);
        } else {
            s.compBD = static_cast<PXCompBD const*>(o);
        }
        json const& v = j.at(valueKey);
        std::string const key = valueKey;
        if (key == "double") {
            s.kind = ItemSpec::kDouble;
            s.number = doubleOf(v, s.where);
        } else if (key == "text") {
            s.kind = ItemSpec::kText;
            // Goes back through textOf instead of using v, to get its checks for type and NUL
            // characters. The other text-valued kinds do the same.
            s.text = textOf(j, "text", s.where);
        } else if (key == "wtext") {
            s.kind = ItemSpec::kWideText;
            s.wide = wideOf(textOf(j, "wtext", s.where), s.where);
        } else if (key == "bytes") {
            s.kind = ItemSpec::kBytes;
            s.bytes = hexOf(textOf(j, "bytes", s.where), s.where);
        } else if (key == "array") {
            s.kind = ItemSpec::kArray;
            // Only the expression's text is stored here; whether it evaluates is found out when
            // the checksum is built.
            s.text = textOf(j, "array", s.where);
        } else {
            s.kind = ItemSpec::kChecksum;
            if (!v.is_object()) {
                failAt(s.where, "\"checksum\" must be an object");
            }
            // A nested checksum may hold only "system" and "items". It declares no objects of its
            // own: its items refer to the ids of the whole model, through the same ids_ map.
            for (auto const& [k, unused] : v.items()) {
                (void)unused;
                if (k != "system" && k != "items") {
                    failAt(s.where, "unknown member \"" + k + "\" of \"checksum\"");
                }
            }
            s.nested = std::make_unique<ChecksumSpec>();
            readChecksum(v, *s.nested, s.where, depth + 1);
        }
    }

    // Settles the description to an index first, whether given as text or number, and then checks
    // the arguments against the placeholders of that entry's format. Afterwards s.args holds one
    // argument per placeholder, each of the matching type.
    void readDescription(json const& j, ItemSpec& s) const {
        auto it = j.find("description");
        if (it == j.end()) {
            failAt(s.where, "\"description\" is missing");
        }
        if (it->is_string()) {
            std::string const& text = it->get_ref<std::string const&>();
            s.description = -1;
            // The text must equal the whole format, placeholders included, and the first equal
            // entry wins.
            for (int k = 0; k < pxChecksumInfoRec::kDescriptionCount; ++k) {
                if (text == pxChecksumInfoRec::descriptionFormat(k)) {
                    s.description = k;
                    break;
                }
            }
            if (s.description < 0) {
                failAt(s.where, "unknown description \"" + text +
                                    "\" (give an entry's text exactly, or its index 0..194)");
            }
        } else if (it->is_number_integer()) {
            // A value outside int's range is mapped to -1, so the test below rejects it before the
            // cast. Without this, 4294967296 could be narrowed to 0 and pass as the first entry.
            // The message prints the number as it was given.
            std::int64_t const k = isInt(*it) ? it->get<std::int64_t>() : -1;
            if (k < 0 || k >= pxChecksumInfoRec::kDescriptionCount) {
                failAt(s.where, "unknown description index " + it->dump() + " (expected 0..194)");
            }
            s.description = static_cast<int>(k);
        } else {
            failAt(s.where, "\"description\" must be an entry index or an entry text");
        }
        std::string const kinds = placeholders(pxChecksumInfoRec::descriptionFormat(s.description));
        // Named so that args can refer to it when "args" is absent; it has to live as long as that
        // reference.
        json const empty = json::array();
        auto a = j.find("args");
        json const& args = a == j.end() ? empty : *a;
        if (!args.is_array()) {
            failAt(s.where, "\"args\" must be a list");
        }
        std::string const entry = "description " + std::to_string(s.description) + " \"" +
                                  pxChecksumInfoRec::descriptionFormat(s.description) + "\"";
        // The counts must match exactly. A format with "%s" and "%d" needs two arguments, and one
        // without placeholders accepts either no "args" or an empty list.
        if (args.size() != kinds.size()) {
            failAt(s.where, entry + " takes " + std::to_string(kinds.size()) + " argument(s), " +
                                std::to_string(args.size()) + " given");
        }
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            DescriptionArg arg;
            std::string const which = "argument " + std::to_string(k + 1) + " of " + entry;
            if (kinds[k] == 's') {
                if (!args[k].is_string() ||
                    args[k].get_ref<std::string const&>().find('\0') != std::string::npos) {
                    failAt(s.where, which + " must be a text without NUL characters (%s)");
                }
                arg.isText = true;
                arg.text = args[k].get<std::string>();
            } else {
                arg.number = intOf(args[k], which + " (%d)", s.where);
            }
            s.args.push_back(std::move(arg));
        }
    }

    // Reads an item that records a blocker instead of feeding a value. A block is required in both
    // forms; adding "node" makes it a call-graph blocker, which may not carry a text.
    void readBlocker(json const& j, ItemSpec& s) {
        for (auto const& [key, value] : j.items()) {
            (void)value;
            if (key != "blocker" && key != "block" && key != "text" && key != "node") {
                failAt(s.where, "unknown member \"" + key + "\" of a blocker");
            }
        }
        json const& t = j.at("blocker");
        if (t.is_string()) {
            std::string const& key = t.get_ref<std::string const&>();
            int found = -1;
            // Tries the types 0 to 30 and stops at the first whose message key equals the text.
            // Types without a key return null and are passed over, and found stays -1 if none
            // matches.
            for (int k = 0; k <= 30 && found < 0; ++k) {
                char const* name = pxGetReuseBlockerKey(static_cast<pxReuseBlockerType>(k));
                if (name != nullptr && key == name) {
                    found = k;
                }
            }
            if (found < 0) {
                failAt(s.where, "unknown blocker \"" + key + "\" (give a message key or a type)");
            }
            s.blockerType = static_cast<pxReuseBlockerType>(found);
        } else {
            s.blockerType = static_cast<pxReuseBlockerType>(intOf(t, "\"blocker\"", s.where));
        }
        char kind = 0;
        s.block =
            static_cast<PXBlock const*>(object(textOf(j, "block", s.where), "b", s.where, &kind));
        s.wide = wideOf(textOf(j, "text", s.where, false), s.where);
        if (j.contains("node")) {
            s.kind = ItemSpec::kCallGraphBlocker;
            // The map stores const pointers for all kinds, but a node is needed as mutable.
            // Removing const is valid here because the pointer came from a non-const element of
            // the model's node list, and "n" ensures that it is a node.
            s.node = static_cast<PxFcnCallMgr::PxCallGraphNode*>(
                const_cast<void*>(object(textOf(j, "node", s.where), "n", s.where, &kind)));
            if (!s.wide.empty()) {
                failAt(s.where, "a call-graph blocker takes no \"text\"");
            }
        } else {
            s.kind = ItemSpec::kBlocker;
        }
    }

    // Accepts a JSON number or a text, since JSON has no way to write infinity or NaN. The text
    // "-0" also keeps its sign, whereas a bare -0 is parsed as an integer and becomes plain 0.
    double doubleOf(json const& v, std::string const& where) const {
        if (v.is_number()) {
            return v.get<double>();
        }
        if (v.is_string()) {
            std::string const& s = v.get_ref<std::string const&>();
            double value = 0;
            auto const [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
            // The whole text must be consumed, so "1.5x" is refused, as are a leading space or
            // plus sign. A value out of double's range, such as "1e999", sets ec and is refused as
            // well.
            if (!s.empty() && ec == std::errc{} && end == s.data() + s.size()) {
                return value;
            }
        }
        failAt(where, "\"double\" must be a number or a text such as \"-0\", \"inf\", \"nan\"");
    }

    std::vector<unsigned char> hexOf(std::string const& s, std::string const& where) const {
        // Digits are taken in pairs, so "0aff" gives the two bytes 10 and 255, and an odd count
        // cannot be split. An empty text passes and gives no bytes.
        if (s.size() % 2 != 0) {
            failAt(where, "\"bytes\" must hold two hex digits per byte");
        }
        std::vector<unsigned char> bytes;
        if (appendHexBytes(s, bytes) != std::string_view::npos) {
            failAt(where, "\"bytes\" holds a character that is not a hex digit");
        }
        return bytes;
    }

    ModelFile& file_;
    // Maps each id to its kind letter and its object. The objects belong to file_.model; the map
    // only points at them and is needed only while reading.
    std::map<std::string, std::pair<char, void const*>> ids_;
};

} // namespace

// Goes from text to model in three steps: the depth check, the parse and the Reader. The result is
// returned only when all three succeed; a failure throws, and the partly filled file is freed on
// the way out.
std::unique_ptr<ModelFile> readModel(std::string const& text, std::string const& name) {
    auto file = std::make_unique<ModelFile>();
    // Set before reading starts, because the Reader takes the name for its messages from the file.
    file->name = name;
    checkDepth(text, name);
    JsonTree tree;
    json& root = tree.root();
    try {
        // Parsed into a tree this function owns, so a partial tree is freed by releaseJson too.
        nlohmann::detail::json_sax_dom_parser<json> builder(root, true);
        // The builder was made with exceptions enabled, so a syntax error arrives as a throw and
        // the returned flag need not be tested. parse_error must be caught before json::exception,
        // its base class, or the byte position would be lost.
        json::sax_parse(text, &builder);
    } catch (json::parse_error const& e) {
        std::string what = e.what();
        // Keep nlohmann's reason, without its own prefix and position.
        std::size_t const colon = what.find(": ");
        if (colon != std::string::npos && what.find("parse error") < colon) {
            what = what.substr(colon + 2);
        }
        // The parser counts bytes from 1 and lineColumn from 0, so byte 5 becomes offset 4. Zero
        // is kept as it is, since subtracting would wrap.
        std::size_t const at = e.byte == 0 ? 0 : e.byte - 1;
        throw ModelError(name + ":" + lineColumn(text, at) + ": bad JSON: " + what);
    } catch (json::exception const& e) {
        // A number too large for its type ("number overflow parsing '1E999999'"): the message
        // quotes the literal, which places it.
        std::string what = e.what();
        std::size_t const bracket = what.find("] ");
        if (bracket != std::string::npos) {
            what = what.substr(bracket + 2);
        }
        std::size_t at = 0;
        std::size_t const open = what.find('\'');
        std::size_t const close = what.rfind('\'');
        // Takes the literal between the first and last quote, 1E999999 in the example above, and
        // looks for it in the text. When there is no quoted literal or it is not found, the
        // position stays at the start, "1:1".
        if (open != std::string::npos && close > open) {
            std::size_t const found = text.find(what.substr(open + 1, close - open - 1));
            at = found == std::string::npos ? 0 : found;
        }
        throw ModelError(name + ":" + lineColumn(text, at) + ": bad JSON: " + what);
    }
    Reader(*file).read(root);
    return file;
}

std::unique_ptr<ModelFile> readModelFile(std::string const& path) {
    // Binary mode prevents newline translation, so the reported positions match the bytes in the
    // file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw ModelError(path + ": cannot open the file");
    }
    std::ostringstream s;
    s << in.rdbuf();
    // Catches a read error partway through, which would otherwise pass a truncated text to the
    // parser. An empty file is not caught here: it reaches readModel as an empty text and fails
    // there as bad JSON.
    if (in.bad()) {
        throw ModelError(path + ": cannot read the file");
    }
    return readModel(s.str(), path);
}

} // namespace pxu_model
