// kcos names: interning, text and hashing.
#include "kcos/kcos_name.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using kcos::COSNameID;
using kcos::COSString;

TEST(KcosName, EqualTextsGiveTheSameId) {
    struct Case {
        char const* a;
        char const* b;
        bool equal;
    };
    Case const cases[] = {
        {"Plexa.UserData", "Plexa.UserData", true},
        {"Plexa.UserData", "plexa.userdata", false}, // case-sensitive
        {"", nullptr, true},                         // null is the empty name
        {"a", "a ", false},
        {"caf\xC3\xA9", "caf\xC3\xA9", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + (c.b == nullptr ? "(null)" : c.b));
        COSNameID const a(c.a);
        COSNameID const b(c.b);
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a.identity() == b.identity(), c.equal);
        if (c.equal) {
            EXPECT_EQ(std::hash<COSNameID>()(a), std::hash<COSNameID>()(b));
        }
        EXPECT_STREQ(COSString(a).c_str(), c.a);
    }
    EXPECT_TRUE(COSNameID().empty());
    EXPECT_EQ(COSNameID(), COSNameID(""));
    EXPECT_EQ(COSNameID(std::string_view("any")), kcos::anyTypeName());
    EXPECT_EQ(COSString(COSNameID("Plexa.BlockPath")).length(), 15u);
}

TEST(KcosName, ThreadsInterningTheSameTextsAgree) {
    constexpr int kThreads = 4;
    constexpr int kNames = 500;
    std::vector<std::vector<void const*>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i) {
                seen[t].push_back(COSNameID("thread.name." + std::to_string(i)).identity());
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    std::unordered_set<void const*> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kNames));
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], seen[0]);
    }
}

} // namespace
