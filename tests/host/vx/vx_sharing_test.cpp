// Host array sharing: shared-data copies really share, unsharing really separates, deep copies.
#include "support/vx_testing.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;

vxArray* row(std::vector<double> const& values) {
    vxArray* a = vxCreateDoubleMatrix(1, values.size(), vxReal);
    for (std::size_t i = 0; i < values.size(); ++i) {
        vxGetPr(a)[i] = values[i];
    }
    return a;
}

// Calls f on a and every array below it.
void walk(vxArray* a, std::function<void(vxArray*)> const& f) {
    if (a == nullptr) {
        return;
    }
    f(a);
    vxClassID const c = vxGetClassID(a);
    if (c == vxCellClass || c == vxStructClass || c == vxObjectClass) {
        std::size_t const fields =
            c == vxCellClass ? 1 : static_cast<std::size_t>(a->get_number_of_struct_fields());
        auto** slots = static_cast<vxArray**>(vxGetData(a));
        for (std::size_t i = 0; i < a->get_number_of_elements() * fields; ++i) {
            walk(slots[i], f);
        }
    }
}

// A structure holding a cell (a row and a nested structure) and a text.
vxArray* nested() {
    char const* names[] = {"c", "t"};
    char const* inner[] = {"v"};
    vxArray* s = vxCreateStructMatrix(1, 1, 2, names);
    vxArray* c = vxCreateCellMatrix(1, 2);
    vxSetCell(c, 0, row({1, 2, 3}));
    vxArray* n = vxCreateStructMatrix(1, 1, 1, inner);
    vxSetField(n, 0, "v", row({4}));
    vxSetCell(c, 1, n);
    vxSetField(s, 0, "c", c);
    vxSetField(s, 0, "t", vxCreateString("text"));
    return s;
}

TEST(VxSharing, SharedDataCopiesShareOneBlock) {
    ArrayLeakCheck const leaks;
    vxArray* a = row({1, 2, 3});
    std::size_t const blocks = vx::liveDataBlockCount();
    vxArray* b = vxCreateSharedDataCopy(a);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(vx::liveDataBlockCount(), blocks); // a record more, no block more
    EXPECT_EQ(vxGetPr(a), vxGetPr(b));
    EXPECT_TRUE(vxIsDataShared(a));
    EXPECT_TRUE(vxIsDataShared(b));
    vxGetPr(a)[1] = 20; // a write through the data pointer is seen by the sharer
    EXPECT_EQ(vxGetPr(b)[1], 20.0);

    // Unsharing separates: same values, own storage.
    EXPECT_EQ(vxUnshareArray(b, 0), 0);
    EXPECT_EQ(vx::liveDataBlockCount(), blocks + 1);
    EXPECT_NE(vxGetPr(a), vxGetPr(b));
    EXPECT_FALSE(vxIsDataShared(a));
    EXPECT_EQ(vxGetPr(b)[1], 20.0);
    vxGetPr(b)[0] = -1;
    EXPECT_EQ(vxGetPr(a)[0], 1.0);

    // Destroying one sharer leaves the other whole.
    vxArray* c = vxCreateSharedDataCopy(a);
    vxDestroyArray(a);
    EXPECT_FALSE(vxIsDataShared(c));
    EXPECT_EQ(vxGetPr(c)[1], 20.0);
    vxDestroyArray(c);
    vxDestroyArray(b);
    EXPECT_EQ(vxCreateSharedDataCopy(nullptr), nullptr);
    EXPECT_EQ(vxCreateSharedCopyNotOnArrayList(nullptr), nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxSharing, ElementWritesCopyTheContainerFirst) {
    ArrayLeakCheck const leaks;
    vxArray* s = nested();
    vxArray* copy = vxCreateSharedDataCopy(s);
    vxSetField(copy, 0, "t", vxCreateString("changed"));
    EXPECT_EQ(vxArrayToStdString(vxGetField(s, 0, "t")), "text");
    EXPECT_EQ(vxArrayToStdString(vxGetField(copy, 0, "t")), "changed");
    // The untouched field still shares its data with the original.
    EXPECT_TRUE(vxIsDataShared(vxGetField(copy, 0, "c")));
    EXPECT_NE(vxGetField(copy, 0, "c"), vxGetField(s, 0, "c"));

    vxArray* other = vxCreateSharedDataCopy(s);
    EXPECT_EQ(vxAddField(other, "added"), 2);
    EXPECT_EQ(s->get_number_of_struct_fields(), 2);
    EXPECT_EQ(other->get_number_of_struct_fields(), 3);
    EXPECT_EQ(vxArrayToStdString(vxGetField(other, 0, "t")), "text");

    vxArray* cell = vxCreateCellMatrix(1, 1);
    vxSetCell(cell, 0, row({1}));
    vxArray* cellCopy = vxCreateSharedCopyNotOnArrayList(cell);
    vxSetCell(cellCopy, 0, nullptr);
    EXPECT_NE(vxGetCell(cell, 0), nullptr);
    for (vxArray* a : {cellCopy, cell, other, copy, s}) {
        vxDestroyArray(a);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxSharing, DeepCopiesAreIndependentAtEveryLevel) {
    ArrayLeakCheck const leaks;
    vxArray* s = nested();
    for (auto copyOf : {&vxCreateDeepCopy, &vxDuplicateArray}) {
        vxArray* d = copyOf(s);
        walk(d, [](vxArray* a) { EXPECT_FALSE(vxIsDataShared(a)); });
        vxArray* innerRow = vxGetField(vxGetCell(vxGetField(d, 0, "c"), 1), 0, "v");
        ASSERT_NE(innerRow, nullptr);
        vxGetPr(innerRow)[0] = 40;
        vxGetPr(vxGetCell(vxGetField(d, 0, "c"), 0))[2] = 30;
        EXPECT_EQ(vxGetScalar(vxGetField(vxGetCell(vxGetField(s, 0, "c"), 1), 0, "v")), 4.0);
        EXPECT_EQ(vxGetPr(vxGetCell(vxGetField(s, 0, "c"), 0))[2], 3.0);
        EXPECT_EQ(vxArrayToStdString(vxGetField(d, 0, "t")), "text");
        vxDestroyArray(d);
    }
    // The copy outlives the original.
    vxArray* d = vxCreateDeepCopy(s);
    vxDestroyArray(s);
    EXPECT_EQ(vxGetPr(vxGetCell(vxGetField(d, 0, "c"), 0))[1], 2.0);
    vxDestroyArray(d);
    EXPECT_EQ(vxCreateDeepCopy(nullptr), nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxSharing, UnshareLevelsSeparateWhatTheySay) {
    ArrayLeakCheck const leaks;
    vxArray* s = nested();
    // Shallow: own slots, elements still share their data.
    vxArray* shallow = vxCreateSharedDataCopy(s);
    EXPECT_EQ(vxUnshareShallowEx(shallow), shallow);
    EXPECT_FALSE(vxIsDataShared(shallow));
    EXPECT_NE(vxGetData(shallow), vxGetData(s));
    EXPECT_TRUE(vxIsDataShared(vxGetField(shallow, 0, "c")));
    EXPECT_EQ(vxGetData(vxGetField(shallow, 0, "t")), vxGetData(vxGetField(s, 0, "t")));
    // Level 1 is shallow too; level 0 goes all the way down.
    vxArray* one = vxCreateSharedDataCopy(s);
    EXPECT_EQ(vxUnshareArray(one, 1), 0);
    EXPECT_TRUE(vxIsDataShared(vxGetField(one, 0, "c")));
    EXPECT_EQ(vxUnshareArray(one, 0), 0);
    walk(one, [](vxArray* a) { EXPECT_FALSE(vxIsDataShared(a)); });
    EXPECT_EQ(vxUnshareArray(nullptr, 0), 0);
    for (vxArray* a : {one, shallow, s}) {
        vxDestroyArray(a);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxSharing, UnshareExTakesTheReferenceAndCopiesOnlyWhenOthersHoldTheRecord) {
    ArrayLeakCheck const leaks;
    // Sole reference: unshared in place, the same record comes back.
    vxArray* a = row({1, 2});
    vxArray* sharer = vxCreateSharedDataCopy(a);
    vxArray* same = vxUnshareEx(a);
    EXPECT_EQ(same, a);
    EXPECT_FALSE(vxIsDataShared(same));
    EXPECT_NE(vxGetPr(same), vxGetPr(sharer));
    // Another reference holds the record: a private copy comes back, the reference is dropped.
    vx::ArrayPtr keep(same);
    EXPECT_EQ(vxGetReferenceCount(same), 2u);
    vxArray* copy = vxUnshareEx(same);
    EXPECT_NE(copy, same);
    EXPECT_EQ(vxGetReferenceCount(same), 1u);
    EXPECT_EQ(vxGetPr(copy)[1], 2.0);
    keep.reset();
    vxDestroyArray(copy);
    vxDestroyArray(sharer);
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
