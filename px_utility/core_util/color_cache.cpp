// Colour cache: shared, reference-counted RGB colour instances, one instance per distinct triple.
#include "px_utility/core_util/color_cache.hpp"

#include "px_utility/core_util/standard_colors.hpp"

#include "ut/ut_print.hpp"
#include "vx/vx_array.hpp"
#include "vx/vx_scope.hpp"

#include <cinttypes>
#include <cmath>
#include <cstddef>
#include <mutex>

PXColorCache* PXColorCache::gInstance = nullptr;

namespace {

// Serialises creating and destroying the singleton. gInstance is read without it on the fast
// path (an acquire load that pairs with the release store after creation).
std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

// Component order: numbers by <, every NaN after all numbers and equal to every other NaN.
bool componentLess(double a, double b) noexcept {
    if (std::isnan(a)) {
        return false;
    }
    return std::isnan(b) || a < b;
}

} // namespace

bool PXColorCache::ValueLess::less(Color_tag const& a, Color_tag const& b) noexcept {
    if (componentLess(a.red, b.red)) {
        return true;
    }
    if (componentLess(b.red, a.red)) {
        return false;
    }
    if (componentLess(a.green, b.green)) {
        return true;
    }
    if (componentLess(b.green, a.green)) {
        return false;
    }
    return componentLess(a.blue, b.blue);
}

PXColorCache* PXColorCache::existingInstance() noexcept {
    return __atomic_load_n(&gInstance, __ATOMIC_ACQUIRE);
}

PXColorCache* PXColorCache::getInstance() {
    if (PXColorCache* const cache = existingInstance()) {
        return cache;
    }
    std::lock_guard<std::mutex> const lock(instanceMutex());
    if (gInstance == nullptr) {
        // A throwing new leaves gInstance null; the next call tries again.
        __atomic_store_n(&gInstance, new PXColorCache, __ATOMIC_RELEASE);
    }
    return gInstance;
}

void PXColorCache::destroyInstance() noexcept {
    pxuClearColorMap();
    std::lock_guard<std::mutex> const lock(instanceMutex());
    PXColorCache* const cache = gInstance;
    __atomic_store_n(&gInstance, nullptr, __ATOMIC_RELEASE);
    delete cache;
}

PXColorCache::~PXColorCache() {
    for (PXColor* color : colors_) {
        delete color;
    }
}

PXColor* PXColorCache::addColor(double red, double green, double blue) {
    auto* const color = new PXColor(red, green, blue);
    try {
        colors_.insert(color);
    } catch (...) {
        delete color;
        throw;
    }
    return color;
}

PXColor* PXColorCache::acquire(Color_tag const& value) {
    auto const found = colors_.find(value);
    PXColor* const color =
        found != colors_.end() ? *found : addColor(value.red, value.green, value.blue);
    color->incrementReferenceCount();
    return color;
}

PXColor* PXColorCache::getColor(double red, double green, double blue) {
    return acquire(Color_tag{red, green, blue});
}

PXColor* PXColorCache::getColor(Color_tag const* color) {
    return color == nullptr ? nullptr : acquire(*color);
}

PXColor* PXColorCache::getColor(PXColor const* color) {
    return color == nullptr ? nullptr : acquire(color->color_);
}

PXColor* PXColorCache::getUniqueColorInstance(PXColor const* color) {
    if (color == nullptr) {
        return nullptr;
    }
    auto* const unique = new PXColor(color->color_);
    unique->incrementReferenceCount();
    return unique;
}

void PXColorCache::releaseColor(PXColor*& color) noexcept {
    if (color == nullptr) {
        return;
    }
    auto const found = colors_.find(color->color_);
    if (found != colors_.end() && *found == color) {
        if (color->getReferenceCount() > 1) {
            color->decrementReferenceCount();
            color = nullptr;
            return;
        }
        colors_.erase(found);
    }
    delete color;
    color = nullptr;
}

void PXColorCache::swapColor(PXColor*& held, PXColor const* wanted) {
    // Acquiring first reads wanted before the release could free it (wanted may be held), keeps
    // an instance that both sides share, and leaves held alone when the acquisition throws.
    PXColor* const next = getColor(wanted);
    releaseColor(held);
    held = next;
}

std::uint64_t PXColorCache::getRefCount(PXColor const* color) const noexcept {
    if (color == nullptr) {
        return 0;
    }
    auto const found = colors_.find(color->color_);
    return found != colors_.end() ? (*found)->getReferenceCount() : 0;
}

vxArray_tag* PXColorCache::getStats() const {
    std::size_t const rows = colors_.size();
    vxArray* const stats = vxCreateDoubleMatrix(rows, 4, vxReal);
    vxSetArrayScope(stats, vxScopeKept); // the caller's, also inside a host call
    double* const data = vxGetPr(stats);
    std::size_t row = 0;
    for (PXColor const* color : colors_) {
        data[row] = color->color_.red;
        data[rows + row] = color->color_.green;
        data[2 * rows + row] = color->color_.blue;
        data[3 * rows + row] = static_cast<double>(color->getReferenceCount());
        ++row;
    }
    return stats;
}

void PXColorCache::printStats() const {
    // The address in full and the counts in their own widths (a 64-bit value through %x or %d
    // would be cut).
    utPrintf("PXColorCache instance 0x%" PRIxPTR ", (%zu entries)\n",
             reinterpret_cast<std::uintptr_t>(this), colors_.size());
    for (PXColor const* color : colors_) {
        utPrintf(" (%f,%f,%f), %" PRIu64 " references\n", color->color_.red, color->color_.green,
                 color->color_.blue, color->getReferenceCount());
    }
}
