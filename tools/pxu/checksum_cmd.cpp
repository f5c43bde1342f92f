// pxu checksum: folds numbers, texts, bytes and checksum values into a model checksum.
#include "command.hpp"

#include "px_utility/core_util/checksum.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// One item to fold, in the order given.
struct Item {
    std::string kind; // "double", "text", "wtext", "bytes" or "value"
    std::string arg;
    std::string where; // for diagnostics: the option or the input line
};

[[noreturn]] void badItem(Item const& item, std::string const& what) {
    throw pxu_tool::UsageError(item.where + ": " + what);
}

double parseDouble(Item const& item) {
    try {
        return pxu_tool::parseDecimalNumber(item.arg, "double");
    } catch (pxu_tool::UsageError const& e) {
        badItem(item, e.what());
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::vector<unsigned char> parseHexBytes(Item const& item) {
    std::string const& s = item.arg;
    if (s.size() % 2 != 0) {
        badItem(item, "bad hex bytes '" + pxu_tool::excerpt(s, s.size()) +
                          "' (odd number of hex digits)");
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(s.size() / 2);
    for (std::size_t i = 0; i < s.size(); i += 2) {
        int const hi = hexDigit(s[i]);
        int const lo = hexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) {
            badItem(item, "bad hex bytes '" + pxu_tool::excerpt(s, i) +
                              "' (only the digits 0-9, a-f, A-F are allowed)");
        }
        bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
    }
    return bytes;
}

// Reads the text form "[0x%08X, 0x%08X, 0x%08X, 0x%08X]"; hex digits of either case, 1 to 8 of
// them per word, and any number of blanks after each comma are accepted.
pxChecksumValue parseValue(Item const& item) {
    std::string const& s = item.arg;
    std::size_t pos = 0;
    auto fail = [&]() {
        badItem(item, "bad checksum value '" + pxu_tool::excerpt(s, pos) +
                          "' (expected [0xXXXXXXXX, 0xXXXXXXXX, 0xXXXXXXXX, 0xXXXXXXXX])");
    };
    pxChecksumValue value;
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
        for (; pos < s.size() && hexDigit(s[pos]) >= 0; ++pos, ++digits) {
            if (digits == 8) {
                fail();
            }
            word = word * 16 + static_cast<std::uint32_t>(hexDigit(s[pos]));
        }
        if (digits == 0) {
            fail();
        }
        value.word[w] = word;
    }
    expect(']');
    if (pos != s.size()) {
        fail();
    }
    return value;
}

void feed(pxChecksumRec& rec, Item const& item) {
    if (item.kind == "double") {
        rec.addToChecksum(parseDouble(item));
    } else if (item.kind == "text") {
        // Texts hold no NUL: the tool's input check refuses it (command.hpp).
        rec.addToChecksum(item.arg.c_str());
    } else if (item.kind == "wtext") {
        std::wstring wide;
        try {
            wide = pxu_tool::toWide(item.arg);
        } catch (pxu_tool::UsageError const& e) {
            badItem(item, e.what());
        }
        rec.addToChecksum(wide.c_str());
    } else if (item.kind == "bytes") {
        std::vector<unsigned char> const bytes = parseHexBytes(item);
        rec.addToChecksum(bytes.data(), bytes.size());
    } else if (item.kind == "value") {
        rec.addToChecksum(parseValue(item));
    } else {
        badItem(item, "unknown item kind '" + pxu_tool::excerpt(item.kind) +
                          "' (expected double, text, wtext, bytes or value)");
    }
}

// Items from standard input: one per line, "<kind> <argument>"; the argument is everything
// after the first blank (a line with no blank has an empty argument). Empty lines are skipped.
std::vector<Item> readItems(std::istream& in) {
    std::vector<Item> items;
    std::vector<std::string> const lines = pxu_tool::readLines(in);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const& line = lines[i];
        if (line.empty()) {
            continue;
        }
        std::size_t const blank = line.find(' ');
        Item item;
        item.kind = line.substr(0, blank);
        item.arg = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        item.where = "line " + std::to_string(i + 1);
        items.push_back(std::move(item));
    }
    return items;
}

std::string hexDigest(pxChecksumValue const& v) {
    char text[33];
    for (int i = 0; i < 16; ++i) {
        unsigned int const byte = (v.word[i / 4] >> (8 * (i % 4))) & 0xFFu;
        std::snprintf(text + 2 * i, 3, "%02x", byte);
    }
    return std::string(text, 32);
}

struct ChecksumOptions {
    std::vector<CLI::Option*> itemOptions; // in the order of the kinds below
    bool json = false;
};

char const* const kKinds[] = {"double", "text", "wtext", "bytes", "value"};

void run(CLI::App const& app, ChecksumOptions const& opts) {
    std::vector<Item> items;
    // Items in command-line order: parse_order lists one entry per value taken, so the n-th
    // entry of an option is its n-th result.
    std::vector<std::size_t> taken(opts.itemOptions.size(), 0);
    for (CLI::Option const* parsed : app.parse_order()) {
        for (std::size_t k = 0; k < opts.itemOptions.size(); ++k) {
            if (parsed == opts.itemOptions[k]) {
                std::size_t const index = taken[k]++;
                items.push_back({kKinds[k], parsed->results().at(index),
                                 "--" + std::string(kKinds[k]) + " #" + std::to_string(index + 1)});
            }
        }
    }
    if (items.empty()) {
        items = readItems(std::cin);
    }

    pxChecksumRec rec;
    for (Item const& item : items) {
        feed(rec, item);
    }
    pxChecksumValue const value(rec.getValueAndReset());
    if (opts.json) {
        pxu_tool::printJson(
            {{"checksum", value.toString()},
             {"words", {value.word[0], value.word[1], value.word[2], value.word[3]}},
             {"md5", hexDigest(value)}});
    } else {
        std::cout << value.toString() << '\n';
    }
}

void setup(CLI::App& app) {
    auto opts = std::make_shared<ChecksumOptions>();
    char const* const help[] = {
        "Fold a double: its 8-byte IEEE 754 image, low byte first (e.g. 1.5, -0, inf, nan)",
        "Fold a narrow text: its bytes without the terminator",
        "Fold a wide text: the UTF-8 argument as UTF-16 units, 2 bytes each, low byte first",
        "Fold raw bytes given as hex digits, two per byte (e.g. 00ff)",
        "Fold a checksum value \"[0x..., 0x..., 0x..., 0x...]\": 16 bytes, words low byte first"};
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
        CLI::Option* opt = app.add_option("--" + std::string(kKinds[k]), help[k]);
        // One value per occurrence, every occurrence kept, no splitting of "[...]" lists.
        opt->type_size(1)->expected(1)->allow_extra_args(false)->take_all();
        opt->type_name(k == 0 ? "X" : (k == 3 ? "HEX" : (k == 4 ? "VALUE" : "T")));
        opts->itemOptions.push_back(opt);
    }
    app.add_flag("--json", opts->json,
                 "Print {\"checksum\":\"[...]\",\"words\":[...],\"md5\":\"<hex digest>\"}");
    app.footer("Items are folded in the order given; options of different kinds may be mixed.\n"
               "Without item options, items are read from standard input, one per line:\n"
               "  double 1.5\n"
               "  text abc        (everything after the first blank, blanks included)\n"
               "  wtext abc\n"
               "  bytes 00ff\n"
               "  value [0x00000000, 0x00000000, 0x00000000, 0x00000000]\n"
               "Empty lines are skipped. Prints the checksum as [0x%08X, 0x%08X, 0x%08X, 0x%08X].\n"
               "Exit status: 0 success, 1 standard input cannot be read, 2 a malformed item or "
               "option, or input that is not UTF-8 or holds a NUL.");
    CLI::App* self = &app;
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"checksum", "Fold items into a 128-bit model checksum (MD5)", &setup};

} // namespace
