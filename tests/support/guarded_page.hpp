// Test support: a page of memory followed by a page that cannot be read, for feeds that end at
// the last readable byte.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>

namespace pxu::testing {

/// One read-write page followed by a PROT_NONE page: a read past end() faults. The pages are
/// unmapped on destruction; a failed mmap or mprotect aborts the test program.
class GuardedPage {
public:
    GuardedPage() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* const pages =
            mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            std::abort();
        }
        base_ = static_cast<unsigned char*>(pages);
        if (mprotect(base_ + size_, size_, PROT_NONE) != 0) {
            std::abort();
        }
    }
    ~GuardedPage() { munmap(base_, 2 * size_); }
    GuardedPage(GuardedPage const&) = delete;
    GuardedPage& operator=(GuardedPage const&) = delete;

    /// The first byte of the readable page, and one past its last (the guard page's first byte).
    unsigned char* begin() const { return base_; }
    unsigned char* end() const { return base_ + size_; }

private:
    std::size_t size_;
    unsigned char* base_ = nullptr;
};

} // namespace pxu::testing
