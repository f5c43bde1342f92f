// Test support: runs an operation once per host allocation it makes, failing that allocation,
// and checks that nothing is left behind.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace pxu::testing {

// Runs op once without a failure (so caches fill), records every live counter, then for n = 1,
// 2, ... arms ut::fault::failNthAllocation(n), runs op and disarms. op checks inside whether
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

} // namespace pxu::testing
