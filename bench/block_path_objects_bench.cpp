// Block path lists: appending up to 10^6 paths to a list that grows by itself, against the same
// appends into a list reserved for all of them (no growth at all), per path; a flat time per
// path from 10^3 to 10^6 and a ratio near 1 show that growing moves each path a bounded number
// of times instead of copying the list over again.
#include "px_utility/core_util/block_path_objects.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

std::vector<PXBlockPath> samplePaths() {
    std::vector<PXBlockPath> paths;
    for (int i = 0; i < 64; ++i) {
        std::wstring const text = L"model/subsystem " + std::to_wstring(i) + L"/inner//name/block";
        paths.emplace_back(pxsvString(text), true);
    }
    return paths;
}

void counters(benchmark::State& state, pxu::bench::PairedTimes const& t) {
    pxu::bench::setPerUnitCounters(
        state, static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()), t,
        "ns_per_path", "reserved_ns_per_path", "ratio_grow_to_reserved");
}

// Times n appends add(list, i) into a copy list that grows by itself against the same appends
// into one reserved for all of them.
template <class Add> void growAgainstReserved(benchmark::State& state, Add add) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    auto fill = [&](bool reserve) {
        PXBlockPathCopyList list;
        if (reserve) {
            list.reserve(n);
        }
        for (std::size_t i = 0; i < n; ++i) {
            add(list, i);
        }
        benchmark::DoNotOptimize(list.getNumPaths());
    };
    counters(state, pxu::bench::timeAgainst(
                        state, [&] { fill(false); }, [&] { fill(true); }));
}

// The list sizes every benchmark here runs: 10^3 to 10^6 paths.
void listSizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
}

// Copies of existing paths appended to a copy list.
void BM_CopyListAppend(benchmark::State& state) {
    std::vector<PXBlockPath> const paths = samplePaths();
    growAgainstReserved(
        state, [&](PXBlockPathCopyList& list, std::size_t i) { list.addBlockPath(paths[i & 63]); });
}
BENCHMARK(BM_CopyListAppend)->Apply(listSizes);

// Paths parsed in place from their text into a copy list.
void BM_CopyListParseInPlace(benchmark::State& state) {
    std::vector<pxsvString> texts;
    for (int i = 0; i < 64; ++i) {
        texts.emplace_back(L"model/subsystem " + std::to_wstring(i) + L"/inner//name/block");
    }
    growAgainstReserved(state, [&](PXBlockPathCopyList& list, std::size_t i) {
        list.addBlockPath(texts[i & 63], true);
    });
}
BENCHMARK(BM_CopyListParseInPlace)->Apply(listSizes);

// Addresses appended to a reference list; the reference is a std::vector of the same
// addresses reserved in advance.
void BM_ReferenceListAppend(benchmark::State& state) {
    std::vector<PXBlockPath> const paths = samplePaths();
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    counters(state, pxu::bench::timeAgainst(
                        state,
                        [&] {
                            PXBlockPathReferenceList list;
                            for (std::size_t i = 0; i < n; ++i) {
                                list.addBlockPath(paths[i & 63]);
                            }
                            benchmark::DoNotOptimize(list.getNumPaths());
                        },
                        [&] {
                            std::vector<PXBlockPath const*> list;
                            list.reserve(n);
                            for (std::size_t i = 0; i < n; ++i) {
                                list.push_back(&paths[i & 63]);
                            }
                            benchmark::DoNotOptimize(list.size());
                        }));
}
BENCHMARK(BM_ReferenceListAppend)->Apply(listSizes);

} // namespace

int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    return pxu::bench::runBenchmarks(argc, argv);
}
