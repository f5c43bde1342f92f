// Installation roots: built once per process (also when first asked from several threads at
// once), their texts, and whether a block path lies below them.
#include "px_utility/core_util/block_path_util.hpp"

#include "support/block_path_peer.hpp"
#include "support/threads.hpp"

#include "sv/install_root.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pxu::BlockPathUtil;
using Peer = pxu::BlockPathUtilPeer;

// Every test of this program sees the same root; it must be set before a root cache is built.
struct RootEnvironment : ::testing::Environment {
    void SetUp() override { korva::setInstallRoot("C:\\Korva"); }
};
::testing::Environment* const kRootEnvironment =
    ::testing::AddGlobalTestEnvironment(new RootEnvironment);

struct Roots {
    char const* toolbox = nullptr;
    char const* test = nullptr;
    wchar_t const* toolboxU = nullptr;
    wchar_t const* testU = nullptr;
    std::size_t lengths[4] = {};
};

Roots fetchRoots() {
    Roots r;
    r.toolbox = Peer::getToolboxRoot(&r.lengths[0]);
    r.test = Peer::getTestRoot(&r.lengths[1]);
    r.toolboxU = Peer::getToolboxRootU(r.lengths[2]);
    r.testU = Peer::getTestRootU(r.lengths[3]);
    return r;
}

// First in this program, so that (run alone or under ctest) the caches are still empty: eight
// threads released at once all ask for all four roots; each root is built once, so every thread
// sees the same texts and exactly two host blocks (the narrow roots) come into being.
TEST(BlockPathRoots, ConcurrentFirstCallsBuildEachRootOnce) {
    std::size_t const before = ut::fault::liveAllocations();
    constexpr int kThreads = 8;
    std::vector<Roots> seen(kThreads);
    pxu::testing::onThreads(kThreads,
                            [&](int i) { seen[static_cast<std::size_t>(i)] = fetchRoots(); });
    Roots const main = fetchRoots();
    for (Roots const& r : seen) {
        EXPECT_EQ(r.toolbox, main.toolbox);
        EXPECT_EQ(r.test, main.test);
        EXPECT_EQ(r.toolboxU, main.toolboxU);
        EXPECT_EQ(r.testU, main.testU);
    }
    EXPECT_EQ(ut::fault::liveAllocations(), before + 2);
}

TEST(BlockPathRoots, TextsAndLengths) {
    Roots const r = fetchRoots();
    EXPECT_STREQ(r.toolbox, "C:\\Korva\\toolbox\\");
    EXPECT_EQ(r.lengths[0], 8u + 9u);
    EXPECT_STREQ(r.test, "C:\\Korva\\test\\");
    EXPECT_EQ(r.lengths[1], 8u + 6u);
    EXPECT_EQ(std::wstring(r.toolboxU), L"C:\\Korva\\toolbox\\");
    EXPECT_EQ(r.lengths[2], 17u);
    EXPECT_EQ(std::wstring(r.testU), L"C:\\Korva\\test\\");
    EXPECT_EQ(r.lengths[3], 14u);
    // Later calls hand out the kept texts; a null length pointer is allowed.
    EXPECT_EQ(Peer::getToolboxRoot(nullptr), r.toolbox);
    EXPECT_EQ(Peer::getTestRoot(nullptr), r.test);
}

TEST(BlockPathRoots, GetDirRootBuildsOnlyIntoAnEmptyCache) {
    std::wstring out = L"stale";
    EXPECT_EQ(&Peer::getDirRoot(out, L"\\x\\"), &out);
    EXPECT_EQ(out, L"C:\\Korva\\x\\");

    char* cache = nullptr;
    std::size_t cachedLength = 0;
    std::size_t length = 0;
    char* const built = Peer::getDirRoot(cache, cachedLength, "\\sub\\", 5, &length);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built, cache);
    EXPECT_STREQ(cache, "C:\\Korva\\sub\\");
    EXPECT_EQ(cachedLength, 13u);
    EXPECT_EQ(length, 13u);
    // A filled cache is handed back as it is, with its kept length.
    EXPECT_EQ(Peer::getDirRoot(cache, cachedLength, "\\other\\", 7, &length), built);
    EXPECT_EQ(length, 13u);
    utFree(cache);
}

TEST(BlockPathRoots, PathsBelowTheRootsIgnoringCase) {
    struct Case {
        char const* path;
        bool toolboxOnly;
        bool expected;
    };
    Case const cases[] = {
        {"C:\\Korva\\toolbox\\lib\\blocks", true, true},
        {"c:\\korva\\TOOLBOX\\lib", false, true},
        {"C:\\Korva\\toolbox\\", true, true},
        {"C:\\Korva\\test\\suite\\m", false, true},
        {"C:\\KORVA\\Test\\suite", false, true},
        {"C:\\Korva\\test\\suite\\m", true, false},
        {"C:\\Korva\\toolbox", false, false}, // the root ends in a backslash
        {"C:\\Korva\\tests\\x", false, false},
        {"D:\\Korva\\toolbox\\x", false, false},
        {"", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.toolboxOnly ? " toolbox only" : ""));
        EXPECT_EQ(BlockPathUtil::blockPathLivesInKorvaroot(c.path, c.toolboxOnly), c.expected);
        std::wstring const wide(c.path, c.path + std::char_traits<char>::length(c.path));
        EXPECT_EQ(BlockPathUtil::blockPathLivesInKorvaroot(wide, c.toolboxOnly), c.expected);
    }
    EXPECT_FALSE(
        BlockPathUtil::blockPathLivesInKorvaroot(static_cast<char const*>(nullptr), false));
}

} // namespace
