// Expression evaluation in workspaces: values of literals, operators, indexing, built-ins and
// calls; assignments; outputs and their kind words; error messages; allocation failures.
#include "in/in_eval.hpp"

#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_render.hpp"
#include "support/vx_testing.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::renderArray;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using pxu::testing::TempWorkspace;

// Evaluates text narrow or wide (the same UTF-8 text as UTF-16).
pxsvDiagnosticImpl* evalIn(std::string const& text, inWorkSpace_tag* ws, int nlhs, vxArray** plhs,
                           bool wide) {
    // Both branches pass the same workspace, output count and output list, so a case that passes
    // narrow and fails wide points at the text conversion or the wide overload, not at the
    // evaluation rules. The wide pointer belongs to the local w, which must stay alive until the
    // call returns.
    if (wide) {
        std::wstring const w = ConvertStdStringToUString(text, true).str();
        return pxInEvalExpInDesiredWS_NoThrow(w.c_str(), ws, nlhs, plhs);
    }
    return pxInEvalExpInDesiredWS_NoThrow(text.c_str(), ws, nlhs, plhs);
}

// Runs setup statements (which must succeed) in ws.
void run(inWorkSpace_tag* ws, std::string const& statements) {
    // Runs with zero outputs and a null output list, so the text is executed just for its effect
    // on the workspace. ASSERT_EQ returns from the enclosing function, which therefore has to be
    // void. It leaves this helper alone: the calling test carries on after a failed setup.
    pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow(statements.c_str(), ws, 0, nullptr);
    ASSERT_EQ(d, nullptr) << statements << ": " << pxsvDiagnosticToString(d);
}

// The rendered value of one-output text, or "error <identifier>: <message>".
std::string valueOf(std::string const& text, inWorkSpace_tag* ws, bool wide) {
    // Starts at null so that the failure branch can check that a refused evaluation left no array
    // behind for the caller to release.
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* d = evalIn(text, ws, 1, &out, wide);
    if (d != nullptr) {
        // The id and message of item 0 are copied into r before the diagnostic is discarded. The
        // check on out is an EXPECT because ASSERT_EQ cannot be used in a function that returns a
        // value.
        std::string const r =
            "error " + pxsvGetDiagnosticItemId(d, 0) + ": " + pxsvGetDiagnosticItemMessage(d, 0);
        pxsvDiscardDiagnostic(d);
        EXPECT_EQ(out, nullptr);
        return r;
    }
    // The array belongs to the caller here, so it is rendered first and then released. Without the
    // release, the leak check around each table case would fail.
    std::string const r = renderArray(out);
    vxDestroyArray(out);
    return r;
}

// The handle v holds a reference of its own while the value is rendered and gives it up on return,
// so reading a variable does not upset a surrounding leak check. A missing name gives "<absent>",
// which keeps it apart from a variable holding an empty array, such as e, rendered "double 0x0
// []".
std::string variable(inWorkSpace_tag* ws, char const* name) {
    vx::ArrayPtr v = inGetValueFromWorkspace(ws, name);
    return v ? renderArray(v.get()) : "<absent>";
}

// The workspace every value table reads from.
void standardVariables(inWorkSpace_tag* ws) {
    // The expected strings of the tables depend on these exact values, so changing one here means
    // changing every row that reads it. Note that x is written row by row but rendered column by
    // column: [10 20 30; 40 50 60] shows as [10 40 20 50 30 60]. The struct array t has two
    // elements and the one field a, while s is a single struct with fields a and b, so rows can
    // provoke both count errors and field mismatches.
    run(ws, "x = [10 20 30; 40 50 60]; v = 1:5; c = {1, 'two', [3 4]};"
            "s = struct('a', 1, 'b', 'text'); t = struct('a', {1, 2}); e = [];"
            "i8 = int8([-100 50 100]); h = @size");
}

// One row of a value table. The expected text is either what renderArray gives (class, size, then
// elements in column order, with "i [...]" for imaginary parts and zero-based ir and jc for sparse
// arrays) or "error <identifier>: <message>" as built by valueOf. The comparison is exact, so a
// changed word in a message fails the row.
struct ValueCase {
    char const* text;
    char const* expected;
};

// Runs a whole table twice, once per text encoding. The rows of one pass share a workspace, so
// they must be expressions that store nothing: a row that assigned to x would alter what the later
// rows see. Statements that change variables belong in the assignment tables, which build a new
// workspace for each case.
void walkValues(std::vector<ValueCase> const& cases) {
    for (bool wide : {false, true}) {
        TempWorkspace t;
        standardVariables(t.ws);
        for (ValueCase const& c : cases) {
            SCOPED_TRACE(std::string(wide ? "wide: " : "narrow: ") + c.text);
            // Created after the standard variables exist and anew for each row. The arrays held by
            // the workspace are thus part of the starting state, and a leak is reported against
            // the expression that caused it.
            ArrayLeakCheck leaks;
            EXPECT_EQ(valueOf(c.text, t.ws, wide), c.expected);
            EXPECT_TRUE(leaks.unchanged());
        }
    }
}

// Concatenation settles the result class from its parts: an integer class wins over double, so
// [int8(1), 2.7] converts 2.7 to int8 and rounds it to 3. Char wins over a number, so 67 becomes
// 'C', while logical next to double gives double. Empty parts such as [] and zeros(1, 0) drop out
// instead of breaking the size check.
TEST(Eval, LiteralsAndConcatenation) {
    // Spaces matter inside brackets: [1 -2] is two elements, while [1 - 2] is one subtraction
    // giving -1. Char sizes count UTF-16 units and not characters, so the single emoji has size
    // 1x2. In {c{1:2}} the inner braces yield a list of two values, each of which becomes a cell
    // of its own.
    walkValues({
        {"1", "double 1x1 [1]"},
        {"1.5e3", "double 1x1 [1500]"},
        {".25", "double 1x1 [0.25]"},
        {"1e400", "double 1x1 [inf]"},
        {"'it''s'", "char 1x4 'it's'"},
        {"\"say \"\"hi\"\"\"", "char 1x8 'say \"hi\"'"},
        {"''", "char 0x0 ''"},
        {"'\xE2\x88\x91x'", "char 1x2 '\xE2\x88\x91x'"},
        {"'\xF0\x9F\x98\x80'", "char 1x2 '\xF0\x9F\x98\x80'"}, // one surrogate pair
        {"[]", "double 0x0 []"},
        {"[1 2; 3 4]", "double 2x2 [1 3 2 4]"},
        {"[1 -2]", "double 1x2 [1 -2]"},
        {"[1 - 2]", "double 1x1 [-1]"},
        {"[[1 2], 3; 4:6]", "double 2x3 [1 4 2 5 3 6]"},
        {"[[], 1, zeros(1, 0)]", "double 1x1 [1]"},
        {"['ab', 67]", "char 1x3 'abC'"},
        {"[int8(1), 2.7]", "int8 1x2 [1 3]"},
        {"[true, false]", "logical 1x2 [1 0]"},
        {"[true, 2]", "double 1x2 [1 2]"},
        {"[single(1), 2]", "single 1x2 [1 2]"},
        {"[c, 5]", "cell 1x4 {double 1x1 [1], char 1x3 'two', double 1x2 [3 4], double 1x1 [5]}"},
        {"[s, s]", "struct 1x2 (a: double 1x1 [1]; b: char 1x4 'text' | a: double 1x1 [1]; b: "
                   "char 1x4 'text')"},
        {"{}", "cell 0x0 {}"},
        {"{1, 'a'; [], {2}}",
         "cell 2x2 {double 1x1 [1], double 0x0 [], char 1x1 'a', cell 1x1 {double 1x1 [2]}}"},
        {"{c{1:2}}", "cell 1x2 {double 1x1 [1], char 1x3 'two'}"},
        {"@numel", "function_handle 1x1 @numel"},
    });
}

// Integer results are rounded and then clamped to their class. int32(-7) / 2 is -3.5 and rounds
// away from zero to -4, i8 * 2 would be [-200 100 200] and becomes [-128 100 127], and int16(5) /
// 0 ends at the maximum 32767. Two char or logical operands give double under arithmetic, so true
// + true is 2.
TEST(Eval, Operators) {
    // Several rows pin down precedence and grouping. Power binds tighter than a leading minus, so
    // -2 ^ 2 is -(2 ^ 2) = -4. Powers group from the left, so 2 ^ 3 ^ 2 is 8 ^ 2 = 64 and not 2 ^
    // 9. For 1 < 2 == 1, left grouping gives 1 == 1, which is true, whereas 1 < (2 == 1) would be
    // false. Sizes of one are stretched: [1 2] + [10; 20] is [11 12; 21 22], rendered by columns.
    walkValues({
        {"1 + 2 * 3", "double 1x1 [7]"},
        {"(1 + 2) * 3", "double 1x1 [9]"},
        {"7 - 2 - 1", "double 1x1 [4]"},
        {"-2 ^ 2", "double 1x1 [-4]"},
        {"2 ^ -1", "double 1x1 [0.5]"},
        {"2 ^ 3 ^ 2", "double 1x1 [64]"},
        {"[1 2 3] .* [4 5 6]", "double 1x3 [4 10 18]"},
        {"[1 2] + [10; 20]", "double 2x2 [11 21 12 22]"},
        {"x - 10", "double 2x3 [0 30 10 40 20 50]"},
        {"[1 2; 3 4] * [5; 6]", "double 2x1 [17 39]"},
        {"[1 2 3] * [1; 1; 1]", "double 1x1 [6]"},
        {"2 * [1 2]", "double 1x2 [2 4]"},
        {"6 / 4", "double 1x1 [1.5]"},
        {"4 \\ 6", "double 1x1 [1.5]"},
        {"[2 4] ./ [4 8]", "double 1x2 [0.5 0.5]"},
        {"2 .\\ [2 4]", "double 1x2 [1 2]"},
        {"[1 2 3] .^ 2", "double 1x3 [1 4 9]"},
        {"1 / 0", "double 1x1 [inf]"},
        {"[1 2]'", "double 2x1 [1 2]"},
        {"x'", "double 3x2 [10 20 30 40 50 60]"},
        {"c'", "cell 3x1 {double 1x1 [1], char 1x3 'two', double 1x2 [3 4]}"},
        {"-[1 2]", "double 1x2 [-1 -2]"},
        {"+true", "double 1x1 [1]"},
        {"~[1 0 2]", "logical 1x3 [0 1 0]"},
        {"![0]", "logical 1x1 [1]"},
        {"[1 2 3] == [1 5 3]", "logical 1x3 [1 0 1]"},
        {"[1 2 3] ~= 2", "logical 1x3 [1 0 1]"},
        {"[1 2 3] != 2", "logical 1x3 [1 0 1]"},
        {"v < 3", "logical 1x5 [1 1 0 0 0]"},
        {"v <= 3", "logical 1x5 [1 1 1 0 0]"},
        {"v > 3", "logical 1x5 [0 0 0 1 1]"},
        {"v >= 3", "logical 1x5 [0 0 1 1 1]"},
        {"'abc' == 'abd'", "logical 1x3 [1 1 0]"},
        {"[1 0 1] & [1 1 0]", "logical 1x3 [1 0 0]"},
        {"[1 0 0] | [0 0 1]", "logical 1x3 [1 0 1]"},
        {"1 && 0", "logical 1x1 [0]"},
        {"0 || 2", "logical 1x1 [1]"},
        {"0 && undefinedName", "logical 1x1 [0]"}, // short-circuit: never evaluated
        {"1 || undefinedName", "logical 1x1 [1]"},
        {"1 < 2 == 1", "logical 1x1 [1]"},
        {"int8(100) + int8(100)", "int8 1x1 [127]"},
        {"i8 * 2", "int8 1x3 [-128 100 127]"},
        {"uint8(3) - 5", "uint8 1x1 [0]"},
        {"int32(7) / 2", "int32 1x1 [4]"},
        {"int32(-7) / 2", "int32 1x1 [-4]"},
        {"int16(5) / 0", "int16 1x1 [32767]"},
        {"-int8(-128)", "int8 1x1 [127]"},
        {"uint64(18446744073709551615)", "uint64 1x1 [18446744073709551615]"},
        {"single(1) + 1", "single 1x1 [2]"},
        {"single(1) / 3", "single 1x1 [0.33333334]"},
        {"'a' + 1", "double 1x1 [98]"},
        {"true + true", "double 1x1 [2]"},
        {"int8(1) < int16(2)", "logical 1x1 [1]"},
    });
}

// The element count of a range needs some tolerance. In double arithmetic 0.3 / 0.1 is slightly
// below 3, so simply cutting the quotient down would lose the last element of 0:0.1:0.3.
TEST(Eval, Ranges) {
    // A range with nothing in it has size 1x0, whether the end lies before the start, the step is
    // zero or a bound is empty. In 1:2:3:4 the first three parts form the range [1 3], whose first
    // element then starts the outer range, giving 1:4. An integer bound decides the class, as
    // int8(1):3 shows.
    walkValues({
        {"1:4", "double 1x4 [1 2 3 4]"},
        {"0:0.1:0.3", "double 1x4 [0 0.1 0.2 0.3]"},
        {"5:-2:1", "double 1x3 [5 3 1]"},
        {"3:1", "double 1x0 []"},
        {"1:0:5", "double 1x0 []"},
        {"1:[]", "double 1x0 []"},
        {"1.5:3", "double 1x2 [1.5 2.5]"},
        {"1:2:3:4", "double 1x4 [1 2 3 4]"},
        {"int8(1):3", "int8 1x3 [1 2 3]"},
        {"v(2):v(4)", "double 1x3 [2 3 4]"},
    });
}

// The shape of an indexed result depends on both sides. A matrix source takes the shape of the
// index, so x([1 2; 3 4]) is 2x2, while a vector source keeps its own direction, so v([1; 2]) is
// still 1x2. A logical mask may be shorter than the array, as in v(logical([1 0 1])).
TEST(Eval, IndexingAndFields) {
    // A single index counts down the columns, so x(4) is 50. The word end refers to the innermost
    // value being indexed and, with several indices, to its own dimension: x(end, 1) uses the row
    // count 2, x(1, end) the column count 3. In c{end}(end) the first end is 3, the length of c,
    // and the second is 2, the length of [3 4], which gives 4. The handle h is called by h(x),
    // while h alone is the handle itself.
    walkValues({
        {"x", "double 2x3 [10 40 20 50 30 60]"},
        {"x(2, 3)", "double 1x1 [60]"},
        {"x(4)", "double 1x1 [50]"},
        {"x(end)", "double 1x1 [60]"},
        {"x(end, 1)", "double 1x1 [40]"},
        {"x(1, end)", "double 1x1 [30]"},
        {"x(:, 2)", "double 2x1 [20 50]"},
        {"x(2, :)", "double 1x3 [40 50 60]"},
        {"x(:)", "double 6x1 [10 40 20 50 30 60]"},
        {"x(:, [3 1])", "double 2x2 [30 60 10 40]"},
        {"x([1 2; 3 4])", "double 2x2 [10 20 40 50]"},
        {"x(1, 2, 1)", "double 1x1 [20]"},
        {"x(x > 35)", "double 3x1 [40 50 60]"},
        {"x(logical([1 0]), :)", "double 1x3 [10 20 30]"},
        {"v([1 end])", "double 1x2 [1 5]"},
        {"v([1; 2])", "double 1x2 [1 2]"},
        {"v(end-1:end)", "double 1x2 [4 5]"},
        {"v(logical([1 0 1]))", "double 1x2 [1 3]"},
        {"v([])", "double 0x0 []"},
        {"v(v(v(2)))", "double 1x1 [2]"},
        {"v(numel(v))", "double 1x1 [5]"},
        {"'hello'([1 5])", "char 1x2 'ho'"},
        {"i8(2)", "int8 1x1 [50]"},
        {"c{2}", "char 1x3 'two'"},
        {"c(2)", "cell 1x1 {char 1x3 'two'}"},
        {"c{3}(2)", "double 1x1 [4]"},
        {"c{end}(end)", "double 1x1 [4]"},
        {"[c{[1 3]}]", "double 1x3 [1 3 4]"},
        {"s.a", "double 1x1 [1]"},
        {"s.('b')", "char 1x4 'text'"},
        {"s.b(2:3)", "char 1x2 'ex'"},
        {"[t.a]", "double 1x2 [1 2]"},
        {"t(2).a", "double 1x1 [2]"},
        {"t(2)", "struct 1x1 (a: double 1x1 [2])"},
        {"h(x)", "double 1x2 [2 3]"},
        {"h", "function_handle 1x1 @size"},
    });
}

// Size arguments are normalised before an array is made: negative sizes count as zero, so
// zeros(-1, 2) is 0x2, and trailing sizes of one are dropped, so ones(1, 2, 1) is 1x2. Conversions
// to integer classes round halves away from zero, clamp to the range and turn NaN into 0.
TEST(Eval, Builtins) {
    // isfield answers for each cell and takes a non-text cell as false: {'a', 'z'; 'b', 1} gives
    // [1 0; 1 0], rendered by columns as [1 1 0 0]. A cell passed to struct spreads over the
    // elements of a struct array, so {1, 2} makes two elements, and the extra braces in {{1}} are
    // needed to store a cell as one field value. In the last row c{:} expands to three arguments
    // for numel.
    walkValues({
        {"size(x)", "double 1x2 [2 3]"},
        {"size(x, 1)", "double 1x1 [2]"},
        {"size(x, 3)", "double 1x1 [1]"},
        {"size(zeros(2, 3, 4))", "double 1x3 [2 3 4]"},
        {"numel(x)", "double 1x1 [6]"},
        {"length(zeros(3, 7))", "double 1x1 [7]"},
        {"length([])", "double 1x1 [0]"},
        {"ndims(zeros(2, 3, 4))", "double 1x1 [3]"},
        {"isempty([])", "logical 1x1 [1]"},
        {"isempty(c)", "logical 1x1 [0]"},
        {"class(x)", "char 1x6 'double'"},
        {"class(c)", "char 1x4 'cell'"},
        {"class(h)", "char 1x15 'function_handle'"},
        {"class(1 == 1)", "char 1x7 'logical'"},
        {"isfield(s, 'a')", "logical 1x1 [1]"},
        {"isfield(s, {'a', 'z'; 'b', 1})", "logical 2x2 [1 1 0 0]"},
        {"isfield(x, 'a')", "logical 1x1 [0]"},
        {"fieldnames(s)", "cell 2x1 {char 1x1 'a', char 1x1 'b'}"},
        {"zeros(2, 3)", "double 2x3 [0 0 0 0 0 0]"},
        {"zeros(2)", "double 2x2 [0 0 0 0]"},
        {"zeros([1 3])", "double 1x3 [0 0 0]"},
        {"zeros", "double 1x1 [0]"},
        {"zeros(-1, 2)", "double 0x2 []"},
        {"zeros(1, 2, 'int8')", "int8 1x2 [0 0]"},
        {"ones(2, 1, 'single')", "single 2x1 [1 1]"},
        {"ones(1, 2, 1)", "double 1x2 [1 1]"},
        {"true(1, 2)", "logical 1x2 [1 1]"},
        {"false", "logical 1x1 [0]"},
        {"pi", "double 1x1 [3.141592653589793]"},
        {"Inf(1, 2)", "double 1x2 [inf inf]"},
        {"-inf", "double 1x1 [-inf]"},
        {"NaN", "double 1x1 [nan]"},
        {"eps", "double 1x1 [2.220446049250313e-16]"},
        {"cell(2)", "cell 2x2 {<null>, <null>, <null>, <null>}"},
        {"cell(1, 0)", "cell 1x0 {}"},
        {"struct()", "struct 1x1 ()"},
        {"struct('a', {1, 2}, 'b', 'z')",
         "struct 1x2 (a: double 1x1 [1]; b: char 1x1 'z' | a: double 1x1 [2]; b: char 1x1 'z')"},
        {"struct('a', {{1}})", "struct 1x1 (a: cell 1x1 {double 1x1 [1]})"},
        {"struct('a', {})", "struct 0x0 ()"},
        {"double('A')", "double 1x1 [65]"},
        {"double(int8(-3))", "double 1x1 [-3]"},
        {"single(0.1)", "single 1x1 [0.1]"},
        {"int8([-200 -1.5 -0.5 0.5 1.5 200])", "int8 1x6 [-128 -2 -1 1 2 127]"},
        {"uint8(NaN)", "uint8 1x1 [0]"},
        {"int16(3.5)", "int16 1x1 [4]"},
        {"int32(-2^40)", "int32 1x1 [-2147483648]"},
        {"int64(2^62)", "int64 1x1 [4611686018427387904]"},
        {"uint16(70000)", "uint16 1x1 [65535]"},
        {"uint32(-1)", "uint32 1x1 [0]"},
        {"logical([2 0 -1])", "logical 1x3 [1 0 1]"},
        {"char([72 105])", "char 1x2 'Hi'"},
        {"char('ok')", "char 1x2 'ok'"},
        {"numel(c{:}) + 0",
         "error korva:in:TooManyInputs: Too many input arguments for \"numel\"."},
    });
}

// The tables check sparse storage as well as values. jc has one entry more than there are columns,
// and column k (from zero) owns the stored entries from jc[k] up to, but not including, jc[k + 1].
// nzmax is at least 1 even when nothing is stored, and a larger requested nzmax leaves spare row
// entries shown as 0.
TEST(Eval, ComplexAndSparseConstructors) {
    // Sparse triplets that share a position are summed: sparse([2 1 2], [1 1 1], [1 2 3], 2, 3)
    // adds 1 and 3 at row 2, giving the values [2 4] with ir [0 1], and jc [0 2 2 2] says that
    // both lie in the first column. A sum of zero is not stored, as the pair 1 and -1 shows, and
    // logical duplicates stay a single true. For complex, a double part takes the class of the
    // other part, so 2.7 beside int8 becomes 3.
    walkValues({
        {"complex(1, 2)", "double 1x1 [1] i [2]"},
        {"complex([1 2])", "double 1x2 [1 2] i [0 0]"},
        {"complex([1 2], 3)", "double 1x2 [1 2] i [3 3]"},
        {"complex(-1, [1; 2])", "double 2x1 [-1 -1] i [1 2]"},
        {"complex(int8([1 2]), 2.7)", "int8 1x2 [1 2] i [3 3]"},
        {"complex(5, uint16(7))", "uint16 1x1 [5] i [7]"},
        {"complex(zeros(0, 3), 1)", "double 0x3 [] i []"},
        {"complex(zeros(0, 3), [])",
         "error korva:in:BadArgument: Invalid argument to \"complex\": the parts must have the "
         "same size, or one of them be a scalar."},
        {"{complex(1, 2)}", "cell 1x1 {double 1x1 [1] i [2]}"},
        {"sparse([1 3], [2 2], [5 6])", "double 3x2 sparse [5 6] nzmax 2 ir [0 2] jc [0 0 2]"},
        {"sparse([2 1 2], [1 1 1], [1 2 3], 2, 3)",
         "double 2x3 sparse [2 4] nzmax 2 ir [0 1] jc [0 2 2 2]"},
        {"sparse([1 2], [1 1], [1 -1], 2, 2, 4)",
         "double 2x2 sparse [1 -1] nzmax 4 ir [0 1 0 0] jc [0 2 2]"},
        {"sparse([1 1], [1 1], [1 -1], 2, 2)", "double 2x2 sparse [] nzmax 1 ir [0] jc [0 0 0]"},
        {"sparse(1:3, 1, 7)", "double 3x1 sparse [7 7 7] nzmax 3 ir [0 1 2] jc [0 3]"},
        {"sparse(2, 2, true, 2, 2)", "logical 2x2 sparse [1] nzmax 1 ir [1] jc [0 0 1]"},
        {"sparse([1 1], [1 1], [true true])", "logical 1x1 sparse [1] nzmax 1 ir [0] jc [0 1]"},
        {"sparse(1, 2, complex(0, 3))", "double 1x2 sparse [0] i [3] nzmax 1 ir [0] jc [0 0 1]"},
        {"sparse(1, 1, int8(4))", "double 1x1 sparse [4] nzmax 1 ir [0] jc [0 1]"},
        {"sparse([], [], [], 2, 3)", "double 2x3 sparse [] nzmax 1 ir [0] jc [0 0 0 0]"},
        {"sparse([], [], [])", "double 0x0 sparse [] nzmax 1 ir [0] jc [0]"},
        // Built and stored, but not computed with.
        {"complex(1, 2) + 1",
         "error korva:in:Unsupported: The expression evaluator does not support complex values."},
        {"sparse(1, 1, 1) * 2",
         "error korva:in:Unsupported: The expression evaluator does not support sparse arrays."},
        {"[sparse(1, 1, 1), 1]",
         "error korva:in:Unsupported: The expression evaluator does not support sparse arrays."},
        {"complex('a')", "error korva:in:BadArgument: Invalid argument to \"complex\": the parts "
                         "must be real, full numeric arrays."},
        {"complex(complex(1, 2))", "error korva:in:BadArgument: Invalid argument to \"complex\": "
                                   "the parts must be real, full numeric arrays."},
        {"complex(int8(1), int16(2))",
         "error korva:in:BadArgument: Invalid argument to \"complex\": the parts must be of one "
         "class, or one of them double."},
        {"complex([1 2], [1 2 3])",
         "error korva:in:BadArgument: Invalid argument to \"complex\": the parts must have the "
         "same size, or one of them be a scalar."},
        {"complex()",
         "error korva:in:NotEnoughInputs: Not enough input arguments for \"complex\"."},
        {"sparse(0, 1, 1)", "error korva:in:BadArgument: Invalid argument to \"sparse\": row "
                            "indices must be integers from 1 to 268435456."},
        {"sparse(1, 1.5, 1)", "error korva:in:BadArgument: Invalid argument to \"sparse\": "
                              "column indices must be integers from 1 to 268435456."},
        {"sparse(3, 1, 1, 2, 2)", "error korva:in:BadArgument: Invalid argument to \"sparse\": "
                                  "an index exceeds the size 2x2."},
        {"sparse([1 2], [1 2 3], 1)",
         "error korva:in:BadArgument: Invalid argument to \"sparse\": the indices and values "
         "must have the same count, or be scalars."},
        {"sparse([1 2], 1, [1 2], 2, 2, 1)",
         "error korva:in:BadArgument: Invalid argument to \"sparse\": nzmax 1 is less than the 2 "
         "stored values."},
        {"sparse(1, 1, 1, 2)", "error korva:in:BadArgument: Invalid argument to \"sparse\": give "
                               "both sizes m and n."},
        {"sparse(1, 1, 'a')",
         "error korva:in:BadArgument: Invalid argument to \"sparse\": the values must be a full "
         "numeric or logical array (complex only as double)."},
        {"sparse(1, 1, {1})",
         "error korva:in:BadArgument: Invalid argument to \"sparse\": the values must be a full "
         "numeric or logical array (complex only as double)."},
    });
}

// Whole messages are compared, with the names, sizes and positions put into them. Parse columns
// count from one: "1 +" has three characters and is reported at column 4, just past its end, while
// the stray star of "1 + * 2" is the fifth character. The bound quoted for an index is that of the
// dimension it applies to: 2 rows for x(3, 1), but all 6 elements for x(7).
TEST(Eval, Errors) {
    // The limit in the size messages is 268435456 elements, which zeros(1e5) exceeds with 10^10. A
    // list of values is treated by where it stands: c{:} as the whole text hands its first value
    // to the one output asked for, but as an operand it must give exactly one value, so c{:} + 1
    // is refused for giving 3.
    walkValues({
        {"undefinedThing", "error korva:in:UndefinedName: Undefined function or variable "
                           "\"undefinedThing\"."},
        {"undefinedThing(1)", "error korva:in:UndefinedName: Undefined function or variable "
                              "\"undefinedThing\"."},
        {"1 +", "error korva:parser:IncompleteExpression: Parse error at line 1, column 4: the "
                "text ends before the expression is complete."},
        {"1 + * 2", "error korva:parser:UnexpectedToken: Parse error at line 1, column 5: "
                    "unexpected '*'."},
        {"x(3, 1)", "error korva:in:IndexOutOfBounds: Index 3 exceeds the array bound 2."},
        {"x(7)", "error korva:in:IndexOutOfBounds: Index 7 exceeds the array bound 6."},
        {"v(logical([0 0 0 0 0 1]))",
         "error korva:in:IndexOutOfBounds: Index 6 exceeds the array bound 5."},
        {"x(0)", "error korva:in:BadIndex: Array indices must be positive integers or logical "
                 "values; 0 is not."},
        {"x(1.5)", "error korva:in:BadIndex: Array indices must be positive integers or logical "
                   "values; 1.5 is not."},
        {"x(NaN)", "error korva:in:BadIndex: Array indices must be positive integers or logical "
                   "values; nan is not."},
        {"x({1})", "error korva:in:BadIndex: Array indices must be positive integers or logical "
                   "values; a value of class cell is not."},
        {"[1 2] + [1 2 3]", "error korva:in:OperandSizes: Operands of \"+\" have incompatible "
                            "sizes 1x2 and 1x3."},
        {"[1 2; 3]", "error korva:in:ConcatenationSizes: Dimensions of arrays being concatenated "
                     "are not consistent."},
        {"{1 2; 3}", "error korva:in:ConcatenationSizes: Dimensions of arrays being concatenated "
                     "are not consistent."},
        {"[s, t(1)]", "error korva:in:DissimilarStructures: Cannot assign between structures "
                      "with different fields."},
        {"[s, 1]", "error korva:in:BadConversion: Cannot convert a value of class double to "
                   "class struct."},
        {"size()", "error korva:in:NotEnoughInputs: Not enough input arguments for \"size\"."},
        {"numel(1, 2)", "error korva:in:TooManyInputs: Too many input arguments for \"numel\"."},
        {"size(x, 0)", "error korva:in:BadArgument: Invalid argument to \"size\": the dimension "
                       "must be a positive integer."},
        {"zeros(1.5)", "error korva:in:BadArgument: Invalid argument to \"zeros\": sizes must "
                       "be integers."},
        {"zeros(2, 'logical')", "error korva:in:BadArgument: Invalid argument to \"zeros\": "
                                "\"logical\" is not a class name here."},
        {"struct('a')", "error korva:in:BadArgument: Invalid argument to \"struct\": field names "
                        "and values must come in pairs."},
        {"struct('a', 1, 'a', 2)", "error korva:in:BadArgument: Invalid argument to \"struct\": "
                                   "duplicate field name \"a\"."},
        {"struct('1a', 1)", "error korva:in:InvalidFieldName: Invalid field name \"1a\"."},
        {"s.zz", "error korva:in:NoSuchField: Reference to non-existent field \"zz\"."},
        {"x.a", "error korva:in:FieldOfNonStruct: Field \"a\" cannot be used with a value of "
                "class double."},
        {"x{1}", "error korva:in:BraceOnNonCell: Brace indexing cannot be used with a value of "
                 "class double."},
        {"s.(1)", "error korva:in:BadArgument: Invalid argument to \".()\": a dynamic field name "
                  "must be a character row."},
        {"int8(1) + int16(1)", "error korva:in:MixedClasses: Operator \"+\" cannot combine "
                               "values of classes int8 and int16."},
        {"{1} + 1", "error korva:in:UndefinedOperator: Operator \"+\" is not defined for values "
                    "of class cell."},
        {"-s", "error korva:in:UndefinedOperator: Operator \"-\" is not defined for values of "
               "class struct."},
        {"[1 2] * [3 4]", "error korva:in:InnerDimensions: Inner matrix dimensions must agree "
                          "for \"*\": 1x2 and 1x2."},
        {"[1 2] ^ 2", "error korva:in:Unsupported: The expression evaluator does not support "
                      "\"^\" of operands that are not scalars (use \".^\")."},
        {"1 / [1 2]", "error korva:in:Unsupported: The expression evaluator does not support "
                      "\"/\" with a divisor that is not a scalar."},
        {"(-8) ^ (1/3)", "error korva:in:Unsupported: The expression evaluator does not support "
                         "complex results (a negative number to a fractional power)."},
        {"@(y) y + 1", "error korva:in:Unsupported: The expression evaluator does not support "
                       "anonymous functions."},
        {"2i", "error korva:in:Unsupported: The expression evaluator does not support complex "
               "numbers."},
        {"zeros(1e5)", "error korva:in:ArrayTooLarge: The requested array of size 100000x100000 "
                       "exceeds the evaluator's limit of 268435456 elements."},
        {"1:1e9", "error korva:in:ArrayTooLarge: The requested array of size 1x1000000000 "
                  "exceeds the evaluator's limit of 268435456 elements."},
        {"logical(NaN)", "error korva:in:NaNToLogical: NaN values cannot be converted to logical "
                         "values."},
        {"[1 NaN] & 1", "error korva:in:NaNToLogical: NaN values cannot be converted to logical "
                        "values."},
        {"[1 2] && 1", "error korva:in:NotLogicalScalar: Operands of \"&&\" must be convertible "
                       "to logical scalar values."},
        {"numel(end)", "error korva:in:EndOutsideIndex: \"end\" is used outside of an index "
                       "into an array."},
        {"c{:}", "double 1x1 [1]"}, // the first of the list
        {"c{:} + 1", "error korva:in:ValueCount: \"c{:}\" produces 3 value(s) where 1 are "
                     "needed."},
        {"t.a", "double 1x1 [1]"},
        {"t.a(1)", "error korva:in:ValueCount: \"t.a\" produces 2 value(s) where 1 are needed."},
        {"", "error korva:in:ValueCount: \"\" produces 0 value(s) where 1 are needed."},
        {"e(1)", "error korva:in:IndexOutOfBounds: Index 1 exceeds the array bound 0."},
    });
}

// Statement runs: each case runs its statements in a fresh workspace (with the standard
// variables), then checks a variable.
struct AssignCase {
    // May hold several statements separated by semicolons, commas or line breaks. They run in
    // order until one fails, and what the earlier ones stored stays.
    char const* statements;
    // The variable read back afterwards. It need not be the one assigned: the rows with w = x;
    // w(1) = 99 look at both names to show that changing the copy leaves the original alone.
    char const* name;
    // Text in the form given by variable(), so "<absent>" states that the name must not have been
    // created, as for m in [~, n] = size(zeros(2, 5)).
    char const* expected;
};

// Storing past the end grows the array and fills the gap with zeros. x(3, 4) = 1 turns the 2x3
// array into 3x4, whose columns are [10 40 0], [20 50 0], [30 60 0] and [0 0 1]. An existing
// variable keeps its class, so i8(1) = 300 clamps to 127 and b(2) = 0 stays logical, whereas a new
// variable takes the class of the first value stored.
TEST(Eval, Assignments) {
    // Missing levels of a target are created on the way: q.a.b.c = 1 makes three nested structs,
    // and e.f = 1 turns the empty e into a struct. Adding a field to one element adds it to the
    // whole struct array, so after t(3).b = 1 the first two elements have an empty b and the third
    // has an empty a. New cells that nothing was stored in render as <null>.
    std::vector<AssignCase> const cases = {
        {"y = 5", "y", "double 1x1 [5]"},
        {"y = 1; y = y + 1, y = y * 10", "y", "double 1x1 [20]"},
        {"y = 1\ny(3) = 7", "y", "double 1x3 [1 0 7]"},
        {"y(2, 3) = 1", "y", "double 2x3 [0 0 0 0 0 1]"},
        {"y(3) = int8(4)", "y", "int8 1x3 [0 0 4]"},
        {"y = []; y(2) = 'a'; y = double(y)", "y", "double 1x2 [0 97]"},
        {"v(end + 1) = 6", "v", "double 1x6 [1 2 3 4 5 6]"},
        {"v(2:3) = 0", "v", "double 1x5 [1 0 0 4 5]"},
        {"v([1 5]) = [9 8]", "v", "double 1x5 [9 2 3 4 8]"},
        {"v(v > 3) = -1", "v", "double 1x5 [1 2 3 -1 -1]"},
        {"x(:, 1) = [7; 8]", "x", "double 2x3 [7 8 20 50 30 60]"},
        {"x(1, :) = 0", "x", "double 2x3 [0 40 0 50 0 60]"},
        {"x(3, 4) = 1", "x", "double 3x4 [10 40 0 20 50 0 30 60 0 0 0 1]"},
        {"x(2, 2) = 2.5", "x", "double 2x3 [10 40 20 2.5 30 60]"},
        {"i8(1) = 300", "i8", "int8 1x3 [127 50 100]"},
        {"z = v'; z(7) = 1", "z", "double 7x1 [1 2 3 4 5 0 1]"},
        {"b = true(1, 2); b(2) = 0", "b", "logical 1x2 [1 0]"},
        {"w = x; w(1) = 99", "x", "double 2x3 [10 40 20 50 30 60]"},
        {"w = x; w(1) = 99", "w", "double 2x3 [99 40 20 50 30 60]"},
        {"q.a = 1; q.b.c = 'x'", "q",
         "struct 1x1 (a: double 1x1 [1]; b: struct 1x1 (c: char 1x1 'x'))"},
        {"q.a.b.c = 1; q.a.b.d = 2", "q",
         "struct 1x1 (a: struct 1x1 (b: struct 1x1 (c: double 1x1 [1]; d: double 1x1 [2])))"},
        {"s.a = 2", "s", "struct 1x1 (a: double 1x1 [2]; b: char 1x4 'text')"},
        {"r = s; r.a = 2", "s", "struct 1x1 (a: double 1x1 [1]; b: char 1x4 'text')"},
        {"s.('new') = {}", "s",
         "struct 1x1 (a: double 1x1 [1]; b: char 1x4 'text'; new: cell 0x0 {})"},
        {"s.b(1) = 'n'", "s", "struct 1x1 (a: double 1x1 [1]; b: char 1x4 'next')"},
        {"e.f = 1", "e", "struct 1x1 (f: double 1x1 [1])"},
        {"q(2).a = 5", "q", "struct 1x2 (a: <empty> | a: double 1x1 [5])"},
        {"t(2).a = 7; t(3).b = 1", "t",
         "struct 1x3 (a: double 1x1 [1]; b: <empty> | a: double 1x1 [7]; b: <empty> | a: "
         "<empty>; b: double 1x1 [1])"},
        {"t(2) = struct('a', 9)", "t", "struct 1x2 (a: double 1x1 [1] | a: double 1x1 [9])"},
        {"cc{3} = 'z'", "cc", "cell 1x3 {<null>, <null>, char 1x1 'z'}"},
        {"c{2} = 5", "c", "cell 1x3 {double 1x1 [1], double 1x1 [5], double 1x2 [3 4]}"},
        {"c{3}(1) = 9", "c", "cell 1x3 {double 1x1 [1], char 1x3 'two', double 1x2 [9 4]}"},
        {"c{4}.f = 1", "c",
         "cell 1x4 {double 1x1 [1], char 1x3 'two', double 1x2 [3 4], struct 1x1 (f: double "
         "1x1 [1])}"},
        {"c(2) = {[]}", "c", "cell 1x3 {double 1x1 [1], double 0x0 [], double 1x2 [3 4]}"},
        {"s.n(2).b = {1, 'x'}", "s",
         "struct 1x1 (a: double 1x1 [1]; b: char 1x4 'text'; n: struct 1x2 (b: <empty> | b: "
         "cell 1x2 {double 1x1 [1], char 1x1 'x'}))"},
        {"s.a(2).b = 1", "s", "struct 1x1 (a: double 1x1 [1]; b: char 1x4 'text')"}, // refused
        {"[m, n] = size(zeros(2, 5))", "n", "double 1x1 [5]"},
        {"[m, n] = size(zeros(2, 5))", "m", "double 1x1 [2]"},
        {"[~, n] = size(zeros(2, 5))", "n", "double 1x1 [5]"},
        {"[~, n] = size(zeros(2, 5))", "m", "<absent>"},
        {"[p, q] = c{2:3}", "q", "double 1x2 [3 4]"},
        {"[p.a, p.b] = t.a", "p", "struct 1x1 (a: double 1x1 [1]; b: double 1x1 [2])"},
        {"[g, k] = h(x)", "k", "double 1x1 [3]"},
        {"y = 1; undefinedName; y = 2", "y", "double 1x1 [1]"}, // the failure stops the run
        {"x(3) = {1}", "x", "double 2x3 [10 40 20 50 30 60]"},  // refused: unchanged
    };
    // Each case runs once per encoding and in a workspace of its own, since its statements change
    // the very variables that the other cases start from.
    for (bool wide : {false, true}) {
        for (AssignCase const& c : cases) {
            SCOPED_TRACE(std::string(wide ? "wide: " : "narrow: ") + c.statements);
            // Taken before the workspace exists and checked after the inner block has destroyed
            // it. This way the check also covers arrays that an assignment stored in the
            // workspace, which would otherwise still be alive at the comparison.
            ArrayLeakCheck leaks;
            {
                TempWorkspace t;
                standardVariables(t.ws);
                // The outcome of the run is not checked here: some rows fail on purpose, and what
                // counts is the state of the variable afterwards. The diagnostic still has to be
                // discarded, or it would outlive the case.
                pxsvDiscardDiagnostic(evalIn(c.statements, t.ws, 0, nullptr, wide));
                EXPECT_EQ(variable(t.ws, c.name), c.expected);
            }
            EXPECT_TRUE(leaks.unchanged());
        }
    }
}

// Looks at failing assignments from two sides: the identifier names the right cause, and the
// standard variables keep their values. The second part matters because a target can be several
// levels deep, and a failure found at the last level must not leave the upper levels half changed.
TEST(Eval, AssignmentErrors) {
    struct Case {
        // In a row with a setup statement, such as b = true; b(2) = NaN, the last statement is the
        // one that has to fail.
        char const* statements;
        // The identifier alone is compared, so the wording of a message can change without
        // touching this table.
        char const* id;
    };
    // The element count and the shape fail differently. x(1, :) = [1 2] offers 2 values for 3
    // places, which is AssignmentCount, while x(1:2, 1:2) = [1 2 3 4] offers 4 values for 4 places
    // but as 1x4 against 2x2, which is OperandSizes. x(7) = 1 is ambiguous because a 2x3 matrix
    // could grow by a row or by a column. For t.a = 1 the two elements of t leave the target
    // undecided.
    std::vector<Case> const cases = {
        {"x(7) = 1", "korva:in:AmbiguousGrowth"},
        {"x(1, :) = [1 2]", "korva:in:AssignmentCount"},
        {"x(:, 1:2) = [1 2; 3 4; 5 6]", "korva:in:AssignmentCount"},
        {"x(1:2, 1:2) = [1 2 3 4]", "korva:in:OperandSizes"},
        {"v(2) = []", "korva:in:Unsupported"},
        {"t.a = 1", "korva:in:ScalarStructRequired"},
        {"c(2) = 5", "korva:in:BadConversion"},
        {"x(2) = {1}", "korva:in:BadConversion"},
        {"y = c{:}", "korva:in:ValueCount"},
        {"[a, b] = numel(1)", "korva:in:TooManyOutputs"},
        {"[a, b] = c{1}", "korva:in:ValueCount"},
        {"c{1:2} = 1", "korva:in:SingleElementRequired"},
        {"t(1:2).a = 1", "korva:in:SingleElementRequired"},
        {"x.f = 1", "korva:in:FieldOfNonStruct"},
        {"x(1).f = 1", "korva:in:FieldOfNonStruct"},
        {"x{1} = 1", "korva:in:BraceOnNonCell"},
        {"s.('1a') = 1", "korva:in:InvalidFieldName"},
        {"t(2) = struct('z', 1)", "korva:in:DissimilarStructures"},
        {"b = true; b(2) = NaN", "korva:in:NaNToLogical"},
        {"y(0) = 1", "korva:in:BadIndex"},
        {"y(1e300) = 1", "korva:in:ArrayTooLarge"},
        {"y(1e5, 1e5) = 1", "korva:in:ArrayTooLarge"},
        {"y(1)(2) = 1", "korva:in:Unsupported"},
        {"s.a(2).b = 1", "korva:in:FieldOfNonStruct"},
        {"1 = 2", "korva:parser:InvalidTarget"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.statements);
        ArrayLeakCheck leaks;
        {
            TempWorkspace t;
            standardVariables(t.ws);
            pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow(c.statements, t.ws, 0, nullptr);
            EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), c.id) << pxsvDiagnosticToString(d);
            pxsvDiscardDiagnostic(d);
            // The refused statement changed nothing.
            EXPECT_EQ(variable(t.ws, "x"), "double 2x3 [10 40 20 50 30 60]");
            // c and t are compared along with x because the brace and field targets of the table
            // refer to them. A cell or struct changed before its error was found would show up
            // here.
            EXPECT_EQ(variable(t.ws, "c"),
                      "cell 1x3 {double 1x1 [1], char 1x3 'two', double 1x2 [3 4]}");
            EXPECT_EQ(variable(t.ws, "t"), "struct 1x2 (a: double 1x1 [1] | a: double 1x1 [2])");
        }
        EXPECT_TRUE(leaks.unchanged());
    }
}

TEST(Eval, DispatcherFunctionsWithSeveralOutputs) {
    // minmax(v): [smallest, largest]; counts the outputs it was asked for.
    int lastNargout = -1;
    // The registration lasts as long as this object, so minmax can be called by name until the
    // test ends. The lambda writes lastNargout by reference. Its starting value of -1 differs from
    // the valid count 0, so a call that did not happen cannot pass for a call without outputs.
    kd::ScopedFunction minmax(
        "minmax", [&](int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
            lastNargout = nlhs;
            if (nrhs != 1) {
                matrix::detail::error_minrhs();
            }
            // The bounds start far outside the data so that the first element replaces both. This
            // works for values between -1e300 and 1e300; an empty argument would give back the
            // starting values themselves.
            double lo = 1e300;
            double hi = -1e300;
            for (std::size_t k = 0; k < prhs[0]->get_number_of_elements(); ++k) {
                lo = std::min(lo, vxGetPr(prhs[0])[k]);
                hi = std::max(hi, vxGetPr(prhs[0])[k]);
            }
            // Written even when nlhs is 0, so the evaluator has to provide one place in any case.
            // The later call that asks for no output shows that this value is then dropped: place
            // 0 stays null and the leak check still balances.
            plhs[0] = vxCreateDoubleScalar(lo);
            if (nlhs > 1) {
                plhs[1] = vxCreateDoubleScalar(hi);
            }
        });
    // The dot is part of the registered name. The evaluator meets pkg.twice(4) as a name followed
    // by a field, and has to recognise the two together as one function because no variable pkg
    // exists.
    kd::ScopedFunction dotted("pkg.twice",
                              [](int, vxArray* plhs[], int, vxArray const* const prhs[]) {
                                  plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
                              });
    // Assigns no output at all. That is acceptable when none is asked for, and is the way to get
    // the OutputNotAssigned error once its value is needed.
    kd::ScopedFunction silent("silent", [](int, vxArray**, int, vxArray const* const*) {});

    ArrayLeakCheck leaks;
    // Held by pointer so that the workspace can be destroyed by reset() before the final leak
    // check. As a plain local it would still own its variables at that point.
    auto t = std::make_unique<TempWorkspace>();
    standardVariables(t->ws);
    vxArray* out[2] = {nullptr, nullptr};

    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("minmax([3 1 2])", t->ws, 2, out), nullptr);
    EXPECT_EQ(lastNargout, 2);
    EXPECT_EQ(renderArray(out[0]), "double 1x1 [1]");
    EXPECT_EQ(renderArray(out[1]), "double 1x1 [3]");
    vxDestroyArray(out[0]);
    vxDestroyArray(out[1]);

    // Calls in different positions ask for different output counts. The bracketed target asks for
    // two, while inside + the call gives just its first value, so r is 1 + 1 = 2. The handle f
    // passes its two outputs on: c{3} is [3 4], so b is 4. The new e is 8 + 1 = 9 and replaces the
    // empty standard variable.
    run(t->ws, "[lo, hi] = minmax(x); r = minmax(v) + 1; f = @minmax; [a, b] = f(c{3});"
               "d = pkg.twice(4); e = pkg.twice(4) + minmax(v)");
    EXPECT_EQ(variable(t->ws, "lo"), "double 1x1 [10]");
    EXPECT_EQ(variable(t->ws, "hi"), "double 1x1 [60]");
    EXPECT_EQ(variable(t->ws, "r"), "double 1x1 [2]");
    EXPECT_EQ(variable(t->ws, "b"), "double 1x1 [4]");
    EXPECT_EQ(variable(t->ws, "d"), "double 1x1 [8]");
    EXPECT_EQ(variable(t->ws, "e"), "double 1x1 [9]");

    // A call asked for no output runs with none; the value of another expression still comes
    // back in place 0.
    out[0] = nullptr;
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("minmax(v)", t->ws, 0, out), nullptr);
    // Shows that the request for zero outputs reached the function itself and was not raised to
    // one on the way.
    EXPECT_EQ(lastNargout, 0);
    EXPECT_EQ(out[0], nullptr);
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("silent", t->ws, 0, out), nullptr);
    EXPECT_EQ(out[0], nullptr);
    // The last expression supplies the result, although no output was requested and an assignment
    // came first. Since out[0] then holds a real array, it has to be released below.
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("y = 1; 2 + 3", t->ws, 0, out), nullptr);
    EXPECT_EQ(renderArray(out[0]), "double 1x1 [5]");
    vxDestroyArray(out[0]);

    // Failures of called functions come back as their diagnostics.
    EXPECT_EQ(valueOf("minmax()", t->ws, false),
              "error korva:vx:NotEnoughInputs: Not enough input arguments.");
    EXPECT_EQ(valueOf("silent + 1", t->ws, false),
              "error korva:kd:OutputNotAssigned: Output argument 1 was not assigned by "
              "\"silent\".");
    EXPECT_EQ(valueOf("pkg.other(1)", t->ws, false),
              "error korva:in:UndefinedName: Undefined function or variable \"pkg\".");

    // A variable hides a function of the same name.
    run(t->ws, "minmax = [7 8 9]");
    // With the variable in place the same text is an index, so minmax(2) picks the second element
    // of [7 8 9]. As a call it would have returned 2.
    EXPECT_EQ(valueOf("minmax(2)", t->ws, false), "double 1x1 [8]");
    t.reset();
    EXPECT_TRUE(leaks.unchanged());
}

// A chain of fields after a name that is no variable is looked up as dotted function names only
// while some registered name starts with it: the lookups do not grow with the chain.
TEST(Eval, DottedNamesAreLookedUpOnlyWhileAFunctionCouldMatch) {
    // A name of three parts, so that both pkg and pkg.sub are beginnings of a registered name
    // without being functions themselves.
    kd::ScopedFunction dotted("pkg.sub.twice",
                              [](int, vxArray* plhs[], int, vxArray const* const prhs[]) {
                                  plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
                              });
    TempWorkspace t;
    Kdispatcher const& dispatcher = Kdispatcher::getDispatcher();
    // Builds the head followed by the given number of ".f" fields. The letter is arbitrary, since
    // no registered name continues that way.
    auto chain = [](char const* head, std::size_t fields) {
        std::string text = head;
        for (std::size_t i = 0; i < fields; ++i) {
            text += ".f";
        }
        return text;
    };
    struct Case {
        char const* head;
        char const* expected; // the value, or the start of the error
    };
    // The rows stop matching at different depths: at once, after one part, after two parts, and
    // after the complete name. In the last one the call gives 8, and taking field f of a double is
    // then the error. The undefined name reported for pkg.sub is its first part, pkg.
    Case const cases[] = {
        {"undefinedHead", "error korva:in:UndefinedName: Undefined function or variable "
                          "\"undefinedHead\"."},
        {"pkg", "error korva:in:UndefinedName: Undefined function or variable \"pkg\"."},
        {"pkg.sub", "error korva:in:UndefinedName: Undefined function or variable \"pkg\"."},
        {"pkg.sub.twice(4)", "error korva:in:FieldOfNonStruct"},
    };
    for (Case const& c : cases) {
        // One count for a chain of 10 fields and one for 1000. Comparing them with each other
        // avoids fixing a particular number of lookups, which would tie the test to details of the
        // search.
        std::size_t lookups[2] = {0, 0};
        std::size_t const lengths[2] = {10, 1000};
        for (std::size_t i = 0; i < 2; ++i) {
            std::string const text = chain(c.head, lengths[i]);
            SCOPED_TRACE(text.substr(0, 40));
            // The dispatcher's counter keeps running, so the cost of one evaluation is the
            // difference between two readings taken around it.
            std::size_t const before = dispatcher.lookupCount();
            std::string const value = valueOf(text.c_str(), t.ws, false);
            lookups[i] = dispatcher.lookupCount() - before;
            // Compares the beginning only, because the row for pkg.sub.twice(4) gives just the
            // identifier and not the message after it.
            EXPECT_EQ(value.compare(0, std::strlen(c.expected), c.expected), 0) << value;
        }
        SCOPED_TRACE(c.head);
        EXPECT_EQ(lookups[0], lookups[1]);
    }
    // The longest registered name still wins.
    EXPECT_EQ(valueOf("pkg.sub.twice(4)", t.ws, false), "double 1x1 [8]");
}

TEST(Eval, OutputsAndKindWords) {
    TempWorkspace t;
    standardVariables(t.ws);
    ArrayLeakCheck leaks;
    // This handle keeps x alive for the whole test and accounts for one of the three references
    // counted below. Its pointer also serves later as a recognisable non-null filler for output
    // places.
    vx::ArrayPtr const x = inGetValueFromWorkspace(t.ws, "x");
    vxArray* out[3] = {nullptr, nullptr, nullptr};

    // A variable comes back as the workspace's own record with a reference for the caller.
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("x", t.ws, 1, out), nullptr);
    // Pointer equality, not equal contents: reading a plain variable name makes no copy. A caller
    // that wants to modify the result therefore has to duplicate it first.
    EXPECT_EQ(out[0], x.get());
    EXPECT_EQ(vxGetArrayKind(out[0]), vxKindVariable);
    EXPECT_EQ(vxGetReferenceCount(out[0]), 3u); // workspace, handle x, caller
    EXPECT_EQ(vxGetArrayScope(out[0]), vxScopeKept);
    vxDestroyArray(out[0]);

    // Elements of containers keep their kind word too.
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("c{2}", t.ws, 1, out), nullptr);
    EXPECT_EQ(vxGetArrayKind(out[0]), vxKindElement);
    vxDestroyArray(out[0]);

    // Computed values are temporaries the caller owns alone.
    for (char const* text : {"x + 0", "x(:, 1)", "[x]", "(1)", "zeros(2)", "c(1)", "x'"}) {
        // Among these texts [x] and (1) matter most: brackets around a variable produce a new
        // array, unlike the bare name x above, and a parenthesised literal is a temporary like any
        // other computed value.
        SCOPED_TRACE(text);
        ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow(text, t.ws, 1, out), nullptr);
        EXPECT_EQ(vxGetArrayKind(out[0]), vxKindTemporary);
        EXPECT_EQ(vxGetReferenceCount(out[0]), 1u);
        EXPECT_EQ(vxGetArrayScope(out[0]), vxScopeKept);
        vxDestroyArray(out[0]);
    }

    // One record in two places goes out twice as records of their own.
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("c{[2 2]}", t.ws, 2, out), nullptr);
    // If both places held the same pointer, the two destroy calls below would have to be covered
    // by two references. Separate records let the caller treat each output independently.
    EXPECT_NE(out[0], out[1]);
    EXPECT_EQ(renderArray(out[1]), "char 1x3 'two'");
    vxDestroyArray(out[0]);
    vxDestroyArray(out[1]);

    // More places than values: refused, every place null.
    out[0] = out[1] = out[2] = x.get();
    // A function call is told how many outputs are wanted, so size(x) fills three places with 2, 3
    // and 1. The refusal applies to a list of fixed length, such as c{1:2} further down.
    pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow("size(x)", t.ws, 3, out);
    EXPECT_EQ(d, nullptr) << "size gives as many outputs as asked";
    for (vxArray* o : out) {
        // The first ten characters are exactly "double 1x1", which checks the class and size of
        // each output and leaves the number open.
        EXPECT_EQ(renderArray(o).substr(0, 10), "double 1x1");
        vxDestroyArray(o);
    }
    out[0] = out[1] = x.get();
    d = pxInEvalExpInDesiredWS_NoThrow("c{1:2}", t.ws, 2, out);
    ASSERT_EQ(d, nullptr);
    vxDestroyArray(out[0]);
    vxDestroyArray(out[1]);
    // The places are filled with a pointer that they do not own. A null found afterwards must have
    // been written by the failing call, and the call must overwrite the old content without
    // releasing it.
    out[0] = out[1] = out[2] = x.get();
    d = pxInEvalExpInDesiredWS_NoThrow("c{1:2}", t.ws, 3, out);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:in:ValueCount");
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0),
              "\"c{1:2}\" produces 2 value(s) where 3 are needed.");
    pxsvDiscardDiagnostic(d);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(out[1], nullptr);
    EXPECT_EQ(out[2], nullptr);

    // An assignment gives no value: asked for one it fails, but the assignment is made.
    d = pxInEvalExpInDesiredWS_NoThrow("y = 1", t.ws, 1, out);
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0),
              "\"y = 1\" produces 0 value(s) where 1 are needed.");
    pxsvDiscardDiagnostic(d);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_EQ(variable(t.ws, "y"), "double 1x1 [1]");
    // The variable was created after the leak check began, so it has to go again before the final
    // comparison. The result also confirms that y really existed.
    EXPECT_TRUE(in::clearVariable(t.ws, "y"));

    // A failure with no output asked empties place 0 as well.
    out[0] = x.get();
    d = pxInEvalExpInDesiredWS_NoThrow("undefinedName", t.ws, 0, out);
    EXPECT_NE(d, nullptr);
    pxsvDiscardDiagnostic(d);
    EXPECT_EQ(out[0], nullptr);

    // Bad output lists.
    d = pxInEvalExpInDesiredWS_NoThrow("1", t.ws, 1, nullptr);
    // Both bad lists, a null list with one output asked for and a negative count, are reported as
    // an ordinary diagnostic that the caller discards.
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:vx:InvalidArgument");
    pxsvDiscardDiagnostic(d);
    d = pxInEvalExpInDesiredWS_NoThrow("1", t.ws, -1, out);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:vx:InvalidArgument");
    pxsvDiscardDiagnostic(d);

    // Null text is the empty text; null workspace is the current one.
    EXPECT_EQ(pxInEvalExpInDesiredWS_NoThrow(static_cast<char const*>(nullptr), t.ws, 0, nullptr),
              nullptr);
    EXPECT_EQ(pxInEvalExpInDesiredWS_NoThrow(static_cast<wchar_t const*>(nullptr), t.ws, 0, out),
              nullptr);
    EXPECT_EQ(out[0], nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Eval, WorkspaceIsCurrentWhileTheTextRuns) {
    TempWorkspace t;
    inWorkSpace_tag* seen = nullptr;
    kd::ScopedFunction probe("probe", [&](int, vxArray* plhs[], int, vxArray const* const*) {
        // Recorded from inside a called function, since that is where the switch of workspace can
        // be observed: before and after the evaluation the test sees its own current workspace.
        seen = inGetCurrentWorkspace();
        plhs[0] = vxCreateDoubleScalar(1);
    });
    inWorkSpace_tag* const before = inGetCurrentWorkspace();
    // The order matters: p has to be stored before which('p') runs. The answer 'variable' then
    // shows that the lookup uses the workspace of the evaluation and sees what an earlier
    // statement of the same text stored.
    run(t.ws, "p = probe; w = which('p')");
    EXPECT_EQ(seen, t.ws);
    EXPECT_EQ(inGetCurrentWorkspace(), before);
    EXPECT_EQ(variable(t.ws, "w"), "char 1x8 'variable'");

    // A null workspace: the current one.
    in::CurrentWorkspace current(t.ws);
    // The guard above makes t.ws current for the rest of the test. It is declared after t and so
    // is destroyed first, which restores the previous workspace while t still exists.
    ASSERT_EQ(pxInEvalExpInDesiredWS_NoThrow("q = 3", nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(variable(t.ws, "q"), "double 1x1 [3]");
}

TEST(Eval, ElementLimitCanBeLowered) {
    EXPECT_EQ(in::maxEvalElements(), in::kMaxEvalElements);
    // The setter returns the limit it replaces. The setting outlives the call and applies to
    // evaluations in every workspace, so it must be put back at the end of the test or later tests
    // would run with 100 elements.
    EXPECT_EQ(in::setMaxEvalElements(100), in::kMaxEvalElements);
    // The limit is inclusive: zeros(10) has exactly 100 elements and passes, 1:101 does not.
    // zeros(0, 1e300) holds no elements, yet it is refused because one of its dimensions is far
    // beyond the limit. The standard variables are small enough to be set up under the lowered
    // limit.
    walkValues({
        {"numel(zeros(10))", "double 1x1 [100]"},
        {"zeros(0, 1e300)", "error korva:in:ArrayTooLarge: The requested array of size 0x1e+300 "
                            "exceeds the evaluator's limit of 100 elements."},
        {"ones(1, 101)", "error korva:in:ArrayTooLarge: The requested array of size 1x101 exceeds "
                         "the evaluator's limit of 100 elements."},
        {"1:101", "error korva:in:ArrayTooLarge: The requested array of size 1x101 exceeds the "
                  "evaluator's limit of 100 elements."},
        {"[1:100, 1]", "error korva:in:ArrayTooLarge: The requested array of size 1x101 exceeds "
                       "the evaluator's limit of 100 elements."},
        {"cell(11, 10)", "error korva:in:ArrayTooLarge: The requested array of size 11x10 "
                         "exceeds the evaluator's limit of 100 elements."},
    });
    TempWorkspace t;
    // Growth by assignment is held to the same limit as direct construction. y does not exist yet,
    // so the statement would have to create a 1x101 array.
    pxsvDiagnosticImpl* d = pxInEvalExpInDesiredWS_NoThrow("y(101) = 1", t.ws, 0, nullptr);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:in:ArrayTooLarge");
    pxsvDiscardDiagnostic(d);
    // Zero selects the built-in maximum again. The returned 100 shows that the lowered limit was
    // still in force until here.
    EXPECT_EQ(in::setMaxEvalElements(0), 100u);
    EXPECT_EQ(in::maxEvalElements(), in::kMaxEvalElements);
}

TEST(Eval, DeepLeftNestingRunsWithoutDeepRecursion) {
    TempWorkspace t;
    // Large enough that one stack frame per level would be likely to exhaust the stack. A chain of
    // + nests to the left, ((1+1)+1)+1, so its depth equals its length.
    constexpr int kTerms = 200000;
    std::string sum = "1";
    std::string transposes = "[1 2]";
    std::string fields = "s";
    // Starts at 1 because the sum already has its first term: 199999 additions make 200000. The
    // same count of transposes is odd, so the 1x2 row ends as a 2x1 column.
    for (int i = 1; i < kTerms; ++i) {
        sum += "+1";
        transposes += "'";
    }
    // Here each of the 200000 steps adds a field level, starting at 0 because the bare name s is
    // not a level.
    for (int i = 0; i < kTerms; ++i) {
        fields += ".a";
    }
    EXPECT_EQ(valueOf(sum, t.ws, false), "double 1x1 [200000]");
    EXPECT_EQ(valueOf(transposes, t.ws, false), "double 2x1 [1 2]"); // an odd count
    // This workspace has no standard variables, so the assignment creates s and every struct below
    // it. Besides parsing and storing, reading the value back and destroying the workspace have to
    // cope with the same depth.
    run(t.ws, fields + " = 5");
    EXPECT_EQ(valueOf(fields, t.ws, false), "double 1x1 [5]");
}

TEST(Eval, AllocationFailuresReportOutOfMemory) {
    // The texts cover different paths through the evaluator: arithmetic, nested targets, several
    // outputs, growth, built-ins and sparse construction. Two of them fail even with enough
    // memory, which checks that building an ordinary error report can itself run out of memory and
    // be reported as such.
    char const* const texts[] = {
        "[1 2; 3 4] * [5; 6] + x(end, :)'",
        "s.n(2).b = {1, 'x'}; c{3}(4) = 5",
        "[m, n] = size(zeros(2, 3)); r = struct('a', {1, 2}); q = [r.a] == 1",
        "y = int8(1:4); y(6) = 2; z = ['ab', 67; 'xyz']",
        "1 + ",
        "undefinedName",
        "w = fieldnames(s); k = isfield(s, {'a', 'b'}); u = c(2:3)",
        "p = sparse([2 1 2], [1 1 3], [4 5 6], 3, 3, 5); q = complex(int8([1 2]), 3); r = {p, q}",
    };
    // Kept as text and run again before each attempt, because the statements under test change
    // these variables.
    char const* const setup = "x = [1 2; 3 4]; c = {1, 'two'}; s.a = 1";
    TempWorkspace t;
    // Every variable of the workspace, rendered.
    auto const contents = [&] {
        std::string all;
        // Names are listed along with their values, so a variable that is missing or was created
        // in error changes the string just as a wrong value does.
        for (std::string const& name : in::variableNames(t.ws)) {
            all += name + " = " + variable(t.ws, name.c_str()) + "\n";
        }
        return all;
    };
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        in::clearWorkspace(t.ws);
        run(t.ws, setup);
        // A first run without injected failures. It records whether the text succeeds and what the
        // workspace holds afterwards, so the expectations need not be written out for each text.
        // The workspace is then reset, and the failing runs start from the same state.
        pxsvDiagnosticImpl* const reference =
            pxInEvalExpInDesiredWS_NoThrow(text, t.ws, 0, nullptr);
        bool const succeeds = reference == nullptr;
        pxsvDiscardDiagnostic(reference);
        std::string const after = contents();
        in::clearWorkspace(t.ws);
        run(t.ws, setup);
        std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
            // Initialised and passed although no output is requested, because place 0 can still
            // receive a value in that case. The checks below rely on it being null after a
            // failure.
            vxArray* out = nullptr;
            pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(
                [&] { return pxInEvalExpInDesiredWS_NoThrow(text, t.ws, 0, &out); });
            // The injector is disarmed before anything else, since rendering, the comparisons and
            // the setup for the next run allocate memory themselves. The result says whether the
            // failure was actually triggered; if it was not, the run was an ordinary one and has
            // nothing to prove here.
            if (ut::fault::disarm()) {
                EXPECT_EQ(out, nullptr);
                if (d == nullptr) {
                    // A failure the evaluator could do without (a sort's scratch buffer, which
                    // the C++ library asks for without throwing): the complete result.
                    EXPECT_TRUE(succeeds);
                    // Running out of memory may be absorbed, but then the effect must be complete.
                    // Success with partly stored variables would differ from the reference
                    // contents.
                    EXPECT_EQ(contents(), after);
                } else {
                    // For the two texts that are wrong in themselves, this demands the
                    // out-of-memory report and not their own error, once an allocation they needed
                    // has failed.
                    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d)) << pxsvDiagnosticToString(d);
                }
            }
            pxsvDiscardDiagnostic(d);
            vxDestroyArray(out);
            // Back to the same variables for the next run (the injector is disarmed now).
            in::clearWorkspace(t.ws);
            run(t.ws, setup);
        });
        // Without this check the test would pass for a text during which no failure was ever
        // injected.
        EXPECT_GT(failures, 0u);
    }
}

} // namespace
