// Array wrappers: ownership (copies, moves, assignments, hand-over), scopes, and the typed
// wrappers' shapes and setters, checked against the host's live array count.
#include "px_utility/core_util/array_wrappers.hpp"

#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/vx_testing.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using pxu::vxArrayWrapper;
using pxu::vxCellArrayWrapper;
using pxu::vxDoubleVectorWrapper;
using pxu::vxStructWithTimeWrapper;
using pxu::vxStructWrapper;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::hostErrorId;

// The tests take the number of live host arrays first and compare it at fixed points, mostly
// ending with the starting number once the wrappers are gone. The typed suite puts one set of
// ownership rules to all the wrapper classes, using make to get a filled wrapper of each. Pointers
// tell copies from moves: a copy is a new array with the same data pointer, while a move keeps the
// array pointer itself. The later tests cover what the classes add, such as shapes, setters,
// bounds and scopes, and several repeat their work under failing allocations.
std::size_t liveArrays() {
    return vx::liveArrayCount();
}

std::vector<std::size_t> dimsOf(vxArray const* a) {
    // Two pointers in braces choose the iterator-range constructor, since pointers do not convert
    // to std::size_t. A 2-by-3 array gives {2, 3}.
    return {vxGetDimensions(a), vxGetDimensions(a) + vxGetNumberOfDimensions(a)};
}

// Field 0 is "time" and field 1 is "signals"; the tests use both the numbers and the names.
char const* const kFields[] = {"time", "signals"};

// One ready-made wrapper of each class, holding one new array.
template <class W> W make();
template <> vxArrayWrapper make<vxArrayWrapper>() {
    return vxArrayWrapper(vxCreateDoubleScalar(1.5));
}
template <> vxCellArrayWrapper make<vxCellArrayWrapper>() {
    std::uint64_t const dims[] = {1, 2};
    return vxCellArrayWrapper(2, dims);
}
template <> vxDoubleVectorWrapper make<vxDoubleVectorWrapper>() {
    // The flag matters for length 0 alone, so its value makes no difference here.
    return vxDoubleVectorWrapper(3, false);
}
template <> vxStructWrapper make<vxStructWrapper>() {
    return vxStructWrapper({1, 1}, 2, kFields);
}
template <> vxStructWithTimeWrapper make<vxStructWithTimeWrapper>() {
    // This constructor leaves the array's scope as it finds it. The typed suite opens no host
    // call, so the array has kept scope from the start.
    return vxStructWithTimeWrapper(vxCreateStructMatrix(1, 1, 2, kFields));
}
template <> pxu::vxKCOSWrapper make<pxu::vxKCOSWrapper>() {
    return pxu::vxKCOSWrapper(pxu::testing::kcosTestClasses().signal.getName().c_str());
}
template <> pxu::vxKCOSVectorWrapper make<pxu::vxKCOSVectorWrapper>() {
    return pxu::vxKCOSVectorWrapper(3, pxu::testing::kcosTestClasses().node.getName().c_str());
}
template <> pxu::vxKCOSArrayWrapper make<pxu::vxKCOSArrayWrapper>() {
    return pxu::vxKCOSArrayWrapper({2, 3}, pxu::testing::kcosTestClasses().node.getName().c_str());
}

// The fixture holds nothing; it carries the wrapper class into the tests as TypeParam.
template <class W> class WrapperOwnership : public ::testing::Test {};
using WrapperClasses =
    ::testing::Types<vxArrayWrapper, vxCellArrayWrapper, vxDoubleVectorWrapper, vxStructWrapper,
                     vxStructWithTimeWrapper, pxu::vxKCOSWrapper, pxu::vxKCOSVectorWrapper,
                     pxu::vxKCOSArrayWrapper>;
// The empty last argument stands for the default test names. Leaving it out can bring pedantic
// warnings about variadic macros.
TYPED_TEST_SUITE(WrapperOwnership, WrapperClasses, );

// Wrappers may be deleted through a pointer to the base class, which is undefined without a
// virtual destructor.
static_assert(std::has_virtual_destructor_v<vxArrayWrapper>);
// Standard containers move their elements when they grow only if the move cannot throw; otherwise
// they copy where they can.
static_assert(std::is_nothrow_move_constructible_v<vxCellArrayWrapper>);

TYPED_TEST(WrapperOwnership, CopiesShareDataAndAreDestroyedOnTheirOwn) {
    // Taken before the block, so that everything made inside must be gone when the number is
    // compared at the end.
    std::size_t const base = liveArrays();
    {
        TypeParam const a = make<TypeParam>();
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(liveArrays(), base + 1);
        {
            TypeParam const b(a);
            EXPECT_EQ(liveArrays(), base + 2);
            // A copy has an array of its own to destroy, yet it refers to the same data until one
            // side is written.
            EXPECT_NE(b.getVxArray(), a.getVxArray());
            EXPECT_EQ(vxGetData(b.getVxArray()), vxGetData(a.getVxArray())); // shared data
            EXPECT_EQ(vxGetClassID(b.getVxArray()), vxGetClassID(a.getVxArray()));
        }
        EXPECT_EQ(liveArrays(), base + 1);
        // The destroyed copy must also have left the group sharing the data, or a later write
        // would duplicate it needlessly.
        EXPECT_FALSE(vxIsDataShared(a.getVxArray()));
    }
    EXPECT_EQ(liveArrays(), base);
}

TYPED_TEST(WrapperOwnership, AssignmentReplacesAndDestroysTheOldArray) {
    std::size_t const base = liveArrays();
    {
        TypeParam a = make<TypeParam>();
        TypeParam b = make<TypeParam>();
        vxArray const* const old = b.getVxArray();
        b = a;
        // This is dependable only if the copy is made while the old array still lives, since a
        // freed address could be handed out again.
        EXPECT_NE(b.getVxArray(), old);
        EXPECT_NE(b.getVxArray(), a.getVxArray());
        EXPECT_EQ(vxGetData(b.getVxArray()), vxGetData(a.getVxArray()));
        EXPECT_EQ(liveArrays(), base + 2); // old destroyed, copy made

        vxArray const* const held = a.getVxArray();
        // Going through a reference keeps compilers from flagging a plain a = a.
        TypeParam& self = a;
        a = self;
        // Self-assignment must not destroy the array before copying from it; it keeps the very
        // same one.
        EXPECT_EQ(a.getVxArray(), held);
        EXPECT_EQ(liveArrays(), base + 2);

        // An empty source empties the target.
        TypeParam empty = make<TypeParam>();
        // Moving out is a way to an empty wrapper that works alike for all the classes in the
        // suite.
        TypeParam drained(std::move(empty));
        EXPECT_TRUE(empty.empty());
        b = empty;
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(liveArrays(), base + 2); // a and drained
    }
    EXPECT_EQ(liveArrays(), base);
}

TYPED_TEST(WrapperOwnership, MovesHandTheArrayOver) {
    std::size_t const base = liveArrays();
    {
        TypeParam a = make<TypeParam>();
        vxArray const* const held = a.getVxArray();
        TypeParam b(std::move(a));
        EXPECT_TRUE(a.empty());
        // The same pointer shows that the array changed hands and that nothing was copied.
        EXPECT_EQ(b.getVxArray(), held);
        EXPECT_EQ(liveArrays(), base + 1);

        TypeParam c = make<TypeParam>();
        c = std::move(b);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(c.getVxArray(), held);
        EXPECT_EQ(liveArrays(), base + 1); // c's own array went

        // A move that first destroyed the target's array would lose it here, as source and target
        // are one.
        TypeParam& self = c;
        c = std::move(self);
        EXPECT_EQ(c.getVxArray(), held);
        EXPECT_EQ(liveArrays(), base + 1);

        // Moved-from wrappers copy and assign as empty ones.
        TypeParam const d(a);
        EXPECT_TRUE(d.empty());
        // Both sides are moved-from at this point, so an empty wrapper is assigned to an empty
        // one.
        a = b;
        EXPECT_TRUE(a.empty());
    }
    EXPECT_EQ(liveArrays(), base);
}

TYPED_TEST(WrapperOwnership, SharedCopyIsTheCallers) {
    std::size_t const base = liveArrays();
    TypeParam const a = make<TypeParam>();
    vxArray* copy = a.getVxArraySharedCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, a.getVxArray());
    EXPECT_EQ(vxGetData(copy), vxGetData(a.getVxArray()));
    EXPECT_EQ(liveArrays(), base + 2);
    // The raw copy belongs to no wrapper, so the caller has to destroy it.
    vxDestroyArray(copy);
    // The wrapper a lives to the end of the test, so the count returns to base + 1 here and not to
    // base.
    EXPECT_EQ(liveArrays(), base + 1);
    TypeParam empty = make<TypeParam>();
    TypeParam const drained(std::move(empty));
    // An empty wrapper gives null rather than raising an error.
    EXPECT_EQ(empty.getVxArraySharedCopy(), nullptr);
}

// A copy the host cannot make raises the memory-limit report; the target keeps what it held.
TYPED_TEST(WrapperOwnership, ExhaustedMemoryWhileCopyingLeavesTargetsAsTheyWere) {
    // Both wrappers are built before failures begin, which leaves the copies inside as what can
    // fail.
    TypeParam const a = make<TypeParam>();
    TypeParam b = make<TypeParam>();
    vxArray const* const held = b.getVxArray();
    std::size_t const runs = forEachAllocationFailure([&] {
        try {
            TypeParam const copy(a);
            EXPECT_EQ(vxGetData(copy.getVxArray()), vxGetData(a.getVxArray()));
        } catch (pxsv::DiagnosticException const& e) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic())) << e.GetID();
        }
        try {
            // Two steps can fail here. If copying b fails, there is no target and the outer
            // handler takes it; if the assignment fails, the inner handler can still inspect the
            // target.
            TypeParam target(b);
            vxArray const* const before = target.getVxArray();
            try {
                target = a;
            } catch (pxsv::DiagnosticException const&) {
                EXPECT_TRUE(ut::fault::fired());
                // The new copy must be made before the old array is released, or a failure would
                // leave the target without either.
                EXPECT_EQ(target.getVxArray(), before);
            }
        } catch (pxsv::DiagnosticException const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(runs, 0u);
    // b served only as a source, so no run may have changed which array it holds.
    EXPECT_EQ(b.getVxArray(), held);
}

// ---- the base class

TEST(ArrayWrapper, AdoptsARawArrayWithScopeZero) {
    std::size_t const base = liveArrays();
    // Declared outside the host call so that the wrapper is still there after the call has ended.
    std::unique_ptr<vxArrayWrapper> outlives;
    {
        vx::HostCallScope call;
        vxArray* a = vxCreateDoubleScalar(4);
        // An array created during a host call belongs to that call and would be destroyed along
        // with it.
        ASSERT_EQ(vxGetArrayScope(a), vxScopeLocal);
        outlives = std::make_unique<vxArrayWrapper>(a);
        EXPECT_EQ(outlives->getVxArray(), a);
        // Taking the array over changes its scope, so the wrapper alone destroys it. Left local,
        // it would be destroyed by the call and again by the wrapper.
        EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
        EXPECT_EQ(call.localArrayCount(), 0u);
    }
    // The call has ended by now, so this reads an array that survived it.
    EXPECT_EQ(vxGetScalar(outlives->getVxArray()), 4.0);
    outlives.reset();
    EXPECT_EQ(liveArrays(), base);
    // Null is accepted and gives an empty wrapper, the same as the default constructor.
    vxArrayWrapper const none(nullptr);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(vxArrayWrapper().empty());
}

// Copies made inside a host call belong to the wrapper, not to the call.
TEST(ArrayWrapper, CopiesMadeInAHostCallOutliveIt) {
    std::size_t const base = liveArrays();
    {
        vxArrayWrapper const source(vxCreateDoubleScalar(8));
        vxArrayWrapper assigned;
        std::unique_ptr<vxArrayWrapper> copied;
        {
            vx::HostCallScope call;
            copied = std::make_unique<vxArrayWrapper>(source);
            // Construction and assignment make their copies separately, so both must take the new
            // array out of the call's hands.
            assigned = source;
            EXPECT_EQ(call.localArrayCount(), 0u);
        }
        EXPECT_EQ(vxGetScalar(copied->getVxArray()), 8.0);
        EXPECT_EQ(vxGetScalar(assigned.getVxArray()), 8.0);
        // The three arrays are those of source, copied and assigned.
        EXPECT_EQ(liveArrays(), base + 3);
    }
    EXPECT_EQ(liveArrays(), base);
}

TEST(ArrayWrapper, CountedPointerGivesASharedCopy) {
    std::size_t const base = liveArrays();
    {
        // With false the pointer takes over the single reference of the new array instead of
        // adding one, so releasing it destroys the array.
        boost::intrusive_ptr<vxArray_tag> counted(vxCreateDoubleScalar(2), false);
        vxArrayWrapper const w(counted);
        EXPECT_NE(w.getVxArray(), counted.get());
        EXPECT_EQ(vxGetData(w.getVxArray()), vxGetData(counted.get()));
        // The wrapper holds a shared copy and no reference to the counted array, whose count
        // therefore stays at 1.
        EXPECT_EQ(vxGetReferenceCount(counted.get()), 1u);
        EXPECT_EQ(liveArrays(), base + 2);
        // With parentheses in place of the braces this line would declare a function instead of a
        // wrapper.
        vxArrayWrapper const none{boost::intrusive_ptr<vxArray_tag>()};
        EXPECT_TRUE(none.empty());
    }
    EXPECT_EQ(liveArrays(), base);
}

// s.inner.leaf, with inner as field 1 of s and leaf as field 0 of inner.
vxArray* nested() {
    char const* const outer[] = {"first", "inner"};
    char const* const innerFields[] = {"leaf"};
    vxArray* s = vxCreateStructMatrix(1, 1, 2, outer);
    vxArray* inner = vxCreateStructMatrix(1, 1, 1, innerFields);
    // A structure owns the arrays put into its fields, so destroying s later also destroys inner,
    // the number and the text.
    vxSetFieldByNumber(inner, 0, 0, vxCreateDoubleScalar(42));
    vxSetFieldByNumber(s, 0, 1, inner);
    vxSetFieldByNumber(s, 0, 0, vxCreateString("x"));
    return s;
}

TEST(ArrayWrapper, FieldPathConstructorDescendsThroughElementZero) {
    std::size_t const base = liveArrays();
    {
        vxArrayWrapper const source(nested());
        // Counted after the source and its nested arrays exist, so the comparisons below show what
        // the new wrappers add.
        std::size_t const held = liveArrays();
        // The fields are field numbers from the outside in; a value of 0 means that the scalar is
        // not checked.
        struct Case {
            char const* what;
            std::vector<int> fields;
            bool empty;
            double value; // of a double scalar reached
        };
        // {1, 0} goes from s to field 1, inner, and from there to field 0, leaf, which is 42. {0,
        // 0} stops at the text in field 0, which has no fields, and yields an empty wrapper, as do
        // numbers out of range.
        Case const cases[] = {
            {"depth 0: the source's array", {}, false, 0},
            {"inner.leaf", {1, 0}, false, 42},
            {"first", {0}, false, 0},
            {"field number out of range", {2}, true, 0},
            {"negative field number", {-1}, true, 0},
            {"through a text", {0, 0}, true, 0},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            vxArrayWrapper const w(&source, c.fields.data(), c.fields.size());
            EXPECT_EQ(w.empty(), c.empty);
            if (!c.empty) {
                // Whatever the depth, a wrapper adds one array: a copy of what was reached, not of
                // the levels passed on the way.
                EXPECT_EQ(liveArrays(), held + 1);
                EXPECT_NE(w.getVxArray(), source.getVxArray());
            }
            if (c.value != 0) {
                EXPECT_EQ(vxGetScalar(w.getVxArray()), c.value);
            }
        }
        // With depth 0 no field number is read, so a null list is fine; with depth 1 below it
        // gives an empty wrapper.
        vxArrayWrapper const depth0(&source, nullptr, 0);
        EXPECT_EQ(vxGetData(depth0.getVxArray()), vxGetData(source.getVxArray()));
        vxArrayWrapper const fromNull(nullptr, nullptr, 3);
        EXPECT_TRUE(fromNull.empty());
        int const one[] = {1};
        vxArrayWrapper const noFields(&source, nullptr, 1);
        EXPECT_TRUE(noFields.empty());
        vxArrayWrapper const empty;
        vxArrayWrapper const fromEmpty(&empty, one, 1);
        EXPECT_TRUE(fromEmpty.empty());
        // The one extra array is that of depth0. The wrappers from null or empty inputs hold none.
        EXPECT_EQ(liveArrays(), held + 1);
    }
    EXPECT_EQ(liveArrays(), base);
}

TEST(ArrayWrapper, AssignToWorkspaceLeavesTheArrayWithTheWrapper) {
    inWorkSpace_tag* ws = in::createWorkspace("wrappers");
    {
        vxArrayWrapper const w(vxCreateDoubleScalar(6));
        w.assignToWorkspace(ws, "narrow");
        w.assignToWorkspace(ws, std::wstring(L"wide"));
        EXPECT_EQ(vxGetScalar(w.getVxArray()), 6.0);
        // The workspace got arrays of its own and no reference to this one, so the wrapper is
        // still the sole holder.
        EXPECT_EQ(vxGetReferenceCount(w.getVxArray()), 1u);
        for (char const* name : {"narrow", "wide"}) {
            SCOPED_TRACE(name);
            auto value = inGetValueFromWorkspace(ws, name);
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(vxGetScalar(value.get()), 6.0);
            EXPECT_NE(value.get(), w.getVxArray());
        }
        // A variable name may not begin with a digit, and the host's error for that passes through
        // the wrapper unchanged.
        EXPECT_EQ(hostErrorId([&] { w.assignToWorkspace(ws, "1bad"); }),
                  "korva:in:InvalidVariableName");
        // An empty wrapper has no array to assign, which is an error and not a silent no-op.
        EXPECT_EQ(hostErrorId([&] { vxArrayWrapper().assignToWorkspace(ws, "x"); }),
                  "korva:vx:InvalidArgument");
    }
    in::destroyWorkspace(ws);
}

// ---- cells

TEST(CellArrayWrapper, SetCellPutsTextsAndCopiesIn) {
    std::size_t const base = liveArrays();
    {
        std::uint64_t const dims[] = {2, 3};
        vxCellArrayWrapper cell(2, dims);
        EXPECT_EQ(vxGetClassID(cell.getVxArray()), vxCellClass);
        EXPECT_EQ(dimsOf(cell.getVxArray()), (std::vector<std::size_t>{2, 3}));
        vxArrayWrapper const number(vxCreateDoubleScalar(3));
        cell.setCell(0, "narrow \xC3\xA9");
        // The wide text is read back as UTF-8 below, where the one accented character takes two
        // bytes.
        cell.setCell(1, L"wide \u00E9");
        // Cells are numbered linearly, so 5 is the last of the 2 * 3 cells.
        cell.setCell(5, &number);
        vxArray const* a = cell.getVxArray();
        EXPECT_EQ(vxArrayToStdString(vxGetCell(a, 0)), "narrow \xC3\xA9");
        EXPECT_EQ(vxArrayToStdString(vxGetCell(a, 1)), "wide \xC3\xA9");
        EXPECT_EQ(vxGetData(vxGetCell(a, 5)), vxGetData(number.getVxArray()));
        // These are the cell array, number, and the contents of the three cells set.
        EXPECT_EQ(liveArrays(), base + 5);
        cell.setCell(1, &number); // replaces the text
        // The text array is destroyed as the copy of number takes its cell, so the count stays the
        // same.
        EXPECT_EQ(liveArrays(), base + 5);
        cell.setCell(1, static_cast<vxArrayWrapper const*>(nullptr)); // empties the cell
        EXPECT_EQ(vxGetCell(cell.getVxArray(), 1), nullptr);
        EXPECT_EQ(liveArrays(), base + 4);
        // A cell beyond the array: the host error, and the new text array is not left behind.
        EXPECT_EQ(hostErrorId([&] { cell.setCell(6, "x"); }), "korva:vx:InvalidArgument");
        EXPECT_EQ(hostErrorId([&] { cell.setCell(6, &number); }), "korva:vx:InvalidArgument");
        EXPECT_EQ(liveArrays(), base + 4);
    }
    EXPECT_EQ(liveArrays(), base);
}

TEST(CellArrayWrapper, ExhaustedMemoryLeavesNothingBehind) {
    std::uint64_t const dims[] = {1, 2};
    vxCellArrayWrapper cell(2, dims);
    vxArrayWrapper const number(vxCreateDoubleScalar(3));
    std::size_t const runs = forEachAllocationFailure([&] {
        try {
            pxu::testing::withCxxFailures([&] {
                // Longer than the usual small-string buffer, so a std::string made from this text
                // has to allocate and can fail.
                cell.setCell(0, "some text that is long enough");
                cell.setCell(1, L"wide");
                cell.setCell(1, &number);
            });
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        } catch (pxsv::DiagnosticException const& e) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic()));
        }
        // Both cells are emptied after a run, whether it failed or not, so that no contents are
        // carried into the next one.
        cell.setCell(0, static_cast<vxArrayWrapper const*>(nullptr));
        cell.setCell(1, static_cast<vxArrayWrapper const*>(nullptr));
    });
    EXPECT_GT(runs, 0u);
}

// ---- double vectors

TEST(DoubleVectorWrapper, ShapeFollowsLengthAndFlag) {
    struct Case {
        std::uint64_t length;
        bool emptyAsZeroByZero;
        std::vector<std::size_t> dims;
    };
    // The flag decides between 1 by 0 and 0 by 0 for length 0; for length 3 it changes nothing.
    Case const cases[] = {
        {0, false, {1, 0}},
        {0, true, {0, 0}},
        {3, false, {1, 3}},
        {3, true, {1, 3}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.emptyAsZeroByZero ? " 0x0" : " 1x0"));
        vxDoubleVectorWrapper const v(c.length, c.emptyAsZeroByZero);
        EXPECT_EQ(v.length(), c.length);
        EXPECT_EQ(vxGetClassID(v.getVxArray()), vxDoubleClass);
        EXPECT_FALSE(vxIsComplex(v.getVxArray()));
        EXPECT_EQ(dimsOf(v.getVxArray()), c.dims);
    }
}

TEST(DoubleVectorWrapper, SetElementWritesInPlaceWithinBounds) {
    vxDoubleVectorWrapper v(3, false);
    // Taken before the writes: the data is not shared with a copy, so the elements must be written
    // where they are.
    double const* const data = vxGetPr(v.getVxArray());
    v.setElement(0, 1.5);
    v.setElement(2, -7);
    EXPECT_EQ(vxGetPr(v.getVxArray()), data);
    // Element 1 was never set and reads 0, so a new vector starts out zeroed.
    EXPECT_EQ(std::vector<double>(data, data + 3), (std::vector<double>{1.5, 0, -7}));
    EXPECT_THROW(v.setElement(3, 1), std::out_of_range);
    // The largest index would wrap round to 0 if 1 were added to it, so the bounds check must not
    // compute index + 1.
    EXPECT_THROW(v.setElement(~std::uint64_t{0}, 1), std::out_of_range);
    vxDoubleVectorWrapper empty(0, true);
    // An empty vector has no valid index, not even 0.
    EXPECT_THROW(empty.setElement(0, 1), std::out_of_range);
}

// A vector wrapper given an array of another class through a base-class reference refuses to
// write into it; a full double array (complex too) is still written.
TEST(DoubleVectorWrapper, SetElementRefusesArraysOfAnotherClass) {
    struct Case {
        char const* what;
        // A function rather than an array, so that the array is created inside the counted part of
        // its own case.
        std::function<vxArray*()> make; // a 1-by-3 array (or as near as the class allows)
        bool writable;
    };
    // The sparse array is of class double but stores its elements differently, so checking the
    // class alone would not be enough.
    Case const cases[] = {
        {"cell", [] { return vxCreateCellMatrix(1, 3); }, false},
        {"structure", [] { return vxCreateStructMatrix(1, 3, 0, nullptr); }, false},
        {"character", [] { return vxCreateString("abc"); }, false},
        {"logical", [] { return vxCreateLogicalMatrix(1, 3); }, false},
        {"single", [] { return vxCreateNumericMatrix(1, 3, vxSingleClass, vxReal); }, false},
        {"int32", [] { return vxCreateNumericMatrix(1, 3, vxInt32Class, vxReal); }, false},
        {"sparse double", [] { return vxCreateSparse(1, 3, 1, vxReal); }, false},
        {"double", [] { return vxCreateDoubleMatrix(1, 3, vxReal); }, true},
        {"complex double", [] { return vxCreateDoubleMatrix(1, 3, vxComplex); }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const base = liveArrays();
        {
            vxDoubleVectorWrapper v(3, false);
            // Assigning through the base class replaces the array without the vector class taking
            // part. Its length stays 3, so index 1 passes the bounds check and a refusal comes
            // from the array's class.
            static_cast<vxArrayWrapper&>(v) = vxArrayWrapper(c.make());
            ASSERT_FALSE(v.empty());
            std::string const id = hostErrorId([&] { v.setElement(1, 4.5); });
            if (c.writable) {
                // An empty identifier means that no error was raised.
                EXPECT_EQ(id, "");
                EXPECT_EQ(vxGetPr(v.getVxArray())[1], 4.5);
            } else {
                EXPECT_EQ(id, "korva:vx:InvalidArgument");
            }
        }
        EXPECT_EQ(liveArrays(), base);
    }
}

// Copies handed out before a write keep their values.
TEST(DoubleVectorWrapper, CopiesKeepTheirValuesWhenTheVectorIsWritten) {
    vxDoubleVectorWrapper v(2, false);
    v.setElement(0, 1);
    vxDoubleVectorWrapper const copy(v);
    // v and copy share their data up to this write, which must first give v data of its own.
    v.setElement(0, 2);
    EXPECT_EQ(vxGetPr(copy.getVxArray())[0], 1.0);
    EXPECT_EQ(vxGetPr(v.getVxArray())[0], 2.0);
    std::size_t const runs = forEachAllocationFailure([&] {
        try {
            vxDoubleVectorWrapper shared(v);
            // Separating the shared data needs memory, so this write can fail even though the
            // index is valid.
            shared.setElement(1, 9);
            EXPECT_EQ(vxGetPr(shared.getVxArray())[1], 9.0);
        } catch (pxsv::DiagnosticException const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
        // Checked in every run: neither a successful nor a failed write to the copy may reach v.
        EXPECT_EQ(vxGetPr(v.getVxArray())[1], 0.0);
    });
    EXPECT_GT(runs, 0u);
}

// Holds the very array of another vector (not its own copy), for the same-array assignment.
class SameArrayVector : public vxDoubleVectorWrapper {
public:
    // The base is first built with a vector of its own, which the assignment in the body destroys.
    // The length given here stays, even where it differs from that of the adopted array.
    SameArrayVector(std::uint64_t length, vxArray const* same)
        : vxDoubleVectorWrapper(length, false) {
        static_cast<vxArrayWrapper&>(*this) = vxArrayWrapper(const_cast<vxArray*>(same));
    }
    ~SameArrayVector() override { detach(); } // the other vector destroys the array
};

TEST(DoubleVectorWrapper, SameArrayAssignmentStillTakesTheLength) {
    std::size_t const base = liveArrays();
    {
        vxDoubleVectorWrapper const a(4, false);
        // b is declared after a and so ends first, letting go of the array while a still owns it.
        SameArrayVector b(9, a.getVxArray());
        EXPECT_EQ(b.getVxArray(), a.getVxArray());
        EXPECT_EQ(b.length(), 9u);
        static_cast<vxDoubleVectorWrapper&>(b) = a;
        EXPECT_EQ(b.getVxArray(), a.getVxArray());
        // Assignment may skip the copy when both sides hold the same array, but returning at that
        // point would leave the length at 9.
        EXPECT_EQ(b.length(), 4u);
        // Two wrappers point at one array here, so one live array is right.
        EXPECT_EQ(liveArrays(), base + 1);
        // The ordinary case for comparison: with different arrays, the length comes along with the
        // copy.
        vxDoubleVectorWrapper c(1, false);
        c = a;
        EXPECT_EQ(c.length(), 4u);
    }
    EXPECT_EQ(liveArrays(), base);
}

// ---- structures

TEST(StructWrapper, FieldsHoldSharedCopies) {
    std::size_t const base = liveArrays();
    {
        // Two elements of two fields each, so elements and field numbers both run from 0 to 1.
        vxStructWrapper s({2, 1}, 2, kFields);
        EXPECT_EQ(vxGetClassID(s.getVxArray()), vxStructClass);
        EXPECT_EQ(dimsOf(s.getVxArray()), (std::vector<std::size_t>{2, 1}));
        vxDoubleVectorWrapper time(3, false);
        time.setElement(2, 0.5);
        // A field can be named by its number or by its text; both ways store a shared copy, and
        // time keeps its own array.
        s.setField(0, 0, &time);
        s.setField(1, "signals", &time);
        vxArray const* a = s.getVxArray();
        EXPECT_EQ(vxGetData(vxGetField(a, 0, "time")), vxGetData(time.getVxArray()));
        EXPECT_EQ(vxGetPr(vxGetField(a, 1, "signals"))[2], 0.5);
        // These are the structure, time and the two field copies.
        EXPECT_EQ(liveArrays(), base + 4);
        s.setField(1, "signals", nullptr); // empties the field
        EXPECT_EQ(vxGetField(s.getVxArray(), 1, "signals"), nullptr);
        EXPECT_EQ(liveArrays(), base + 3);
        struct Case {
            char const* what;
            std::function<void()> set;
        };
        // Number 2 is the first one past the end for fields and for elements alike. A negative
        // element must be refused as such and not turned into a huge unsigned index.
        Case const bad[] = {
            {"unknown name", [&] { s.setField(0, "nope", &time); }},
            {"field number out of range", [&] { s.setField(0, 2, &time); }},
            {"element out of range", [&] { s.setField(2, 0, &time); }},
            {"negative element", [&] { s.setField(-1, "time", &time); }},
        };
        for (Case const& c : bad) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(hostErrorId(c.set), "korva:vx:InvalidArgument");
            // The copy made for the field must be released when the host refuses it.
            EXPECT_EQ(liveArrays(), base + 3);
        }
    }
    EXPECT_EQ(liveArrays(), base);
}

TEST(StructWrapper, AdoptsAStructureArray) {
    std::size_t const base = liveArrays();
    {
        vx::HostCallScope call;
        vxArray* a = vxCreateStructMatrix(1, 1, 2, kFields);
        // The wrapper is declared after the call and ends first. As the array is no longer local
        // by then, the call has nothing left to destroy.
        vxStructWrapper const s(a);
        EXPECT_EQ(s.getVxArray(), a);
        EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);
    }
    EXPECT_EQ(liveArrays(), base);
}

TEST(StructWithTimeWrapper, AdoptsWithoutChangingTheScope) {
    std::size_t const base = liveArrays();
    {
        vx::HostCallScope call;
        vxArray* a = vxCreateStructMatrix(1, 1, 2, kFields);
        vxStructWithTimeWrapper const s(a);
        EXPECT_EQ(s.getVxArray(), a);
        // The array still belongs to the call here, unlike with vxStructWrapper. A wrapper that
        // outlived the call would be left holding a destroyed array.
        EXPECT_EQ(vxGetArrayScope(a), vxScopeLocal);
        vxStructWithTimeWrapper const copy(s); // a copy is the wrapper's own
        EXPECT_EQ(vxGetArrayScope(copy.getVxArray()), vxScopeKept);
    } // the wrappers end before the call does
    EXPECT_EQ(liveArrays(), base);
    // Created outside any host call, the array has kept scope already, and the wrapper leaves that
    // as it is.
    vxArray* kept = vxCreateStructMatrix(1, 1, 0, nullptr);
    {
        vxStructWithTimeWrapper const s(kept);
        EXPECT_EQ(vxGetArrayScope(kept), vxScopeKept);
    }
    EXPECT_EQ(liveArrays(), base);
}

} // namespace
