// Built-in functions: "which" answers, "px" records its refresh commands, "input" is trapped
// under an input-requester guard.
#include "kd/kd_builtins.hpp"

#include "support/capture.hpp"
#include "support/diagnostics.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_testing.hpp"

#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic.hpp"
#include "sv/prompt.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using pxu::testing::ArrayLeakCheck;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using Diag = pxu::testing::HeldDiagnostic;

// Calls name with one text input; the answer's wide text, or the diagnostic's identifier
// after "error ".
std::wstring callWithText(char const* name, std::wstring const& input, int nlhs = 1) {
    matrix::unique_vxarray_ptr arg = matrix::create(input);
    vxArray const* in[] = {arg.get()};
    vxArray* out = nullptr;
    Diag d{kdDoKorvaFcnCall(nlhs, &out, 1, in, name, kdCallCheckOutputs)};
    if (d.d != nullptr) {
        std::string const id = d.id();
        return L"error " + std::wstring(id.begin(), id.end());
    }
    matrix::unique_vxarray_ptr answer = matrix::from_korva(out);
    return nlhs == 0 ? L"" : matrix::get_ustring(answer.get());
}

TEST(Which, AnswersPathsBuiltinsVariablesAndNothing) {
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction file(
            "kdWhichFile", [](int, vxArray**, int, vxArray const* const*) {},
            L"/korva/toolbox/kd/kdWhichFile.k");
        kd::ScopedFunction nonBmp(
            "kdWhichWide", [](int, vxArray**, int, vxArray const* const*) {}, L"/k/\xD83D\xDE00.k");
        vx::ArrayPtr v(vxCreateDoubleScalar(1), false);
        inAssignInWS(v.get(), "kdWhichVariable", inBaseWS);
        struct Case {
            std::wstring name;
            std::wstring answer;
        } const cases[] = {
            {L"kdWhichFile", L"/korva/toolbox/kd/kdWhichFile.k"},
            {L"kdWhichWide", L"/k/\xD83D\xDE00.k"},
            {L"which", L"built-in (which)"},
            {L"px", L"built-in (px)"},
            {L"kdWhichVariable", L"variable"},
            {L"kdWhichNothing", L""},
            {L"", L""},
            {std::wstring(L"px\0x", 4), L""},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
            EXPECT_EQ(callWithText("which", c.name), c.answer);
        }
        in::clearVariable(inGetBaseWorkspace(), "kdWhichVariable");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Which, WithoutOutputsPrintsTheAnswer) {
    pxu::testing::OutputCapture capture;
    EXPECT_EQ(callWithText("which", L"px", 0), L"");
    EXPECT_EQ(callWithText("which", L"kdWhichNothing", 0), L"");
    EXPECT_EQ(capture.text(), "built-in (px)\n'kdWhichNothing' not found.\n");
}

TEST(Which, ArgumentErrors) {
    vx::ArrayPtr number(vxCreateDoubleScalar(1), false);
    vx::ArrayPtr text(vxCreateString("px"), false);
    vxArray const* one[] = {number.get()};
    vxArray const* two[] = {text.get(), text.get()};
    vxArray* out[2] = {nullptr, nullptr};
    Diag none{kdDoKorvaFcnCall(1, out, 0, nullptr, "which", kdCallCheckOutputs)};
    EXPECT_EQ(none.id(), "korva:vx:NotEnoughInputs");
    Diag many{kdDoKorvaFcnCall(1, out, 2, two, "which", kdCallCheckOutputs)};
    EXPECT_EQ(many.id(), "korva:vx:TooManyInputs");
    Diag outputs{kdDoKorvaFcnCall(2, out, 1, two, "which", kdCallCheckOutputs)};
    EXPECT_EQ(outputs.id(), "korva:vx:TooManyOutputs");
    Diag notText{kdDoKorvaFcnCall(1, out, 1, one, "which", kdCallCheckOutputs)};
    EXPECT_EQ(notText.id(), "korva:vx:InvalidArgument");
}

TEST(Px, RecordsEveryCommandAndCountsRefreshes) {
    kd::resetPxRecords();
    EXPECT_EQ(callWithText("px", L"px_refresh_customizations", 0), L"");
    EXPECT_EQ(callWithText("px", L"px_refresh_customizations", 0), L"");
    EXPECT_EQ(callWithText("px", L"px_other", 0), L"error korva:kd:UnknownPxCommand");
    EXPECT_EQ(kd::pxRefreshCount(), 2u);
    EXPECT_EQ(kd::pxCommandLog(),
              (std::vector<std::string>{"px_refresh_customizations", "px_refresh_customizations",
                                        "px_other"}));
    EXPECT_EQ(callWithText("px", L"px_refresh_customizations", 1),
              L"error korva:vx:TooManyOutputs");
    kd::resetPxRecords();
    EXPECT_EQ(kd::pxRefreshCount(), 0u);
    EXPECT_TRUE(kd::pxCommandLog().empty());
}

TEST(Input, AnswersTheReplyUnlessTrapped) {
    ArrayLeakCheck leaks;
    std::vector<std::string> prompts;
    services::prompt::InputSource previous = services::prompt::setInputSource(
        [&](std::string_view prompt) -> std::optional<std::string> {
            prompts.emplace_back(prompt);
            if (prompts.size() > 1) {
                return std::nullopt; // the input ends
            }
            return std::string("typed \xc3\xa9");
        });
    {
        pxu::testing::OutputCapture capture;
        EXPECT_EQ(callWithText("input", L"Name? "), L"typed \u00e9");
        EXPECT_EQ(capture.text(), "Name? ");
        EXPECT_EQ(callWithText("input", L"More? "), L"error korva:services:NoInput");
    }
    std::size_t const trapped = services::prompt::trappedRequestCount();
    {
        services::prompt::InputRequesterGuard guard(-1, true);
        EXPECT_TRUE(services::prompt::inputTrapped());
        EXPECT_EQ(services::prompt::trappingRequester(), -1);
        matrix::unique_vxarray_ptr arg = matrix::create("Continue? ");
        vxArray const* in[] = {arg.get()};
        vxArray* out = nullptr;
        Diag d{kdDoKorvaFcnCall(1, &out, 1, in, "input", kdCallCheckOutputs)};
        EXPECT_EQ(d.id(), "korva:services:InputTrapped");
        EXPECT_EQ(d.message(),
                  "Input was requested while input requests are trapped (prompt \"Continue? \").");
        EXPECT_EQ(out, nullptr);
        {
            services::prompt::InputRequesterGuard allow(7, false);
            EXPECT_FALSE(services::prompt::inputTrapped());
        }
        EXPECT_TRUE(services::prompt::inputTrapped());
    }
    EXPECT_FALSE(services::prompt::inputTrapped());
    EXPECT_EQ(services::prompt::trappedRequestCount(), trapped + 1);
    EXPECT_EQ(prompts.size(), 2u) << "the trapped request never reached the source";
    services::prompt::setInputSource(std::move(previous));
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Input, TheSecondArgumentMustBeS) {
    services::prompt::InputSource previous = services::prompt::setInputSource(
        [](std::string_view) -> std::optional<std::string> { return std::string("r"); });
    pxu::testing::OutputCapture capture;
    vx::ArrayPtr prompt(vxCreateString("p"), false);
    vx::ArrayPtr s(vxCreateString("s"), false);
    vx::ArrayPtr x(vxCreateString("x"), false);
    vxArray const* good[] = {prompt.get(), s.get()};
    vxArray const* bad[] = {prompt.get(), x.get()};
    vxArray* out = nullptr;
    ASSERT_EQ(kdDoKorvaFcnCall(1, &out, 2, good, "input", kdCallCheckOutputs), nullptr);
    EXPECT_EQ(vxArrayToStdString(out), "r");
    vxDestroyArray(out);
    Diag d{kdDoKorvaFcnCall(1, &out, 2, bad, "input", kdCallCheckOutputs)};
    EXPECT_EQ(d.id(), "korva:vx:InvalidArgument");
    services::prompt::setInputSource(std::move(previous));
}

} // namespace
