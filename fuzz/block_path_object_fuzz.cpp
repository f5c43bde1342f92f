// Fuzzes block path objects: parsing any text with and without a block diagram name, printing
// it back, comparing under each case mode, and keeping paths in both kinds of list.
#include "fuzz_check.hpp"

#include "px_utility/core_util/block_path_objects.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "support/wide_units.hpp"

#include "pxsv/diagnostic.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace bdcase = pxu::feature::bdcase;

using pxu_fuzz::check;

// Whether printing p and parsing the text again must give the same names: no name is empty
// and none starts with a slash (a slash written before another name's would read as one).
bool printsBackToItself(PXBlockPath const& p) {
    for (std::size_t i = 0; i < p.getNumBlockNames(); ++i) {
        pxsvString const& name = p.getBlockName(i);
        if (name.empty() || name.c_str()[0] == L'/') {
            return false;
        }
    }
    return true;
}

bool sameNames(PXBlockPath const& a, PXBlockPath const& b) {
    if (a.getNumBlockNames() != b.getNumBlockNames()) {
        return false;
    }
    for (std::size_t i = 0; i < a.getNumBlockNames(); ++i) {
        if (a.getBlockName(i) != b.getBlockName(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static bool const quiet = [] {
        pxsv::setWarningSink([](std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    std::wstring const text =
        pxu::testing::widened(std::string_view(reinterpret_cast<char const*>(data), size));
    pxsvString const hostText(text);
    PXBlockPathCopyList copies;
    PXBlockPathReferenceList references;
    for (bool includes : {true, false}) {
        PXBlockPath const p(hostText, includes);
        check(p.includesBlockDiagramName() == includes);
        std::size_t units = p.getBlockDiagramName().length();
        check(p.getBlockDiagramName().str().find(L'/') == std::wstring::npos);
        for (std::size_t i = 0; i < p.getNumBlockNames(); ++i) {
            std::wstring const name = p.getBlockName(i).str();
            check(name.find(L'\r') == std::wstring::npos);
            units += name.size();
        }
        check(units <= text.size());
        std::wstring const printed = p.getFullPath(includes);
        if (text.find(L'\r') == std::wstring::npos && printsBackToItself(p)) {
            PXBlockPath const again(pxsvString(printed), includes);
            check(again.getBlockDiagramName() == p.getBlockDiagramName());
            check(sameNames(again, p));
        }
        for (bdcase::flag mode : {bdcase::flag::off, bdcase::flag::warn, bdcase::flag::on}) {
            bdcase::FeatureFlagScopeGuard const guard(mode);
            check(p.isEqual(p));
            check(p.isSameBlockDiagram(p) == includes);
            PXBlockPath const copy(p);
            check(copy.isEqual(p) && p.isEqual(copy));
        }
        copies.addBlockPath(p);
        references.addBlockPath(p);
        check(copies.contains(p) && references.contains(p));
        PXBlockPathCopyList const fromReferences(&references);
        check(fromReferences.getNumPaths() == references.getNumPaths());
        references = PXBlockPathReferenceList();
    }
    return 0;
}
