// Reference model: the item diff finds a shortest edit script on small stretches and a
// near-shortest one at any size, matches items by description and object, reports changed and
// moved values, and where the byte streams part.
#include "px_utility/model/model_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

using pxu_model::DiffEntry;
using pxu_model::ItemView;

// An item of the given key whose bytes are the four bytes of value (its digest stands for them).
ItemView view(int key, std::uint32_t value = 0) {
    ItemView v;
    v.description = "d" + std::to_string(key % 7);
    v.object = "block b" + std::to_string(key / 7);
    v.digest = pxChecksumValue(value, 0, 0, 0);
    v.size = 4;
    for (int i = 0; i < 4; ++i) {
        v.head += static_cast<char>(value >> (8 * i));
    }
    return v;
}

std::vector<ItemView> views(std::vector<int> const& keys) {
    std::vector<ItemView> out;
    for (int k : keys) {
        out.push_back(view(k));
    }
    return out;
}

// Length of a longest common subsequence of the keys (the reference).
std::size_t lcs(std::vector<int> const& a, std::vector<int> const& b) {
    std::vector<std::vector<std::size_t>> t(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            t[i][j] =
                a[i - 1] == b[j - 1] ? t[i - 1][j - 1] + 1 : std::max(t[i - 1][j], t[i][j - 1]);
        }
    }
    return t[a.size()][b.size()];
}

// Every item of both sides appears exactly once, in order, and matched pairs have equal keys.
void expectWellFormed(std::vector<int> const& a, std::vector<int> const& b,
                      std::vector<DiffEntry> const& entries) {
    std::size_t removed = 0;
    std::size_t added = 0;
    std::size_t lastA = 0;
    std::size_t lastB = 0;
    for (DiffEntry const& e : entries) {
        if (e.kind == DiffEntry::kMoved) {
            ++removed;
            ++added;
            EXPECT_EQ(a[e.a], b[e.b]);
        } else if (e.kind == DiffEntry::kRemoved) {
            ++removed;
            EXPECT_GE(e.a, lastA);
            lastA = e.a;
        } else if (e.kind == DiffEntry::kAdded) {
            ++added;
            EXPECT_GE(e.b, lastB);
            lastB = e.b;
        } else {
            EXPECT_EQ(a[e.a], b[e.b]);
        }
    }
    // A shortest script: what is neither removed nor added is a longest common subsequence.
    std::size_t const common = lcs(a, b);
    EXPECT_EQ(removed, a.size() - common);
    EXPECT_EQ(added, b.size() - common);
}

std::array<std::size_t, 4> countsOf(std::vector<DiffEntry> const& entries) {
    std::array<std::size_t, 4> counts{};
    for (DiffEntry const& e : entries) {
        ++counts[e.kind];
    }
    return counts;
}

TEST(ModelDiff, ShortestScriptOnTables) {
    struct Case {
        std::vector<int> a;
        std::vector<int> b;
    };
    Case const cases[] = {
        {{}, {}},
        {{1, 2, 3}, {}},
        {{}, {1, 2}},
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 2, 3}, {1, 3}},
        {{1, 3}, {1, 2, 3}},
        {{1, 2, 3, 4}, {4, 3, 2, 1}},
        {{1, 1, 1, 2}, {2, 1, 1, 1}},
        {{5, 6, 7}, {8, 9}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.a) + " / " + ::testing::PrintToString(c.b));
        expectWellFormed(c.a, c.b, pxu_model::diffItems(views(c.a), views(c.b)));
    }
}

TEST(ModelDiff, ShortestScriptOnRandomSequences) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::vector<int> a(rng() % 30);
        std::vector<int> b(rng() % 30);
        int const alphabet = 1 + static_cast<int>(rng() % 6);
        for (int& k : a) {
            k = static_cast<int>(rng() % static_cast<unsigned>(alphabet));
        }
        for (int& k : b) {
            k = static_cast<int>(rng() % static_cast<unsigned>(alphabet));
        }
        expectWellFormed(a, b, pxu_model::diffItems(views(a), views(b)));
    }
}

TEST(ModelDiff, ChangedValues) {
    std::vector<ItemView> a = {view(1, 10), view(2, 20), view(3, 30)};
    std::vector<ItemView> b = {view(1, 10), view(2, 21), view(3, 30), view(4, 40)};
    std::vector<DiffEntry> const entries = pxu_model::diffItems(a, b);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, DiffEntry::kChanged);
    EXPECT_EQ(entries[0].a, 1u);
    EXPECT_EQ(entries[0].b, 1u);
    EXPECT_EQ(entries[1].kind, DiffEntry::kAdded);
    EXPECT_EQ(entries[1].b, 3u);
}

// The byte streams part at their first differing byte, found through the items' heads when the
// items' digests differ; items that split the same bytes differently do not part them.
TEST(ModelDiff, FirstParting) {
    auto bytes = [](std::string const& text, std::uint32_t digest) {
        ItemView v = view(0, digest);
        v.head = text;
        v.size = text.size();
        return v;
    };
    struct Case {
        std::vector<ItemView> a;
        std::vector<ItemView> b;
        bool parts;
        std::uint64_t byte;
        std::size_t itemA;
        std::size_t itemB;
    };
    Case const cases[] = {
        {{view(1, 10), view(2, 20)}, {view(1, 10), view(2, 20)}, false, 0, 0, 0},
        {{view(1, 10), view(2, 20)}, {view(1, 10), view(2, 21)}, true, 4, 1, 1},
        {{view(1, 0x0100)}, {view(1, 0x0200)}, true, 1, 0, 0},
        {{view(1, 10)}, {view(1, 10), view(2, 20)}, true, 4, 1, 1},
        {{bytes("ab", 1), bytes("c", 2)}, {bytes("a", 3), bytes("bc", 4)}, false, 0, 0, 0},
        {{bytes("ab", 1), bytes("cd", 2)}, {bytes("a", 3), bytes("bx", 4)}, true, 2, 1, 1},
        {{bytes("", 5), bytes("ab", 1)}, {bytes("ab", 1)}, false, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(&c - cases);
        pxu_model::Parting const p = pxu_model::firstParting(c.a, c.b);
        EXPECT_EQ(p.parts, c.parts);
        if (c.parts) {
            EXPECT_TRUE(p.exact);
            EXPECT_EQ(p.byte, c.byte);
            EXPECT_EQ(p.a, c.itemA);
            EXPECT_EQ(p.b, c.itemB);
        }
    }
    // Items longer than their heads: where the heads stop agreeing is not known.
    ItemView longA = view(1, 1);
    ItemView longB = view(1, 2);
    longA.size = longB.size = 10;
    longA.head = longB.head = "abcd";
    pxu_model::Parting const p = pxu_model::firstParting({longA}, {longB});
    EXPECT_TRUE(p.parts);
    EXPECT_FALSE(p.exact);
    EXPECT_EQ(p.byte, 4u);
}

// Large sequences with a few edits: the common ends are stripped and the middle is found.
TEST(ModelDiff, FewEditsInLargeSequences) {
    std::vector<int> a(100000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<int>(i);
    }
    std::vector<int> b = a;
    b.erase(b.begin() + 500);
    b.insert(b.begin() + 70000, -1);
    b[90000] = -2;
    std::vector<ItemView> const va = views(a);
    std::vector<ItemView> const vb = views(b);
    std::array<std::size_t, 4> const counts = countsOf(pxu_model::diffItems(va, vb));
    EXPECT_EQ(counts[DiffEntry::kChanged], 0u);
    EXPECT_EQ(counts[DiffEntry::kRemoved], 2u);
    EXPECT_EQ(counts[DiffEntry::kAdded], 2u);
}

// Any number of edits: no limit, no fallback. Scattered inserts (the stretches between anchors),
// every item replaced (one stretch, no anchor: matched exactly) and every item changed.
TEST(ModelDiff, ManyEditsAtAnySize) {
    std::vector<int> base(100000);
    for (std::size_t i = 0; i < base.size(); ++i) {
        base[i] = static_cast<int>(2 * i);
    }
    std::vector<int> scattered = base;
    for (std::size_t k = 0; k < 2000; ++k) {
        scattered.insert(scattered.begin() + static_cast<long>(k * 50 + k),
                         -1 - static_cast<int>(k));
    }
    std::vector<int> replaced(4000);
    std::vector<int> odd(4000);
    for (std::size_t i = 0; i < replaced.size(); ++i) {
        replaced[i] = static_cast<int>(2 * i);
        odd[i] = static_cast<int>(2 * i + 1);
    }
    struct Case {
        char const* name;
        std::vector<int> const& a;
        std::vector<int> const& b;
        std::size_t added;
        std::size_t removed;
    };
    Case const cases[] = {
        {"2000 scattered inserts", base, scattered, 2000, 0},
        {"2000 scattered removals", scattered, base, 0, 2000},
        {"every item replaced", replaced, odd, 4000, 4000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::size_t, 4> const counts =
            countsOf(pxu_model::diffItems(views(c.a), views(c.b)));
        EXPECT_EQ(counts[DiffEntry::kAdded], c.added);
        EXPECT_EQ(counts[DiffEntry::kRemoved], c.removed);
        EXPECT_EQ(counts[DiffEntry::kChanged], 0u);
    }
    // Every item changed: all matched, all changed.
    std::vector<ItemView> a = views(base);
    std::vector<ItemView> b = a;
    for (ItemView& v : b) {
        v.digest.word[1] = 1;
    }
    std::array<std::size_t, 4> const counts = countsOf(pxu_model::diffItems(a, b));
    EXPECT_EQ(counts[DiffEntry::kChanged], base.size());
    EXPECT_EQ(counts[DiffEntry::kAdded] + counts[DiffEntry::kRemoved], 0u);
}

// An item removed at one place and added with the same bytes at another is moved; with other
// bytes it stays removed and added; a swap is one move.
TEST(ModelDiff, Moves) {
    struct Case {
        std::vector<ItemView> a;
        std::vector<ItemView> b;
        std::vector<DiffEntry> expected;
    };
    Case const cases[] = {
        {{view(1, 1), view(2, 2), view(3, 3)},
         {view(2, 2), view(1, 1), view(3, 3)},
         {{DiffEntry::kMoved, 0, 1}}},
        {{view(1, 1), view(2, 2), view(3, 3), view(4, 4)},
         {view(2, 2), view(3, 3), view(4, 4), view(1, 1)},
         {{DiffEntry::kMoved, 0, 3}}},
        {{view(1, 1), view(2, 2), view(3, 3)},
         {view(2, 2), view(1, 9), view(3, 3)},
         {{DiffEntry::kRemoved, 0, 0}, {DiffEntry::kAdded, 0, 1}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(&c - cases);
        std::vector<DiffEntry> const got = pxu_model::diffItems(c.a, c.b);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind);
            EXPECT_EQ(got[i].a, c.expected[i].a);
            EXPECT_EQ(got[i].b, c.expected[i].b);
        }
    }
}

} // namespace
