// Calls of Korva functions when each of their allocations fails, through the host allocator and
// the C++ allocator: the out-of-memory diagnostic (given back, or thrown when errors are not
// trapped) with no outputs, and nothing left behind; or the whole result.
#include "px_utility/core_util/kv_eval_util.hpp"

#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_render.hpp"

#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using pxu::testing::forEachAllocationFailure;
using pxu::testing::renderArray;
using pxu::testing::withCxxFailures;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

// A call with two outputs, each one new: a failure may hit either of them.
void twoOutputs(int, vxArray* plhs[], int, vxArray const* const prhs[]) {
    plhs[0] = vxCreateDoubleScalar(2 * vxGetScalar(prhs[0]));
    plhs[1] = vxCreateString("a second output, longer than a short string");
}

// call(outputs) once per allocation it makes: when a failure fired, the out-of-memory
// diagnostic (returned, or thrown as the host exception) and null outputs; else success and
// both outputs.
void expectOutOfMemoryOrOutputs(std::function<pxsvDiagnosticImpl*(vxArray** outputs)> const& call) {
    std::size_t const failures = forEachAllocationFailure([&] {
        vxArray* outputs[2] = {nullptr, nullptr};
        pxsvDiagnosticImpl* d = nullptr;
        std::string report = "none";
        try {
            d = withCxxFailures([&] { return call(outputs); });
            if (d != nullptr) {
                report =
                    pxsvIsOutOfMemoryDiagnostic(d) ? "out of memory" : pxsvDiagnosticToString(d);
            }
        } catch (pxsv::DiagnosticException const& e) {
            report = pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ? "out of memory" : e.GetID();
        }
        if (ut::fault::fired()) {
            EXPECT_EQ(report, "out of memory");
            EXPECT_EQ(outputs[0], nullptr);
            EXPECT_EQ(outputs[1], nullptr);
        } else {
            EXPECT_EQ(report, "none");
            EXPECT_EQ(renderArray(outputs[0]), "double 1x1 [42]");
            EXPECT_EQ(renderArray(outputs[1]),
                      "char 1x43 'a second output, longer than a short string'");
        }
        pxsvDiscardDiagnostic(d);
        vxDestroyArray(outputs[0]);
        vxDestroyArray(outputs[1]);
    });
    EXPECT_GT(failures, 0u);
}

TEST(FaultReachCalls, EveryFailureIsOutOfMemoryWithoutOutputs) {
    kd::ScopedFunction const function("twoOutputs", &twoOutputs);
    vxArray* const handle = vxCreateFunctionHandle("twoOutputs");
    vxArray* input = vxCreateDoubleScalar(21);
    vxArray const* inputs[] = {input};
    Kfh_KORVA_fn const* const fn = vxGetFunctionHandle(handle);
    struct Case {
        char const* what;
        std::function<pxsvDiagnosticImpl*(vxArray**)> call;
    };
    Case const cases[] = {
        {"by handle, trapped",
         [&](vxArray** out) {
             return pxDoKorvaFcnCall(2, out, 1, inputs, fn, true, vxErrorModeDefault);
         }},
        {"by handle, thrown",
         [&](vxArray** out) {
             return pxDoKorvaFcnCall(2, out, 1, inputs, fn, false, vxErrorModeDefault);
         }},
        {"by handle without watermark, trapped",
         [&](vxArray** out) {
             return pxDoKorvaFcnCallNoWatermark(2, out, 1, inputs, fn, true, vxErrorModeTrapAll);
         }},
        {"by handle without watermark, thrown",
         [&](vxArray** out) {
             return pxDoKorvaFcnCallNoWatermark(2, out, 1, inputs, fn, false, vxErrorModeTrapAll);
         }},
        {"the command object, trapped",
         [&](vxArray** out) {
             DoFcnCall_KVCommandNoWatermark command(2, out, 1, inputs, fn);
             return command.execute(true, vxErrorModeDefault);
         }},
        {"by name with input trapped",
         [&](vxArray** out) {
             return pxu::KVEvalUtil::pxCallFcnWithTrappingPrompt(2, out, 1, &input, "twoOutputs",
                                                                 0);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        expectOutOfMemoryOrOutputs(c.call);
    }
    vxDestroyArray(input);
    vxDestroyArray(handle);
}

} // namespace
