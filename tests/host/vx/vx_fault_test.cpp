// Host arrays under allocation failure: every creator, copy and write fails cleanly.
#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

namespace {

using pxu::testing::forEachAllocationFailure;
using pxu::testing::RecordingObject;

class VxFault : public ::testing::Test {
protected:
    void SetUp() override {
        pxu::testing::registerLiveCounter("host array data blocks", &vx::liveDataBlockCount);
    }
    void TearDown() override { ut::fault::disarm(); }
};

// A structure holding a cell with a row and a text, and a sparse matrix.
vxArray* nested() {
    char const* names[] = {"c", "s"};
    vxArray* s = vxCreateStructMatrix(1, 1, 2, names);
    vxArray* c = vxCreateCellMatrix(1, 2);
    vxSetCell(c, 0, vxCreateDoubleMatrix(1, 3, vxComplex));
    vxSetCell(c, 1, vxCreateString("text"));
    vxSetField(s, 0, "c", c);
    vxSetField(s, 0, "s", vxCreateSparse(4, 4, 3, vxReal));
    return s;
}

// make either returns an array (when no failure fired) or throws std::bad_alloc (when one
// did); either way nothing is left behind.
void expectCleanCreation(std::function<vxArray*()> const& make) {
    std::size_t const failures = forEachAllocationFailure([&] {
        vxArray* a = nullptr;
        try {
            a = make();
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            return;
        }
        EXPECT_FALSE(ut::fault::fired());
        EXPECT_NE(a, nullptr);
        vxDestroyArray(a);
    });
    EXPECT_GT(failures, 0u);
}

TEST_F(VxFault, EveryCreatorThrowsBadAllocAndLeavesNothing) {
    char const* names[] = {"alpha", "beta", "gamma"};
    std::size_t const dims3[] = {2, 3, 4};
    std::size_t const dims11[] = {1, 1};
    vxArray* source = nested();
    auto* object = new RecordingObject;
    struct Case {
        char const* what;
        std::function<vxArray*()> make;
    };
    std::vector<Case> const cases = {
        {"vxCreateDoubleScalar", [] { return vxCreateDoubleScalar(1); }},
        {"vxCreateDoubleMatrix", [] { return vxCreateDoubleMatrix(2, 3, vxComplex); }},
        {"vxCreateNumericMatrix", [] { return vxCreateNumericMatrix(2, 3, vxInt8Class, vxReal); }},
        {"vxCreateNumericArray",
         [&] { return vxCreateNumericArray(3, dims3, vxSingleClass, vxComplex); }},
        {"vxCreateLogicalScalar", [] { return vxCreateLogicalScalar(true); }},
        {"vxCreateLogicalMatrix", [] { return vxCreateLogicalMatrix(3, 3); }},
        {"vxCreateString", [] { return vxCreateString("h\xC3\xA9llo \xF0\x9F\x98\x80"); }},
        {"vxCreateString_UTF16", [] { return vxCreateString_UTF16(L"wide"); }},
        {"vxCreateStructMatrix", [&] { return vxCreateStructMatrix(2, 2, 3, names); }},
        {"vxCreateStructArray", [&] { return vxCreateStructArray(3, dims3, 3, names); }},
        {"vxCreateCellMatrix", [] { return vxCreateCellMatrix(2, 2); }},
        {"vxCreateCellArray", [&] { return vxCreateCellArray(3, dims3); }},
        {"vxCreateSparse", [] { return vxCreateSparse(5, 6, 4, vxComplex); }},
        {"vxCreateSparseLogicalMatrix", [] { return vxCreateSparseLogicalMatrix(5, 6, 4); }},
        {"vxCreateEmptyCopy", [&] { return vxCreateEmptyCopy(source); }},
        {"vxFastZeros", [] { return vxFastZeros(1, 3, 3); }},
        {"vxCreateFunctionHandle", [] { return vxCreateFunctionHandle("sin"); }},
        {"vxCreateOpaqueArray", [&] { return vxCreateOpaqueArray(2, dims11, object); }},
        {"vxCreateObjectArray",
         [&] { return vxCreateObjectArray("pkg.Thing", 2, dims11, 3, names); }},
        {"matrix::create", [] { return matrix::to_korva(matrix::create(L"x\0y", 3)); }},
        {"vxCreateDeepCopy", [&] { return vxCreateDeepCopy(source); }},
        {"vxDuplicateArray", [&] { return vxDuplicateArray(source); }},
        {"vxGetPropertyShared",
         [&] {
             vxArray* o = vxCreateObjectArray("pkg.Thing", 2, dims11, 3, names);
             try {
                 vxSetPropertyShared(o, 0, "beta", source);
                 vxArray* p = vxGetPropertyShared(o, 0, "beta");
                 vxDestroyArray(o);
                 return p;
             } catch (...) {
                 vxDestroyArray(o);
                 throw;
             }
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        expectCleanCreation(c.make);
    }
    vxDestroyArray(source);
    object->release();
    EXPECT_EQ(RecordingObject::live, 0);
}

TEST_F(VxFault, SharedCopiesComeBackNull) {
    vxArray* source = nested();
    for (auto copy : {&vxCreateSharedDataCopy, &vxCreateSharedCopyNotOnArrayList}) {
        std::size_t const failures = forEachAllocationFailure([&] {
            vxArray* a = copy(source);
            EXPECT_EQ(a == nullptr, ut::fault::fired());
            vxDestroyArray(a);
        });
        EXPECT_GT(failures, 0u);
    }
    std::size_t const failures = forEachAllocationFailure([] {
        matrix::unique_vxarray_ptr cell = matrix::detail::create_cell(2, 2);
        EXPECT_EQ(cell == nullptr, ut::fault::fired());
    });
    EXPECT_GT(failures, 0u);
    vxDestroyArray(source);
}

TEST_F(VxFault, FailedWritesLeaveContainerAndValueAsTheyWere) {
    vxArray* source = nested();
    // Copy on write of a shared container fails: the value stays the caller's.
    std::size_t failures = forEachAllocationFailure([&] {
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(source);
        if (copy == nullptr) {
            return;
        }
        vxArray* value = nullptr;
        try {
            value = vxCreateDoubleScalar(9);
            vxSetField(copy, 0, "s", value);
            value = nullptr;
            EXPECT_EQ(vxGetScalar(vxGetField(copy, 0, "s")), 9.0);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(vxIsSparse(vxGetField(copy, 0, "s")));
        }
        EXPECT_TRUE(vxIsSparse(vxGetField(source, 0, "s")));
        vxDestroyArray(value);
        vxDestroyArray(copy);
    });
    EXPECT_GT(failures, 0u);

    // Adding a field to a shared structure.
    failures = forEachAllocationFailure([&] {
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(source);
        if (copy == nullptr) {
            return;
        }
        try {
            EXPECT_EQ(vxAddField(copy, "extra"), 2);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
        EXPECT_EQ(source->get_number_of_struct_fields(), 2);
        EXPECT_NE(vxGetField(copy, 0, "c"), nullptr);
        vxDestroyArray(copy);
    });
    EXPECT_GT(failures, 0u);

    // Unsharing in place reports failure and keeps the value.
    for (int level : {0, 1}) {
        SCOPED_TRACE(level);
        failures = forEachAllocationFailure([&] {
            vxArray* copy = vxCreateSharedCopyNotOnArrayList(source);
            if (copy == nullptr) {
                return;
            }
            int const rc = vxUnshareArray(copy, level);
            EXPECT_EQ(rc != 0, ut::fault::fired());
            EXPECT_EQ(vxArrayToStdString(vxGetCell(vxGetField(copy, 0, "c"), 1)), "text");
            vxDestroyArray(copy);
        });
        EXPECT_GT(failures, 0u);
    }

    // vxUnshareEx releases the reference it took also when it fails.
    failures = forEachAllocationFailure([&] {
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(source);
        if (copy == nullptr) {
            return;
        }
        try {
            vxArray* own = vxUnshareEx(copy);
            EXPECT_FALSE(vxIsDataShared(own));
            vxDestroyArray(own);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);

    // vxSetData on shared data gets storage of its own or fails with nothing changed.
    vxArray* row = vxCreateDoubleMatrix(1, 4, vxComplex);
    failures = forEachAllocationFailure([&] {
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(row);
        void* data = vxCallocEx(4, sizeof(double));
        if (copy == nullptr || data == nullptr) {
            vxDestroyArray(copy);
            utFree(data);
            return;
        }
        try {
            vxSetData(copy, data);
            EXPECT_EQ(vxGetData(copy), data);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            utFree(data);
        }
        vxDestroyArray(copy);
    });
    EXPECT_GT(failures, 0u);
    vxDestroyArray(row);
    vxDestroyArray(source);
}

} // namespace
