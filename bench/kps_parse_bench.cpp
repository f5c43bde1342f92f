// Expression parser throughput from 1 KiB to 16 MiB: full trees (narrow and wide parser
// objects, mode 3) and the instance's top-level split, each timed against memchr over the
// same bytes in the same iteration. Per-byte time must stay flat as the text grows.
#include "kps/kps_instance.hpp"
#include "kps/kps_parser.hpp"
#include "ut/ut_alloc.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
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
        cache.clear();
        cache.reserve(size + unit.size());
        while (cache.size() + unit.size() <= size) {
            cache += unit;
        }
        cache.append(size - cache.size(), ' ');
        cachedSize = size;
    }
    return cache;
}

using Clock = std::chrono::steady_clock;

// Times op against memchr over the same bytes (repeated to cover at least 256 KiB per
// iteration, so the clock's own cost stays out of small sizes); reports both times per byte
// and their ratio.
template <class Op> void timed(benchmark::State& state, std::string const& t, Op op) {
    std::size_t const repeats = t.size() >= (256u << 10) ? 1 : (256u << 10) / t.size();
    double opSeconds = 0;
    double refSeconds = 0;
    for (auto _ : state) {
        auto const a = Clock::now();
        for (std::size_t r = 0; r < repeats; ++r) {
            benchmark::DoNotOptimize(std::memchr(t.data(), 0x01, t.size()));
            benchmark::ClobberMemory();
        }
        auto const b = Clock::now();
        op();
        auto const c = Clock::now();
        refSeconds += std::chrono::duration<double>(b - a).count() / static_cast<double>(repeats);
        double const s = std::chrono::duration<double>(c - b).count();
        opSeconds += s;
        state.SetIterationTime(s);
    }
    double const bytes = static_cast<double>(t.size()) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["ns_per_byte"] = opSeconds * 1e9 / bytes;
    state.counters["memchr_ns_per_byte"] = refSeconds * 1e9 / bytes;
    state.counters["x_memchr"] = refSeconds > 0 ? opSeconds / refSeconds : 0;
}

void BM_ParseTreeNarrow(benchmark::State& state) {
    std::string const& t = text(static_cast<std::size_t>(state.range(0)));
    PARSER_T<char>* p = PARSER_T<char>::create(nullptr, nullptr);
    p->set_input(t.data(), t.size(), "", 1);
    timed(state, t, [&] {
        if (p->parse(3) == nullptr) {
            state.SkipWithError("parse failed");
        }
    });
    p->destroy(1);
}

void BM_ParseTreeWide(benchmark::State& state) {
    std::string const& t = text(static_cast<std::size_t>(state.range(0)));
    std::wstring const w(t.begin(), t.end());
    PARSER_T<wchar_t>* p = PARSER_T<wchar_t>::create(nullptr, nullptr);
    p->set_input(w.data(), w.size(), L"", 1);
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

BENCHMARK(BM_ParseTreeNarrow)->Apply(sizes);
BENCHMARK(BM_ParseTreeWide)->Apply(sizes);
BENCHMARK(BM_TopLevelSplit)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
