// Workspaces: assignment keeps a shared copy, reads hand out counted handles, destruction
// releases, and allocation failures leave nothing behind.
#include "in/in_workspace.hpp"

#include "support/fault_injection.hpp"
#include "support/host_fixture.hpp"
#include "support/vx_testing.hpp"

#include "fl/except.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using pxu::testing::ArrayLeakCheck;

::testing::Environment* const gWarmUp =
    ::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp);

using pxu::testing::hostErrorId;

using pxu::testing::TempWorkspace;

TEST(Workspace, AssignThenGetSharesDataAndCallerKeepsItsArray) {
    ArrayLeakCheck leaks;
    {
        TempWorkspace t;
        vxArray* a = vxCreateDoubleScalar(4.5);
        inAssignInDesiredWS(a, "x", t.ws);
        EXPECT_EQ(vxGetReferenceCount(a), 1u) << "the workspace holds its own record";
        EXPECT_TRUE(vxIsDataShared(a));

        vx::ArrayPtr got = inGetValueFromWorkspace(t.ws, "x");
        ASSERT_TRUE(got);
        EXPECT_NE(got.get(), a);
        EXPECT_EQ(vxGetData(got.get()), vxGetData(a)) << "same data block";
        EXPECT_EQ(vxGetScalar(got.get()), 4.5);
        EXPECT_EQ(vxGetArrayKind(got.get()), vxKindVariable);
        EXPECT_EQ(vxGetReferenceCount(got.get()), 2u) << "workspace and handle";
        vxDestroyArray(a); // the workspace's copy lives on
        EXPECT_EQ(vxGetScalar(got.get()), 4.5);

        // Reassigning replaces the workspace's reference; the old handle keeps its value.
        vxArray* b = vxCreateString("text");
        inAssignInDesiredWS(b, "x", t.ws);
        vxDestroyArray(b);
        EXPECT_EQ(vxGetReferenceCount(got.get()), 1u);
        EXPECT_EQ(vxGetScalar(got.get()), 4.5);
        EXPECT_EQ(vxArrayToStdString(inGetValueFromWorkspace(t.ws, "x").get()), "text");
        EXPECT_EQ(in::variableCount(t.ws), 1u);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Workspace, AbsentNamesAndBadNamesGiveEmptyHandles) {
    TempWorkspace t;
    EXPECT_FALSE(inGetValueFromWorkspace(t.ws, "nothing"));
    EXPECT_FALSE(inGetValueFromWorkspace(t.ws, nullptr));
    EXPECT_FALSE(inGetValueFromWorkspace(t.ws, "1bad"));
    EXPECT_FALSE(inGetValueFromWorkspace(t.ws, ""));
}

TEST(Workspace, InvalidAssignmentsAreHostErrorsThatChangeNothing) {
    ArrayLeakCheck leaks;
    {
        TempWorkspace t;
        vx::ArrayPtr v(vxCreateDoubleScalar(1), false);
        struct Case {
            char const* name;
            vxArray const* value;
            char const* id;
        } const cases[] = {
            {"1x", v.get(), "korva:in:InvalidVariableName"},
            {"for", v.get(), "korva:in:InvalidVariableName"},
            {"", v.get(), "korva:in:InvalidVariableName"},
            {nullptr, v.get(), "korva:in:InvalidVariableName"},
            {"ok", nullptr, "korva:vx:InvalidArgument"},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
            EXPECT_EQ(hostErrorId([&] { inAssignInDesiredWS(c.value, c.name, t.ws); }), c.id);
        }
        EXPECT_EQ(hostErrorId([&] { inAssignInWS(v.get(), "x", 7); }), "korva:vx:InvalidArgument");
        EXPECT_EQ(in::variableCount(t.ws), 0u);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Workspace, SelectorsReachBaseCurrentAndGlobal) {
    ArrayLeakCheck leaks;
    {
        vx::ArrayPtr v(vxCreateDoubleScalar(2), false);
        inAssignInWS(v.get(), "inWsTestBase", inBaseWS);
        inAssignInWS(v.get(), "inWsTestGlobal", inGlobalWS);
        EXPECT_TRUE(inGetValueFromWorkspace(inGetBaseWorkspace(), "inWsTestBase"));
        EXPECT_TRUE(inGetValueFromWorkspace(inGetGlobalWorkspace(), "inWsTestGlobal"));
        EXPECT_FALSE(inGetValueFromWorkspace(inGetBaseWorkspace(), "inWsTestGlobal"));
        EXPECT_EQ(inGetCurrentWorkspace(), inGetBaseWorkspace());

        TempWorkspace t;
        {
            in::CurrentWorkspace current(t.ws);
            EXPECT_EQ(inGetCurrentWorkspace(), t.ws);
            inAssignInWS(v.get(), "local", inCurrentWS);
            EXPECT_TRUE(inGetValueFromWorkspace(nullptr, "local")) << "null is the current one";
            EXPECT_THROW(in::destroyWorkspace(t.ws), std::logic_error);
        }
        EXPECT_EQ(inGetCurrentWorkspace(), inGetBaseWorkspace());
        EXPECT_TRUE(inGetValueFromWorkspace(t.ws, "local"));
        EXPECT_FALSE(inGetValueFromWorkspace(nullptr, "local"));
        EXPECT_EQ(in::workspaceName(inGetBaseWorkspace()), "base");
        EXPECT_EQ(in::workspaceName(inGetGlobalWorkspace()), "global");
        EXPECT_EQ(in::workspaceName(t.ws), "temp");
        EXPECT_THROW(in::destroyWorkspace(inGetBaseWorkspace()), std::logic_error);
        EXPECT_TRUE(in::clearVariable(inGetBaseWorkspace(), "inWsTestBase"));
        EXPECT_FALSE(in::clearVariable(inGetBaseWorkspace(), "inWsTestBase"));
        EXPECT_TRUE(in::clearVariable(inGetGlobalWorkspace(), "inWsTestGlobal"));
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Workspace, DestroyReleasesEveryVariable) {
    ArrayLeakCheck leaks;
    std::size_t const workspaces = in::liveWorkspaceCount();
    inWorkSpace_tag* ws = in::createWorkspace("many");
    EXPECT_EQ(in::liveWorkspaceCount(), workspaces + 1);
    vx::ArrayPtr survivor;
    for (int i = 0; i < 50; ++i) {
        std::string const name = "v" + std::to_string(i);
        vx::ArrayPtr v(vxCreateDoubleMatrix(3, 3, vxComplex), false);
        inAssignInDesiredWS(v.get(), name.c_str(), ws);
    }
    survivor = inGetValueFromWorkspace(ws, "v7");
    EXPECT_EQ(in::variableNames(ws).front(), "v0");
    EXPECT_EQ(in::variableNames(ws).size(), 50u);
    in::destroyWorkspace(ws);
    EXPECT_EQ(in::liveWorkspaceCount(), workspaces);
    ASSERT_TRUE(survivor) << "a handle keeps its record after the workspace is gone";
    EXPECT_EQ(vxGetM(survivor.get()), 3u);
    survivor.reset();
    in::destroyWorkspace(nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(Workspace, AssigningTheHeldRecordToItselfKeepsTheValue) {
    TempWorkspace t;
    vx::ArrayPtr v(vxCreateDoubleScalar(9), false);
    inAssignInDesiredWS(v.get(), "x", t.ws);
    vx::ArrayPtr held = inGetValueFromWorkspace(t.ws, "x");
    inAssignInDesiredWS(held.get(), "x", t.ws);
    EXPECT_EQ(vxGetScalar(inGetValueFromWorkspace(t.ws, "x").get()), 9.0);
}

TEST(Workspace, AllocationFailuresReportOutOfMemoryAndLeaveNothing) {
    vx::ArrayPtr v(vxCreateDoubleScalar(3), false);
    std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
        inWorkSpace_tag* ws = nullptr;
        try {
            ws = in::createWorkspace("failing");
            inAssignInDesiredWS(v.get(), "a", ws);
            inAssignInDesiredWS(v.get(), "a", ws); // replacing needs a new copy too
            EXPECT_FALSE(ut::fault::fired());
        } catch (fl::except::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
        in::destroyWorkspace(ws);
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
