// pxsv wide text: comparisons, copies, whitespace, trimming and the wide printf formatter.
#include "pxsv/wide_text.hpp"

#include "support/fault_injection.hpp"
#include "support/wide_units.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <limits>
#include <string>
#include <vector>

namespace {

using pxu::testing::units;

int sign(int v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// ---- comparisons -------------------------------------------------------------------------

TEST(PxsvWideText, StrcmpAndStrcmpiTable) {
    std::wstring const eAcuteUpper = units({0xC9});
    std::wstring const eAcuteLower = units({0xE9});
    std::wstring const thornUpper = units({0xDE});
    std::wstring const thornLower = units({0xFE});
    std::wstring const times = units({0xD7});
    std::wstring const divide = units({0xF7});
    std::wstring const aMacronUpper = units({0x100});
    std::wstring const aMacronLower = units({0x101});
    std::wstring const high = units({0xFFFF});
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        int strcmp;  // sign
        int strcmpi; // sign
    } const cases[] = {
        {L"abc", L"abc", 0, 0},
        {L"abc", L"ABC", 1, 0},
        {L"abc", L"abd", -1, -1},
        {L"b", L"A", 1, 1},
        {L"a", L"", 1, 1},
        {L"", L"", 0, 0},
        {nullptr, L"", 0, 0},
        {L"x", nullptr, 1, 1},
        {L"ab", L"abc", -1, -1},
        {L"[", L"{", -1, -1}, // only letters fold
        {L"@", L"`", -1, -1},
        {eAcuteUpper.c_str(), eAcuteLower.c_str(), -1, 0},
        {thornUpper.c_str(), thornLower.c_str(), -1, 0},
        {times.c_str(), divide.c_str(), -1, -1},              // U+00D7 is no letter
        {aMacronUpper.c_str(), aMacronLower.c_str(), -1, -1}, // beyond Latin-1: exact
        {high.c_str(), L"a", 1, 1},                           // by unsigned unit value
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(sign(pxsvStrcmp(c.a, c.b)), c.strcmp);
        EXPECT_EQ(sign(pxsvStrcmp(c.b, c.a)), -c.strcmp);
        EXPECT_EQ(sign(pxsvStrcmpi(c.a, c.b)), c.strcmpi);
        EXPECT_EQ(sign(pxsvStrcmpi(c.b, c.a)), -c.strcmpi);
    }
}

TEST(PxsvWideText, StrncmpiTable) {
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        std::size_t n;
        int expected;
    } const cases[] = {
        {L"abcd", L"ABCE", 3, 0},         {L"abcd", L"ABCE", 4, -1},
        {L"abcd", L"xyz", 0, 0},          {L"ab", L"abc", 2, 0},
        {L"ab", L"abc", 3, -1},           {L"ab", L"AB", 100, 0},
        {L"Toolbox/x", L"toolbox", 7, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(sign(pxsvStrncmpi(c.a, c.b, c.n)), c.expected);
    }
}

TEST(PxsvWideText, StrcmpWSTable) {
    std::wstring const ideographic = units({'a', 0x3000, 'b'});
    std::wstring const nbsp = units({0xA0, 'a', 0x2028});
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        int expected;
    } const cases[] = {
        {L"a b", L"a b", 0},
        {L" a  b ", L"a b", 0},
        {L"a\tb", L"a b", 0},
        {L"a\r\n\tb", L"a b", 0},
        {ideographic.c_str(), L"a b", 0},
        {nbsp.c_str(), L"a", 0},
        {L"   ", L"", 0},
        {nullptr, L" ", 0},
        {L" a", L"a", 0},
        {L"ab", L"a b", 1}, // 'b' > blank
        {L"a b", L"a bc", -1},
        {L"a b ", L"a b c", -1},
        {L"A", L"a", -1}, // case matters
        {L"a  b", L"a   c", -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(sign(pxsvStrcmpWS(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(pxsvStrcmpWS(c.b, c.a)), -c.expected);
        EXPECT_EQ(sign(pxsvStrcmpWS(pxsvString(c.a), pxsvString(c.b))), c.expected);
    }
}

TEST(PxsvWideText, IsSpaceOverEveryUnit) {
    auto documented = [](std::uint32_t u) {
        return u == 0x20 || (u >= 0x09 && u <= 0x0D) || u == 0x85 || u == 0xA0 || u == 0x1680 ||
               (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F ||
               u == 0x205F || u == 0x3000;
    };
    for (std::uint32_t u = 0; u <= 0xFFFF; ++u) {
        if (pxsvIsSpace(static_cast<wchar_t>(u)) != documented(u)) {
            ADD_FAILURE() << "unit " << u;
        }
    }
    EXPECT_FALSE(pxsvIsSpace(static_cast<wchar_t>(0x10020)));
    EXPECT_FALSE(pxsvIsSpace(static_cast<wchar_t>(-1)));
}

// ---- copies ------------------------------------------------------------------------------

TEST(PxsvWideText, LengthSearchAndCopies) {
    EXPECT_EQ(pxsvStrlen(nullptr), 0u);
    EXPECT_EQ(pxsvStrlen(L"abc"), 3u);

    wchar_t const* s = L"abcb";
    EXPECT_EQ(pxsvStrchr(s, L'b'), s + 1);
    EXPECT_EQ(pxsvStrchr(s, L'\0'), s + 4);
    EXPECT_EQ(pxsvStrchr(s, L'z'), nullptr);
    EXPECT_EQ(pxsvStrchr(nullptr, L'a'), nullptr);

    wchar_t buffer[8];
    std::wmemset(buffer, L'#', 8);
    EXPECT_EQ(pxsvStrcpy(buffer, L"hey"), buffer);
    EXPECT_EQ(std::wstring(buffer, 5), std::wstring(L"hey\0#", 5));

    std::wmemset(buffer, L'#', 8);
    pxsvStrncpy(buffer, L"ab", 5); // pads with terminators up to n
    EXPECT_EQ(std::wstring(buffer, 6), std::wstring(L"ab\0\0\0#", 6));
    std::wmemset(buffer, L'#', 8);
    pxsvStrncpy(buffer, L"abcdef", 3); // no terminator when the source is longer
    EXPECT_EQ(std::wstring(buffer, 4), L"abc#");
}

TEST(PxsvWideText, DuplicatesAreHostBlocks) {
    EXPECT_EQ(pxsvStrdup(nullptr), nullptr);
    EXPECT_EQ(pxsvStrndup(nullptr, 3), nullptr);
    struct Case {
        wchar_t const* source;
        std::size_t n;
        wchar_t const* expected;
    } const cases[] = {
        {L"abcdef", 3, L"abc"},
        {L"abc", 10, L"abc"},
        {L"abc", 0, L""},
        {L"", 5, L""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        std::size_t const live = ut::fault::liveAllocations();
        wchar_t* copy = pxsvStrndup(c.source, c.n);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(std::wstring(copy), c.expected);
        EXPECT_EQ(ut::fault::liveAllocations(), live + 1);
        utFree(copy);
    }
    EXPECT_GT(pxu::testing::forEachAllocationFailure([] {
                  wchar_t* copy = pxsvStrdup(L"copied");
                  if (ut::fault::fired()) {
                      EXPECT_EQ(copy, nullptr);
                  } else {
                      ASSERT_NE(copy, nullptr);
                      EXPECT_EQ(std::wstring(copy), L"copied");
                  }
                  utFree(copy);
              }),
              0u);
}

TEST(PxsvWideText, TrimAndEmpty) {
    std::wstring const spaced = units({0x3000, ' ', 'a', ' ', 'b', '\t', 0x85});
    struct Case {
        std::wstring in;
        std::wstring out;
    } const cases[] = {
        {spaced, L"a b"}, {L"   ", L""}, {L"", L""}, {L"x", L"x"}, {L"\nx y\n", L"x y"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(pxsvTrimUString(pxsvString(c.in)).str(), c.out);
    }
    pxsvString const plain(L"no blanks");
    EXPECT_EQ(pxsvTrimUString(plain).handle(), plain.handle());
    EXPECT_TRUE(pxsvGetEmptyUString().empty());
    EXPECT_EQ(&pxsvGetEmptyUString(), &pxsvGetEmptyUString());
}

// ---- formatting --------------------------------------------------------------------------

struct Formatted {
    std::wstring text;
    int result;
};

template <class... A> Formatted format(char const* f, A... args) {
    wchar_t buffer[256];
    int const n = pxsvSnprintf(buffer, std::size(buffer), f, args...);
    return {buffer, n};
}

// The C library's narrow result, widened (for conversions whose text is the platform's).
template <class... A> std::wstring narrowReference(char const* f, A... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, f, args...);
    return std::wstring(buffer, buffer + std::strlen(buffer));
}

TEST(PxsvWideText, SnprintfTable) {
    std::wstring const eAcute = units({0xE9});
    std::wstring const emoji = units({0xD83D, 0xDE00});
    wchar_t const wideEmoji[] = {L'a', 0xD83D, 0xDE00, 0};
    wchar_t const loneSurrogate[] = {0xD800, L'z', 0};
    int ignoredCount = 0;
    struct Case {
        Formatted got;
        std::wstring expected;
    } const cases[] = {
        {format("plain"), L"plain"},
        {format("%d|%i", 42, -17), L"42|-17"},
        {format("%5d|%-5d|%05d|%+d|% d|%.3d", 42, 42, 42, 42, 42, 7),
         L"   42|42   |00042|+42| 42|007"},
        {format("%u %x %X %#x %o %#o", 4294967295u, 255, 255, 255, 8, 8),
         L"4294967295 ff FF 0xff 10 010"},
        {format("%ld %lld", LONG_MIN, LLONG_MAX), L"-9223372036854775808 9223372036854775807"},
        {format("%zu %zx", std::numeric_limits<std::size_t>::max(), std::size_t{0xABC}),
         L"18446744073709551615 abc"},
        {format("%hhd %hu %hhx", 300, 70000, 511), L"44 4464 ff"},
        {format("%jd %td", std::intmax_t{-5}, std::ptrdiff_t{6}), L"-5 6"},
        {format("%*d|%-*d|%*d", 6, 42, 4, 1, -4, 2), L"    42|1   |2   "},
        {format("%f %.2f %10.3f", 1.5, 3.14159, 3.14159), L"1.500000 3.14      3.142"},
        {format("%e %G %g %.*f", 12345.678, 1e-10, 0.0001, 2, 3.14159),
         L"1.234568e+04 1E-10 0.0001 3.14"},
        {format("%Lf", 2.5L), L"2.500000"},
        {format("%c%c", 'A', 0xE9), L"A" + eAcute},
        {format("%lc", static_cast<std::wint_t>(0x20AC)), units({0x20AC})},
        {format("%5c|%-3c|", 'x', 'y'), L"    x|y  |"},
        {format("%s", "h\xC3\xA9llo"), L"h" + eAcute + L"llo"},
        {format("%s", "\xFF!"), units({0xFF, '!'})}, // ill-formed byte: same value
        {format("%s|%.2s|%.1s|", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"),
         emoji + L"|" + emoji + L"||"},
        {format("%.3s|%5s|%-5s|", "abcdef", "ab", "ab"), L"abc|   ab|ab   |"},
        {format("%.2s", "a\xC3\xA9z"), L"a" + eAcute},
        {format("%s %S", static_cast<char const*>(nullptr), static_cast<wchar_t const*>(nullptr)),
         L"(null) (null)"},
        {format("%S|%ls", L"wide", L"text"), L"wide|text"},
        {format("%S", wideEmoji), std::wstring(wideEmoji)},
        {format("%S", loneSurrogate), std::wstring(loneSurrogate)}, // passed through as is
        {format("%.3S|%.2S|%6S|%-6S|", L"abcdef", wideEmoji, L"ab", L"ab"),
         L"abc|a|    ab|ab    |"},
        {format("%%|100%%"), L"%|100%"},
        {format("\xC3\xA9%d", 1), eAcute + L"1"},
        {format("%p", static_cast<void*>(&ignoredCount)), narrowReference("%p", &ignoredCount)},
        {format("%p", static_cast<void*>(nullptr)), narrowReference("%p", nullptr)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(c.got.text, c.expected);
        EXPECT_EQ(c.got.result, static_cast<int>(c.expected.size()));
    }
}

TEST(PxsvWideText, SnprintfRejectsBadFormats) {
    int target = 0;
    struct Case {
        Formatted got;
    } const cases[] = {
        {format("%y")},
        {format("abc%")},
        {format("%n", &target)}, // writing through an argument is never supported
        {format("%Ld", 1)},
        {format("%hs", "x")},
        {format("%lS", L"x")},
        {format("%99999999999d", 1)},
        {format("%.99999999999d", 1)},
        {format("%*d", INT_MIN, 1)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        EXPECT_EQ(c.got.result, -1);
        EXPECT_EQ(c.got.text, L""); // nothing half-formatted is left
    }
    EXPECT_EQ(target, 0);
    wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
    EXPECT_EQ(pxsvSnprintf(buffer, 4, nullptr), -1);
    EXPECT_EQ(buffer[0], L'\0');
}

TEST(PxsvWideText, SnprintfCutsToCapacityAndReportsTheFullLength) {
    struct Case {
        std::size_t capacity;
        char const* format;
        std::wstring expected;
        int full;
    } const cases[] = {
        {1, "hello", L"", 5},      {3, "hello", L"he", 5},  {5, "hello", L"hell", 5},
        {6, "hello", L"hello", 5}, {4, "%10d", L"   ", 10}, {3, "%S", L"wi", 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        wchar_t buffer[16];
        std::wmemset(buffer, L'#', 16);
        int const n = c.format[0] == '%' && c.format[1] == 'S'
                          ? pxsvSnprintf(buffer, c.capacity, c.format, L"wide")
                          : pxsvSnprintf(buffer, c.capacity, c.format, 42);
        EXPECT_EQ(n, c.full);
        EXPECT_EQ(std::wstring(buffer), c.expected);
        for (std::size_t i = c.capacity; i < 16; ++i) {
            EXPECT_EQ(buffer[i], L'#') << "written past the capacity at " << i;
        }
    }
    // Capacity 0: nothing is written, not even through a null buffer.
    EXPECT_EQ(pxsvSnprintf(nullptr, 0, "%s", "abc"), 3);
    // Results longer than any local buffer of the formatter.
    std::vector<wchar_t> big(400);
    EXPECT_EQ(pxsvSnprintf(big.data(), big.size(), "%300d|%.200f", 1, 0.5), 300 + 1 + 202);
    EXPECT_EQ(std::wstring(big.data()).substr(295, 8), L"    1|0.");
}

int viaVSnprintf(wchar_t* buffer, std::size_t capacity, char const* f, ...) {
    std::va_list args;
    va_start(args, f);
    int const n = pxsvVSnprintf(buffer, capacity, f, args);
    va_end(args);
    return n;
}

TEST(PxsvWideText, VSnprintfTakesAVaList) {
    wchar_t buffer[32];
    EXPECT_EQ(viaVSnprintf(buffer, 32, "Tmp%SAt%SInport%d", L"a", L"b", 3), 14);
    EXPECT_EQ(std::wstring(buffer), L"TmpaAtbInport3");
}

} // namespace
