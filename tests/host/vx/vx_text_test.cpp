// Character arrays: UTF-8 and UTF-16 text in, UTF-16 units stored, text out; matrix helpers.
#include "support/vx_testing.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::hostErrorId;

// Builds character arrays from narrow and wide text, compares the stored 16-bit units with
// expected ones, and reads the text back. Looking at the units through unitsOf separates a wrong
// conversion on the way in from one on the way out. Arrays held as plain pointers are destroyed by
// hand, those in unique_vxarray_ptr by their owner, and two tests compare live array counts before
// and after. An array without data gives an empty vector here.
std::vector<vxChar> unitsOf(vxArray const* a) {
    auto const* p = static_cast<vxChar const*>(vxGetData(a));
    return p == nullptr ? std::vector<vxChar>()
                        : std::vector<vxChar>(p, p + a->get_number_of_elements());
}

TEST(VxText, NarrowTextBecomesUtf16Units) {
    struct Case {
        char const* what;
        std::string utf8;
        std::vector<vxChar> units;
        std::string back; // UTF-8 read back
    };
    // Bytes that do not form valid UTF-8 become one unit each, with the byte's own value. U+1F600
    // is split into a pair: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give 0xD83D and
    // lower ten 0x200 give 0xDE00. The literals are broken before "b" because a hex escape would
    // take that letter as another digit.
    Case const cases[] = {
        {"ASCII", "abc", {'a', 'b', 'c'}, "abc"},
        {"two-byte", "h\xC3\xA9", {'h', 0xE9}, "h\xC3\xA9"},
        {"three-byte", "\xE2\x82\xAC", {0x20AC}, "\xE2\x82\xAC"},
        {"non-BMP",
         "a\xF0\x9F\x98\x80"
         "b",
         {'a', 0xD83D, 0xDE00, 'b'},
         "a\xF0\x9F\x98\x80"
         "b"},
        {"stray byte",
         "\xFF"
         "x",
         {0xFF, 'x'},
         "\xC3\xBF"
         "x"},
        {"truncated sequence", "\xE2\x82", {0xE2, 0x82}, "\xC3\xA2\xC2\x82"},
        {"encoded surrogate", "\xED\xA0\x80", {0xED, 0xA0, 0x80}, "\xC3\xAD\xC2\xA0\xC2\x80"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        vxArray* a = vxCreateString(c.utf8.c_str());
        EXPECT_EQ(vxGetClassID(a), vxCharClass);
        EXPECT_EQ(vxGetM(a), 1u);
        // Columns count units, not bytes: the three bytes of "h\xC3\xA9" make two columns.
        EXPECT_EQ(vxGetN(a), c.units.size());
        EXPECT_EQ(unitsOf(a), c.units);
        EXPECT_EQ(vxArrayToStdString(a), c.back);
        EXPECT_EQ(matrix::get_string(a), c.back);
        vxDestroyArray(a);
    }
}

TEST(VxText, EverySingleByteText) {
    // Starts at 1, since a zero byte would end the text.
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        char const text[] = {static_cast<char>(b), '\0'};
        vxArray* a = vxCreateString(text);
        ASSERT_EQ(unitsOf(a), std::vector<vxChar>{static_cast<vxChar>(b)});
        std::string const back = vxArrayToStdString(a);
        if (b < 0x80) {
            EXPECT_EQ(back, std::string(text));
        } else {
            // The unit comes back as two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 =
            // 0xA9.
            EXPECT_EQ(back, std::string({static_cast<char>(0xC0 | (b >> 6)),
                                         static_cast<char>(0x80 | (b & 0x3F))}));
        }
        vxDestroyArray(a);
    }
}

TEST(VxText, WideTextKeepsItsUnits) {
    struct Case {
        char const* what;
        std::wstring text;
        std::vector<vxChar> units;
        std::string utf8;
    };
    // Unpaired surrogates are stored unchanged and turn into U+FFFD (EF BF BD) only when read as
    // UTF-8, one for each unit. A value past 0x10FFFF is already replaced when stored, so its
    // original is lost.
    Case const cases[] = {
        {"pair",
         std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
         {0xD83D, 0xDE00},
         "\xF0\x9F\x98\x80"},
        {"whole code point", std::wstring{wchar_t(0x1F600)}, {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"beyond Unicode", std::wstring{wchar_t(0x110000)}, {0xFFFD}, "\xEF\xBF\xBD"},
        {"unpaired high", std::wstring{wchar_t(0xD800), L'x'}, {0xD800, 'x'}, "\xEF\xBF\xBDx"},
        {"unpaired low", std::wstring{wchar_t(0xDC00)}, {0xDC00}, "\xEF\xBF\xBD"},
        {"reversed pair",
         std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)},
         {0xDE00, 0xD83D},
         "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        vxArray* a = vxCreateString_UTF16(c.text.c_str());
        EXPECT_EQ(unitsOf(a), c.units);
        EXPECT_EQ(vxArrayToStdString(a), c.utf8);
        // One wide character per unit: 0x1F600 goes in as one element and comes back as two.
        std::wstring const units = matrix::get_ustring(a);
        EXPECT_EQ(units.size(), c.units.size());
        // Both sizes bound the loop, so a length mismatch is reported above without reading past
        // either end.
        for (std::size_t i = 0; i < units.size() && i < c.units.size(); ++i) {
            EXPECT_EQ(static_cast<std::uint32_t>(units[i]), c.units[i]);
        }
        vxDestroyArray(a);
    }
}

TEST(VxText, RandomUnitsRoundTrip) {
    std::mt19937 rng(20261230);
    std::uniform_int_distribution<int> length(0, 40);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    // One draw in four is mapped into 0xD800 to 0xDFFF: a unit of 0x801 gives 0xD801.
    std::uniform_int_distribution<int> pick(0, 3);
    for (int round = 0; round < 500; ++round) {
        std::wstring text;
        int const n = length(rng);
        for (int i = 0; i < n; ++i) {
            // Favour surrogates so that pairs and unpaired units both occur.
            int const u = pick(rng) == 0 ? 0xD800 + unit(rng) % 0x800 : unit(rng);
            text.push_back(static_cast<wchar_t>(u));
        }
        SCOPED_TRACE(round);
        matrix::unique_vxarray_ptr a = matrix::create(text);
        // Holds for unpaired surrogates too, because wide reading does not replace them.
        ASSERT_EQ(matrix::get_ustring(a.get()), text);
        // UTF-8 out and back in gives the same units wherever the text is well formed.
        bool wellFormed = true;
        for (std::size_t i = 0; i < text.size(); ++i) {
            auto const u = static_cast<std::uint32_t>(text[i]);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() &&
                static_cast<std::uint32_t>(text[i + 1]) >= 0xDC00 &&
                static_cast<std::uint32_t>(text[i + 1]) <= 0xDFFF) {
                // Steps over the low half, which would otherwise be judged unpaired on the next
                // pass.
                ++i;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                wellFormed = false;
            }
        }
        // An unpaired surrogate would return as U+FFFD, so only well-formed text can be compared
        // after UTF-8.
        if (wellFormed) {
            matrix::unique_vxarray_ptr b = matrix::create(matrix::get_string(a.get()));
            EXPECT_EQ(matrix::get_ustring(b.get()), text);
        }
    }
}

TEST(VxText, LengthsKeepZerosAndEmptyTextIsZeroByZero) {
    ArrayLeakCheck const leaks;
    // The explicit length carries the zero; read as a C string, the text would end after "a".
    matrix::unique_vxarray_ptr a = matrix::create("a\0b", 3);
    EXPECT_EQ(vxGetN(a.get()), 3u);
    EXPECT_EQ(vxArrayToStdString(a.get()), std::string("a\0b", 3));
    matrix::unique_vxarray_ptr w = matrix::create(L"x\0y", 3);
    EXPECT_EQ(matrix::get_ustring(w.get()), std::wstring(L"x\0y", 3));
    // Null with a length of 5 also counts as empty. to_korva releases ownership, so the loop can
    // destroy all six arrays alike.
    for (vxArray* e : {vxCreateString(""), vxCreateString(nullptr), vxCreateString_UTF16(L""),
                       vxCreateString_UTF16(nullptr), matrix::to_korva(matrix::create("", 0)),
                       matrix::to_korva(matrix::create(static_cast<char const*>(nullptr), 5))}) {
        EXPECT_EQ(vxGetClassID(e), vxCharClass);
        EXPECT_EQ(vxGetM(e), 0u);
        EXPECT_EQ(vxGetN(e), 0u);
        EXPECT_EQ(vxArrayToStdString(e), "");
        vxDestroyArray(e);
    }
    // Both arrays must go before the count is compared; their owners would otherwise hold them
    // until the end of the test.
    a.reset();
    w.reset();
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxText, ReadingTextFromOtherClasses) {
    // 65 is the code of "A", so reading the number as a character would show. vxArrayToStdString
    // answers with empty text where the matrix helpers raise an error.
    vxArray* d = vxCreateDoubleScalar(65);
    EXPECT_EQ(vxArrayToStdString(d), "");
    EXPECT_EQ(hostErrorId([&] { matrix::get_string(d); }), "korva:vx:InvalidArgument");
    EXPECT_EQ(hostErrorId([&] { matrix::get_ustring(d); }), "korva:vx:InvalidArgument");
    // A null array is read as empty text, unlike an array of the wrong class.
    EXPECT_EQ(matrix::get_string(nullptr), "");
    EXPECT_EQ(matrix::get_ustring(nullptr), L"");
    vxDestroyArray(d);
}

TEST(VxText, OwningPointersHandOver) {
    ArrayLeakCheck const leaks;
    matrix::unique_vxarray_ptr p = matrix::create(std::string("abc"));
    // Ownership moves to raw: p becomes null and the array stays alive, hence the count of one
    // more.
    vxArray* raw = matrix::to_korva(std::move(p));
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(vx::liveArrayCount(), leaks.arrays + 1);
    {
        // Takes the same array back without a copy and destroys it at the end of the block, so raw
        // must not be used after it.
        matrix::unique_vxarray_ptr back = matrix::from_korva(raw);
        EXPECT_EQ(back.get(), raw);
    }
    matrix::unique_vxarray_ptr cell = matrix::detail::create_cell(3, 1);
    ASSERT_TRUE(cell);
    EXPECT_EQ(vxGetClassID(cell.get()), vxCellClass);
    EXPECT_EQ(vxGetM(cell.get()), 3u);
    matrix::unique_vxarray_ptr num = matrix::detail::create_numeric(2, 2, vxInt32Class, vxComplex);
    EXPECT_EQ(vxGetClassID(num.get()), vxInt32Class);
    EXPECT_TRUE(vxIsComplex(num.get()));
    cell.reset();
    num.reset();
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
