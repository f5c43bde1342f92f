/// Colour cache: shared, reference-counted RGB colour instances, one instance per distinct triple.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "gui/gui_color.hpp"

#include <cstdint>
#include <set>

struct vxArray_tag;

class PXColor;
class PXColorCache;

/// Declared with the standard colours (standard_colors.hpp); frees colours that outlive the cache.
PXU_EXPORT void pxuReleaseColor(PXColor*& color) noexcept;

/// One shared colour. Made and freed only by PXColorCache; holders get it from the cache and give
/// it back with PXColorCache::releaseColor (or pxuReleaseColor). Equal colours acquired from the
/// cache are the same instance, so holders may compare colours by pointer. Not thread-safe: a
/// colour and its cache are used from one thread at a time.
class PXU_EXPORT PXColor {
public:
    PXColor(PXColor const&) = delete;
    PXColor& operator=(PXColor const&) = delete;

    /// The colour as the GUI library's record; valid while this instance lives. The components
    /// must not be changed: the cache orders its instances by them.
    Color_tag const* getColorPtr() const noexcept { return &color_; }

private:
    friend class PXColorCache;
    friend void pxuReleaseColor(PXColor*& color) noexcept;

    PXColor(double red, double green, double blue) noexcept : color_{red, green, blue} {}
    explicit PXColor(Color_tag const& c) noexcept : color_(c) {}
    ~PXColor() = default;

    void incrementReferenceCount() noexcept { ++refCount_; }
    void decrementReferenceCount() noexcept { --refCount_; }
    std::uint64_t getReferenceCount() const noexcept { return refCount_; }

    /// First member, so that the address of a PXColor is the address of its Color_tag.
    Color_tag color_;
    std::int32_t reserved_ = -1; ///< initialised for the GUI; this library never reads it
    bool reservedFlag_ = false;  ///< likewise
    std::uint64_t refCount_ = 0; ///< number of holders
};

/// The process-wide set of shared colours, ordered by (red, green, blue) with exact comparison
/// (0.0 and -0.0 are one entry; 0.5 and 0.5000001 are two; every NaN component counts as the
/// same value, after all numbers). The cache owns every colour in it. Only the creation and
/// destruction of the singleton are safe from several threads at once; everything else runs on
/// one thread at a time. Allocation failures throw std::bad_alloc and leave the cache and the
/// caller's pointers as they were.
class PXU_EXPORT PXColorCache {
public:
    /// The singleton, created empty on first use (also by every colour function of
    /// standard_colors.hpp). Concurrent first calls create one cache.
    static PXColorCache* getInstance();
    /// Frees the singleton and every colour in it, whatever their counts: every colour pointer
    /// held anywhere becomes invalid. Clears the standard colour map first (pxuClearColorMap),
    /// whose references would otherwise dangle. Harmless when there is no cache; a later
    /// getInstance starts a new, empty one.
    static void destroyInstance() noexcept;
    /// The singleton when it exists, else null; never creates one.
    static PXColorCache* existingInstance() noexcept;

    /// Acquire: the cached instance of the value, created with a count of 0 on first demand, with
    /// one more reference (the caller's, released with releaseColor). A null argument gives null.
    PXColor* getColor(double red, double green, double blue);
    PXColor* getColor(Color_tag const* color);
    PXColor* getColor(PXColor const* color);
    /// A new instance of color's value with a count of 1 that is not in the cache (null for null).
    /// Releasing it frees it at once and leaves the cached count alone.
    PXColor* getUniqueColorInstance(PXColor const* color);
    /// Gives back one reference and sets color to null. The cached instance is freed when its
    /// count reaches 0; any other instance (not the cached one of its value) is freed at once.
    /// Null does nothing.
    void releaseColor(PXColor*& color) noexcept;
    /// held becomes a counted reference to wanted's value and held's old reference is released.
    /// wanted may be held itself. A null wanted leaves held null. On allocation failure held is
    /// unchanged.
    void swapColor(PXColor*& held, PXColor const* wanted);

    /// The count of the cached instance of color's value (0 when none is cached, or for null).
    std::uint64_t getRefCount(PXColor const* color) const noexcept;
    /// The number of distinct cached colours.
    std::uint64_t getNumColors() const noexcept { return colors_.size(); }
    /// A real double N-by-4 host array (red, green, blue, count) with one row per cached colour
    /// in cache order; 0-by-4 for an empty cache. The caller owns it (scope 0: it outlives the
    /// host call it is made in; vxDestroyArray). Throws std::bad_alloc when host memory is
    /// exhausted.
    vxArray_tag* getStats() const;
    /// Prints through utPrintf "PXColorCache instance 0x<address>, (<n> entries)\n", then
    /// " (<red>,<green>,<blue>), <count> references\n" per colour in cache order (components
    /// as \%f).
    void printStats() const;

    /// The singleton, null until first use and after destroyInstance. Read it through
    /// getInstance.
    static PXColorCache* gInstance;

    PXColorCache(PXColorCache const&) = delete;
    PXColorCache& operator=(PXColorCache const&) = delete;

private:
    /// Strict weak order of colours by value; transparent, so lookups need no PXColor.
    struct ValueLess {
        using is_transparent = void;
        bool operator()(PXColor const* a, PXColor const* b) const noexcept {
            return less(a->color_, b->color_);
        }
        bool operator()(PXColor const* a, Color_tag const& b) const noexcept {
            return less(a->color_, b);
        }
        bool operator()(Color_tag const& a, PXColor const* b) const noexcept {
            return less(a, b->color_);
        }
        static bool less(Color_tag const& a, Color_tag const& b) noexcept;
    };
    using ColorSet = std::set<PXColor*, ValueLess>;

    PXColorCache() = default;
    ~PXColorCache();

    /// A new cached colour of the value, with a count of 0. Called after a failed find.
    PXColor* addColor(double red, double green, double blue);
    PXColor* acquire(Color_tag const& value);

    ColorSet colors_;
};
