/// Model checksums: watching the byte stream a traversal feeds, item by item (for explanations).
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include <cstddef>
#include <cstdint>

namespace pxu {

/// What one fed item is.
enum class ChecksumItemKind {
    kClassId,  ///< a host array class identifier: 4 bytes, low byte first
    kDouble,   ///< a double: its 8-byte IEEE 754 image, low byte first
    kText,     ///< a narrow text without its terminator
    kWideText, ///< a wide text: its UTF-16 units, 2 bytes each, low byte first
    kBytes,    ///< a host data block as it is stored, or bytes fed as they are
    kValue,    ///< a checksum value: 16 bytes, words low byte first
};

/// One item as it was fed. Pointers are valid only during ChecksumObserver::onItem.
struct ChecksumItem {
    ChecksumItemKind kind;
    std::size_t size;        ///< bytes fed
    std::uint32_t classId;   ///< kClassId
    double number;           ///< kDouble
    char const* text;        ///< kText: size bytes (no terminator counted)
    wchar_t const* wideText; ///< kWideText: size / 2 units
    void const* bytes;       ///< kBytes: size bytes; kValue: the four words
    char const* role;        ///< kBytes: "real data", "imaginary data", "row indices" or
                             ///< "column starts" in an array; null otherwise (bytes fed alone)
};

/// Receives each item a traversal feeds, after the item reached the digest. Items that feed
/// nothing (empty texts, empty blocks) are reported too, with size 0. An observer that throws
/// ends the traversal as any failure below it would (everything is released on the way out).
class PXU_EXPORT ChecksumObserver {
public:
    virtual ~ChecksumObserver();
    virtual void onItem(ChecksumItem const& item) = 0;

    /// The bytes of an item in the order they were fed, into out (at most max bytes); returns
    /// how many were written.
    static std::size_t bytesOf(ChecksumItem const& item, unsigned char* out, std::size_t max);
};

} // namespace pxu
