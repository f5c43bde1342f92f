// Colours: bracket colour text against strtod over the same three numbers, with the allocations
// each conversion makes, and standard name lookups against the lookup of "red".
#include "px_utility/core_util/standard_colors.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

// Every C++ allocation of the program is counted, so that a benchmark can report how many an
// operation makes.
namespace {
std::atomic<std::size_t> gAllocations{0};
} // namespace

void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
// g++ inlines these into callers of new and then takes the pair for a mismatch; it is not one
// (new above allocates with malloc).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

constexpr int kBatch = 1000; // operations per timed batch, so the clock's cost vanishes

template <class Op, class Ref> void measure(benchmark::State& state, Op&& op, Ref&& ref) {
    pxu::bench::timePerUnit(state, kBatch, std::forward<Op>(op), std::forward<Ref>(ref),
                            "ns_per_op", "ref_ns_per_op", "ratio_op_to_ref");
}

// pxuStringToColor on bracket text, the colour already cached (as colours in use are), and its
// release; reference: strtod on the three numbers of the same text. Reports the C++
// allocations per conversion (none once the colour is cached: the text is read in place).
// Texts /3 and /4 end in 1000 and 100000 blanks: the text is read once, so the time grows with
// its length and no more.
void BM_BracketText(benchmark::State& state) {
    static std::string const texts[] = {
        "[0.2, 0.4, 0.6]", "[0.100000, 0.200000, 0.300000]", " [ .5;.25;.125 ] ",
        "[0.2, 0.4, 0.6]" + std::string(1000, ' '), "[0.2, 0.4, 0.6]" + std::string(100000, ' ')};
    char const* const text = texts[state.range(0)].c_str();
    PXColor* held = pxuStringToColor(text, false);
    std::size_t const allocationsBefore = gAllocations.load();
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                PXColor* c = pxuStringToColor(text, false);
                benchmark::DoNotOptimize(c);
                pxuReleaseColor(c);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                char* end = nullptr;
                double const r = std::strtod(text + 1 + (text[0] == ' ' ? 2 : 0), &end);
                double const g = std::strtod(end + 1, &end);
                double const b = std::strtod(end + 1, &end);
                benchmark::DoNotOptimize(r + g + b);
            }
        });
    state.counters["allocs_per_op"] = static_cast<double>(gAllocations.load() - allocationsBefore) /
                                      (static_cast<double>(state.iterations()) * kBatch);
    pxuReleaseColor(held);
}
BENCHMARK(BM_BracketText)->DenseRange(0, 4);

// A standard name lookup (pxuGetStandardColorPtr by name) against the lookup of "red": the
// same time for every name, either letter case, and texts of any length that are no name.
void BM_NameLookup(benchmark::State& state) {
    static std::string const names[] = {"black",
                                        "yellow",
                                        "lightSeaGreen",
                                        "LIGHTSEAGREEN",
                                        "lightSeaGreenX",
                                        std::string(1000, 'l'),
                                        std::string(1000000, 'l')};
    char const* const name = names[state.range(0)].c_str();
    pxuGetStandardColorPtr("red"); // the map is built before timing
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                benchmark::DoNotOptimize(pxuGetStandardColorPtr(name));
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                benchmark::DoNotOptimize(pxuGetStandardColorPtr("red"));
            }
        });
}
BENCHMARK(BM_NameLookup)->DenseRange(0, 6);

} // namespace

int main(int argc, char** argv) {
    return pxu::bench::runBenchmarks(argc, argv);
}
