// Case rules of block diagram names: the ordering and the equality test in the modes that ignore
// case, each against pxuStricmp on the same names as narrow text in the same run.
#include "px_utility/core_util/portable_strings_internal.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace bdcase = pxu::feature::bdcase;

constexpr int kBatch = 1000; // comparisons per timed batch, so the clock's cost vanishes
constexpr std::size_t kPairs = 16;

// Pairs of block diagram names as models name them: some equal but for case, some differing
// near the end, some early.
struct Names {
    std::vector<std::string> narrowA, narrowB;
    std::vector<std::wstring> wideA, wideB;
    std::vector<pxsvString> hostA, hostB;
};

Names makeNames() {
    Names n;
    for (std::size_t i = 0; i < kPairs; ++i) {
        std::string a = "vehicle_dynamics_controller_" + std::to_string(i);
        std::string b = a;
        switch (i % 4) {
        case 0: // differs in case only
            b[0] = 'V';
            b[8] = 'D';
            break;
        case 1: // differs at the end
            b.back() = 'x';
            break;
        case 2: // equal
            break;
        case 3: // differs early
            b[2] = 'z';
            break;
        }
        n.narrowA.push_back(a);
        n.narrowB.push_back(b);
        n.wideA.emplace_back(a.begin(), a.end());
        n.wideB.emplace_back(b.begin(), b.end());
    }
    for (std::size_t i = 0; i < kPairs; ++i) {
        n.hostA.emplace_back(n.wideA[i]);
        n.hostB.emplace_back(n.wideB[i]);
    }
    return n;
}

// The reference: pxuStricmp over the same pairs as narrow text.
auto stricmpBatch(Names const& n) {
    return [&n] {
        for (int i = 0; i < kBatch; ++i) {
            std::size_t const k = static_cast<std::size_t>(i) % kPairs;
            benchmark::DoNotOptimize(pxuStricmp(n.narrowA[k].c_str(), n.narrowB[k].c_str()) < 0);
        }
    };
}

template <class Op> void measure(benchmark::State& state, Names const& n, Op&& op) {
    pxu::bench::timePerUnit(state, kBatch, std::forward<Op>(op), stricmpBatch(n), "ns_per_compare",
                            "stricmp_ns_per_compare", "ratio_to_stricmp");
}

// BlockDiagramNameCompare in mode off (or warn: the ordering never reports).
void BM_OrderIgnoringCase(benchmark::State& state) {
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(static_cast<int>(state.range(0)));
    Names const n = makeNames();
    bdcase::BlockDiagramNameCompare const less;
    measure(state, n, [&] {
        for (int i = 0; i < kBatch; ++i) {
            std::size_t const k = static_cast<std::size_t>(i) % kPairs;
            benchmark::DoNotOptimize(less(n.wideA[k].c_str(), n.wideB[k].c_str()));
        }
    });
}
BENCHMARK(BM_OrderIgnoringCase)->Arg(0)->Arg(1)->ArgName("mode");

// isEqual in mode off on host strings (in mode warn a case-only match reports a warning, which
// is the slow path by design).
void BM_EqualIgnoringCase(benchmark::State& state) {
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(0);
    Names const n = makeNames();
    measure(state, n, [&] {
        for (int i = 0; i < kBatch; ++i) {
            std::size_t const k = static_cast<std::size_t>(i) % kPairs;
            benchmark::DoNotOptimize(bdcase::isEqual(n.hostA[k], n.hostB[k]));
        }
    });
}
BENCHMARK(BM_EqualIgnoringCase);

} // namespace

int main(int argc, char** argv) {
    return pxu::bench::runBenchmarks(argc, argv);
}
