// ut allocation: every block carries a small header recording its size, so live blocks can be
// counted and utRealloc knows how much to keep. Fault injection makes one chosen request fail.
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The header keeps the user block aligned as malloc's own blocks are.
struct alignas(alignof(std::max_align_t)) BlockHeader {
    std::size_t size;
};
constexpr std::size_t kHeaderSize = sizeof(BlockHeader);
constexpr std::size_t kMaxRequest = utMaxAllocationSize;

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gLiveBytes{0};
std::atomic<std::size_t> gTotal{0};
// Requests left until the injected failure (0: disarmed). Exactly one thread moves it from 1
// to 0, and that request fails.
std::atomic<std::size_t> gCountdown{0};
std::atomic<bool> gFired{false};
// Whether every request fails once the armed one has (failAllocationsFrom), and whether that
// point has been reached.
std::atomic<bool> gSticky{false};
std::atomic<bool> gExhausted{false};

// Tells whether the injector makes the request being counted fail.
bool countdownFires() noexcept {
    if (gExhausted.load(std::memory_order_acquire)) {
        return true;
    }
    std::size_t left = gCountdown.load(std::memory_order_relaxed);
    while (left != 0) {
        if (gCountdown.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel)) {
            if (left == 1) {
                gFired.store(true, std::memory_order_release);
                if (gSticky.load(std::memory_order_acquire)) {
                    gExhausted.store(true, std::memory_order_release);
                }
                return true;
            }
            return false;
        }
    }
    return false;
}

// Counts one host request and tells whether the injector makes it fail.
bool injectedFailure() noexcept {
    gTotal.fetch_add(1, std::memory_order_relaxed);
    return countdownFires();
}

BlockHeader* headerOf(void* block) noexcept {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - kHeaderSize);
}

void* userBlock(BlockHeader* header) noexcept {
    return reinterpret_cast<unsigned char*>(header) + kHeaderSize;
}

void* allocate(std::size_t size, bool zeroed) noexcept {
    if (injectedFailure() || size > kMaxRequest) {
        return nullptr;
    }
    void* raw = zeroed ? std::calloc(1, kHeaderSize + size) : std::malloc(kHeaderSize + size);
    if (raw == nullptr) {
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    gLive.fetch_add(1, std::memory_order_relaxed);
    gLiveBytes.fetch_add(size, std::memory_order_relaxed);
    return userBlock(header);
}

} // namespace

void* utMalloc(std::size_t size) {
    return allocate(size, false);
}

void* utCalloc(std::size_t count, std::size_t size) {
    if (size != 0 && count > kMaxRequest / size) {
        // Still a request, so an armed failure counts it like any other.
        (void)injectedFailure();
        return nullptr;
    }
    return allocate(count * size, true);
}

void* utRealloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return allocate(size, false);
    }
    if (injectedFailure() || size > kMaxRequest) {
        return nullptr;
    }
    BlockHeader* old = headerOf(block);
    std::size_t const oldSize = old->size;
    void* raw = std::realloc(old, kHeaderSize + size);
    if (raw == nullptr) {
        return nullptr; // the old block is untouched and still the caller's
    }
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    gLiveBytes.fetch_add(size, std::memory_order_relaxed);
    gLiveBytes.fetch_sub(oldSize, std::memory_order_relaxed);
    return userBlock(header);
}

void* utMallocWithCheck(std::size_t size) {
    void* block = utMalloc(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void utFree(void* block) {
    if (block == nullptr) {
        return;
    }
    BlockHeader* header = headerOf(block);
    gLiveBytes.fetch_sub(header->size, std::memory_order_relaxed);
    gLive.fetch_sub(1, std::memory_order_relaxed);
    std::free(header);
}

char* utStrdup(char const* text) {
    if (text == nullptr) {
        return nullptr;
    }
    return utStrndup(text, std::strlen(text));
}

char* utStrndup(char const* text, std::size_t n) {
    if (text == nullptr) {
        return nullptr;
    }
    std::size_t const length = strnlen(text, n); // reads no byte past the terminator
    if (length == std::numeric_limits<std::size_t>::max()) {
        return nullptr;
    }
    auto* copy = static_cast<char*>(utMalloc(length + 1));
    if (copy == nullptr) {
        return nullptr;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

char* utStrcpy(char* target, char const* source) {
    return std::strcpy(target, source);
}

std::size_t utStrlen(char const* text) {
    return text == nullptr ? 0 : std::strlen(text);
}

namespace ut::fault {

namespace {
void arm(std::size_t n, bool sticky) {
    gCountdown.store(0, std::memory_order_release);
    gExhausted.store(false, std::memory_order_release);
    gFired.store(false, std::memory_order_release);
    gSticky.store(sticky, std::memory_order_release);
    gCountdown.store(n, std::memory_order_release);
}
} // namespace

void failNthAllocation(std::size_t n) {
    arm(n, false);
}

void failAllocationsFrom(std::size_t n) {
    arm(n, n != 0);
}

bool disarm() {
    gCountdown.store(0, std::memory_order_release);
    gExhausted.store(false, std::memory_order_release);
    gSticky.store(false, std::memory_order_release);
    return gFired.load(std::memory_order_acquire);
}

bool failForeignRequest() noexcept {
    return countdownFires();
}

bool fired() {
    return gFired.load(std::memory_order_acquire);
}

std::size_t liveAllocations() {
    return gLive.load(std::memory_order_relaxed);
}

std::size_t liveBytes() {
    return gLiveBytes.load(std::memory_order_relaxed);
}

std::size_t totalAllocations() {
    return gTotal.load(std::memory_order_relaxed);
}

} // namespace ut::fault
