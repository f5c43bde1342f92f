// pxu command helpers called directly: the input check, excerpts and shortened messages, typed
// numbers, depth indents, files read under the input limit, and exhausted memory in them.
#include "command.hpp"

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>

namespace {

using pxu_tool::Failure;
using pxu_tool::UsageError;

// The message of the UsageError that f throws, or "" when it returns.
template <class F> std::string usageMessage(F f) {
    // Just UsageError is turned into text. Any other exception, such as Failure, leaves this
    // function and fails the calling test, so the two kinds of error cannot be mistaken for each
    // other.
    try {
        f();
    } catch (UsageError const& e) {
        return e.what();
    }
    return "";
}

// The reported offset is that of the first byte of the bad sequence, not the byte where decoding
// gave up: in "abc\xe2\x82" the cut character starts at 3, and 3 is expected although the text
// ends at 5. The second argument, "x", is the name that opens the message.
TEST(CommandInput, TextIsUtf8WithoutNul) {
    struct Case {
        // A std::string with an explicit length where the text holds a NUL; built from a bare
        // literal, "ab\0c" would stop at two bytes and the case would pass for plain text.
        std::string text;
        std::string message;
    } const cases[] = {
        {"", ""},
        {"plain \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", ""},
        {std::string("ab\0c", 4), "x holds a NUL at byte offset 2"},
        {"a\xff", "x is not UTF-8 at byte offset 1"},
        {"ab\xc0\xaf", "x is not UTF-8 at byte offset 2"},       // overlong
        {"\xed\xa0\x80", "x is not UTF-8 at byte offset 0"},     // a surrogate
        {"\xf4\x90\x80\x80", "x is not UTF-8 at byte offset 0"}, // above U+10FFFF
        {"abc\xe2\x82", "x is not UTF-8 at byte offset 3"},      // cut at the end
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(usageMessage([&] { pxu_tool::checkInputText(c.text, "x"); }), c.message);
    }
}

// An excerpt keeps a window of 64 bytes and counts what it leaves out on each side. For 100 digits
// around position 50 the window starts at 50 - 32 = 18 and ends at 82, which leaves 18 bytes on
// both sides; position 1000 is past the end, so the window slides back to the last 64 bytes and
// leaves 36 before it.
TEST(CommandMessages, LongTextsAreQuotedInAWindow) {
    std::string const digits(100, '7');
    // 142 bytes, with the two-byte character at 70 and 71. Around position 103 the window would
    // run from 71 to 135; moving its start to 72 leaves 63 bytes shown and 7 after it.
    std::string const wide = std::string(70, 'a') + "\xc3\xa9" + std::string(70, 'b');
    struct Case {
        // shortenMessage works line by line: "head" stays whole, while the line of 300 bytes keeps
        // 120 at each end and names the 60 left out.
        std::string got;
        std::string expected;
    } const cases[] = {
        {pxu_tool::excerpt("short"), "short"},
        {pxu_tool::excerpt(std::string(64, 'x')), std::string(64, 'x')},
        {pxu_tool::excerpt(digits), std::string(64, '7') + "[... 36 bytes]"},
        {pxu_tool::excerpt(digits, 50), "[... 18 bytes]" + std::string(64, '7') + "[... 18 bytes]"},
        {pxu_tool::excerpt(digits, 1000), "[... 36 bytes]" + std::string(64, '7')},
        // The window never cuts a character: meant to start inside U+00E9 (bytes 70 and 71), it
        // starts after it.
        {pxu_tool::excerpt(wide, 103), "[... 72 bytes]" + std::string(63, 'b') + "[... 7 bytes]"},
        {pxu_tool::shortenMessage("one\ntwo"), "one\ntwo"},
        {pxu_tool::shortenMessage("head\n" + std::string(300, 'z')),
         "head\n" + std::string(120, 'z') + "[... 60 bytes]" + std::string(120, 'z')},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].expected);
    }
}

TEST(CommandNumbers, WholeAndDecimalNumbersAreReadWhole) {
    struct Case {
        std::string text;
        long long whole;     // -1: refused
        std::string decimal; // "": refused
    } const cases[] = {
        {"0", 0, "0"},       {"+7", 7, "7"},     {"10", 10, "10"},   {"11", -1, "11"},
        {"-1", -1, "-1"},    {"", -1, ""},       {" 1", -1, ""},     {"1 ", -1, ""},
        {"1e3", -1, "1000"}, {"0.5", -1, "0.5"}, {"inf", -1, "inf"}, {"nan", -1, "nan"},
        {"1e999", -1, ""},   {"++1", -1, ""},    {"0x10", -1, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at the refusal marker and keeps it when the parser throws before assigning. The
        // marker cannot collide with a result because the accepted range begins at 0.
        long long whole = -1;
        std::string const refusal =
            usageMessage([&] { whole = pxu_tool::parseWholeNumber(c.text, "N", 0, 10); });
        EXPECT_EQ(whole, c.whole);
        EXPECT_EQ(refusal.empty(), c.whole != -1) << refusal;
        if (c.whole == -1) {
            EXPECT_EQ(refusal, "bad N '" + c.text + "' (expected a whole number from 0 to 10)");
        }
        std::string decimal;
        // The decimal parser accepts more than the whole one: 11, -1, 1e3, 0.5, inf and nan pass
        // here. 1e999 is refused although inf is accepted, so overflow does not turn into
        // infinity.
        std::string const bad = usageMessage(
            [&] { decimal = pxu_tool::parseDecimalNumber(c.text, "X") == 0 ? "0" : "?"; });
        EXPECT_EQ(bad.empty(), !c.decimal.empty()) << bad;
    }
}

// Two spaces per level up to kIndentedDepth, then the depth as a number, which keeps very deep
// lines from growing with their depth. The last expectation ties the constant to 50: one level
// more must read <51>.
TEST(CommandNumbers, DeepLinesStartWithTheirDepth) {
    EXPECT_EQ(pxu_tool::depthIndent(0), "");
    EXPECT_EQ(pxu_tool::depthIndent(2), "    ");
    EXPECT_EQ(pxu_tool::depthIndent(pxu_tool::kIndentedDepth),
              std::string(2 * pxu_tool::kIndentedDepth, ' '));
    EXPECT_EQ(pxu_tool::depthIndent(pxu_tool::kIndentedDepth + 1), "<51> ");
}

// A file of its own, removed at the end.
struct TempFile {
    explicit TempFile(std::string const& text) {
        // A writable array, because mkstemp replaces the X characters in place; the path is
        // therefore copied after the call.
        char name[] = "/tmp/pxu_command_test_XXXXXX";
        int const fd = mkstemp(name);
        path = name;
        ::close(fd);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // it, so the file is complete when the constructor returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path.c_str()); }
    std::string path;
};

TEST(CommandInput, FilesAreReadCheckedAndUnderTheLimit) {
    TempFile const good("line one\nline two\n");
    TempFile const nul(std::string("ab\0", 3));
    EXPECT_EQ(pxu_tool::readTextFile(good.path), "line one\nline two\n");
    EXPECT_EQ(usageMessage([&] { pxu_tool::readTextFile(nul.path); }),
              nul.path + " holds a NUL at byte offset 2");
    // The limit outlives this test, so it is saved here and put back below. The check in between
    // is an EXPECT, which does not leave the function on a mismatch, so the restoring call is
    // still reached.
    std::size_t const limit = pxu_tool::inputLimit();
    pxu_tool::setInputLimit(5);
    EXPECT_EQ(usageMessage([&] { pxu_tool::readTextFile(good.path); }),
              good.path +
                  " holds more than 5 bytes (the input limit; raise it with --max-input-bytes)");
    pxu_tool::setInputLimit(limit);
    struct Case {
        std::string path;
        std::string message;
    } const failures[] = {
        {"/nonexistent/f", "pxu: /nonexistent/f: cannot open the file (No such file or directory)"},
        {"/tmp", "pxu: /tmp: cannot read the file: it is a directory"},
    };
    for (Case const& c : failures) {
        SCOPED_TRACE(c.path);
        // A file that cannot be opened or read is a Failure, not a UsageError, and so is caught
        // here rather than through usageMessage.
        try {
            pxu_tool::readTextFile(c.path);
            ADD_FAILURE() << "read";
        } catch (Failure const& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(CommandInput, ExhaustedMemoryIsBadAlloc) {
    TempFile const file(std::string(100, 'x') + "\xc3\xa9");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            std::string const text = pxu::testing::withCxxFailures([&] {
                return pxu_tool::readTextFile(file.path) +
                       pxu_tool::excerpt(std::string(200, 'y'), 100) +
                       pxu_tool::shortenMessage(std::string(300, 'z'));
            });
            EXPECT_FALSE(ut::fault::fired());
            // 100 x and a two-byte character make 102. The excerpt of 200 bytes around 100 leaves
            // out 68 on each side, and "[... 68 bytes]" is 14 bytes long; the message line leaves
            // out 60, again a 14-byte note. In total 102 + 142 + 254 = 498.
            EXPECT_EQ(text.size(), 102u + (14 + 64 + 14) + (120 + 14 + 120));
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    // Without this the test would also pass if no failure had been injected at all.
    EXPECT_GT(fired, 0u);
}

} // namespace
