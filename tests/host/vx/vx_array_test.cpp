// Host arrays: every class, sizes, scalar reads, sparse layout, element slots, kind word, errors.
#include "support/vx_testing.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx.hpp"

#include <boost/intrusive_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::hostErrorId;
using pxu::testing::RecordingObject;

constexpr char const* kInvalid = "korva:vx:InvalidArgument";

std::uint32_t rawKindWord(vxArray const* a) {
    std::uint32_t word = 0;
    std::memcpy(&word, reinterpret_cast<unsigned char const*>(a) + 12, sizeof word);
    return word;
}

TEST(VxArray, EveryClassCreatesWithItsIdentifierSizeAndName) {
    char const* names[] = {"a", "b"};
    std::size_t const dims11[] = {1, 1};
    std::size_t const dims00[] = {0, 0};
    struct Case {
        char const* what;
        std::function<vxArray*()> make;
        vxClassID id;
        std::size_t elementSize;
        std::string className;
        std::size_t elements;
    };
    auto* object = new RecordingObject;
    std::vector<Case> const cases = {
        {"double scalar", [] { return vxCreateDoubleScalar(2.5); }, vxDoubleClass, 8, "double", 1},
        {"single", [] { return vxCreateNumericMatrix(2, 3, vxSingleClass, vxReal); }, vxSingleClass,
         4, "single", 6},
        {"int8", [] { return vxCreateNumericMatrix(2, 3, vxInt8Class, vxReal); }, vxInt8Class, 1,
         "int8", 6},
        {"uint8", [] { return vxCreateNumericMatrix(2, 3, vxUint8Class, vxReal); }, vxUint8Class, 1,
         "uint8", 6},
        {"int16", [] { return vxCreateNumericMatrix(2, 3, vxInt16Class, vxComplex); }, vxInt16Class,
         2, "int16", 6},
        {"uint16", [] { return vxCreateNumericMatrix(2, 3, vxUint16Class, vxReal); }, vxUint16Class,
         2, "uint16", 6},
        {"int32", [] { return vxCreateNumericMatrix(2, 3, vxInt32Class, vxReal); }, vxInt32Class, 4,
         "int32", 6},
        {"uint32", [] { return vxCreateNumericMatrix(2, 3, vxUint32Class, vxReal); }, vxUint32Class,
         4, "uint32", 6},
        {"int64", [] { return vxCreateNumericMatrix(2, 3, vxInt64Class, vxReal); }, vxInt64Class, 8,
         "int64", 6},
        {"uint64", [] { return vxCreateNumericMatrix(2, 3, vxUint64Class, vxReal); }, vxUint64Class,
         8, "uint64", 6},
        {"double complex", [] { return vxCreateDoubleMatrix(3, 1, vxComplex); }, vxDoubleClass, 8,
         "double", 3},
        {"logical", [] { return vxCreateLogicalMatrix(2, 2); }, vxLogicalClass, 1, "logical", 4},
        {"character", [] { return vxCreateString("abc"); }, vxCharClass, 2, "char", 3},
        {"void", [&] { return vxCreateNumericArray(2, dims00, vxVoidClass, vxReal); }, vxVoidClass,
         0, "void", 0},
        {"cell", [] { return vxCreateCellMatrix(2, 2); }, vxCellClass, sizeof(void*), "cell", 4},
        {"structure", [&] { return vxCreateStructMatrix(1, 2, 2, names); }, vxStructClass,
         sizeof(void*), "struct", 2},
        {"function handle", [] { return vxCreateFunctionHandle("sin"); }, vxFunctionClass, 0,
         "function_handle", 1},
        {"opaque", [&] { return vxCreateOpaqueArray(2, dims11, object); }, vxOpaqueClass, 0,
         "test.Recording", 1},
        {"object", [&] { return vxCreateObjectArray("pkg.Thing", 2, dims11, 2, names); },
         vxObjectClass, sizeof(void*), "pkg.Thing", 1},
        {"sparse double", [] { return vxCreateSparse(3, 4, 5, vxReal); }, vxDoubleClass, 8,
         "double", 12},
        {"sparse logical", [] { return vxCreateSparseLogicalMatrix(3, 4, 2); }, vxLogicalClass, 1,
         "logical", 12},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayLeakCheck const leaks;
        vxArray* a = c.make();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(vxGetClassID(a), c.id);
        EXPECT_EQ(vxGetElementSize(a), c.elementSize);
        EXPECT_EQ(vxGetClassName(a), c.className);
        EXPECT_EQ(a->get_number_of_elements(), c.elements);
        EXPECT_EQ(vxIsEmpty(a), c.elements == 0);
        EXPECT_EQ(vxGetArrayKind(a), vxKindTemporary);
        EXPECT_EQ(rawKindWord(a), 4u);
        EXPECT_EQ(vxGetReferenceCount(a), 1u);
        EXPECT_EQ(vxGetArrayScope(a), vxScopeKept);

        vxArray* empty = vxCreateEmptyCopy(a);
        EXPECT_EQ(vxGetClassID(empty), c.id);
        EXPECT_EQ(std::string(vxGetClassName(empty)), c.className);
        EXPECT_EQ(vxIsComplex(empty), vxIsComplex(a));
        EXPECT_EQ(vxIsSparse(empty), vxIsSparse(a));
        EXPECT_EQ(empty->get_number_of_struct_fields(), a->get_number_of_struct_fields());
        EXPECT_TRUE(vxIsEmpty(empty));
        vxArray* deep = vxCreateDeepCopy(a);
        EXPECT_EQ(vxGetClassID(deep), c.id);
        EXPECT_EQ(deep->get_number_of_elements(), c.elements);
        vxDestroyArray(deep);
        vxDestroyArray(empty);
        vxDestroyArray(a);
        EXPECT_TRUE(leaks.unchanged());
    }
    EXPECT_EQ(object->referenceCount(), 1u);
    object->release();
    EXPECT_EQ(RecordingObject::live, 0);
}

TEST(VxArray, DataBlocksMatchElementCountAndComplexity) {
    vxArray* a = vxCreateNumericMatrix(2, 3, vxInt16Class, vxComplex);
    ASSERT_NE(vxGetData(a), nullptr);
    ASSERT_NE(vxGetImagData(a), nullptr);
    EXPECT_NE(vxGetData(a), vxGetImagData(a));
    EXPECT_EQ(vxGetPr(a), nullptr); // typed double access only for doubles
    auto const* re = static_cast<std::int16_t const*>(vxGetData(a));
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(re[i], 0);
    }
    EXPECT_TRUE(vxIsComplex(a));
    vxDestroyArray(a);

    vxArray* empty = vxCreateDoubleMatrix(0, 5, vxComplex);
    EXPECT_EQ(vxGetPr(empty), nullptr);
    EXPECT_EQ(vxGetPi(empty), nullptr);
    EXPECT_TRUE(vxIsComplex(empty));
    EXPECT_EQ(vxGetN(empty), 5u);
    vxDestroyArray(empty);
}

TEST(VxArray, ExtentsAreNormalised) {
    struct Case {
        std::vector<std::size_t> given;
        std::vector<std::size_t> stored;
        std::size_t m, n, elements;
    };
    Case const cases[] = {
        {{}, {0, 0}, 0, 0, 0},           {{5}, {5, 1}, 5, 1, 5},
        {{2, 3}, {2, 3}, 2, 3, 6},       {{2, 3, 1, 1}, {2, 3}, 2, 3, 6},
        {{2, 1, 3}, {2, 1, 3}, 2, 3, 6}, {{2, 3, 4}, {2, 3, 4}, 2, 12, 24},
        {{1, 1, 1}, {1, 1}, 1, 1, 1},    {{0, 7, 2}, {0, 7, 2}, 0, 14, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        vxArray* a = vxCreateNumericArray(c.given.size(), c.given.data(), vxUint8Class, vxReal);
        ASSERT_EQ(vxGetNumberOfDimensions(a), c.stored.size());
        EXPECT_EQ(
            std::vector<std::size_t>(vxGetDimensions(a), vxGetDimensions(a) + c.stored.size()),
            c.stored);
        EXPECT_EQ(vxGetM(a), c.m);
        EXPECT_EQ(vxGetN(a), c.n);
        EXPECT_EQ(a->get_number_of_elements(), c.elements);
        EXPECT_EQ(vxGetNumNonZeroEl(a), c.elements);
        vxDestroyArray(a);
    }
}

TEST(VxArray, OverflowingSizesThrowBadAllocAndLeaveNothing) {
    ArrayLeakCheck const leaks;
    std::size_t const huge = std::size_t{1} << 40;
    EXPECT_THROW(vxCreateDoubleMatrix(huge, huge, vxReal), std::bad_alloc);
    EXPECT_THROW(vxCreateCellMatrix(huge, huge), std::bad_alloc);
    EXPECT_THROW(vxCreateDoubleMatrix(std::numeric_limits<std::size_t>::max(), 1, vxReal),
                 std::bad_alloc);
    char const* names[] = {"a", "b"};
    EXPECT_THROW(vxCreateStructMatrix(std::numeric_limits<std::size_t>::max() / 2 + 1, 1, 2, names),
                 std::bad_alloc);
    EXPECT_THROW(vxCreateSparse(1, std::numeric_limits<std::size_t>::max(), 1, vxReal),
                 std::bad_alloc);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, ScalarReads) {
    auto withValue = [](vxClassID c, auto value) {
        vxArray* a = vxCreateNumericMatrix(1, 1, c, vxReal);
        std::memcpy(vxGetData(a), &value, sizeof value);
        return a;
    };
    struct Case {
        char const* what;
        vxArray* array;
        double scalar;
        std::int64_t integer;
    };
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::vector<Case> cases = {
        {"double", vxCreateDoubleScalar(-2.75), -2.75, -2},
        {"double NaN", vxCreateDoubleScalar(std::nan("")), std::nan(""), 0},
        {"double huge", vxCreateDoubleScalar(1e300), 1e300, kMax},
        {"double -huge", vxCreateDoubleScalar(-1e300), -1e300, kMin},
        {"double 2^63", vxCreateDoubleScalar(9223372036854775808.0), 9223372036854775808.0, kMax},
        {"int8", withValue(vxInt8Class, std::int8_t{-5}), -5.0, -5},
        {"uint16", withValue(vxUint16Class, std::uint16_t{65535}), 65535.0, 65535},
        {"single", withValue(vxSingleClass, 1.5f), 1.5, 1},
        {"int64 min", withValue(vxInt64Class, kMin), -9223372036854775808.0, kMin},
        {"int64 max", withValue(vxInt64Class, kMax), 9223372036854775807.0, kMax},
        {"uint64 max", withValue(vxUint64Class, std::numeric_limits<std::uint64_t>::max()),
         18446744073709551615.0, kMax},
        {"logical true", vxCreateLogicalScalar(true), 1.0, 1},
        {"logical false", vxCreateLogicalScalar(false), 0.0, 0},
        {"char", vxCreateString("A"), 65.0, 65},
        {"empty", vxCreateDoubleMatrix(0, 0, vxReal), 0.0, 0},
        {"cell", vxCreateCellMatrix(1, 1), 0.0, 0},
        {"null", nullptr, 0.0, 0},
    };
    vxArray* complex = vxCreateDoubleMatrix(1, 1, vxComplex);
    vxGetPr(complex)[0] = 3.0;
    vxGetPi(complex)[0] = 4.0;
    cases.push_back({"complex", complex, 3.0, 3});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::isnan(c.scalar)) {
            EXPECT_TRUE(std::isnan(vxGetScalar(c.array)));
        } else {
            EXPECT_EQ(vxGetScalar(c.array), c.scalar);
        }
        EXPECT_EQ(vxGetScalarInt(c.array), c.integer);
        vxDestroyArray(c.array);
    }
}

TEST(VxArray, SparseArraysAreCompressedColumn) {
    ArrayLeakCheck const leaks;
    vxArray* s = vxCreateSparse(3, 4, 5, vxComplex);
    ASSERT_TRUE(vxIsSparse(s));
    EXPECT_EQ(vxGetM(s), 3u);
    EXPECT_EQ(vxGetN(s), 4u);
    EXPECT_EQ(vxGetNzmax(s), 5u);
    EXPECT_EQ(vxGetNumNonZeroEl(s), 0u);
    ASSERT_NE(vxGetIr(s), nullptr);
    ASSERT_NE(vxGetJc(s), nullptr);
    ASSERT_NE(vxGetPi(s), nullptr);
    for (std::size_t j = 0; j <= 4; ++j) {
        EXPECT_EQ(vxGetJc(s)[j], 0u);
    }
    EXPECT_EQ(vxGetScalar(s), 0.0);

    // Column 0: (0,0) = 1+1i; column 2: (1,2) = 2, (2,2) = 3.
    vxIndex const ir[] = {0, 1, 2};
    vxIndex const jc[] = {0, 1, 1, 3, 3};
    double const pr[] = {1, 2, 3};
    double const pi[] = {1, 0, 0};
    std::memcpy(vxGetIr(s), ir, sizeof ir);
    std::memcpy(vxGetJc(s), jc, sizeof jc);
    std::memcpy(vxGetPr(s), pr, sizeof pr);
    std::memcpy(vxGetPi(s), pi, sizeof pi);
    EXPECT_EQ(vxGetNumNonZeroEl(s), 3u);
    EXPECT_EQ(vxGetScalar(s), 1.0);

    vxArray* copy = vxCreateDeepCopy(s);
    EXPECT_TRUE(vxIsSparse(copy));
    EXPECT_EQ(vxGetNzmax(copy), 5u);
    EXPECT_NE(vxGetIr(copy), vxGetIr(s));
    EXPECT_EQ(std::memcmp(vxGetIr(copy), vxGetIr(s), 5 * sizeof(vxIndex)), 0);
    EXPECT_EQ(std::memcmp(vxGetJc(copy), jc, sizeof jc), 0);
    EXPECT_EQ(std::memcmp(vxGetPr(copy), pr, sizeof pr), 0);
    EXPECT_EQ(std::memcmp(vxGetPi(copy), pi, sizeof pi), 0);
    vxDestroyArray(copy);
    vxDestroyArray(s);

    // A stored element that is not at row 0 is not element 0.
    vxArray* t = vxCreateSparse(2, 1, 0, vxReal);
    EXPECT_EQ(vxGetNzmax(t), 1u); // capacity 0 is taken as 1
    vxGetIr(t)[0] = 1;
    vxGetJc(t)[1] = 1;
    vxGetPr(t)[0] = 7;
    EXPECT_EQ(vxGetScalar(t), 0.0);
    EXPECT_EQ(vxGetNumNonZeroEl(t), 1u);
    vxDestroyArray(t);
    // A full array has no index arrays.
    vxArray* full = vxCreateDoubleMatrix(2, 2, vxReal);
    EXPECT_EQ(vxGetIr(full), nullptr);
    EXPECT_EQ(vxGetJc(full), nullptr);
    EXPECT_EQ(vxGetNzmax(full), 4u);
    vxDestroyArray(full);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, CellsAndStructuresOwnTheirElements) {
    ArrayLeakCheck const leaks;
    char const* names[] = {"x", "y"};
    vxArray* s = vxCreateStructMatrix(1, 2, 2, names);
    EXPECT_EQ(s->get_number_of_struct_fields(), 2);
    EXPECT_EQ(vxGetFieldNumber(s, "y"), 1);
    EXPECT_EQ(vxGetFieldNumber(s, "Y"), -1);
    EXPECT_STREQ(vxGetFieldNameByNumber(s, 0), "x");
    EXPECT_EQ(vxGetFieldNameByNumber(s, 2), nullptr);
    EXPECT_EQ(vxGetFieldNameByNumber(s, -1), nullptr);

    vxArray* v = vxCreateDoubleScalar(1);
    vxSetField(s, 1, "x", v);
    EXPECT_EQ(vxGetField(s, 1, "x"), v);
    EXPECT_EQ(s->get_struct_field_by_number(1, 0), v);
    EXPECT_EQ(vxGetArrayKind(v), vxKindElement);
    EXPECT_EQ(vxGetField(s, 0, "x"), nullptr);
    EXPECT_EQ(vxGetField(s, 2, "x"), nullptr);
    EXPECT_EQ(s->get_struct_field_by_number(0, 2), nullptr);
    // Slots run element by element, fields in order within an element.
    vxSetFieldByNumber(s, 0, 1, vxCreateDoubleScalar(2));
    auto* const* slots = static_cast<vxArray* const*>(vxGetData(s));
    EXPECT_EQ(slots[2], v);
    EXPECT_EQ(vxGetScalar(slots[1]), 2.0);
    // Replacing a value destroys the old one.
    std::size_t const arrays = vx::liveArrayCount();
    vxSetField(s, 1, "x", vxCreateDoubleScalar(3));
    EXPECT_EQ(vx::liveArrayCount(), arrays);
    vxSetField(s, 1, "x", nullptr);
    EXPECT_EQ(vx::liveArrayCount(), arrays - 1);

    // Adding a field keeps every value in place.
    EXPECT_EQ(vxAddField(s, "z"), 2);
    EXPECT_EQ(s->get_number_of_struct_fields(), 3);
    EXPECT_EQ(vxGetScalar(vxGetField(s, 0, "y")), 2.0);
    EXPECT_EQ(vxGetField(s, 1, "z"), nullptr);
    vxSetField(s, 1, "z", vxCreateString("zz"));
    EXPECT_EQ(vxArrayToStdString(vxGetField(s, 1, "z")), "zz");

    vxArray* c = vxCreateCellMatrix(1, 3);
    vxSetCell(c, 2, s);
    EXPECT_EQ(vxGetCell(c, 2), s);
    EXPECT_EQ(vxGetCell(c, 0), nullptr);
    EXPECT_EQ(vxGetCell(c, 3), nullptr);
    EXPECT_EQ(vxGetCell(s, 0), nullptr); // not a cell
    vxDestroyArray(c);                   // the whole tree goes
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, MisusedElementWritesAreRefusedAndTheValueStaysTheCallers) {
    ArrayLeakCheck const leaks;
    char const* names[] = {"x"};
    vxArray* c = vxCreateCellMatrix(1, 2);
    vxArray* s = vxCreateStructMatrix(1, 1, 1, names);
    vxArray* d = vxCreateDoubleMatrix(1, 1, vxReal);
    vxArray* v = vxCreateDoubleScalar(5);
    vxArray* held = vxCreateDoubleScalar(6);
    vxSetCell(c, 0, held);
    struct Case {
        char const* what;
        std::function<void()> op;
    };
    Case const cases[] = {
        {"cell index out of range", [&] { vxSetCell(c, 2, v); }},
        {"not a cell", [&] { vxSetCell(d, 0, v); }},
        {"null container", [&] { vxSetCell(nullptr, 0, v); }},
        {"itself", [&] { vxSetCell(c, 1, c); }},
        {"held by a container", [&] { vxSetFieldByNumber(s, 0, 0, held); }},
        {"no such field", [&] { vxSetField(s, 0, "nope", v); }},
        {"field number out of range", [&] { vxSetFieldByNumber(s, 0, 1, v); }},
        {"negative field number", [&] { vxSetFieldByNumber(s, 0, -1, v); }},
        {"element out of range", [&] { vxSetField(s, 1, "x", v); }},
        {"not a structure", [&] { vxSetField(c, 0, "x", v); }},
        {"add an existing field", [&] { vxAddField(s, "x"); }},
        {"add an invalid field", [&] { vxAddField(s, "1x"); }},
        {"add a field to a cell", [&] { vxAddField(c, "y"); }},
        {"data of a cell", [&] { vxSetData(c, nullptr); }},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(hostErrorId(k.op), kInvalid);
    }
    EXPECT_EQ(vxGetArrayKind(v), vxKindTemporary);
    EXPECT_EQ(vxGetCell(c, 1), nullptr);
    EXPECT_EQ(vxGetCell(c, 0), held);

    // A value that holds the container would make a cycle.
    vxArray* outer = vxCreateCellMatrix(1, 1);
    vxArray* inner = vxCreateCellMatrix(1, 1);
    vxSetCell(outer, 0, inner);
    EXPECT_EQ(hostErrorId([&] { vxSetCell(inner, 0, outer); }), kInvalid);
    // Also through a shared-data copy of the container's holder.
    vxArray* alias = vxCreateSharedDataCopy(outer);
    EXPECT_EQ(hostErrorId([&] { vxSetCell(inner, 0, alias); }), kInvalid);
    // A shared-data copy of a held container is held by nothing: it takes the holder without a
    // cycle (it gets slots of its own first) and outer keeps its own contents.
    vxArray* twin = vxCreateSharedDataCopy(inner);
    vxArray* outerCopy = vxCreateSharedDataCopy(outer);
    vxSetCell(twin, 0, outerCopy);
    EXPECT_EQ(vxGetCell(twin, 0), outerCopy);
    EXPECT_EQ(vxGetCell(outer, 0), inner);
    EXPECT_EQ(vxGetCell(inner, 0), nullptr);
    vxDestroyArray(twin);
    // A workspace variable is not taken over either.
    vxSetArrayKind(v, vxKindVariable);
    EXPECT_EQ(hostErrorId([&] { vxSetCell(c, 1, v); }), kInvalid);
    vxSetArrayKind(v, vxKindTemporary);

    for (vxArray* a : {alias, outer, v, d, s, c}) {
        vxDestroyArray(a);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, InvalidCreationArgumentsAreHostErrors) {
    ArrayLeakCheck const leaks;
    char const* good[] = {"a", "b"};
    char const* dup[] = {"a", "a"};
    char const* digit[] = {"a", "1b"};
    char const* nul[] = {"a", nullptr};
    std::string const long64(64, 'f');
    std::string const long63(63, 'f');
    char const* tooLong[] = {long64.c_str()};
    char const* longest[] = {long63.c_str()};
    std::vector<std::string> many;
    std::vector<char const*> manyNames;
    for (int i = 0; i < 40; ++i) {
        many.push_back("f" + std::to_string(i));
    }
    many.push_back("f7");
    for (auto const& m : many) {
        manyNames.push_back(m.c_str());
    }
    struct Case {
        char const* what;
        std::function<vxArray*()> op;
    };
    Case const cases[] = {
        {"cell class as numeric", [] { return vxCreateNumericMatrix(1, 1, vxCellClass, vxReal); }},
        {"unknown class", [] { return vxCreateNumericMatrix(1, 1, vxUnknownClass, vxReal); }},
        {"class 19",
         [] { return vxCreateNumericMatrix(1, 1, static_cast<vxClassID>(19), vxReal); }},
        {"complex logical", [] { return vxCreateNumericMatrix(1, 1, vxLogicalClass, vxComplex); }},
        {"complex char", [] { return vxCreateNumericMatrix(1, 1, vxCharClass, vxComplex); }},
        {"missing extents", [] { return vxCreateNumericArray(2, nullptr, vxDoubleClass, vxReal); }},
        {"duplicate fields", [&] { return vxCreateStructMatrix(1, 1, 2, dup); }},
        {"duplicate among many",
         [&] {
             return vxCreateStructMatrix(1, 1, static_cast<int>(manyNames.size()),
                                         manyNames.data());
         }},
        {"digit first", [&] { return vxCreateStructMatrix(1, 1, 2, digit); }},
        {"null name", [&] { return vxCreateStructMatrix(1, 1, 2, nul); }},
        {"64 characters", [&] { return vxCreateStructMatrix(1, 1, 1, tooLong); }},
        {"negative count", [&] { return vxCreateStructMatrix(1, 1, -1, good); }},
        {"missing names", [&] { return vxCreateStructMatrix(1, 1, 2, nullptr); }},
        {"object without class", [&] { return vxCreateObjectArray("", 0, nullptr, 0, nullptr); }},
        {"null function", [] { return vxCreateFunctionHandle(nullptr); }},
        {"null opaque", [] { return vxCreateOpaqueArray(0, nullptr, nullptr); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hostErrorId(c.op), kInvalid);
    }
    // The limits that must pass.
    vxArray* ok = vxCreateStructMatrix(1, 1, 1, longest);
    EXPECT_EQ(vxGetFieldNumber(ok, long63.c_str()), 0);
    vxDestroyArray(ok);
    many.pop_back();
    manyNames.pop_back();
    ok = vxCreateStructMatrix(2, 1, static_cast<int>(manyNames.size()), manyNames.data());
    EXPECT_EQ(ok->get_number_of_struct_fields(), 40);
    vxDestroyArray(ok);
    ok = vxCreateStructMatrix(1, 1, 0, nullptr);
    EXPECT_EQ(ok->get_number_of_struct_fields(), 0);
    vxDestroyArray(ok);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, CountedHandlesShareTheRecord) {
    ArrayLeakCheck const leaks;
    {
        boost::intrusive_ptr<vxArray_tag> p(vxCreateDoubleScalar(4), false);
        EXPECT_EQ(vxGetReferenceCount(p.get()), 1u);
        boost::intrusive_ptr<vxArray_tag const> q = p;
        EXPECT_EQ(vxGetReferenceCount(p.get()), 2u);
        p.reset();
        EXPECT_EQ(vxGetScalar(q.get()), 4.0);
        EXPECT_EQ(vxGetReferenceCount(q.get()), 1u);
    }
    EXPECT_TRUE(leaks.unchanged());
    // vxDestroyArray drops one reference; the last one frees.
    vxArray* a = vxCreateDoubleScalar(1);
    intrusive_ptr_add_ref(a);
    vxDestroyArray(a);
    EXPECT_EQ(vxGetReferenceCount(a), 1u);
    intrusive_ptr_release(a);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, SetDataHandsTheOldDataToTheCaller) {
    ArrayLeakCheck const leaks;
    vxArray* a = vxCreateDoubleMatrix(1, 3, vxComplex);
    vxGetPr(a)[1] = 8;
    vxGetPi(a)[2] = 9;
    vxArray* b = vxCreateSharedDataCopy(a);
    // Shared: b gets storage of its own, a keeps its data.
    auto* fresh = static_cast<double*>(vxCallocEx(3, sizeof(double)));
    ASSERT_NE(fresh, nullptr);
    fresh[0] = 5;
    vxSetData(b, fresh);
    EXPECT_FALSE(vxIsDataShared(a));
    EXPECT_EQ(vxGetPr(b), fresh);
    EXPECT_EQ(vxGetPr(a)[1], 8.0);
    EXPECT_EQ(vxGetPi(b)[2], 9.0);
    EXPECT_NE(vxGetPi(b), vxGetPi(a));
    vxDestroyArray(b); // frees fresh with it

    // Detached data outlives its array.
    void* taken = vxGetData(a);
    vxSetData(a, nullptr);
    EXPECT_EQ(vxGetPr(a), nullptr);
    EXPECT_EQ(vxGetScalar(a), 0.0);
    vxArray* copy = vxCreateDeepCopy(a);
    EXPECT_EQ(vxGetPr(copy), nullptr);
    vxDestroyArray(copy);
    vxDestroyArray(a);
    EXPECT_EQ(static_cast<double*>(taken)[1], 8.0);
    utFree(taken);
    EXPECT_EQ(vxCallocEx(std::numeric_limits<std::size_t>::max(), 2), nullptr);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxArray, ErrorModeReturnsThePreviousMode) {
    vxErrorMode const before = vxSetErrorMode(vxErrorModeTrapAll);
    EXPECT_EQ(before, vxErrorModeDefault);
    EXPECT_EQ(vxGetErrorMode(), vxErrorModeTrapAll);
    EXPECT_EQ(static_cast<int>(vxSetErrorMode(before)), -1);
    EXPECT_EQ(vxGetErrorMode(), before);
}

} // namespace
