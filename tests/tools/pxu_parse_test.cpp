// pxu parse, the parse trees of texts as a program. Every expected text follows from the library's
// documented rules and the host parser's grammar, not from earlier runs of the tool.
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

} // namespace
