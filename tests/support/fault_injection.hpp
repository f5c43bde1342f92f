// Test support: runs an operation once per allocation it makes (host allocator and C++
// allocator), failing that allocation, and checks that nothing is left behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>

namespace pxu::testing {

// Runs op once without a failure (so caches fill), records every live counter, then for n = 1,
// 2, ... arms ut::fault::failNthAllocation(n), runs op and disarms. The n-th request fails,
// counting every host allocation and the C++ allocations made inside withCxxFailures sections
// (one countdown, so ut::fault::fired() tells whether either kind failed). op checks inside whether
// ut::fault::fired() and asserts what the operation reported (null, an out-of-memory
// diagnostic, ...) and releases what it got. After each run every live counter must be back at
// its recorded value (EXPECTs under a SCOPED_TRACE naming n). Stops after the first run in
// which the failure did not fire, or after the first run that left something behind or added
// a test failure; gives up
// (with a failure) after 100000 runs. Returns the number of runs in which the failure fired;
// tests assert that it is > 0.
std::size_t forEachAllocationFailure(std::function<void()> op);

// Registers a counter of live objects that forEachAllocationFailure checks after every run (a
// second registration under the same name replaces the first). Registered by default:
// "host allocations" (ut::fault::liveAllocations).
void registerLiveCounter(std::string name, std::function<std::size_t()> count);

// Installs a filter that sees every request to the C++ allocator of the program, on any thread
// (its size in bytes), and refuses it by returning true, as exhausted memory would; null
// removes it. For a test that needs one particular request to fail wherever it is made.
using CxxRequestFilter = bool (*)(std::size_t size) noexcept;
void setCxxRequestFilter(CxxRequestFilter filter);

namespace detail {
// Marks this thread as inside a withCxxFailures section while alive (sections nest).
class CxxFailureSection {
public:
    CxxFailureSection() noexcept;
    ~CxxFailureSection();
    CxxFailureSection(CxxFailureSection const&) = delete;
    CxxFailureSection& operator=(CxxFailureSection const&) = delete;
};
} // namespace detail

// Calls f() and returns what it returns, with the C++ allocator's requests made on this thread
// during the call counted against the armed failure: the failing one throws std::bad_alloc
// (nothrow forms return null). Wrap only the operation under test, so the test's own
// allocations (inputs, checks, GoogleTest's traces) never fail. Outside a forEachAllocationFailure
// arming nothing fails.
template <class F> decltype(auto) withCxxFailures(F&& f) {
    detail::CxxFailureSection const section;
    return std::forward<F>(f)();
}

} // namespace pxu::testing
