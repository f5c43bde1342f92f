// Expression parser throughput from 1 KiB to 16 MiB: full trees (narrow and wide parser
// objects, mode 3) and the instance's top-level split, each timed against memchr over the
// same bytes in the same iteration. Per-byte time must stay flat as the text grows.
#include "kps/kps_instance.hpp"
#include "kps/kps_parser.hpp"
#include "ut/ut_alloc.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Parameter-like statements: numbers, matrices with element breaks, literals, references,
// handles, comments and continuations, repeated to the size asked (cut at a line end).
std::string const& text(std::size_t size) {
    static std::string cache;
    static std::size_t cachedSize = 0;
    if (cachedSize != size) {
        std::string const unit =
            "gain_1 = [1.5 -2 3e-3; a' 'txt'], s.f{2}(end) = @(v) v.^2 + 1; % note\n"
            "y = {\"str\", x(1:end-1)} ... continued\n   + offset * 2.5i;\n";
        cache = pxu::bench::textOfSize(unit, size, ' ');
        cachedSize = size;
    }
    return cache;
}

using pxu::bench::Clock;
using pxu::bench::seconds;

// Times op against memchr over the same bytes (repeated to cover at least 256 KiB per
// iteration, so the clock's own cost stays out of small sizes); reports both times per byte
// and their ratio.
template <class Op> void timed(benchmark::State& state, std::string const& t, Op op) {
    std::size_t const repeats = t.size() >= (256u << 10) ? 1 : (256u << 10) / t.size();
    pxu::bench::PairedTimes times;
    for (auto _ : state) {
        auto const a = Clock::now();
        for (std::size_t r = 0; r < repeats; ++r) {
            pxu::bench::scanOnce(t);
            benchmark::ClobberMemory();
        }
        auto const b = Clock::now();
        op();
        auto const c = Clock::now();
        times.ref += seconds(a, b) / static_cast<double>(repeats);
        double const s = seconds(b, c);
        times.op += s;
        state.SetIterationTime(s);
    }
    double const bytes = static_cast<double>(t.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    pxu::bench::setPerUnitCounters(state, bytes, times, "ns_per_byte", "memchr_ns_per_byte",
                                   "x_memchr");
}

// Full trees (mode 3) of the text by the narrow (C = char) or the wide parser object.
template <class C> void BM_ParseTree(benchmark::State& state) {
    std::string const& t = text(static_cast<std::size_t>(state.range(0)));
    std::basic_string<C> const input(t.begin(), t.end());
    PARSER_T<C>* p = PARSER_T<C>::create(nullptr, nullptr);
    p->set_input(input.data(), input.size(), std::basic_string<C>(), 1);
    timed(state, t, [&] {
        if (p->parse(3) == nullptr) {
            state.SkipWithError("parse failed");
        }
    });
    p->destroy(1);
}

void BM_TopLevelSplit(benchmark::State& state) {
    std::string const& t = text(static_cast<std::size_t>(state.range(0)));
    static char buffer[8192];
    ParserInfo info{sizeof(ParserInfo), &utMalloc, &utRealloc, &utFree, nullptr, buffer,
                    sizeof buffer,      0,         nullptr};
    hParser* h = kpsInitKorvaParser(&info, nullptr, nullptr);
    timed(state, t, [&] {
        kcNonTermStrs spans{};
        if (kpsSimFindTopLevelExprInString(h, t.c_str(), t.c_str(), &spans) != nullptr) {
            state.SkipWithError("split failed");
        }
        benchmark::DoNotOptimize(spans.count);
        utFree(spans.starts);
        utFree(spans.lengths);
    });
    kpsTermKorvaParser(h);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t s = 1 << 10; s <= (1 << 24); s *= 8) {
        b->Arg(s);
    }
    b->Arg(1 << 24);
    b->UseManualTime();
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK_TEMPLATE(BM_ParseTree, char)->Name("BM_ParseTreeNarrow")->Apply(sizes);
BENCHMARK_TEMPLATE(BM_ParseTree, wchar_t)->Name("BM_ParseTreeWide")->Apply(sizes);
BENCHMARK(BM_TopLevelSplit)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
