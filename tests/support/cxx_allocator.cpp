// Test support: the test programs' C++ allocator. Every form of the global operator new and
// delete is replaced by one on malloc and free, so that requests made inside a
// pxu::testing::withCxxFailures section count against the host injector's armed failure.
//
// The sanitizers stay in charge: AddressSanitizer and ThreadSanitizer intercept malloc and free
// (a program that defines operator new takes precedence over their own), so leaks, overflows
// and races are still reported; new and delete both end in malloc and free, so no mismatch is.
#include "fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local int tSectionDepth = 0;
std::atomic<pxu::testing::CxxRequestFilter> gFilter{nullptr};

// Whether this request fails on purpose: the filter refuses it, or it is the armed failure
// (only requests inside a section count towards that).
bool injected(std::size_t size) noexcept {
    pxu::testing::CxxRequestFilter const filter = gFilter.load(std::memory_order_acquire);
    if (filter != nullptr && filter(size)) {
        return true;
    }
    return tSectionDepth > 0 && ut::fault::failForeignRequest();
}

void* rawAllocate(std::size_t size, std::size_t alignment) noexcept {
    if (size == 0) {
        size = 1; // every request yields a distinct block
    }
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

// The throwing forms: an injected failure throws at once; a real one asks the new handler, as
// the standard allocator does.
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    if (injected(size)) {
        throw std::bad_alloc();
    }
    for (;;) {
        if (void* block = rawAllocate(size, alignment)) {
            return block;
        }
        std::new_handler const handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return allocateOrThrow(size, alignment);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

std::size_t value(std::align_val_t alignment) noexcept {
    return static_cast<std::size_t>(alignment);
}

} // namespace

namespace pxu::testing {

void setCxxRequestFilter(CxxRequestFilter filter) {
    gFilter.store(filter, std::memory_order_release);
}

} // namespace pxu::testing

namespace pxu::testing::detail {

CxxFailureSection::CxxFailureSection() noexcept {
    ++tSectionDepth;
}

CxxFailureSection::~CxxFailureSection() {
    --tSectionDepth;
}

} // namespace pxu::testing::detail

void* operator new(std::size_t size) {
    return allocateOrThrow(size, kDefault);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, kDefault);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return allocateOrNull(size, kDefault);
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return allocateOrNull(size, kDefault);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, value(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateOrThrow(size, value(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return allocateOrNull(size, value(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return allocateOrNull(size, value(alignment));
}

void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::nothrow_t const&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::nothrow_t const&) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    std::free(block);
}
void operator delete(void* block, std::align_val_t, std::nothrow_t const&) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, std::nothrow_t const&) noexcept {
    std::free(block);
}
