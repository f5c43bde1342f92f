// Host array scopes: local arrays of a host call are reclaimed when the call ends.
#include "support/vx_testing.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::hostErrorId;

TEST(VxScope, OutsideAHostCallArraysAreKept) {
    EXPECT_FALSE(vx::inHostCall());
    vxArray* a = vxCreateDoubleScalar(1);
    EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
    vxSetArrayScope(a, vxScopeLocal); // nothing to reclaim it: stays kept
    EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
    vxDestroyArray(a);
    vxSetArrayScope(nullptr, vxScopeLocal);
}

TEST(VxScope, TheCallReclaimsWhatIsStillLocal) {
    ArrayLeakCheck const leaks;
    vxArray* handedOver = nullptr;
    vx::ArrayPtr counted;
    {
        vx::HostCallScope call;
        EXPECT_TRUE(vx::inHostCall());
        vxArray* temp = vxCreateDoubleMatrix(2, 2, vxReal);
        EXPECT_EQ(vxGetArrayScope(temp), vxScopeLocal);
        handedOver = vxCreateString("kept");
        vxArray* cell = vxCreateCellMatrix(1, 1);
        vxArray* element = vxCreateDoubleScalar(3);
        vxArray* shared = vxCreateSharedDataCopy(temp);
        vxArray* notListed = vxCreateSharedCopyNotOnArrayList(temp);
        vxArray* destroyedEarly = vxCreateDoubleScalar(4);
        counted = vx::ArrayPtr(vxCreateDoubleScalar(5));
        EXPECT_EQ(vxGetArrayScope(shared), vxScopeLocal);
        EXPECT_EQ(vxGetArrayScope(notListed), vxScopeKept);
        EXPECT_EQ(call.localArrayCount(), 7u);

        vxSetArrayScope(handedOver, vxScopeKept);
        vxSetCell(cell, 0, element); // the cell owns it now
        EXPECT_EQ(vxGetArrayScope(element), vxScopeKept);
        vxSetArrayScope(element, vxScopeLocal); // a held element never becomes local
        EXPECT_EQ(vxGetArrayScope(element), vxScopeKept);
        vxDestroyArray(destroyedEarly);
        vxDestroyArray(notListed);
        EXPECT_EQ(call.localArrayCount(), 4u); // temp, cell, shared, counted
    }
    EXPECT_FALSE(vx::inHostCall());
    EXPECT_EQ(vxArrayToStdString(handedOver), "kept");
    ASSERT_TRUE(counted); // a counted handle keeps its array alive past the call
    EXPECT_EQ(vxGetScalar(counted.get()), 5.0);
    EXPECT_EQ(vxGetArrayScope(counted.get()), vxScopeKept);
    counted.reset();
    vxDestroyArray(handedOver);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxScope, NestedCallsReclaimTheirOwnArrays) {
    ArrayLeakCheck const leaks;
    {
        vx::HostCallScope outer;
        vxArray* outerArray = vxCreateDoubleScalar(1);
        vxArray* moved = nullptr;
        {
            vx::HostCallScope inner;
            vxCreateDoubleScalar(2); // left for the call to reclaim
            moved = vxCreateDoubleScalar(3);
            EXPECT_EQ(inner.localArrayCount(), 2u);
            EXPECT_EQ(outer.localArrayCount(), 1u);
            // An array already local stays with its call.
            vxSetArrayScope(outerArray, vxScopeLocal);
            EXPECT_EQ(inner.localArrayCount(), 2u);
            vxSetArrayScope(moved, vxScopeKept);
        }
        EXPECT_EQ(vxGetScalar(outerArray), 1.0);
        EXPECT_EQ(outer.localArrayCount(), 1u);
        vxSetArrayScope(moved, vxScopeLocal); // the outer call takes it
        EXPECT_EQ(outer.localArrayCount(), 2u);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxScope, AnErrorThatEndsTheCallReclaimsItsArrays) {
    ArrayLeakCheck const leaks;
    struct Case {
        char const* what;
        void (*raise)();
        char const* id;
    };
    Case const cases[] = {
        {"outputs", &matrix::detail::error_maxlhs, "korva:vx:TooManyOutputs"},
        {"inputs", &matrix::detail::error_maxrhs, "korva:vx:TooManyInputs"},
        {"too few", &matrix::detail::error_minrhs, "korva:vx:NotEnoughInputs"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const id = hostErrorId([&] {
            vx::HostCallScope call;
            vxCreateCellMatrix(2, 2);
            vxCreateString("partial result");
            c.raise();
        });
        EXPECT_EQ(id, c.id);
        EXPECT_TRUE(leaks.unchanged());
    }
    // Any exception ends the call the same way.
    EXPECT_THROW(
        {
            vx::HostCallScope call;
            vxCreateDoubleScalar(1);
            throw std::runtime_error("native failure");
        },
        std::runtime_error);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxScope, KindWordsMarkWhoOwnsTheRecord) {
    vx::HostCallScope call;
    vxArray* a = vxCreateDoubleScalar(1);
    EXPECT_EQ(vxGetArrayKind(a), vxKindTemporary);
    // A workspace that keeps the array marks it; it leaves local scope with that.
    vxSetArrayKind(a, vxKindVariable);
    EXPECT_EQ(vxGetArrayKind(a), vxKindVariable);
    EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
    vxSetArrayScope(a, vxScopeLocal);
    EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
    vxSetArrayKind(a, vxKindTemporary); // handed out again
    vxSetArrayScope(a, vxScopeLocal);
    EXPECT_EQ(vxGetArrayScope(a), vxScopeLocal);
    EXPECT_EQ(vxGetArrayKind(nullptr), 0u);
}

} // namespace
