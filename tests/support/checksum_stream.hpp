// Test support: expected checksum byte streams written out by hand, their plain MD5, and the
// digests of the accumulator the streams are checked against.
#pragma once

#include "px_utility/core_util/checksum.hpp"
#include "ut/ut_md5.hpp"
#include "vx/vx_array.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pxu::testing {

// The bytes a checksum should be fed, item by item, in the order written. Each item appends
// its documented image: identifiers and counts as little-endian integers, doubles as their
// IEEE 754 image low byte first, texts without terminators, UTF-16 units 2 bytes each.
class ByteStream {
public:
    ByteStream& u32(std::uint32_t v) { return little(v, 4); }
    ByteStream& u64(std::uint64_t v) { return little(v, 8); }
    ByteStream& classId(std::uint32_t id) { return u32(id); }
    ByteStream& f64(double v) {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return u64(bits);
    }
    ByteStream& text(std::string const& t) { return raw(t.data(), t.size()); }
    ByteStream& units(std::u16string const& t) {
        for (char16_t u : t) {
            little(u, 2);
        }
        return *this;
    }
    ByteStream& raw(void const* data, std::size_t n) {
        auto const* p = static_cast<unsigned char const*>(data);
        bytes_.insert(bytes_.end(), p, p + n);
        return *this;
    }
    ByteStream& stream(ByteStream const& other) {
        bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
        return *this;
    }

    std::vector<unsigned char> const& bytes() const noexcept { return bytes_; }
    // The MD5 of the bytes, through the plain digest (not the accumulator's typed members).
    pxChecksumValue digest() const {
        ut_md5ChecksumRec md5;
        md5.addn(bytes_.data(), bytes_.size());
        return md5.getValueAndReset();
    }

private:
    ByteStream& little(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) {
            bytes_.push_back(static_cast<unsigned char>(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<unsigned char> bytes_;
};

// The digest of a fresh accumulator fed only the array a (null feeds nothing).
inline pxChecksumValue foldedDigest(vxArray const* a) {
    pxChecksumRec rec;
    rec.addToChecksum(a);
    return rec.getValueAndReset();
}

// The digest of a fresh accumulator fed only the UDD object under mode (null feeds nothing).
inline pxChecksumValue foldedDigest(UDInterface* object, PxUDDChecksumMode mode) {
    pxChecksumRec rec;
    rec.addToChecksum(object, mode);
    return rec.getValueAndReset();
}

} // namespace pxu::testing
