// pxu expr, the literal expression tests as a program. Every expected text follows from the
// library's documented rules, not from earlier runs of the tool.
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

} // namespace
