/// Reference model: a plain in-memory model and the checksum context over it.
/// @file
#pragma once

#include "px_utility/core_util/checksum_info.hpp"

#include "pxsv/ustring.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

/// The model's objects. The detail record sees only their pointers; the context below turns
/// them into text. Objects live in their Model (stable addresses) until it is destroyed.
class PXBlock {
public:
    std::string id;      ///< the model file's name for it
    std::wstring handle; ///< getBlockHandle
    std::wstring path;   ///< full path; the relative path drops the system name and a '/'
    /// getBlockName; when left empty, the id (interned on the first getBlockName: a model of many
    /// blocks interns only the names that are printed).
    mutable pxsvString name;
    bool keepsBlockerRecords = true; ///< false: createNewReuseBlocker gives -1
};

class pxPort {
public:
    std::string id;
    std::string handle;  ///< getPortHandle
    std::wstring before; ///< describePort texts
    std::wstring after;
    bool named = true; ///< describePort's answer
    int number = -1;   ///< set by describePort when not named
};

class PXCompBD {
public:
    std::string id;
    std::string handle; ///< getCompiledBDHandle
};

namespace PxFcnCallMgr {
class PxCallGraphNode {
public:
    std::string id;
    pxsvString name;
    bool handlesBlockers = false; ///< handleCallGraphReuseBlocker sets the handled flag
    std::string failWith;         ///< non-empty: the context answers with a diagnostic of this text
};
} // namespace PxFcnCallMgr

namespace pxu_model {

/// Holds the objects of one model; addresses stay valid while it lives.
struct Model {
    std::deque<PXBlock> blocks;
    std::deque<pxPort> ports;
    std::deque<PXCompBD> compiledDiagrams;
    std::deque<PxFcnCallMgr::PxCallGraphNode> callGraphNodes;
};

/// One blocker record the context created.
struct BlockerRecord {
    int id;
    PXBlock const* block;
    pxReuseBlockerType type;
    pxsvString text;
};

/// The application's context over a Model (not owned; must outlive the context). Identifiers
/// count up from 0 in creation order.
class ModelContext final : public pxChecksumInfoContext {
public:
    explicit ModelContext(Model const& model) : model_(&model) {}

    std::wstring getBlockHandle(PXBlock const* block) const override;
    /// The block's path without the leading "systemName/" when it has it; else the whole path.
    std::wstring getRelativeBlockPath(PXBlock const* block,
                                      std::wstring const& systemName) const override;
    std::string getPortHandle(pxPort const* port) const override;
    std::string getCompiledBDHandle(PXCompBD const* compBD) const override;
    bool describePort(pxPort const* port, std::wstring const& systemName, std::wstring& before,
                      std::wstring& after, int& number) const override;
    pxsvString const& getBlockName(PXBlock const* block) const override;
    pxsvString const& getCallGraphNodeName(PxFcnCallMgr::PxCallGraphNode* node) const override;
    int createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                              pxsvString const& text) const override;
    void handleCallGraphReuseBlocker(PxFcnCallMgr::PxCallGraphNode* node, PXBlock const* block,
                                     pxReuseBlockerType type, pxsvDiagnosticImpl** diagnostic,
                                     bool& handled) const override;

    /// The blocker records made so far, in creation order.
    std::vector<BlockerRecord> const& blockerRecords() const noexcept { return records_; }
    Model const& model() const noexcept { return *model_; }

private:
    Model const* model_;
    mutable std::vector<BlockerRecord> records_;
};

} // namespace pxu_model
