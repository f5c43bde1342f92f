// Checksum traversal against the MD5 of the bytes it feeds, in the same run: a cell array and a
// structure of a million scalar slots, and one 64 MiB double matrix.
#include "px_utility/core_util/checksum.hpp"

#include "bench_support.hpp"
#include "support/checksum_stream.hpp"
#include "support/vx_testing.hpp"

#include "vx/vx.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

using pxu::testing::ByteStream;
using pxu::testing::foldedDigest;
using pxu::testing::own;

pxChecksumValue md5(std::vector<unsigned char> const& bytes) {
    pxChecksumRec rec;
    rec.addToChecksum(bytes.data(), bytes.size());
    return rec.getValueAndReset();
}

// Times folding a against the MD5 of expected (the bytes the fold must feed; checked first).
void foldAgainstMd5(benchmark::State& state, vxArray const* a, ByteStream const& expected) {
    std::vector<unsigned char> const& bytes = expected.bytes();
    if (foldedDigest(a) != md5(bytes)) {
        state.SkipWithError("the fold does not feed the expected bytes");
        return;
    }
    double const total = pxu::bench::timePerUnit(
        state, static_cast<double>(bytes.size()),
        [&] { benchmark::DoNotOptimize(foldedDigest(a)); },
        [&] { benchmark::DoNotOptimize(md5(bytes)); }, "fold_ns_per_byte", "md5_ns_per_byte",
        "ratio_fold_to_md5");
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// A 1-by-n cell of double scalars: 12 bytes per slot (identifier and value) plus the cell's
// identifier. 10^4 slots stay in the caches; the bound at 10^6 is in bench/bounds.tsv.
void BM_FoldCellOfScalars(benchmark::State& state) {
    auto const kSlots = static_cast<std::size_t>(state.range(0));
    std::vector<double> const values = pxu::bench::randomDoubles(kSlots, 5);
    vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, kSlots));
    ByteStream expected;
    expected.classId(1);
    for (std::size_t i = 0; i < kSlots; ++i) {
        vxSetCell(cell.get(), i, vxCreateDoubleScalar(values[i]));
        expected.classId(6).f64(values[i]);
    }
    foldAgainstMd5(state, cell.get(), expected);
}
BENCHMARK(BM_FoldCellOfScalars)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A structure of 1000 fields and n / 1000 elements, every slot an int32 scalar (fed as a
// double). The bound at 10^6 slots is in bench/bounds.tsv.
void BM_FoldStructOfScalars(benchmark::State& state) {
    auto const kSlots = static_cast<std::size_t>(state.range(0));
    std::size_t const fields = 1000;
    std::size_t const elements = kSlots / fields;
    std::vector<std::string> names;
    std::vector<char const*> pointers;
    for (std::size_t f = 0; f < fields; ++f) {
        names.push_back("f" + std::to_string(f));
    }
    for (std::string const& n : names) {
        pointers.push_back(n.c_str());
    }
    vx::ArrayPtr const s =
        own(vxCreateStructMatrix(1, elements, static_cast<int>(fields), pointers.data()));
    ByteStream expected;
    expected.classId(2);
    for (std::size_t e = 0; e < elements; ++e) {
        for (std::size_t f = 0; f < fields; ++f) {
            auto const v = static_cast<std::int32_t>(e * fields + f);
            vxArray* const a = vxCreateNumericMatrix(1, 1, vxInt32Class, vxReal);
            std::memcpy(vxGetData(a), &v, sizeof v);
            vxSetFieldByNumber(s.get(), e, static_cast<int>(f), a);
            expected.classId(12).f64(v);
        }
    }
    foldAgainstMd5(state, s.get(), expected);
}
BENCHMARK(BM_FoldStructOfScalars)
    ->Arg(10000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One 64 MiB double matrix: fed as one block from the array's own storage. Target ratio
// <= 1.02.
void BM_FoldDoubleMatrix64MiB(benchmark::State& state) {
    std::size_t const n = (64u << 20) / sizeof(double);
    std::vector<double> const values = pxu::bench::randomDoubles(n, 5);
    vx::ArrayPtr const m = own(vxCreateDoubleMatrix(1024, n / 1024, vxReal));
    std::memcpy(vxGetPr(m.get()), values.data(), n * sizeof(double));
    ByteStream expected;
    expected.classId(6).raw(values.data(), n * sizeof(double));
    foldAgainstMd5(state, m.get(), expected);
}
BENCHMARK(BM_FoldDoubleMatrix64MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    return pxu::bench::runBenchmarks(argc, argv);
}
