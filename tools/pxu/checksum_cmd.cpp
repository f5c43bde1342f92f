// pxu checksum: folds numbers, texts, bytes, checksum values and host arrays (evaluated from
// expression text) into a model checksum, optionally explaining the byte stream item by item.
#include "checksum_model_cmd.hpp"
#include "command.hpp"
#include "px_utility/model/hex_bytes.hpp"
#include "workspace_eval.hpp"

#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/model/number_text.hpp"

#include "vx/vx.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One item to fold, in the order given.
struct Item {
    std::string kind; // "double", "text", "wtext", "bytes", "value" or "array"
    // Kept as typed and parsed in feed, so a malformed item is found when its turn comes, after
    // the earlier ones have been folded.
    std::string arg;
    std::string where; // for diagnostics: the option or the input line
};

// Marked noreturn so that parseDouble can end in a call to it without returning a value.
[[noreturn]] void badItem(Item const& item, std::string const& what) {
    throw pxu_tool::UsageError(item.where + ": " + what);
}

// The number parser does not know where the text came from, so its error is thrown again with the
// item's place in front.
double parseDouble(Item const& item) {
    try {
        return pxu_tool::parseDecimalNumber(item.arg, "double");
    } catch (pxu_tool::UsageError const& e) {
        badItem(item, e.what());
    }
}

std::vector<unsigned char> parseHexBytes(Item const& item) {
    std::string const& s = item.arg;
    // Tested before decoding, since two digits make one byte; the excerpt is taken at the end of
    // the text, where the missing digit would be.
    if (s.size() % 2 != 0) {
        badItem(item, "bad hex bytes '" + pxu_tool::excerpt(s, s.size()) +
                          "' (odd number of hex digits)");
    }
    std::vector<unsigned char> bytes;
    std::size_t const bad = pxu_model::appendHexBytes(s, bytes);
    // appendHexBytes gives npos on success and otherwise the position of the first character it
    // refused, which the excerpt then points at.
    if (bad != std::string_view::npos) {
        badItem(item, "bad hex bytes '" + pxu_tool::excerpt(s, bad) +
                          "' (only the digits 0-9, a-f, A-F are allowed)");
    }
    return bytes;
}

// Reads the text form "[0x%08X, 0x%08X, 0x%08X, 0x%08X]"; hex digits of either case, 1 to 8 of
// them per word, and any number of blanks after each comma are accepted.
pxChecksumValue parseValue(Item const& item) {
    std::string const& s = item.arg;
    // The place reached so far. It only moves forward, and the error excerpt is taken there.
    std::size_t pos = 0;
    // Does not return, because badItem throws; the code after each call relies on that, for
    // instance to read s[pos] without a further length test.
    auto fail = [&]() {
        badItem(item, "bad checksum value '" + pxu_tool::excerpt(s, pos) +
                          "' (expected [0xXXXXXXXX, 0xXXXXXXXX, 0xXXXXXXXX, 0xXXXXXXXX])");
    };
    pxChecksumValue value;
    // The length is tested before the character, so a text that ends early fails here and is not
    // read past its end.
    auto expect = [&](char c) {
        if (pos >= s.size() || s[pos] != c) {
            fail();
        }
        ++pos;
    };
    expect('[');
    for (int w = 0; w < 4; ++w) {
        if (w != 0) {
            expect(',');
            // Blanks are taken after a comma only; one after the opening bracket or before the
            // closing one is refused.
            while (pos < s.size() && s[pos] == ' ') {
                ++pos;
            }
        }
        expect('0');
        if (pos >= s.size() || (s[pos] != 'x' && s[pos] != 'X')) {
            fail();
        }
        ++pos;
        std::uint32_t word = 0;
        int digits = 0;
        for (; pos < s.size() && pxu_model::hexDigitValue(s[pos]) >= 0; ++pos, ++digits) {
            // A ninth digit is refused, which also keeps the sum within 32 bits: eight digits fill
            // the word exactly, and one more would push the top digit out.
            if (digits == 8) {
                fail();
            }
            // Each digit shifts the earlier ones up by four bits: for 0x1f the word is 1 and then
            // 1 * 16 + 15 = 31.
            word = word * 16 + static_cast<std::uint32_t>(pxu_model::hexDigitValue(s[pos]));
        }
        // Refuses a bare 0x, which would otherwise pass as zero.
        if (digits == 0) {
            fail();
        }
        value.word[w] = word;
    }
    expect(']');
    // Text after the closing bracket makes the value invalid, trailing blanks included.
    if (pos != s.size()) {
        fail();
    }
    return value;
}

// Prints each item fed: its offset in the stream, its kind, its value and its bytes in hex
// (the first kHexShown of a longer item, then the count of the rest).
class Explainer : public pxu::ChecksumObserver {
public:
    explicit Explainer(bool json) : json_(json) {}

    void onItem(pxu::ChecksumItem const& item) override {
        unsigned char bytes[kHexShown];
        // At most kHexShown bytes are fetched however long the item is. One of 40 bytes shows 32
        // and then "... (8 more)".
        std::size_t const shown = bytesOf(item, bytes, kHexShown);
        std::string hex;
        for (std::size_t i = 0; i < shown; ++i) {
            char two[4];
            // The buffer fits exactly: a blank, two digits and the terminator.
            std::snprintf(two, sizeof two, i == 0 ? "%02x" : " %02x", bytes[i]);
            hex += two;
        }
        if (item.size > shown) {
            hex += " ... (" + std::to_string(item.size - shown) + " more)";
        }
        std::string const kind = kindText(item);
        std::string const value = valueText(item);
        if (json_) {
            // Collected and not printed, because the items become part of the single JSON document
            // that run prints at the end.
            items_.push_back({{"offset", offset_},
                              {"kind", kind},
                              {"value", value},
                              {"size", item.size},
                              {"hex", hex}});
        } else {
            char head[32];
            // The buffer holds the widest case: 20 digits of offset, two blanks, a kind of at most
            // 6 letters, two blanks and the terminator make 31.
            std::snprintf(head, sizeof head, "%10zu  %-6s  ", offset_, kind.c_str());
            // Padded by characters (UTF-8 lead bytes), not bytes.
            std::size_t width = 0;
            for (char ch : value) {
                // Continuation bytes have 10 as their top bits. An e with acute accent is C3 A9:
                // C3 masked gives C0 and counts, A9 masked gives 80 and does not, so the width is
                // 1.
                width += (static_cast<unsigned char>(ch) & 0xC0u) != 0x80u ? 1 : 0;
            }
            // A value of 24 characters or more is printed in full and pushes the hex column to the
            // right.
            std::string const padded =
                width < kValueWidth ? value + std::string(kValueWidth - width, ' ') : value;
            std::cout << head << padded << "  | " << hex << '\n';
        }
        // Added after the item is shown, so each offset is the sum of the sizes before it: items
        // of 8 and 3 bytes stand at 0 and 8, and the next one at 11.
        offset_ += item.size;
    }

    nlohmann::json const& items() const noexcept { return items_; }

private:
    // Also the size of the stack buffer in onItem.
    static constexpr std::size_t kHexShown = 32;
    static constexpr std::size_t kValueWidth = 24;

    static std::string kindText(pxu::ChecksumItem const& item) {
        switch (item.kind) {
        case pxu::ChecksumItemKind::kClassId:
            // The one word here that is not also an input kind; the others match the options of
            // the same name.
            return "class";
        case pxu::ChecksumItemKind::kDouble:
            return "double";
        case pxu::ChecksumItemKind::kText:
            return "text";
        case pxu::ChecksumItemKind::kWideText:
            return "wtext";
        case pxu::ChecksumItemKind::kBytes:
            return "bytes";
        case pxu::ChecksumItemKind::kValue:
            return "value";
        }
        return "?";
    }

    // Text in quotes, with quotes, backslashes and control characters escaped.
    static std::string quoted(std::string const& text) {
        std::string out = "'";
        for (char ch : text) {
            // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters and
            // stay readable.
            auto const u = static_cast<unsigned char>(ch);
            if (ch == '\'' || ch == '\\') {
                out += '\\';
                out += ch;
            } else if (u < 0x20 || u == 0x7F) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\x%02x", u);
                out += esc;
            } else {
                out += ch;
            }
        }
        return out + "'";
    }

    static std::string valueText(pxu::ChecksumItem const& item) {
        switch (item.kind) {
        case pxu::ChecksumItemKind::kClassId: {
            // Indexed by class id, so the order must follow the numbering of vxClassID. Id 6
            // prints as "6 double", and an id of 19 or more as "other".
            static char const* const names[] = {
                "unknown", "cell",   "struct",          "logical", "char",   "void",  "double",
                "single",  "int8",   "uint8",           "int16",   "uint16", "int32", "uint32",
                "int64",   "uint64", "function_handle", "opaque",  "object"};
            return std::to_string(item.classId) + " " +
                   (item.classId < std::size(names) ? names[item.classId] : "other");
        }
        case pxu::ChecksumItemKind::kDouble:
            return pxu_model::doubleText(item.number);
        case pxu::ChecksumItemKind::kText:
            // The length is passed explicitly, so the text is not searched for a terminator.
            return quoted(std::string(item.text, item.size));
        case pxu::ChecksumItemKind::kWideText: {
            // The size counts bytes and a unit takes two of them: 6 bytes are 3 units.
            std::wstring wide(item.wideText, item.size / 2);
            std::string utf8;
            try {
                utf8 = pxu_tool::toUtf8(wide);
            } catch (pxu_tool::UsageError const&) {
                // A text that cannot be converted changes just what is displayed: the explanation
                // goes on, and the hex column still shows its bytes.
                utf8 = "(not well-formed UTF-16)";
            }
            return quoted(utf8);
        }
        case pxu::ChecksumItemKind::kBytes:
            // An item without a role is labelled raw.
            return std::string(item.role != nullptr ? item.role : "raw") + ", " +
                   std::to_string(item.size) + " bytes";
        case pxu::ChecksumItemKind::kValue: {
            // The 16 bytes are read as four 32-bit words and rebuilt into a value, so that they
            // print in the same form as the final checksum.
            auto const* w = static_cast<std::uint32_t const*>(item.bytes);
            return pxChecksumValue(w[0], w[1], w[2], w[3]).toString();
        }
        }
        return "";
    }

    bool json_;
    std::size_t offset_ = 0;
    nlohmann::json items_ = nlohmann::json::array();
};

// Folds one item (the arguments of an addToChecksum member) into rec, reported to the
// explainer when there is one.
template <class... Args> void fold(pxChecksumRec& rec, Explainer* explainer, Args const&... args) {
    // The observed form takes the same arguments with the observer added last. The argument types
    // pick the overload in either branch, which is why callers cast to void const* or vxArray
    // const* before calling.
    if (explainer != nullptr) {
        pxuAddToChecksumObserved(rec, args..., *explainer);
    } else {
        rec.addToChecksum(args...);
    }
}

// Evaluates the item's expression in a fresh workspace and folds its value.
void feedArray(pxChecksumRec& rec, Item const& item, Explainer* explainer) {
    // New for each item, so a variable set by one expression is not there for the next.
    pxu_tool::Workspace workspace;
    // Room for one value: an array item is a single expression.
    pxu_tool::Results results(1);
    try {
        pxu_tool::evaluate(item.arg, workspace.ws, results);
    } catch (pxu_tool::Failure const& e) {
        // Thrown again as Failure and not as a usage error, because a failing expression has its
        // own exit status, 1 and not 2.
        throw pxu_tool::Failure(item.where + ": " + e.what());
    }
    // An expression can run without error and still give no value; there is nothing to fold then.
    if (results.arrays[0] == nullptr) {
        badItem(item, "the expression '" + pxu_tool::excerpt(item.arg) + "' gives no value");
    }
    // Folded here, while results and the workspace still exist.
    fold(rec, explainer, static_cast<vxArray const*>(results.arrays[0]));
}

// Parses the item by its kind and folds it. The views passed to fold point into item or into
// locals of the branch, which live until the call returns.
void feed(pxChecksumRec& rec, Item const& item, Explainer* explainer) {
    if (item.kind == "double") {
        fold(rec, explainer, parseDouble(item));
    } else if (item.kind == "text") {
        // Texts hold no NUL: the tool's input check refuses it (command.hpp).
        fold(rec, explainer, item.arg.c_str());
    } else if (item.kind == "wtext") {
        // Declared outside the try, so that the handler covers the conversion alone and wide is
        // still alive when it is folded.
        std::wstring wide;
        try {
            wide = pxu_tool::toWide(item.arg);
        } catch (pxu_tool::UsageError const& e) {
            badItem(item, e.what());
        }
        fold(rec, explainer, wide.c_str());
    } else if (item.kind == "bytes") {
        std::vector<unsigned char> const bytes = parseHexBytes(item);
        // For an empty vector data() may be null; the size passed is then 0.
        fold(rec, explainer, static_cast<void const*>(bytes.data()), bytes.size());
    } else if (item.kind == "value") {
        fold(rec, explainer, parseValue(item));
    } else if (item.kind == "array") {
        feedArray(rec, item, explainer);
    } else {
        // Reached from standard input only, since items made from options take their kind from
        // kKinds.
        badItem(item, "unknown item kind '" + pxu_tool::excerpt(item.kind) +
                          "' (expected double, text, wtext, bytes, value or array)");
    }
}

// Items from standard input: one per line, "<kind> <argument>"; the argument is everything
// after the first blank (a line with no blank has an empty argument). Empty lines are skipped.
std::vector<Item> readItems() {
    std::vector<Item> items;
    std::vector<std::string> const lines = pxu_tool::readLines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const& line = lines[i];
        if (line.empty()) {
            continue;
        }
        std::size_t const blank = line.find(' ');
        Item item;
        // Without a blank, find gives npos and substr takes the whole line as the kind.
        item.kind = line.substr(0, blank);
        // Just the first blank is dropped: "text  a b" with two blanks gives the argument " a b".
        item.arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        // Counts the skipped empty lines too, so the number matches the input as typed.
        item.where = "line " + std::to_string(i + 1);
        items.push_back(std::move(item));
    }
    return items;
}

std::string hexDigest(pxChecksumValue const& v) {
    // Room for 32 digits and the terminator of the last write; each earlier terminator is
    // overwritten by the next pair.
    char text[33];
    for (int i = 0; i < 16; ++i) {
        // Takes four bytes from each word, the lowest first: 0x67452301 gives 01, 23, 45, 67, the
        // usual order of an MD5 digest.
        unsigned int const byte = (v.word[i / 4] >> (8 * (i % 4))) & 0xFFu;
        std::snprintf(text + 2 * i, 3, "%02x", byte);
    }
    return std::string(text, 32);
}

struct ChecksumOptions {
    // Position k here belongs to kKinds[k]; run uses that to turn a parsed option back into its
    // kind.
    std::vector<CLI::Option*> itemOptions; // in the order of the kinds below
    bool json = false;
    bool explain = false;
    pxu_tool::ModelOptions model;
};

// The order is shared with the help texts and the value names in setup, and feed must know each
// word. A new kind needs a change in all of these places.
char const* const kKinds[] = {"double", "text", "wtext", "bytes", "value", "array"};

// Refuses option mixes that make no sense, offers the command to runModelCommand, and otherwise
// gathers the items, folds them in order into one record and prints its value. Items come from the
// options or, if there are none, from standard input, never from both.
void run(CLI::App const& app, ChecksumOptions& opts) {
    // The flag is declared once for both forms, so it has to be copied before runModelCommand
    // reads the model options.
    opts.model.json = opts.json;
    bool const modelForm = !opts.model.model.empty() || !opts.model.diff.empty();
    if (modelForm && opts.explain) {
        throw pxu_tool::UsageError("--model and --diff take no --explain");
    }
    bool const listing = opts.model.descriptions || opts.model.blockerTypes;
    for (CLI::Option const* option : opts.itemOptions) {
        // The test for --explain sits inside the loop and still takes effect, because setup
        // registers six item options and the loop always runs.
        if (listing && (option->count() > 0 || opts.explain)) {
            throw pxu_tool::UsageError("--descriptions and --blocker-types take only --json");
        }
        if (modelForm && option->count() > 0) {
            throw pxu_tool::UsageError("--model and --diff take no item options");
        }
    }
    // True means that the model form has done the work and no items are wanted.
    if (pxu_tool::runModelCommand(opts.model)) {
        return;
    }
    std::vector<Item> items;
    // Items in command-line order: parse_order lists one entry per value taken, so the n-th
    // entry of an option is its n-th result.
    std::vector<std::size_t> taken(opts.itemOptions.size(), 0);
    for (CLI::Option const* parsed : app.parse_order()) {
        for (std::size_t k = 0; k < opts.itemOptions.size(); ++k) {
            if (parsed == opts.itemOptions[k]) {
                // With --double 1 --text a --double 2 the parse order is double, text, double; the
                // counters give 0, 0 and 1, so the last item takes the second double and is called
                // "--double #2".
                std::size_t const index = taken[k]++;
                items.push_back({kKinds[k], parsed->results().at(index),
                                 "--" + std::string(kKinds[k]) + " #" + std::to_string(index + 1)});
            }
        }
    }
    // If standard input has no items either, the result is the checksum of an empty stream.
    if (items.empty()) {
        items = readItems();
    }

    // One record for the whole run: the checksum depends on the order of the items as well as on
    // their content.
    pxChecksumRec rec;
    std::unique_ptr<Explainer> explainer;
    // Without --explain the pointer stays null, and fold then calls the record directly.
    if (opts.explain) {
        explainer = std::make_unique<Explainer>(opts.json);
    }
    for (Item const& item : items) {
        feed(rec, item, explainer.get());
    }
    // Reading the value also resets the record, so it is read once and kept for all the output
    // forms.
    pxChecksumValue const value(rec.getValueAndReset());
    if (opts.json) {
        nlohmann::json j = {{"checksum", value.toString()},
                            {"words", {value.word[0], value.word[1], value.word[2], value.word[3]}},
                            {"md5", hexDigest(value)}};
        // In the text form there is nothing left to do here: the explainer has printed each item
        // while it was being folded.
        if (explainer) {
            j["items"] = explainer->items();
        }
        pxu_tool::printJson(j);
    } else {
        std::cout << value.toString() << '\n';
    }
}

void setup(CLI::App& app) {
    // Shared with the callback below, so the fields the options are bound to still exist when the
    // command line is parsed, after setup has returned.
    auto opts = std::make_shared<ChecksumOptions>();
    char const* const help[] = {
        "Fold a double: its 8-byte IEEE 754 image, low byte first (e.g. 1.5, -0, inf, nan)",
        "Fold a narrow text: its bytes without the terminator",
        "Fold a wide text: the UTF-8 argument as UTF-16 units, 2 bytes each, low byte first",
        "Fold raw bytes given as hex digits, two per byte (e.g. 00ff)",
        "Fold a checksum value \"[0x..., 0x..., 0x..., 0x...]\": 16 bytes, words low byte first",
        "Fold a host array: the value of the expression, evaluated in a fresh workspace "
        "(e.g. {1, 'a', int8([1 2])}, struct('a', 1), sparse([1 2], [1 1], [3 4]), "
        "complex(1, 2), @sin)"};
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        CLI::Option* opt = app.add_option("--" + std::string(kKinds[k]), help[k]);
        // One value per occurrence, every occurrence kept, no splitting of "[...]" lists.
        opt->type_size(1)->expected(1)->allow_extra_args(false)->take_all();
        // The numbers are positions in kKinds: 0 is double, 3 bytes, 4 value and 5 array; text and
        // wtext share T.
        opt->type_name(k == 0 ? "X" : k == 3 ? "HEX" : k == 4 ? "VALUE" : k == 5 ? "EXPR" : "T");
        opts->itemOptions.push_back(opt);
    }
    app.add_flag("--json", opts->json,
                 "Print {\"checksum\":\"[...]\",\"words\":[...],\"md5\":\"<hex digest>\"} "
                 "(with --explain also \"items\": [{\"offset\",\"kind\",\"value\",\"size\","
                 "\"hex\"}]; with --model, --diff, --descriptions or --blocker-types their own "
                 "JSON documents, docs/MODEL_FORMAT.md)");
    app.add_flag("--explain", opts->explain,
                 "Before the checksum, print the byte stream item by item: offset, kind (class, "
                 "double, text, wtext, bytes, value), value, and the bytes in hex (the first 32)");
    app.footer("Items are folded in the order given; options of different kinds may be mixed.\n"
               "Without item options, items are read from standard input, one per line:\n"
               "  double 1.5\n"
               "  text abc        (everything after the first blank, blanks included)\n"
               "  wtext abc\n"
               "  bytes 00ff\n"
               "  value [0x00000000, 0x00000000, 0x00000000, 0x00000000]\n"
               "  array {1, 'a'}  (a host expression, evaluated in a fresh workspace)\n"
               "Empty lines are skipped. Prints the checksum as [0x%08X, 0x%08X, 0x%08X, 0x%08X].\n"
               "Exit status: 0 success, 1 an expression that fails or standard input that "
               "cannot be read, 2 a malformed item or option, or input that is not UTF-8 or "
               "holds a NUL.\n"
               "With --model FILE.json (docs/MODEL_FORMAT.md) the checksum of a model's described\n"
               "items is built instead (--details, --json); --diff A.json B.json explains which\n"
               "items make two such checksums differ (exit 0 equal, 1 differ, 2 bad input).");
    pxu_tool::addModelOptions(app, opts->model);
    CLI::App* self = &app;
    // The callback runs after parsing, when the bound fields are filled. It keeps a plain pointer
    // to the app, which owns the callback, and a shared one to the options.
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"checksum", "Fold items into a 128-bit model checksum (MD5)", &setup};

} // namespace
