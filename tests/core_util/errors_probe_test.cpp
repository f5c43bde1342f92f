// Errors: the 4 MiB memory probe and the reports that depend on it. This program replaces the
// global allocation functions, so that a test can refuse the probe's block.
#include "px_utility/core_util/errors.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kProbeBytes = 0x400000;
std::atomic<bool> gRefuseProbe{false};
std::atomic<std::size_t> gProbeRequests{0};

void* allocate(std::size_t size) {
    if (size == kProbeBytes) {
        gProbeRequests.fetch_add(1);
        if (gRefuseProbe.load()) {
            throw std::bad_alloc();
        }
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

void* allocateNoThrow(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

} // namespace

// Every unaligned form is replaced, so that all of them pair malloc with free.
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return allocateNoThrow(size);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return allocateNoThrow(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::nothrow_t const&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::nothrow_t const&) noexcept {
    std::free(p);
}

namespace {

using pxu::MemoryLimitExceededException;
using pxu::TransposeException;

// Refuses the probe's block while it lives.
struct RefuseProbe {
    RefuseProbe() { gRefuseProbe = true; }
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

} // namespace
