// Reuse blockers: levels and reason texts of the blocker types, and how a record adds them.
#include "px_utility/core_util/checksum_reuse_blocker.hpp"

#include "px_utility/core_util/array_helpers.hpp"
#include "px_utility/core_util/checksum_info.hpp"
#include "px_utility/core_util/udd_diagnostic_internal.hpp"

#include "fl/except.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/message_text.hpp"
#include "udd/udd_exception.hpp"

#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

struct BlockerInfo {
    char const* key; // null: no message
    pxReuseBlockerLevel level;
};

// Indexed by type value 0..30.
BlockerInfo const kBlockers[] = {
    {"MarkedFunction", PX_RB_LEVEL_1},
    {"HasParallelForEachSS", PX_RB_LEVEL_1},
    {"HasWideFcnCall", PX_RB_LEVEL_1},
    {"ForcedNonInline", PX_RB_LEVEL_1},
    {"CallerGroundBlock", PX_RB_LEVEL_1},
    {"HasUnsuppSFcn", PX_RB_LEVEL_1},
    {"MakesWideFcnCall", PX_RB_LEVEL_1},
    {"QuorilNonConformant", PX_RB_LEVEL_1},
    {"CallerNonInlineSFcn", PX_RB_LEVEL_1},
    {"StatePortCrossBoundary", PX_RB_LEVEL_0},
    {"AccelCallInEngine", PX_RB_LEVEL_0},
    {"DataStoreReadOrWrite", PX_RB_LEVEL_0},
    {"DebugDisableReuse", PX_RB_LEVEL_0},
    {"CollapsedSubExpr", PX_RB_LEVEL_0},
    {"ParamNotPooled", PX_RB_LEVEL_0},
    {nullptr, PX_RB_LEVEL_2},
    {nullptr, PX_RB_LEVEL_2},
    {nullptr, PX_RB_LEVEL_2},
    {"NonAddressableCanonicalOutput", PX_RB_LEVEL_1},
    {"NonAddressableCanonicalInput", PX_RB_LEVEL_1},
    {"NonAddressableCanonicalParameter", PX_RB_LEVEL_1},
    {nullptr, PX_RB_LEVEL_2},
    {"ContainsToFileBlock", PX_RB_LEVEL_0},
    {"ContainsFromFileBlock", PX_RB_LEVEL_0},
    {"CPPEModelBlockForceAutoSubsys", PX_RB_LEVEL_1},
    {"ReuseBlockerPlexaFunction", PX_RB_LEVEL_0},
    {"ReuseBlockerPlexaFunctionCaller", PX_RB_LEVEL_0},
    {"FcnCallSubsystemHasMaskPrm", PX_RB_LEVEL_0},
    {"ReusableCSC", PX_RB_LEVEL_0},
    {"NonReusableSubsysToRootOutportConnection", PX_RB_LEVEL_1},
    {"ContainsStateRWBlock", PX_RB_LEVEL_1},
};
static_assert(std::size(kBlockers) == 31);

BlockerInfo const* blockerInfo(pxReuseBlockerType type) {
    int const t = static_cast<int>(type);
    return t >= 0 && t < static_cast<int>(std::size(kBlockers)) ? &kBlockers[t] : nullptr;
}

// The host's unknown error, with text when it is not empty; null when memory is exhausted.
pxsvDiagnosticImpl* unknownError(char const* text) noexcept {
    try {
        return pxsvCreateDiagnostic(korva::services::UnknownError(),
                                    text == nullptr ? std::string() : std::string(text));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

// What the exception being handled becomes (call only inside a handler): a UDD exception its
// diagnostic (the exception is deleted), a host exception the diagnostic it carries, exhausted
// memory the out-of-memory diagnostic, any other exception the host's unknown error (with what()
// for a standard one). Never null; the caller ends it.
pxsvDiagnosticImpl* diagnosticOfCurrentException() noexcept {
    pxsvDiagnosticImpl* d = nullptr;
    try {
        throw;
    } catch (Exception* e) {
        // A UDD failure, thrown by pointer: the catcher owns it.
        return pxu::detail::diagnosticFromUDDException(std::unique_ptr<Exception>(e));
    } catch (fl::except::IException const& e) {
        d = pxsvCreateDiagnosticFromIException(e, true);
    } catch (std::bad_alloc const&) {
    } catch (std::exception const& e) {
        d = unknownError(e.what());
    } catch (...) {
        d = unknownError(nullptr);
    }
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

} // namespace

pxReuseBlockerLevel pxGetReuseBlockerLevel(pxReuseBlockerType type) {
    BlockerInfo const* info = blockerInfo(type);
    return info == nullptr ? PX_RB_LEVEL_3 : info->level;
}

char const* pxGetReuseBlockerKey(pxReuseBlockerType type) {
    BlockerInfo const* info = blockerInfo(type);
    return info == nullptr ? nullptr : info->key;
}

pxsvString pxGetReuseBlockerReason(pxReuseBlockerType type, pxsvString const& text) {
    char const* const key = pxGetReuseBlockerKey(type);
    if (key == nullptr) {
        return pxsvString();
    }
    std::vector<std::string> args;
    if (type == PX_RB_COLLAPSED_SUB_EXPR || type == PX_RB_PARAM_NOT_POOLED) {
        args.push_back(resource_core::msgArg(text.str()));
    }
    resource_core::BaseMsgID const id("px_utility", "reuseblocker", key, std::move(args));
    return pxsvGetMessageFromMessageIDAsUString(id, true);
}

// ---- pxChecksumInfoRec members

void pxChecksumInfoRec::addReuseBlocker(pxReuseBlockerType type, int identifier) {
    pxReuseBlockerLevel const level = pxGetReuseBlockerLevel(type);
    if (identifier != -1) {
        blockerIds_.push_back(identifier);
    }
    if (level == PX_RB_LEVEL_0 || level == PX_RB_LEVEL_1) {
        unique_ = true;
    }
    accumulator_.addToChecksum(static_cast<double>(type));
}

int pxChecksumInfoRec::createNewReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                                             pxsvString const& text) const {
    return context_->createNewReuseBlocker(block, type, text);
}

void pxChecksumInfoRec::addReuseBlocker(PXBlock const* block, pxReuseBlockerType type,
                                        pxsvString const& text) {
    if (printDetails_) {
        std::string const name = context_->getBlockName(block).get_converted_lcp_str();
        std::string const reason = pxGetReuseBlockerReason(type, text).get_converted_lcp_str();
        pxPrintf("<CSDBG> Adding reuse blocker for Block: %s Reason: %s \n", name.c_str(),
                 reason.c_str());
    }
    int const identifier = createNewReuseBlocker(block, type, text);
    addReuseBlocker(type, identifier);
    if (saveDetails_) {
        _saveDescriptionAndObject("ReuseBlocker", block);
        _saveValue(type, text);
    }
}

pxsvDiagnosticImpl* pxChecksumInfoRec::addReuseBlocker(PxFcnCallMgr::PxCallGraphNode* node,
                                                       PXBlock const* block,
                                                       pxReuseBlockerType type) {
    // This form reports every failure through its result: whatever the print, the context or
    // the block form throws becomes a diagnostic behind the one the context handed back (which
    // it may have stored before throwing), so neither is lost.
    pxsvDiagnosticImpl* diagnostic = nullptr;
    pxsvDiagnosticImpl* failure = nullptr;
    try {
        if (printDetails_) {
            std::string const nodeName =
                context_->getCallGraphNodeName(node).get_converted_lcp_str();
            std::string const blockName = context_->getBlockName(block).get_converted_lcp_str();
            pxPrintf("<CSDBG> Adding reuse blocker for CallGraph: %s Block: %s\n", nodeName.c_str(),
                     blockName.c_str());
        }
        bool handled = false;
        context_->handleCallGraphReuseBlocker(node, block, type, &diagnostic, handled);
        if (!handled) {
            addReuseBlocker(block, type, pxsvString());
        }
    } catch (...) {
        failure = diagnosticOfCurrentException();
    }
    return failure == nullptr ? diagnostic
                              : pxsvConcatenateDiagnosticsNoCheck(diagnostic, failure, true);
}
