// String lists: splitting at delimiter bytes, refilling a list, and memory failures.
#include "gui/gui_strings.hpp"

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

struct List {
    NStrings* list;
    ~List() { free_NStrings(list); }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count; ++i) {
            out.emplace_back(list->strings[i]);
        }
        return out;
    }
};

using Texts = std::vector<std::string>;

TEST(NStrings, SplittingTable) {
    struct Case {
        char const* text;
        char const* delimiters;
        Texts expected;
    } const cases[] = {
        {"a|bc|d", "|", {"a", "bc", "d"}},
        {"a, bc, d", ", ", {"a", "bc", "d"}},
        {"||a||b||", "|", {"a", "b"}},
        {"|||", "|", {}},
        {"", "|", {}},
        {nullptr, "|", {}},
        {"no delimiter here", "|", {"no delimiter here"}},
        {"whole text", "", {"whole text"}},
        {"whole text", nullptr, {"whole text"}},
        {"x;y\nz", ";\n", {"x", "y", "z"}},
        {"caf\xc3\xa9|\xc3\xa9t\xc3\xa9", "|", {"caf\xc3\xa9", "\xc3\xa9t\xc3\xa9"}},
        {"a\xff"
         "b\xff",
         "\xff",
         {"a", "b"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        List l{delimited_string_to_NStrings(c.text, c.delimiters, nullptr)};
        ASSERT_NE(l.list, nullptr);
        EXPECT_EQ(l.texts(), c.expected);
        EXPECT_EQ(l.list->strings == nullptr, c.expected.empty());
    }
}

TEST(NStrings, EveryByteCanDelimit) {
    for (int b = 1; b < 256; ++b) {
        SCOPED_TRACE(b);
        char const d[2] = {static_cast<char>(b), 0};
        std::string text = std::string("A") + d[0] + "B" + d[0] + d[0];
        if (b == 'A' || b == 'B') {
            continue;
        }
        List l{delimited_string_to_NStrings(text.c_str(), d, nullptr)};
        EXPECT_EQ(l.texts(), (Texts{"A", "B"}));
    }
}

TEST(NStrings, RandomTextsRoundTripThroughJoining) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        Texts parts(rng() % 6);
        std::string text;
        for (std::string& p : parts) {
            std::size_t const n = 1 + rng() % 5;
            for (std::size_t i = 0; i < n; ++i) {
                p += static_cast<char>('a' + rng() % 26);
            }
            text += std::string(1 + rng() % 3, ',') + p;
        }
        SCOPED_TRACE(text);
        List l{delimited_string_to_NStrings(text.c_str(), ",", nullptr)};
        EXPECT_EQ(l.texts(), parts);
    }
}

TEST(NStrings, RefillingAListReplacesItsTexts) {
    List l{delimited_string_to_NStrings("a b c", " ", nullptr)};
    std::size_t const live = ut::fault::liveAllocations();
    EXPECT_EQ(delimited_string_to_NStrings("x-y", "-", l.list), l.list);
    EXPECT_EQ(l.texts(), (Texts{"x", "y"}));
    EXPECT_EQ(ut::fault::liveAllocations(), live - 1) << "three old texts out, two new in";
    EXPECT_EQ(delimited_string_to_NStrings("", "-", l.list), l.list);
    EXPECT_EQ(l.list->count, 0);
    free_NStrings(nullptr);
}

TEST(NStrings, AllocationFailuresThrowAndKeepTheTargetList) {
    List target{delimited_string_to_NStrings("keep|these", "|", nullptr)};
    std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
        try {
            List fresh{delimited_string_to_NStrings("one|two|three", "|", nullptr)};
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(fresh.texts().size(), 3u);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);
    // Refilling under failures: the target keeps its texts whenever the call throws.
    for (std::size_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        ut::fault::failNthAllocation(n);
        try {
            (void)delimited_string_to_NStrings("p|q|r", "|", target.list);
            ut::fault::disarm();
            EXPECT_EQ(target.texts(), (Texts{"p", "q", "r"}));
            (void)delimited_string_to_NStrings("keep|these", "|", target.list);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::disarm());
            EXPECT_EQ(target.texts(), (Texts{"keep", "these"}));
        }
    }
}

} // namespace
