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
            copyShort(block_ + used, bytes, count);
            return;
        }
        addSlow(bytes, count, used);
    }
    /// Discards everything fed so far.
    void clear();
    /// Returns the digest of everything fed since the last restart and restarts.
    ut_md5ChecksumValue getValueAndReset();

private:
    /// Copies count (below 64) bytes inline, instead of calling the C library's memcpy: feeds of
    /// a few bytes are common, and a call with its own dispatch on the size costs more than
    /// their share of the transform. Whole 16-byte pieces first, then a tail of 1 to 32 bytes
    /// copied without a branch on its length (see copyTail).
    static void copyShort(unsigned char* out, unsigned char const* in, std::size_t count) {
#if defined(__GNUC__)
        if (__builtin_constant_p(count)) {
            std::memcpy(out, in, count); // a fixed size (a number's image): a few moves
            return;
        }
#endif
        if (count == 0) {
            return;
        }
        for (; count > 32; count -= 16, in += 16, out += 16) {
            std::memcpy(out, in, 16);
        }
        copyTail(out, in, count);
    }
    /// Copies count bytes, 1 to 32. Texts of random lengths would mispredict a branch on the
    /// length for most feeds, which costs more than the copy, so every width runs: bytes 0,
    /// count / 2 and count - 1; then two words of 4, 8 and 16 bytes, at 0 and at count - width.
    /// Each width that fits reads and writes only bytes inside the count (the words
    /// overlap in the middle); a width that does not fit reads zeros and writes them to a
    /// block on the stack instead, so nothing is read or written outside the two ranges.
    static void copyTail(unsigned char* out, unsigned char const* in, std::size_t count) {
        unsigned char sink[32]; // written, never read
        static constexpr unsigned char kZeros[32] = {};
        out[0] = in[0];
        out[count / 2] = in[count / 2];
        out[count - 1] = in[count - 1];
        auto const pair = [&](auto word) {
            constexpr std::size_t width = sizeof word;
            std::uintptr_t mask = std::uintptr_t(0) - std::uintptr_t(count >= width);
#if defined(__GNUC__)
            // Hides that the mask is all ones or zero, so the compiler cannot turn the selects
            // below back into a branch on the length.
            __asm__("" : "+r"(mask));
#endif
            auto const pick = [mask](auto* fits, auto* otherwise) {
                return reinterpret_cast<decltype(fits)>(
                    (reinterpret_cast<std::uintptr_t>(fits) & mask) |
                    (reinterpret_cast<std::uintptr_t>(otherwise) & ~mask));
            };
            unsigned char const* const from = pick(in, kZeros);
            unsigned char* const to = pick(out, sink);
            std::size_t const last = (count - width) & mask;
            decltype(word) tail;
            std::memcpy(&word, from, width);
            std::memcpy(&tail, from + last, width);
            std::memcpy(to, &word, width);
            std::memcpy(to + last, &tail, width);
        };
        struct Bytes16 {
            unsigned char b[16];
        };
        pair(std::uint32_t());
        pair(std::uint64_t());
        pair(Bytes16());
    }
    void addSlow(unsigned char const* bytes, std::size_t count, std::size_t used);

    std::uint32_t state_[4];
    std::uint64_t length_; ///< bytes fed since the last restart
    unsigned char block_[64];
};
