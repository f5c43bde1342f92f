/// ut MD5: the utility library's incremental MD5 digest (RFC 1321).
/// @file
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// A finished digest: word i holds digest bytes 4i..4i+3 read as a little-endian number, so the
/// 16 bytes of the structure on a little-endian machine are the digest in its standard order.
struct ut_md5ChecksumValue {
    std::uint32_t word[4];
};

/// Incremental MD5. Feeding copies at most 63 bytes into an internal block; whole blocks are
/// transformed straight from the caller's memory. Not thread-safe; one stream per record.
class ut_md5ChecksumRec {
public:
    ut_md5ChecksumRec() { clear(); }
    virtual ~ut_md5ChecksumRec();

    /// Feeds count bytes. Small feeds stay inline: only full blocks call out of line.
    void addn(unsigned char const* bytes, std::size_t count) {
        std::size_t used = static_cast<std::size_t>(length_ & 63u);
        length_ += count;
        if (count < 64 - used) {
            if (count != 0) {
                std::memcpy(block_ + used, bytes, count);
            }
            return;
        }
        addSlow(bytes, count, used);
    }
    /// Discards everything fed so far.
    void clear();
    /// Returns the digest of everything fed since the last restart and restarts.
    ut_md5ChecksumValue getValueAndReset();

private:
    void addSlow(unsigned char const* bytes, std::size_t count, std::size_t used);

    std::uint32_t state_[4];
    std::uint64_t length_; ///< bytes fed since the last restart
    unsigned char block_[64];
};
