// Block path text throughput at 1 KiB to 64 MiB: decoding (unescaping, model levels), normal
// paths and escaping, each against a plain one-pass loop that writes the same output (checked
// equal first) or, for the host-command text, a memchr scan of the same input, in the same run.
// The time per input character (ns_per_char) and the ratio to the reference stay flat across
// sizes when the operation is linear.
#include "px_utility/core_util/block_path_util.hpp"

#include "bench_support.hpp"
#include "support/block_path_model.hpp"
#include "support/block_path_peer.hpp"
#include "support/wide_units.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/ut_deleter.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>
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

// Times the operation against the reference (a plain loop, ratio_op_to_loop, or the scan of
// the same input, pxu::bench::scanOf, ratio_op_to_scan) and reports the time per character and
// the ratio.
template <class Op, class Ref>
void measure(benchmark::State& state, std::size_t chars, Op&& op, Ref&& ref,
             char const* ratioName) {
    pxu::bench::PairedTimes const t =
        pxu::bench::timeAgainst(state, std::forward<Op>(op), std::forward<Ref>(ref));
    double const total = static_cast<double>(chars) * static_cast<double>(state.iterations());
    state.counters["ns_per_char"] = 1e9 * t.op / total;
    state.counters["ref_ns_per_char"] = 1e9 * t.ref / total;
    state.counters[ratioName] = t.op / t.ref;
    state.SetBytesProcessed(static_cast<std::int64_t>(total));
}

// The plain loops: each writes the operation's output in one pass into a block as large as it
// can get (the input's size, twice that for escaping), as the operation writes into a host block.
using Buffer = std::unique_ptr<char[]>;

Buffer plainUnescape(std::string_view in) {
    Buffer out(new char[in.size() + 1]);
    char* w = out.get();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '~' && ++i == in.size()) {
            break;
        }
        *w++ = in[i];
    }
    *w = '\0';
    return out;
}

Buffer plainEscape(std::string_view in) {
    Buffer out(new char[2 * in.size() + 1]);
    char* w = out.get();
    for (char c : in) {
        if (c == '@' || c == '|' || c == '~') {
            *w++ = '~';
        }
        *w++ = c;
    }
    *w = '\0';
    return out;
}

Buffer plainNormal(std::string_view in) {
    Buffer out(new char[in.size() + 1]);
    char* w = out.get();
    std::size_t i = 0;
    for (bool first = true;; first = false) {
        if (!first) {
            *w++ = '/';
        }
        for (; i < in.size() && in[i] != '@' && in[i] != '|'; ++i) {
            if (in[i] == '~' && ++i == in.size()) {
                break;
            }
            *w++ = in[i];
        }
        if (i >= in.size()) {
            break;
        }
        for (++i; i < in.size() && in[i] != '/'; ++i) {
            i += in[i] == '\\' ? 1 : 0;
        }
        if (i + 1 >= in.size()) {
            break;
        }
        ++i;
    }
    *w = '\0';
    return out;
}

// Whether the operation's host text equals the loop's (and the models'), else skips the run.
bool sameOutput(benchmark::State& state, char const* op, Buffer const& loop,
                std::string const& model) {
    if (op == nullptr || std::string_view(op) != loop.get() || model != loop.get()) {
        state.SkipWithError("the operation and the plain loop differ");
        return false;
    }
    return true;
}

// Unescaping into a host text (createDecodedString, narrow).
void BM_Unescape(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    auto const op = [&] {
        char* out = nullptr;
        benchmark::DoNotOptimize(Peer::createDecodedString(text.c_str(), &out));
        return Narrow(out);
    };
    if (!sameOutput(state, op().get(), plainUnescape(text),
                    pxu::testing::unescapedModel<char>(text))) {
        return;
    }
    measure(
        state, text.size(), [&] { benchmark::DoNotOptimize(op().get()); },
        [&] { benchmark::DoNotOptimize(plainUnescape(text).get()); }, "ratio_op_to_loop");
}

// Splitting into one full block path per model level (decodeBlockPath, wide), against a loop
// that builds the same list: per level the unescaped first part (with "@" kept where a level
// continues after it) as one host text.
void plainLevels(std::wstring_view in, pxu::FullBlkPathToTopMdl& out) {
    std::wstring acc;
    for (std::size_t i = 0; i <= in.size(); ++i) {
        if (i == in.size() || in[i] == L'|') {
            out.paths.emplace_back(acc);
            acc.clear();
            continue;
        }
        if (in[i] == L'~' && ++i == in.size()) {
            out.paths.emplace_back(acc);
            break;
        }
        acc.push_back(in[i]);
    }
}

void BM_DecodeLevels(benchmark::State& state) {
    std::wstring const text = widened(encodedText(static_cast<std::size_t>(state.range(0))));
    pxu::FullBlkPathToTopMdl levels;
    BlockPathUtil::decodeBlockPath(text, levels);
    pxu::FullBlkPathToTopMdl loop;
    plainLevels(text, loop);
    if (levels.paths != loop.paths) {
        state.SkipWithError("the operation and the plain loop differ");
        return;
    }
    measure(
        state, text.size(),
        [&] {
            pxu::FullBlkPathToTopMdl out;
            BlockPathUtil::decodeBlockPath(text, out);
            benchmark::DoNotOptimize(out.paths.data());
        },
        [&] {
            pxu::FullBlkPathToTopMdl out;
            plainLevels(text, out);
            benchmark::DoNotOptimize(out.paths.data());
        },
        "ratio_op_to_loop");
}

// One plain path from an encoded path with a model level every 19 characters (narrow).
void BM_NormalNarrow(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    auto const op = [&] {
        char* out = nullptr;
        benchmark::DoNotOptimize(BlockPathUtil::encodedToNormalPath(text.c_str(), &out));
        return Narrow(out);
    };
    if (!sameOutput(state, op().get(), plainNormal(text),
                    pxu::testing::normalPathModel<char>(text, false))) {
        return;
    }
    measure(
        state, text.size(), [&] { benchmark::DoNotOptimize(op().get()); },
        [&] { benchmark::DoNotOptimize(plainNormal(text).get()); }, "ratio_op_to_loop");
}

// The same through pxsvString (the result is interned by the host), against the plain loop
// and the interning of its result.
void BM_NormalPxsv(benchmark::State& state) {
    pxsvString const text(widened(encodedText(static_cast<std::size_t>(state.range(0)))));
    std::string const narrow = encodedText(static_cast<std::size_t>(state.range(0)));
    auto const loop = [&] {
        Buffer const plain = plainNormal(narrow); // no empty parts in this input
        return pxsvString(widened(plain.get()));
    };
    pxsvString check;
    BlockPathUtil::encodedToNormalPath(text, check);
    if (check.str() != loop().str()) {
        state.SkipWithError("the operation and the plain loop differ");
        return;
    }
    measure(
        state, text.length(),
        [&] {
            pxsvString out;
            benchmark::DoNotOptimize(BlockPathUtil::encodedToNormalPath(text, out));
            benchmark::DoNotOptimize(out.c_str());
        },
        [&] { benchmark::DoNotOptimize(loop().c_str()); }, "ratio_op_to_loop");
}

// Escaping: the text as the first part of an encoded path (encodePath, narrow).
void BM_EscapeEncode(benchmark::State& state) {
    std::string const text = encodedText(static_cast<std::size_t>(state.range(0)));
    auto const op = [&] {
        char* out = nullptr;
        benchmark::DoNotOptimize(BlockPathUtil::encodePath(text.c_str(), nullptr, nullptr, &out,
                                                           BlockPathUtil::BarSeparator));
        return Narrow(out);
    };
    if (!sameOutput(state, op().get(), plainEscape(text), pxu::testing::escapedModel(text))) {
        return;
    }
    measure(
        state, text.size(), [&] { benchmark::DoNotOptimize(op().get()); },
        [&] { benchmark::DoNotOptimize(plainEscape(text).get()); }, "ratio_op_to_loop");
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
        scanOf(text), "ratio_op_to_scan");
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
