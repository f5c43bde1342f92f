// Reference model: the item diff finds a shortest edit script, matches items by description
// and object, and reports changed values and where the byte streams part.
#include "px_utility/model/model_diff.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using pxu_model::DiffEntry;
using pxu_model::ItemView;

ItemView view(int key, std::uint32_t value = 0) {
    ItemView v;
    v.description = "d" + std::to_string(key % 7);
    v.object = "block b" + std::to_string(key / 7);
    v.digest = pxChecksumValue(value, 0, 0, 0);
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
        if (e.kind == DiffEntry::kRemoved) {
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

TEST(ModelDiff, ChangedValuesAndTheFirstParting) {
    std::vector<ItemView> a = {view(1, 10), view(2, 20), view(3, 30)};
    std::vector<ItemView> b = {view(1, 10), view(2, 21), view(3, 30), view(4, 40)};
    std::vector<DiffEntry> const entries = pxu_model::diffItems(a, b);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, DiffEntry::kChanged);
    EXPECT_EQ(entries[0].a, 1u);
    EXPECT_EQ(entries[0].b, 1u);
    EXPECT_EQ(entries[1].kind, DiffEntry::kAdded);
    EXPECT_EQ(entries[1].b, 3u);
    EXPECT_EQ(pxu_model::firstParting(a, b), 1u);
    EXPECT_EQ(pxu_model::firstParting(a, a), pxu_model::npos);
    // One a prefix of the other: they part where the shorter ends.
    std::vector<ItemView> const prefix(a.begin(), a.begin() + 2);
    EXPECT_EQ(pxu_model::firstParting(prefix, a), 2u);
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
    std::vector<DiffEntry> const entries = pxu_model::diffItems(va, vb);
    std::size_t counts[3] = {0, 0, 0};
    for (DiffEntry const& e : entries) {
        ++counts[e.kind];
    }
    EXPECT_EQ(counts[DiffEntry::kChanged], 0u);
    EXPECT_EQ(counts[DiffEntry::kRemoved], 2u);
    EXPECT_EQ(counts[DiffEntry::kAdded], 2u);
}

// Beyond the edit limit the middle is reported as removed then added: still a valid script.
TEST(ModelDiff, ManyEditsFallBackToRemovedThenAdded) {
    std::vector<int> a(2 * pxu_model::kMaxEdits);
    std::vector<int> b(2 * pxu_model::kMaxEdits);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<int>(2 * i);
        b[i] = static_cast<int>(2 * i + 1);
    }
    std::vector<DiffEntry> const entries = pxu_model::diffItems(views(a), views(b));
    ASSERT_EQ(entries.size(), a.size() + b.size());
    EXPECT_EQ(entries.front().kind, DiffEntry::kRemoved);
    EXPECT_EQ(entries.back().kind, DiffEntry::kAdded);
}

} // namespace
