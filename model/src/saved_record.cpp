// Reference model: a saved record of a build (pxu checksum --model --json) read back, strictly,
// for a diff.
//
// The cursor walks the whole document itself, so that every refusal names the line and column
// of the value or member at fault; the element parser only unescapes texts that hold escapes and
// checks the parts the diff does not read (the structure and details forms) are JSON.
#include "px_utility/model/item_source.hpp"

#include "array_eval.hpp"
#include "json_cursor.hpp"
#include "model_read.hpp"
#include "padded_text.hpp"
#include "text_place.hpp"

#include "px_utility/model/hex_bytes.hpp"

#include "px_utility/core_util/checksum.hpp"

#include "vx/vx.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace pxu_model {

namespace {

namespace sj = simdjson::dom;

static_assert(PaddedText::kPadding >= simdjson::SIMDJSON_PADDING);

// The root members of a saved record that a model file never has.
constexpr std::array<std::string_view, 6> kRecordOnly = {"checksum",  "isUnique", "blockerIds",
                                                         "structure", "details",  "debugLines"};
// The root members of a model file that a saved record never has.
constexpr std::array<std::string_view, 4> kModelOnly = {"blocks", "ports", "compiledDiagrams",
                                                        "callGraphNodes"};

template <std::size_t N>
bool isOneOf(std::array<std::string_view, N> const& names, std::string_view name) {
    for (std::string_view n : names) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

bool isLowerHexDigit(char c) {
    return hexDigitValue(c) >= 0 && !(c >= 'A' && c <= 'F');
}

// The words of a checksum's text form "[0x%08X, 0x%08X, 0x%08X, 0x%08X]", exactly as it is
// written (the text made again from them must be the same); false for any other text.
bool checksumOf(std::string_view text, pxChecksumValue& out) {
    constexpr std::size_t kLength = 48;
    if (text.size() != kLength) {
        return false;
    }
    for (std::size_t w = 0; w < 4; ++w) {
        std::size_t const at = 3 + 12 * w;
        std::uint32_t word = 0;
        for (std::size_t i = at; i < at + 8; ++i) {
            int const digit = hexDigitValue(text[i]);
            if (digit < 0) {
                return false;
            }
            word = word * 16 + static_cast<std::uint32_t>(digit);
        }
        out.word[w] = word;
    }
    return out.toString() == text;
}

// "1x5000", "2x3x4": extents joined by "x".
bool isSizeText(std::string_view text) {
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == 'x' && digit) {
            digit = false;
        } else {
            return false;
        }
    }
    return digit;
}

} // namespace

// Reads one saved record from a padded text (the element parser reads past the values it is
// given). Not recursive but for nested checksums, at most kMaxNesting deep.
class RecordReader {
public:
    RecordReader(std::string_view text, std::string const& name, BuildOptions const& options)
        : text_(text), name_(name), c_(text, kMaxJsonDepth), arrays_(options.maxElements) {}

    SavedRecord read() {
        SavedRecord out;
        try {
            readRoot(out);
        } catch (JsonSyntaxError const& e) {
            failAt(e.offset, e.syntax ? "bad JSON: " + e.what : e.what);
        }
        return out;
    }

private:
    [[noreturn]] void failAt(std::size_t offset, std::string const& what) const {
        throw ModelError(name_ + ":" + lineColumn(text_, offset) + ": " + what);
    }
    // The offset of the next value (white space skipped).
    std::size_t here() {
        c_.peek();
        return c_.offset();
    }

    // Walks the members of the object that starts next (depth_ counts the containers around
    // it): names are those it may hold, required a bit per name it must hold. each(index,
    // offset) reads the value of the member names[index] whose name starts at offset. A name
    // not in names, or given twice, is refused at its place.
    template <class Each>
    void members(std::initializer_list<std::string_view> names, unsigned required, Each&& each) {
        std::size_t const start = here();
        if (c_.peek() != '{') {
            failAt(start, "expected an object");
        }
        c_.expect('{', "'{'");
        ++depth_;
        unsigned seen = 0;
        if (!c_.take('}')) {
            for (;;) {
                std::size_t const at = here();
                std::string const name = text();
                c_.expect(':', "':'");
                unsigned index = 0;
                for (std::string_view n : names) {
                    if (n == name) {
                        break;
                    }
                    ++index;
                }
                if (index == names.size()) {
                    failAt(at, "unknown member \"" + name + "\"");
                }
                if ((seen >> index & 1U) != 0) {
                    failAt(at, "member \"" + name + "\" given twice");
                }
                seen |= 1U << index;
                each(index, at);
                if (!c_.take(',')) {
                    c_.expect('}', "',' or '}'");
                    break;
                }
            }
        }
        --depth_;
        unsigned index = 0;
        for (std::string_view n : names) {
            if ((required >> index & 1U) != 0 && (seen >> index & 1U) == 0) {
                failAt(start, "missing member \"" + std::string(n) + "\"");
            }
            ++index;
        }
    }

    // Calls each() for each value of the list that starts next (what names the list).
    template <class Each> void list(char const* what, Each&& each) {
        if (c_.peek() != '[') {
            failAt(here(), std::string("\"") + what + "\" must be a list");
        }
        c_.expect('[', "'['");
        ++depth_;
        if (!c_.take(']')) {
            do {
                each();
            } while (c_.take(','));
            c_.expect(']', "',' or ']'");
        }
        --depth_;
    }

    // A JSON text, unescaped (what names it in a refusal).
    std::string text(char const* what = "a member name") {
        std::size_t const start = here();
        if (c_.peek() != '"') {
            failAt(start, std::string(what) + " must be a text");
        }
        std::string_view const raw = c_.rawText();
        bool plain = true;
        for (char ch : raw) {
            plain = plain && ch != '\\' && static_cast<unsigned char>(ch) >= 0x20;
        }
        if (plain) {
            return std::string(raw);
        }
        std::string_view unescaped;
        if (parsed(start, c_.offset()).get_string().get(unescaped) != simdjson::SUCCESS) {
            failAt(start, std::string(what) + " must be a text");
        }
        return std::string(unescaped);
    }

    // The element at [start, end), refused where it is no JSON.
    sj::element parsed(std::size_t start, std::size_t end) {
        sj::element e;
        if (simdjson::error_code const code =
                parser_.parse(text_.data() + start, end - start, false).get(e)) {
            if (code == simdjson::MEMALLOC) {
                throw std::bad_alloc();
            }
            failAt(start, std::string("bad JSON: ") + simdjson::error_message(code));
        }
        return e;
    }

    // A JSON integer of type T, as JSON writes it (no leading zeros, no plus sign), refused with
    // "\"what\" must ..." (must says what it must be) otherwise.
    template <class T> T wholeOf(char const* what, char const* must) {
        std::size_t const start = c_.skipValue(depth_);
        std::string_view const t = text_.substr(start, c_.offset() - start);
        T n = 0;
        auto const [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
        std::string_view const digits =
            t.substr(std::is_signed_v<T> && !t.empty() && t[0] == '-' ? 1 : 0);
        if (digits.empty() || error != std::errc() || end != t.data() + t.size() ||
            (digits.size() > 1 && digits[0] == '0')) {
            failAt(start, std::string("\"") + what + "\" " + must);
        }
        return n;
    }
    std::uint64_t whole(char const* what) {
        return wholeOf<std::uint64_t>(what, "must be a whole number");
    }
    std::int64_t integer(char const* what) {
        return wholeOf<std::int64_t>(what, "must hold integers");
    }

    bool boolean(char const* what) {
        std::size_t const start = c_.skipValue(depth_);
        std::string_view const t = text_.substr(start, c_.offset() - start);
        if (t != "true" && t != "false") {
            failAt(start, std::string("\"") + what + "\" must be true or false");
        }
        return t == "true";
    }

    // A value the diff does not read (the structure and details forms): an object of JSON.
    void anyObject(char const* what) {
        if (c_.peek() != '{') {
            failAt(here(), std::string("\"") + what + "\" must be an object");
        }
        std::size_t const start = c_.skipValue(depth_);
        parsed(start, c_.offset());
    }

    pxChecksumValue digest(char const* what) {
        std::size_t const start = here();
        pxChecksumValue value;
        if (!checksumOf(text(("\"" + std::string(what) + "\"").c_str()), value)) {
            failAt(start, std::string("\"") + what +
                              "\" must be a checksum text \"[0x%08X, 0x%08X, 0x%08X, 0x%08X]\"");
        }
        return value;
    }

    void readRoot(SavedRecord& out) {
        members({"system", "checksum", "isUnique", "blockerIds", "structure", "details", "items",
                 "debugLines"},
                0x7F, [&](unsigned index, std::size_t) {
                    switch (index) {
                    case 0:
                        text("\"system\"");
                        break;
                    case 1:
                        out.checksum_ = digest("checksum");
                        break;
                    case 2:
                        out.unique_ = boolean("isUnique");
                        break;
                    case 3:
                        list("blockerIds", [&] { integer("blockerIds"); });
                        break;
                    case 4:
                        anyObject("structure");
                        break;
                    case 5:
                        anyObject("details");
                        break;
                    case 6:
                        list("items", [&] {
                            ItemKey key;
                            out.views_.push_back(item(&key, 0));
                            out.keys_.push_back(key);
                        });
                        break;
                    default:
                        list("debugLines", [&] { text("a debug line"); });
                        break;
                    }
                });
        if (!c_.atEnd()) {
            failAt(c_.offset(), "bad JSON: more text after the record");
        }
    }

    // One item; key is null below the top level, where items have none. depth counts the
    // nested checksums around it.
    ItemView item(ItemKey* key, int depth) {
        ItemView v;
        std::size_t const start = here();
        std::size_t headAt = 0;
        std::size_t arrayAt = 0;
        std::size_t shapeAt = 0;
        std::string head;
        std::string arrayClass;
        std::string arraySize;
        bool hasArray = false;
        // key, digest, bytes, head, description, object, value (key at the top only)
        unsigned const required = key != nullptr ? 0x7F : 0x7E;
        members({"key", "digest", "bytes", "head", "description", "object", "value", "array",
                 "class", "size", "items"},
                required, [&](unsigned index, std::size_t at) {
                    switch (index) {
                    case 0: {
                        if (key == nullptr) {
                            failAt(at, "unknown member \"key\" (a nested item has no key)");
                        }
                        std::size_t const keyAt = here();
                        std::string const t = text("\"key\"");
                        bool ok = t.size() == 16;
                        for (char ch : t) {
                            ok = ok && isLowerHexDigit(ch);
                        }
                        if (!ok) {
                            failAt(keyAt, "\"key\" must be 16 lower-case hex digits");
                        }
                        std::from_chars(t.data(), t.data() + t.size(), key->key, 16);
                        break;
                    }
                    case 1:
                        v.digest = digest("digest");
                        break;
                    case 2:
                        v.size = whole("bytes");
                        break;
                    case 3:
                        headAt = here();
                        head = text("\"head\"");
                        break;
                    case 4:
                        v.description = text("\"description\"");
                        break;
                    case 5:
                        v.object = text("\"object\"");
                        break;
                    case 6:
                        v.value = text("\"value\"");
                        break;
                    case 7:
                        arrayAt = here();
                        v.array = text("\"array\"");
                        hasArray = true;
                        break;
                    case 8:
                        shapeAt = at;
                        arrayClass = text("\"class\"");
                        break;
                    case 9: {
                        shapeAt = at;
                        std::size_t const sizeAt = here();
                        arraySize = text("\"size\"");
                        if (!isSizeText(arraySize)) {
                            failAt(sizeAt, "\"size\" must be extents joined by 'x' (\"1x5000\")");
                        }
                        break;
                    }
                    default:
                        if (depth >= kMaxNesting) {
                            failAt(at, "nested checksums deeper than " +
                                           std::to_string(kMaxNesting) + " levels");
                        }
                        v.nestedChecksum = true;
                        list("items", [&] { v.nested.push_back(item(nullptr, depth + 1)); });
                        break;
                    }
                });
        std::size_t const headBytes =
            static_cast<std::size_t>(std::min<std::uint64_t>(v.size, kHeadBytes));
        std::vector<unsigned char> bytes;
        if (head.size() != 2 * headBytes || appendHexBytes(head, bytes) != std::string_view::npos) {
            failAt(headAt, "\"head\" must hold the item's first " + std::to_string(headBytes) +
                               " bytes, two hex digits each");
        }
        v.head.assign(bytes.begin(), bytes.end());
        if (arrayClass.empty() != arraySize.empty()) {
            failAt(shapeAt, "an array kept without its expression needs both \"class\" and "
                            "\"size\"");
        }
        bool const shaped = !arrayClass.empty();
        if (int(hasArray) + int(shaped) + int(v.nestedChecksum) > 1) {
            failAt(start, "an item holds at most one of \"array\", \"class\" and \"size\", and "
                          "\"items\"");
        }
        if (shaped) {
            v.arrayShape = arrayClass + " " + arraySize;
            // Its expression is not kept: the variables it left for later items are not known.
            variablesUnknown_ = true;
        }
        if (hasArray) {
            v.arrayValue = keptValue(v, arrayAt);
        }
        if (key != nullptr) {
            key->digest = v.digest;
            key->size = v.size;
        }
        return v;
    }

    // The value of v's kept expression (at arrayAt) made again, or null with v.arrayShape saying
    // so where the record does not fix it: the value's digest is not the item's (the expression
    // reads variables that an item kept as class and size alone set), or it does not evaluate
    // after such an item. One that does not evaluate before any, or for want of memory, is
    // refused.
    std::shared_ptr<vxArray const> keptValue(ItemView& v, std::size_t arrayAt) {
        matrix::unique_vxarray_ptr made;
        try {
            made = arrays_.evaluate(v.array);
        } catch (ItemFailure const& e) {
            if (!variablesUnknown_ || e.memory) {
                failAt(arrayAt, e.what());
            }
        }
        if (made) {
            pxChecksumRec alone;
            alone.addToChecksum(made.get());
            if (pxChecksumValue(alone.getValueAndReset()) == v.digest) {
                return std::shared_ptr<vxArray const>(made.release(), vxDestroyArray);
            }
        }
        v.arrayShape = "its expression";
        return nullptr;
    }

    std::string_view text_;
    std::string const& name_;
    JsonCursor c_;
    std::size_t depth_ = 0; // containers open around the cursor
    sj::parser parser_;
    ArrayEvaluator arrays_;
    bool variablesUnknown_ = false; // an array item before kept no expression
};

namespace {

// Calls each(name) with the name of each member of text's root object in order, unescaped as
// the readers read it, until each returns false or the names end: at the object's end, or where
// the text is no JSON object or stops being one. Exhausted memory throws std::bad_alloc.
template <class Each> void eachRootName(std::string_view text, Each&& each) {
    JsonCursor c(text, kMaxJsonDepth);
    sj::parser parser; // unescapes a name written with escapes
    try {
        if (!c.take('{')) {
            return;
        }
        while (c.peek() == '"') {
            std::size_t const at = c.offset();
            std::string_view name = c.rawText();
            if (name.find('\\') != std::string_view::npos) {
                simdjson::error_code const code =
                    parser.parse(text.data() + at, c.offset() - at).get_string().get(name);
                if (code == simdjson::MEMALLOC) {
                    throw std::bad_alloc();
                }
                if (code != simdjson::SUCCESS) {
                    return; // a bad escape: the readers say what is wrong
                }
            }
            if (!each(name) || !c.take(':')) {
                return;
            }
            c.skipValue(1);
            if (!c.take(',')) {
                return;
            }
        }
    } catch (JsonSyntaxError const&) {
    }
}

} // namespace

bool isSavedRecord(std::string_view text) {
    bool record = false;
    eachRootName(text, [&](std::string_view name) {
        record = isOneOf(kRecordOnly, name);
        return !record && !isOneOf(kModelOnly, name);
    });
    return record;
}

bool hasSavedRecordMembers(std::string_view text) {
    // A bit per member: the record's own (kRecordOnly, in order), then system and items.
    unsigned constexpr kSystem = 1U << kRecordOnly.size();
    unsigned constexpr kItems = kSystem << 1;
    unsigned constexpr kDebugLines = 1U << (kRecordOnly.size() - 1); // the one it may leave out
    unsigned constexpr kRequired = (kItems << 1) - 1 - kDebugLines;
    static_assert(kRecordOnly.back() == "debugLines");
    unsigned seen = 0;
    bool other = false;
    eachRootName(text, [&](std::string_view name) {
        auto const own = std::find(kRecordOnly.begin(), kRecordOnly.end(), name);
        unsigned const bit = own != kRecordOnly.end() ? 1U << (own - kRecordOnly.begin())
                             : name == "system"       ? kSystem
                             : name == "items"        ? kItems
                                                      : 0;
        other = bit == 0 || (seen & bit) != 0;
        seen |= bit;
        return !other;
    });
    return !other && (seen & kRequired) == kRequired;
}

SavedRecord readSavedRecord(std::string_view text, std::string const& name,
                            BuildOptions const& options) {
    PaddedText padded(text);
    refuseBadText(padded, name, options.maxInputBytes);
    return RecordReader(padded.text(), name, options).read();
}

std::unique_ptr<ItemSource> readItemSource(std::string const& path, BuildOptions options) {
    std::string const name = path == "-" ? "standard input" : path;
    PaddedText padded = readModelText(path, name, options.maxInputBytes);
    bool const withinLimit =
        options.maxInputBytes == 0 || padded.text().size() <= options.maxInputBytes;
    if (withinLimit && isSavedRecord(padded.text())) {
        refuseBadText(padded, name, options.maxInputBytes);
        return std::make_unique<SavedRecord>(RecordReader(padded.text(), name, options).read());
    }
    options.keys = true;
    return std::make_unique<ModelItems>(checksumPadded(padded, name, options));
}

} // namespace pxu_model
