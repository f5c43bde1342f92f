// Explainable checksums against their references in the same run: described items against bare
// feeding, saving details at three sizes, ordering and hashing values against 16-byte keys, and
// model files built and diffed at two sizes.
#include "px_utility/core_util/checksum_info.hpp"

#include "bench_support.hpp"
#include "model_generator.hpp"
#include "px_utility/model/array_values.hpp"
#include "px_utility/model/model_diff.hpp"
#include "px_utility/model/model_file.hpp"
#include "support/checksum_model.hpp"

#include "ut/ut_fault.hpp"
#include "ut/ut_hash.hpp"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Desc = pxChecksumInfoRec::DescIdType;
using pxu::testing::SmallModel;

// 10^6 described doubles with printing and saving off (each still checks its description
// arguments), against feeding the same 8-byte images to a bare accumulator.
// ratio_described_to_bare is bounded: at most 1.05.
void BM_DescribedDoubles(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::vector<double> const values = pxu::bench::randomDoubles(n, 42);
    SmallModel m;
    pxu::bench::timePerUnit(
        state, static_cast<double>(n),
        [&] {
            pxChecksumInfoRec rec(&m.context);
            for (double v : values) {
                rec.addItem(m.gain, v, Desc(2), "Gain");
            }
            benchmark::DoNotOptimize(pxChecksumInfoValue(rec).getValue());
        },
        [&] {
            pxChecksumRec rec;
            for (double v : values) {
                rec.addToChecksum(v);
            }
            benchmark::DoNotOptimize(rec.getValueAndReset());
        },
        "ns_per_item_described", "ns_per_item_bare", "ratio_described_to_bare");
}
BENCHMARK(BM_DescribedDoubles)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::size_t heapInUse() {
    struct mallinfo2 const m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Saving every item: time and memory per item at 10^4, 10^5 and 10^6 items (linear growth
// shows as flat per-item figures), against the bare feeding of the same values.
void BM_SavedDoubles(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::vector<double> const values = pxu::bench::randomDoubles(n, 42);
    SmallModel m;
    double bytesPerItem = 0;
    pxu::bench::timePerUnit(
        state, static_cast<double>(n),
        [&] {
            std::size_t const before = heapInUse();
            pxChecksumInfoRec rec(&m.context);
            rec.setSaveDetails(true);
            for (double v : values) {
                rec.addItem(m.gain, v, Desc(2), "Gain");
            }
            pxChecksumInfoValue const value(rec);
            bytesPerItem = static_cast<double>(heapInUse() - before) / static_cast<double>(n);
            benchmark::DoNotOptimize(value.getValue());
        },
        [&] {
            pxChecksumRec rec;
            for (double v : values) {
                rec.addToChecksum(v);
            }
            benchmark::DoNotOptimize(rec.getValueAndReset());
        },
        "ns_per_item_saved", "ns_per_item_bare", "ratio_saved_to_bare");
    state.counters["heap_bytes_per_item"] = bytesPerItem;
}
BENCHMARK(BM_SavedDoubles)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// 10^6 values with random digests (a tenth of them unique, some with equal digests), built once,
// and their 16 value bytes as contiguous keys.
struct Values {
    std::vector<std::unique_ptr<pxChecksumInfoValue>> owned;
    std::vector<std::array<std::uint8_t, 16>> keys;
    SmallModel m;
    explicit Values(std::size_t n) {
        std::mt19937_64 rng(7);
        owned.reserve(n);
        keys.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            pxChecksumInfoRec rec(&m.context);
            rec.checksumRec().addToChecksum(static_cast<double>(rng() % (n - n / 16)));
            if (i % 10 == 0) {
                rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
            }
            owned.push_back(std::make_unique<pxChecksumInfoValue>(rec));
            std::array<std::uint8_t, 16> key;
            std::memcpy(key.data(), owned.back()->getValuePtr(), 16);
            keys.push_back(key);
        }
        // Digests are random, so both sequences start in random key order; the values stay in
        // the order they were made, as a caller holding them would keep them.
    }
};

Values& values1M() {
    static Values v(1000000);
    return v;
}

// Sorts pointers to the values with compare (as callers hold them) against sorting copies of
// keys with keyLess, timed in one run.
template <class Key, class KeyLess>
void sortValuesAgainstKeys(benchmark::State& state, std::vector<Key> const& keysOfValues,
                           KeyLess keyLess, char const* refName, char const* ratioName) {
    Values& v = values1M();
    std::vector<pxChecksumInfoValue const*> pointers;
    std::vector<Key> keys;
    pxu::bench::timePerUnit(
        state, static_cast<double>(v.owned.size()),
        [&] {
            pointers.clear();
            for (auto const& p : v.owned) {
                pointers.push_back(p.get());
            }
            std::sort(pointers.begin(), pointers.end(),
                      [](pxChecksumInfoValue const* a, pxChecksumInfoValue const* b) {
                          return a->compare(b) < 0;
                      });
            benchmark::DoNotOptimize(pointers.data());
        },
        [&] {
            keys = keysOfValues;
            std::sort(keys.begin(), keys.end(), keyLess);
            benchmark::DoNotOptimize(keys.data());
        },
        "ns_per_value_compare", refName, ratioName);
}

// Against std::sort over 16-byte keys with memcmp. ratio_compare_to_keys has the bound
// (at most 1.5).
void BM_SortValues(benchmark::State& state) {
    sortValuesAgainstKeys(
        state, values1M().keys,
        [](auto const& a, auto const& b) { return std::memcmp(a.data(), b.data(), 16) < 0; },
        "ns_per_key_memcmp", "ratio_compare_to_keys");
}
BENCHMARK(BM_SortValues)->Unit(benchmark::kMillisecond);

// The stricter reference: the same keys as pxChecksumValues ordered by pxChecksumValueOrder,
// the order compare starts with. What is left is the cost of reaching the values.
void BM_SortValuesAgainstWordKeys(benchmark::State& state) {
    std::vector<pxChecksumValue> words;
    for (auto const& p : values1M().owned) {
        words.push_back(p->getValue());
    }
    sortValuesAgainstKeys(
        state, words,
        [](pxChecksumValue const& a, pxChecksumValue const& b) {
            return pxChecksumValueOrder(a, b) < 0;
        },
        "ns_per_key_word_order", "ratio_compare_to_word_keys");
}
BENCHMARK(BM_SortValuesAgainstWordKeys)->Unit(benchmark::kMillisecond);

// Hashing every value against hashing the 16-byte keys with the same function.
void BM_HashValues(benchmark::State& state) {
    Values& v = values1M();
    pxu::bench::timePerUnit(
        state, static_cast<double>(v.owned.size()),
        [&] {
            unsigned int h = 0;
            for (auto const& p : v.owned) {
                h ^= p->hash(17);
            }
            benchmark::DoNotOptimize(h);
        },
        [&] {
            unsigned int h = 0;
            for (auto const& k : v.keys) {
                h ^= ut_hash_n_bytes(17, k.data(), 16);
            }
            benchmark::DoNotOptimize(h);
        },
        "ns_per_value_hash", "ns_per_key_hash", "ratio_hash_to_keys");
}
BENCHMARK(BM_HashValues)->Unit(benchmark::kMillisecond);

// A generated model of n items (model_generator.hpp); changes != 0 changes that many items.
std::string generatedModel(std::size_t n, std::size_t changes, std::size_t inserts = 0) {
    std::ostringstream out;
    pxu::bench::writeModel(out, {n, changes, 1, inserts});
    return out.str();
}

std::unique_ptr<pxu_model::ModelChecksum> buildText(std::string const& text, bool views) {
    pxu_model::BuildOptions options;
    options.views = views;
    return std::make_unique<pxu_model::ModelChecksum>(
        pxu_model::checksumModel(text, "generated.json", options));
}

// Reading and building a generated model: ns per item at 10^4, 10^5 and 10^6 items (flat
// figures: linear growth), against one parse of the same JSON text with nlohmann::json.
void BM_ModelChecksum(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::string const text = generatedModel(n, 0);
    pxu::bench::timePerUnit(
        state, static_cast<double>(n), [&] { benchmark::DoNotOptimize(buildText(text, false)); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text).size()); }, "ns_per_item_model",
        "ns_per_item_json_parse", "ratio_model_to_parse");
}
BENCHMARK(BM_ModelChecksum)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Building a generated model with the item keys a diff matches by, against building it
// without: what keying adds to each of the two builds of a diff.
void BM_ModelKeyed(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::string const text = generatedModel(n, 0);
    pxu_model::BuildOptions keys;
    keys.keys = true;
    pxu::bench::timePerUnit(
        state, static_cast<double>(n),
        [&] { benchmark::DoNotOptimize(pxu_model::checksumModel(text, "a.json", keys)); },
        [&] { benchmark::DoNotOptimize(buildText(text, false)); }, "ns_per_item_keyed",
        "ns_per_item_model", "ratio_keyed_to_model");
}
BENCHMARK(BM_ModelKeyed)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The diff of two generated models as pxu checksum --diff makes it (item keys, views made again
// for the items shown), against building one of them: differing in 5 items (second argument 0),
// in 2,000 scattered inserts (1) and in every item (2).
void BM_ModelDiff(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::int64_t const edits = state.range(1);
    std::string const a = generatedModel(n, 0);
    std::string const b = edits == 0   ? generatedModel(n, 5)
                          : edits == 1 ? generatedModel(n, 0, 2000)
                                       : generatedModel(n, n);
    pxu_model::BuildOptions keys;
    keys.keys = true;
    std::size_t entries = 0;
    pxu::bench::timePerUnit(
        state, static_cast<double>(n),
        [&] {
            pxu_model::ArrayValues arrays; // the second takes the first's array values
            pxu_model::BuildOptions keepA = keys;
            keepA.keepArrays = &arrays;
            pxu_model::BuildOptions reuseB = keys;
            reuseB.reuseArrays = &arrays;
            pxu_model::ModelChecksum const ma = pxu_model::checksumModel(a, "a.json", keepA);
            pxu_model::ModelChecksum const mb = pxu_model::checksumModel(b, "b.json", reuseB);
            std::vector<pxu_model::DiffEntry> const d =
                pxu_model::diffItems(ma.checksum.keys, mb.checksum.keys);
            std::vector<std::size_t> shown;
            for (pxu_model::DiffEntry const& e : d) {
                shown.push_back(e.a);
            }
            benchmark::DoNotOptimize(pxu_model::itemViews(ma, shown));
            entries = d.size();
        },
        [&] { benchmark::DoNotOptimize(buildText(a, false)); }, "ns_per_item_diff",
        "ns_per_item_model", "ratio_diff_to_model");
    state.counters["differing_items"] = static_cast<double>(entries);
}
BENCHMARK(BM_ModelDiff)
    ->Args({100000, 0})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({1000000, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    return pxu::bench::runBenchmarks(argc, argv);
}
