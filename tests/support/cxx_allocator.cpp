// Test support: the test programs' C++ allocator. Every form of the global operator new and
// delete is replaced, so that requests made inside a pxu::testing::withCxxFailures section count
// against the host injector's armed failure (or meet the request filter).
//
// Each replacement forwards to the definition it replaces (the next one in the lookup order:
// the sanitizer's own when AddressSanitizer or ThreadSanitizer is linked, the C++ library's
// otherwise), so the sanitizers keep seeing new, new[] and malloc blocks apart and still report
// mismatched releases, leaks and races. Should a definition not be found, every form falls back
// to malloc and free together.
#include "fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

thread_local int tSectionDepth = 0;
// Set while a request is forwarded: the C++ library builds new[] on new, and that inner
// request is the same request, not another one to count.
thread_local bool tForwarding = false;
std::atomic<pxu::testing::CxxRequestFilter> gFilter{nullptr};

// Whether this request fails on purpose: the filter refuses it, or it is the armed failure
// (only requests inside a section count towards that).
bool injected(std::size_t size) noexcept {
    if (tForwarding) {
        return false;
    }
    pxu::testing::CxxRequestFilter const filter = gFilter.load(std::memory_order_acquire);
    if (filter != nullptr && filter(size)) {
        return true;
    }
    return tSectionDepth > 0 && ut::fault::failForeignRequest();
}

using New = void* (*)(std::size_t);
using AlignedNew = void* (*)(std::size_t, std::align_val_t);
using Delete = void (*)(void*);
using AlignedDelete = void (*)(void*, std::align_val_t);
using SizedDelete = void (*)(void*, std::size_t);
using SizedAlignedDelete = void (*)(void*, std::size_t, std::align_val_t);

// The replaced definitions. The nothrow forms are built on the throwing ones (as the C++
// library builds them), so that each request is counted once; the sized releases keep their
// size, so a sanitizer can check it.
struct Next {
    New single = nullptr;
    New array = nullptr;
    AlignedNew alignedSingle = nullptr;
    AlignedNew alignedArray = nullptr;
    Delete release = nullptr;
    Delete releaseArray = nullptr;
    AlignedDelete alignedRelease = nullptr;
    AlignedDelete alignedReleaseArray = nullptr;
    SizedDelete sizedRelease = nullptr;
    SizedDelete sizedReleaseArray = nullptr;
    SizedAlignedDelete sizedAlignedRelease = nullptr;
    SizedAlignedDelete sizedAlignedReleaseArray = nullptr;

    bool complete() const noexcept {
        return single && array && alignedSingle && alignedArray && release && releaseArray &&
               alignedRelease && alignedReleaseArray && sizedRelease && sizedReleaseArray &&
               sizedAlignedRelease && sizedAlignedReleaseArray;
    }
};

template <class F> F lookUp(char const* name) noexcept {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

Next const& next() noexcept {
    static Next const found = [] {
        Next n;
        n.single = lookUp<New>("_Znwm");
        n.array = lookUp<New>("_Znam");
        n.alignedSingle = lookUp<AlignedNew>("_ZnwmSt11align_val_t");
        n.alignedArray = lookUp<AlignedNew>("_ZnamSt11align_val_t");
        n.release = lookUp<Delete>("_ZdlPv");
        n.releaseArray = lookUp<Delete>("_ZdaPv");
        n.alignedRelease = lookUp<AlignedDelete>("_ZdlPvSt11align_val_t");
        n.alignedReleaseArray = lookUp<AlignedDelete>("_ZdaPvSt11align_val_t");
        n.sizedRelease = lookUp<SizedDelete>("_ZdlPvm");
        n.sizedReleaseArray = lookUp<SizedDelete>("_ZdaPvm");
        n.sizedAlignedRelease = lookUp<SizedAlignedDelete>("_ZdlPvmSt11align_val_t");
        n.sizedAlignedReleaseArray = lookUp<SizedAlignedDelete>("_ZdaPvmSt11align_val_t");
        return n.complete() ? n : Next{};
    }();
    return found;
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

// The fallback: malloc, asking the new handler as the standard allocator does.
void* fallbackAllocate(std::size_t size, std::size_t alignment) {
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

constexpr std::size_t kDefault = alignof(std::max_align_t);

struct Forwarding {
    bool const outer = !tForwarding;
    Forwarding() noexcept { tForwarding = true; }
    ~Forwarding() {
        if (outer) {
            tForwarding = false;
        }
    }
    Forwarding(Forwarding const&) = delete;
    Forwarding& operator=(Forwarding const&) = delete;
};

void* allocate(std::size_t size, bool isArray) {
    if (injected(size)) {
        throw std::bad_alloc();
    }
    Next const& n = next();
    if (n.single == nullptr) {
        return fallbackAllocate(size, kDefault);
    }
    Forwarding const forwarding;
    return isArray ? n.array(size) : n.single(size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment, bool isArray) {
    if (injected(size)) {
        throw std::bad_alloc();
    }
    Next const& n = next();
    if (n.single == nullptr) {
        return fallbackAllocate(size, static_cast<std::size_t>(alignment));
    }
    Forwarding const forwarding;
    return isArray ? n.alignedArray(size, alignment) : n.alignedSingle(size, alignment);
}

template <class Allocate> void* orNull(Allocate&& allocate) noexcept {
    try {
        return allocate();
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

void release(void* block, bool isArray) noexcept {
    Next const& n = next();
    if (n.single == nullptr) {
        std::free(block);
    } else {
        (isArray ? n.releaseArray : n.release)(block);
    }
}

void releaseAligned(void* block, std::align_val_t alignment, bool isArray) noexcept {
    Next const& n = next();
    if (n.single == nullptr) {
        std::free(block);
    } else {
        (isArray ? n.alignedReleaseArray : n.alignedRelease)(block, alignment);
    }
}

void releaseSized(void* block, std::size_t size, bool isArray) noexcept {
    Next const& n = next();
    if (n.single == nullptr) {
        std::free(block);
    } else {
        (isArray ? n.sizedReleaseArray : n.sizedRelease)(block, size);
    }
}

void releaseSizedAligned(void* block, std::size_t size, std::align_val_t alignment,
                         bool isArray) noexcept {
    Next const& n = next();
    if (n.single == nullptr) {
        std::free(block);
    } else {
        (isArray ? n.sizedAlignedReleaseArray : n.sizedAlignedRelease)(block, size, alignment);
    }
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
    return allocate(size, false);
}
void* operator new[](std::size_t size) {
    return allocate(size, true);
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept {
    return orNull([&] { return allocate(size, false); });
}
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept {
    return orNull([&] { return allocate(size, true); });
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocateAligned(size, alignment, true);
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return orNull([&] { return allocateAligned(size, alignment, false); });
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    return orNull([&] { return allocateAligned(size, alignment, true); });
}

void operator delete(void* block) noexcept {
    release(block, false);
}
void operator delete[](void* block) noexcept {
    release(block, true);
}
void operator delete(void* block, std::size_t size) noexcept {
    releaseSized(block, size, false);
}
void operator delete[](void* block, std::size_t size) noexcept {
    releaseSized(block, size, true);
}
void operator delete(void* block, std::nothrow_t const&) noexcept {
    release(block, false);
}
void operator delete[](void* block, std::nothrow_t const&) noexcept {
    release(block, true);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
    releaseAligned(block, alignment, false);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
    releaseAligned(block, alignment, true);
}
void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept {
    releaseSizedAligned(block, size, alignment, false);
}
void operator delete[](void* block, std::size_t size, std::align_val_t alignment) noexcept {
    releaseSizedAligned(block, size, alignment, true);
}
void operator delete(void* block, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    releaseAligned(block, alignment, false);
}
void operator delete[](void* block, std::align_val_t alignment, std::nothrow_t const&) noexcept {
    releaseAligned(block, alignment, true);
}
