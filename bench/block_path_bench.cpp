// Block path text throughput at 1 KiB to 64 MiB: decoding (unescaping, model levels), normal
// paths and escaping, each against a memchr scan of the same input in the same run. The time per
// input character (ns_per_char) and the ratio to the scan stay flat across sizes when the
// operation is linear.
#include "px_utility/core_util/block_path_util.hpp"

#include "bench_support.hpp"
#include "support/block_path_peer.hpp"
#include "support/wide_units.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/ut_deleter.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

namespace {

using pxu::BlockPathUtil;
using Peer = pxu::BlockPathUtilPeer;
using pxu::bench::scanOf;
using pxu::testing::widened;
using Narrow = std::unique_ptr<char, TUtDeleter>;

// An encoded path of exactly n characters crossing a model every 19 characters: escaped
// separators in block names, a referring block, the next model's name.
std::string encodedText(std::size_t n) {
    return pxu::bench::textOfSize("sub/b~|k/Ref|model/", n, 'x');
}

// Times the operation against the reference scan of the same input (pxu::bench::scanOf) and
// reports both rates, the time per character and the ratio to the scan.
template <class Op, class Ref>
void measure(benchmark::State& state, std::size_t chars, Op&& op, Ref&& ref) {
    pxu::bench::PairedTimes const t =
        pxu::bench::timeAgainst(state, std::forward<Op>(op), std::forward<Ref>(ref));
    double const total = static_cast<double>(chars) * static_cast<double>(state.iterations());
    state.counters["op_chars_per_s"] = total / t.op;
    state.counters["scan_chars_per_s"] = total / t.ref;
    state.counters["ns_per_char"] = 1e9 * t.op / total;
    state.counters["ratio_op_to_scan"] = t.op / t.ref;
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// Unescaping into a host text (createDecodedString, narrow).
void BM_Unescape(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    measure(
        state, text.size(),
        [&] {
            char* out = nullptr;
            pxsvDiagnosticImpl* d = Peer::createDecodedString(text.c_str(), &out);
            benchmark::DoNotOptimize(d);
            Narrow const owned(out);
        },
        scanOf(text));
}

// Splitting into one full block path per model level (decodeBlockPath, wide).
void BM_DecodeLevels(benchmark::State& state) {
    std::wstring const text = widened(encodedText(static_cast<std::size_t>(state.range(0))));
    measure(
        state, text.size(),
        [&] {
            pxu::FullBlkPathToTopMdl levels;
            BlockPathUtil::decodeBlockPath(text, levels);
            benchmark::DoNotOptimize(levels.paths.data());
        },
        scanOf(text));
}

// One plain path from an encoded path with a model level every 19 characters (narrow).
void BM_NormalNarrow(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    measure(
        state, text.size(),
        [&] {
            char* out = nullptr;
            pxsvDiagnosticImpl* d = BlockPathUtil::encodedToNormalPath(text.c_str(), &out);
            benchmark::DoNotOptimize(d);
            Narrow const owned(out);
        },
        scanOf(text));
}

// The same through pxsvString (the result is interned by the host).
void BM_NormalPxsv(benchmark::State& state) {
    pxsvString const text(widened(encodedText(static_cast<std::size_t>(state.range(0)))));
    std::wstring const reference = text.str();
    measure(
        state, text.length(),
        [&] {
            pxsvString out;
            benchmark::DoNotOptimize(BlockPathUtil::encodedToNormalPath(text, out));
            benchmark::DoNotOptimize(out.c_str());
        },
        scanOf(reference));
}

// Escaping: the text as the first part of an encoded path (encodePath, narrow).
void BM_EscapeEncode(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    measure(
        state, text.size(),
        [&] {
            char* out = nullptr;
            pxsvDiagnosticImpl* d = BlockPathUtil::encodePath(text.c_str(), nullptr, nullptr, &out,
                                                              BlockPathUtil::BarSeparator);
            benchmark::DoNotOptimize(d);
            Narrow const owned(out);
        },
        scanOf(text));
}

// Escaping for host command text (GetBlockFullPathWithEscaping: wide to narrow conversion,
// doubled backslashes, escaped quotes). Text with a backslash and a quote every 19 characters.
void BM_EscapeForCommand(benchmark::State& state) {
    std::string narrow = encodedText(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 5; i + 1 < narrow.size(); i += 19) {
        narrow[i] = '\\';
        narrow[i + 1] = '"';
    }
    std::wstring const text = widened(narrow);
    measure(
        state, text.size(),
        [&] {
            std::string out;
            BlockPathUtil::GetBlockFullPathWithEscaping(text, out, true);
            benchmark::DoNotOptimize(out.data());
        },
        scanOf(text));
}

#define PXU_SIZES Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20)->Arg(1 << 26)->UseRealTime()
BENCHMARK(BM_Unescape)->PXU_SIZES;
BENCHMARK(BM_DecodeLevels)->PXU_SIZES;
BENCHMARK(BM_NormalNarrow)->PXU_SIZES;
BENCHMARK(BM_NormalPxsv)->PXU_SIZES;
BENCHMARK(BM_EscapeEncode)->PXU_SIZES;
BENCHMARK(BM_EscapeForCommand)->PXU_SIZES;

} // namespace

// The 64 MiB runs measure the operations, not page faults on fresh mappings.
int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    return pxu::bench::runBenchmarks(argc, argv);
}
