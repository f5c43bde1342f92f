// pxu eval as a program: displays of results, JSON forms, --set, --outputs, standard input,
// evaluation failures and bad usage.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuEval, Displays) {
    // A scalar or a one-row text stands on the header line; other matrices follow it row by row,
    // right-aligned in columns two wider than the widest element, so -20 and 300 make them five
    // wide. Sizes count characters, not bytes: the three-byte sum sign is one of four. int8
    // arithmetic saturates, 100 * 2 giving 127. Cell elements are listed in column order, {2,1}
    // before {1,2}, and a slot never filled is told apart from an empty matrix.
    expectRuns({
        {{"eval", "1 + 1"}, "", "1x1 double = 2\n"},
        {{"eval", "1/3"}, "", "1x1 double = 0.3333333333333333\n"},
        {{"eval", "-1"}, "", "1x1 double = -1\n"},
        {{"eval", "[1,2]"}, "", "1x2 double\n  1  2\n"},
        {{"eval", "[1 -20; 300 4]"}, "", "2x2 double\n    1  -20\n  300    4\n"},
        {{"eval", "[]"}, "", "0x0 double\n"},
        {{"eval", "int8([-5 100]) * 2"}, "", "1x2 int8\n  -10  127\n"},
        {{"eval", "[1 NaN -Inf]"}, "", "1x3 double\n     1   nan  -inf\n"},
        {{"eval", "true(1, 2)"}, "", "1x2 logical\n  1  1\n"},
        {{"eval", "'text'"}, "", "1x4 char = 'text'\n"},
        {{"eval", "['ab'; 'cd']"}, "", "2x2 char\n  'ab'\n  'cd'\n"},
        {{"eval", "'\xE2\x88\x91 ok'"}, "", "1x4 char = '\xE2\x88\x91 ok'\n"},
        {{"eval", "@size"}, "", "1x1 function_handle = @size\n"},
        {{"eval", "zeros(1, 2, 2)"}, "", "1x2x2 double\n  (:,:,1)\n  0  0\n  (:,:,2)\n  0  0\n"},
        {{"eval", "{1, 'two'; [3 4], {}}"},
         "",
         "2x2 cell\n  {1,1}: 1x1 double = 1\n  {2,1}: 1x2 double\n    3  4\n"
         "  {1,2}: 1x3 char = 'two'\n  {2,2}: 0x0 cell\n"},
        {{"eval", "cell(1, 1)"}, "", "1x1 cell\n  {1,1}: [] (empty slot)\n"},
        {{"eval", "struct('a', 1, 'b', 'hi')"},
         "",
         "1x1 struct\n  a: 1x1 double = 1\n  b: 1x2 char = 'hi'\n"},
        {{"eval", "struct('a', {1, 2})"},
         "",
         "1x2 struct\n  (1,1).a: 1x1 double = 1\n  (1,2).a: 1x1 double = 2\n"},
        {{"eval", "struct()"}, "", "1x1 struct with no fields\n"},
        {{"eval", "struct('a', {}, 'b', {})"}, "", "0x0 struct with fields a, b\n"},
    });
}

TEST(PxuEval, SetsOutputsAndStandardInput) {
    // The --set options run in order, so y can use x. With --outputs 0 a value is still shown if
    // the last statement has one, and "(no value)" stands for an assignment. Without an expression
    // argument the text comes from standard input, even after --set, and may have several lines
    // with either line ending. 8721 is 0x2211, the code of the sum sign, which --wide keeps as one
    // character.
    expectRuns({
        {{"eval", "--set", "x=[1 2; 3 4]", "x(end, :) * 2"}, "", "1x2 double\n  6  8\n"},
        {{"eval", "--set", "x=[1,2]", "--set", "y=x*10", "[x y]"},
         "",
         "1x4 double\n   1   2  10  20\n"},
        {{"eval", "--outputs", "2", "size(zeros(3, 4))"},
         "",
         "[1] 1x1 double = 3\n[2] 1x1 double = 4\n"},
        {{"eval", "--outputs", "0", "a = 1; a + 1"}, "", "1x1 double = 2\n"},
        {{"eval", "--outputs", "0", "a = 1"}, "", "(no value)\n"},
        {{"eval"}, "a = 3\r\nb = a * 2;\na + b\n", "1x1 double = 9\n"},
        {{"eval", "--wide", "'\xE2\x88\x91' == 8721"}, "", "1x1 logical = 1\n"},
        {{"eval", "--set", "x=5"}, "x\n", "1x1 double = 5\n"},
    });
}

TEST(PxuEval, Json) {
    // Data is in column order, so [1 2; 3 4] gives 1, 3, 2, 4. NaN and the infinities are strings
    // because JSON has no such numbers. The largest uint64 must arrive exactly; passing through a
    // double would round it to 2^64. Two outputs make two JSON values, and an evaluation without a
    // value gives null.
    expectJsonRuns({
        {{"eval", "--json", "[1 2; 3 4]"},
         "",
         {json{{"class", "double"}, {"size", {2, 2}}, {"data", {1.0, 3.0, 2.0, 4.0}}}}},
        // The values that are not finite in the one double text (was "NaN", "Inf", "-Inf").
        {{"eval", "--json", "[1 NaN Inf -Inf]"},
         "",
         {json{{"class", "double"}, {"size", {1, 4}}, {"data", {1.0, "nan", "inf", "-inf"}}}}},
        {{"eval", "--json", "uint64(18446744073709551615)"},
         "",
         {json{{"class", "uint64"}, {"size", {1, 1}}, {"data", {18446744073709551615ull}}}}},
        {{"eval", "--json", "[true false]"},
         "",
         {json{{"class", "logical"}, {"size", {1, 2}}, {"data", {true, false}}}}},
        {{"eval", "--json", "['ab'; 'cd']"},
         "",
         {json{{"class", "char"}, {"size", {2, 2}}, {"text", {"ab", "cd"}}}}},
        {{"eval", "--json", "{1, {}}"},
         "",
         {json{{"class", "cell"},
               {"size", {1, 2}},
               {"cells",
                {json{{"class", "double"}, {"size", {1, 1}}, {"data", {1.0}}},
                 json{{"class", "cell"}, {"size", {0, 0}}, {"cells", json::array()}}}}}}},
        {{"eval", "--json", "struct('a', {1, 'x'})"},
         "",
         {json{{"class", "struct"},
               {"size", {1, 2}},
               {"fields", {"a"}},
               {"elements",
                {json{{"a", json{{"class", "double"}, {"size", {1, 1}}, {"data", {1.0}}}}},
                 json{{"a", json{{"class", "char"}, {"size", {1, 1}}, {"text", {"x"}}}}}}}}}},
        {{"eval", "--json", "@numel"},
         "",
         {json{{"class", "function_handle"}, {"size", {1, 1}}, {"function", "numel"}}}},
        {{"eval", "--json", "--outputs", "2", "size(zeros(2, 5))"},
         "",
         {json{{"class", "double"}, {"size", {1, 1}}, {"data", {2.0}}},
          json{{"class", "double"}, {"size", {1, 1}}, {"data", {5.0}}}}},
        {{"eval", "--json", "--outputs", "0", "a = 1"}, "", {json(nullptr)}},
    });
}

TEST(PxuEval, EvaluationFailuresExitWithOne) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Column 4 is one past the three characters of "1 +", where the text ends too early. A failing
    // --set expression is reported like the main one. "x = 1" fails here because one value is
    // asked for by default; the same kind of statement passes with --outputs 0.
    std::vector<Case> const cases = {
        {{"eval", "undefinedName"},
         "korva:in:UndefinedName: Undefined function or variable \"undefinedName\"."},
        {{"eval", "1 +"}, "korva:parser:IncompleteExpression: Parse error at line 1, column 4"},
        {{"eval", "--set", "x=1 +", "x"}, "korva:parser:IncompleteExpression"},
        {{"eval", "[1 2] + [1 2 3]"}, "korva:in:OperandSizes"},
        {{"eval", "--outputs", "2", "1"}, "korva:in:ValueCount"},
        {{"eval", "x = 1"}, "korva:in:ValueCount"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(pxu::testing::describeRun(c.args, ""));
        PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(PxuEval, DeepValuesAreCopiedShownAndConvertedWithoutRecursion) {
    // Built by one assignment, copied privately by the evaluation, shown, and destroyed at the
    // end, none of it by recursion: 200,000 levels of structures, and cells and structures in
    // turn (c{1}.a{1}.a ...) deeper than a recursive display or conversion could go.
    std::size_t const n = 200000;
    std::string fields = "s";
    std::string display = "1x1 struct\n";
    std::string json;
    // The closing brackets are the same at each level, so they can be collected front to back
    // along with the opening parts.
    std::string jsonTail;
    for (std::size_t d = 1; d <= n; ++d) {
        fields += ".a";
        // The innermost level, d == n, holds the number; the others announce the next structure.
        display += treeIndent(d) + (d < n ? "a: 1x1 struct\n" : "a: 1x1 double = 1\n");
        json += R"({"class":"struct","size":[1,1],"fields":["a"],"elements":[{"a":)";
        jsonTail += "}]}";
    }
    json += R"({"class":"double","size":[1,1],"data":[1]})" + jsonTail + "\n";
    // m is even, so the chain ends in a field: odd steps are {1} and even ones .a, which makes the
    // last expression c{1}.a and so on down to .a = 1.
    std::size_t const m = 20000;
    std::string mixed = "c";
    std::string mixedDisplay = "1x1 cell\n";
    std::string mixedJson;
    for (std::size_t d = 1; d <= m; ++d) {
        bool const cellSlot = d % 2 == 1; // the element of a cell, itself a structure
        mixed += cellSlot ? "{1}" : ".a";
        // The label tells how this level was reached, the text after it what is found there: a
        // cell's slot holds a structure and a structure's field holds a cell, except at the last
        // level.
        mixedDisplay += treeIndent(d) + (cellSlot ? "{1,1}: " : "a: ") +
                        (d == m     ? "1x1 double = 1\n"
                         : cellSlot ? "1x1 struct\n"
                                    : "1x1 cell\n");
    }
    // This loop counts containers from 0, so cells are the even ones here, while the loop above
    // counts steps from 1 and has its cell slots at odd numbers.
    for (std::size_t d = 0; d < m; ++d) {
        bool const cell = d % 2 == 0;
        mixedJson += cell ? R"({"class":"cell","size":[1,1],"cells":[)"
                          : R"({"class":"struct","size":[1,1],"fields":["a"],"elements":[{"a":)";
    }
    mixedJson += R"({"class":"double","size":[1,1],"data":[1]})";
    // The two kinds close differently, "]}" and "}]}", so the order matters. With m = 2 the
    // structure opened last closes first, then the cell.
    for (std::size_t d = m; d > 0; --d) { // innermost first
        bool const cell = (d - 1) % 2 == 0;
        mixedJson += cell ? "]}" : "}]}";
    }
    mixedJson += "\n";
    // The programs go in through standard input: "s" with 200,000 times ".a" is 400,001
    // characters, more than Linux takes in one argument.
    std::vector<ToolCase> const cases = {
        {{"eval"}, fields + " = 1; s", display},
        {{"eval", "--json"}, fields + " = 1; s", json},
        {{"eval"}, mixed + " = 1; c", mixedDisplay},
        {{"eval", "--json"}, mixed + " = 1; c", mixedJson},
    };
    for (ToolCase const& c : cases) {
        // The trace shows 20 characters of the input, enough to tell s from c without printing the
        // whole chain.
        SCOPED_TRACE(describeRun(c.args, c.input.substr(0, 20)));
        PxuResult const r = runPxu(c.args, c.input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // Compared as a whole: a line-by-line difference of texts this long would not fit in
        // memory.
        EXPECT_TRUE(r.out == c.out) << r.out.substr(0, 2000);
    }
    PxuResult const help = runPxu({"eval", "--help"});
    // Deep lines carry their depth as a number in place of full indentation, and the help has to
    // say so for the display to be readable.
    EXPECT_NE(help.out.find("starts with its depth as <N>"), std::string::npos) << help.out;
}

TEST(PxuEval, BadUsage) {
    // --set wants a name before the "=": a missing "=", a leading digit and the keyword end are
    // all refused the same way. In the last case --wide is argument 1 and the text argument 2; its
    // quote is at byte 0, so the bad byte is at offset 1.
    expectUsageErrors({
        {{"eval", "--set", "x", "1"}, "", "--set needs NAME=EXPR"},
        {{"eval", "--set", "1x=2", "1"}, "", "--set needs NAME=EXPR"},
        {{"eval", "--set", "end=2", "1"}, "", "--set needs NAME=EXPR"},
        {{"eval", "1", "2"}, "", "give one expression"},
        {{"eval", "--outputs", "-1", "1"}, "", "bad --outputs '-1'"},
        {{"eval", "--outputs", "x", "1"}, "", "outputs"},
        {{"eval", "--frobnicate", "1"}, "", "unknown option --frobnicate"},
        {{"eval", "--wide", "'\xFF'"},
         "",
         "argument 2 of 'pxu eval' is not UTF-8 at byte offset 1"},
    });
    PxuResult const help = runPxu({"eval", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--set"), std::string::npos);
    EXPECT_NE(help.out.find("--json"), std::string::npos);
}

} // namespace
