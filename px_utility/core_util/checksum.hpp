/// Model checksums: the 128-bit checksum value and the accumulator that folds data into it.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "ut/ut_md5.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct vxArray_tag;
class UDInterface;
class UDDatabaseClient;
class UDPropInfo;

namespace pxu {
class ChecksumObserver;
class ChecksumVisitedSet;
class KcosChecksumVisitor;

namespace detail {
/// Stores the low n bytes of v (n at most 8) at out, low byte first on every platform: one
/// store on a little-endian target.
inline void storeLittleEndian(unsigned char* out, std::uint64_t v, std::size_t n) noexcept {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &v, n);
#else
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = static_cast<unsigned char>(v >> (8 * i));
    }
#endif
}
} // namespace detail

} // namespace pxu

/// Which UDD properties take part in a UDD object's checksum. Any other value behaves as
/// PX_UDD_CHECKSUM_DEFAULT (the type is int-sized, so every int is a value of it); opaque values
/// met inside host arrays are always folded with it.
enum PxUDDChecksumMode : int {
    /// A property takes part when its property information reports isSerializeAccess.
    PX_UDD_CHECKSUM_DEFAULT = 0,
    /// As the default, except that a property whose information is a PxDataPropInfo with an
    /// explicit setting takes part exactly when that setting includes it.
    PX_UDD_CHECKSUM_FUNCTIONAL = 1,
};

/// printf format of the text form of a pxChecksumValue: words 0 to 3 as 0x\%08X.
#define PX_CHECKSUM_VALUE_FORMAT "[0x%08X, 0x%08X, 0x%08X, 0x%08X]"

/// A finished MD5 digest as four 32-bit words: word i holds digest bytes 4i..4i+3 read as a
/// little-endian number. No other data: copied by value, compared word by word.
struct PXU_EXPORT pxChecksumValue {
    std::uint32_t word[4];

    /// All words 0.
    constexpr pxChecksumValue() noexcept : word{0, 0, 0, 0} {}
    constexpr pxChecksumValue(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2,
                              std::uint32_t w3) noexcept
        : word{w0, w1, w2, w3} {}
    /// The digest of the utility library, word for word.
    constexpr pxChecksumValue(ut_md5ChecksumValue const& digest) noexcept
        : word{digest.word[0], digest.word[1], digest.word[2], digest.word[3]} {}

    /// The text form "[0x%08X, 0x%08X, 0x%08X, 0x%08X]" of words 0 to 3 (upper-case hex).
    std::string toString() const;

    friend constexpr bool operator==(pxChecksumValue const& a, pxChecksumValue const& b) noexcept {
        return a.word[0] == b.word[0] && a.word[1] == b.word[1] && a.word[2] == b.word[2] &&
               a.word[3] == b.word[3];
    }
    friend constexpr bool operator!=(pxChecksumValue const& a, pxChecksumValue const& b) noexcept {
        return !(a == b);
    }
};

/// Orders two values as memcmp orders their 16 bytes (unsigned, in memory order): -1, 0 or 1.
/// Reads each half as one big-endian 64-bit number, which orders exactly as its bytes do.
inline int pxChecksumValueOrder(pxChecksumValue const& a, pxChecksumValue const& b) noexcept {
    auto const half = [](pxChecksumValue const& v, std::size_t offset) noexcept {
        std::uint64_t h;
        std::memcpy(&h, reinterpret_cast<unsigned char const*>(v.word) + offset, sizeof h);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        h = __builtin_bswap64(h);
#endif
        return h;
    };
    for (std::size_t offset = 0; offset < sizeof a.word; offset += 8) {
        std::uint64_t const x = half(a, offset);
        std::uint64_t const y = half(b, offset);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

/// The checksum accumulator: an MD5 digest (the base's addn, clear, getValueAndReset) fed with
/// typed items. Each item contributes fixed bytes with no separator, length or type tag, so
/// feeding "ab" then "c" equals feeding "abc". Numbers go low byte first on every platform.
/// Feeding copies nothing beyond the digest's own block buffer and reports no failure.
class PXU_EXPORT pxChecksumRec : public ut_md5ChecksumRec {
public:
    pxChecksumRec() = default;
    ~pxChecksumRec() override;

    /// 16 bytes: words 0 to 3, each as 4 bytes, low byte first.
    void addToChecksum(pxChecksumValue const& value) {
        unsigned char bytes[16];
        for (int i = 0; i < 4; ++i) {
            pxu::detail::storeLittleEndian(bytes + 4 * i, value.word[i], 4);
        }
        addn(bytes, sizeof bytes);
    }
    /// 8 bytes: the IEEE 754 image of the value, low byte first (-0.0 and +0.0 differ; a NaN
    /// feeds its exact bit pattern).
    void addToChecksum(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        unsigned char bytes[8];
        pxu::detail::storeLittleEndian(bytes, bits, sizeof bytes);
        addn(bytes, sizeof bytes);
    }
    /// The bytes of the zero-terminated text without the terminator; empty or null feeds nothing.
    /// Inline, as the byte range below: short texts are fed by the million. (Both stay exported
    /// too, for programs built when they were out of line.)
    PXU_EXPORT void addToChecksum(char const* text) {
        if (text != nullptr) {
            addText(text);
        }
    }
    /// count bytes as they are; count 0 (or null bytes) feeds nothing.
    PXU_EXPORT void addToChecksum(void const* bytes, std::size_t count) {
        if (bytes != nullptr) {
            addn(static_cast<unsigned char const*>(bytes), count);
        }
    }
    /// The UTF-16 units of the zero-terminated wide text without the terminator, each as 2 bytes,
    /// low byte first (only the low 16 bits of each wchar_t are used); empty or null feeds nothing.
    void addToChecksum(wchar_t const* text);

    /// A host array (null feeds nothing): its class identifier, then by class its data (numbers,
    /// texts, the value slots of cells, structures and objects in storage order, the UDD object
    /// (mode PX_UDD_CHECKSUM_DEFAULT) or kcos objects of opaque arrays); dimensions and field
    /// names are not fed. Each object is folded at most once per call: a visited set of object
    /// identities cuts cycles and shared references.
    ///
    /// Depth: nesting of every kind (cells in cells, objects in opaque arrays, arrays in object
    /// properties, objects referring to objects) is walked on an explicit work stack in the heap,
    /// never on the call stack, so values of any depth fold (a chain of a million UDD objects or
    /// a million nested cells included), in the order a depth-first walk gives, at 72 bytes of
    /// work stack per open level (two levels per object reached through a property). Memory
    /// exhausted on the way is std::bad_alloc like any other.
    ///
    /// Failures: a UDD exception below an opaque UDD object is thrown as the host exception
    /// (pxsv::DiagnosticException made by pxsvCreateDiagnosticFromUDDException, no identifier
    /// of our own); host errors, kcos failures and std::bad_alloc pass unchanged. Everything the
    /// traversal took (values read, converted arrays, references, handles) is released on the
    /// way out; the digest keeps what was fed before the failure.
    void addToChecksum(vxArray_tag const* array);
    /// A UDD object (null feeds nothing), read with the internal database client: its class's
    /// properties in declaration order, then its instance properties, each that takes part under
    /// mode (see PxUDDChecksumMode) as its name, its data type's name and its value; object and
    /// vector values are followed, each object once. UDD exceptions thrown anywhere below are
    /// thrown as the host exception as above; depth, other failures and release as above.
    void addToChecksum(UDInterface* object, PxUDDChecksumMode mode);

private:
    friend class pxu::KcosChecksumVisitor;
    friend struct pxChecksumRecPeer; // tests reach the traversal's workers through it
    friend PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec&, vxArray_tag const*,
                                                    pxu::ChecksumObserver&);
    friend PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec&, UDInterface*, PxUDDChecksumMode,
                                                    pxu::ChecksumObserver&);

    /// Entries into one traversal at each of its steps, folding into this record with the
    /// caller's visited set (shared across calls, so each object still folds once). The two
    /// addToChecksum forms serve the public and the observed entry points. Nothing in the
    /// library calls addKcosObjectToChecksum (a kcos array), addUDDObjToChecksumRecursive (a UDD
    /// object under a given client) or addUDDPropToChecksumRecursive (one UDD property): they
    /// are members of the accumulator's declared interface, kept so that the class keeps it, and
    /// the tests reach them through pxChecksumRecPeer to check each step on its own.
    void addToChecksum(vxArray_tag const* array, pxu::ChecksumVisitedSet& visited);
    void addKcosObjectToChecksum(vxArray_tag const* array, pxu::ChecksumVisitedSet& visited);
    void addToChecksum(UDInterface* object, PxUDDChecksumMode mode,
                       pxu::ChecksumVisitedSet& visited);
    void addUDDObjToChecksumRecursive(UDInterface* object, UDDatabaseClient* client,
                                      pxu::ChecksumVisitedSet& visited, PxUDDChecksumMode mode);
    void addUDDPropToChecksumRecursive(UDInterface* object, UDDatabaseClient* client,
                                       pxu::ChecksumVisitedSet& visited, UDPropInfo* prop,
                                       PxUDDChecksumMode mode);
};

/// As pxChecksumRec::addToChecksum for an array or a UDD object, reporting every item fed to
/// observer as it is fed (the digest gets the same bytes as without an observer).
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, vxArray_tag const* array,
                                         pxu::ChecksumObserver& observer);
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, UDInterface* object,
                                         PxUDDChecksumMode mode, pxu::ChecksumObserver& observer);
/// As pxChecksumRec::addToChecksum for one double, narrow text, wide text, block of count bytes
/// or checksum value, reporting the one item fed to observer (kDouble, kText, kWideText, kBytes
/// with no role, kValue; size 0 where nothing is fed). The record's own members write the bytes,
/// so the item reported and the digest agree. An observer that throws leaves the item fed.
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, double value,
                                         pxu::ChecksumObserver& observer);
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, char const* text,
                                         pxu::ChecksumObserver& observer);
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, wchar_t const* text,
                                         pxu::ChecksumObserver& observer);
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, void const* bytes, std::size_t count,
                                         pxu::ChecksumObserver& observer);
PXU_EXPORT void pxuAddToChecksumObserved(pxChecksumRec& rec, pxChecksumValue const& value,
                                         pxu::ChecksumObserver& observer);
