// Checksums of host arrays: the bytes each class, shape and nesting feeds, written out by hand.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"

#include "support/checksum_fold_faults.hpp"
#include "support/checksum_stream.hpp"
#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using pxu::testing::ByteStream;
using pxu::testing::foldedDigest;
using pxu::testing::own;

// Builds a full matrix by copying raw bytes, so T must have the storage size of class c and re may
// hold at most m * n values. The array is complex only when im has values, so an empty complex
// array has to be created directly. The returned pointer owns the array.
template <class T>
vx::ArrayPtr numeric(vxClassID c, std::size_t m, std::size_t n, std::vector<T> const& re,
                     std::vector<T> const& im = {}) {
    vx::ArrayPtr a = own(vxCreateNumericMatrix(m, n, c, im.empty() ? vxReal : vxComplex));
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (!re.empty()) {
        std::memcpy(vxGetData(a.get()), re.data(), re.size() * sizeof(T));
    }
    if (!im.empty()) {
        std::memcpy(vxGetImagData(a.get()), im.data(), im.size() * sizeof(T));
    }
    return a;
}

// Takes code units instead of a C string, so a test can put a zero unit in the middle of the row,
// as in {'a', 0, 'b'}.
vx::ArrayPtr chars(std::vector<vxChar> const& units) {
    vx::ArrayPtr a = own(vxCreateNumericMatrix(1, units.size(), vxCharClass, vxReal));
    if (!units.empty()) {
        std::memcpy(vxGetData(a.get()), units.data(), units.size() * sizeof(vxChar));
    }
    return a;
}

// The cell takes over the arrays passed in, so callers give it fresh arrays, shared copies or
// detached pointers and do not destroy them afterwards. A null entry leaves its slot unset.
vx::ArrayPtr cellOf(std::vector<vxArray*> const& elements) {
    vx::ArrayPtr c = own(vxCreateCellMatrix(1, elements.size()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i] != nullptr) {
            vxSetCell(c.get(), i, elements[i]);
        }
    }
    return c;
}

// A 1-by-(values.size() / names.size()) structure whose slots, element by element, get values.
vx::ArrayPtr structOf(std::vector<char const*> const& names, std::vector<vxArray*> const& values) {
    // Without names the element count is zero, which avoids dividing by zero. The number of values
    // must be a multiple of the number of names, because a remainder would be written past the
    // last element.
    std::size_t const n = names.empty() ? 0 : values.size() / names.size();
    vx::ArrayPtr s = own(vxCreateStructMatrix(1, n, static_cast<int>(names.size()), names.data()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (values[i] != nullptr) {
            // The quotient picks the element and the remainder the field: with two names, value 3
            // goes to element 1, field 1. Ownership of the value passes to the structure.
            vxSetFieldByNumber(s.get(), i / names.size(), static_cast<int>(i % names.size()),
                               values[i]);
        }
    }
    return s;
}

// A sparse double (or logical) m-by-n array with the given column starts, row indices and
// values; nzmax entries of capacity.
vx::ArrayPtr sparse(std::size_t m, std::size_t n, std::size_t nzmax, std::vector<vxIndex> jc,
                    std::vector<vxIndex> ir, std::vector<double> re, std::vector<double> im = {},
                    bool logical = false) {
    // jc needs n + 1 entries, and ir and re must fit in nzmax. Giving fewer than nzmax entries is
    // allowed and leaves the remaining slots as the create call made them; the expected streams
    // count on zeros there.
    vx::ArrayPtr a = own(logical ? vxCreateSparseLogicalMatrix(m, n, nzmax)
                                 : vxCreateSparse(m, n, nzmax, im.empty() ? vxReal : vxComplex));
    std::copy(jc.begin(), jc.end(), vxGetJc(a.get()));
    std::copy(ir.begin(), ir.end(), vxGetIr(a.get()));
    for (std::size_t k = 0; k < re.size(); ++k) {
        if (logical) {
            // Logical storage has a narrower element than double, so the values given as doubles
            // are reduced to true or false and written through the logical type.
            static_cast<vxLogical*>(vxGetData(a.get()))[k] = re[k] != 0;
        } else {
            vxGetPr(a.get())[k] = re[k];
        }
    }
    for (std::size_t k = 0; k < im.size(); ++k) {
        vxGetPi(a.get())[k] = im[k];
    }
    return a;
}

// One array and the stream it must feed. The array is described by a function so that it is
// created inside the leak check of the loop that runs the case, and bytes includes the leading
// class identifier.
struct Case {
    char const* name;
    std::function<vx::ArrayPtr()> make;
    ByteStream bytes;
};

void expectCases(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The count is taken before the array exists, and the inner block destroys the array
        // before the count is compared. Without that block the array itself would look like a
        // leak.
        pxu::testing::ArrayLeakCheck const leaks;
        {
            vx::ArrayPtr const a = c.make();
            // Only digests are compared, so a failure names the case through the trace but does
            // not show which byte differed.
            EXPECT_EQ(foldedDigest(a.get()), c.bytes.digest());
        }
        EXPECT_TRUE(leaks.unchanged());
    }
}

// Starts an expected stream with a class identifier, the first thing a non-null array feeds; the
// caller chains the contents onto it.
ByteStream ids(std::uint32_t id) {
    return ByteStream().classId(id);
}

// Matrices feed their identifier and then the elements in their own storage format, with no
// dimensions in between. Real scalars, covered separately, feed a double instead, which is why the
// numeric rows here have at least two elements.
TEST(ChecksumArray, EveryClassFeedsItsRow) {
    std::vector<Case> const cases = {
        {"double matrix",
         [] {
             return numeric<double>(vxDoubleClass, 1, 2, {1.5, -2});
         },
         ids(6).f64(1.5).f64(-2)},
        {"single matrix",
         [] {
             // Single elements stay four bytes wide: 1.5f has the bit pattern 0x3FC00000 and -2.f
             // has 0xC0000000. They are not widened to double as a scalar would be.
             return numeric<float>(vxSingleClass, 2, 1, {1.5f, -2.f});
         },
         ids(7).u32(0x3FC00000).u32(0xC0000000)},
        {"int8 matrix",
         [] {
             return numeric<std::int8_t>(vxInt8Class, 1, 3, {1, -2, 3});
         },
         ids(8).raw("\x01\xFE\x03", 3)},
        {"uint8 matrix",
         [] {
             return numeric<std::uint8_t>(vxUint8Class, 1, 2, {0, 255});
         },
         ids(9).raw("\x00\xFF", 2)},
        {"int16 matrix",
         [] {
             // The bytes are little-endian: -2 is 0xFFFE and gives FE FF, while 300 is 0x012C and
             // gives 2C 01.
             return numeric<std::int16_t>(vxInt16Class, 1, 2, {-2, 300});
         },
         ids(10).raw("\xFE\xFF\x2C\x01", 4)},
        {"uint16 matrix",
         [] {
             return numeric<std::uint16_t>(vxUint16Class, 1, 2, {1, 0xABCD});
         },
         ids(11).raw("\x01\x00\xCD\xAB", 4)},
        {"int32 matrix",
         [] {
             return numeric<std::int32_t>(vxInt32Class, 1, 2, {-1, 0x01020304});
         },
         ids(12).u32(0xFFFFFFFF).u32(0x01020304)},
        {"uint32 matrix",
         [] {
             return numeric<std::uint32_t>(vxUint32Class, 1, 2, {7, 8});
         },
         ids(13).u32(7).u32(8)},
        {"int64 matrix",
         [] {
             // Both values keep all 64 bits because matrix elements are not converted to double.
             return numeric<std::int64_t>(vxInt64Class, 1, 2, {-1, 1LL << 40});
         },
         ids(14).u64(~0ULL).u64(1ULL << 40)},
        {"uint64 matrix",
         [] {
             return numeric<std::uint64_t>(vxUint64Class, 1, 2, {1, ~0ULL});
         },
         ids(15).u64(1).u64(~0ULL)},
        {"logical matrix",
         [] {
             // Logical elements take one byte each in a matrix, whereas the logical scalars that
             // follow feed eight bytes as the double 1.0 or 0.0.
             return numeric<std::uint8_t>(vxLogicalClass, 1, 3, {1, 0, 1});
         },
         ids(3).raw("\x01\x00\x01", 3)},
        {"logical scalar true", [] { return own(vxCreateLogicalScalar(true)); }, ids(3).f64(1.0)},
        {"logical scalar false", [] { return own(vxCreateLogicalScalar(false)); }, ids(3).f64(0.0)},
        {"char", [] { return own(vxCreateString("ab\xC3\xA9")); }, ids(4).text("ab\xC3\xA9")},
        {"char up to a zero unit",
         [] {
             // The text ends at the first zero unit, so the 'b' after it has no effect and the
             // digest equals that of the plain text "a".
             return chars({'a', 0, 'b'});
         },
         ids(4).text("a")},
        {"char empty", [] { return own(vxCreateString("")); }, ids(4)},
        {"void", [] { return own(vxCreateNumericMatrix(1, 1, vxVoidClass, vxReal)); }, ids(5)},
        {"function handle", [] { return own(vxCreateFunctionHandle("sin")); },
         ids(16).units(u"sin")},
        {"function handle beyond ASCII", [] { return own(vxCreateFunctionHandle("f\xC3\xA9")); },
         ids(16).units(u"f\u00E9")},
        {"opaque of neither object system",
         [] {
             std::size_t const dims[2] = {1, 1};
             // The test drops its own reference once the array has been made, leaving the array to
             // keep the object alive until the fold is done. The expected stream holds the
             // identifier alone, so nothing of the object's content counts.
             auto* object = new pxu::testing::RecordingObject;
             vx::ArrayPtr a = own(vxCreateOpaqueArray(2, dims, object));
             object->release();
             return a;
         },
         ids(17)},
        {"object",
         [] {
             // Field y is left unset and contributes no bytes, so the stream goes from the double
             // of x straight to the text of z. Neither the class name nor the field names appear
             // in it.
             char const* names[] = {"x", "y", "z"};
             std::size_t const dims[2] = {1, 1};
             vx::ArrayPtr a = own(vxCreateObjectArray("test.Point", 2, dims, 3, names));
             vxSetFieldByNumber(a.get(), 0, 0, vxCreateDoubleScalar(1));
             vxSetFieldByNumber(a.get(), 0, 2, vxCreateString("z"));
             return a;
         },
         ids(18).classId(6).f64(1).classId(4).text("z")},
        {"cell with an empty slot",
         [] {
             // An unset slot leaves no mark in the stream: {1, unset, "a"} feeds the same bytes as
             // {1, "a"} would.
             return cellOf({vxCreateDoubleScalar(1), nullptr, vxCreateString("a")});
         },
         ids(1).classId(6).f64(1).classId(4).text("a")},
        {"structure slots element by element",
         [] {
             // Four values over two names make two elements: a=1, b=2, then a unset, b=4. The
             // stream is therefore 1, 2, 4, with both fields of one element before the next
             // element.
             return structOf({"a", "b"}, {vxCreateDoubleScalar(1), vxCreateDoubleScalar(2), nullptr,
                                          vxCreateDoubleScalar(4)});
         },
         ids(2).classId(6).f64(1).classId(6).f64(2).classId(6).f64(4)},
    };
    expectCases(cases);
}

// Scalars of every numeric class feed their identifier and the value as a double.
std::vector<Case> scalarCases() {
    std::vector<Case> cases;
    // The loop relies on the numeric class identifiers being consecutive, from double at 6 to
    // uint64 at 15, and so makes ten cases.
    for (int c = vxDoubleClass; c <= vxUint64Class; ++c) {
        cases.push_back({"scalar 5",
                         [c] {
                             // The class is captured by value because the function runs long after
                             // the loop variable is gone.
                             vx::ArrayPtr a = own(
                                 vxCreateNumericMatrix(1, 1, static_cast<vxClassID>(c), vxReal));
                             // One 64-bit 5 serves every integer width: on a little-endian machine
                             // its first one, two, four or eight bytes are again a 5. Single and
                             // double need their own constants because their bit patterns differ.
                             std::uint64_t const five[1] = {5};
                             float const fiveF = 5.0f;
                             double const fiveD = 5.0;
                             void const* src = c == vxDoubleClass ? static_cast<void const*>(&fiveD)
                                               : c == vxSingleClass
                                                   ? static_cast<void const*>(&fiveF)
                                                   : static_cast<void const*>(five);
                             // The element size limits the copy, so a one-byte class takes only
                             // the first byte of the source.
                             std::memcpy(vxGetData(a.get()), src, vxGetElementSize(a.get()));
                             return a;
                         },
                         ids(static_cast<std::uint32_t>(c)).f64(5.0)});
    }
    // The scalar goes through a double: int64 values beyond 2^53 are rounded.
    cases.push_back({"int64 2^53 + 1",
                     [] { return numeric<std::int64_t>(vxInt64Class, 1, 1, {(1LL << 53) + 1}); },
                     ids(14).f64(9007199254740992.0)});
    // Negative zero compares equal to zero but differs in the sign bit. The expected stream keeps
    // that bit, so the two zeros give different bytes.
    cases.push_back(
        {"double -0", [] { return own(vxCreateDoubleScalar(-0.0)); }, ids(6).f64(-0.0)});
    return cases;
}

TEST(ChecksumArray, ScalarsFeedADouble) {
    expectCases(scalarCases());
}

// Cases where storage layout matters. Complex arrays feed the whole real block and then the whole
// imaginary block, so the complex scalar 1+2i gives the same stream as the real row {1, 2}.
std::vector<Case> shapeCases() {
    return {
        {"complex scalar folds its blocks",
         [] { return numeric<double>(vxDoubleClass, 1, 1, {1}, {2}); }, ids(6).f64(1).f64(2)},
        {"complex scalar with zero imaginary part",
         [] { return numeric<double>(vxDoubleClass, 1, 1, {3}, {0}); }, ids(6).f64(3).f64(0)},
        {"complex int16 row",
         [] {
             // The parts are not interleaved: 1 and 2 come first, then -1 as FF FF and 3 as 03 00.
             return numeric<std::int16_t>(vxInt16Class, 1, 2, {1, 2}, {-1, 3});
         },
         ids(10).raw("\x01\x00\x02\x00\xFF\xFF\x03\x00", 8)},
        {"complex empty", [] { return own(vxCreateDoubleMatrix(0, 0, vxComplex)); }, ids(6)},
        {"sparse: stored values, nzmax row indices, column starts",
         [] {
             // The number of values comes from the last column start, here 2, but the row indices
             // run to the capacity of 4, giving 0, 2, 0, 0. The column starts 0, 1, 2 follow.
             // Spare capacity therefore changes the digest.
             return sparse(3, 2, 4, {0, 1, 2}, {0, 2}, {1, 2});
         },
         ids(6).f64(1).f64(2).u64(0).u64(2).u64(0).u64(0).u64(0).u64(1).u64(2)},
        {"sparse complex",
         [] {
             // Both value blocks precede the indices: 1, 2, then -1, -2, then rows 1, 0 and column
             // starts 0, 1, 2.
             return sparse(2, 2, 2, {0, 1, 2}, {1, 0}, {1, 2}, {-1, -2});
         },
         ids(6).f64(1).f64(2).f64(-1).f64(-2).u64(1).u64(0).u64(0).u64(1).u64(2)},
        {"sparse logical",
         [] {
             // The single stored value is one byte. Two row indices follow for the capacity of 2,
             // then four column starts for three columns.
             return sparse(2, 3, 2, {0, 0, 1, 1}, {1}, {1}, {}, true);
         },
         ids(3).raw("\x01", 1).u64(1).u64(0).u64(0).u64(0).u64(1).u64(1)},
        {"sparse with nothing stored",
         [] {
             // With no stored value the stream still has one row index for the capacity of 1 and
             // three column starts, four zeros in all.
             return sparse(2, 2, 1, {0, 0, 0}, {}, {});
         },
         ids(6).u64(0).u64(0).u64(0).u64(0)},
        {"sparse 1x1 folds as a scalar",
         [] {
             // A 1-by-1 sparse array feeds its value as a double and no index data, so the
             // capacity of 3 leaves no trace, unlike in the larger sparse cases.
             return sparse(1, 1, 3, {0, 1}, {0}, {7});
         },
         ids(6).f64(7)},
        {"sparse 1x1 unstored",
         [] {
             // The missing entry is fed as an explicit 0.0, so it folds like a stored zero.
             return sparse(1, 1, 1, {0, 0}, {}, {});
         },
         ids(6).f64(0)},
        {"three dimensions",
         [] {
             // Higher dimensions add nothing to the stream; the four elements follow in storage
             // order as they would for a row.
             std::size_t const dims[3] = {1, 2, 2};
             vx::ArrayPtr a = own(vxCreateNumericArray(3, dims, vxDoubleClass, vxReal));
             double const v[4] = {1, 2, 3, 4};
             std::memcpy(vxGetPr(a.get()), v, sizeof v);
             return a;
         },
         ids(6).f64(1).f64(2).f64(3).f64(4)},
        {"0x0 double", [] { return own(vxCreateDoubleMatrix(0, 0, vxReal)); }, ids(6)},
        {"0x3 int8", [] { return own(vxCreateNumericMatrix(0, 3, vxInt8Class, vxReal)); }, ids(8)},
        {"0x0 cell", [] { return own(vxCreateCellMatrix(0, 0)); },
         ByteStream().raw("\x01\0\0\0", 4)},
        {"1x0 structure with fields",
         [] {
             // With no elements there are no slots to visit, so the field name leaves no trace and
             // only the identifier is fed.
             char const* names[] = {"a"};
             return own(vxCreateStructMatrix(1, 0, 1, names));
         },
         ids(2)},
        {"structure without fields", [] { return own(vxCreateStructMatrix(2, 2, 0, nullptr)); },
         ids(2)},
    };
}

TEST(ChecksumArray, ComplexSparseAndShapes) {
    expectCases(shapeCases());
}

// Slots take a shortcut for real numeric scalars: every kind of value, between two scalar
// slots of a cell and of a structure, folds as it does alone.
TEST(ChecksumArray, SlotsFoldAsTheValuesAlone) {
    std::vector<Case> cases = scalarCases();
    for (Case& c : shapeCases()) {
        // The temporary list lives for the whole loop, so its cases can be moved out instead of
        // copied.
        cases.push_back(std::move(c));
    }
    cases.push_back(
        {"logical scalar", [] { return own(vxCreateLogicalScalar(true)); }, ids(3).f64(1.0)});
    cases.push_back({"character row", [] { return chars({'a', 'b'}); }, ids(4).text("ab")});
    cases.push_back({"nested cell", [] { return cellOf({vxCreateDoubleScalar(4)}); },
                     ids(1).classId(6).f64(4)});
    // This case makes no array and expects no bytes, so the stream must run from the leading
    // double directly to the trailing int32.
    cases.push_back({"empty slot", [] { return vx::ArrayPtr(); }, ByteStream()});
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pxu::testing::ArrayLeakCheck const leaks;
        {
            vx::ArrayPtr const value = c.make();
            // Surrounds the value's own stream with the two neighbours. For an int8 5 in a cell
            // this gives 1, 6, 1.0, 8, 5.0, 12, 2.0, where the whole numbers are identifiers. A
            // value that fed too much or too little would shift the trailing scalar.
            auto const around = [&](std::uint32_t container) {
                return ids(container).classId(6).f64(1).stream(c.bytes).classId(12).f64(2);
            };
            // Each call returns a new array that the receiving container takes over, so the cell
            // and the structure need a call each.
            auto const int32Two = [] {
                vxArray* const a = vxCreateNumericMatrix(1, 1, vxInt32Class, vxReal);
                *static_cast<std::int32_t*>(vxGetData(a)) = 2;
                return a;
            };
            // The containers get shared copies because value keeps its own array and is placed in
            // two containers.
            vx::ArrayPtr const cell =
                cellOf({vxCreateDoubleScalar(1), vxCreateSharedDataCopy(value.get()), int32Two()});
            EXPECT_EQ(foldedDigest(cell.get()), around(1).digest());
            // Three names and three values make a single element, so the slots come in the same
            // order as in the cell and only the container identifier differs.
            vx::ArrayPtr const s =
                structOf({"a", "b", "c"}, {vxCreateDoubleScalar(1),
                                           vxCreateSharedDataCopy(value.get()), int32Two()});
            EXPECT_EQ(foldedDigest(s.get()), around(2).digest());
        }
        EXPECT_TRUE(leaks.unchanged());
    }
}

// Values that must fold alike, beside values that must not.
TEST(ChecksumArray, WhatDecidesEquality) {
    // Compares the digests of two arrays, each destroyed at the end of the statement that created
    // it.
    auto same = [](vx::ArrayPtr const& a, vx::ArrayPtr const& b) {
        return foldedDigest(a.get()) == foldedDigest(b.get());
    };
    std::vector<double> const six = {1, 2, 3, 4, 5, 6};
    // Both arrays store the six values in the same order, and since dimensions are not fed the
    // shape cannot tell them apart.
    EXPECT_TRUE(same(numeric(vxDoubleClass, 2, 3, six), numeric(vxDoubleClass, 3, 2, six)));
    EXPECT_TRUE(same(numeric(vxDoubleClass, 1, 6, six), numeric(vxDoubleClass, 6, 1, six)));
    EXPECT_FALSE(same(numeric<double>(vxDoubleClass, 1, 2, {1, 2}),
                      numeric<double>(vxDoubleClass, 1, 2, {2, 1})));
    // An int8 5 and a double 5 differ in the identifier only.
    EXPECT_EQ(foldedDigest(numeric<std::int8_t>(vxInt8Class, 1, 1, {5}).get()),
              ids(8).f64(5).digest());
    // Field names are not fed; their order is.
    auto ab = [](char const* first, char const* second, double x, double y) {
        return structOf({first, second}, {vxCreateDoubleScalar(x), vxCreateDoubleScalar(y)});
    };
    EXPECT_TRUE(same(ab("a", "b", 1, 2), ab("x", "y", 1, 2)));
    // Both structures map a to 1 and b to 2, but the second stores b first, so it feeds 2, 1
    // instead of 1, 2.
    EXPECT_FALSE(same(ab("a", "b", 1, 2), ab("b", "a", 2, 1)));
    // An empty slot and an empty double differ.
    EXPECT_FALSE(same(cellOf({nullptr}), cellOf({vxCreateDoubleMatrix(0, 0, vxReal)})));
    // A cell and a structure holding the same values differ in the identifier.
    EXPECT_FALSE(
        same(cellOf({vxCreateDoubleScalar(1)}), structOf({"a"}, {vxCreateDoubleScalar(1)})));
}

TEST(ChecksumArray, NestedContainersInStorageOrder) {
    // The same inner cell is placed at two depths through shared copies, and its full stream must
    // appear both times; a repeated value is not skipped.
    vx::ArrayPtr const inner = cellOf({vxCreateDoubleScalar(1), vxCreateDoubleScalar(2)});
    vx::ArrayPtr const s =
        structOf({"a", "b"}, {vxCreateSharedDataCopy(inner.get()), vxCreateString("x")});
    vx::ArrayPtr const outer = cellOf({vxCreateSharedDataCopy(s.get()), vxCreateDoubleScalar(3),
                                       vxCreateSharedDataCopy(inner.get())});
    ByteStream const innerBytes = ids(1).classId(6).f64(1).classId(6).f64(2);
    // The walk is depth first: each container's identifier comes before its contents, and the
    // structure is finished with its text "x" before the outer cell's 3 is fed.
    EXPECT_EQ(foldedDigest(outer.get()), ids(1)
                                             .classId(2)
                                             .stream(innerBytes)
                                             .classId(4)
                                             .text("x")
                                             .classId(6)
                                             .f64(3)
                                             .stream(innerBytes)
                                             .digest());
    // The accumulator keeps what was fed before and after.
    pxChecksumRec rec;
    rec.addToChecksum("pre");
    rec.addToChecksum(inner.get());
    rec.addToChecksum(2.5);
    // Reading the value also clears the record, so the null check that follows starts from an
    // empty accumulator.
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()),
              ByteStream().text("pre").stream(innerBytes).f64(2.5).digest());
    // Null folds nothing.
    rec.addToChecksum(static_cast<vxArray const*>(nullptr));
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), ByteStream().digest());
}

// A million nested cells fold on the work stack: every level's identifier, then the leaf.
TEST(ChecksumArray, DeepNestingFolds) {
    std::size_t const depth = 1000000;
    pxu::testing::ArrayLeakCheck const leaks;
    {
        // The chain is built from the leaf outwards. Each new cell holds the previous one in slot
        // 0 and a double 2 in slot 1, so the fold must come back to every level after finishing
        // the nested part.
        vx::ArrayPtr a = own(vxCreateDoubleScalar(1));
        for (std::size_t i = 0; i < depth; ++i) {
            vx::ArrayPtr c = own(vxCreateCellMatrix(1, 2));
            // Detaching hands the previous level to the new cell, so that a no longer owns it when
            // it is assigned again.
            vxSetCell(c.get(), 0, a.detach());
            vxSetCell(c.get(), 1, vxCreateDoubleScalar(2));
            a = c;
        }
        // For a depth of two the stream would be 1, 1, then 6 and 1.0, then 6 and 2.0 twice:
        // identifiers on the way down, second slots on the way back.
        ByteStream expected;
        for (std::size_t i = 0; i < depth; ++i) {
            expected.classId(1);
        }
        expected.classId(6).f64(1);
        for (std::size_t i = 0; i < depth; ++i) {
            expected.classId(6).f64(2);
        }
        EXPECT_EQ(foldedDigest(a.get()), expected.digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// The observer sees every item in order, with the bytes the digest was fed.
TEST(ChecksumArray, ObserverSeesTheStream) {
    struct Recorder : pxu::ChecksumObserver {
        std::vector<unsigned char> bytes;
        std::string kinds;
        void onItem(pxu::ChecksumItem const& item) override {
            // The buffer is sized from the item, and the returned count must match that size,
            // including zero for an empty text.
            std::vector<unsigned char> b(item.size);
            EXPECT_EQ(bytesOf(item, b.data(), b.size()), item.size);
            bytes.insert(bytes.end(), b.begin(), b.end());
            // The kind's numeric value indexes the letter string, so the letters must stay in the
            // order of the enumeration.
            kinds += "CdtwbV"[static_cast<int>(item.kind)];
            if (item.kind == pxu::ChecksumItemKind::kBytes) {
                // Raw blocks also add the first letter of their role, which separates value and
                // index blocks that share one kind.
                kinds += item.role[0];
            }
        }
    };
    vx::ArrayPtr const a =
        cellOf({vxCreateString("ab"), sparse(2, 1, 1, {0, 1}, {1}, {4}, {5}).detach(),
                vxCreateFunctionHandle("f"), vxCreateString(""), vxCreateDoubleScalar(1)});
    Recorder recorder;
    pxChecksumRec rec;
    // One call feeds the record and reports to the observer, which lets both be checked against
    // the same expected stream.
    pxuAddToChecksumObserved(rec, a.get(), recorder);
    ByteStream const expected = ids(1)
                                    .classId(4)
                                    .text("ab")
                                    .classId(6)
                                    .f64(4)
                                    .f64(5)
                                    .u64(1)
                                    .u64(0)
                                    .u64(1)
                                    .classId(16)
                                    .units(u"f")
                                    .classId(4)
                                    .classId(6)
                                    .f64(1);
    EXPECT_EQ(recorder.bytes, expected.bytes());
    // Split by element, this is C for the cell, Ct, Cbrbibrbc for the sparse array (real,
    // imaginary, rows, columns), Cw, Ct and Cd. The empty text still produces an item although it
    // adds no bytes.
    EXPECT_EQ(recorder.kinds, "CCtCbrbibrbcCwCtCd");
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), expected.digest());
}

// Every allocation of an array fold (texts of character arrays and function handles, the work
// stack of nested containers, the visited set) fails once: std::bad_alloc reaches the caller,
// nothing is left behind, and a run that completes gives the whole digest.
TEST(ChecksumArray, AllocationFailuresReleaseEverything) {
    vx::ArrayPtr a = cellOf({vxCreateString(std::string(300, 'x').c_str()),
                             vxCreateFunctionHandle("f"), vxCreateDoubleScalar(1)});
    // Each level puts the previous array in the first slot and a small structure in the second, so
    // work stays pending at every one of the 40 levels while the fold descends.
    for (int level = 0; level < 40; ++level) {
        a = cellOf({a.detach(), structOf({"s"}, {vxCreateString("t")}).detach()});
    }
    // The array is complete before the failures begin, so they hit the fold and not the
    // construction.
    pxu::testing::expectArrayFoldSurvivesAllocationFailures(a.get());
}

} // namespace
