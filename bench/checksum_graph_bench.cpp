// Checksums of UDD object graphs of 10^4, 10^5 and 10^6 objects, a tree and a layered graph in
// which many paths reach the same objects: the time per object stays flat (the visited set is
// O(1) per object), against the MD5 of as many bytes as the fold feeds, in the same run.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"

#include "bench_support.hpp"

#include "udd/udd.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using Handle = std::unique_ptr<UDInterface>;

// Bench.Node: value (double), children (handle vector), both saved.
struct NodeClass {
    UDDatabaseClass cls{"Bench.Node"};
    UDPropInfo* value;
    UDPropInfo* children;
    NodeClass() {
        value = cls.addProperty(
            std::make_unique<UDPropInfoTemplate>("value", DoubleDataType::getType(), true));
        children = cls.addProperty(std::make_unique<UDPropInfoTemplate>(
            "children", UDInterfaceVectorType::getType(), true));
    }
};

NodeClass& nodeClass() {
    static NodeClass* const c = new NodeClass; // lives for the process, as classes do
    return *c;
}

// Sets object's children to handles of entries (the value takes its own handles).
void setChildren(UDInterface* object, std::vector<UDInterface*> const& entries) {
    Vector v;
    v.setSize(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        v.set(static_cast<int>(i), entries[i]);
    }
    object->setE(UDDatabaseClient::getInternalClient(), nodeClass().children, &v);
}

// count nodes; node k's value is k. The graph's nodes live while nodes holds their handles.
std::vector<Handle> makeNodes(std::size_t count) {
    std::vector<Handle> nodes;
    nodes.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        nodes.emplace_back(nodeClass().cls.createInstance());
        double const v = static_cast<double>(k);
        nodes.back()->setE(UDDatabaseClient::getInternalClient(), nodeClass().value, &v);
    }
    return nodes;
}

// A tree: node k's children are nodes 10k+1 .. 10k+10.
std::vector<Handle> makeTree(std::size_t count) {
    std::vector<Handle> nodes = makeNodes(count);
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<UDInterface*> children;
        for (std::size_t c = 10 * k + 1; c <= 10 * k + 10 && c < count; ++c) {
            children.push_back(nodes[c].get());
        }
        setChildren(nodes[k].get(), children);
    }
    return nodes;
}

// Layers of 10 nodes after a root: every node of a layer holds all 10 nodes of the next one, so
// 10^(layers) paths lead to the last layer and every object but the root is reached 10 times.
std::vector<Handle> makeLayers(std::size_t count) {
    std::vector<Handle> nodes = makeNodes(count);
    std::size_t const width = 10;
    for (std::size_t k = 0; k < count; ++k) {
        std::size_t const first = k == 0 ? 1 : ((k - 1) / width + 1) * width + 1;
        std::vector<UDInterface*> next;
        for (std::size_t c = first; c < first + width && c < count; ++c) {
            next.push_back(nodes[c].get());
        }
        setChildren(nodes[k].get(), next);
    }
    return nodes;
}

struct ByteCounter : pxu::ChecksumObserver {
    std::size_t bytes = 0;
    std::size_t objects = 0;
    void onItem(pxu::ChecksumItem const& item) override {
        bytes += item.size;
        // One "value" text per object folded.
        if (item.kind == pxu::ChecksumItemKind::kText && item.size == 5 &&
            std::string(item.text, 5) == "value") {
            ++objects;
        }
    }
};

void foldGraph(benchmark::State& state, std::vector<Handle> const& nodes) {
    UDInterface* const root = nodes.front().get();
    ByteCounter counted;
    pxChecksumRec probe;
    pxuAddToChecksumObserved(probe, root, PX_UDD_CHECKSUM_DEFAULT, counted);
    if (counted.objects != nodes.size()) {
        state.SkipWithError("not every object was folded once");
        return;
    }
    std::vector<unsigned char> const same(counted.bytes, 0x5A);
    auto fold = [&] {
        pxChecksumRec rec;
        rec.addToChecksum(root, PX_UDD_CHECKSUM_DEFAULT);
        benchmark::DoNotOptimize(rec.getValueAndReset());
    };
    auto md5 = [&] {
        pxChecksumRec rec;
        rec.addToChecksum(same.data(), same.size());
        benchmark::DoNotOptimize(rec.getValueAndReset());
    };
    pxu::bench::PairedTimes const t = pxu::bench::timeAgainst(state, fold, md5);
    double const objects =
        static_cast<double>(nodes.size()) * static_cast<double>(state.iterations());
    state.counters["ns_per_object"] = 1e9 * t.op / objects;
    state.counters["md5_ns_per_object"] = 1e9 * t.ref / objects;
    state.counters["ratio_fold_to_md5"] = t.ref > 0 ? t.op / t.ref : 0;
    state.counters["bytes_per_object"] =
        static_cast<double>(counted.bytes) / static_cast<double>(nodes.size());
}

void BM_FoldUddTree(benchmark::State& state) {
    std::vector<Handle> const nodes = makeTree(static_cast<std::size_t>(state.range(0)));
    foldGraph(state, nodes);
}
BENCHMARK(BM_FoldUddTree)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FoldUddSharedLayers(benchmark::State& state) {
    std::vector<Handle> const nodes = makeLayers(static_cast<std::size_t>(state.range(0)));
    foldGraph(state, nodes);
}
BENCHMARK(BM_FoldUddSharedLayers)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    pxu::bench::keepLargeBlocksInHeap();
    return pxu::bench::runBenchmarks(argc, argv);
}
