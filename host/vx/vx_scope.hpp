/// vx scopes: variable scope of host arrays and the host calls that reclaim local arrays.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>

/// Variable scope of an array:
///   vxScopeKept (0)  the array lives until its owner destroys it or hands it over;
///   vxScopeLocal (1) the array is a temporary of the current host call: when that call ends
///                    (its vx::HostCallScope is destroyed, also by an exception) every array
///                    still in local scope is destroyed (one reference dropped; an array that
///                    a counted handle still holds survives with scope 0).
/// Inside a host call every array made by the create and copy families starts in local scope
/// (vxCreateSharedCopyNotOnArrayList excepted); outside any host call arrays start kept.
/// Code that keeps an array or hands it to its caller sets scope 0 first; so does the code that
/// runs a host call for the outputs it takes back before the call's scope ends.
enum vxArrayScope : int { vxScopeKept = 0, vxScopeLocal = 1 };

/// Sets a's scope: 0 keeps it; any other value puts a kept array on the innermost host call's
/// local list (an array already local stays with its call). Local scope is ignored outside a
/// host call and for arrays a container or a workspace holds (kind other than
/// vxKindTemporary). Null a is ignored.
void vxSetArrayScope(vxArray* a, int scope);
/// vxScopeKept or vxScopeLocal.
int vxGetArrayScope(vxArray const* a);

/// One host call's list of local arrays (engine-private; lives inside its vx::HostCallScope).
struct vxHostCallFrame {
    vxHostCallFrame* outer = nullptr;
    vxArray_tag* head = nullptr;
    std::size_t count = 0;
};

namespace vx {

/// One host call (a call from Korva into native code): arrays made or given local scope while
/// it is the innermost call belong to it and are destroyed when it ends. Calls nest; a scope
/// must end before the scope it is nested in (RAII order). Per thread.
class HostCallScope {
public:
    HostCallScope() noexcept;
    ~HostCallScope();
    HostCallScope(HostCallScope const&) = delete;
    HostCallScope& operator=(HostCallScope const&) = delete;

    /// Arrays currently in this call's local scope.
    std::size_t localArrayCount() const noexcept;

private:
    vxHostCallFrame frame_;
};

/// Whether a host call is running on this thread.
bool inHostCall() noexcept;

} // namespace vx
