// Array helpers: guarded creators, unsharing, conversions to plain memory and text lists, host
// calls and the flushed print.
#include "px_utility/core_util/array_helpers.hpp"

#include "gui/gui_strings.hpp"
#include "in/in_workspace.hpp"
#include "kd/kd_dispatcher.hpp"
#include "pxsv/diagnostic.hpp"
#include "sv/io.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using pxu::VxArrayUtil;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::hostErrorId;

// Builds the vector from a pointer pair, the first extent and one past the last, so a 2-by-3-by-4
// array gives {2, 3, 4}. Comparing whole vectors therefore checks the number of dimensions as well
// as their sizes.
std::vector<std::size_t> dimsOf(vxArray const* a) {
    return {vxGetDimensions(a), vxGetDimensions(a) + vxGetNumberOfDimensions(a)};
}

// Reads the identifier of item 0 and does not release d: callers discard the diagnostic themselves
// after the comparison.
std::string firstId(pxsvDiagnosticImpl const* d) {
    return pxsvGetDiagnosticItemId(d, 0);
}

// ---- guarded creators

struct Creator {
    // Goes into SCOPED_TRACE, so a failed expectation inside a table loop tells which creator it
    // belongs to.
    char const* name;
    // One signature serves the whole table: creators that build from nothing ignore the source,
    // the copying ones read it. The result is a raw pointer the test must destroy.
    std::function<vxArray*(vxArray* source)> create; // source: a 2-by-2 double matrix
    vxClassID classId;
    std::vector<std::size_t> dims;
    bool complex;
};

// Two names, matching the field count 2 passed with them. Being at namespace scope, they can be
// used in lambdas that capture nothing.
char const* const kFields[] = {"alpha", "beta"};

// A creator that copies the source: a real 2-by-2 double matrix like it.
Creator copyOfSource(char const* name, std::function<vxArray*(vxArray* source)> copy) {
    // The expected shape and the real flag restate how both tests make their source,
    // vxCreateDoubleMatrix(2, 2, vxReal); change them together.
    return {name, std::move(copy), vxDoubleClass, {2, 2}, false};
}

// The table drives both the result test and the exhausted-memory test, so a new row is covered by
// both. Many rows use unequal extents, such as 2 by 3 or 1 by 4, so that swapped rows and columns
// show up.
std::vector<Creator> creators() {
    return {
        copyOfSource("SafeCopyMatrix", [](vxArray* s) { return VxArrayUtil::SafeCopyMatrix(s); }),
        copyOfSource("vxSafeCopyMatrix",
                     [](vxArray* s) { return VxArrayUtil::vxSafeCopyMatrix(s); }),
        copyOfSource("SafeCreateSharedCopy",
                     [](vxArray* s) { return VxArrayUtil::SafeCreateSharedCopy(s); }),
        copyOfSource("SafeDuplicateArray",
                     [](vxArray* s) { return VxArrayUtil::SafeDuplicateArray(s); }),
        {"SafeCreateCellArray",
         [](vxArray*) { return VxArrayUtil::SafeCreateCellArray(2, 3); },
         vxCellClass,
         {2, 3},
         false},
        {"SafeCreateDoubleMatrix",
         [](vxArray*) { return VxArrayUtil::SafeCreateDoubleMatrix(3, 1, vxComplex); },
         vxDoubleClass,
         {3, 1},
         true},
        {"SafeCreateScalarDouble",
         [](vxArray*) { return VxArrayUtil::SafeCreateScalarDouble(2.5); },
         vxDoubleClass,
         {1, 1},
         false},
        {"SafeCreateString",
         [](vxArray*) { return VxArrayUtil::SafeCreateString("abc"); },
         vxCharClass,
         {1, 3},
         false},
        {"SafeCreateStructMatrix (int)",
         [](vxArray*) { return VxArrayUtil::SafeCreateStructMatrix(1, 2, 2, kFields); },
         vxStructClass,
         {1, 2},
         false},
        {"SafeCreateStructMatrix (uint64)",
         [](vxArray*) {
             // The std::uint64_t arguments pick the 64-bit overload; plain int literals would call
             // the int one again. The extents are 2 by 1 here against 1 by 2 in the int row.
             return VxArrayUtil::SafeCreateStructMatrix(std::uint64_t{2}, std::uint64_t{1}, 2,
                                                        kFields);
         },
         vxStructClass,
         {2, 1},
         false},
        {"vxSafeCreateCellMatrix",
         [](vxArray*) { return vxSafeCreateCellMatrix(1, 4); },
         vxCellClass,
         {1, 4},
         false},
        {"vxSafeCreateEmptyCopy",
         [](vxArray* s) { return vxSafeCreateEmptyCopy(s); },
         vxDoubleClass,
         {0, 0},
         false},
        {"vxSafeCreateLogicalMatrix",
         [](vxArray*) { return vxSafeCreateLogicalMatrix(2, 2); },
         vxLogicalClass,
         {2, 2},
         false},
        {"vxSafeCreateLogicalScalar",
         [](vxArray*) { return vxSafeCreateLogicalScalar(true); },
         vxLogicalClass,
         {1, 1},
         false},
        {"vxSafeCreateNumericMatrix",
         [](vxArray*) { return vxSafeCreateNumericMatrix(2, 5, vxInt16Class, 7); },
         vxInt16Class,
         {2, 5},
         true},
        {"vxSafeCreateNumericArray",
         [](vxArray*) {
             // Three extents check that the dimension count is passed on; the two-dimensional rows
             // could not show that.
             int const dims[] = {2, 3, 4};
             return vxSafeCreateNumericArray(3, dims, vxUint8Class, 0);
         },
         vxUint8Class,
         {2, 3, 4},
         false},
        {"vxSafeCreateSparse",
         [](vxArray*) { return vxSafeCreateSparse(4, 3, 5, vxReal); },
         vxDoubleClass,
         {4, 3},
         false},
    };
}

// Every creator inside a host call: its result is kept (scope 0) and outlives the call.
TEST(GuardedCreators, ResultsAreTheCallersWithScopeZero) {
    // Made before a HostCallScope opens, so the source is not one of the local arrays counted
    // inside the calls below.
    matrix::unique_vxarray_ptr source(vxCreateDoubleMatrix(2, 2, vxReal));
    for (Creator const& c : creators()) {
        SCOPED_TRACE(c.name);
        // Declared outside the block because the array is inspected after the host call has ended;
        // those reads depend on the creator having detached it from the call.
        vxArray* a = nullptr;
        {
            vx::HostCallScope call;
            a = c.create(source.get());
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
            // Zero local arrays also means that the creator left no temporary of its own behind in
            // the call.
            EXPECT_EQ(call.localArrayCount(), 0u);
        }
        EXPECT_EQ(vxGetClassID(a), c.classId);
        EXPECT_EQ(dimsOf(a), c.dims);
        EXPECT_EQ(vxIsComplex(a), c.complex);
        vxDestroyArray(a);
    }
}

// A failing host allocation makes each creator return null and leave nothing behind.
TEST(GuardedCreators, ExhaustedMemoryGivesNullAndLeavesNothing) {
    // Created outside the failure loop, so the injected failures strike the creator and not the
    // test's own setup.
    matrix::unique_vxarray_ptr source(vxCreateDoubleMatrix(2, 2, vxReal));
    for (Creator const& c : creators()) {
        SCOPED_TRACE(c.name);
        std::size_t const runs = forEachAllocationFailure([&] {
            vxArray* a = c.create(source.get());
            // fired() tells whether a failure was injected in this run. Null is demanded exactly
            // then, so a creator that returns null without a failure is caught as well.
            if (ut::fault::fired()) {
                EXPECT_EQ(a, nullptr);
            } else {
                ASSERT_NE(a, nullptr);
            }
            // In failed runs a is null here, so this line relies on vxDestroyArray accepting null.
            vxDestroyArray(a);
        });
        // Guards against an empty loop: with zero runs, the expectations above would not have been
        // tried and the test would pass without proving anything.
        EXPECT_GT(runs, 0u);
    }
}

TEST(GuardedCreators, OversizedRequestsGiveNull) {
    // 2^30 still fits an int, but the products do not stay small: two such extents make 2^60
    // elements, which at 16 bytes for a complex double is 2^64 bytes, one more than a 64-bit size
    // can hold. Three extents make 2^90 elements. A size calculation that wrapped around could
    // take these for tiny requests.
    constexpr int kBig = 1 << 30;
    // Compared again at the end: a request refused halfway must also release whatever it had
    // already allocated.
    std::size_t const live = ut::fault::liveAllocations();
    int const dims[] = {kBig, kBig, kBig};
    EXPECT_EQ(vxSafeCreateNumericArray(3, dims, vxDoubleClass, 0), nullptr);
    EXPECT_EQ(VxArrayUtil::SafeCreateDoubleMatrix(kBig, kBig, vxComplex), nullptr);
    EXPECT_EQ(vxSafeCreateCellMatrix(kBig, kBig), nullptr);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
}

// A negative count would reach the host as a huge extent: it is refused.
TEST(GuardedCreators, NegativeCountsGiveNull) {
    std::size_t const arrays = vx::liveArrayCount();
    // The first extent is valid and the second is not, so a check that looks at the first alone
    // would let this through.
    int const dims[] = {2, -1};
    // The pairs are chosen so that testing the product of the extents is not enough: -1 by 0 and 0
    // by -5 multiply to 0, and -1 by -1 multiplies to 1. Other rows give a negative number of
    // dimensions, a null extent list with two dimensions, and a negative element count for a
    // sparse matrix.
    std::vector<std::function<vxArray*()>> const calls = {
        [] { return VxArrayUtil::SafeCreateCellArray(-1, 0); },
        [] { return VxArrayUtil::SafeCreateDoubleMatrix(0, -1, vxReal); },
        [] { return VxArrayUtil::SafeCreateStructMatrix(-1, 1, 2, kFields); },
        [] { return vxSafeCreateCellMatrix(0, -5); },
        [] { return vxSafeCreateLogicalMatrix(-2, 0); },
        [] { return vxSafeCreateNumericMatrix(-1, -1, vxDoubleClass, 0); },
        [&] { return vxSafeCreateNumericArray(2, dims, vxDoubleClass, 0); },
        [] { return vxSafeCreateNumericArray(-1, nullptr, vxDoubleClass, 0); },
        [] { return vxSafeCreateNumericArray(2, nullptr, vxDoubleClass, 0); },
        [] { return vxSafeCreateSparse(1, 1, -1, vxReal); },
        [] { return vxSafeCreate2DMatrix(-1, 0, 0); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        // The result is not kept, so an array returned by mistake would leak; the live count after
        // the loop shows that too.
        EXPECT_EQ(calls[i](), nullptr);
    }
    EXPECT_EQ(vx::liveArrayCount(), arrays);
}

// Host errors are not exhausted memory: they reach the caller.
TEST(GuardedCreators, HostErrorsPassThrough) {
    // A field name may not begin with a digit. The second call below fails for another reason: a
    // cell class is not a numeric class. Both must arrive as the host's error and not as the null
    // that stands for exhausted memory.
    char const* const bad[] = {"1bad"};
    EXPECT_EQ(hostErrorId([&] { VxArrayUtil::SafeCreateStructMatrix(1, 1, 1, bad); }),
              "korva:vx:InvalidArgument");
    EXPECT_EQ(hostErrorId([] { vxSafeCreateNumericMatrix(1, 1, vxCellClass, 0); }),
              "korva:vx:InvalidArgument");
}

TEST(GuardedCreators, ScalarsHoldTheirValues) {
    // -4.25 has an exact binary form, so comparing with == is sound here.
    matrix::unique_vxarray_ptr d(VxArrayUtil::SafeCreateScalarDouble(-4.25));
    EXPECT_EQ(vxGetScalar(d.get()), -4.25);
    matrix::unique_vxarray_ptr t(vxSafeCreateLogicalScalar(true));
    EXPECT_EQ(vxGetScalar(t.get()), 1.0);
    // The two bytes C3 A9 are one character in UTF-8. Getting the same bytes back shows that the
    // text survives the conversion in both directions beyond plain ASCII.
    matrix::unique_vxarray_ptr s(VxArrayUtil::SafeCreateString("h\xC3\xA9"));
    EXPECT_EQ(vxArrayToStdString(s.get()), "h\xC3\xA9");
}

// The third argument comes first in the host call: it selects complex data.
TEST(Create2DMatrix, ThirdArgumentIsTheComplexFlag) {
    struct Case {
        int rows, columns, complexFlag;
        bool complex;
    };
    // Any nonzero flag selects complex data, so -9 is accepted although a negative row or column
    // count is refused. Zero rows are valid too and give an empty 0-by-4 matrix.
    for (Case const c : {Case{2, 3, 0, false}, Case{2, 3, 1, true}, Case{0, 4, -9, true}}) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns) + " flag " +
                     std::to_string(c.complexFlag));
        // Declared before the array's owner, so the array is destroyed first and the host call
        // ends after it.
        vx::HostCallScope call;
        matrix::unique_vxarray_ptr a(vxSafeCreate2DMatrix(c.rows, c.columns, c.complexFlag));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(vxGetClassID(a.get()), vxDoubleClass);
        // The outer parentheses keep the commas of the braced list from splitting the macro's
        // arguments; the casts avoid a narrowing error from int inside the braces.
        EXPECT_EQ(dimsOf(a.get()),
                  (std::vector<std::size_t>{std::size_t(c.rows), std::size_t(c.columns)}));
        EXPECT_EQ(vxIsComplex(a.get()), c.complex);
        EXPECT_EQ(vxGetArrayScope(a.get()), vxScopeKept);
    }
}

// Unlike the creators in the table, this one lets std::bad_alloc out instead of returning null.
// Both paths are tied to fired(): success despite a failure and an exception without one each fail
// the test.
TEST(Create2DMatrix, ExhaustedMemoryIsNotCaught) {
    std::size_t const runs = forEachAllocationFailure([] {
        try {
            matrix::unique_vxarray_ptr a(vxSafeCreate2DMatrix(3, 3, 0));
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(runs, 0u);
}

// ---- unsharing

// A 1-by-4 double row 1, 2, 3, 4.
matrix::unique_vxarray_ptr row() {
    // Element i holds i + 1, so the later checks can be read off the index: element 3 is 4.0,
    // element 2 is 3.0.
    matrix::unique_vxarray_ptr a(vxCreateDoubleMatrix(1, 4, vxReal));
    for (int i = 0; i < 4; ++i) {
        vxGetPr(a.get())[i] = i + 1;
    }
    return a;
}

TEST(Unsharing, ShallowUnshareGivesTheArrayItsOwnData) {
    matrix::unique_vxarray_ptr a = row();
    matrix::unique_vxarray_ptr copy(vxCreateSharedDataCopy(a.get()));
    // A precondition of the test: if the two arrays did not share data, unsharing would have
    // nothing to do and the checks below would prove nothing.
    ASSERT_TRUE(vxIsDataShared(a.get()));
    // The array is changed in place and the same pointer comes back. It is still owned by copy and
    // must not be given to a second owner.
    EXPECT_EQ(vxSafeUnshareShallow(copy.get()), copy.get());
    EXPECT_FALSE(vxIsDataShared(a.get()));
    EXPECT_NE(vxGetPr(copy.get()), vxGetPr(a.get()));
    EXPECT_EQ(vxGetPr(copy.get())[3], 4.0);
}

TEST(Unsharing, ShallowUnshareUnderExhaustedMemoryGivesNull) {
    matrix::unique_vxarray_ptr a = row();
    std::size_t const runs = forEachAllocationFailure([&] {
        matrix::unique_vxarray_ptr copy(vxCreateSharedDataCopy(a.get()));
        if (copy == nullptr) {
            return; // the failure hit the test's own copy
        }
        // The result is either null or the pointer copy already owns, so it is held raw and not
        // destroyed here.
        vxArray* result = vxSafeUnshareShallow(copy.get());
        if (result == nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(vxIsDataShared(copy.get())); // unchanged, still the caller's
        } else {
            EXPECT_FALSE(vxIsDataShared(copy.get()));
        }
        // Checked on both paths: the values must be readable and unchanged whether or not the
        // unsharing succeeded.
        EXPECT_EQ(vxGetPr(copy.get())[0], 1.0);
    });
    EXPECT_GT(runs, 0u);
}

TEST(Unsharing, UnshareArrayReportsExhaustedMemoryAsDiagnostic) {
    matrix::unique_vxarray_ptr a = row();
    std::size_t const runs = forEachAllocationFailure([&] {
        matrix::unique_vxarray_ptr copy(vxCreateSharedDataCopy(a.get()));
        if (copy == nullptr) {
            return; // the failure hit the test's own copy
        }
        // Null means success here, the opposite of vxSafeUnshareShallow, where null means failure.
        // A returned diagnostic belongs to the caller, who has to discard it.
        pxsvDiagnosticImpl* d = VxArrayUtil::SafeUnshareArray(copy.get());
        if (d != nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
            pxsvDiscardDiagnostic(d);
        } else {
            EXPECT_FALSE(vxIsDataShared(copy.get()));
            EXPECT_EQ(vxGetArrayScope(copy.get()), vxScopeKept);
        }
        EXPECT_EQ(vxGetPr(copy.get())[2], 3.0);
    });
    EXPECT_GT(runs, 0u);
}

TEST(Unsharing, UnshareArrayKeepsALocalArrayAlive) {
    // A raw pointer declared outside the block, since the copy has to be read after the host call
    // in which it was made has ended.
    vxArray* copy = nullptr;
    matrix::unique_vxarray_ptr a = row();
    {
        vx::HostCallScope call;
        copy = vxCreateSharedDataCopy(a.get());
        // Confirms the starting point: an array made inside the call is local to it. Unless
        // SafeUnshareArray turned it into a kept one, the read after the block would touch an
        // array that ended with the call.
        ASSERT_EQ(vxGetArrayScope(copy), vxScopeLocal);
        EXPECT_EQ(VxArrayUtil::SafeUnshareArray(copy), nullptr);
    }
    EXPECT_EQ(vxGetPr(copy)[1], 2.0); // survived the call
    vxDestroyArray(copy);
}

TEST(Unsharing, SafeUnshareTakesTheReferenceOver) {
    using Ptr = boost::intrusive_ptr<vxArray_tag const>;
    std::size_t const arrays = vx::liveArrayCount();
    {
        // The only reference: the record itself comes back.
        Ptr p(vxCreateDoubleScalar(3), false);
        // Remembered because SafeUnshare empties p. The false given to p's constructor makes it
        // take over the creation reference without adding one, so the count is 1 and the record
        // can be reused.
        vxArray_tag const* const record = p.get();
        Ptr result = VxArrayUtil::SafeUnshare(p);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(result.get(), record);
        EXPECT_EQ(vxGetReferenceCount(result.get()), 1u);
    }
    {
        // Another holder: the result is a copy with data of its own, the holder keeps its value.
        matrix::unique_vxarray_ptr a = row();
        // This constructor adds a reference, so a and p hold the record together with a count of
        // 2. SafeUnshare gives up p's reference, which is why the count of a is back at 1 below.
        Ptr p(a.get());
        Ptr result = VxArrayUtil::SafeUnshare(p);
        EXPECT_EQ(p, nullptr);
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result.get(), a.get());
        EXPECT_NE(vxGetPr(result.get()), vxGetPr(a.get()));
        EXPECT_EQ(vxGetPr(result.get())[3], 4.0);
        EXPECT_EQ(vxGetReferenceCount(a.get()), 1u);
    }
    Ptr none;
    EXPECT_EQ(VxArrayUtil::SafeUnshare(none), nullptr);
    // The pointers of both blocks are gone by now, so an equal count shows that neither path
    // leaked a record or released one too many.
    EXPECT_EQ(vx::liveArrayCount(), arrays);
}

// ---- array data to plain memory

TEST(ConvertToPlainMemory, ComplexDataIsInterleaved) {
    vxArray* a = vxCreateDoubleMatrix(1, 3, vxComplex);
    // Imaginary parts are the negated real parts, so the sign in the output tells which part
    // landed in which place.
    for (int i = 0; i < 3; ++i) {
        vxGetPr(a)[i] = 10 + i;
        vxGetPi(a)[i] = -(10 + i);
    }
    void* result = nullptr;
    // The element size is that of one part, 8 bytes, not the 16 of a real and imaginary pair; the
    // count is in elements. Three elements therefore give six doubles. On success the array is
    // consumed and a becomes null, and the caller frees the result with utFree.
    EXPECT_EQ(VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &result, 8, 3), nullptr);
    EXPECT_EQ(a, nullptr);
    ASSERT_NE(result, nullptr);
    auto const* values = static_cast<double const*>(result);
    EXPECT_EQ(std::vector<double>(values, values + 6),
              (std::vector<double>{10, -10, 11, -11, 12, -12}));
    utFree(result);
}

TEST(ConvertToPlainMemory, RealDataIsHandedOverWithoutCopy) {
    std::size_t const arrays = vx::liveArrayCount();
    vxArray* a = vxCreateNumericMatrix(2, 2, vxInt32Class, vxReal);
    // The address is kept to prove the handover: the result must be this same block, although the
    // array record that held it is gone.
    auto* data = static_cast<std::int32_t*>(vxGetData(a));
    for (int i = 0; i < 4; ++i) {
        data[i] = 7 * i;
    }
    void* result = nullptr;
    EXPECT_EQ(VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &result, 4, 4), nullptr);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(result, data);
    EXPECT_EQ(static_cast<std::int32_t*>(result)[3], 21);
    EXPECT_EQ(vx::liveArrayCount(), arrays);
    utFree(result);
}

// Shared data is unshared first, and a record another holder keeps is copied from: the other
// arrays keep their values.
TEST(ConvertToPlainMemory, OtherHoldersKeepTheirValues) {
    matrix::unique_vxarray_ptr other = row();
    vxArray* a = vxCreateSharedDataCopy(other.get());
    void* result = nullptr;
    EXPECT_EQ(VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &result, 8, 4), nullptr);
    EXPECT_EQ(static_cast<double*>(result)[2], 3.0);
    EXPECT_NE(result, vxGetPr(other.get()));
    EXPECT_EQ(vxGetPr(other.get())[2], 3.0);
    utFree(result);

    boost::intrusive_ptr<vxArray_tag> holder(vxCreateDoubleScalar(5), false);
    vxArray* same = holder.get();
    // The conversion consumes one reference. Without this extra one it would take the reference of
    // holder, which would then release a record it no longer owns. The count goes from 1 to 2 here
    // and back to 1 after the call.
    intrusive_ptr_add_ref(same); // the reference handed to the conversion
    EXPECT_EQ(VxArrayUtil::ConvertVxArrayToVoidPtr(&same, &result, 8, 1), nullptr);
    EXPECT_EQ(same, nullptr);
    EXPECT_EQ(*static_cast<double*>(result), 5.0);
    EXPECT_EQ(vxGetScalar(holder.get()), 5.0);
    EXPECT_EQ(vxGetReferenceCount(holder.get()), 1u);
    utFree(result);
}

TEST(ConvertToPlainMemory, RefusedArraysStayAsTheyWere) {
    struct Case {
        char const* what;
        std::function<vxArray*()> make;
        int elementSize, count;
    };
    // The limits follow from what the array holds: 4 elements are asked of 3, or 16 bytes per part
    // where a double has 8. The structure is refused even for a count of 0, so the kind of array
    // matters before any element is asked for.
    Case const cases[] = {
        {"null array", [] { return nullptr; }, 8, 1},
        {"cell array", [] { return vxCreateCellMatrix(1, 2); }, 8, 2},
        {"structure", [] { return vxCreateStructMatrix(1, 1, 0, nullptr); }, 8, 0},
        {"sparse", [] { return vxCreateSparse(2, 2, 2, vxReal); }, 8, 1},
        {"more elements than held", [] { return vxCreateDoubleMatrix(1, 3, vxReal); }, 8, 4},
        {"larger elements than held", [] { return vxCreateDoubleMatrix(1, 3, vxComplex); }, 16, 3},
        {"negative count", [] { return vxCreateDoubleMatrix(1, 3, vxReal); }, 8, -1},
        {"negative size", [] { return vxCreateDoubleMatrix(1, 3, vxReal); }, -8, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        vxArray* a = c.make();
        vxArray* const before = a;
        // Starts as some non-null address, so the null expected after the call shows that the
        // conversion wrote it and did not merely leave the variable alone.
        void* result = &result;
        pxsvDiagnosticImpl* d =
            VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &result, c.elementSize, c.count);
        EXPECT_EQ(firstId(d), "korva:vx:InvalidArgument");
        EXPECT_EQ(result, nullptr);
        // A refused array is still the caller's, so the test destroys it below; in the first case
        // that pointer is null.
        EXPECT_EQ(a, before);
        pxsvDiscardDiagnostic(d);
        vxDestroyArray(a);
    }
    // An element a container holds belongs to the container.
    matrix::unique_vxarray_ptr cell(vxCreateCellMatrix(1, 1));
    vxSetCell(cell.get(), 0, vxCreateDoubleScalar(1));
    // Only a copy of the pointer the cell holds. Consuming the element would clear this variable
    // but not the cell's own slot, which would be left pointing at a released array.
    vxArray* element = vxGetCell(cell.get(), 0);
    void* result = nullptr;
    pxsvDiagnosticImpl* d = VxArrayUtil::ConvertVxArrayToVoidPtr(&element, &result, 8, 1);
    EXPECT_EQ(firstId(d), "korva:vx:InvalidArgument");
    EXPECT_EQ(element, vxGetCell(cell.get(), 0));
    pxsvDiscardDiagnostic(d);
}

TEST(ConvertToPlainMemory, ExhaustedMemoryLeavesTheArray) {
    struct Case {
        char const* what;
        std::function<vxArray*(vxArray* source)> make;
    };
    matrix::unique_vxarray_ptr source = row();
    Case const cases[] = {
        {"complex",
         [](vxArray*) {
             vxArray* a = vxCreateDoubleMatrix(1, 4, vxComplex);
             // Gives element 0 the same value as the shared source has there, so one set of checks
             // serves both cases.
             vxGetPr(a)[0] = 1;
             return a;
         }},
        {"shared data", [](vxArray* s) { return vxCreateSharedDataCopy(s); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const runs = forEachAllocationFailure([&] {
            vxArray* a = nullptr;
            // The injected failure can strike while the input is being made. If make throws, a
            // keeps its null and the run ends below without testing the conversion.
            try {
                a = c.make(source.get());
            } catch (std::bad_alloc const&) {
            }
            if (a == nullptr) {
                return; // the failure hit the test's own array
            }
            vxArray* const before = a;
            void* result = nullptr;
            pxsvDiagnosticImpl* d = VxArrayUtil::ConvertVxArrayToVoidPtr(&a, &result, 8, 4);
            // The conversion either does all or nothing: with a diagnostic the array keeps its
            // value and its owner and the result is null; without one the array is gone and the
            // result holds the data.
            if (d != nullptr) {
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
                EXPECT_EQ(result, nullptr);
                EXPECT_EQ(a, before);
                EXPECT_EQ(vxGetPr(a)[0], 1.0);
                pxsvDiscardDiagnostic(d);
                vxDestroyArray(a);
            } else {
                EXPECT_EQ(a, nullptr);
                EXPECT_EQ(static_cast<double*>(result)[0], 1.0);
                utFree(result);
            }
        });
        EXPECT_GT(runs, 0u);
    }
}

// ---- text lists

// A list built by the GUI library from texts joined by '\x1F'.
NStrings* listOf(std::vector<std::string> const& texts) {
    std::string joined;
    for (std::string const& t : texts) {
        // The separator follows the last text too, so {"a", "b"} becomes a, separator, b,
        // separator. The callers' check of the count shows that this trailing one adds no empty
        // string.
        joined += t + '\x1F';
    }
    return delimited_string_to_NStrings(joined.c_str(), "\x1F", nullptr);
}

std::string joined(NStrings const* list, char const* delimiter) {
    char* text = VxArrayUtil::SafeNStringsToDelimitedStringUtil(list, delimiter);
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
    // that returns a string. The "<null>" text below keeps std::string from being built from a
    // null pointer.
    EXPECT_NE(text, nullptr);
    std::string result = text != nullptr ? text : "<null>";
    utFree(text);
    return result;
}

TEST(TextLists, JoinPutsDelimitersBetweenStrings) {
    struct Case {
        std::vector<std::string> texts;
        char const* delimiter;
        std::string expected;
    };
    // Delimiters go between strings, so one string gets none and an empty list gives an empty
    // text. A null delimiter counts as an empty one.
    Case const cases[] = {
        {{"a", "bc", "d"}, ", ", "a, bc, d"},
        {{}, ", ", ""},
        {{"only"}, "--", "only"},
        {{"a", "b"}, "", "ab"},
        {{"a", "b"}, nullptr, "ab"},
        {{"x,y", "z"}, ",", "x,y,z"}, // a delimiter inside a string is not escaped
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        NStrings* list = listOf(c.texts);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count, static_cast<int>(c.texts.size()));
        EXPECT_EQ(joined(list, c.delimiter), c.expected);
        free_NStrings(list);
    }
    EXPECT_EQ(joined(nullptr, ","), "");
    // A null entry is joined as an empty string but keeps its delimiter, hence "+b". The list
    // lives on the stack and is not passed to free_NStrings.
    char* texts[] = {nullptr, const_cast<char*>("b")};
    NStrings const withNull{2, texts};
    EXPECT_EQ(joined(&withNull, "+"), "+b");
}

TEST(TextLists, SplitThenJoinRoundTrips) {
    // The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    // Lengths start at 1 because empty strings do not survive the split: the next test shows that
    // two delimiters in a row give no string between them. The letters a to z also keep the
    // delimiter "|" out of the texts. The count may be 0, which checks that an empty text splits
    // into an empty list.
    std::uniform_int_distribution<int> length(1, 12);
    std::uniform_int_distribution<int> count(0, 20);
    std::uniform_int_distribution<int> letter('a', 'z');
    for (int round = 0; round < 200; ++round) {
        std::vector<std::string> texts(static_cast<std::size_t>(count(random)));
        std::string expected;
        for (std::size_t i = 0; i < texts.size(); ++i) {
            texts[i].resize(static_cast<std::size_t>(length(random)));
            for (char& ch : texts[i]) {
                ch = static_cast<char>(letter(random));
            }
            expected += (i == 0 ? "" : "|") + texts[i];
        }
        SCOPED_TRACE(expected);
        NStrings* list = VxArrayUtil::SafeDelimitedStringToNStringsUtil(expected.c_str(), "|");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count, static_cast<int>(texts.size()));
        EXPECT_EQ(joined(list, "|"), expected);
        free_NStrings(list);
    }
}

TEST(TextLists, ExhaustedMemoryGivesNull) {
    NStrings* list = listOf({"one", "two", "three"});
    std::size_t runs = forEachAllocationFailure([&] {
        // Wraps the call under test alone, extending the injected failures to C++ allocations
        // there while the list built beforehand stays intact.
        char* text = pxu::testing::withCxxFailures(
            [&] { return VxArrayUtil::SafeNStringsToDelimitedStringUtil(list, "; "); });
        if (ut::fault::fired()) {
            EXPECT_EQ(text, nullptr);
        } else {
            EXPECT_STREQ(text, "one; two; three");
        }
        utFree(text);
    });
    EXPECT_GT(runs, 0u);
    free_NStrings(list);
    runs = forEachAllocationFailure([] {
        NStrings* split = pxu::testing::withCxxFailures(
            [] { return VxArrayUtil::SafeDelimitedStringToNStringsUtil("a b  c", " "); });
        if (ut::fault::fired()) {
            EXPECT_EQ(split, nullptr);
        } else {
            ASSERT_NE(split, nullptr);
            // The double space in "a b  c" yields no empty string, so the count is 3 and not 4.
            EXPECT_EQ(split->count, 3);
        }
        free_NStrings(split);
    });
    EXPECT_GT(runs, 0u);
}

char* runtimeText(char const* text) {
    // The extra byte holds the terminating zero that strcpy writes. The block comes from malloc,
    // so what utFreeArrayOfStrings leaves alone can be released with std::free.
    char* copy = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(copy, text);
    return copy;
}

TEST(FreeArrayOfStrings, FreesCountStringsAndTheArray) {
    auto** strings = static_cast<char**>(std::malloc(3 * sizeof(char*)));
    strings[0] = runtimeText("a");
    strings[1] = nullptr;
    // Kept in a variable of its own: the array is freed by the call, and the third string could
    // not be reached through it afterwards.
    char* const kept = runtimeText("c");
    strings[2] = kept;
    pxu::utFreeArrayOfStrings(&strings, 2);
    EXPECT_EQ(strings, nullptr);
    std::free(kept); // beyond the count: still the caller's

    // A count below 1 frees only the array.
    auto** two = static_cast<char**>(std::malloc(2 * sizeof(char*)));
    char* const first = runtimeText("x");
    two[0] = first;
    two[1] = nullptr;
    pxu::utFreeArrayOfStrings(&two, 0);
    EXPECT_EQ(two, nullptr);
    std::free(first);

    // A null array with a count of 5 must not be read for its strings, and the last call passes no
    // address at all; both are expected to do nothing.
    char** none = nullptr;
    pxu::utFreeArrayOfStrings(&none, 5);
    EXPECT_EQ(none, nullptr);
    pxu::utFreeArrayOfStrings(nullptr, 1);
}

// ---- host calls

TEST(HostCalls, AssignInCurrentWorkspace) {
    // Created before the inner block and destroyed after it, so the guard that makes it current
    // ends while the workspace still exists.
    inWorkSpace_tag* ws = in::createWorkspace("test");
    {
        in::CurrentWorkspace current(ws);
        matrix::unique_vxarray_ptr value(vxCreateDoubleScalar(9));
        EXPECT_EQ(inSafeAssignInCurrentWS(value.get(), "answer"), nullptr);
        auto held = inGetValueFromWorkspace(ws, "answer");
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(vxGetScalar(held.get()), 9.0);

        struct Case {
            vxArray* value;
            char const* name;
            char const* id;
        };
        // A name that begins with a digit and a missing name give the same identifier; a missing
        // value gives another.
        for (Case const c : {Case{value.get(), "1x", "korva:in:InvalidVariableName"},
                             Case{value.get(), nullptr, "korva:in:InvalidVariableName"},
                             Case{nullptr, "y", "korva:vx:InvalidArgument"}}) {
            SCOPED_TRACE(c.id);
            pxsvDiagnosticImpl* d = inSafeAssignInCurrentWS(c.value, c.name);
            EXPECT_EQ(firstId(d), c.id);
            pxsvDiscardDiagnostic(d);
        }
        std::size_t const runs = forEachAllocationFailure([&] {
            pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(
                [&] { return inSafeAssignInCurrentWS(value.get(), "other"); });
            if (d != nullptr) {
                EXPECT_TRUE(ut::fault::fired());
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d)) << firstId(d);
                pxsvDiscardDiagnostic(d);
            }
            // Removes what a successful run assigned, so the next run starts without the variable
            // and goes through the same allocations. Failed runs pass here as well.
            in::clearVariable(ws, "other");
        });
        EXPECT_GT(runs, 0u);
    }
    in::destroyWorkspace(ws);
}

TEST(HostCalls, ExpandFileNameGivesNullOnFailure) {
    char buffer[kIoMaxFileName];
    EXPECT_STREQ(ioSafeExpandFileName("/abs/name.k", buffer), "/abs/name.k");
    // A marker that shows whether a failing call touches the buffer; both failures below must
    // leave it as it is.
    std::strcpy(buffer, "unchanged");
    EXPECT_EQ(ioSafeExpandFileName(nullptr, buffer), nullptr);
    // The slash and kIoMaxFileName letters make one character more than the buffer has room for,
    // even before the terminating zero.
    std::string const tooLong = "/" + std::string(kIoMaxFileName, 'x');
    EXPECT_EQ(ioSafeExpandFileName(tooLong.c_str(), buffer), nullptr);
    EXPECT_STREQ(buffer, "unchanged");
}

TEST(HostCalls, CallInFevalCallsTheNamedFunction) {
    kd::ScopedFunction add("pxu_test_add",
                           [](int, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
                               double sum = 0;
                               // The function's name is the first of the three inputs and is not
                               // passed on, so the function sees the arguments 2 and 3 and returns
                               // 5.
                               for (int i = 0; i < nrhs; ++i) {
                                   sum += vxGetScalar(prhs[i]);
                               }
                               plhs[0] = vxCreateDoubleScalar(sum);
                           });
    matrix::unique_vxarray_ptr name(vxCreateString("pxu_test_add"));
    matrix::unique_vxarray_ptr two(vxCreateDoubleScalar(2));
    matrix::unique_vxarray_ptr three(vxCreateDoubleScalar(3));
    vxArray const* inputs[] = {name.get(), two.get(), three.get()};
    vxArray* output = nullptr;
    EXPECT_EQ(vxSafeCallInFeval(1, &output, 3, inputs), nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(vxGetScalar(output), 5.0);
    vxDestroyArray(output);

    matrix::unique_vxarray_ptr missing(vxCreateString("pxu_test_missing"));
    vxArray const* none[] = {missing.get()};
    // The earlier output was destroyed and its pointer is stale. Resetting it lets the check below
    // show that a failed call leaves the output null.
    output = nullptr;
    pxsvDiagnosticImpl* d = vxSafeCallInFeval(1, &output, 1, none);
    EXPECT_EQ(firstId(d), "korva:kd:UndefinedFunction");
    EXPECT_EQ(output, nullptr);
    pxsvDiscardDiagnostic(d);
}

TEST(HostCalls, PrintfPrintsFlushesAndReturnsTheCount) {
    pxu::testing::OutputCapture output;
    // The counter is a running total, so the test compares it with its value before the call. It
    // is read again before the second print, so exactly one flush is expected.
    std::size_t const flushes = sv::flushCount();
    EXPECT_EQ(pxPrintf("%s=%d;", "x", 42), 5);
    EXPECT_EQ(output.text(), "x=42;");
    EXPECT_EQ(sv::flushCount(), flushes + 1);
    // A text much longer than a typical fixed buffer must come out whole. The capture collects
    // both prints: 5 + 5000 = 5005 characters.
    std::string const longText(5000, 'q');
    EXPECT_EQ(pxPrintf("%s", longText.c_str()), 5000);
    EXPECT_EQ(output.text().size(), 5005u);
}

// Output that cannot be made throws and prints nothing, never a shorter text: a failing sink,
// a format that fails (a wide character the C locale cannot write), and under every host and
// C++ allocation failure a text that is printed whole or not at all.
TEST(HostCalls, PrintfReportsOutputThatCannotBeMade) {
    // Taken before both failing prints and compared after them: a print that throws must not flush
    // either.
    std::size_t const flushes = sv::flushCount();
    {
        // The earlier sink is kept and put back. EXPECT_THROW catches the exception, so the
        // restoring line is reached and the captures below do not meet the throwing sink.
        ut::OutputSink const previous =
            ut::setOutputSink([](std::string_view) { throw std::runtime_error("sink full"); });
        EXPECT_THROW(pxPrintf("%s", "x"), std::runtime_error);
        ut::setOutputSink(previous);
    }
    {
        pxu::testing::OutputCapture output;
        EXPECT_THROW(pxPrintf("%ls", L"\u00e9"), std::runtime_error);
        EXPECT_EQ(output.text(), "");
    }
    EXPECT_EQ(sv::flushCount(), flushes);
    std::string const longText(5000, 'q');
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        // A new capture for each run, so text from one run cannot be mistaken for output of the
        // next.
        pxu::testing::OutputCapture output;
        try {
            EXPECT_EQ(
                pxu::testing::withCxxFailures([&] { return pxPrintf("%s", longText.c_str()); }),
                5000);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(output.text(), "");
            // Ends the failed run here; the comparison after the try block is for runs in which
            // the whole text was printed.
            return;
        }
        EXPECT_EQ(output.text(), longText);
    });
    EXPECT_GT(runs, 0u);
}

} // namespace
