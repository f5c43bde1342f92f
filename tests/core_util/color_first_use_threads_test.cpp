// Colours filled on first use from several threads at once: one cache, one map, one pattern.
// Each test starts from a process without them (gtest_discover_tests runs every test in a
// process of its own), so the fills below are first uses.
#include "px_utility/core_util/standard_colors.hpp"

#include "support/threads.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using pxu::testing::onThreads;

constexpr int kThreads = 8;

TEST(ColorFirstUse, OneCache) {
    PXColorCache* seen[kThreads] = {};
    onThreads(kThreads, [&](int i) { seen[i] = PXColorCache::getInstance(); });
    for (PXColorCache* cache : seen) {
        EXPECT_EQ(cache, PXColorCache::gInstance);
    }
    PXColorCache::destroyInstance();
}

TEST(ColorFirstUse, OneMap) {
    Color_tag const* byName[kThreads] = {};
    Color_tag const* byIndex[kThreads] = {};
    std::string text[kThreads];
    onThreads(kThreads, [&](int i) {
        byName[i] = pxuGetStandardColorPtr(i % 2 == 0 ? "cyan" : "CYAN");
        byIndex[i] = pxuGetStandardColorPtr(273);
        text[i] = pxuColorToString(byName[i], i % 2 == 0);
    });
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(byName[i], byName[0]);
        EXPECT_EQ(byIndex[i], byName[0]);
        EXPECT_EQ(text[i], "cyan");
    }
    EXPECT_EQ(PXColorCache::getInstance()->getNumColors(), 22u);
    PXColorCache::destroyInstance();
}

// Texts that reach the pattern but are no colours acquire nothing, so the threads share only
// the first-use fills.
TEST(ColorFirstUse, OnePattern) {
    char const* const texts[] = {"[1., 0, 0]", "[-0.5, 0.2, 0.3]", "[0.5, 0.5, 0.5, 0.5, 0.5]",
                                 "[,,,]x"};
    bool allNull[kThreads] = {};
    onThreads(kThreads, [&](int i) {
        bool ok = true;
        for (int round = 0; round < 50; ++round) {
            for (char const* t : texts) {
                ok = ok && pxuStringToColor(t, false) == nullptr;
            }
        }
        allNull[i] = ok;
    });
    for (bool ok : allNull) {
        EXPECT_TRUE(ok);
    }
    PXColor* c = pxuStringToColor("[0.25, 0.5, 0.75]", false);
    ASSERT_NE(c, nullptr);
    pxuReleaseColor(c);
    PXColorCache::destroyInstance();
}

} // namespace
