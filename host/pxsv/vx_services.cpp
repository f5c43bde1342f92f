// pxsv array services: text to character arrays and local scope.
#include "pxsv/vx_services.hpp"

#include "vx/vx_scope.hpp"

vxArray* pxsvCreateVxArrayFromChars(char const* text) {
    return vxCreateString(text);
}

vxArray* pxsvCreateVxArrayFromChars(wchar_t const* text) {
    return vxCreateString_UTF16(text);
}

void pxsvSetLocalScope(vxArray* a) noexcept {
    vxSetArrayScope(a, vxScopeLocal);
}
