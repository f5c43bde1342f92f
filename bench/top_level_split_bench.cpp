// Top-level split throughput at 1 KiB to 16 MiB: the narrow split (the shared instance's
// search), the wide split with its comments and the host-callable splitter through the
// dispatcher, each against lexing the same text with the host lexer in the same run (the least
// a split must do: read every token once). ns_per_byte and the ratio to lexing stay flat
// across sizes when the split is linear.
#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include "kd/module_loader.hpp"
#include "kps/kps_lexer.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/korva_call.hpp"
#include "vx/vx_matrix.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// One unit of the benchmark text: four statements and a comment in 48 bytes (a call, a matrix
// with an element break, a literal holding separators, an assignment to a field of a cell).
constexpr char kUnit[] = "a(1), [b -2; 3]; 'x,y' % c;d\nf.g = {1, 'z'};    ";
constexpr std::size_t kUnitBytes = sizeof kUnit - 1;
static_assert(kUnitBytes == 48);
constexpr std::size_t kStatementsPerUnit = 4;

// A text of exactly n bytes: whole units, then blanks.
std::string splitText(std::size_t n) {
    return pxu::bench::textOfSize(kUnit, n, ' ');
}

// Each iteration runs the split and the reference once, alternating which goes first.
template <class Op, class Ref>
void measure(benchmark::State& state, std::size_t bytes, Op&& op, Ref&& ref) {
    double const total = pxu::bench::timePerUnit(
        state, static_cast<double>(bytes), std::forward<Op>(op), std::forward<Ref>(ref),
        "ns_per_byte", "lex_ns_per_byte", "ratio_split_to_lex");
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// The reference: every token of the text through the host lexer.
template <class C> auto lexOf(std::basic_string<C> const& text) {
    return [&text] {
        LEXER_T<C> lexer;
        lexer.reset(text.data(), text.size());
        std::size_t tokens = 0;
        while (lexer.next().code != kps::tok_end_of_input) {
            ++tokens;
        }
        benchmark::DoNotOptimize(tokens);
    };
}

void require(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "top_level_split_bench: %s\n", what);
        std::abort();
    }
}

void BM_NarrowSplit(benchmark::State& state) {
    std::string const text = splitText(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> out;
    require(pxuParseTopLevelExpressions(text.c_str(), out) == nullptr, "narrow split failed");
    require(out.size() == text.size() / kUnitBytes * kStatementsPerUnit, "narrow split count");
    measure(
        state, text.size(),
        [&] {
            std::vector<std::string> expressions;
            benchmark::DoNotOptimize(pxuParseTopLevelExpressions(text.c_str(), expressions));
            benchmark::DoNotOptimize(expressions.data());
        },
        lexOf(text));
}

void BM_WideSplitWithComments(benchmark::State& state) {
    std::string const narrow = splitText(static_cast<std::size_t>(state.range(0)));
    std::wstring const text(narrow.begin(), narrow.end());
    std::vector<std::wstring> out;
    std::vector<std::wstring> comments;
    require(pxuParseTopLevelExpressions(text, out, comments) == nullptr, "wide split failed");
    require(out.size() == text.size() / kUnitBytes * kStatementsPerUnit &&
                comments.size() == text.size() / kUnitBytes,
            "wide split count");
    measure(
        state, text.size(),
        [&] {
            std::vector<std::wstring> expressions;
            std::vector<std::wstring> found;
            benchmark::DoNotOptimize(pxuParseTopLevelExpressions(text, expressions, found));
            benchmark::DoNotOptimize(expressions.data());
        },
        lexOf(text));
}

// The host-callable splitter as Korva calls it: character array in, cell array of texts out.
void BM_KorvaCall(benchmark::State& state) {
    std::string const text = splitText(static_cast<std::size_t>(state.range(0)));
    kdLoadModuleFunctionTable("px_utility", QueryKVFcnTable_px_utility());
    std::string const name = kdModuleFunctionNames("px_utility").at(0);
    matrix::unique_vxarray_ptr const input = matrix::create(text);
    vxArray const* inputs[1] = {input.get()};
    measure(
        state, text.size(),
        [&] {
            vxArray* outputs[1] = {nullptr};
            pxsvDiagnosticImpl* const d =
                pxsvFEVAL_NoThrow(1, outputs, 1, inputs, name.c_str(), true, nullptr);
            require(d == nullptr, "Korva call failed");
            matrix::unique_vxarray_ptr const out(outputs[0]);
            benchmark::DoNotOptimize(out.get());
        },
        lexOf(text));
}

#define PXU_SIZES                                                                                  \
    Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18)->Arg(1 << 22)->Arg(1 << 24)->UseRealTime()
BENCHMARK(BM_NarrowSplit)->PXU_SIZES;
BENCHMARK(BM_WideSplitWithComments)->PXU_SIZES;
BENCHMARK(BM_KorvaCall)->PXU_SIZES;

} // namespace

// Large blocks stay in the heap, so the 16 MiB runs measure the split rather than page faults
// on fresh mappings.
int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    int const rc = pxu::bench::runBenchmarks(argc, argv);
    if (rc == 0) {
        pxuTerminateKorvaExprParser();
    }
    return rc;
}
