// The pxu text families as a program: path, expr, mangle, revision and release-version. Every
// expected text follows from the library's documented rules, not from earlier runs of the tool.
#include "px_utility/core_util/plexa_version.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

// ---- pxu path -------------------------------------------------------------------------------

TEST(PxuPath, Encode) {
    expectRuns({
        {{"path", "encode", "a|b", "m", "x/y"}, "", "a~|b|m/x/y\n"},
        {{"path", "encode", "--sep", "at", "a|b", "m", "x/y"}, "", "a~|b@m/x/y\n"},
        // Without second and third parts no separator is written, whatever it is.
        {{"path", "encode", "a|b"}, "", "a~|b\n"},
        {{"path", "encode", "--sep", "at", "a|b", "", ""}, "", "a~|b\n"},
        {{"path", "encode", "--sep", "none", "a|b", "m"}, "", "a~|bm\n"},
        {{"path", "encode", "--narrow", "--sep", "none", "a|b", "m"}, "", "a~|bm\n"},
        // An empty second part: the wide form writes the third part right after the separator;
        // the narrow form keeps the empty part, so the slash is written too.
        {{"path", "encode", "a", "", "x/y"}, "", "a|x/y\n"},
        {{"path", "encode", "--narrow", "a", "", "x/y"}, "", "a|/x/y\n"},
        {{"path", "encode", "--narrow", "a|b", ""}, "", "a~|b|\n"},
        {{"path", "encode", "--narrow", "a|b"}, "", "a~|b\n"},
        // The third part is the rest of an encoded path and is never escaped.
        {{"path", "encode", "a@b~c|d", "m~@", "x|y"}, "", "a~@b~~c~|d|m~~~@/x|y\n"},
        {{"path", "encode", "--narrow", "a@b~c|d", "m~@", "x|y"}, "", "a~@b~~c~|d|m~~~@/x|y\n"},
        {{"path", "encode", "", "m"}, "", "|m\n"},
        // Parts arrive as typed: brackets, commas and a leading minus are path text.
        {{"path", "encode", "[a,b]", "-m"}, "", "[a,b]|-m\n"},
        {{"path", "encode", "\xE2\x88\x91/\xC3\xA9",
          "m\xC3\xB8"
          "del",
          "x"},
         "",
         "\xE2\x88\x91/\xC3\xA9|m\xC3\xB8"
         "del/x\n"},
    });
    expectJsonRuns({
        {{"path", "encode", "--json", "a|b", "m", "x/y"}, "", {{{"encoded", "a~|b|m/x/y"}}}},
    });
}

// The four lines pxu path decode prints for one text.
std::string decoded(std::string const& first, std::string const& second, std::string const& third,
                    std::string const& sep) {
    return "first: " + first + "\nsecond: " + second + "\nthird: " + third + "\nseparator: " + sep +
           "\n";
}

TEST(PxuPath, Decode) {
    expectRuns({
        {{"path", "decode", "a~|b|m/x/y"}, "", decoded("a|b", "m", "x/y", "bar")},
        {{"path", "decode", "--whole", "a~|b|m/x/y"}, "", decoded("a|b", "", "m/x/y", "bar")},
        {{"path", "decode", "a@m/x"}, "", decoded("a", "m", "x", "at")},
        {{"path", "decode", "plain/text"}, "", decoded("plain/text", "", "", "none")},
        {{"path", "decode", "~~"}, "", decoded("~", "", "", "none")},
        // A "~" that ends the text escapes nothing and is dropped.
        {{"path", "decode", "a~"}, "", decoded("a", "", "", "none")},
        {{"path", "decode", "|m/x"}, "", decoded("", "m", "x", "bar")},
        // The model name is unescaped; the path inside it is kept as it is.
        {{"path", "decode", "a|m~|n/x~|y"}, "", decoded("a", "m|n", "x~|y", "bar")},
        // Several texts are separated by an empty line.
        {{"path", "decode", "a|m", "x~@y"},
         "",
         decoded("a", "m", "", "bar") + "\n" + decoded("x@y", "", "", "none")},
        {{"path", "decode"},
         "a|m\r\nb\n",
         decoded("a", "m", "", "bar") + "\n" + decoded("b", "", "", "none")},
        // The narrow form leaves empty second and third parts unset, except the remainder kept
        // with --whole, which is stored even when empty.
        {{"path", "decode", "--narrow", "a|m"}, "", decoded("a", "m", "(null)", "bar")},
        {{"path", "decode", "--narrow", "x"}, "", decoded("x", "(null)", "(null)", "none")},
        {{"path", "decode", "--narrow", "a|"}, "", decoded("a", "(null)", "(null)", "bar")},
        {{"path", "decode", "--narrow", "--whole", "a|"}, "", decoded("a", "(null)", "", "bar")},
        {{"path", "decode", "--narrow", ""}, "", decoded("", "(null)", "(null)", "none")},
    });
    expectJsonRuns({
        {{"path", "decode", "--json", "a~|b|m/x/y"},
         "",
         {{{"input", "a~|b|m/x/y"},
           {"first", "a|b"},
           {"second", "m"},
           {"third", "x/y"},
           {"separator", "bar"}}}},
        {{"path", "decode", "--json", "--narrow", "a|", "x"},
         "",
         {{{"input", "a|"},
           {"first", "a"},
           {"second", nullptr},
           {"third", nullptr},
           {"separator", "bar"}},
          {{"input", "x"},
           {"first", "x"},
           {"second", nullptr},
           {"third", nullptr},
           {"separator", "none"}}}},
        {{"path", "decode", "--json", "--narrow", "--whole", "a@"},
         "",
         {{{"input", "a@"},
           {"first", "a"},
           {"second", nullptr},
           {"third", ""},
           {"separator", "at"}}}},
    });
}

TEST(PxuPath, NormalAndLevels) {
    expectRuns({
        {{"path", "normal", "top/Ref|child/sub/blk", "top/Ref@child/sub/blk", "a/R1|m1/b/R2|m2/c",
          "a/R1@m1/b/R2|m2/c", "a/R1|m1/b/R2@m2/c", "a~|b~~c"},
         "",
         "top/Ref/sub/blk\ntop/Ref/sub/blk\na/R1/b/R2/c\na/R1/b/R2/c\na/R1/b/R2/c\na|b~c\n"},
        // An empty part: skipped by the wide form, an empty name between slashes in the narrow.
        {{"path", "normal", "x|m/|n/y", "|m/x"}, "", "x/y\nx\n"},
        {{"path", "normal", "--narrow", "x|m/|n/y", "|m/x"}, "", "x//y\n/x\n"},
        {{"path", "normal"}, "top/Ref|child/sub/blk\n", "top/Ref/sub/blk\n"},

        // A "|" starts a new level, an "@" stays inside its level.
        {{"path", "levels", "a/R1|m1/b"}, "", "[0] a/R1\n[1] m1/b\n"},
        {{"path", "levels", "a/R1@m1/b"}, "", "[0] a/R1@m1/b\n"},
        {{"path", "levels", "a@b|c@d|e"}, "", "[0] a@b\n[1] c@d\n[2] e\n"},
        {{"path", "levels", "a~|b|c~@d"}, "", "[0] a|b\n[1] c@d\n"},
        {{"path", "levels", ""}, "", "[0] \n"},
        {{"path", "levels", "a|"}, "", "[0] a\n[1] \n"},
        {{"path", "levels", "a@"}, "", "[0] a@\n"},
        {{"path", "levels"}, "\n", "[0] \n"},
    });
    expectJsonRuns({
        {{"path", "normal", "--json", "a/R1|m1/b/R2|m2/c"},
         "",
         {{{"input", "a/R1|m1/b/R2|m2/c"}, {"normal", "a/R1/b/R2/c"}}}},
        {{"path", "levels", "--json", "a|", ""},
         "",
         {{{"input", "a|"}, {"levels", {"a", ""}}}, {{"input", ""}, {"levels", {""}}}}},
    });
}

TEST(PxuPath, ModelStripAndBlock) {
    // A backslash makes the next character ordinary; both stay in the text.
    std::vector<std::string> const paths = {"m/a/b", "m\\/a/b", "m", "m\\", "", "/a", "m//a"};
    std::vector<std::string> modelArgs = {"path", "model"};
    std::vector<std::string> stripArgs = {"path", "strip"};
    modelArgs.insert(modelArgs.end(), paths.begin(), paths.end());
    stripArgs.insert(stripArgs.end(), paths.begin(), paths.end());
    expectRuns({
        {modelArgs, "", "m\nm\\/a\nm\nm\\\n\n\nm\n"},
        {stripArgs, "", "a/b\nb\n\n\n\na\n/a\n"},
        {{"path", "model"}, "m/a\r\nn\n", "m\nn\n"},
        {{"path", "model", "-x/y", "[a,b]/c"}, "", "-x\n[a,b]\n"},

        // "//" is a slash inside a name; every other ordinary slash separates.
        {{"path", "block", "m/a//b/c"}, "", "block: c\nseparators: 2\n"},
        {{"path", "block", "m/a//b"}, "", "block: a//b\nseparators: 1\n"},
        {{"path", "block", "m/a///b"}, "", "block: b\nseparators: 2\n"},
        {{"path", "block", "m/a\\/b"}, "", "block: a\\/b\nseparators: 1\n"},
        {{"path", "block", "m/a\\\\/b"}, "", "block: b\nseparators: 2\n"},
        {{"path", "block", "m"}, "", "block: \nseparators: 0\n"},
        {{"path", "block", ""}, "", "block: \nseparators: 0\n"},
        // A slash at the start: no block name in the wide form, the rest in the narrow form.
        {{"path", "block", "/x"}, "", "block: \nseparators: 1\n"},
        {{"path", "block", "--narrow", "/x"}, "", "block: x\nseparators: 1\n"},
        {{"path", "block", "--narrow", "m/a//b/c", "m"},
         "",
         "block: c\nseparators: 2\nblock: \nseparators: 0\n"},
    });
    expectJsonRuns({
        {{"path", "model", "--json", "m\\/a/b"}, "", {{{"input", "m\\/a/b"}, {"model", "m\\/a"}}}},
        {{"path", "strip", "--json", "m/a/b"}, "", {{{"input", "m/a/b"}, {"stripped", "a/b"}}}},
        {{"path", "block", "--json", "--narrow", "/x"},
         "",
         {{{"input", "/x"}, {"block", "x"}, {"separators", 1}}}},
    });
}

TEST(PxuPath, EscapeForHostCommands) {
    expectRuns({
        {{"path", "escape", "a\\b", "a\"b\"c", "plain", "\xC3\xA9"},
         "",
         "a\\\\b\na\\\"b\\\"c\nplain\n\xC3\xA9\n"},
        // A backslash that would read back as a unicode escape is itself written as one.
        {{"path", "escape", "a\\u0041"}, "", "a\\\\u005Cu0041\n"},
        {{"path", "escape", "--quote", "a\\b", "a\"b", ""},
         "",
         "\"a\\\\b|\"\n\"a\\\"b|\"\n\"|\"\n"},
    });
    expectJsonRuns({
        {{"path", "escape", "--json", "a\"b"}, "", {{{"input", "a\"b"}, {"escaped", "a\\\"b"}}}},
    });
}

TEST(PxuPath, BadUsage) {
    expectUsageErrors({
        {{"path"}, "", "subcommand"},
        {{"path", "nosuch"}, "", "subcommand"},
        {{"path", "encode"}, "", "FIRST [SECOND [THIRD]]"},
        {{"path", "encode", "a", "b", "c", "d"}, "", "FIRST [SECOND [THIRD]]"},
        {{"path", "encode", "--sep", "dash", "a"}, "", "--sep"},
        {{"path", "encode", "--sep"}, "", "--sep"},
        {{"path", "model", "--bogus"}, "", "--bogus"},
        {{"path", "levels", "--narrow", "x"}, "", "--narrow"},
        {{"path", "decode", "\xFF"}, "", "UTF-8"},
        {{"path", "decode"}, "a\xFF\n", "UTF-8"},
    });
}

// ---- pxu expr -------------------------------------------------------------------------------

TEST(PxuExpr, Number) {
    // One character past the 2048 that the wide form looks at.
    std::string const padded = "1" + rep(' ', 2047) + "x";
    std::string const padded3000 = "1" + rep(' ', 2047) + rep('x', 952);
    expectRuns({
        {{"expr", "number", " 1.5e3", "-0", ".5", "0.1", "1e-320", "\t2\n", "-1"},
         "",
         "true 1500\ntrue -0\ntrue 0.5\ntrue 0.1\ntrue 1e-320\ntrue 2\ntrue -1\n"},
        // An overflow is stored as infinity but is no number.
        {{"expr", "number", "1e999", "-1e999"}, "", "false inf\nfalse -inf\n"},
        // Nothing is stored for text that is not one decimal literal.
        {{"expr", "number", "0x10", "0X1", " 0x10", "-0x1", "1 2", "1a", "", "   ", "inf", "nan",
          "1,5", "+", "1e"},
         "",
         lines("false", 13)},
        {{"expr", "number", "--wide", " 1.5e3",
          "\xC3\xA9"
          "1",
          "\xC2\xA0"
          "1"},
         "",
         "true 1500\nfalse\nfalse\n"},
        {{"expr", "number", padded, padded3000}, "", "false\nfalse\n"},
        {{"expr", "number", "--wide", padded, padded3000}, "", "true 1\ntrue 1\n"},
        {{"expr", "number"}, "1\r\n2x\n\n", "true 1\nfalse\nfalse\n"},
    });
    expectJsonRuns({
        {{"expr", "number", "--json", " 1.5e3", "1e999", "1a", "-1e999", "0.1"},
         "",
         {json::array({{{"number", true}, {"value", 1500.0}},
                       {{"number", false}, {"value", "inf"}},
                       {{"number", false}, {"value", nullptr}},
                       {{"number", false}, {"value", "-inf"}},
                       {{"number", true}, {"value", 0.1}}})}},
    });
}

TEST(PxuExpr, EmptyMatrixEmptyStringAndNoStrs) {
    expectRuns({
        {{"expr", "empty-matrix", "[]", " [ ] ", "[\t]", "[\n]\n", "[] x", "[ ", "]", "", "   ",
          "[x]", " [ ] ]"},
         "",
         "true\ntrue\ntrue\ntrue\nfalse\nfalse\nfalse\nfalse\nfalse\nfalse\nfalse\n"},
        // U+00A0 is white space only to the wide test.
        {{"expr", "empty-matrix", "[\xC2\xA0]"}, "", "false\n"},
        {{"expr", "empty-matrix", "--wide", "[\xC2\xA0]", " [ ] ", "[x]"},
         "",
         "true\ntrue\nfalse\n"},

        {{"expr", "empty-string", "''", "  ''\t", "\n''\n", "' '", "\"\"", "'''", "", "'' x"},
         "",
         "true\ntrue\ntrue\nfalse\nfalse\nfalse\nfalse\nfalse\n"},
        // U+3000 (ideographic space) likewise.
        {{"expr", "empty-string", "\xE3\x80\x80''"}, "", "false\n"},
        {{"expr", "empty-string", "--wide", "\xE3\x80\x80''\xE3\x80\x80", "''", "' '"},
         "",
         "true\ntrue\nfalse\n"},

        {{"expr", "no-strs", "1+2*[3 4]", "1e3", "", "\xC3\xA9", "Z", "_1"},
         "",
         "true\nfalse\ntrue\ntrue\nfalse\ntrue\n"},
        {{"expr", "no-strs", "--wide", "\xC3\xA9", "ab"}, "", "true\nfalse\n"},
        {{"expr", "no-strs"}, "12\nx\n", "true\nfalse\n"},
    });
    expectJsonRuns({
        {{"expr", "empty-matrix", "--json", "[]", "[x]"}, "", {json::array({true, false})}},
        {{"expr", "empty-string", "--json", "''"}, "", {json::array({true})}},
        {{"expr", "no-strs", "--json", "1", "a"}, "", {json::array({true, false})}},
    });
}

TEST(PxuExpr, Vector) {
    // Each text prints its element count, then its lines.
    expectRuns({
        {{"expr", "vector", "[1 2;3]"}, "", "3\n1\n2\n3\n"},
        {{"expr", "vector", "[a(1, 2) b]"}, "", "2\na(1, 2)\nb\n"},
        {{"expr", "vector", "[,1]", "[;1]"}, "", "2\n\n1\n2\n\n1\n"},
        {{"expr", "vector", "[1,,2;;3]"}, "", "3\n1\n2\n3\n"},
        {{"expr", "vector", "[]", "[ ]", ""}, "", "0\n0\n0\n"},
        {{"expr", "vector", "[1 2"}, "", "2\n1\n2\n???\n"},
        // A '(' takes everything up to its ')' into the element, here up to the end.
        {{"expr", "vector", "[a(1;2]"}, "", "1\na(1;2]\n???\n"},
        {{"expr", "vector", "x + 1 ", "  x", "   "}, "", "1\nx + 1 \n1\nx\n1\n\n"},
        // A nested literal's elements are counted; its end leaves an empty line.
        {{"expr", "vector", "[1 [2 3] 4]"}, "", "4\n1\n2\n3\n\n4\n"},
        // Any white space ends an element, as a blank does.
        {{"expr", "vector", "[1\t2]"}, "", "2\n1\n2\n"},
        // Text after the closing bracket is not looked at.
        {{"expr", "vector", "[1 2] tail"}, "", "2\n1\n2\n"},
    });
    expectJsonRuns({
        {{"expr", "vector", "--json", "[1 [2 3] 4]", "[1 2", "[]"},
         "",
         {json::array({{{"count", 4}, {"lines", {"1", "2", "3", "", "4"}}, {"unterminated", false}},
                       {{"count", 2}, {"lines", {"1", "2"}}, {"unterminated", true}},
                       {{"count", 0}, {"lines", json::array()}, {"unterminated", false}}})}},
    });
}

TEST(PxuExpr, BadUsage) {
    expectUsageErrors({
        {{"expr"}, "", "subcommand"},
        {{"expr", "number", "--bogus"}, "", "--bogus"},
        {{"expr", "vector", "--wide", "[1]"}, "", "--wide"},
        {{"expr", "number", "--wide", "\xFF"}, "", "UTF-8"},
        {{"expr", "empty-string", "--wide"}, "''\xFF\n", "UTF-8"},
    });
}

// ---- pxu mangle -----------------------------------------------------------------------------

TEST(PxuMangle, NamesAndLists) {
    std::string const y59 = rep('y', 59);
    std::string const x59 = rep('x', 59);
    expectRuns({
        {{"mangle", "--prefix", "sig", "speed", "2nd", "_y", "", "a b-c"},
         "",
         "speed\nsig_2nd\nsig__y\nsig_\na_b_c\n"},
        // U+00E9 survives as its two UTF-8 bytes, each then replaced.
        {{"mangle", "--prefix", "sig", "\xC3\xA9"}, "", "sig___\n"},
        // A character above U+00FF becomes one '_' before the first-character test.
        {{"mangle", "--prefix", "sig", "\xCE\xA9x"}, "", "sig__x\n"},
        // Unicode escapes are read as the characters they stand for.
        {{"mangle", "--prefix", "sig", "\\u0100y", "\\u00e9"}, "", "sig__y\nsig___\n"},
        {{"mangle", "--prefix", "my-sig", "2nd"}, "", "my_sig_2nd\n"},
        {{"mangle", "2nd", "", "-x", "[a,b]"}, "", "_2nd\n_\n__x\n__a_b_\n"},
        {{"mangle", rep('a', 70)}, "", rep('a', 63) + "\n"},
        {{"mangle", "--prefix", "sig", rep('7', 61)}, "", "sig_" + rep('7', 59) + "\n"},
        // Duplicates are all numbered in list order, skipping names of the list.
        {{"mangle", "a", "a"}, "", "a_1\na_2\n"},
        {{"mangle", "a", "a", "a_1"}, "", "a_2\na_3\na_1\n"},
        {{"mangle", "a", "b"}, "", "a\nb\n"},
        {{"mangle", "a b", "a-b", "a_b"}, "", "a_b_1\na_b_2\na_b_3\n"},
        // Long duplicates are cut to 59 characters first.
        {{"mangle", rep('q', 63), rep('q', 63)}, "", rep('q', 59) + "_1\n" + rep('q', 59) + "_2\n"},
        // A unique 59-character name that a cut duplicate equals keeps its name.
        {{"mangle", y59, y59 + "y", y59 + "y"}, "", y59 + "\n" + y59 + "_1\n" + y59 + "_2\n"},
        {{"mangle", x59, x59, x59 + "a", x59 + "a"},
         "",
         x59 + "_1\n" + x59 + "_2\n" + x59 + "_3\n" + x59 + "_4\n"},
        {{"mangle", "--prefix", "p"}, "a\r\n\nb\n", "a\np_\nb\n"},
        {{"mangle"}, "", ""},
    });
    expectJsonRuns({
        {{"mangle", "--json", "a", "a"}, "", {{{"names", {"a_1", "a_2"}}}}},
        {{"mangle", "--json"}, "", {{{"names", json::array()}}}},
    });
}

bool isFieldName(std::string const& name) {
    if (name.empty() || name.size() > 63) {
        return false;
    }
    bool const letterFirst =
        (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    for (char c : name) {
        bool const ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return letterFirst;
}

TEST(PxuMangle, HundredThousandNamesFromStandardInput) {
    // A third short names repeated 33 or 34 times, a third unique names that need the prefix,
    // a third long names that all collapse to one 59-character base (far more than 999 copies).
    std::size_t const n = 100000;
    std::vector<std::string> names;
    std::string input;
    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        switch (i % 3) {
        case 0:
            name = "x" + std::to_string(i / 3 % 1000);
            break;
        case 1:
            name = "9 " + std::to_string(i);
            break;
        default:
            name = "long" + rep('z', 56) + std::to_string(i % 7) + "-tail";
            break;
        }
        names.push_back(name);
        input += name + "\n";
    }
    PxuResult const r = runPxu({"mangle", "--prefix", "sig"}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        out.push_back(line);
    }
    ASSERT_EQ(out.size(), n);
    std::unordered_set<std::string> const distinct(out.begin(), out.end());
    EXPECT_EQ(distinct.size(), n);
    std::size_t invalid = 0;
    std::size_t unexpected = 0;
    std::vector<int> seen(1000, 0);
    for (std::size_t i = 0; i < n; ++i) {
        invalid += isFieldName(out[i]) ? 0 : 1;
        if (i % 3 == 0) {
            // The k-th occurrence of a repeated short name is numbered k.
            int const occurrence = ++seen[i / 3 % 1000];
            unexpected += out[i] == names[i] + "_" + std::to_string(occurrence) ? 0 : 1;
        } else if (i % 3 == 1) {
            // Unique names keep their mangled form.
            unexpected += out[i] == "sig_9_" + std::to_string(i) ? 0 : 1;
        } else {
            unexpected += out[i].compare(0, 4, "long") == 0 ? 0 : 1;
        }
    }
    EXPECT_EQ(invalid, 0u);
    EXPECT_EQ(unexpected, 0u);
}

TEST(PxuMangle, BadUsage) {
    expectUsageErrors({
        {{"mangle", "--prefix"}, "", "--prefix"},
        {{"mangle", "--bogus", "a"}, "", "--bogus"},
        // Text that is not UTF-8 is refused before the names are mangled.
        {{"mangle", "--prefix", "sig", "\xFF"},
         "",
         "argument 3 of 'pxu mangle' is not UTF-8 at byte offset 0"},
    });
}

// ---- pxu revision ---------------------------------------------------------------------------

std::string revised(std::string const& templateText, std::string const& rendered) {
    return "template: " + templateText + "\nrendered: " + rendered + "\n";
}

TEST(PxuRevision, RendersAndAdvancesTags) {
    std::string const open = "%<AutoIncrement:";
    std::string const digits127 = rep('1', 127);
    expectRuns({
        {{"revision", "--increment", "1." + open + "33>"},
         "",
         revised("1." + open + "34>", "1.34")},
        {{"revision", "1." + open + "33>"}, "", revised("1." + open + "33>", "1.33")},
        // The opening is found in any case and written back in its canonical spelling.
        {{"revision", "v%<autoincrement:5>"}, "", revised("v" + open + "5>", "v5")},
        {{"revision", open + " 7 >"}, "", revised(open + " 7 >", "7")},
        {{"revision", "--increment", open + " 7 >"}, "", revised(open + "8>", "8")},
        // The number is read as atoi reads it.
        {{"revision", "--increment", open + "x>"}, "", revised(open + "1>", "1")},
        {{"revision", "--increment", open + "-5>"}, "", revised(open + "-4>", "-4")},
        {{"revision", "--increment", open + "12abc>"}, "", revised(open + "13>", "13")},
        {{"revision", "--increment", open + ">"}, "", revised(open + "1>", "1")},
        {{"revision", open + ">"}, "", revised(open + ">", "")},
        {{"revision", "--increment", "a" + open + "1>b%<AUTOINCREMENT:9>c"},
         "",
         revised("a" + open + "2>b" + open + "10>c", "a2b10c")},
        {{"revision", "a > b " + open + "3> >"},
         "",
         revised("a > b " + open + "3> >", "a > b 3 >")},
        {{"revision", "plain"}, "", revised("plain", "plain")},
        {{"revision", "abc%<AutoIncr"}, "", revised("abc%<AutoIncr", "abc%<AutoIncr")},
        {{"revision", ""}, "", revised("", "")},
        {{"revision", open + digits127 + ">"}, "", revised(open + digits127 + ">", digits127)},
        {{"revision", open + "2147483647>"}, "", revised(open + "2147483647>", "2147483647")},
        {{"revision", "--increment", open + "2147483646>"},
         "",
         revised(open + "2147483647>", "2147483647")},
        // Refused tags: nothing printed, exit code 1.
        {{"revision", open + "1"}, "", "", 1},
        {{"revision", open + rep('1', 128) + ">"}, "", "", 1},
        {{"revision", open + "1>" + open + "2"}, "", "", 1},
        {{"revision", "--increment", open + "2147483647>"}, "", "", 1},
        {{"revision", "--increment", open + "99999999999>"}, "", "", 1},
    });
    expectJsonRuns({
        {{"revision", "--json", "--increment", "a" + open + "1>"},
         "",
         {{{"template", "a" + open + "2>"}, {"rendered", "a2"}}}},
    });
}

TEST(PxuRevision, BadUsage) {
    expectUsageErrors({
        {{"revision"}, "", "exactly one TEXT"},
        {{"revision", "a", "b"}, "", "exactly one TEXT"},
        {{"revision", "--bogus", "a"}, "", "--bogus"},
        {{"revision", "\xFF"}, "", "UTF-8"},
    });
}

// ---- pxu release-version --------------------------------------------------------------------

// The line release-version prints for a version: text form, fields and double form.
std::string versionLine(std::string const& text, int major, int minor, int servicePack,
                        std::string const& doubleText) {
    return text + " major=" + std::to_string(major) + " minor=" + std::to_string(minor) +
           " servicePack=" + std::to_string(servicePack) + " double=" + doubleText +
           (major < 0 ? " unknown" : "");
}

// The JSON object of a version; its double form is minor / 10 + major + servicePack / 1000.
json versionJson(std::string const& text, int major, int minor, int servicePack) {
    return {{"major", major},
            {"minor", minor},
            {"servicePack", servicePack},
            {"unknown", major < 0},
            {"text", text},
            {"double", minor / 10.0 + major + servicePack / 1000.0}};
}

TEST(PxuReleaseVersion, Parse) {
    expectRuns({
        {{"release-version", "parse", "6.4", "2.20", "2.9", "3.9", "8", "abc", " 7.3"},
         "",
         versionLine("6.4", 6, 4, 0, "6.4") + "\n" + versionLine("2.2", 2, 2, 0, "2.2") + "\n" +
             versionLine("2.1", 2, 1, 0, "2.1") + "\n" + versionLine("3.9", 3, 9, 0, "3.9") + "\n" +
             versionLine("8.0", 8, 0, 0, "8") + "\n" + versionLine("-1.0", -1, 0, 0, "-1") + "\n" +
             versionLine("7.3", 7, 3, 0, "7.3") + "\n"},
        // A part that cannot be read stays 0; a negative major is unknown but keeps its fields.
        {{"release-version", "parse", "6.x", "6..1", "-3.2"},
         "",
         versionLine("6.0", 6, 0, 0, "6") + "\n" + versionLine("6.0.1", 6, 0, 1, "6.001") + "\n" +
             versionLine("-3.2", -3, 2, 0, "-2.8") + "\n"},
        // A number too large for an int makes the version unknown.
        {{"release-version", "parse", "99999999999.1"},
         "",
         versionLine("-1.0", -1, 0, 0, "-1") + "\n"},
        {{"release-version", "parse", "--double", "6.4", "6.4001", "nan", "inf", "1e300"},
         "",
         versionLine("6.4", 6, 4, 0, "6.4") + "\n" + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             versionLine("-1.0", -1, 0, 0, "-1") + "\n" + versionLine("-1.0", -1, 0, 0, "-1") +
             "\n" + versionLine("-1.0", -1, 0, 0, "-1") + "\n"},
    });
    expectJsonRuns({
        {{"release-version", "parse", "--json", "6.4.1", "2.9.3", "6.4.1.7", "6.10"},
         "",
         {json::array({versionJson("6.4.1", 6, 4, 1), versionJson("2.1.3", 2, 1, 3),
                       versionJson("6.4.1", 6, 4, 1), versionJson("6.10", 6, 10, 0)})}},
        {{"release-version", "parse", "--json", "--double", "6.401", "-0.5"},
         "",
         {json::array({versionJson("6.4.1", 6, 4, 1), versionJson("-1.5", -1, 5, 0)})}},
    });
}

// The six comparison lines of release-version compare.
std::string comparisons(bool eq, bool ne, bool lt, bool le, bool gt, bool ge) {
    auto word = [](bool b) { return b ? std::string("true") : std::string("false"); };
    return "== " + word(eq) + "\n!= " + word(ne) + "\n< " + word(lt) + "\n<= " + word(le) + "\n> " +
           word(gt) + "\n>= " + word(ge) + "\n";
}

json compareJson(json const& left, json const& right, bool eq, bool ne, bool lt, bool le, bool gt,
                 bool ge) {
    return {{"left", left}, {"right", right}, {"==", eq}, {"!=", ne},
            {"<", lt},      {"<=", le},       {">", gt},  {">=", ge}};
}

TEST(PxuReleaseVersion, CompareAndCurrent) {
    std::string const unknown = "left: " + versionLine("-1.0", -1, 0, 0, "-1") + "\n";
    expectRuns({
        // An unknown version on the left compares false except !=.
        {{"release-version", "compare", "abc", "6.4"},
         "",
         unknown + "right: " + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             comparisons(false, true, false, false, false, false)},
        {{"release-version", "compare", "6.4", "6.4"},
         "",
         "left: " + versionLine("6.4", 6, 4, 0, "6.4") +
             "\nright: " + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             comparisons(true, false, false, true, false, true)},
    });
    json const v640 = versionJson("6.4", 6, 4, 0);
    json const v641 = versionJson("6.4.1", 6, 4, 1);
    json const v6100 = versionJson("6.10", 6, 10, 0);
    json const v700 = versionJson("7.0", 7, 0, 0);
    json const v050 = versionJson("0.5", 0, 5, 0);
    json const none = versionJson("-1.0", -1, 0, 0);
    expectJsonRuns({
        {{"release-version", "compare", "--json", "6.4", "abc"},
         "",
         {compareJson(v640, none, false, true, false, false, true, true)}},
        // A major of 0 equals nothing, itself included.
        {{"release-version", "compare", "--json", "0.5", "0.5"},
         "",
         {compareJson(v050, v050, false, true, false, false, true, true)}},
        {{"release-version", "compare", "--json", "6.4", "6.4.1"},
         "",
         {compareJson(v640, v641, false, true, true, true, false, false)}},
        {{"release-version", "compare", "--json", "6.4.1", "6.10"},
         "",
         {compareJson(v641, v6100, false, true, true, true, false, false)}},
        {{"release-version", "compare", "--json", "7", "6.10"},
         "",
         {compareJson(v700, v6100, false, true, false, false, true, true)}},
    });

    // The build's own constants.
    pxu::PlexaVersion const current = pxu::PlexaVersion::getCurrent();
    std::string text;
    for (wchar_t const* p = pxu::getCurrentPlexaVersionString(); *p != 0; ++p) {
        text += static_cast<char>(*p); // digits and a point
    }
    json const currentJson = versionJson(text, current.getMajor(), current.getMinor(), 0);
    ASSERT_EQ(current.getServicePack(), 0);
    expectJsonRuns({
        {{"release-version", "current", "--json"},
         "",
         {{{"version", currentJson},
           {"text", text},
           {"fileFormatPatch", pxu::getFileFormatPatchVersion()}}}},
    });
    PxuResult const r = runPxu({"release-version", "current"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("version: " + text + " major=" + std::to_string(current.getMajor()), 0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\ntext: " + text + "\nfile format patch: " +
                         std::to_string(pxu::getFileFormatPatchVersion()) + "\n"),
              std::string::npos)
        << r.out;
}

TEST(PxuReleaseVersion, BadUsage) {
    expectUsageErrors({
        {{"release-version"}, "", "subcommand"},
        {{"release-version", "parse"}, "", "at least one TEXT"},
        {{"release-version", "parse", "--double", "x"}, "", "bad number 'x'"},
        {{"release-version", "parse", "--double", "6.4x"}, "", "bad number '6.4x'"},
        {{"release-version", "parse", "\xFF"}, "", "UTF-8"},
        {{"release-version", "compare", "1"}, "", "exactly two"},
        {{"release-version", "compare", "1", "2", "3"}, "", "exactly two"},
        {{"release-version", "current", "extra"}, "", "extra"},
    });
}

// ---- help -----------------------------------------------------------------------------------

TEST(PxuTextFamilies, EverySubcommandHasHelpAndJson) {
    expectHelpMentionsJson(pxu::testing::joinCommands({
        {{"path", "encode"}},
        pxu::testing::kPathAndExprTextCommands,
        {{"mangle"},
         {"revision"},
         {"release-version", "parse"},
         {"release-version", "compare"},
         {"release-version", "current"}},
    }));
}

} // namespace
