// pxu JSON text: the writer's separators, strings and numbers, the one JSON form of a host array
// for every class, a value nested far deeper than any recursion could go, and exhausted memory.
#include "command.hpp"
#include "json_text.hpp"
#include "workspace_eval.hpp"

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"
#include "vx/vx_matrix.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <string>

namespace {

using pxu_tool::JsonText;

// Runs write on a fresh writer and returns what reached its output, so no separator state carries
// over from one case to the next.
template <class F> std::string written(F write) {
    pxu_tool::OutputText out;
    JsonText j(out);
    write(j);
    return out.str();
}

TEST(JsonText, WritesSeparatorsStringsAndNumbers) {
    struct Case {
        char const* name;
        // A plain function pointer, so the lambdas in the table must not capture anything.
        std::string (*write)();
        std::string expected;
    } const cases[] = {
        {"nested containers",
         [] {
             return written([](JsonText& j) {
                 j.beginObject();
                 j.key("a");
                 j.beginArray();
                 // The explicit type selects the signed integer form of number; a bare -1 is an
                 // int and would leave the choice to overload resolution.
                 j.number(std::int64_t{-1});
                 j.beginArray();
                 j.endArray();
                 j.beginObject();
                 j.endObject();
                 j.null();
                 j.endArray();
                 j.key("b");
                 j.boolean(false);
                 j.endObject();
             });
         },
         R"({"a":[-1,[],{},null],"b":false})"},
        {"escapes",
         [] { return written([](JsonText& j) { j.string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f"); }); },
         R"("q\"b\\s/\b\f\n\r\t\u0001\u001f)"
         "\x7f\""},
        {"UTF-8 kept, a stray byte replaced",
         [] { return written([](JsonText& j) { j.string("\xc3\xa9\xe2\x82\xac\xff!\xc3"); }); },
         "\"\xc3\xa9\xe2\x82\xac\\ufffd!\\ufffd\""},
        {"doubles in the one double text",
         [] {
             return written([](JsonText& j) {
                 j.beginArray();
                 // 10.0 loses its fraction, -0.0 keeps its sign, and exponents have at least two
                 // digits, so 1e-4 is expected as 1e-04.
                 for (double d : {10.0, 0.1, -0.0, 1e20, 1e-4}) {
                     j.number(d);
                 }
                 j.endArray();
             });
         },
         "[10,0.1,-0,1e+20,1e-04]"},
        {"values that are not finite as strings",
         [] {
             return written([](JsonText& j) {
                 j.beginArray();
                 // JSON has no number tokens for these values, so they are written as strings and
                 // the text stays parseable.
                 j.number(std::numeric_limits<double>::quiet_NaN());
                 j.number(std::numeric_limits<double>::infinity());
                 j.number(-std::numeric_limits<double>::infinity());
                 j.endArray();
             });
         },
         R"(["nan","inf","-inf"])"},
        {"integers at their limits",
         [] {
             return written([](JsonText& j) {
                 j.beginArray();
                 // Both limits need more digits than a double can hold exactly, so a writer that
                 // went through double would change them.
                 j.number(std::numeric_limits<std::int64_t>::min());
                 j.number(std::numeric_limits<std::uint64_t>::max());
                 j.endArray();
             });
         },
         "[-9223372036854775808,18446744073709551615]"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), c.expected);
    }
}

// The form of the value of an expression.
std::string formOf(std::string const& expression) {
    // The workspace and the results stay alive until the text has been made from the array in the
    // first result slot.
    pxu_tool::Workspace workspace;
    pxu_tool::Results results(1);
    pxu_tool::evaluate(expression, workspace.ws, results);
    return written([&](JsonText& j) { j.array(results.arrays[0]); });
}

// Numeric data follows storage order, column by column, so [1 2; 3 4] gives 1,3,2,4, whereas char
// arrays are written as one string per row. Struct fields keep the order of the call, b before a,
// and the scalar 2 is repeated in both elements. Sparse and complex arrays carry a flag in place
// of their data.
TEST(JsonText, EveryClassHasItsForm) {
    struct Case {
        char const* expression;
        char const* form;
    } const cases[] = {
        {"[1 2; 3 4]", R"({"class":"double","size":[2,2],"data":[1,3,2,4]})"},
        {"[10 NaN -Inf 0.1]", R"({"class":"double","size":[1,4],"data":[10,"nan","-inf",0.1]})"},
        {"single(0.5)", R"({"class":"single","size":[1,1],"data":[0.5]})"},
        {"int8(-128)", R"({"class":"int8","size":[1,1],"data":[-128]})"},
        {"uint8(255)", R"({"class":"uint8","size":[1,1],"data":[255]})"},
        {"int16(-2)", R"({"class":"int16","size":[1,1],"data":[-2]})"},
        {"uint16(2)", R"({"class":"uint16","size":[1,1],"data":[2]})"},
        {"int32(-3)", R"({"class":"int32","size":[1,1],"data":[-3]})"},
        {"uint32(3)", R"({"class":"uint32","size":[1,1],"data":[3]})"},
        {"int64(-4)", R"({"class":"int64","size":[1,1],"data":[-4]})"},
        {"uint64(18446744073709551615)",
         R"({"class":"uint64","size":[1,1],"data":[18446744073709551615]})"},
        {"[true false]", R"({"class":"logical","size":[1,2],"data":[true,false]})"},
        {"zeros(0, 3)", R"({"class":"double","size":[0,3],"data":[]})"},
        {"['ab'; 'cd']", R"({"class":"char","size":[2,2],"text":["ab","cd"]})"},
        {"{1, {}}", R"({"class":"cell","size":[1,2],"cells":[{"class":"double","size":[1,1],)"
                    R"("data":[1]},{"class":"cell","size":[0,0],"cells":[]}]})"},
        {"struct('b', {1, 'x'}, 'a', 2)",
         R"({"class":"struct","size":[1,2],"fields":["b","a"],"elements":[)"
         R"({"b":{"class":"double","size":[1,1],"data":[1]},)"
         R"("a":{"class":"double","size":[1,1],"data":[2]}},)"
         R"({"b":{"class":"char","size":[1,1],"text":["x"]},)"
         R"("a":{"class":"double","size":[1,1],"data":[2]}}]})"},
        {"struct()", R"({"class":"struct","size":[1,1],"fields":[],"elements":[{}]})"},
        {"@numel", R"({"class":"function_handle","size":[1,1],"function":"numel"})"},
        {"sparse(1, 1, 1)", R"({"class":"double","size":[1,1],"sparse":true})"},
        {"complex(1, 2)", R"({"class":"double","size":[1,1],"complex":true})"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(formOf(c.expression), c.form);
    }
    // A null array is written as null, the same text an unset cell element gets in the deep test
    // below.
    EXPECT_EQ(written([](JsonText& j) { j.array(nullptr); }), "null");
}

// A cell in a cell ... 100000 deep: written whole, with no recursion to run out of stack.
TEST(JsonText, DeepValuesAreWrittenWhole) {
    constexpr std::size_t kDepth = 100000;
    // root owns the whole chain: vxSetCell hands each new cell to its parent, so inner is just a
    // borrowed pointer to the current end and must not be freed separately.
    matrix::unique_vxarray_ptr root(vxCreateCellMatrix(1, 1));
    vxArray* inner = root.get();
    // Starts at 1 because root is already the first level, which gives exactly kDepth cells. The
    // innermost one is never filled, hence the single null in the expected text.
    for (std::size_t i = 1; i < kDepth; ++i) {
        vxArray* const next = vxCreateCellMatrix(1, 1);
        vxSetCell(inner, 0, next);
        inner = next;
    }
    std::string const text = written([&](JsonText& j) { j.array(root.get()); });
    std::string const open = R"({"class":"cell","size":[1,1],"cells":[)";
    // Built with loops to avoid recursion here too: 100000 openings of 38 bytes, null, and 100000
    // closings of 2 bytes, 4000004 bytes in all.
    std::string expected;
    for (std::size_t i = 0; i < kDepth; ++i) {
        expected += open;
    }
    expected += "null";
    for (std::size_t i = 0; i < kDepth; ++i) {
        expected += "]}";
    }
    EXPECT_EQ(text, expected);
}

// Exhausted memory anywhere is std::bad_alloc, and the text is whole when nothing failed.
TEST(JsonText, ExhaustedMemoryIsBadAlloc) {
    pxu_tool::Workspace workspace;
    pxu_tool::Results results(1);
    // struct() spreads the outer cell over the elements, so this is a 1x2 struct array whose field
    // a holds a cell in the first element and [1 2 3] in the second. One value thus takes the
    // writer through struct, cell, char and double.
    pxu_tool::evaluate("struct('a', {{1, 'text of more than sixteen bytes'}, [1 2 3]})",
                       workspace.ws, results);
    vxArray const* const value = results.arrays[0];
    // The value and its reference text are made before any failure is armed, so the loop below
    // exercises the writer and not the evaluation.
    std::string const whole = written([&](JsonText& j) { j.array(value); });
    // A run has two permitted ends: the complete text with no failure fired, or std::bad_alloc
    // with one fired. A shortened text returned as if it were whole fails the comparison, and an
    // exception without an injected failure fails the check in the handler.
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            std::string const text = pxu::testing::withCxxFailures(
                [&] { return written([&](JsonText& j) { j.array(value); }); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(text, whole);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    // Guards against a loop that injected nothing, in which case the handler would never have been
    // tried.
    EXPECT_GT(fired, 0u);
}

} // namespace
