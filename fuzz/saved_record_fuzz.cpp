// Fuzzes the strict reader of a build's saved record (pxu checksum --model --json): any input is
// read or refused with a ModelError naming the file; one read gives a view per key, each view's
// head the bytes the record says it holds, and the detection never takes a model file for one.
#include "fuzz_check.hpp"

#include "px_utility/model/item_source.hpp"

#include "fl/except.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

using pxu_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    bool const looksSaved = pxu_model::isSavedRecord(text);
    pxu_model::BuildOptions options;
    options.maxElements = std::size_t{1} << 16; // an expression may ask for any size
    try {
        pxu_model::SavedRecord const record =
            pxu_model::readSavedRecord(text, "fuzz.json", options);
        std::vector<std::size_t> positions(record.keys().size());
        std::iota(positions.begin(), positions.end(), std::size_t{0});
        std::vector<pxu_model::ItemView> const views = record.views(positions);
        check(views.size() == record.keys().size());
        for (std::size_t i = 0; i < views.size(); ++i) {
            check(views[i].size == record.keys()[i].size);
            check(views[i].head.size() ==
                  std::min<std::uint64_t>(views[i].size, pxu_model::kHeadBytes));
            check(views[i].arrayValue == nullptr || views[i].arrayShape.empty());
        }
        // A record read whole has its record-only root members, so detection names it a
        // record (their names unescaped, as the reader reads them), and a record's members
        // alone, so the model reader names it one too.
        check(looksSaved);
        check(pxu_model::hasSavedRecordMembers(text));
    } catch (pxu_model::ModelError const& e) {
        check(std::string(e.what()).rfind("fuzz.json", 0) == 0);
    } catch (fl::except::IException const&) {
        // A host failure other than an evaluation (exhausted memory) passes to the caller.
    }
    return 0;
}
