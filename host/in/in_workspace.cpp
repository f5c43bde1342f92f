// in workspaces: variables held as shared-data copies in per-workspace maps.
#include "in/in_workspace.hpp"

#include "fl/except.hpp"
#include "pxsv/host_error_internal.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx_names.hpp"

#include <map>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

// A workspace is a host block (so injected allocation failures reach its creation) holding
// its name and its variables. uses counts the CurrentWorkspace guards that make it current or
// will restore it; permanent marks the base and global workspaces.
struct inWorkSpace_tag {
    explicit inWorkSpace_tag(std::string const& n, bool p) : name(n), permanent(p) {}
    // The map holds raw pointers and would not destroy the arrays itself. Passing this, which is
    // never null, keeps clearWorkspace from falling back to the current workspace.
    ~inWorkSpace_tag() { in::clearWorkspace(this); }
    inWorkSpace_tag(inWorkSpace_tag const&) = delete;
    inWorkSpace_tag& operator=(inWorkSpace_tag const&) = delete;

    std::string name;
    // The transparent std::less<> lets find take a string_view, so a lookup builds no std::string
    // and cannot run out of memory, which the functions that promise not to throw rely on.
    std::map<std::string, vxArray*, std::less<>> variables;
    std::size_t uses = 0;
    bool permanent;
};

namespace {

std::size_t gLiveWorkspaces = 0;
inWorkSpace_tag* gCurrent = nullptr; // null: the base workspace

// Builds the workspace in a utMalloc block, so it must end through freeWorkspace and not through
// delete. The live count rises only after the constructor has succeeded; if that throws, the block
// is freed first.
inWorkSpace_tag* newWorkspace(std::string const& name, bool permanent) {
    void* block = utMalloc(sizeof(inWorkSpace_tag));
    if (block == nullptr) {
        throw fl::except::bad_alloc();
    }
    try {
        auto* ws = new (block) inWorkSpace_tag(name, permanent);
        ++gLiveWorkspaces;
        return ws;
    } catch (std::bad_alloc const&) {
        utFree(block);
        throw fl::except::bad_alloc();
    }
}

void freeWorkspace(inWorkSpace_tag* ws) noexcept {
    ws->~inWorkSpace_tag();
    utFree(ws);
    --gLiveWorkspaces;
}

// A null argument means the current workspace. This can create the base workspace on first use and
// so can throw, which is why the non-throwing callers wrap it in a try block.
inWorkSpace_tag* resolve(inWorkSpace_tag* ws) {
    return ws != nullptr ? ws : inGetCurrentWorkspace();
}

inWorkSpace_tag const* resolve(inWorkSpace_tag const* ws) {
    return ws != nullptr ? ws : inGetCurrentWorkspace();
}

// Both arguments are checked and the copy is made before the map is touched, so a failure leaves
// the old value in place. The text fn names the calling function in the error message.
void assign(inWorkSpace_tag* ws, vxArray const* value, char const* name, char const* fn) {
    if (name == nullptr || !vxIsValidKvName(name)) {
        pxsv::detail::throwHostError(korva::in::InvalidVariableName(name != nullptr ? name : ""));
    }
    if (value == nullptr) {
        pxsv::detail::throwHostError(korva::vx::InvalidArgument(fn, "the value is null"));
    }
    vxArray* copy = vxCreateSharedCopyNotOnArrayList(value);
    if (copy == nullptr) {
        throw fl::except::bad_alloc();
    }
    // The mark keeps slotValue from moving the record itself into a cell or field.
    vxSetArrayKind(copy, vxKindVariable);
    auto it = ws->variables.find(std::string_view(name));
    if (it != ws->variables.end()) {
        // The new record is in place before the old one is destroyed. Since the copy was made
        // earlier still, assigning a variable's own record back to it works.
        vxArray* old = std::exchange(it->second, copy);
        vxDestroyArray(old);
        return;
    }
    try {
        ws->variables.emplace(name, copy);
    } catch (std::bad_alloc const&) {
        // The map did not take the copy, so it has to be destroyed here.
        vxDestroyArray(copy);
        throw fl::except::bad_alloc();
    }
}

} // namespace

inWorkSpace_tag* inGetBaseWorkspace() {
    // If creation throws, the static stays uninitialized and the next call tries again.
    static inWorkSpace_tag* const base = newWorkspace("base", true);
    return base;
}

inWorkSpace_tag* inGetGlobalWorkspace() {
    static inWorkSpace_tag* const global = newWorkspace("global", true);
    return global;
}

inWorkSpace_tag* inGetCurrentWorkspace() {
    return gCurrent != nullptr ? gCurrent : inGetBaseWorkspace();
}

boost::intrusive_ptr<vxArray_tag> inGetValueFromWorkspace(inWorkSpace_tag* ws, char const* name) {
    if (name == nullptr) {
        return {};
    }
    inWorkSpace_tag* target = nullptr;
    try {
        target = resolve(ws);
    } catch (...) {
        return {}; // the base workspace could not be made: it holds nothing
    }
    // The name needs no validity check: assign is what inserts entries and it refuses invalid
    // names, so such a name is simply not found.
    auto it = target->variables.find(std::string_view(name));
    if (it == target->variables.end()) {
        return {};
    }
    return boost::intrusive_ptr<vxArray_tag>(it->second); // adds a reference
}

void inAssignInWS(vxArray const* value, char const* name, int which) {
    inWorkSpace_tag* ws = nullptr;
    switch (which) {
    case inBaseWS:
        ws = inGetBaseWorkspace();
        break;
    case inCurrentWS:
        ws = inGetCurrentWorkspace();
        break;
    case inGlobalWS:
        ws = inGetGlobalWorkspace();
        break;
    default:
        // Thrown before assign runs, so an unknown selector is reported ahead of a bad name or
        // value.
        pxsv::detail::throwHostError(
            korva::vx::InvalidArgument("inAssignInWS", "the workspace selector is unknown"));
    }
    assign(ws, value, name, "inAssignInWS");
}

void inAssignInDesiredWS(vxArray const* value, char const* name, inWorkSpace_tag* ws) {
    assign(resolve(ws), value, name, "inAssignInDesiredWS");
}

namespace in {

inWorkSpace_tag* createWorkspace(std::string const& name) {
    return newWorkspace(name, false);
}

void destroyWorkspace(inWorkSpace_tag* ws) {
    if (ws == nullptr) {
        return;
    }
    if (ws->permanent) {
        throw std::logic_error("the base and global workspaces cannot be destroyed");
    }
    // Freeing a workspace that a guard still points to would leave gCurrent or a previous_
    // dangling.
    if (ws->uses != 0) {
        throw std::logic_error("the workspace is current or will be made current again");
    }
    freeWorkspace(ws);
}

// Counts the new workspace and the one to be restored. Entering W from the base gives W a count of
// 1; entering V from there gives W 2 and V 1. A null previous_ stands for the base workspace,
// which needs no count because it is permanent.
CurrentWorkspace::CurrentWorkspace(inWorkSpace_tag* ws) noexcept : previous_(gCurrent), ws_(ws) {
    if (previous_ != nullptr) {
        ++previous_->uses;
    }
    ++ws_->uses;
    gCurrent = ws_;
}

CurrentWorkspace::~CurrentWorkspace() {
    --ws_->uses;
    if (previous_ != nullptr) {
        --previous_->uses;
    }
    // Restores previous_ without looking at what is current now, so guards must end in the reverse
    // order of their creation.
    gCurrent = previous_;
}

// The reference points into the workspace, so it must not be used after destroyWorkspace.
std::string const& workspaceName(inWorkSpace_tag const* ws) {
    return resolve(ws)->name;
}

std::size_t variableCount(inWorkSpace_tag const* ws) {
    return resolve(ws)->variables.size();
}

std::vector<std::string> variableNames(inWorkSpace_tag const* ws) {
    std::vector<std::string> names;
    inWorkSpace_tag const* target = resolve(ws);
    names.reserve(target->variables.size());
    for (auto const& entry : target->variables) {
        names.push_back(entry.first);
    }
    return names;
}

bool clearVariable(inWorkSpace_tag* ws, char const* name) noexcept {
    if (name == nullptr) {
        return false;
    }
    inWorkSpace_tag* target = nullptr;
    try {
        target = resolve(ws);
    } catch (...) {
        return false;
    }
    auto it = target->variables.find(std::string_view(name));
    if (it == target->variables.end()) {
        return false;
    }
    // The pointer is read before erase, which ends the entry it sits in, and the array is
    // destroyed only once the map no longer names it.
    vxArray* value = it->second;
    target->variables.erase(it);
    vxDestroyArray(value);
    return true;
}

void clearWorkspace(inWorkSpace_tag* ws) noexcept {
    inWorkSpace_tag* target = nullptr;
    try {
        target = resolve(ws);
    } catch (...) {
        return;
    }
    // Taken out first: destroying a value runs no code that could reach this workspace, but
    // the map is left consistent either way.
    auto variables = std::move(target->variables);
    // A moved-from map is valid but its content is unspecified, so the clear makes sure it is
    // empty.
    target->variables.clear();
    for (auto& entry : variables) {
        vxDestroyArray(entry.second);
    }
}

std::size_t liveWorkspaceCount() noexcept {
    return gLiveWorkspaces;
}

} // namespace in
