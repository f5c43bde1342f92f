// vx objects: function handles, opaque arrays, class objects and their properties.
#include "vx/vx_object.hpp"

#include "fl/utf_internal.hpp"
#include "vx/vx_engine_internal.hpp"

#include <cstring>
#include <new>

using vx::detail::throwInvalidArgument;

// ---- function handles

vxArray* vxCreateFunctionHandle(char const* functionName) {
    if (functionName == nullptr) {
        throwInvalidArgument("vxCreateFunctionHandle", "the function name is null");
    }
    std::size_t const dims[2] = {1, 1};
    vxArraySpec spec;
    spec.classId = vxFunctionClass;
    spec.dims = dims;
    spec.text = functionName;
    return vxArrayEngine::makeArray(spec, true);
}

Kfh_KORVA_fn const* vxGetFunctionHandle(vxArray const* a) {
    if (vxGetClassID(a) != vxFunctionClass) {
        return nullptr;
    }
    return &vxArrayEngine::block(a)->function;
}

std::wstring vxFunctionHandleToUString(Kfh_KORVA_fn const* handle) {
    if (handle == nullptr || handle->name == nullptr) {
        return std::wstring();
    }
    return fl::utf::utf8ToUtf16(handle->name, true);
}

std::string vxFunctionHandleName(Kfh_KORVA_fn const* handle) {
    if (handle == nullptr || handle->name == nullptr) {
        return std::string();
    }
    return std::string(handle->name);
}

// ---- opaque arrays

namespace vx {

OpaqueObject::~OpaqueObject() = default;

vxArray* OpaqueObject::getProperty(std::size_t, char const*) const {
    return nullptr;
}

bool OpaqueObject::setProperty(std::size_t, char const*, vxArray const*) {
    return false;
}

void OpaqueObject::addRef() const noexcept {
    refs_.fetch_add(1, std::memory_order_relaxed);
}

void OpaqueObject::release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

std::size_t OpaqueObject::referenceCount() const noexcept {
    return refs_.load(std::memory_order_relaxed);
}

} // namespace vx

vxArray* vxCreateOpaqueArray(std::size_t ndim, std::size_t const* dims, vx::OpaqueObject* object) {
    char const* const fn = "vxCreateOpaqueArray";
    if (object == nullptr) {
        throwInvalidArgument(fn, "the object is null");
    }
    vx::detail::checkExtents(ndim, dims, fn);
    vxArraySpec spec;
    spec.classId = vxOpaqueClass;
    spec.ndim = ndim;
    spec.dims = dims;
    spec.opaque = object;
    return vxArrayEngine::makeArray(spec, true);
}

vx::OpaqueObject* vxGetOpaqueObject(vxArray const* a) {
    return vxGetClassID(a) == vxOpaqueClass ? vxArrayEngine::block(a)->opaque : nullptr;
}

// ---- properties

vxArray* vxGetPropertyShared(vxArray const* a, std::size_t index, char const* name) {
    switch (vxGetClassID(a)) {
    case vxObjectClass: {
        vxArray const* value = vxGetField(a, index, name);
        return value == nullptr ? nullptr : vxArrayEngine::sharedCopy(value, true);
    }
    case vxOpaqueClass:
        return vxArrayEngine::block(a)->opaque->getProperty(index, name);
    default:
        return nullptr;
    }
}

void vxSetPropertyShared(vxArray* a, std::size_t index, char const* name, vxArray const* value) {
    char const* const fn = "vxSetPropertyShared";
    switch (vxGetClassID(a)) {
    case vxObjectClass: {
        int const field = vxGetFieldNumber(a, name);
        if (field < 0) {
            throwInvalidArgument(fn, "no such property");
        }
        if (index >= a->get_number_of_elements()) {
            throwInvalidArgument(fn, "the element index is out of range");
        }
        std::size_t const slot =
            index * static_cast<std::size_t>(a->get_number_of_struct_fields()) +
            static_cast<std::size_t>(field);
        vxArray* copy = value == nullptr ? nullptr : vxArrayEngine::sharedCopy(value, false);
        try {
            vxArrayEngine::setSlot(a, slot, copy, fn);
        } catch (...) {
            vxDestroyArray(copy);
            throw;
        }
        return;
    }
    case vxOpaqueClass:
        if (!vxArrayEngine::block(a)->opaque->setProperty(index, name, value)) {
            throwInvalidArgument(fn, "no such property");
        }
        return;
    default:
        throwInvalidArgument(fn, "the array is not an object");
    }
}
