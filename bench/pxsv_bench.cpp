// Host text services: interned text (lookup of an existing text, copy and release), the
// UTF-16 to UTF-8 conversion and the wide formatter, each against a standard-library reference
// doing comparable work in the same run.
#include "pxsv/conversion.hpp"
#include "pxsv/ustring.hpp"
#include "pxsv/wide_text.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kBatch = 1000; // operations per timed batch, so the clock's cost vanishes

// Each iteration runs one batch of the operation and one of the reference, alternating which
// goes first; reports both times per operation and their ratio.
template <class Op, class Ref> void measure(benchmark::State& state, Op&& op, Ref&& ref) {
    pxu::bench::timePerUnit(state, kBatch, std::forward<Op>(op), std::forward<Ref>(ref),
                            "ns_per_op", "ref_ns_per_op", "ratio_op_to_ref");
}

std::vector<std::wstring> blockNames() {
    std::vector<std::wstring> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back(L"model/subsystem " + std::to_wstring(i) + L"/block");
    }
    return names;
}

// A value for a text that is already interned: hash, one locked lookup, one increment.
// Reference: a std::wstring of the same text (allocation and copy).
void BM_InternExisting(benchmark::State& state) {
    std::vector<std::wstring> const names = blockNames();
    std::vector<pxsvString> const kept(names.begin(), names.end());
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                pxsvString s(names[static_cast<std::size_t>(i) & 15]);
                benchmark::DoNotOptimize(s.handle());
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::wstring s(names[static_cast<std::size_t>(i) & 15]);
                benchmark::DoNotOptimize(s.data());
            }
        });
}
BENCHMARK(BM_InternExisting);

// Copy and release of a value whose text has other holders (lock-free both ways).
// Reference: std::shared_ptr copy and release.
void BM_CopyRelease(benchmark::State& state) {
    pxsvString const value(L"model/subsystem/block");
    auto const shared = std::make_shared<std::wstring>(L"model/subsystem/block");
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                pxsvString copy = value;
                benchmark::DoNotOptimize(copy.handle());
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::shared_ptr<std::wstring> copy = shared;
                benchmark::DoNotOptimize(copy.get());
            }
        });
}
BENCHMARK(BM_CopyRelease);

// UTF-16 to UTF-8 of a 64-unit mixed text (ASCII, Latin-1, a surrogate pair).
// Reference: a std::string copy of the 71-byte result.
void BM_ToNarrow(benchmark::State& state) {
    std::wstring text;
    while (text.size() < 60) {
        text += L"Gain block ";
        text.push_back(static_cast<wchar_t>(0xE9));
    }
    text.push_back(static_cast<wchar_t>(0xD83D));
    text.push_back(static_cast<wchar_t>(0xDE00));
    std::string const narrow = ConvertUStringToStdString(text, true);
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::string s = ConvertUStringToStdString(text, true);
                benchmark::DoNotOptimize(s.data());
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::string s(narrow);
                benchmark::DoNotOptimize(s.data());
            }
        });
}
BENCHMARK(BM_ToNarrow);

// The wide formatter on a typical temporary-name format. Reference: the C library's swprintf
// writing the same text.
void BM_Snprintf(benchmark::State& state) {
    wchar_t buffer[128];
    measure(
        state,
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                pxsvSnprintf(buffer, 128, "Tmp%SAt%SInport%d", L"Gain1", L"Subsystem", i);
                benchmark::DoNotOptimize(buffer[0]);
            }
        },
        [&] {
            for (int i = 0; i < kBatch; ++i) {
                std::swprintf(buffer, 128, L"Tmp%lsAt%lsInport%d", L"Gain1", L"Subsystem", i);
                benchmark::DoNotOptimize(buffer[0]);
            }
        });
}
BENCHMARK(BM_Snprintf);

} // namespace

BENCHMARK_MAIN();
