// Field name mangling of one million names (10% exact duplicates, 5% of 60 to 80 characters,
// some with blanks, punctuation, leading digits or non-ASCII characters) against std::sort of
// the same list in the same run. The ratio (mangling time over sorting time) is the figure to
// watch: the target is at most 3.
#include "px_utility/core_util/field_name_util.hpp"

#include "bench_support.hpp"
#include "vectors/field_names.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using pxu::bench::Clock;
using pxu::bench::seconds;

std::vector<std::string> const& millionNames() {
    static std::vector<std::string> const names = [] {
        pxu::vectors::FieldNameListShape shape;
        shape.count = 1000000;
        shape.duplicatePercent = 10;
        shape.longPercent = 5;
        shape.seed = 2024;
        return pxu::vectors::makeFieldNameList(shape);
    }();
    return names;
}

// Each iteration sorts one copy and mangles another, alternating which goes first so that both
// see the same caches and clock; copying is not timed. Reports the mangling time per iteration.
void BM_MangleMillionVsSort(benchmark::State& state) {
    std::vector<std::string> const& names = millionNames();
    double mangleTime = 0;
    double sortTime = 0;
    bool mangleFirst = true;
    for (auto _ : state) {
        std::vector<std::string> toSort = names;
        std::vector<std::string> toMangle = names;
        double mangle = 0;
        double sort = 0;
        for (int k = 0; k < 2; ++k) {
            auto const t0 = Clock::now();
            if ((k == 0) == mangleFirst) {
                pxu::KVStructFieldNameUtil::getUniqueMangledNames(toMangle, "sig");
                mangle = seconds(t0, Clock::now());
            } else {
                std::sort(toSort.begin(), toSort.end());
                sort = seconds(t0, Clock::now());
            }
        }
        benchmark::DoNotOptimize(toSort.data());
        benchmark::DoNotOptimize(toMangle.data());
        mangleFirst = !mangleFirst;
        mangleTime += mangle;
        sortTime += sort;
        state.SetIterationTime(mangle);
    }
    state.counters["mangle_ms"] = benchmark::Counter(mangleTime * 1e3 / state.iterations());
    state.counters["sort_ms"] = benchmark::Counter(sortTime * 1e3 / state.iterations());
    state.counters["ratio_mangle_to_sort"] = benchmark::Counter(mangleTime / sortTime);
    state.counters["names"] = benchmark::Counter(static_cast<double>(names.size()));
}
BENCHMARK(BM_MangleMillionVsSort)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The same list without duplicates, long names or odd characters: every name is already a
// valid unique field name, so mangling only has to prove that.
void BM_MangleValidUniqueVsSort(benchmark::State& state) {
    static std::vector<std::string> const names = [] {
        pxu::vectors::FieldNameListShape shape;
        shape.count = 1000000;
        shape.duplicatePercent = 0;
        shape.longPercent = 0;
        shape.oddPercent = 0;
        shape.nonAsciiPercent = 0;
        shape.suffixPercent = 0;
        shape.seed = 99;
        std::vector<std::string> list;
        std::unordered_set<std::string> seen;
        for (std::string& name : pxu::vectors::makeFieldNameList(shape)) {
            if (seen.insert(name).second) {
                list.push_back(std::move(name)); // first occurrences, in generated order
            }
        }
        return list;
    }();
    double mangleTime = 0;
    double sortTime = 0;
    for (auto _ : state) {
        std::vector<std::string> toSort = names;
        std::vector<std::string> toMangle = names;
        auto const t0 = Clock::now();
        pxu::KVStructFieldNameUtil::getUniqueMangledNames(toMangle, "sig");
        auto const t1 = Clock::now();
        std::sort(toSort.begin(), toSort.end());
        auto const t2 = Clock::now();
        benchmark::DoNotOptimize(toSort.data());
        benchmark::DoNotOptimize(toMangle.data());
        mangleTime += seconds(t0, t1);
        sortTime += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["ratio_mangle_to_sort"] = benchmark::Counter(mangleTime / sortTime);
    state.counters["names"] = benchmark::Counter(static_cast<double>(names.size()));
}
BENCHMARK(BM_MangleValidUniqueVsSort)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

} // namespace

BENCHMARK_MAIN();
