// Host arrays under allocation failure: every creator, copy and write fails cleanly.
#include "support/fault_injection.hpp"
#include "support/vx_fault_fixture.hpp"
#include "support/vx_testing.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace {

using pxu::testing::forEachAllocationFailure;
using pxu::testing::RecordingObject;
using pxu::testing::VxFault;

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
            vxArray* a = pxu::testing::withCxxFailures([&] { return copy(source); });
            EXPECT_EQ(a == nullptr, ut::fault::fired());
            vxDestroyArray(a);
        });
        EXPECT_GT(failures, 0u);
    }
    std::size_t const failures = forEachAllocationFailure([] {
        matrix::unique_vxarray_ptr cell =
            pxu::testing::withCxxFailures([] { return matrix::detail::create_cell(2, 2); });
        EXPECT_EQ(cell == nullptr, ut::fault::fired());
    });
    EXPECT_GT(failures, 0u);
    vxDestroyArray(source);
}

// A write to a fresh shared copy of source, run under every allocation failure.
struct SharedCopyWrite {
    char const* what;
    vxArray const* source;
    // Writes to copy and may throw std::bad_alloc; sets copy to null when it hands the copy on.
    std::function<void(vxArray*& copy)> write;
    // Runs after the write (failed: it threw std::bad_alloc); copy as the write left it.
    std::function<void(vxArray const* copy, bool failed)> check;
};

// The copy is taken first (nothing to do when that fails); a std::bad_alloc out of the write
// must come from an injected failure. The copy is destroyed at the end unless handed on.
void expectCleanWrite(SharedCopyWrite const& w) {
    std::size_t const failures = forEachAllocationFailure([&] {
        vxArray* copy = vxCreateSharedCopyNotOnArrayList(w.source);
        if (copy == nullptr) {
            return;
        }
        bool failed = false;
        try {
            w.write(copy);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            failed = true;
        }
        if (w.check) {
            w.check(copy, failed);
        }
        vxDestroyArray(copy);
    });
    EXPECT_GT(failures, 0u);
}

// Unsharing in place reports failure by its result, never by throwing, and keeps the value.
SharedCopyWrite unshareInPlace(char const* what, vxArray const* source, int level) {
    return {what, source,
            [level](vxArray*& copy) {
                int rc = 0;
                EXPECT_NO_THROW(rc = vxUnshareArray(copy, level));
                EXPECT_EQ(rc != 0, ut::fault::fired());
            },
            [](vxArray const* copy, bool) {
                EXPECT_EQ(vxArrayToStdString(vxGetCell(vxGetField(copy, 0, "c"), 1)), "text");
            }};
}

TEST_F(VxFault, FailedWritesLeaveContainerAndValueAsTheyWere) {
    vxArray* source = nested();
    vxArray* row = vxCreateDoubleMatrix(1, 4, vxComplex);
    SharedCopyWrite const writes[] = {
        {"copy on write of a shared container fails: the value stays the caller's", source,
         [](vxArray*& copy) {
             vxArray* const value = vxCreateDoubleScalar(9);
             try {
                 vxSetField(copy, 0, "s", value);
             } catch (std::bad_alloc const&) {
                 vxDestroyArray(value);
                 throw;
             }
             EXPECT_EQ(vxGetScalar(vxGetField(copy, 0, "s")), 9.0);
         },
         [&](vxArray const* copy, bool failed) {
             if (failed) {
                 EXPECT_TRUE(vxIsSparse(vxGetField(copy, 0, "s")));
             }
             EXPECT_TRUE(vxIsSparse(vxGetField(source, 0, "s")));
         }},
        {"adding a field to a shared structure", source,
         [](vxArray*& copy) { EXPECT_EQ(vxAddField(copy, "extra"), 2); },
         [&](vxArray const* copy, bool) {
             EXPECT_EQ(source->get_number_of_struct_fields(), 2);
             EXPECT_NE(vxGetField(copy, 0, "c"), nullptr);
         }},
        unshareInPlace("unsharing in place, level 0", source, 0),
        unshareInPlace("unsharing in place, level 1", source, 1),
        {"vxUnshareEx releases the reference it took also when it fails", source,
         [](vxArray*& copy) {
             vxArray* own = vxUnshareEx(std::exchange(copy, nullptr));
             EXPECT_FALSE(vxIsDataShared(own));
             vxDestroyArray(own);
         },
         nullptr},
        {"vxSetData on shared data gets storage of its own or fails with nothing changed", row,
         [](vxArray*& copy) {
             void* data = vxCallocEx(4, sizeof(double));
             if (data == nullptr) {
                 return;
             }
             try {
                 vxSetData(copy, data);
             } catch (std::bad_alloc const&) {
                 utFree(data);
                 throw;
             }
             EXPECT_EQ(vxGetData(copy), data);
         },
         nullptr},
    };
    for (SharedCopyWrite const& w : writes) {
        SCOPED_TRACE(w.what);
        expectCleanWrite(w);
    }
    vxDestroyArray(row);
    vxDestroyArray(source);
}

} // namespace
