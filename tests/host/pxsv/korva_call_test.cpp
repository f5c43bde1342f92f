// Korva calls through the host services: FEVAL by name, full FEVAL by handle or name, and the
// command wrapper's order, error mode and failure handling.
#include "pxsv/korva_call.hpp"

#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_testing.hpp"

#include "kd/kd_builtins.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using Diag = pxu::testing::HeldDiagnostic;

void twoOutputs(int nlhs, vxArray* plhs[], int, vxArray const* const prhs[]) {
    plhs[0] = vxCreateDoubleScalar(vxGetScalar(prhs[0]) * 2);
    if (nlhs > 1) {
        plhs[1] = vxCreateString("second");
    }
}

TEST(Feval, ByNameAsTheLibraryCallsIt) {
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction f(
            "pxsvTestWhere", [](int, vxArray**, int, vxArray const* const*) {},
            L"/korva/toolbox/pxsvTestWhere.k");
        matrix::unique_vxarray_ptr name = matrix::create(L"pxsvTestWhere");
        vxArray const* in[] = {name.get()};
        vxArray* out[1] = {nullptr};
        ASSERT_EQ(pxsvFEVAL_NoThrow(1, out, 1, in, "which", true, nullptr), nullptr);
        matrix::unique_vxarray_ptr answer = matrix::from_korva(out[0]);
        EXPECT_EQ(matrix::get_ustring(answer.get()), L"/korva/toolbox/pxsvTestWhere.k");

        // No outputs and no output places, as the customization refresh calls px.
        kd::resetPxRecords();
        matrix::unique_vxarray_ptr command = matrix::create("px_refresh_customizations");
        vxArray const* cmd[] = {command.get()};
        ASSERT_EQ(pxsvFEVAL_NoThrow(0, nullptr, 1, cmd, "px", true, nullptr), nullptr);
        EXPECT_EQ(kd::pxRefreshCount(), 1u);
        kd::resetPxRecords();
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Feval, RequiredOutputsAndTheReservedArgument) {
    kd::ScopedFunction f("pxsvTestTwo", &twoOutputs);
    vx::ArrayPtr three(vxCreateDoubleScalar(3), false);
    vxArray const* in[] = {three.get()};
    ArrayLeakCheck leaks;
    {
        kd::ScopedFunction one("pxsvTestOne", [](int, vxArray* plhs[], int, vxArray const* const*) {
            plhs[0] = vxCreateDoubleScalar(1);
        });
        vxArray* out[2] = {nullptr, nullptr};
        Diag required{pxsvFEVAL_NoThrow(2, out, 1, in, "pxsvTestOne", true, nullptr)};
        EXPECT_EQ(required.id(), "korva:kd:OutputNotAssigned");
        EXPECT_EQ(out[0], nullptr);
        ASSERT_EQ(pxsvFEVAL_NoThrow(2, out, 1, in, "pxsvTestOne", false, nullptr), nullptr);
        EXPECT_EQ(vxGetScalar(out[0]), 1.0);
        EXPECT_EQ(out[1], nullptr);
        vxDestroyArray(out[0]);

        ASSERT_EQ(pxsvFEVAL_NoThrow(2, out, 1, in, "pxsvTestTwo", true, nullptr), nullptr);
        EXPECT_EQ(vxGetScalar(out[0]), 6.0);
        EXPECT_EQ(vxArrayToStdString(out[1]), "second");
        vxDestroyArray(out[0]);
        vxDestroyArray(out[1]);

        int marker = 0;
        out[0] = reinterpret_cast<vxArray*>(&marker);
        Diag reserved{pxsvFEVAL_NoThrow(1, out, 1, in, "pxsvTestTwo", true, &marker)};
        EXPECT_EQ(reserved.id(), "korva:vx:InvalidArgument");
        EXPECT_EQ(out[0], nullptr);
        Diag undefined{pxsvFEVAL_NoThrow(1, out, 1, in, "pxsvNoSuchFunction", true, nullptr)};
        EXPECT_EQ(undefined.id(), "korva:kd:UndefinedFunction");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(FullFeval, TheFirstInputNamesTheFunction) {
    kd::ScopedFunction f("pxsvTestTwo", &twoOutputs);
    vx::ArrayPtr handle(vxCreateFunctionHandle("pxsvTestTwo"), false);
    vx::ArrayPtr name(vxCreateString("pxsvTestTwo"), false);
    vx::ArrayPtr number(vxCreateDoubleScalar(5), false);
    vx::ArrayPtr nulName(matrix::create(std::string("pxsvTestTwo\0", 12)).release(), false);
    ArrayLeakCheck leaks;
    {
        struct Case {
            char const* label;
            vxArray const* function;
            char const* id; // null: success
        } const cases[] = {
            {"function handle", handle.get(), nullptr},
            {"function name", name.get(), nullptr},
            {"number", number.get(), "korva:vx:InvalidArgument"},
            {"name with a zero character", nulName.get(), "korva:kd:UndefinedFunction"},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.label);
            vxArray const* in[] = {c.function, number.get()};
            vxArray* out[2] = {nullptr, nullptr};
            Diag d{pxsvInFullFevalFcn_NoThrow(2, out, 2, in, true)};
            if (c.id == nullptr) {
                ASSERT_EQ(d.d, nullptr) << pxsvDiagnosticToString(d.d);
                EXPECT_EQ(vxGetScalar(out[0]), 10.0);
                EXPECT_EQ(vxArrayToStdString(out[1]), "second");
            } else {
                EXPECT_EQ(d.id(), c.id);
            }
            vxDestroyArray(out[0]);
            vxDestroyArray(out[1]);
        }
        vxArray* out = nullptr;
        Diag none{pxsvInFullFevalFcn_NoThrow(1, &out, 0, nullptr, true)};
        EXPECT_EQ(none.id(), "korva:vx:NotEnoughInputs");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Feval, AllocationFailuresGiveOutOfMemoryAndLeaveNothing) {
    kd::ScopedFunction f(
        "pxsvTestWhere", [](int, vxArray**, int, vxArray const* const*) {}, L"/k/where.k");
    vx::ArrayPtr name(vxCreateString("pxsvTestWhere"), false);
    vxArray const* in[] = {name.get()};
    std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
        vxArray* out[1] = {nullptr};
        pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(
            [&] { return pxsvFEVAL_NoThrow(1, out, 1, in, "which", true, nullptr); });
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
            EXPECT_EQ(out[0], nullptr);
        } else {
            ASSERT_EQ(d, nullptr);
            EXPECT_EQ(vxArrayToStdString(out[0]), "/k/where.k");
        }
        pxsvDiscardDiagnostic(d);
        vxDestroyArray(out[0]);
    });
    EXPECT_GT(failures, 0u);
}

// A command that records what ran and the error mode its body saw.
class RecordingCommand : public CKorvaCommandNoWatermark {
public:
    std::vector<std::string> steps;
    vxErrorMode seen = vxErrorModeDefault;
    bool failPre = false;
    bool failPost = false;
    int bodyResult = 0; // 0 success, 1 returned diagnostic, 2 thrown host error, 3 std error

protected:
    void preprocess() override {
        CKorvaCommandNoWatermark::preprocess();
        steps.push_back("pre");
        if (failPre) {
            throw std::runtime_error("pre failed");
        }
    }
    void postprocess() override {
        steps.push_back("post");
        CKorvaCommandNoWatermark::postprocess();
        if (failPost) {
            pxsvThrowIExceptionFromDiagnostic(
                pxsvCreateDiagnosticFromIdAndMsg("test:cmd:Post", "post failed"), nullptr);
        }
    }
    pxsvDiagnosticImpl* body() override {
        steps.push_back("body");
        seen = vxGetErrorMode();
        switch (bodyResult) {
        case 1:
            return pxsvCreateDiagnosticFromIdAndMsg("test:cmd:Returned", "returned");
        case 2:
            pxsvThrowIExceptionFromDiagnostic(
                pxsvCreateDiagnosticFromIdAndMsg("test:cmd:Thrown", "thrown"), nullptr);
        case 3:
            throw std::logic_error("logic");
        default:
            return nullptr;
        }
    }
};

TEST(Command, RunsItsStepsUnderTheGivenErrorMode) {
    ArrayLeakCheck leaks;
    vxErrorMode const before = vxGetErrorMode();
    unsigned long long const executes = CKorvaCommandNoWatermark::executeCount();
    {
        RecordingCommand c;
        EXPECT_EQ(c.execute(true, vxErrorModeTrapAll), nullptr);
        EXPECT_EQ(c.steps, (std::vector<std::string>{"pre", "body", "post"}));
        EXPECT_EQ(c.seen, vxErrorModeTrapAll);
        EXPECT_EQ(vxGetErrorMode(), before);
    }
    struct Case {
        char const* label;
        bool failPre;
        bool failPost;
        int bodyResult;
        std::vector<std::string> steps;
        std::vector<std::string> ids;
    } const cases[] = {
        {"returned", false, false, 1, {"pre", "body", "post"}, {"test:cmd:Returned"}},
        {"thrown", false, false, 2, {"pre", "body", "post"}, {"test:cmd:Thrown"}},
        {"standard", false, false, 3, {"pre", "body", "post"}, {"korva:kd:FunctionError"}},
        {"pre fails", true, false, 0, {"pre"}, {"korva:kd:FunctionError"}},
        {"post fails", false, true, 0, {"pre", "body", "post"}, {"test:cmd:Post"}},
        {"both fail",
         false,
         true,
         2,
         {"pre", "body", "post"},
         {"test:cmd:Thrown", "test:cmd:Post"}},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.label);
        for (bool trap : {true, false}) {
            SCOPED_TRACE(trap ? "trapped" : "thrown");
            RecordingCommand c;
            c.failPre = k.failPre;
            c.failPost = k.failPost;
            c.bodyResult = k.bodyResult;
            pxsvDiagnosticImpl* d = nullptr;
            if (trap) {
                d = c.execute(true, vxErrorModeTrapAll);
            } else {
                try {
                    (void)c.execute(false, vxErrorModeTrapAll);
                    ADD_FAILURE() << "nothing thrown";
                } catch (pxsv::DiagnosticException const& e) {
                    d = pxsvCreateDiagnosticFromIException(e, true);
                }
            }
            Diag owned{d};
            EXPECT_EQ(c.steps, k.steps);
            ASSERT_EQ(pxsvGetNumItemsInDiagnostic(d), static_cast<int>(k.ids.size()));
            for (std::size_t i = 0; i < k.ids.size(); ++i) {
                EXPECT_EQ(owned.id(static_cast<int>(i)), k.ids[i]);
            }
            EXPECT_EQ(vxGetErrorMode(), before) << "restored on every path";
        }
    }
    EXPECT_EQ(CKorvaCommandNoWatermark::executeCount(), executes + 1 + 12);
    EXPECT_TRUE(leaks.unchanged());
}

// The shape of command the library builds: its body calls a function handle.
class HandleCommand : public CKorvaCommandNoWatermark {
public:
    HandleCommand(int nlhs, vxArray** plhs, int nrhs, vxArray const** prhs, Kfh_KORVA_fn const* fn)
        : nlhs_(nlhs), plhs_(plhs), nrhs_(nrhs), prhs_(prhs), fn_(fn) {}

protected:
    pxsvDiagnosticImpl* body() override {
        return kdDoKorvaFcnCall(nlhs_, plhs_, nrhs_, prhs_, fn_, kdCallCheckOutputs);
    }

private:
    int nlhs_;
    vxArray** plhs_;
    int nrhs_;
    vxArray const** prhs_;
    Kfh_KORVA_fn const* fn_;
};

TEST(Command, CallsAFunctionHandle) {
    kd::ScopedFunction f("pxsvTestTwo", &twoOutputs);
    ArrayLeakCheck leaks;
    {
        vx::ArrayPtr handle(vxCreateFunctionHandle("pxsvTestTwo"), false);
        vx::ArrayPtr seven(vxCreateDoubleScalar(7), false);
        vxArray const* in[] = {seven.get()};
        vxArray* out[1] = {nullptr};
        HandleCommand c(1, out, 1, in, vxGetFunctionHandle(handle.get()));
        ASSERT_EQ(c.execute(true, vxErrorModeTrapAll), nullptr);
        EXPECT_EQ(vxGetScalar(out[0]), 14.0);
        vxDestroyArray(out[0]);
    }
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
