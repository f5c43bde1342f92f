// Checksum accumulator throughput against OpenSSL's MD5 in the same run, and the cost of
// feeding a million doubles one at a time against feeding their bytes as one block.
#include "px_utility/core_util/checksum.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

std::vector<unsigned char> randomBytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t const r = rng();
        std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, n - i));
    }
    return bytes;
}

pxChecksumValue pxDigest(unsigned char const* data, std::size_t n) {
    pxChecksumRec rec;
    rec.addToChecksum(data, n);
    return rec.getValueAndReset();
}

// OpenSSL's digest laid out as a pxChecksumValue (bytes 4i..4i+3 little-endian in word i).
pxChecksumValue opensslDigest(EVP_MD_CTX* ctx, unsigned char const* data, std::size_t n) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    EVP_DigestUpdate(ctx, data, n);
    EVP_DigestFinal_ex(ctx, md, &len);
    pxChecksumValue v;
    for (int i = 0; i < 16; ++i) {
        v.word[i / 4] |= static_cast<std::uint32_t>(md[i]) << (8 * (i % 4));
    }
    return v;
}

// Bulk digest of one block: each iteration digests it with both implementations (alternating
// which goes first), so the ratio compares the two under the same conditions.
void BM_Md5Bulk(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> const data = randomBytes(n);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (pxDigest(data.data(), n) != opensslDigest(ctx.get(), data.data(), n)) {
        state.SkipWithError("digests differ");
        return;
    }
    pxu::bench::PairedTimes const t = pxu::bench::timeAgainst(
        state, [&] { benchmark::DoNotOptimize(pxDigest(data.data(), n)); },
        [&] { benchmark::DoNotOptimize(opensslDigest(ctx.get(), data.data(), n)); });
    double const total = static_cast<double>(n) * static_cast<double>(state.iterations());
    state.counters["px_Bps"] = total / t.op;
    state.counters["openssl_Bps"] = total / t.ref;
    state.counters["ratio_px_to_openssl"] = t.ref / t.op; // >= 0.97 wanted
}
BENCHMARK(BM_Md5Bulk)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million doubles through addToChecksum(double) one by one, against the same 8 MB as one
// raw-bytes feed.
void BM_DoublesOneByOne(benchmark::State& state) {
    std::size_t const count = 1000000;
    std::vector<double> values(count);
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (double& v : values) {
        v = dist(rng);
    }
    auto oneByOne = [&] {
        pxChecksumRec rec;
        for (double v : values) {
            rec.addToChecksum(v);
        }
        return pxChecksumValue(rec.getValueAndReset());
    };
    auto block = [&] {
        pxChecksumRec rec;
        rec.addToChecksum(values.data(), values.size() * sizeof(double));
        return pxChecksumValue(rec.getValueAndReset());
    };
    if (oneByOne() != block()) {
        state.SkipWithError("digests differ");
        return;
    }
    pxu::bench::PairedTimes const t = pxu::bench::timeAgainst(
        state, [&] { benchmark::DoNotOptimize(oneByOne()); },
        [&] { benchmark::DoNotOptimize(block()); });
    double const total = 8.0 * static_cast<double>(count) * static_cast<double>(state.iterations());
    state.counters["one_by_one_Bps"] = total / t.op;
    state.counters["block_Bps"] = total / t.ref;
    state.counters["ratio_one_by_one_to_block"] = t.op / t.ref; // <= 1.3 wanted
}
BENCHMARK(BM_DoublesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
