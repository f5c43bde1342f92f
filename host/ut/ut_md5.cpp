// ut MD5 (RFC 1321): the block transform with its rounds unrolled, the slow path of feeding,
// and the final padding.
#include "ut/ut_md5.hpp"

namespace {

inline std::uint32_t load32le(unsigned char const* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap32(v);
#endif
    return v;
}

inline void store64le(unsigned char* p, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

inline std::uint32_t rotl(std::uint32_t x, int s) {
    return (x << s) | (x >> (32 - s));
}

// The round functions, written so that as little as possible waits for b, the value the
// previous step has just produced: a + word + constant never depends on it, and G's two terms
// have no common bits, so they are added separately.
#define UT_MD5_F(a, b, c, d, x, t, s)                                                              \
    a += (x) + (t);                                                                                \
    a += (((c) ^ (d)) & (b)) ^ (d);                                                                \
    a = rotl(a, s) + (b)
#define UT_MD5_G(a, b, c, d, x, t, s)                                                              \
    a += (x) + (t);                                                                                \
    a += ~(d) & (c);                                                                               \
    a += (d) & (b);                                                                                \
    a = rotl(a, s) + (b)
#define UT_MD5_H(a, b, c, d, x, t, s)                                                              \
    a += (x) + (t);                                                                                \
    a += ((c) ^ (d)) ^ (b);                                                                        \
    a = rotl(a, s) + (b)
#define UT_MD5_I(a, b, c, d, x, t, s)                                                              \
    a += (x) + (t);                                                                                \
    a += (~(d) | (b)) ^ (c);                                                                       \
    a = rotl(a, s) + (b)

// One copy of the transform for every caller: g++'s copy specialised for a single block made the
// feeds that complete a block measurably slower.
#if defined(__GNUC__) && !defined(__clang__)
#define UT_MD5_ONE_COPY __attribute__((noipa))
#else
#define UT_MD5_ONE_COPY
#endif

// Transforms count whole 64-byte blocks read straight from p.
UT_MD5_ONE_COPY void md5Blocks(std::uint32_t* state, unsigned char const* p, std::size_t count) {
    std::uint32_t a = state[0];
    std::uint32_t b = state[1];
    std::uint32_t c = state[2];
    std::uint32_t d = state[3];
    for (; count != 0; --count, p += 64) {
        std::uint32_t const x0 = load32le(p + 0);
        std::uint32_t const x1 = load32le(p + 4);
        std::uint32_t const x2 = load32le(p + 8);
        std::uint32_t const x3 = load32le(p + 12);
        std::uint32_t const x4 = load32le(p + 16);
        std::uint32_t const x5 = load32le(p + 20);
        std::uint32_t const x6 = load32le(p + 24);
        std::uint32_t const x7 = load32le(p + 28);
        std::uint32_t const x8 = load32le(p + 32);
        std::uint32_t const x9 = load32le(p + 36);
        std::uint32_t const x10 = load32le(p + 40);
        std::uint32_t const x11 = load32le(p + 44);
        std::uint32_t const x12 = load32le(p + 48);
        std::uint32_t const x13 = load32le(p + 52);
        std::uint32_t const x14 = load32le(p + 56);
        std::uint32_t const x15 = load32le(p + 60);
        std::uint32_t const a0 = a;
        std::uint32_t const b0 = b;
        std::uint32_t const c0 = c;
        std::uint32_t const d0 = d;

        UT_MD5_F(a, b, c, d, x0, 0xd76aa478u, 7);
        UT_MD5_F(d, a, b, c, x1, 0xe8c7b756u, 12);
        UT_MD5_F(c, d, a, b, x2, 0x242070dbu, 17);
        UT_MD5_F(b, c, d, a, x3, 0xc1bdceeeu, 22);
        UT_MD5_F(a, b, c, d, x4, 0xf57c0fafu, 7);
        UT_MD5_F(d, a, b, c, x5, 0x4787c62au, 12);
        UT_MD5_F(c, d, a, b, x6, 0xa8304613u, 17);
        UT_MD5_F(b, c, d, a, x7, 0xfd469501u, 22);
        UT_MD5_F(a, b, c, d, x8, 0x698098d8u, 7);
        UT_MD5_F(d, a, b, c, x9, 0x8b44f7afu, 12);
        UT_MD5_F(c, d, a, b, x10, 0xffff5bb1u, 17);
        UT_MD5_F(b, c, d, a, x11, 0x895cd7beu, 22);
        UT_MD5_F(a, b, c, d, x12, 0x6b901122u, 7);
        UT_MD5_F(d, a, b, c, x13, 0xfd987193u, 12);
        UT_MD5_F(c, d, a, b, x14, 0xa679438eu, 17);
        UT_MD5_F(b, c, d, a, x15, 0x49b40821u, 22);

        UT_MD5_G(a, b, c, d, x1, 0xf61e2562u, 5);
        UT_MD5_G(d, a, b, c, x6, 0xc040b340u, 9);
        UT_MD5_G(c, d, a, b, x11, 0x265e5a51u, 14);
        UT_MD5_G(b, c, d, a, x0, 0xe9b6c7aau, 20);
        UT_MD5_G(a, b, c, d, x5, 0xd62f105du, 5);
        UT_MD5_G(d, a, b, c, x10, 0x02441453u, 9);
        UT_MD5_G(c, d, a, b, x15, 0xd8a1e681u, 14);
        UT_MD5_G(b, c, d, a, x4, 0xe7d3fbc8u, 20);
        UT_MD5_G(a, b, c, d, x9, 0x21e1cde6u, 5);
        UT_MD5_G(d, a, b, c, x14, 0xc33707d6u, 9);
        UT_MD5_G(c, d, a, b, x3, 0xf4d50d87u, 14);
        UT_MD5_G(b, c, d, a, x8, 0x455a14edu, 20);
        UT_MD5_G(a, b, c, d, x13, 0xa9e3e905u, 5);
        UT_MD5_G(d, a, b, c, x2, 0xfcefa3f8u, 9);
        UT_MD5_G(c, d, a, b, x7, 0x676f02d9u, 14);
        UT_MD5_G(b, c, d, a, x12, 0x8d2a4c8au, 20);

        UT_MD5_H(a, b, c, d, x5, 0xfffa3942u, 4);
        UT_MD5_H(d, a, b, c, x8, 0x8771f681u, 11);
        UT_MD5_H(c, d, a, b, x11, 0x6d9d6122u, 16);
        UT_MD5_H(b, c, d, a, x14, 0xfde5380cu, 23);
        UT_MD5_H(a, b, c, d, x1, 0xa4beea44u, 4);
        UT_MD5_H(d, a, b, c, x4, 0x4bdecfa9u, 11);
        UT_MD5_H(c, d, a, b, x7, 0xf6bb4b60u, 16);
        UT_MD5_H(b, c, d, a, x10, 0xbebfbc70u, 23);
        UT_MD5_H(a, b, c, d, x13, 0x289b7ec6u, 4);
        UT_MD5_H(d, a, b, c, x0, 0xeaa127fau, 11);
        UT_MD5_H(c, d, a, b, x3, 0xd4ef3085u, 16);
        UT_MD5_H(b, c, d, a, x6, 0x04881d05u, 23);
        UT_MD5_H(a, b, c, d, x9, 0xd9d4d039u, 4);
        UT_MD5_H(d, a, b, c, x12, 0xe6db99e5u, 11);
        UT_MD5_H(c, d, a, b, x15, 0x1fa27cf8u, 16);
        UT_MD5_H(b, c, d, a, x2, 0xc4ac5665u, 23);

        UT_MD5_I(a, b, c, d, x0, 0xf4292244u, 6);
        UT_MD5_I(d, a, b, c, x7, 0x432aff97u, 10);
        UT_MD5_I(c, d, a, b, x14, 0xab9423a7u, 15);
        UT_MD5_I(b, c, d, a, x5, 0xfc93a039u, 21);
        UT_MD5_I(a, b, c, d, x12, 0x655b59c3u, 6);
        UT_MD5_I(d, a, b, c, x3, 0x8f0ccc92u, 10);
        UT_MD5_I(c, d, a, b, x10, 0xffeff47du, 15);
        UT_MD5_I(b, c, d, a, x1, 0x85845dd1u, 21);
        UT_MD5_I(a, b, c, d, x8, 0x6fa87e4fu, 6);
        UT_MD5_I(d, a, b, c, x15, 0xfe2ce6e0u, 10);
        UT_MD5_I(c, d, a, b, x6, 0xa3014314u, 15);
        UT_MD5_I(b, c, d, a, x13, 0x4e0811a1u, 21);
        UT_MD5_I(a, b, c, d, x4, 0xf7537e82u, 6);
        UT_MD5_I(d, a, b, c, x11, 0xbd3af235u, 10);
        UT_MD5_I(c, d, a, b, x2, 0x2ad7d2bbu, 15);
        UT_MD5_I(b, c, d, a, x9, 0xeb86d391u, 21);

        a += a0;
        b += b0;
        c += c0;
        d += d0;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

#undef UT_MD5_F
#undef UT_MD5_G
#undef UT_MD5_H
#undef UT_MD5_I
#undef UT_MD5_ONE_COPY

} // namespace

ut_md5ChecksumRec::~ut_md5ChecksumRec() = default;

void ut_md5ChecksumRec::clear() {
    state_[0] = 0x67452301u;
    state_[1] = 0xefcdab89u;
    state_[2] = 0x98badcfeu;
    state_[3] = 0x10325476u;
    length_ = 0;
}

// Called by addn when the bytes reach the end of the internal block; length_ already counts
// them and count >= 64 - used.
void ut_md5ChecksumRec::addSlow(unsigned char const* bytes, std::size_t count, std::size_t used) {
    if (used != 0) {
        std::size_t const fill = 64 - used;
        copyShort(block_ + used, bytes, fill);
        md5Blocks(state_, block_, 1);
        bytes += fill;
        count -= fill;
    }
    std::size_t const whole = count / 64;
    if (whole != 0) {
        md5Blocks(state_, bytes, whole);
        bytes += whole * 64;
        count -= whole * 64;
    }
    copyShort(block_, bytes, count);
}

#if UT_MD5_WIDE_COPY
void ut_md5ChecksumRec::addShortSlow(unsigned char const* bytes, std::size_t count) {
    std::size_t const used = static_cast<std::size_t>(length_ & 63u);
    if (count - 1 < 32 && used + count >= 64 && fillWide(bytes, count, used)) {
        return;
    }
    addNarrow(bytes, count);
}

// The bytes up to the block's end by a store at used and one that ends with the block (below 16
// bytes both are the store at 48 that keeps the block's bytes below used), then the transform,
// then the rest by storeWide at the start of the next block.
UT_MD5_READS_PAST_END bool ut_md5ChecksumRec::fillWide(unsigned char const* bytes,
                                                       std::size_t count, std::size_t used) {
    std::size_t const fill = 64 - used;
    std::size_t const kept = fill < 16 ? 16 - fill : 0;
    // Every read lies in the 64 bytes from bytes - kept (wraps when that is in the page before).
    if ((reinterpret_cast<std::uintptr_t>(bytes) & 4095u) - kept > 4096u - 64) {
        return false;
    }
    length_ += count;
    __m128i const head = keeping(used - kept, bytes - kept, kept);
    store16(48, load16(bytes + fill - 16));
    store16(used - kept, head);
    md5Blocks(state_, block_, 1);
    // count == fill leaves nothing: the stores then write bytes that later feeds overwrite.
    storeWide(0, bytes + fill, count - fill);
    return true;
}
#endif

ut_md5ChecksumValue ut_md5ChecksumRec::getValueAndReset() {
    // Padding: one 0x80 byte, zeros up to 56 mod 64, then the length in bits, low byte first.
    std::uint64_t const bits = length_ << 3;
    auto used = static_cast<std::size_t>(length_ & 63u);
    block_[used++] = 0x80;
    if (used > 56) {
        std::memset(block_ + used, 0, 64 - used);
        md5Blocks(state_, block_, 1);
        used = 0;
    }
    std::memset(block_ + used, 0, 56 - used);
    store64le(block_ + 56, bits);
    md5Blocks(state_, block_, 1);

    // The digest is the state words written low byte first, so word i is state word i.
    ut_md5ChecksumValue value{{state_[0], state_[1], state_[2], state_[3]}};
    clear();
    return value;
}
