// The pxu expression families as a program: names, args, split, parse and struct-ref. Every
// expected text follows from the library's documented rules and the host parser's grammar, not
// from earlier runs of the tool.
#include "vx/vx_names.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

// ---- pxu names ------------------------------------------------------------------------------

TEST(PxuNames, Check) {
    // The Korva keywords are never names; the test is case-sensitive.
    std::vector<std::string> keywords = {"names", "check"};
    for (char const* keyword : vx::kKeywords) {
        keywords.push_back(keyword);
    }
    std::size_t const keywordCount = keywords.size() - 2;
    expectRuns({
        {{"names", "check", "  abc  ", "x_1", "End", rep('a', 63)},
         "",
         "valid abc\nvalid x_1\nvalid End\nvalid " + rep('a', 63) + "\n"},
        // Some texts refused: every answer is printed, then exit code 1.
        {{"names", "check", "a b", "1x", "_x", "   ", "", rep('a', 64), "\t" + rep('a', 64)},
         "",
         lines("invalid", 7),
         1},
        {{"names", "check", "abc", "a-b"}, "", "valid abc\ninvalid\n", 1},
        {keywords, "", lines("invalid", keywordCount), 1},
        // U+00A0 and U+3000 are white space to the wide form only.
        {{"names", "check", "--wide",
          "\xC2\xA0"
          "abc\xE3\x80\x80"},
         "",
         "valid abc\n"},
        {{"names", "check",
          "\xC2\xA0"
          "abc"},
         "",
         "invalid\n",
         1},
        {{"names", "check", "--wide", "\xC3\xA9"}, "", "invalid\n", 1},
    });
    expectJsonRuns({
        {{"names", "check", "--json", " abc"},
         "",
         {json::array({{{"text", " abc"}, {"valid", true}, {"name", "abc"}}})}},
        {{"names", "check", "--json", " abc", "1x"},
         "",
         {json::array({{{"text", " abc"}, {"valid", true}, {"name", "abc"}},
                       {{"text", "1x"}, {"valid", false}, {"name", ""}}})},
         1},
    });
}

TEST(PxuNames, ListFieldAndCount) {
    std::string const long64 = rep('f', 64);
    expectRuns({
        // Fields are separated by ',' and trimmed; the first has index 0.
        {{"names", "list-field", "a, b ,c", "0"}, "", "2 copied a\n"},
        {{"names", "list-field", "a, b ,c", "1"}, "", "2 copied b\n"},
        {{"names", "list-field", "a, b ,c", "2"}, "", "2 copied c\n"},
        {{"names", "list-field", "a, b ,c", "3"}, "", "0 absent\n", 1},
        {{"names", "list-field", "a", "1"}, "", "0 absent\n", 1},
        {{"names", "list-field", "a,b", "4294967295"}, "", "0 absent\n", 1},
        {{"names", "list-field", " a ", "0"}, "", "2 copied a\n"},
        {{"names", "list-field", "a,,c", "1"}, "", "1 invalid\n", 1},
        {{"names", "list-field", "", "0"}, "", "1 invalid\n", 1},
        // 64 characters are too many even without the name check; nothing is copied.
        {{"names", "list-field", "x," + long64, "1"}, "", "1 invalid\n", 1},
        {{"names", "list-field", "--waive", "x," + long64, "1"}, "", "1 invalid\n", 1},
        // An invalid name is copied but refused, unless the check is waived.
        {{"names", "list-field", "1x", "0"}, "", "1 invalid 1x\n", 1},
        {{"names", "list-field", "--waive", "1x", "0"}, "", "2 copied 1x\n"},
        {{"names", "list-field", "a,end", "1"}, "", "1 invalid end\n", 1},

        {{"names", "count", "a, b ,c"}, "", "3\n"},
        {{"names", "count", "abc"}, "", "1\n"},
        {{"names", "count", " " + rep('n', 63) + " "}, "", "1\n"},
        {{"names", "count", ""}, "", "0\n"},
        {{"names", "count", "   "}, "", "0\n"},
        {{"names", "count", "--waive", "1x"}, "", "1\n"},
        {{"names", "count", "--waive", "a,end"}, "", "2\n"},
        // Refused lists print no count.
        {{"names", "count", "a,"}, "", "", 1},
        {{"names", "count", "a,,b"}, "", "", 1},
        {{"names", "count", ","}, "", "", 1},
        {{"names", "count", "1x"}, "", "", 1},
        {{"names", "count", "a,end"}, "", "", 1},
        {{"names", "count", rep('n', 64)}, "", "", 1},
        {{"names", "count", "--waive", rep('n', 64)}, "", "", 1},
    });
    expectJsonRuns({
        {{"names", "list-field", "--json", "a, b ,c", "1"},
         "",
         {{{"status", 2}, {"meaning", "copied"}, {"field", "b"}}}},
        {{"names", "list-field", "--json", "a", "5"},
         "",
         {{{"status", 0}, {"meaning", "absent"}, {"field", ""}}},
         1},
        {{"names", "count", "--json", "a,b"}, "", {{{"ok", true}, {"count", 2}}}},
        {{"names", "count", "--json", "a,"}, "", {{{"ok", false}}}, 1},
    });
}

TEST(PxuNames, CIdentifiers) {
    expectRuns({
        {{"names", "c-ident", "x_1", "_x", "_", "r", "rT", "Rt", rep('c', 200)},
         "",
         lines("valid", 7)},
        // "rt" is refused as a prefix unless allowed.
        {{"names", "c-ident", "1x", "a-b", "", "rtModel", "rt", "\xC3\xA9"},
         "",
         lines("invalid", 6),
         1},
        {{"names", "c-ident", "--allow-rt", "rtModel", "rt"}, "", "valid\nvalid\n"},
    });
    expectJsonRuns({
        {{"names", "c-ident", "--json", "x", "1"},
         "",
         {json::array({{{"text", "x"}, {"valid", true}}, {{"text", "1"}, {"valid", false}}})},
         1},
    });
}

TEST(PxuNames, BadUsage) {
    expectUsageErrors({
        {{"names"}, "", "subcommand"},
        {{"names", "check"}, "", "at least one NAME"},
        {{"names", "c-ident"}, "", "at least one TEXT"},
        {{"names", "list-field", "a"}, "", "LIST and an INDEX"},
        {{"names", "list-field", "a", "0", "1"}, "", "LIST and an INDEX"},
        {{"names", "list-field", "a", "-1"}, "", "bad INDEX '-1'"},
        {{"names", "list-field", "a", "x"}, "", "bad INDEX 'x'"},
        {{"names", "list-field", "a", "4294967296"}, "", "bad INDEX '4294967296'"},
        {{"names", "count"}, "", "exactly one LIST"},
        {{"names", "count", "a", "b"}, "", "exactly one LIST"},
        {{"names", "check", "--bogus", "a"}, "", "--bogus"},
        {{"names", "check", "--wide", "\xFF"}, "", "UTF-8"},
    });
}

// ---- pxu args -------------------------------------------------------------------------------

TEST(PxuArgs, ChecksCountsInOrder) {
    std::string const tooManyOut = "px_utility:general:TooManyOutputArgs";
    std::string const tooFewIn = "px_utility:general:TooFewInputArgs";
    std::string const tooManyIn = "px_utility:general:TooManyInputArgs";
    struct Case {
        std::vector<std::string> counts; // OUT MAXOUT IN MININ MAXIN
        std::string id;                  // empty: accepted
        std::string message;
    };
    Case const cases[] = {
        {{"2", "1", "0", "0", "-1"}, tooManyOut, "Too many output arguments."},
        {{"0", "-1", "0", "1", "2"}, tooFewIn, "Not enough input arguments."},
        {{"0", "-1", "3", "1", "2"}, tooManyIn, "Too many input arguments."},
        // Too many outputs is reported first even when the inputs are wrong as well.
        {{"2", "1", "5", "1", "2"}, tooManyOut, "Too many output arguments."},
        {{"2", "1", "0", "1", "2"}, tooManyOut, "Too many output arguments."},
        {{"1", "1", "2", "1", "-1"}, "", ""},
        {{"5", "-1", "0", "0", "-1"}, "", ""},
        {{"0", "0", "0", "0", "0"}, "", ""},
        {{"1", "1", "2", "2", "2"}, "", ""},
        {{"0", "0", "1", "2", "-1"}, tooFewIn, "Not enough input arguments."},
    };
    for (Case const& c : cases) {
        std::vector<std::string> args = {"args"};
        args.insert(args.end(), c.counts.begin(), c.counts.end());
        SCOPED_TRACE(pxu::testing::describeRun(args, ""));
        PxuResult const r = runPxu(args);
        if (c.id.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, "ok\n");
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.id + ": " + c.message + "\n");
        }
        args.insert(args.begin() + 1, "--json");
        PxuResult const j = runPxu(args);
        EXPECT_EQ(j.exitCode, c.id.empty() ? 0 : 1);
        json expected = {{"ok", c.id.empty()}};
        if (!c.id.empty()) {
            expected["id"] = c.id;
            expected["message"] = c.message;
        }
        EXPECT_EQ(pxu::testing::jsonLines(j.out), std::vector<json>{expected}) << j.out;
    }
    expectUsageErrors({
        {{"args"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2", "3", "4", "5", "6"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2", "3", "4", "x"}, "", "bad MAXIN 'x'"},
        {{"args", "1.5", "2", "3", "4", "5"}, "", "bad OUT '1.5'"},
        {{"args", "1", "2", "3", "4", "99999999999"}, "", "bad MAXIN '99999999999'"},
        {{"args", "--bogus", "1", "2", "3", "4", "5"}, "", "--bogus"},
    });
}

// ---- pxu split ------------------------------------------------------------------------------

TEST(PxuSplit, TopLevelExpressions) {
    expectRuns({
        // Statements are separated by ',', ';' and line ends outside brackets and literals;
        // comments are not expressions.
        {{"split", "a, [1 2; 3 4]; x = f(1, 2) % done"}, "", "a\n[1 2; 3 4]\nx = f(1, 2)\n"},
        {{"split", "'a;b', \"c,d\"; {1, 2}"}, "", "'a;b'\n\"c,d\"\n{1, 2}\n"},
        {{"split", ";;\n\n a ;"}, "", "a\n"},
        {{"split", "%{\nblock; b\n%}\nz"}, "", "z\n"},
        {{"split", ""}, "", ""},
        // One expression, standard input when there is no argument.
        {{"split"}, "x;y", "x\ny\n"},
        {{"split"}, "x\r\ny\n", "x\ny\n"},
    });
    expectJsonRuns({
        {{"split", "--json", "a\nb;c,d,"}, "", {json::array({"a", "b", "c", "d"})}},
        {{"split", "--json", ""}, "", {json::array()}},
        // An expression may span lines: in brackets, or through a continuation.
        {{"split", "--json", "[1\n2]; y"}, "", {json::array({"[1\n2]", "y"})}},
        {{"split", "--json", "x = 1 ... more\n+ 2, z"},
         "",
         {json::array({"x = 1 ... more\n+ 2", "z"})}},
        // The comments come in text order after the expressions; a block comment is one.
        {{"split", "--comments", "--json", "a % one\nb = {1, 2} % two"},
         "",
         {{{"expressions", {"a", "b = {1, 2}"}}, {"comments", {"% one", "% two"}}}}},
        {{"split", "--comments", "--json", "%{\nx\n%}\ny"},
         "",
         {{{"expressions", {"y"}}, {"comments", {"%{\nx\n%}"}}}}},
        {{"split", "--comments", "--json", ""},
         "",
         {{{"expressions", json::array()}, {"comments", json::array()}}}},
    });
    expectRuns({
        {{"split", "--comments", "a % one\nb"}, "", "a\nb\n% one\n"},
    });
}

TEST(PxuSplit, RefusedTexts) {
    // Through the Korva function: the library's parser message names the text.
    PxuResult const narrow = runPxu({"split", "a = ("});
    EXPECT_EQ(narrow.exitCode, 1);
    EXPECT_EQ(narrow.out, "");
    EXPECT_EQ(narrow.err, "px_utility:general:ErrorInParser: The expression parser could not read "
                          "\"a = (\".\n");
    // The wide splitter reports the parser's own message with the position and up to five
    // characters from there.
    struct Case {
        std::string text;
        std::string tail; // end of the diagnostic
    };
    Case const cases[] = {
        {"a = (", "Text at offset 5: \"\"\n"},
        {"1 + * 23456", "Text at offset 4: \"* 234\"\n"},
        {"1 + * 2", "Text at offset 4: \"* 2\"\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        PxuResult const r = runPxu({"split", "--comments", c.text});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("korva:parser:", 0), 0u) << r.err;
        ASSERT_GE(r.err.size(), c.tail.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - c.tail.size()), c.tail) << r.err;
    }
    expectUsageErrors({
        {{"split", "a", "b"}, "", "give one TEXT"},
        {{"split", "--bogus"}, "", "--bogus"},
        {{"split", "\xFF"}, "", "UTF-8"},
        {{"split"}, "a\xFF", "UTF-8"},
    });
}

// ---- pxu parse ------------------------------------------------------------------------------

TEST(PxuParse, DeepTreesPrintInSpaceLinearInTheirSize) {
    // s.a.a...a: a chain of field references, each one level deeper than the last.
    std::size_t const n = 20000;
    std::string text = "s";
    std::string expected = "21 expression\n";
    for (std::size_t d = 1; d <= n; ++d) {
        text += ".a";
        expected += treeIndent(d) + "82 field_reference\n";
    }
    expected += treeIndent(n + 1) + "40 identifier \"s\"\n";
    for (std::size_t d = n + 1; d > 1; --d) {
        expected += treeIndent(d) + "33 . \".\"\n" + treeIndent(d) + "40 identifier \"a\"\n";
    }
    PxuResult const r = runPxu({"parse"}, text);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(r.out.size(), 40 * (3 * n + 2)); // a few dozen bytes per node at most
    // Compared as a whole: a line-by-line difference of texts this long would not fit in memory.
    EXPECT_TRUE(r.out == expected) << r.out.substr(0, 2000);
    PxuResult const help = runPxu({"parse", "--help"});
    EXPECT_NE(help.out.find("starts with its depth as <N>"), std::string::npos) << help.out;
}

TEST(PxuParse, TreesInSourceOrder) {
    expectRuns({
        {{"parse", "s(1).a + 2"},
         "",
         "21 expression\n"
         "  7 additive_expression\n"
         "    82 field_reference\n"
         "      84 index_expression\n"
         "        40 identifier \"s\"\n"
         "        27 ( \"(\"\n"
         "        41 number \"1\"\n"
         "        28 ) \")\"\n"
         "      33 . \".\"\n"
         "      40 identifier \"a\"\n"
         "    13 + \"+\"\n"
         "    41 number \"2\"\n"},
        // Prefix operators bind looser than powers.
        {{"parse", "-a^b"},
         "",
         "21 expression\n"
         "  9 unary_expression\n"
         "    14 - \"-\"\n"
         "    10 power_expression\n"
         "      40 identifier \"a\"\n"
         "      21 ^ \"^\"\n"
         "      40 identifier \"b\"\n"},
        {{"parse", "x'"},
         "",
         "21 expression\n  11 transpose_expression\n    40 identifier \"x\"\n    23 ' \"'\"\n"},
        // A blank before a touching minus splits matrix elements.
        {{"parse", "[1 -2]"},
         "",
         "21 expression\n"
         "  13 matrix\n"
         "    29 [ \"[\"\n"
         "    15 row\n"
         "      41 number \"1\"\n"
         "      9 unary_expression\n"
         "        14 - \"-\"\n"
         "        41 number \"2\"\n"
         "    30 ] \"]\"\n"},
        {{"parse", "'it''s'"}, "", "21 expression\n  43 character literal \"'it''s'\"\n"},
        {{"parse"}, "a\n", "21 expression\n  40 identifier \"a\"\n"},
        // Refused texts: one expression only, no statements.
        {{"parse", "a;b"}, "", "", 1},
        {{"parse", "a = 1"}, "", "", 1},
        {{"parse", "(1"}, "", "", 1},
    });
    expectJsonRuns({
        {{"parse", "--json", "a.b"},
         "",
         {{{"nodes",
            {{{"depth", 0},
              {"kind", "nonterminal"},
              {"code", 21},
              {"name", "expression"},
              {"start", 0},
              {"end", 3}},
             {{"depth", 1},
              {"kind", "nonterminal"},
              {"code", 82},
              {"name", "field_reference"},
              {"start", 0},
              {"end", 3}},
             {{"depth", 2},
              {"kind", "token"},
              {"code", 40},
              {"name", "identifier"},
              {"text", "a"},
              {"start", 0},
              {"end", 1}},
             {{"depth", 2},
              {"kind", "token"},
              {"code", 33},
              {"name", "."},
              {"text", "."},
              {"start", 1},
              {"end", 2}},
             {{"depth", 2},
              {"kind", "token"},
              {"code", 40},
              {"name", "identifier"},
              {"text", "b"},
              {"start", 2},
              {"end", 3}}}}}}},
    });
    expectUsageErrors({
        {{"parse", "a", "b"}, "", "give one TEXT"},
        {{"parse", "--bogus"}, "", "--bogus"},
    });
}

// ---- pxu struct-ref -------------------------------------------------------------------------

std::string reference(bool direct, std::string const& base, std::string const& fields) {
    return std::string("direct: ") + (direct ? "true" : "false") + "\nbase: " + base +
           "\nfields:" + fields + "\n";
}

TEST(PxuStructRef, DirectReferencesAndTheirParts) {
    expectRuns({
        {{"struct-ref", "s.a"}, "", reference(true, "s", " a")},
        {{"struct-ref", "s(2).a.b"}, "", reference(true, "s", " a b")},
        // The field name is an identifier token whatever the word.
        {{"struct-ref", "s.end"}, "", reference(true, "s", " end")},
        {{"struct-ref", "--wide", "s.a"}, "", reference(true, "s", " a")},
        // Indexing after the last field: no direct reference, but base and fields.
        {{"struct-ref", "s.a(1)"}, "", reference(false, "s", " a")},
        {{"struct-ref", "x"}, "", reference(false, "x", "")},
        {{"struct-ref", "f(1)"}, "", reference(false, "f", "")},
        // Whatever stands before the field, the shape is direct; a base that is no name
        // leaves base and fields empty.
        {{"struct-ref", "(s).a"}, "", reference(true, "", "")},
        {{"struct-ref", "s.(f)"}, "", reference(false, "", "")},
        {{"struct-ref", "1 + s.a"}, "", reference(false, "", "")},
        // Text the parser refuses.
        {{"struct-ref", "a+"}, "", reference(false, "", "")},
        {{"struct-ref", "--wide", "s.\xC3\xA9"}, "", reference(false, "", "")},
        {{"struct-ref"}, "s.a\n", reference(true, "s", " a")},
    });
    expectJsonRuns({
        {{"struct-ref", "--json", "s(2).a.b"},
         "",
         {{{"direct", true}, {"base", "s"}, {"fields", {"a", "b"}}}}},
        {{"struct-ref", "--json", "x"},
         "",
         {{{"direct", false}, {"base", "x"}, {"fields", json::array()}}}},
    });
    expectUsageErrors({
        {{"struct-ref", "a", "b"}, "", "give one TEXT"},
        {{"struct-ref", "--bogus"}, "", "--bogus"},
    });
}

// ---- help -----------------------------------------------------------------------------------

TEST(PxuExprFamilies, EverySubcommandHasHelpAndJson) {
    std::vector<std::vector<std::string>> const commands = {
        {"names", "check"}, {"names", "list-field"},
        {"names", "count"}, {"names", "c-ident"},
        {"args"},           {"split"},
        {"parse"},          {"struct-ref"},
    };
    expectHelpMentionsJson(commands);
}

} // namespace
