// Errors: the 4 MiB memory probe and the reports that depend on it. A filter on the test
// programs' C++ allocator lets a test refuse the probe's block.
#include "px_utility/core_util/errors.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "support/fault_injection.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kProbeBytes = 0x400000;
std::atomic<bool> gRefuseProbe{false};
std::atomic<std::size_t> gProbeRequests{0};

bool probeFilter(std::size_t size) noexcept {
    if (size != kProbeBytes) {
        return false;
    }
    gProbeRequests.fetch_add(1);
    return gRefuseProbe.load();
}

// Installed before any test runs.
bool const gFilterInstalled = (pxu::testing::setCxxRequestFilter(&probeFilter), true);

} // namespace

namespace {

using pxu::MemoryLimitExceededException;
using pxu::TransposeException;

// Refuses the probe's block while it lives.
struct RefuseProbe {
    RefuseProbe() {
        EXPECT_TRUE(gFilterInstalled);
        gRefuseProbe = true;
    }
    ~RefuseProbe() { gRefuseProbe = false; }
};

std::vector<std::string> thrownIds(void (*report)(fl::except::IException const&),
                                   fl::except::IException const& cause) {
    std::vector<std::string> ids;
    try {
        report(cause);
        ADD_FAILURE() << "nothing was thrown";
    } catch (pxsv::DiagnosticException const& e) {
        for (int i = 0; i < pxsvGetNumItemsInDiagnostic(e.diagnostic()); ++i) {
            ids.push_back(pxsvGetDiagnosticItemId(e.diagnostic(), i));
        }
    }
    return ids;
}

TEST(MemoryProbe, AsksForFourMebibytesAndReportsTheAnswer) {
    std::size_t const before = gProbeRequests.load();
    EXPECT_TRUE(pxu::MemoryUtils::systemHasSufficientFreeSpace());
    EXPECT_EQ(gProbeRequests.load(), before + 1);
    RefuseProbe refuse;
    EXPECT_FALSE(pxu::MemoryUtils::systemHasSufficientFreeSpace());
    EXPECT_EQ(gProbeRequests.load(), before + 2);
}

// Without room for the probe the cause is dropped: only the prepared diagnostic is thrown.
TEST(MemoryProbe, RefusedProbeDropsTheCause) {
    MemoryLimitExceededException::uninitialize();
    std::size_t const live = ut::fault::liveAllocations();
    SimpleUserException const cause("my:cause:Id", "went wrong");
    MemoryLimitExceededException::initialize();
    {
        RefuseProbe refuse;
        EXPECT_EQ(thrownIds(&TransposeException::throwException, cause),
                  std::vector<std::string>{"px_utility:general:LoggingTransposeErr"});
        EXPECT_EQ(thrownIds(&MemoryLimitExceededException::throwException, cause),
                  std::vector<std::string>{"px_utility:general:LoggingExceededMemoryLimitErr"});
        EXPECT_EQ(thrownIds(&MemoryLimitExceededException::throwException, cause),
                  std::vector<std::string>{"korva:services:OutOfMemory"});
    }
    EXPECT_EQ(thrownIds(&MemoryLimitExceededException::throwException, cause),
              (std::vector<std::string>{"my:cause:Id", "korva:services:OutOfMemory"}));
    MemoryLimitExceededException::uninitialize();
    EXPECT_EQ(ut::fault::liveAllocations(), live) << "a thrown diagnostic was left behind";
}

// Memory too short for the probe and for any host allocation: the prepared diagnostic is
// thrown all the same, and nothing is left behind.
TEST(MemoryProbe, RefusedProbeWithExhaustedHostMemoryThrowsThePrepared) {
    MemoryLimitExceededException::uninitialize();
    std::size_t const live = ut::fault::liveAllocations();
    SimpleUserException const cause("my:cause:Id", "went wrong");
    MemoryLimitExceededException::initialize();
    std::vector<std::string> transpose;
    std::vector<std::string> memory;
    {
        RefuseProbe refuse;
        ut::fault::failAllocationsFrom(1);
        transpose = thrownIds(&TransposeException::throwException, cause);
        memory = thrownIds(&MemoryLimitExceededException::throwException, cause);
        ut::fault::disarm();
    }
    EXPECT_EQ(transpose, std::vector<std::string>{"px_utility:general:LoggingTransposeErr"});
    EXPECT_EQ(memory, std::vector<std::string>{"px_utility:general:LoggingExceededMemoryLimitErr"});
    MemoryLimitExceededException::uninitialize();
    EXPECT_EQ(ut::fault::liveAllocations(), live) << "a thrown diagnostic was left behind";
}

} // namespace
