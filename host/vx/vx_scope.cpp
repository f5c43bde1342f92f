// vx scopes: local arrays of host calls.
#include "vx/vx_scope.hpp"

#include "vx/vx_engine_internal.hpp"

void vxSetArrayScope(vxArray* a, int scope) {
    if (a == nullptr) {
        return;
    }
    if (scope == vxScopeKept) {
        vxArrayEngine::unlinkLocal(a);
        return;
    }
    vxHostCallFrame* frame = vx::detail::innermostFrame();
    if (frame != nullptr && vxArrayEngine::kindOf(a) == vxKindTemporary &&
        vxArrayEngine::scopeOf(a) == vxScopeKept) {
        vxArrayEngine::linkLocal(a, frame);
    }
}

int vxGetArrayScope(vxArray const* a) {
    return a == nullptr ? vxScopeKept : vxArrayEngine::scopeOf(a);
}

namespace vx {

HostCallScope::HostCallScope() noexcept {
    vxHostCallFrame*& innermost = detail::innermostFrame();
    frame_.outer = innermost;
    innermost = &frame_;
}

HostCallScope::~HostCallScope() {
    // Destroying an array never puts another one on a local list, so the list only shrinks.
    while (vxArray_tag* a = vxArrayEngine::frameHead(&frame_)) {
        vxArrayEngine::unlinkLocal(a);
        vxArrayEngine::release(a);
    }
    vxHostCallFrame*& innermost = detail::innermostFrame();
    if (innermost == &frame_) {
        innermost = frame_.outer;
        return;
    }
    // Ended out of order: take this frame out of the chain wherever it is.
    for (vxHostCallFrame* f = innermost; f != nullptr; f = f->outer) {
        if (f->outer == &frame_) {
            f->outer = frame_.outer;
            break;
        }
    }
}

std::size_t HostCallScope::localArrayCount() const noexcept {
    return frame_.count;
}

bool inHostCall() noexcept {
    return detail::innermostFrame() != nullptr;
}

} // namespace vx
