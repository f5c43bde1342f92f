// Reference model internals: one checksum item as the reader hands it to the builder.
#pragma once

#include "px_utility/model/model.hpp"

#include "px_utility/core_util/checksum_info.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pxu_model {

// One argument of a description: a text for %s, an integer for %d.
struct DescriptionArg {
    bool isText = false;
    std::string text;
    int number = 0;
};

// One entry of "items". The reader fills one per nesting level and reuses it for the next item
// (clear keeps the capacity of its texts), so nothing of an item outlives its feeding.
struct ItemSpec {
    enum Kind { kDouble, kText, kWideText, kBytes, kArray, kChecksum, kBlocker, kCallGraphBlocker };
    Kind kind = kDouble;
    int description = 0;
    std::vector<DescriptionArg> args;
    // The object (exactly one is set), or for blockers the block.
    PXBlock const* block = nullptr;
    pxPort const* port = nullptr;
    PXCompBD const* compBD = nullptr;
    PxFcnCallMgr::PxCallGraphNode* node = nullptr;
    std::string_view objectId; // the id the item names (blockers: the block's), while it is fed
    std::size_t offset = 0;    // where the item's text starts
    double number = 0;
    std::string text;  // kText; kArray: the host expression
    std::wstring wide; // kWideText; blockers: the blocker's text
    std::vector<unsigned char> bytes;
    std::unique_ptr<pxChecksumInfoValue> nested; // kChecksum: the nested checksum, built
    pxReuseBlockerType blockerType = PX_RB_MARKED_FUNCTION;

    void clear() {
        kind = kDouble;
        description = 0;
        args.clear();
        block = nullptr;
        port = nullptr;
        compBD = nullptr;
        node = nullptr;
        objectId = {};
        offset = 0;
        number = 0;
        text.clear();
        wide.clear();
        bytes.clear();
        nested.reset();
        blockerType = PX_RB_MARKED_FUNCTION;
    }
};

} // namespace pxu_model
