// pxsvString: interning (one handle per text), value operations, threads, memory exhaustion.
#include "pxsv/ustring.hpp"

#include "support/fault_injection.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PxsvString, EqualTextsShareOneHandleAndDistinctTextsDoNot) {
    std::size_t const before = pxsv::internedStringCount();
    {
        pxsvString a(L"block");
        std::wstring const text = L"block";
        pxsvString b(text);
        pxsvString c(L"blockX", 5);
        pxsvString d(L"Block");
        EXPECT_EQ(a.handle(), b.handle());
        EXPECT_EQ(a.handle(), c.handle());
        EXPECT_EQ(a, c);
        EXPECT_NE(a, d); // case-sensitive
        EXPECT_NE(a.c_str(), text.c_str());
        EXPECT_EQ(pxsv::internedStringCount(), before + 2);
    }
    EXPECT_EQ(pxsv::internedStringCount(), before);
}

TEST(PxsvString, EmptyTextHasNoRepresentation) {
    std::size_t const before = pxsv::internedStringCount();
    std::wstring const emptyText;
    for (pxsvString const& s : {pxsvString(), pxsvString(static_cast<wchar_t const*>(nullptr)),
                                pxsvString(L""), pxsvString(emptyText), pxsvString(L"x", 0)}) {
        EXPECT_TRUE(s.empty());
        EXPECT_EQ(s.handle(), nullptr);
        EXPECT_EQ(s.length(), 0u);
        ASSERT_NE(s.c_str(), nullptr);
        EXPECT_EQ(s.c_str()[0], L'\0');
    }
    EXPECT_EQ(pxsv::internedStringCount(), before);
}

TEST(PxsvString, EmbeddedZeroAndSurrogatesAreKeptByLength) {
    wchar_t const units[] = {L'a', L'\0', 0xD800, L'b'};
    pxsvString s(units, 4);
    EXPECT_EQ(s.length(), 4u);
    EXPECT_EQ(s.str(), std::wstring(units, 4));
    EXPECT_NE(s, pxsvString(L"a"));
    EXPECT_EQ(s.c_str()[4], L'\0'); // terminated after the last unit
}

TEST(PxsvString, CopyMoveAssignAndReleaseKeepCounts) {
    std::size_t const before = pxsv::internedStringCount();
    pxsvString a(L"one");
    pxsvString b = a;
    pxsvString c(std::move(b));
    EXPECT_TRUE(b.empty()); // NOLINT(bugprone-use-after-move): moved-from is empty
    EXPECT_EQ(c, a);
    pxsvString& self = c; // through a reference, as self-assignment happens in real code
    c = self;             // self-assignment keeps the value
    EXPECT_EQ(c.str(), L"one");
    c = std::move(self);
    EXPECT_EQ(c.str(), L"one");
    a.release();
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(pxsv::internedStringCount(), before + 1); // c still holds it
    c = pxsvString(L"two");
    EXPECT_EQ(pxsv::internedStringCount(), before + 1);
    c.release();
    EXPECT_EQ(pxsv::internedStringCount(), before);
}

TEST(PxsvString, AppendSubstrAndConversions) {
    pxsvString s(L"ab");
    s.append(pxsvString(L"cd")).append(L"ef").append(pxsvString()).append(nullptr);
    EXPECT_EQ(s.str(), L"abcdef");
    EXPECT_EQ(s, pxsvString(L"abcdef"));
    pxsvString e;
    e.append(L"x");
    EXPECT_EQ(e.str(), L"x");

    struct Case {
        std::size_t pos;
        std::size_t count;
        wchar_t const* expected;
    } const cases[] = {
        {0, std::wstring::npos, L"abcdef"},
        {2, 2, L"cd"},
        {4, 100, L"ef"},
        {6, 1, L""},
        {7, 1, L""},
        {0, 0, L""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.pos) + "," + std::to_string(c.count));
        EXPECT_EQ(s.substr(c.pos, c.count).str(), c.expected);
    }
    EXPECT_EQ(s.substr(0).handle(), s.handle());

    std::wstring const w = s;
    EXPECT_EQ(w, L"abcdef");
    wchar_t const euro[] = {0x20AC, 0xD83D, 0xDE00, 0xDC00, 0};
    EXPECT_EQ(pxsvString(euro).get_converted_lcp_str(),
              "\xE2\x82\xAC\xF0\x9F\x98\x80\xEF\xBF\xBD"); // lone low surrogate -> U+FFFD
}

TEST(PxsvString, OrdersByUnitValues) {
    wchar_t const high[] = {0xE000, 0};
    wchar_t const low[] = {0x0100, 0};
    pxsvString const ordered[] = {pxsvString(),     pxsvString(L"A"), pxsvString(L"AB"),
                                  pxsvString(L"B"), pxsvString(L"a"), pxsvString(low),
                                  pxsvString(high)};
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            SCOPED_TRACE(std::to_string(i) + " vs " + std::to_string(j));
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
        }
    }
}

// Many threads make, copy and drop the same few texts; each value must always name its own
// text, equal texts must share a handle, and every representation must be gone at the end.
TEST(PxsvString, ConcurrentInterningKeepsOneHandlePerText) {
    std::size_t const before = pxsv::internedStringCount();
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::wstring> texts;
    for (int i = 0; i < 6; ++i) {
        texts.push_back(L"concurrent text " + std::to_wstring(i));
    }
    pxsvString const anchor(texts[0]); // keeps one text alive throughout
    std::size_t const liveBefore = ut::fault::liveAllocations();
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(static_cast<unsigned>(t));
            std::vector<pxsvString> held(4);
            for (int r = 0; r < kRounds; ++r) {
                std::size_t const which = rng() % texts.size();
                pxsvString s(texts[which]);
                if (s.str() != texts[which] || (which == 0 && s != anchor)) {
                    ++bad;
                }
                pxsvString copy = s;
                held[rng() % held.size()] = copy;
                if (rng() % 3 == 0) {
                    held[rng() % held.size()].release();
                }
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(pxsv::internedStringCount(), before + 1);
    EXPECT_EQ(ut::fault::liveAllocations(), liveBefore);
}

TEST(PxsvString, ExhaustedMemoryThrowsBadAllocAndLeavesNothing) {
    std::size_t const before = pxsv::internedStringCount();
    pxsvString const kept(L"kept text");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxsvString fresh(L"a text seen only here");
            pxsvString joined = kept;
            joined.append(L" and more");
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(joined.str(), L"kept text and more");
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
        // An existing text is found without allocating.
        pxsvString again(L"kept text");
        EXPECT_EQ(again, kept);
    });
    EXPECT_GT(fired, 0u);
    EXPECT_EQ(pxsv::internedStringCount(), before + 1);
}

} // namespace
