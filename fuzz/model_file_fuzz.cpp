// Fuzzes the streaming JSON model reader and the checksum builder: any input is built or refused
// with a ModelError naming the file; building it with and without details gives the same
// checksum, building it with the array values of a first build gives the same checksum and keys,
// and the item views made again from the kept text are the views built with it.
#include "fuzz_check.hpp"

#include "px_utility/model/array_values.hpp"
#include "px_utility/model/model_file.hpp"

#include "fl/except.hpp"
#include "ut/ut_print.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using pxu_fuzz::check;

namespace {
// An expression may ask for any size; with printing on, the default bound's largest arrays make
// debug text beyond the fuzzer's memory limit.
constexpr std::size_t kMaxElements = std::size_t{1} << 16;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static ut::OutputSink const previous = ut::setOutputSink([](std::string_view) {});
    (void)previous;
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    try {
        pxu_model::ArrayValues arrays;
        pxu_model::BuildOptions keep;
        keep.maxElements = kMaxElements;
        keep.keepArrays = &arrays;
        pxu_model::ModelChecksum const plain = pxu_model::checksumModel(text, "fuzz.json", keep);
        pxu_model::BuildOptions options;
        options.maxElements = kMaxElements;
        options.print = true;
        options.save = true;
        options.views = true;
        options.keys = true;
        pxu_model::ModelChecksum const detailed =
            pxu_model::checksumModel(text, "fuzz.json", options);
        check(plain.checksum.value->getValue() == detailed.checksum.value->getValue());
        check(plain.checksum.value->isUnique() == detailed.checksum.value->isUnique());
        check(detailed.checksum.views.size() <= detailed.checksum.value->getDetailItems().size());
        // The views made again from the kept text are the views built with the model.
        std::vector<pxu_model::ItemView> const& views = detailed.checksum.views;
        check(detailed.checksum.keys.size() == views.size());
        std::vector<std::size_t> positions(views.size());
        for (std::size_t i = 0; i < positions.size(); ++i) {
            positions[i] = i;
        }
        // Built again with the array values the plain build kept: the same checksum and keys.
        pxu_model::BuildOptions reuse;
        reuse.maxElements = kMaxElements;
        reuse.keys = true;
        reuse.reuseArrays = &arrays;
        pxu_model::ModelChecksum const reused = pxu_model::checksumModel(text, "fuzz.json", reuse);
        check(reused.checksum.value->getValue() == detailed.checksum.value->getValue());
        check(reused.checksum.value->isUnique() == detailed.checksum.value->isUnique());
        check(reused.checksum.keys.size() == detailed.checksum.keys.size());
        for (std::size_t i = 0; i < reused.checksum.keys.size(); ++i) {
            pxu_model::ItemKey const& x = reused.checksum.keys[i];
            pxu_model::ItemKey const& y = detailed.checksum.keys[i];
            check(x.key == y.key && x.digest == y.digest && x.size == y.size);
        }
        std::vector<pxu_model::ItemView> const again = pxu_model::itemViews(detailed, positions);
        check(again.size() == views.size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            check(again[i].description == views[i].description &&
                  again[i].object == views[i].object && again[i].value == views[i].value &&
                  again[i].digest == views[i].digest);
        }
    } catch (pxu_model::ModelError const& e) {
        check(std::string(e.what()).rfind("fuzz.json", 0) == 0);
    } catch (fl::except::IException const&) {
        // A host failure other than an evaluation (exhausted memory) passes to the caller.
    }
    return 0;
}
