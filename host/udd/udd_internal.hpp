// udd internals: the live counters, the host-block helpers and the failure helper.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace udd::detail {

struct Counters {
    std::atomic<std::size_t> objects{0};
    std::atomic<std::size_t> handles{0};
    std::atomic<std::size_t> values{0};
    std::atomic<std::size_t> vectors{0};
    std::atomic<std::size_t> exceptions{0};
};
Counters& counters() noexcept;

inline void increment(std::atomic<std::size_t>& counter) noexcept {
    counter.fetch_add(1, std::memory_order_relaxed);
}
inline void decrement(std::atomic<std::size_t>& counter) noexcept {
    counter.fetch_sub(1, std::memory_order_relaxed);
}

// Resizes a host block (utRealloc); std::bad_alloc leaves the old block as it was.
void* reallocate(void* block, std::size_t size);
void deallocate(void* block) noexcept;
// A host copy of zero-terminated text (utStrdup; null counts as empty), released with
// deallocate; std::bad_alloc when memory is exhausted.
char* duplicate(char const* text);

// Throws a new Exception with message.
[[noreturn]] void fail(std::string const& message);

} // namespace udd::detail
