// Plain block path helpers: block names and separator counts, line feeds, stripped host names,
// host-command escaping and hidden block names, in every text variant.
#include "px_utility/core_util/block_path_util.hpp"

#include "support/fault_injection.hpp"
#include "support/wide_units.hpp"

#include "pxsv/ut_deleter.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

using pxu::BlockPathUtil;
using Narrow = std::unique_ptr<char, TUtDeleter>;

// Byte-for-unit widening and back, for the ASCII tables.
std::wstring W(std::string_view s) {
    return pxu::testing::widened(s);
}
std::string N(std::wstring_view w) {
    return pxu::testing::narrowed(w);
}

TEST(BlockPathBlockName, NamesAndSeparatorCountsInBothVariants) {
    struct Case {
        char const* path;
        int separators;
        char const* wideName;   // empty when the last separator is the first character
        char const* narrowName; // a leading separator counts
    };
    Case const cases[] = {
        {"m/a//b/c", 2, "c", "c"},
        {"m/a//b", 1, "a//b", "a//b"},
        {"m", 0, "", ""},
        {"/x", 1, "", "x"},
        {"", 0, "", ""},
        {"m\\/a/b", 1, "b", "b"},   // a backslash makes the slash after it ordinary
        {"m/a\\", 1, "a\\", "a\\"}, // a trailing backslash escapes nothing
        {"m/\\/x", 1, "\\/x", "\\/x"},
        {"///", 1, "", ""},
        {"m/a/", 2, "", ""},
        {"a//", 0, "", ""},
        {"m/a///b", 2, "b", "b"},
        {"m/a////b", 1, "a////b", "a////b"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("path '") + c.path + "'");
        std::wstring const w = W(c.path);
        EXPECT_EQ(BlockPathUtil::getNumPathSeparators(w), c.separators);
        EXPECT_EQ(BlockPathUtil::getNumPathSeparators(c.path), c.separators);
        EXPECT_EQ(N(BlockPathUtil::getBlockNameFromPath(w)), c.wideName);
        Narrow const name(BlockPathUtil::getBlockNameFromPath(c.path));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name.get(), c.narrowName);
    }
    EXPECT_EQ(BlockPathUtil::getNumPathSeparators(static_cast<char const*>(nullptr)), 0);
    Narrow const name(BlockPathUtil::getBlockNameFromPath(static_cast<char const*>(nullptr)));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name.get(), "");
}

TEST(BlockPathBlockName, NarrowCopyIsNullWhenMemoryIsExhausted) {
    std::size_t const fired = pxu::testing::forEachAllocationFailure([] {
        Narrow const name(pxu::testing::withCxxFailures(
            [] { return BlockPathUtil::getBlockNameFromPath("m/a//b/c"); }));
        if (ut::fault::fired()) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name.get(), "c");
        }
    });
    EXPECT_EQ(fired, 1u);
}

TEST(BlockPathNewlines, LineFeedsBecomeBlanksInEveryVariant) {
    struct Case {
        char const* in;
        char const* out;
    };
    Case const cases[] = {
        {"", ""},
        {"a\nb", "a b"},
        {"a\r\nb\n", "a\r b "},
        {"\n\n", "  "},
        {"no change", "no change"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(BlockPathUtil::replaceNewlineChars(std::string(c.in)), c.out);
        EXPECT_EQ(N(BlockPathUtil::replaceNewlineChars(W(c.in))), c.out);
        std::string narrow = c.in;
        EXPECT_EQ(BlockPathUtil::replaceNewlineChars(narrow.data()), narrow.data());
        EXPECT_EQ(narrow, c.out);
        std::wstring wide = W(c.in);
        EXPECT_EQ(BlockPathUtil::replaceNewlineChars(wide.data()), wide.data());
        EXPECT_EQ(N(wide), c.out);
    }
    EXPECT_EQ(BlockPathUtil::replaceNewlineChars(static_cast<char*>(nullptr)), nullptr);
    EXPECT_EQ(BlockPathUtil::replaceNewlineChars(static_cast<wchar_t*>(nullptr)), nullptr);
}

TEST(BlockPathStrippedName, TrimsAndRefusesSixtyFourCharacters) {
    std::string const n63(63, 'n');
    std::string const n64(64, 'n');
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    Case const cases[] = {
        {"  name  ", true, "name"},
        {"\t a b \n", true, "a b"},
        {" " + n63 + "\t", true, n63},
        {n64, false, ""},
        {"  " + n64 + "  ", false, ""},
        {"   ", true, ""},
        {"", true, ""},
        {"x", true, "x"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("in '" + c.in + "'");
        {
            SCOPED_TRACE("narrow");
            char out[80];
            std::memset(out, 'Z', sizeof out);
            EXPECT_EQ(BlockPathUtil::getStrippedKorvaName(c.in.c_str(), out), c.ok);
            if (c.ok) {
                EXPECT_STREQ(out, c.out.c_str());
            } else {
                EXPECT_EQ(out[0], 'Z'); // a refused name leaves the buffer untouched
            }
        }
        {
            SCOPED_TRACE("pxsvString");
            pxsvString out(L"stale");
            EXPECT_EQ(BlockPathUtil::getStrippedKorvaName(pxsvString(W(c.in)), out), c.ok);
            EXPECT_EQ(N(out.str()), c.out); // empty when refused
        }
    }
    char out[64];
    EXPECT_TRUE(BlockPathUtil::getStrippedKorvaName(nullptr, out));
    EXPECT_STREQ(out, "");
}

TEST(BlockPathStrippedName, WhitespaceIsTheHostsForWideAndIsspaceForNarrow) {
    // Every byte around a name: stripped exactly when isspace says it is whitespace.
    for (int b = 1; b < 256; ++b) {
        char const c = static_cast<char>(b);
        SCOPED_TRACE("byte " + std::to_string(b));
        std::string const in = std::string(1, c) + "a" + std::string(1, c);
        char out[64];
        ASSERT_TRUE(BlockPathUtil::getStrippedKorvaName(in.c_str(), out));
        EXPECT_EQ(out, std::isspace(b) != 0 ? std::string("a") : in);
    }
    pxsvString out;
    EXPECT_TRUE(BlockPathUtil::getStrippedKorvaName(pxsvString(L"\x3000\x2028name\x00A0"), out));
    EXPECT_EQ(out.str(), L"name");
    // The narrow form may trim in place.
    char text[] = "  model  ";
    EXPECT_TRUE(BlockPathUtil::getStrippedKorvaName(text, text));
    EXPECT_STREQ(text, "model");
    pxsvString same(L" x ");
    EXPECT_TRUE(BlockPathUtil::getStrippedKorvaName(same, same));
    EXPECT_EQ(same.str(), L"x");
}

TEST(BlockPathEscaping, HostCommandTextWithAndWithoutQuotes) {
    struct Case {
        std::wstring in;
        bool quote;
        std::string out;
    };
    Case const cases[] = {
        {L"m/a", false, "m/a"},
        {L"m/a", true, "\"m/a|\""},
        {L"a\\b", false, "a\\\\b"},
        {L"a\\b", true, "\"a\\\\b|\""},
        {L"say \"hi\" now", false, "say \\\"hi\\\" now"},
        {L"say \"hi\" now", true, "\"say \\\"hi\\\" now|\""},
        {L"\"", false, "\\\""},
        {L"end\\\"", false, "end\\\\\\\""},
        {L"", false, ""},
        {L"", true, "\"|\""},
        {L"m/\x00E9\n", false, "m/\xC3\xA9\n"},
        // The host writes an unpaired surrogate as \uD800; its backslash is doubled.
        {std::wstring(1, static_cast<wchar_t>(0xD800)), false, "\\\\uD800"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("expected '" + c.out + "'");
        std::string out = "stale";
        BlockPathUtil::GetBlockFullPathWithEscaping(c.in, out, c.quote);
        EXPECT_EQ(out, c.out);
    }
}

TEST(BlockPathHiddenName, InportAndOutportNamesInBothVariants) {
    struct Case {
        char const* first;
        char const* second;
        int port;
        bool inport;
        char const* expected;
    };
    Case const cases[] = {
        {"Conversion", "Gain", 2, true, "TmpConversionAtGainInport2"},
        {"Conversion", "Gain", 2, false, "TmpConversionAtGainOutport2"},
        {"A", "B", -7, false, "TmpAAtBOutport-7"},
        {"", "", 0, true, "TmpAtInport0"},
        {"x", "y", INT_MIN, false, "TmpxAtyOutport-2147483648"},
        {"x", "y", INT_MAX, true, "TmpxAtyInport2147483647"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.expected);
        Narrow const narrow(WriteHiddenBlockName(c.first, c.second, c.port, c.inport));
        ASSERT_NE(narrow, nullptr);
        EXPECT_STREQ(narrow.get(), c.expected);
        EXPECT_EQ(
            N(WriteHiddenBlockName(W(c.first).c_str(), W(c.second).c_str(), c.port, c.inport)),
            c.expected);
    }
    EXPECT_EQ(WriteHiddenBlockName(L"\x00E9", L"\xD83D\xDE00", 1, true), L"Tmp\x00E9"
                                                                         L"At\xD83D\xDE00Inport1");
    // Null names count as empty.
    Narrow const narrow(WriteHiddenBlockName(static_cast<char const*>(nullptr), nullptr, 1, true));
    ASSERT_NE(narrow, nullptr);
    EXPECT_STREQ(narrow.get(), "TmpAtInport1");
    EXPECT_EQ(WriteHiddenBlockName(static_cast<wchar_t const*>(nullptr), nullptr, 1, false),
              L"TmpAtOutport1");
}

TEST(BlockPathHiddenName, ExhaustionGivesNullOrTheEmptyText) {
    std::size_t fired = pxu::testing::forEachAllocationFailure([] {
        Narrow const name(pxu::testing::withCxxFailures(
            [] { return WriteHiddenBlockName("Conversion", "Gain", 2, true); }));
        if (ut::fault::fired()) {
            EXPECT_EQ(name, nullptr);
        } else {
            ASSERT_NE(name, nullptr);
            EXPECT_STREQ(name.get(), "TmpConversionAtGainInport2");
        }
    });
    EXPECT_EQ(fired, 1u);
    fired = pxu::testing::forEachAllocationFailure([] {
        std::wstring const name = WriteHiddenBlockName(L"Conversion", L"Gain", 2, true);
        EXPECT_EQ(name, ut::fault::fired() ? L"" : L"TmpConversionAtGainInport2");
    });
    EXPECT_GE(fired, 1u);
}

} // namespace
