// pxu checksum as a program: items folded in command-line order or from standard input, host
// arrays by the value of an expression, --explain's byte stream, the JSON forms, and malformed
// items.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/px_utility_frame.hpp"

#include "support/checksum_stream.hpp"
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using Result = pxu::testing::PxuResult;
using pxu::testing::ByteStream;
using pxu::testing::expectRuns;
using pxu::testing::runPxu;
using pxu::testing::ToolCase;

// The MD5 digest of "abc" as four 32-bit words, each read little-endian from the digest bytes: 90
// 01 50 98 gives 0x98500190. JsonForm expects it as a result, while the folding tests feed it back
// in as a --value item.
std::string const kAbc = "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]";

// The library's own checksum of the same items, for comparison.
std::string expectedMixed() {
    // The items go in in the same order as on the command line and on standard input below; moving
    // a call here changes the digest and breaks both tests.
    pxChecksumRec rec;
    rec.addToChecksum("b");
    rec.addToChecksum(-1.5);
    // The units are spelled out because wchar_t may be wider than 16 bits: the emoji stays a
    // surrogate pair of two elements instead of becoming one. The closing 0 ends the string, since
    // no length is passed.
    wchar_t const wide[] = {0x3A3, 0xD83D, 0xDE00, 0}; // "Σ😀" as UTF-16
    rec.addToChecksum(wide);
    // 0x00 comes first, so the bytes need an explicit length; read as a C string they would count
    // as empty.
    unsigned char const bytes[] = {0x00, 0xFF, 0x7F};
    rec.addToChecksum(bytes, sizeof bytes);
    // These are the words of kAbc, so the program must parse the bracketed text to exactly these
    // numbers.
    rec.addToChecksum(pxChecksumValue(0x98500190u, 0xB04FD23Cu, 0x7D3F96D6u, 0x727FE128u));
    rec.addToChecksum("a");
    return pxChecksumValue(rec.getValueAndReset()).toString() + "\n";
}

TEST(PxuChecksum, FoldsOptionsInCommandLineOrder) {
    // Both option spellings occur, "--text b" and "--text=a", and -1.5 is taken as the value of
    // --double in spite of its dash. The hex digits mix cases: 00fF7f stands for 00 FF 7F.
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
    EXPECT_EQ(swapped.exitCode, 0);
    // Just the a and the b have changed places, so the items and the number of bytes are the same
    // and order alone makes the difference.
    EXPECT_NE(swapped.out, r.out);
}

TEST(PxuChecksum, ReadsItemsFromStandardInput) {
    // The first line ends in CR LF and an empty line follows. As the result must equal that of the
    // command line, neither may add a byte.
    Result const r =
        runPxu({"checksum"}, "text b\r\n\ndouble -1.5\nwtext \xCE\xA3\xF0\x9F\x98\x80\n"
                             "bytes 00fF7f\nvalue " +
                                 kAbc + "\ntext a\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, expectedMixed());

    Result const blanks = runPxu({"checksum"}, "text a b \ntext\n");
    pxChecksumRec rec;
    // One blank parts the kind from its text; the rest of the line counts, trailing blank
    // included. The bare "text" line is accepted and adds nothing, so these four characters are
    // all that is folded.
    rec.addToChecksum("a b ");
    EXPECT_EQ(blanks.out, pxChecksumValue(rec.getValueAndReset()).toString() + "\n");

    Result const empty = runPxu({"checksum"}, "");
    EXPECT_EQ(empty.exitCode, 0);
    // MD5 of zero bytes, d41d8cd98f00b204e9800998ecf8427e, in the word form: the first four bytes
    // d4 1d 8c d9 read little-endian give 0xD98C1DD4.
    EXPECT_EQ(empty.out, "[0xD98C1DD4, 0x04B2008F, 0x980980E9, 0x7E42F8EC]\n");
}

TEST(PxuChecksum, JsonForm) {
    Result const r = runPxu({"checksum", "--json", "--text", "abc"});
    // Stops the test here on failure, because parse throws on text that is not JSON.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json const j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("checksum"), kAbc);
    EXPECT_EQ(j.at("words"), nlohmann::json({0x98500190u, 0xB04FD23Cu, 0x7D3F96D6u, 0x727FE128u}));
    // The md5 member has the digest in byte order, so its first eight digits, 90015098, are the
    // first word 0x98500190 with its bytes reversed.
    EXPECT_EQ(j.at("md5"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(PxuChecksum, MalformedItemsAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string message; // part of the diagnostic
    };
    // The doubles must be whole texts in range: a leading blank is refused, and so is 1e999, which
    // overflows. 0x123456789 has nine digits and does not fit 32 bits. Line numbers in messages
    // count from 1. The NUL case passes the length 9 because a plain literal would end at the
    // embedded zero.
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
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // Values written in either case and with leading zeros dropped are accepted.
    Result const value =
        runPxu({"checksum", "--value", "[0X98500190,0xb04fd23c,  0x7D3F96D6, 0x1]"});
    // The blanks after the commas are free too: none, two and one in this text. 0x1 stands for
    // 0x00000001.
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
    // Writes to the Linux device /dev/full fail for lack of space. A short result may sit in a
    // buffer until it is flushed, so the error can come as late as that. The exit code is 1,
    // against 2 for bad usage.
    Result const r = runPxu({"checksum", "--text", "abc"}, "", "/dev/full");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("output"), std::string::npos) << r.err;
}

std::string line(ByteStream const& bytes) {
    return bytes.digest().toString() + "\n";
}

// Starts a stream with a class id, which takes four bytes, low byte first: 6 is 06 00 00 00.
ByteStream ids(std::uint32_t id) {
    return ByteStream().classId(id);
}

// A case with no standard input whose expected output is the digest of a stream built by hand,
// independent of the evaluator.
ToolCase array(std::string const& expr, ByteStream const& bytes) {
    return {{"checksum", "--array", expr}, "", line(bytes)};
}

TEST(PxuChecksumArray, FoldsTheValueOfTheExpression) {
    // A class id comes first, then the data in column order: [1 2; 3 4] gives 1 3 2 4. A numeric
    // or logical scalar is folded as a double whatever its class, so int8(-3) takes eight bytes
    // but int8([1 -2]) the two bytes 01 FE. Complex data is the real block, then the imaginary
    // one. Cells and structure elements follow one another with their own ids, without field
    // names. Sparse values are followed by zero-based row indices and column starts, except that a
    // 1x1 sparse value folds like a full scalar.
    expectRuns({
        array("1.5", ids(6).f64(1.5)),
        array("[1 2; 3 4]", ids(6).f64(1).f64(3).f64(2).f64(4)),
        array("single([1 2])", ids(7).u32(0x3F800000).u32(0x40000000)),
        array("int8(-3)", ids(8).f64(-3)),
        array("int8([1 -2])", ids(8).raw("\x01\xFE", 2)),
        array("uint8([1 255])", ids(9).raw("\x01\xFF", 2)),
        array("int16([1 -2])", ids(10).raw("\x01\x00\xFE\xFF", 4)),
        array("uint16([1 2])", ids(11).raw("\x01\x00\x02\x00", 4)),
        array("int32([1 -1])", ids(12).u32(1).u32(0xFFFFFFFF)),
        array("uint32([1 2])", ids(13).u32(1).u32(2)),
        array("int64([1 -1])", ids(14).u64(1).u64(~0ULL)),
        array("uint64([1 2])", ids(15).u64(1).u64(2)),
        array("true", ids(3).f64(1)),
        array("[true false true]", ids(3).raw("\x01\x00\x01", 3)),
        array("'abc'", ids(4).text("abc")),
        array("''", ids(4)),
        array("@sin", ids(16).units(u"sin")),
        array("{}", ByteStream().raw("\x01\0\0\0", 4)),
        array(
            "{1, 'a'; [], {2}}",
            ids(1).classId(6).f64(1).classId(6).classId(4).text("a").classId(1).classId(6).f64(2)),
        array("struct('a', {1, 2}, 'b', 'x')",
              ids(2).classId(6).f64(1).classId(4).text("x").classId(6).f64(2).classId(4).text("x")),
        array("complex(1, 2)", ids(6).f64(1).f64(2)),
        array("complex(int16([1 2]), -1)", ids(10).raw("\x01\x00\x02\x00\xFF\xFF\xFF\xFF", 8)),
        array("sparse([2 1], [1 2], [5 6], 2, 3, 3)",
              ids(6).f64(5).f64(6).u64(1).u64(0).u64(0).u64(0).u64(1).u64(2).u64(2)),
        array("sparse(1, 1, 7)", ids(6).f64(7)),
        array("sparse([1 1], [1 1], [true false], 2, 1)",
              ids(3).raw("\x01", 1).u64(0).u64(0).u64(1)),
        array("x = 2; {x, x * 3}", ids(1).classId(6).f64(2).classId(6).f64(6)),
    });
}

TEST(PxuChecksumArray, MixesWithTheOtherItemsInOrder) {
    // The array items bring their class ids, 6 and 4, while the --double item adds its eight bytes
    // without one.
    ByteStream const mixed = ByteStream().text("pre").classId(6).f64(1).f64(2).classId(4).text("z");
    // In the last case the first array succeeds, yet the failure of the second leaves standard
    // output empty.
    expectRuns({
        {{"checksum", "--text", "pre", "--array", "1", "--double", "2", "--array", "'z'"},
         "",
         line(mixed)},
        {{"checksum"}, "text pre\narray 1\ndouble 2\narray 'z'\n", line(mixed)},
        // Each expression is evaluated in a fresh workspace: no variable is left over.
        {{"checksum", "--array", "x = 1; x", "--array", "x"}, "", "", 1},
    });
}

TEST(PxuChecksumArray, ExplainShowsTheStream) {
    std::string const checksum = line(
        ByteStream().text("a").classId(1).classId(6).f64(1.5).classId(4).text("b\x01").f64(-2));
    // The columns are offset, kind, value and bytes. Offsets add up the sizes before them: 1 for
    // the text, 4 and 4 for two ids, 8 for the double, so the next id stands at 17. Joining 'b'
    // with 1 makes a char array whose second code is 1. An imaginary part of zeros is still
    // folded, and the value word 0x04030201 appears as 01 02 03 04.
    expectRuns({
        {{"checksum", "--explain", "--text", "a", "--array", "{1.5, ['b' 1]}", "--double", "-2"},
         "",
         "         0  text    'a'                       | 61\n"
         "         1  class   1 cell                    | 01 00 00 00\n"
         "         5  class   6 double                  | 06 00 00 00\n"
         "         9  double  1.5                       | 00 00 00 00 00 00 f8 3f\n"
         "        17  class   4 char                    | 04 00 00 00\n"
         "        21  text    'b\\x01'                   | 62 01\n"
         "        23  double  -2                        | 00 00 00 00 00 00 00 c0\n" +
             checksum},
        {{"checksum", "--explain", "--array", "complex(int8([1 2]), 0)", "--wtext", "\xC3\xA9",
          "--value", "[0x04030201, 0x0, 0x0, 0x0]", "--bytes", "ff"},
         "",
         "         0  class   8 int8                    | 08 00 00 00\n"
         "         4  bytes   real data, 2 bytes        | 01 02\n"
         "         6  bytes   imaginary data, 2 bytes   | 00 00\n"
         "         8  wtext   '\xC3\xA9'                       | e9 00\n"
         "        10  value   [0x04030201, 0x00000000, 0x00000000, 0x00000000]  | 01 02 03 04 00 "
         "00 00 00"
         " 00 00 00 00 00 00 00 00\n"
         "        26  bytes   raw, 1 bytes              | ff\n" +
             line(ByteStream()
                      .classId(8)
                      .raw("\x01\x02\x00\x00", 4)
                      .units(u"\u00E9")
                      .u32(0x04030201)
                      .u32(0)
                      .u64(0)
                      .raw("\xFF", 1))},
    });
    // A long block shows its first 32 bytes.
    pxu::testing::PxuResult const r = runPxu({"checksum", "--explain", "--array", "zeros(1, 5)"});
    std::string zeros;
    for (int i = 0; i < 32; ++i) {
        zeros += i == 0 ? "00" : " 00";
    }
    // Five doubles make 40 bytes; 32 are shown, which leaves the 8 named at the end.
    EXPECT_NE(r.out.find("real data, 40 bytes       | " + zeros + " ... (8 more)\n"),
              std::string::npos)
        << r.out;
}

TEST(PxuChecksumArray, ExplainInJson) {
    pxu::testing::PxuResult const r =
        runPxu({"checksum", "--json", "--explain", "--array", "{int8(5)}"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    nlohmann::json const j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("checksum"), ids(1).classId(8).f64(5).digest().toString());
    // The int8 scalar is listed as a double of size 8, as it is folded; 5.0 is 0x4014000000000000,
    // hence the closing 14 40. Values are texts in this form, even for numbers.
    EXPECT_EQ(j.at("items"), nlohmann::json::parse(R"([
        {"offset": 0, "kind": "class", "value": "1 cell", "size": 4, "hex": "01 00 00 00"},
        {"offset": 4, "kind": "class", "value": "8 int8", "size": 4, "hex": "08 00 00 00"},
        {"offset": 8, "kind": "double", "value": "5", "size": 8, "hex": "00 00 00 00 00 00 14 40"}
    ])"));
}

TEST(PxuChecksumArray, ExpressionsThatFail) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    // An expression that fails exits with 1, not with the 2 of a malformed item. The number in the
    // message counts --array items alone: after --text a, the first array is still #1. "x = 1;"
    // fails because an assignment yields no value to fold.
    Case const cases[] = {
        {{"checksum", "--array", "1 +"}, 1, "--array #1: "},
        {{"checksum", "--text", "a", "--array", "nosuchname"}, 1, "--array #1: "},
        {{"checksum", "--array", "1", "--array", "sparse(0, 1, 1)"}, 1, "--array #2: "},
        {{"checksum", "--array", "complex('a')"}, 1, "complex"},
        {{"checksum", "--array", "x = 1;"}, 1, "--array #1: korva:in:ValueCount"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(pxu::testing::describeRun(c.args, ""));
        pxu::testing::PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
