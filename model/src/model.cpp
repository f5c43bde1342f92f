// Reference model: the checksum context over the in-memory model.
#include "px_utility/model/model.hpp"

#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"

namespace pxu_model {

std::wstring ModelContext::getBlockHandle(PXBlock const* block) const {
    return block->handle;
}

std::wstring ModelContext::getRelativeBlockPath(PXBlock const* block,
                                                std::wstring const& systemName) const {
    std::wstring const& path = block->path;
    // The slash test keeps to whole path parts: under "top/sub", "top/sub/Gain" gives "Gain",
    // while "top/sub2/Gain" stays whole. A path equal to systemName stays whole too, as does any
    // path when systemName is empty.
    if (!systemName.empty() && path.size() > systemName.size() &&
        path.compare(0, systemName.size(), systemName) == 0 && path[systemName.size()] == L'/') {
        return path.substr(systemName.size() + 1);
    }
    return path;
}

std::string ModelContext::getPortHandle(pxPort const* port) const {
    return port->handle;
}

std::string ModelContext::getCompiledBDHandle(PXCompBD const* compBD) const {
    return compBD->handle;
}

bool ModelContext::describePort(pxPort const* port, std::wstring const&, std::wstring& before,
                                std::wstring& after, int& number) const {
    before = port->before;
    after = port->after;
    // number is written only for an unnamed port that has one (-1 stands for none); otherwise the
    // caller's value stays, so it must be set before the call.
    if (!port->named && port->number != -1) {
        number = port->number;
    }
    return port->named;
}

pxsvString const& ModelContext::getBlockName(PXBlock const* block) const {
    // Converted from the id at the first request and kept in the block, even though the block is
    // passed as const. The reference returned is to the block's own name, so it is good only while
    // the block lives.
    if (block->name.empty()) {
        block->name = pxsvString(ConvertStdStringToUString(block->id, true).str());
    }
    return block->name;
}

pxsvString const& ModelContext::getCallGraphNodeName(PxFcnCallMgr::PxCallGraphNode* node) const {
    return node->name;
}

int ModelContext::createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                                        pxsvString const& text) const {
    if (!block->keepsBlockerRecords) {
        return -1;
    }
    // The id is the record's index in records_, so it is taken before the push: the first record
    // gets 0. A block that keeps no records gives -1, which is no index.
    int const id = static_cast<int>(records_.size());
    records_.push_back({id, block, type, text});
    return id;
}

void ModelContext::handleCallGraphReuseBlocker(PxFcnCallMgr::PxCallGraphNode* node, PXBlock const*,
                                               pxReuseBlockerType, pxsvDiagnosticImpl** diagnostic,
                                               bool& handled) const {
    // With an empty failWith, *diagnostic is left as the caller set it.
    if (!node->failWith.empty()) {
        *diagnostic =
            pxsvCreateDiagnosticFromIdAndMsg("pxu:model:CallGraphBlocker", node->failWith.c_str());
        // A null here would read as success, so a diagnostic that could not be created is replaced
        // by the out-of-memory one.
        if (*diagnostic == nullptr) {
            *diagnostic = pxsvCreateOutOfMemoryDiagnostic();
        }
    }
    // Set on the failing path as well, independently of the diagnostic.
    handled = node->handlesBlockers;
}

} // namespace pxu_model
