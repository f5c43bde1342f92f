/// in workspaces: the interpreter's variable workspaces (base, global, function and made ones).
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include <boost/intrusive_ptr.hpp>

/// A workspace maps variable names (valid Korva names, vxIsValidKvName) to arrays. It keeps its
/// own reference to a shared-data copy of every value assigned (vxCreateSharedCopyNotOnArrayList:
/// scope 0, never on a host call's list), marked vxKindVariable while it holds it; the caller
/// keeps its own array. Readers get a counted handle to the held record itself, so they see the
/// variable's kind word (not vxKindTemporary) and copy before changing; the mark stays when the
/// workspace lets the record go while a handle still holds it.
///
/// The base and the global workspace exist for the whole process (made on first use). The
/// dispatcher makes a function workspace for each Korva-level function it runs and makes it the
/// current workspace while the function runs; otherwise the current workspace is the base one.
/// Workspaces belong to Korva's thread: none of these functions may run on two threads at once.
///
/// Failure: a host error is thrown as pxsv::DiagnosticException (an fl::except::IException);
/// exhausted memory as fl::except::bad_alloc (both an fl::except::IException and a
/// std::bad_alloc), with nothing changed.
struct inWorkSpace_tag;

/// The process's base and global workspaces; never null. Memory exhausted on first use:
/// fl::except::bad_alloc.
inWorkSpace_tag* inGetBaseWorkspace();
inWorkSpace_tag* inGetGlobalWorkspace();
/// The workspace Korva code runs in now (see above); never null.
inWorkSpace_tag* inGetCurrentWorkspace();

/// The value of the variable name in ws (null ws: the current workspace) as a counted handle to
/// the workspace's own record (one reference added; the handle's owner drops it). Empty when the
/// variable is absent, and for a null or invalid name. Never throws.
boost::intrusive_ptr<vxArray_tag> inGetValueFromWorkspace(inWorkSpace_tag* ws, char const* name);

/// Which workspace inAssignInWS writes to.
enum inWorkspaceSelector : int { inBaseWS = 0, inCurrentWS = 1, inGlobalWS = 2 };

/// Assigns a shared-data copy of value to the variable name of the selected workspace,
/// replacing (destroying its reference to) a previous value. The caller keeps value. Host error
/// "korva:in:InvalidVariableName" for a null or invalid name, "korva:vx:InvalidArgument" for a
/// null value or an unknown selector.
void inAssignInWS(vxArray const* value, char const* name, int which);
/// The same into the given workspace (null: the current one).
void inAssignInDesiredWS(vxArray const* value, char const* name, inWorkSpace_tag* ws);

namespace in {

/// A new empty workspace named name (the name is for reports only). The caller destroys it
/// with destroyWorkspace. Memory exhausted: fl::except::bad_alloc.
inWorkSpace_tag* createWorkspace(std::string const& name);
/// Releases every variable of ws and frees it. Null is ignored. Destroying the base or global
/// workspace, or one that is current or that a CurrentWorkspace guard will restore, throws
/// std::logic_error and changes nothing.
void destroyWorkspace(inWorkSpace_tag* ws);

/// Makes ws (not null) the current workspace while it lives; the previous one comes back at
/// its end. Guards nest (RAII order).
class CurrentWorkspace {
public:
    explicit CurrentWorkspace(inWorkSpace_tag* ws) noexcept;
    ~CurrentWorkspace();
    CurrentWorkspace(CurrentWorkspace const&) = delete;
    CurrentWorkspace& operator=(CurrentWorkspace const&) = delete;

private:
    inWorkSpace_tag* previous_;
    inWorkSpace_tag* ws_;
};

/// Reading and clearing (null ws: the current workspace).
/// The workspace's name: "base", "global", a function's name or the name given at creation.
std::string const& workspaceName(inWorkSpace_tag const* ws);
std::size_t variableCount(inWorkSpace_tag const* ws);
/// Variable names in ascending (byte) order. May throw std::bad_alloc.
std::vector<std::string> variableNames(inWorkSpace_tag const* ws);
/// Removes the variable; false when it was absent. Never throws.
bool clearVariable(inWorkSpace_tag* ws, char const* name) noexcept;
/// Removes every variable. Never throws.
void clearWorkspace(inWorkSpace_tag* ws) noexcept;

/// Workspaces alive now, the base and global ones included once made (for leak checks).
std::size_t liveWorkspaceCount() noexcept;

} // namespace in
