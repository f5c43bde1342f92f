// Fuzzes the JSON model reader and the checksum builder: any input is read or refused with a
// ModelError; a model that reads builds (or names the item whose value does not evaluate), and
// building it twice, with and without details, gives the same checksum.
#include "fuzz_check.hpp"

#include "px_utility/model/model_file.hpp"

#include "fl/except.hpp"
#include "ut/ut_print.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using pxu_fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static ut::OutputSink const previous = ut::setOutputSink([](std::string_view) {});
    (void)previous;
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::unique_ptr<pxu_model::ModelFile> file;
    try {
        file = pxu_model::readModel(text, "fuzz.json");
    } catch (pxu_model::ModelError const& e) {
        check(std::string(e.what()).rfind("fuzz.json", 0) == 0);
        return 0;
    }
    try {
        pxu_model::ModelContext plainContext(file->model);
        pxu_model::BuiltChecksum const plain = pxu_model::buildChecksum(*file, plainContext, {});
        pxu_model::ModelContext detailContext(file->model);
        pxu_model::BuildOptions options;
        options.print = true;
        options.save = true;
        options.views = true;
        pxu_model::BuiltChecksum const detailed =
            pxu_model::buildChecksum(*file, detailContext, options);
        check(plain.value->getValue() == detailed.value->getValue());
        check(plain.value->isUnique() == detailed.value->isUnique());
        check(detailed.views.size() <= detailed.value->getDetailItems().size());
    } catch (pxu_model::ModelError const& e) {
        check(std::string(e.what()).rfind("fuzz.json: item ", 0) == 0);
    } catch (fl::except::IException const&) {
        // A host failure other than an evaluation (exhausted memory) passes to the caller.
    }
    return 0;
}
