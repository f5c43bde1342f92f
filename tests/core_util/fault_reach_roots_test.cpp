// The installation roots when each allocation of their first build fails, through the host
// allocator and the C++ allocator: the narrow roots throw the out-of-memory diagnostic as the
// host exception, the wide ones std::bad_alloc, nothing is left behind, and a later call builds
// the root. The roots are built once per process, so every first build here is the program's.
#include "px_utility/core_util/block_path_util.hpp"

#include "support/block_path_peer.hpp"
#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "sv/install_root.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>

namespace {

using pxu::BlockPathUtil;
using pxu::testing::withCxxFailures;
using Peer = pxu::BlockPathUtilPeer;

// Calls first with its n-th allocation failing, n = 1, 2, ..., until a call completes without a
// failure: every failing call must report exhausted memory (std::bad_alloc, or the host
// exception carrying the out-of-memory diagnostic) and leave no host block behind. Returns the
// number of failing calls.
std::size_t sweepFirstBuild(std::function<void()> const& first) {
    std::size_t failing = 0;
    for (std::size_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        std::size_t const live = ut::fault::liveAllocations();
        std::string report = "completed";
        ut::fault::failNthAllocation(n);
        try {
            withCxxFailures(first);
        } catch (std::bad_alloc const&) {
            report = "out of memory";
        } catch (pxsv::DiagnosticException const& e) {
            report = pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ? "out of memory" : e.GetID();
        }
        if (!ut::fault::disarm()) {
            EXPECT_EQ(report, "completed");
            return failing;
        }
        ++failing;
        EXPECT_EQ(report, "out of memory");
        EXPECT_EQ(ut::fault::liveAllocations(), live);
    }
    ADD_FAILURE() << "the first build still fails after 1000 calls";
    return failing;
}

// This program's only test, so the roots are unbuilt when it starts.
TEST(FaultReachRoots, FirstBuildsUnderAllocationFailure) {
    korva::setInstallRoot("C:\\Korva");
    (void)svKorvaRoot();
    std::size_t length = 0;
    {
        SCOPED_TRACE("narrow toolbox root");
        EXPECT_GT(sweepFirstBuild([&] { Peer::getToolboxRoot(&length); }), 0u);
        EXPECT_STREQ(Peer::getToolboxRoot(&length), "C:\\Korva\\toolbox\\");
    }
    {
        SCOPED_TRACE("narrow test root, through the narrow path test");
        EXPECT_GT(sweepFirstBuild([] {
                      EXPECT_TRUE(
                          BlockPathUtil::blockPathLivesInKorvaroot("c:\\korva\\TEST\\x", false));
                  }),
                  0u);
        EXPECT_STREQ(Peer::getTestRoot(&length), "C:\\Korva\\test\\");
    }
    {
        SCOPED_TRACE("wide toolbox root, through the wide path test");
        std::wstring const path = L"C:\\Korva\\toolbox\\lib";
        EXPECT_GT(sweepFirstBuild(
                      [&] { EXPECT_TRUE(BlockPathUtil::blockPathLivesInKorvaroot(path, true)); }),
                  0u);
        EXPECT_STREQ(Peer::getToolboxRootU(length), L"C:\\Korva\\toolbox\\");
    }
    {
        SCOPED_TRACE("wide test root");
        EXPECT_GT(sweepFirstBuild([&] { Peer::getTestRootU(length); }), 0u);
        EXPECT_STREQ(Peer::getTestRootU(length), L"C:\\Korva\\test\\");
        EXPECT_EQ(length, 14u);
    }
    // The builders themselves, which keep nothing: once per allocation they make.
    {
        SCOPED_TRACE("wide builder");
        pxu::testing::expectResultOrBadAlloc(
            [] {
                std::wstring out;
                Peer::getDirRoot(out, L"\\a_directory_below_the_root\\");
                return out;
            },
            std::wstring(L"C:\\Korva\\a_directory_below_the_root\\"));
    }
    {
        SCOPED_TRACE("narrow builder");
        std::size_t const failures = pxu::testing::forEachAllocationFailure([] {
            char* cache = nullptr;
            std::size_t cached = 0;
            std::size_t out = 0;
            bool outOfMemory = false;
            try {
                withCxxFailures([&] { Peer::getDirRoot(cache, cached, "\\sub\\", 5, &out); });
            } catch (pxsv::DiagnosticException const& e) {
                outOfMemory = pxsvIsOutOfMemoryDiagnostic(e.diagnostic());
            }
            EXPECT_EQ(outOfMemory, ut::fault::fired());
            if (!outOfMemory) {
                EXPECT_STREQ(cache, "C:\\Korva\\sub\\");
                EXPECT_EQ(out, 13u);
                EXPECT_EQ(cached, 13u);
            } else {
                EXPECT_EQ(cache, nullptr);
            }
            utFree(cache);
        });
        EXPECT_GT(failures, 0u);
    }
}

} // namespace
