// pxu split, the top-level expressions of a text as a program. Every expected text follows from the
// library's documented rules and the host parser's grammar, not from earlier runs of the tool.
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

} // namespace
