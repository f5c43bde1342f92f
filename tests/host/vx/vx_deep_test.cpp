// Host arrays nested far deeper than a call stack could follow: building, deep copies,
// unsharing and destruction walk the levels with work lists of their own.
#include "support/fault_injection.hpp"
#include "support/sanitizers.hpp"
#include "support/vx_fault_fixture.hpp"
#include "support/vx_testing.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// The sanitizer's shadow memory triples each level's cost.
constexpr std::size_t kDeep = PXU_TEST_ASAN ? 200000 : 1000000;

char const* const kField[] = {"a"};

// depth levels around the scalar 7, built from the inside out: even levels 1x1 cells, odd
// levels 1x1 structures with the field a, and every tenth level has a text beside its element
// (a second cell slot, or a second field b).
vxArray* nest(std::size_t depth) {
    char const* const two[] = {"a", "b"};
    vxArray* value = vxCreateDoubleScalar(7);
    for (std::size_t level = depth; level > 0; --level) {
        bool const cell = level % 2 == 0;
        bool const wide = level % 10 == 0;
        vxArray* holder = cell ? vxCreateCellMatrix(1, wide ? 2 : 1)
                               : vxCreateStructMatrix(1, 1, wide ? 2 : 1, wide ? two : kField);
        if (cell) {
            vxSetCell(holder, 0, value);
            if (wide) {
                vxSetCell(holder, 1, vxCreateString("side"));
            }
        } else {
            vxSetField(holder, 0, "a", value);
            if (wide) {
                vxSetField(holder, 0, "b", vxCreateString("side"));
            }
        }
        value = holder;
    }
    return value;
}

// The element one level below a (slot 0 or field a), as const as a.
template <class Array> Array* below(Array* a) {
    return vxGetClassID(a) == vxCellClass ? vxGetCell(a, 0) : vxGetField(a, 0, "a");
}

// Walks a and b level by level: same classes, shapes and scalar; returns the depth, or stops
// at the first difference with a failure. mustOwn: no level of b shares its data with a.
std::size_t compareLevels(vxArray const* a, vxArray const* b, bool mustOwn) {
    std::size_t depth = 0;
    while (a != nullptr && b != nullptr && vxGetClassID(a) != vxDoubleClass) {
        if (vxGetClassID(a) != vxGetClassID(b) ||
            a->get_number_of_elements() != b->get_number_of_elements() ||
            (mustOwn && (vxGetData(a) == vxGetData(b) || vxIsDataShared(b))) ||
            (depth > 0 && vxGetArrayKind(b) != vxKindElement)) {
            ADD_FAILURE() << "the levels part at depth " << depth;
            return depth;
        }
        a = below(a);
        b = below(b);
        ++depth;
    }
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    if (a != nullptr && b != nullptr) {
        EXPECT_EQ(vxGetScalar(a), vxGetScalar(b));
    }
    return depth;
}

vxArray* innermost(vxArray* a) {
    while (vxGetClassID(a) != vxDoubleClass) {
        a = below(a);
    }
    return a;
}

TEST(VxDeep, MillionLevelsBuildCopyUnshareAndDestroyCompletely) {
    ArrayLeakCheck const leaks;
    // Each new holder is held by nothing when its value goes in, so no level walks the levels
    // below it.
    vxArray* const value = nest(kDeep);
    vxArray* bottom = value;
    std::size_t depth = 1;
    while (vxGetClassID(below(bottom)) != vxDoubleClass) {
        EXPECT_EQ(vxGetArrayKind(bottom), depth == 1 ? vxKindTemporary : vxKindElement);
        bottom = below(bottom);
        ++depth;
    }
    EXPECT_EQ(depth, kDeep);
    // The innermost holder is held, so putting the whole value there is refused after a walk
    // of every level.
    EXPECT_EQ(pxu::testing::hostErrorId([&] {
                  if (vxGetClassID(bottom) == vxCellClass) {
                      vxSetCell(bottom, 0, value);
                  } else {
                      vxSetField(bottom, 0, "a", value);
                  }
              }),
              "korva:vx:InvalidArgument");

    // A deep copy owns every level; a change at the bottom stays in the copy.
    vxArray* const copy = vxCreateDeepCopy(value);
    EXPECT_EQ(compareLevels(value, copy, true), kDeep);
    vxGetPr(innermost(copy))[0] = 8;
    EXPECT_EQ(vxGetScalar(innermost(value)), 7.0);
    EXPECT_EQ(vxGetScalar(innermost(copy)), 8.0);

    // Unsharing a shared-data copy all the way down gives it storage of its own at every level.
    vxArray* const shared = vxCreateSharedDataCopy(value);
    EXPECT_TRUE(vxIsDataShared(shared));
    EXPECT_EQ(vxUnshareArray(shared, 0), 0);
    EXPECT_EQ(compareLevels(value, shared, true), kDeep);

    // The copies outlive the original.
    vxDestroyArray(value);
    EXPECT_EQ(vxGetScalar(innermost(shared)), 7.0);
    vxDestroyArray(shared);
    vxDestroyArray(copy);
    EXPECT_TRUE(leaks.unchanged());
}

using VxDeepFault = pxu::testing::VxFault;

TEST_F(VxDeepFault, CopiesThatFailHalfWayLeaveNothingAndTheSourceWhole) {
    // Deep enough that a failure can strike inside the work list as well as at every level.
    vxArray* const value = nest(40);
    struct Case {
        char const* what;
        bool unshare; // unshare a shared-data copy in place instead of copying
    };
    Case const cases[] = {{"vxCreateDeepCopy", false}, {"vxUnshareArray level 0", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            vxArray* result = nullptr;
            if (c.unshare) {
                result = vxCreateSharedDataCopy(value);
                if (result == nullptr) {
                    return;
                }
                int const rc = withCxxFailures([&] { return vxUnshareArray(result, 0); });
                EXPECT_EQ(rc != 0, ut::fault::fired());
                if (rc == 0) {
                    EXPECT_EQ(compareLevels(value, result, true), 40u);
                }
            } else {
                try {
                    result = withCxxFailures([&] { return vxCreateDeepCopy(value); });
                } catch (std::bad_alloc const&) {
                    EXPECT_TRUE(ut::fault::fired());
                    return;
                }
                EXPECT_FALSE(ut::fault::fired());
                EXPECT_EQ(compareLevels(value, result, true), 40u);
            }
            // The source is whole whatever happened to the copy.
            EXPECT_EQ(vxGetScalar(innermost(value)), 7.0);
            vxDestroyArray(result);
        });
        EXPECT_GT(failures, 40u);
    }
    vxDestroyArray(value);
}

} // namespace
