// The pxu tool as a program: exit codes, standard output and diagnostics of its subcommands.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/px_utility_frame.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Result = pxu::testing::PxuResult;
using pxu::testing::runPxu;

// Serves both as a `--value` input and as the expected checksum of the text "abc". Each word holds
// four MD5 digest bytes, lowest byte first: the digest starts 90 01 50 98, so the first word is
// 0x98500190.
std::string const kAbc = "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]";

// The library's own checksum of the same items, for comparison.
std::string expectedMixed() {
    // The items must be added in the same order as in the two tests that compare against this
    // result, because the checksum depends on order.
    pxChecksumRec rec;
    rec.addToChecksum("b");
    rec.addToChecksum(-1.5);
    // U+1F600 is spelled as its surrogate pair, so the array holds UTF-16 units even where wchar_t
    // is 32 bits wide: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D and 0xDC00 + 0x200.
    wchar_t const wide[] = {0x3A3, 0xD83D, 0xDE00, 0}; // "Σ😀" as UTF-16
    rec.addToChecksum(wide);
    unsigned char const bytes[] = {0x00, 0xFF, 0x7F};
    // The length is passed explicitly because the first byte is zero.
    rec.addToChecksum(bytes, sizeof bytes);
    rec.addToChecksum(pxChecksumValue(0x98500190u, 0xB04FD23Cu, 0x7D3F96D6u, 0x727FE128u));
    rec.addToChecksum("a");
    return pxChecksumValue(rec.getValueAndReset()).toString() + "\n";
}

TEST(PxuChecksum, FoldsOptionsInCommandLineOrder) {
    // Covers both option spellings, `--text b` and `--text=a`, as well as a value with a leading
    // minus and hex digits of mixed case.
    Result const r =
        runPxu({"checksum", "--text", "b", "--double", "-1.5", "--wtext",
                "\xCE\xA3\xF0\x9F\x98\x80", "--bytes", "00fF7f", "--value", kAbc, "--text=a"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedMixed());
    EXPECT_EQ(r.err, "");
    // A different order gives a different checksum.
    Result const swapped =
        runPxu({"checksum", "--text", "a", "--double", "-1.5", "--wtext",
                "\xCE\xA3\xF0\x9F\x98\x80", "--bytes", "00fF7f", "--value", kAbc, "--text=b"});
    // Without this check a failed run with empty output would also satisfy the inequality below.
    EXPECT_EQ(swapped.exitCode, 0);
    EXPECT_NE(swapped.out, r.out);
}

TEST(PxuChecksum, ReadsItemsFromStandardInput) {
    // The same six items as on the command line, with a CRLF line end and an empty line that must
    // not change the result.
    Result const r =
        runPxu({"checksum"}, "text b\r\n\ndouble -1.5\nwtext \xCE\xA3\xF0\x9F\x98\x80\n"
                             "bytes 00fF7f\nvalue " +
                                 kAbc + "\ntext a\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedMixed());

    // The blank after "b" belongs to the item. The bare `text` line adds an empty text, which
    // leaves the checksum as it was.
    Result const blanks = runPxu({"checksum"}, "text a b \ntext\n");
    pxChecksumRec rec;
    rec.addToChecksum("a b ");
    EXPECT_EQ(blanks.out, pxChecksumValue(rec.getValueAndReset()).toString() + "\n");

    Result const empty = runPxu({"checksum"}, "");
    EXPECT_EQ(empty.exitCode, 0);
    // With no items the result is the MD5 of an empty message, d41d8cd9..., in word form.
    EXPECT_EQ(empty.out, "[0xD98C1DD4, 0x04B2008F, 0x980980E9, 0x7E42F8EC]\n");
}

TEST(PxuChecksum, JsonForm) {
    Result const r = runPxu({"checksum", "--json", "--text", "abc"});
    // Stops here on failure, since parsing empty output would throw.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json const j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("checksum"), kAbc);
    EXPECT_EQ(j.at("words"), nlohmann::json({0x98500190u, 0xB04FD23Cu, 0x7D3F96D6u, 0x727FE128u}));
    // The digest in byte order, so each word above appears with its bytes reversed.
    EXPECT_EQ(j.at("md5"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PxuChecksum, MalformedItemsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        // A std::string, so that one case can carry a NUL inside its nine characters.
        std::string input;
        std::string message; // part of the diagnostic
    };
    Case const cases[] = {
        {{"checksum", "--bytes", "0g"}, "", "bad hex bytes '0g'"},
        {{"checksum", "--bytes", "abc"}, "", "odd number"},
        {{"checksum", "--double", "1.5x"}, "", "bad double '1.5x'"},
        {{"checksum", "--double", ""}, "", "bad double ''"},
        {{"checksum", "--double", " 1"}, "", "bad double ' 1'"},
        {{"checksum", "--double", "1e999"}, "", "bad double '1e999'"},
        {{"checksum", "--value", "[0x1, 0x2, 0x3]"}, "", "bad checksum value"},
        {{"checksum", "--value", "[0x123456789, 0x2, 0x3, 0x4]"}, "", "bad checksum value"},
        {{"checksum", "--value", "[0x1, 0x2, 0x3, 0x4] "}, "", "bad checksum value"},
        {{"checksum", "--wtext", "\xFF"}, "", "UTF-8"},
        {{"checksum"}, "text a\nnumber 1\n", "line 2: unknown item kind 'number'"},
        {{"checksum"}, "double\n", "line 1: bad double ''"},
        {{"checksum"}, std::string("text a\0b\n", 9), "NUL"},
        {{"checksum", "--nope"}, "", "--nope"},
        {{"checksum", "--text"}, "", "--text"},
        {{"nosuchcommand"}, "", "subcommand"},
        {{}, "", "subcommand"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " < " + testing::PrintToString(c.input));
        Result const r = runPxu(c.args, c.input);
        // Exit code 2 marks a usage error; a failure while running gives 1, as in the unwritable
        // output test.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Values written in either case and with leading zeros dropped are accepted.
    Result const value =
        runPxu({"checksum", "--value", "[0X98500190,0xb04fd23c,  0x7D3F96D6, 0x1]"});
    // Spacing after the commas may vary too, though a blank after the closing bracket is refused
    // above.
    EXPECT_EQ(value.exitCode, 0) << value.err;
}

TEST(PxuChecksum, HelpDescribesTheInputForm) {
    Result const r = runPxu({"checksum", "--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("standard input"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--wtext"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--json"), std::string::npos) << r.out;
}

TEST(PxuChecksum, UnwritableOutputIsAFailure) {
    // On Linux, writes to /dev/full fail as if the disk were full, so a valid command still cannot
    // deliver its result.
    Result const r = runPxu({"checksum", "--text", "abc"}, "", "/dev/full");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("output"), std::string::npos) << r.err;
}

TEST(PxuVersion, PrintsTheBuildIdentity) {
    Result const r = runPxu({"version"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The relative path is written out here, while the JSON check below compares with the
    // library's constant; together they pin its value.
    EXPECT_EQ(r.out, std::string("version: ") + px_utility_version + "\nbuild date: " +
                         px_utility_build_date + "\nrelative path: bin\\win64\\px_utility.dll\n");
    Result const j = runPxu({"version", "--json"});
    EXPECT_EQ(j.exitCode, 0) << j.err;
    EXPECT_EQ(nlohmann::json::parse(j.out),
              nlohmann::json({{"version", px_utility_version},
                              {"build_date", px_utility_build_date},
                              {"relative_path", px_utility_relative_path}}));
    EXPECT_EQ(runPxu({"version", "--extra"}).exitCode, 2);
}

TEST(PxuCommands, UnknownCommandWordsAreNamed) {
    // The message quotes the command path reached so far: for `path nosuch a` that is 'pxu path',
    // and the trailing "a" plays no part.
    pxu::testing::expectUsageErrors({
        {{"nosuch"}, "", "unknown subcommand 'nosuch' for 'pxu'"},
        {{"path", "nosuch", "a"}, "", "unknown subcommand 'nosuch' for 'pxu path'"},
        {{"expr", "numbr", "1"}, "", "unknown subcommand 'numbr' for 'pxu expr'"},
    });
}

} // namespace
