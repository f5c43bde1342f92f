// String utilities: appending heap text, splitting, counting line breaks, blank and WS tests.
#include "px_utility/core_util/string_utils.hpp"

#include "pxsv/diagnostic.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include "support/fault_injection.hpp"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

namespace {

// Host copy of text, or null for nullopt.
char* hostText(std::optional<std::string> const& text) {
    return text ? utStrdup(text->c_str()) : nullptr;
}

TEST(IncrementString, AppendsToHeapText) {
    struct Case {
        std::optional<std::string> target;
        char const* source;
        std::optional<std::string> expected; // nullopt: the target ends null
    };
    Case const cases[] = {
        {std::nullopt, "abc", "abc"},      // null target: a fresh copy
        {std::string(), "abc", "abc"},     // empty heap text: replaced by a copy
        {std::string("ab"), "cd", "abcd"}, // concatenation
        {std::string("ab"), "", "ab"},
        {std::string("ab"), nullptr, "ab"}, // null source counts as empty
        {std::nullopt, "", ""},             // a copy of the empty text
        {std::nullopt, nullptr, std::nullopt},
        {std::string(), nullptr, std::nullopt},
        {std::string(300, 'x'), "y", std::string(300, 'x') + "y"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.target.value_or("<null>") + " + " + (c.source ? c.source : "<null>"));
        std::size_t const live = ut::fault::liveAllocations();
        char* target = hostText(c.target);
        ASSERT_EQ(c.target.has_value(), target != nullptr);
        EXPECT_EQ(IncrementString(&target, c.source), nullptr);
        if (c.expected) {
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(std::string(target), *c.expected);
        } else {
            EXPECT_EQ(target, nullptr);
        }
        utFree(target);
        EXPECT_EQ(ut::fault::liveAllocations(), live);
    }
}

// The source inside the target's own block (the whole text, a tail, its terminator): it is read
// before the block grows and moves. Every size from 1 to 80, so some growths move the block.
TEST(IncrementString, AppendsATextToItselfOrATailOfItself) {
    for (std::size_t length = 0; length <= 80; ++length) {
        std::string const text = [&] {
            std::string t;
            for (std::size_t i = 0; i < length; ++i) {
                t.push_back(static_cast<char>('a' + i % 26));
            }
            return t;
        }();
        for (std::size_t offset : {std::size_t{0}, length / 2, length}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", source at " +
                         std::to_string(offset));
            std::size_t const live = ut::fault::liveAllocations();
            char* target = utStrdup(text.c_str());
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(IncrementString(&target, target + offset), nullptr);
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(std::string(target), text + text.substr(offset));
            utFree(target);
            EXPECT_EQ(ut::fault::liveAllocations(), live);
        }
    }
}

TEST(IncrementString, RepeatedAppendsBuildTheWholeText) {
    char* target = nullptr;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string const piece = std::to_string(i) + ",";
        ASSERT_EQ(IncrementString(&target, piece.c_str()), nullptr);
        expected += piece;
    }
    EXPECT_EQ(std::string(target), expected);
    utFree(target);
}

// Each allocation IncrementString makes can fail: it then reports the out-of-memory diagnostic,
// leaves the target null and releases what the target held.
TEST(IncrementString, OutOfMemoryLeavesTargetNullAndLeaksNothing) {
    struct Case {
        std::optional<std::string> target;
        char const* source;
        char const* expected;
    };
    Case const cases[] = {
        {std::nullopt, "abc", "abc"},            // the copy fails
        {std::string(), "abc", "abc"},           // the copy fails; the empty block must not leak
        {std::string("ab"), "cd", "abcd"},       // the growth fails; the old block must not leak
        {std::string("abc"), nullptr, "abcabc"}, // the source is the target itself
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.target.value_or("<null>") + " + " + (c.source ? c.source : "itself"));
        int failures = 0;
        std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
            char* target = hostText(c.target);
            if (ut::fault::fired()) {
                return; // the failure hit the setup, not IncrementString
            }
            char const* const source = c.source != nullptr ? c.source : target;
            pxsvDiagnosticImpl* d =
                pxu::testing::withCxxFailures([&] { return IncrementString(&target, source); });
            if (ut::fault::fired()) {
                ++failures;
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
                EXPECT_EQ(target, nullptr);
            } else {
                EXPECT_EQ(d, nullptr);
                ASSERT_NE(target, nullptr);
                EXPECT_STREQ(target, c.expected);
            }
            pxsvDiscardDiagnostic(d);
            utFree(target);
        });
        EXPECT_GT(fired, 0u);
        EXPECT_EQ(failures, 1);
    }
}

TEST(CommaSeparatedStringToStringList, SplitsAtEveryCommaAndTrims) {
    struct Case {
        std::string text;
        std::list<std::string> expected;
    };
    Case const cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {" a , b\t,\nc ", {"a", "b", "c"}},
        {"a,,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {",", {"", ""}},
        {"  ,\t\v\f\r\n,", {"", "", ""}},
        {" a b ", {"a b"}},
        {"\"x,y\"", {"\"x", "y\""}},                        // no quoting
        {"\xC3\xA9, \xA0z\xA0", {"\xC3\xA9", "\xA0z\xA0"}}, // bytes above 0x7F are not spaces
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        std::list<std::string> out{"stale"};
        pxuCommaSeparatedStringToStringList(c.text, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(CountNewlines, CountsBreaksWithCrLfOnce) {
    struct Case {
        std::wstring text;
        std::size_t expected;
    };
    Case const cases[] = {
        {L"", 0},
        {L"abc", 0},
        {L"\n", 1},
        {L"\r", 1},
        {L"\r\n", 1},
        {L"\n\r", 2},
        {L"\r\r\n", 2},
        {L"\r\n\r\n", 2},
        {L"\r\n\n", 2},
        {L"\v\f", 2},
        {std::wstring(1, wchar_t(0x85)), 1},
        {std::wstring(1, wchar_t(0x2028)), 1},
        {std::wstring(1, wchar_t(0x2029)), 1},
        {L"a\nb\r\nc\rd", 3},
        // Close relatives that are not breaks.
        {std::wstring{wchar_t(0x09), wchar_t(0x0E), wchar_t(0x84), wchar_t(0x86), wchar_t(0x2027),
                      wchar_t(0x202A), wchar_t(0x10A), wchar_t(0x20A)},
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(pxuCountNewlines(c.text), c.expected);
    }
}

// Builds a host-allocated record of count entries, each with a host text.
EnumStrs* makeEnumStrs(std::int32_t count, std::int32_t texts) {
    auto* record = static_cast<EnumStrs*>(utMalloc(sizeof(EnumStrs)));
    record->count = count;
    std::size_t const n = static_cast<std::size_t>(texts > 0 ? texts : 0);
    record->entries = static_cast<EnumStr*>(utMalloc(sizeof(EnumStr) * (n == 0 ? 1 : n)));
    for (std::size_t i = 0; i < n; ++i) {
        record->entries[i].text = utStrdup(("entry " + std::to_string(i)).c_str());
        record->entries[i].value = static_cast<int>(i);
    }
    return record;
}

TEST(FreeEnumStrs, ReleasesRecordArrayAndTexts) {
    pxuFreeEnumStrs(nullptr);
    struct Case {
        std::int32_t count;
        std::int32_t texts;
    };
    // A negative count frees no texts; those are released here afterwards.
    Case const cases[] = {{0, 0}, {1, 1}, {5, 5}, {-3, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.count);
        std::size_t const live = ut::fault::liveAllocations();
        pxuFreeEnumStrs(makeEnumStrs(c.count, c.texts));
        EXPECT_EQ(ut::fault::liveAllocations(), live);
    }
}

TEST(IsBlankStr, AllFourVariantsAgree) {
    struct Case {
        char const* text;
        bool blank;
    };
    Case const cases[] = {
        {"", true},   {" ", true},    {" \t ", true}, {"\t\n\v\f\r ", true}, {" a ", false},
        {"a", false}, {"  x", false}, {"x  ", false}, {"\x85", false}, // a byte above 0x7F is not
                                                                       // isspace in narrow text
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string const narrow(c.text);
        std::wstring wide;
        for (char ch : narrow) {
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
        }
        EXPECT_EQ(pxuIsBlankStr(narrow), c.blank);
        EXPECT_EQ(pxuIsBlankStr(c.text), c.blank);
        // The wide variants use the host's Unicode spaces, where U+0085 is one.
        bool const wideBlank = c.blank || narrow == "\x85";
        EXPECT_EQ(pxuIsBlankStr(wide), wideBlank);
        EXPECT_EQ(pxuIsBlankStr(wide.c_str()), wideBlank);
    }
    EXPECT_TRUE(pxuIsBlankStr(static_cast<char const*>(nullptr)));
    EXPECT_TRUE(pxuIsBlankStr(static_cast<wchar_t const*>(nullptr)));
    // Wide-only spaces; the narrow std::string variant sees their UTF-8 bytes as non-blank.
    std::wstring const ideographic{wchar_t(0x3000), wchar_t(0xA0), wchar_t(0x2028), L' '};
    EXPECT_TRUE(pxuIsBlankStr(ideographic));
    EXPECT_TRUE(pxuIsBlankStr(ideographic.c_str()));
    EXPECT_FALSE(pxuIsBlankStr(std::string("\xE3\x80\x80")));
    // Embedded NUL: not whitespace in the sized variants.
    EXPECT_FALSE(pxuIsBlankStr(std::string(" \0 ", 3)));
    EXPECT_FALSE(pxuIsBlankStr(std::wstring(L" \0 ", 3)));
}

// The C locale's mapping, written out: the six isspace bytes become a blank, A-Z lower case.
int referenceMap(unsigned char c) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
        return ' ';
    }
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

TEST(StrcmpiWS, ExhaustiveOverSingleBytes) {
    // Byte 0 stands for the empty text.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            char const ta[2] = {static_cast<char>(a), 0};
            char const tb[2] = {static_cast<char>(b), 0};
            int const expected = referenceMap(static_cast<unsigned char>(a)) -
                                 referenceMap(static_cast<unsigned char>(b));
            ASSERT_EQ(pxuStrcmpiWS(ta, tb), expected) << "bytes " << a << ", " << b;
            // The same pair behind an equal prefix and before a differing tail.
            char const la[4] = {'Q', static_cast<char>(a), 'x', 0};
            char const lb[4] = {'q', static_cast<char>(b), 'y', 0};
            int const tail = expected != 0 || a == 0 ? expected : 'x' - 'y';
            ASSERT_EQ(pxuStrcmpiWS(la, lb), tail) << "bytes " << a << ", " << b;
        }
    }
}

TEST(StrcmpiWS, Cases) {
    struct Case {
        char const* a;
        char const* b;
        int sign;
    };
    Case const cases[] = {
        {"A\tB", "a b", 0},    {"Hello World", "hELLO\nwORLD", 0},
        {nullptr, "", 0},      {"", nullptr, 0},
        {nullptr, nullptr, 0}, {"abc", "abd", -1},
        {"ab", "abc", -1},     {"abc", "ab", 1},
        {nullptr, "a", -1},    {"  ", " ", 1}, // runs are not collapsed
        {"a b", "a  b", 1},                    // 'b' against the second blank
        {"\xE9", "z", 1},                      // unsigned bytes
        {"\xC9", "\xE9", -1},                  // no case folding above 0x7F in the C locale
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "<null>") + " vs " + (c.b ? c.b : "<null>"));
        int const r = pxuStrcmpiWS(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << r;
    }
}

} // namespace
