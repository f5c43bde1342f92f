// pxu as a program: the input check every subcommand shares (UTF-8, NUL, unreadable standard
// input), the short quotes of long input in diagnostics, and the bounds of typed counts.
#include "tools/pxu_runner.hpp"

#include "fl/utf_internal.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using pxu::testing::describeRun;
using pxu::testing::expectUsageErrors;
using pxu::testing::joinCommands;
using pxu::testing::kPathAndExprTextCommands;
using pxu::testing::PxuResult;
using pxu::testing::rep;
using pxu::testing::runPxu;
using pxu::testing::runPxuOn;
using pxu::testing::UsageCase;
using pxu::testing::Words;

// Every subcommand that reads standard input when no text is given on the command line.
std::vector<Words> const kStdinReaders = joinCommands({
    {{"checksum"}},
    kPathAndExprTextCommands,
    {{"mangle"},
     {"split"},
     {"parse"},
     {"struct-ref"},
     {"eval"},
     {"color", "name"},
     {"color", "text"}},
});

// Every subcommand that takes texts as arguments, with the arguments that come before the text
// (a text the check must see wherever it stands).
std::vector<Words> const kArgumentReaders = joinCommands({
    {{"checksum", "--text"},
     {"checksum", "--wtext"},
     {"path", "encode"},
     {"path", "encode", "a", "b"}},
    kPathAndExprTextCommands,
    {{"path", "normal", "--narrow"},
     {"mangle"},
     {"mangle", "--prefix"},
     {"revision"},
     {"release-version", "parse"},
     {"release-version", "compare", "1.0"},
     {"names", "check"},
     {"names", "list-field"},
     {"names", "count"},
     {"names", "c-ident"},
     {"split"},
     {"parse"},
     {"struct-ref"},
     {"eval"},
     {"eval", "--set"}},
});

// The commands named by one word (the others by a family and a subcommand).
std::set<std::string> const kOneWordCommands = {"checksum", "mangle",     "revision", "split",
                                                "parse",    "struct-ref", "eval"};

// Ill-formed texts and the byte offset the diagnostic must name.
struct BadText {
    std::string text;
    std::size_t offset;
    char const* what;
};

std::vector<BadText> const kBadTexts = {
    {"a\xFF"
     "b",
     1, "is not UTF-8"},
    {"\x80", 0, "is not UTF-8"},                     // a continuation byte alone
    {"ab\xC0\xAF", 2, "is not UTF-8"},               // overlong '/'
    {"\xE2\x82\xAC\xED\xA0\x80", 3, "is not UTF-8"}, // a surrogate after a euro sign
    {"\xF4\x90\x80\x80", 0, "is not UTF-8"},         // above U+10FFFF
    {"abc\xE2\x82", 3, "is not UTF-8"},              // cut at the end
    {std::string("a, b\0, c", 8), 4, "holds a NUL"},
    {std::string("\0", 1), 0, "holds a NUL"},
};

// Every ill-formed text through the first reader, the first two (not UTF-8, a NUL) through the
// others: the check is one, the readers many.
std::vector<BadText> badTextsFor(std::size_t reader) {
    return reader == 0 ? kBadTexts : std::vector<BadText>{kBadTexts[0], kBadTexts[6]};
}

TEST(PxuInput, StandardInputThatIsNotUtf8OrHoldsANulIsBadUsage) {
    std::vector<UsageCase> cases;
    for (std::size_t i = 0; i < kStdinReaders.size(); ++i) {
        Words const& command = kStdinReaders[i];
        for (BadText const& bad : badTextsFor(i)) {
            // checksum reads "kind argument" lines: the offset counts the kind as well.
            bool const checksum = command.front() == "checksum";
            std::string const input = (checksum ? "text " : "") + bad.text + "\n";
            std::size_t const offset = bad.offset + (checksum ? 5 : 0);
            cases.push_back({command, input,
                             std::string("pxu: standard input ") + bad.what + " at byte offset " +
                                 std::to_string(offset) + "\n"});
        }
    }
    expectUsageErrors(cases);
}

TEST(PxuInput, ArgumentsThatAreNotUtf8AreBadUsage) {
    std::vector<UsageCase> cases;
    for (std::size_t i = 0; i < kArgumentReaders.size(); ++i) {
        Words const& command = kArgumentReaders[i];
        for (BadText const& bad : badTextsFor(i)) {
            if (bad.text.find('\0') != std::string::npos) {
                continue; // a command-line word cannot hold a NUL
            }
            Words args = command;
            args.push_back(bad.text);
            // Arguments count from the first word after the command's name.
            std::size_t const nameWords = kOneWordCommands.count(command.front()) > 0 ? 1 : 2;
            std::string path = "pxu";
            for (std::size_t w = 0; w < nameWords; ++w) {
                path += " " + command[w];
            }
            cases.push_back({args, "",
                             "pxu: argument " + std::to_string(args.size() - nameWords) + " of '" +
                                 path + "' " + bad.what + " at byte offset " +
                                 std::to_string(bad.offset) + "\n"});
        }
    }
    expectUsageErrors(cases);
    // Words before the command's own arguments are counted from the first word after pxu.
    expectUsageErrors({
        {{"--max-input-bytes", "\xFF", "eval", "1"}, "", "pxu: word 2 is not UTF-8"},
        {{"\xFF", "eval"}, "", "pxu: word 1 is not UTF-8"},
        {{"--max-input-bytes", "9", "eval", "\xFF"}, "", "pxu: argument 1 of 'pxu eval' is not"},
    });
    // Well-formed non-ASCII text passes the check (the command may still refuse it on its
    // merits, or for a missing argument).
    for (Words const& command : kArgumentReaders) {
        Words args = command;
        args.push_back("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // U+00E9 U+20AC U+1F600
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const r = runPxu(args);
        EXPECT_EQ(r.err.find("byte offset"), std::string::npos) << r.err;
    }
}

TEST(PxuInput, UnreadableStandardInputIsAReportedFailure) {
    struct Source {
        char const* path; // null: standard input closed
        char const* message;
    };
    Source const sources[] = {
        {"/tmp", "pxu: cannot read standard input: Is a directory\n"},
        {nullptr, "pxu: cannot read standard input: it is closed\n"},
    };
    for (Words const& command : kStdinReaders) {
        for (Source const& source : sources) {
            SCOPED_TRACE(describeRun(command, "") + " < " +
                         (source.path != nullptr ? source.path : "(closed)"));
            PxuResult const r = runPxuOn(command, source.path);
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, source.message);
        }
    }
    // An empty standard input is still empty input, not a failure.
    PxuResult const empty = runPxuOn({"checksum"}, "/dev/null");
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "[0xD98C1DD4, 0x04B2008F, 0x980980E9, 0x7E42F8EC]\n");
}

TEST(PxuInput, LinesEndAtLineFeedsOnly) {
    // "\r\n" and "\n" end a line; a "\r" anywhere else, at the very end too, is text.
    struct Case {
        std::string input;
        std::vector<std::string> lines;
    };
    std::vector<Case> const cases = {
        {"a\r\nb\n", {"a", "b"}}, {"a\nb", {"a", "b"}}, {"a\r", {"a\r"}},
        {"a\nb\r", {"a", "b\r"}}, {"a\r\r\n", {"a\r"}}, {"\r", {"\r"}},
        {"a\rb\n", {"a\rb"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun({"path", "escape", "--json"}, c.input));
        PxuResult const r = runPxu({"path", "escape", "--json"}, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::string expected;
        for (std::string const& line : c.lines) {
            expected += nlohmann::json{{"input", line}, {"escaped", line}}.dump() + "\n";
        }
        EXPECT_EQ(r.out, expected);
    }
    // Folded as an item, the "\r" of a last line counts as the same text given as an argument.
    PxuResult const line = runPxu({"checksum"}, "text a\r");
    PxuResult const argument = runPxu({"checksum", "--text", "a\r"});
    EXPECT_EQ(line.exitCode, 0) << line.err;
    EXPECT_EQ(line.out, argument.out);
}

TEST(PxuInput, StandardInputIsCheckedAsItIsRead) {
    // An endless stream of NULs is refused at its first byte, never read to the end.
    for (Words const& command : kStdinReaders) {
        SCOPED_TRACE(describeRun(command, "") + " < /dev/zero");
        PxuResult const r = runPxuOn(command, "/dev/zero");
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "pxu: standard input holds a NUL at byte offset 0\n");
    }
    // Reads come in blocks of 64 KiB: a character across the end of one is whole, a fault
    // after the first block is named at its offset.
    std::string const head = rep('a', 65535);
    struct Case {
        std::string input;
        std::string err; // empty: no input check fires
    };
    std::vector<Case> const cases = {
        {head + "\xC3\xA9", ""},
        {head + "a\xE2\x82\xAC", ""},
        {head + "\xE2\x82", "pxu: standard input is not UTF-8 at byte offset 65535\n"},
        {head + "aaaa\xFF", "pxu: standard input is not UTF-8 at byte offset 65539\n"},
        {head + "a" + head + std::string("\0", 1),
         "pxu: standard input holds a NUL at byte offset 131071\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.err);
        PxuResult const r = runPxu({"parse"}, c.input);
        if (c.err.empty()) {
            EXPECT_EQ(r.err.find("byte offset"), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 2);
            EXPECT_EQ(r.err, c.err);
        }
    }
}

TEST(PxuInput, StandardInputIsCappedAtTheInputLimit) {
    // Eight bytes pass a limit of 8 (the command may refuse them on their merits); nine do not.
    for (Words const& command : kStdinReaders) {
        Words args = {"--max-input-bytes", "8"};
        args.insert(args.end(), command.begin(), command.end());
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const fits = runPxu(args, "1234567\n");
        EXPECT_EQ(fits.err.find("input limit"), std::string::npos) << fits.err;
        PxuResult const over = runPxu(args, "12345678\n");
        EXPECT_EQ(over.exitCode, 2);
        EXPECT_EQ(over.out, "");
        EXPECT_EQ(over.err, "pxu: standard input holds more than 8 bytes (the input limit; raise "
                            "it with --max-input-bytes)\n");
    }
    // A fault within the limit is named as such, whatever follows.
    PxuResult const nul =
        runPxu({"--max-input-bytes", "4", "eval"}, std::string("1\0", 2) + "99999");
    EXPECT_EQ(nul.err, "pxu: standard input holds a NUL at byte offset 1\n");
    // A larger limit takes a larger input.
    std::string const big = "text " + rep('a', 300000) + "\n";
    PxuResult const raised =
        runPxu({"--max-input-bytes", std::to_string(big.size()), "checksum"}, big);
    EXPECT_EQ(raised.exitCode, 0) << raised.err.substr(0, 300);
}

// Whether text is well-formed UTF-8 (a quote cut inside a character would not be).
bool isUtf8(std::string const& text) {
    char const* p = text.data();
    char const* const end = p + text.size();
    while (p < end) {
        char32_t cp = 0;
        std::size_t const n = fl::utf::decodeUtf8(p, end, cp);
        if (n == 0) {
            return false;
        }
        p += n;
    }
    return true;
}

TEST(PxuMessages, LongInputIsQuotedInAShortWindow) {
    std::size_t const n = 1 << 20; // far more than a message may quote
    std::string const xs = rep('x', n);
    std::string const zeros = rep('0', n);
    struct Case {
        Words args;
        std::string input;
        int exitCode;
        std::vector<std::string> parts; // in the diagnostic, in order
    };
    std::vector<Case> const cases = {
        // The window stands around the position of the fault.
        {{"checksum"},
         "bytes " + zeros + "0g" + zeros + "\n",
         2,
         {"line 1: bad hex bytes '[... 1048544 bytes]" + rep('0', 33) + "g" + rep('0', 30) +
          "[... 1048546 bytes]'"}},
        {{"checksum"}, "double 1.5" + xs + "\n", 2, {"line 1: bad double '1.5xxx", "xxx[... "}},
        {{"checksum"},
         "value [0x1," + rep(' ', n) + "0x2, 0x3, 0xZ]\n",
         2,
         {"bad checksum value '[... ", " bytes]   ", " 0x2, 0x3, 0xZ]' (expected"}},
        {{"checksum"}, xs + " 1\n", 2, {"line 1: unknown item kind 'xxx", "xxx[... "}},
        {{"eval", "--set", "x" + rep('y', 100000)}, "", 2, {"--set needs NAME=EXPR", "[... "}},
        {{"path", "encode", "--sep", rep('s', 100000), "a"}, "", 2, {"--sep", "[... "}},
        // Diagnostics of the library and the host that quote the input are cut as well.
        {{"split"}, xs + "(", 1, {"could not read \"xxx", "[... ", "xxx(\"."}},
        {{"eval"}, xs, 1, {"Undefined function or variable \"xxx", "[... ", "xxx\"."}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, c.input.substr(0, 40)));
        PxuResult const r = runPxu(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_LT(r.err.size(), 600u) << r.err.substr(0, 600);
        std::size_t at = 0;
        for (std::string const& part : c.parts) {
            at = r.err.find(part, at);
            ASSERT_NE(at, std::string::npos) << part << " in " << r.err.substr(0, 600);
        }
    }
    // A quote is cut at character boundaries, and a short text is quoted whole.
    std::string const accents = rep('\xC3', 1) + "\xA9";
    std::string longAccents;
    for (int i = 0; i < 1000; ++i) {
        longAccents += accents;
    }
    for (std::size_t offset = 0; offset < 4; ++offset) {
        std::string const text = rep('1', offset) + longAccents;
        SCOPED_TRACE(offset);
        PxuResult const r = runPxu({"checksum", "--double", text});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(isUtf8(r.err)) << r.err;
        EXPECT_LT(r.err.size(), 300u) << r.err;
    }
    PxuResult const whole = runPxu({"checksum", "--double", rep('z', 64)});
    EXPECT_NE(whole.err.find("'" + rep('z', 64) + "'"), std::string::npos) << whole.err;
}

TEST(PxuNumbers, TypedCountsAreBoundedBeforeAnythingIsAllocated) {
    expectUsageErrors({
        {{"eval", "--outputs", "2147483647", "1"},
         "",
         "pxu: bad --outputs '2147483647' (expected a whole number from 0 to 65536)\n"},
        {{"eval", "--outputs", "65537", "1"}, "", "bad --outputs '65537'"},
        {{"eval", "--outputs", "99999999999999999999", "1"}, "", "bad --outputs"},
        {{"eval", "--outputs", "-1", "1"}, "", "bad --outputs '-1'"},
        {{"eval", "--outputs", "0x10", "1"}, "", "bad --outputs '0x10'"},
        {{"eval", "--outputs", " 1", "1"}, "", "bad --outputs ' 1'"},
        {{"eval", "--outputs", "", "1"}, "", "bad --outputs ''"},
        {{"names", "list-field", "a", "4294967296"}, "", "bad INDEX '4294967296'"},
        {{"args", "1", "2", "3", "4", "2147483648"}, "", "bad MAXIN '2147483648'"},
        {{"--max-input-bytes", "0", "eval", "1"},
         "",
         "bad --max-input-bytes '0' (expected a whole number from 1 to 1099511627776)"},
        {{"--max-input-bytes", "1099511627777", "eval", "1"}, "", "bad --max-input-bytes"},
        {{"--max-input-bytes", "1k", "eval", "1"}, "", "bad --max-input-bytes '1k'"},
        // A forgotten value: the family word is the bad value, not the word after it the family.
        {{"--max-input-bytes", "eval", "1"},
         "",
         "pxu: bad --max-input-bytes 'eval' (expected a whole number from 1 to 1099511627776)\n"},
    });
    // The largest count is taken: the evaluation then answers for itself.
    PxuResult const most = runPxu({"eval", "--outputs", "65536", "1"});
    EXPECT_EQ(most.exitCode, 1);
    EXPECT_NE(most.err.find("korva:in:ValueCount"), std::string::npos) << most.err;
    PxuResult const three = runPxu({"eval", "--outputs", "+3", "size(zeros(2, 3, 4))"});
    EXPECT_EQ(three.exitCode, 0) << three.err;
    EXPECT_EQ(three.out, "[1] 1x1 double = 2\n[2] 1x1 double = 3\n[3] 1x1 double = 4\n");
}

} // namespace
