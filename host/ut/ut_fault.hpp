/// ut fault injection: lets tests make a chosen host allocation fail and count live host blocks.
/// @file
#pragma once

#include <cstddef>

namespace ut::fault {

/// Arms the injector: the n-th host allocation from now (n >= 1) fails, as if memory were
/// exhausted. n = 0 disarms. Only one failure is injected per arming; later allocations succeed.
/// Applies to every utMalloc family call and to everything built on it (host arrays included),
/// and to the requests counted through failForeignRequest (one countdown for both).
void failNthAllocation(std::size_t n);
/// Arms the injector as memory running out: the n-th host allocation from now (n >= 1) and
/// every later one fail (foreign requests included) until disarm() or the next arming.
void failAllocationsFrom(std::size_t n);
/// Disarms the injector; returns whether the armed failure fired since it was armed. fired()
/// keeps answering for that arming until the next failNthAllocation.
bool disarm();
/// Whether the armed failure has fired since the last failNthAllocation.
bool fired();

/// Counts one allocation request made outside the host allocator against the armed failure and
/// tells whether that request is the one to fail (the test programs route the C++ allocator's
/// requests of an operation under test here). Such requests are no host blocks: they change
/// neither the live counters nor totalAllocations(). Never allocates; safe from any thread.
bool failForeignRequest() noexcept;

/// Number of host blocks allocated and not yet released (all threads).
std::size_t liveAllocations();
/// Sum of the sizes of those blocks.
std::size_t liveBytes();
/// Number of host allocation requests made since the process started (failed ones included;
/// utRealloc of an existing block counts as a request).
std::size_t totalAllocations();

} // namespace ut::fault
