// Checksum accumulator throughput against OpenSSL's MD5 and against this core's serial limit in
// the same run, and the cost of feeding a million small items (doubles, short texts, short byte
// ranges) one at a time against feeding their bytes as one block.
#include "px_utility/core_util/checksum.hpp"

#include "bench_support.hpp"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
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
    state.counters["ratio_px_to_openssl"] = t.ref / t.op; // bound: bench/bounds.tsv
}
BENCHMARK(BM_Md5Bulk)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The serial limit of MD5 on this core: every one of a block's 64 steps waits for the step
// before it, through 5 (rounds 1 and 4) or 4 (rounds 2 and 3) single-cycle operations, so no
// implementation transforms 64 bytes in fewer than 16 x (5 + 4 + 4 + 5) = 288 cycles. The
// reference runs exactly such a chain: 288 dependent additions per 64 bytes (one of them adds
// the block's first word, so the data is read as the digest reads it).
constexpr int kSerialStepsPerBlock = 16 * (5 + 4 + 4 + 5);

std::uint32_t serialChain(unsigned char const* data, std::size_t blocks) {
    std::uint32_t x = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint32_t word;
        std::memcpy(&word, data + 64 * b, sizeof word);
        x += word;
        // The empty statement keeps x in a register between additions, so the compiler can
        // neither merge nor reorder them: one cycle each.
#pragma GCC unroll 16
        for (int i = 1; i < kSerialStepsPerBlock; ++i) {
            x += 0x9e3779b9u;
            __asm__ volatile("" : "+r"(x));
        }
    }
    return x;
}

void BM_Md5AgainstSerialLimit(benchmark::State& state) {
    std::size_t const n = static_cast<std::size_t>(state.range(0));
    std::vector<unsigned char> const data = randomBytes(n);
    pxu::bench::timePerUnit(
        state, static_cast<double>(n), [&] { benchmark::DoNotOptimize(pxDigest(data.data(), n)); },
        [&] { benchmark::DoNotOptimize(serialChain(data.data(), n / 64)); }, "md5_ns_per_byte",
        "limit_ns_per_byte", "ratio_md5_to_serial_limit");
}
BENCHMARK(BM_Md5AgainstSerialLimit)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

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
    state.counters["ratio_one_by_one_to_block"] = t.op / t.ref; // bound: bench/bounds.tsv
}
BENCHMARK(BM_DoublesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

// A million short texts, 1 to 20 bytes (10.5 on average), zero-terminated one after another in
// one buffer; starts[i] is where text i begins.
struct ShortTexts {
    std::string buffer;
    std::vector<std::size_t> starts;
    std::string joined; // the texts without their terminators: the one-block reference

    ShortTexts() {
        std::mt19937_64 rng(3);
        std::uniform_int_distribution<int> length(1, 20);
        std::uniform_int_distribution<int> letter('a', 'z');
        for (int i = 0; i < 1000000; ++i) {
            starts.push_back(buffer.size());
            for (int k = length(rng); k > 0; --k) {
                char const c = static_cast<char>(letter(rng));
                buffer.push_back(c);
                joined.push_back(c);
            }
            buffer.push_back('\0');
        }
    }
};

// Feeds every text one by one through feed(rec, text, length) against the same bytes as one
// block; ratio_one_by_one_to_block is the pair's ratio.
template <class Feed> void shortTextsAgainstBlock(benchmark::State& state, Feed feed) {
    static ShortTexts const texts;
    auto oneByOne = [&] {
        pxChecksumRec rec;
        std::size_t const count = texts.starts.size();
        for (std::size_t i = 0; i < count; ++i) {
            std::size_t const end = i + 1 < count ? texts.starts[i + 1] : texts.buffer.size();
            feed(rec, texts.buffer.data() + texts.starts[i], end - texts.starts[i] - 1);
        }
        return pxChecksumValue(rec.getValueAndReset());
    };
    auto block = [&] {
        pxChecksumRec rec;
        rec.addToChecksum(texts.joined.data(), texts.joined.size());
        return pxChecksumValue(rec.getValueAndReset());
    };
    if (oneByOne() != block()) {
        state.SkipWithError("digests differ");
        return;
    }
    pxu::bench::timePerUnit(
        state, static_cast<double>(texts.starts.size()),
        [&] { benchmark::DoNotOptimize(oneByOne()); }, [&] { benchmark::DoNotOptimize(block()); },
        "one_by_one_ns_per_item", "block_ns_per_item", "ratio_one_by_one_to_block");
}

// Through addToChecksum(char const*): each text's length is found by the feed.
void BM_ShortTextsOneByOne(benchmark::State& state) {
    shortTextsAgainstBlock(
        state, [](pxChecksumRec& rec, char const* text, std::size_t) { rec.addToChecksum(text); });
}
BENCHMARK(BM_ShortTextsOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

// Through addToChecksum(void const*, std::size_t): the caller knows each length.
void BM_ShortRangesOneByOne(benchmark::State& state) {
    shortTextsAgainstBlock(state, [](pxChecksumRec& rec, char const* text, std::size_t length) {
        rec.addToChecksum(text, length);
    });
}
BENCHMARK(BM_ShortRangesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
