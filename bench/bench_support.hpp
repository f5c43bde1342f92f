// Benchmark support: timing an operation against a reference in the same run, the counters that
// report the pair, and inputs of an exact size.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pxu::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Seconds spent in the operation and in its reference, summed over all iterations.
struct PairedTimes {
    double op = 0;
    double ref = 0;
};

// Each iteration runs op and ref once, alternating which goes first, so both see the same
// caches and clock.
template <class Op, class Ref>
PairedTimes timeAgainst(benchmark::State& state, Op&& op, Ref&& ref) {
    PairedTimes t;
    bool opFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            auto const t0 = Clock::now();
            if ((k == 0) == opFirst) {
                op();
                t.op += seconds(t0, Clock::now());
            } else {
                ref();
                t.ref += seconds(t0, Clock::now());
            }
        }
        opFirst = !opFirst;
    }
    return t;
}

// Reports a pair over `units` units of work in all (characters, bytes or operations): opName
// and refName get the nanoseconds per unit, ratioName the operation's time over the
// reference's (0 when the reference took no measurable time).
inline void setPerUnitCounters(benchmark::State& state, double units, PairedTimes const& t,
                               char const* opName, char const* refName, char const* ratioName) {
    state.counters[opName] = 1e9 * t.op / units;
    state.counters[refName] = 1e9 * t.ref / units;
    state.counters[ratioName] = t.ref > 0 ? t.op / t.ref : 0;
}

// timeAgainst, then setPerUnitCounters over unitsPerIteration units of work per iteration.
// Returns the units of work in all (for SetBytesProcessed and the like).
template <class Op, class Ref>
double timePerUnit(benchmark::State& state, double unitsPerIteration, Op&& op, Ref&& ref,
                   char const* opName, char const* refName, char const* ratioName) {
    PairedTimes const t = timeAgainst(state, std::forward<Op>(op), std::forward<Ref>(ref));
    double const units = unitsPerIteration * static_cast<double>(state.iterations());
    setPerUnitCounters(state, units, t, opName, refName, ratioName);
    return units;
}

// A text of exactly n characters: as many whole copies of unit as fit, then fill.
inline std::string textOfSize(std::string_view unit, std::size_t n, char fill) {
    std::string text;
    text.reserve(n);
    while (!unit.empty() && text.size() + unit.size() <= n) {
        text += unit;
    }
    text.append(n - text.size(), fill);
    return text;
}

// The scan reference: one memchr (wmemchr) over the text for a character it does not hold, the
// least a linear operation must do: read every character once.
inline void scanOnce(std::string_view s) {
    benchmark::DoNotOptimize(std::memchr(s.data(), '\x01', s.size()));
}
inline void scanOnce(std::wstring_view s) {
    benchmark::DoNotOptimize(std::wmemchr(s.data(), L'\x01', s.size()));
}
// The scan of s as a reference callable for timeAgainst (s must outlive it).
template <class S> auto scanOf(S const& s) {
    return [&s] { scanOnce(s); };
}

// Keeps large blocks in the heap instead of mapping and unmapping them on every call, so runs on
// inputs of many MiB measure the operation rather than the kernel's page faults on fresh
// mappings. Call first thing in main.
inline void keepLargeBlocksInHeap() {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// What BENCHMARK_MAIN does, for a main of its own: runs the benchmarks the arguments select;
// 1 for arguments it does not know.
inline int runBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// n doubles drawn uniformly from [-1e6, 1e6) by a generator seeded with seed (the same n and
// seed give the same values on every run).
inline std::vector<double> randomDoubles(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> v(n);
    for (double& d : v) {
        d = dist(rng);
    }
    return v;
}

} // namespace pxu::bench
