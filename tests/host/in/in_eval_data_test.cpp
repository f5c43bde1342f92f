// Evaluations that treat their text as data: the dispatcher is out of reach and only the
// built-ins that build values are there; everything else works as in any evaluation.
#include "in/in_eval.hpp"

#include "support/capture.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_render.hpp"

#include "pxsv/diagnostic.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

// The rendered value of text, or the identifier of its error.
std::string valueOf(std::string const& text, inWorkSpace_tag* ws) {
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* const d = pxInEvalExpInDesiredWS_NoThrow(text.c_str(), ws, 1, &out);
    if (d != nullptr) {
        std::string const id = pxsvGetDiagnosticItemId(d, 0);
        pxsvDiscardDiagnostic(d);
        return "error " + id;
    }
    std::string const r = pxu::testing::renderArray(out);
    vxDestroyArray(out);
    return r;
}

TEST(InEvalData, OnlyValueBuildingBuiltinsAreReached) {
    struct Case {
        char const* text;
        bool refused; // in data; false: the same value or error as outside data
    };
    std::vector<Case> const cases = {
        {"zeros(1, 2)", false},  {"struct('a', int8(3))", false}, {"{1, 'x'}", false},
        {"[1 2] + true", false}, {"x = 4; x * 2", false},         {"complex(1, 2)", false},
        {"[1 2](3)", false},     {"input('x? ')", true},          {"px('version')", true},
        {"size([1 2])", true},   {"h = @zeros; h(2)", false},     {"h = @numel; h(2)", true},
        {"which('px')", true},   {"noSuchFunction(1)", true},
    };
    pxu::testing::TempWorkspace const outside;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        pxu::testing::TempWorkspace const inside;
        pxu::testing::OutputCapture const printed;
        std::string value;
        {
            in::DataEvaluation const data;
            EXPECT_TRUE(in::evaluatingData());
            value = valueOf(c.text, inside.ws);
        }
        EXPECT_FALSE(in::evaluatingData());
        EXPECT_EQ(printed.text(), ""); // nothing prompted
        EXPECT_EQ(value, c.refused ? "error korva:in:NotInData" : valueOf(c.text, outside.ws));
    }
}

TEST(InEvalData, TheMessageNamesTheFunctionAndWhatIsThere) {
    pxu::testing::TempWorkspace const ws;
    in::DataEvaluation const data;
    in::DataEvaluation const nested; // nests
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* const d = pxInEvalExpInDesiredWS_NoThrow("input('x? ')", ws.ws, 1, &out);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0),
              std::string("\"input\" cannot be called in data: a value given as data may call "
                          "only the built-ins that build values (") +
                  in::kDataBuiltins + ").");
    pxsvDiscardDiagnostic(d);
    EXPECT_EQ(out, nullptr);
}

} // namespace
