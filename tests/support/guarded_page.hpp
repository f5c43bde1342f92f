// Test support: a page of memory between two pages that cannot be read, for feeds that begin at
// the first readable byte or end at the last.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace pxu::testing {

/// One read-write page between two PROT_NONE pages: a read before begin() or from end() on
/// faults. The pages are unmapped on destruction; a failed mmap or mprotect aborts the test
/// program.
class GuardedPage {
public:
    GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* const pages = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            std::abort();
        }
        base_ = static_cast<unsigned char*>(pages) + size_;
        if (mprotect(base_, size_, PROT_READ | PROT_WRITE) != 0) {
            std::abort();
        }
    }
    ~GuardedPage() { munmap(base_ - size_, 3 * size_); }
    GuardedPage(GuardedPage const&) = delete;
    GuardedPage& operator=(GuardedPage const&) = delete;

    /// The first byte of the readable page, and one past its last (the next guard page's first).
    unsigned char* begin() const { return base_; }
    unsigned char* end() const { return base_ + size_; }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

} // namespace pxu::testing
