// Installation roots when the host allocator is exhausted on the first build: the narrow roots
// throw the out-of-memory diagnostic as the host exception, and the next call builds them.
#include "px_utility/core_util/block_path_util.hpp"

#include "support/block_path_peer.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "sv/install_root.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using pxu::BlockPathUtil;
using Peer = pxu::BlockPathUtilPeer;

// Runs first with the first host allocation failing: must throw the out-of-memory diagnostic.
void expectOutOfMemory(std::function<void()> const& call) {
    ut::fault::failNthAllocation(1);
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (pxsv::DiagnosticException const& e) {
        EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic()));
    }
    EXPECT_TRUE(ut::fault::disarm());
}

// This program's only test, so the caches are empty when it starts.
TEST(BlockPathRootsOutOfMemory, FailedFirstBuildThrowsAndTheNextCallBuilds) {
    korva::setInstallRoot("C:\\Korva");
    (void)svKorvaRoot();
    std::size_t length = 0;
    {
        SCOPED_TRACE("toolbox root");
        expectOutOfMemory([&] { Peer::getToolboxRoot(&length); });
        EXPECT_STREQ(Peer::getToolboxRoot(&length), "C:\\Korva\\toolbox\\");
        EXPECT_EQ(length, 17u);
    }
    {
        SCOPED_TRACE("test root through blockPathLivesInKorvaroot");
        expectOutOfMemory([] { BlockPathUtil::blockPathLivesInKorvaroot("C:\\Korva\\x", false); });
        EXPECT_TRUE(BlockPathUtil::blockPathLivesInKorvaroot("C:\\Korva\\test\\x", false));
        EXPECT_STREQ(Peer::getTestRoot(&length), "C:\\Korva\\test\\");
        EXPECT_EQ(length, 14u);
    }
}

} // namespace
