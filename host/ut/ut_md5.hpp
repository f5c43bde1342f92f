/// ut MD5: the utility library's incremental MD5 digest (RFC 1321).
/// @file
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
/// 1 where short feeds are copied by 16-byte loads that may read outside the caller's bytes
/// (never outside the page that holds them); 0 where they are copied byte-exactly.
#define UT_MD5_WIDE_COPY 1
/// Those reads (after a feed, and up to 15 bytes before it near the block's end) are deliberate
/// and stay inside a page, but they reach memory outside the caller's object: the address and
/// thread sanitizers must not instrument the functions that make them.
#define UT_MD5_READS_PAST_END __attribute__((no_sanitize("address", "thread")))
#else
#define UT_MD5_WIDE_COPY 0
#define UT_MD5_READS_PAST_END
#endif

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
#if UT_MD5_WIDE_COPY
        // A fixed size (a number's image) keeps the moves of its own width (see copyShort): the
        // transform's loads are served straight from them.
        if (!__builtin_constant_p(count)) {
            addWide(bytes, count);
            return;
        }
#endif
        addNarrow(bytes, count);
    }
    /// Discards everything fed so far.
    void clear();
    /// Returns the digest of everything fed since the last restart and restarts.
    ut_md5ChecksumValue getValueAndReset();

protected:
    /// Feeds the bytes of the zero-terminated text (not null) without its terminator: as addn
    /// with the text's length, finding the terminator and copying a short text in one pass.
    UT_MD5_READS_PAST_END void addText(char const* text) {
        auto const* bytes = reinterpret_cast<unsigned char const*>(text);
#if UT_MD5_WIDE_COPY
        if (hasRoomInPage(bytes, 32)) {
            __m128i const zero = _mm_setzero_si128();
            // Bit i is set where byte i is 0.
            auto const zeros =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(bytes), zero))) |
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(load16(bytes + 16), zero)))
                    << 16;
            if (zeros != 0) {
                auto const count = static_cast<std::size_t>(__builtin_ctz(zeros));
                std::size_t const used = static_cast<std::size_t>(length_ & 63u);
                if (fitsWide(used, count, bytes)) {
                    length_ += count;
                    storeWide(used, bytes, count);
                } else {
                    addShortSlow(bytes, count);
                }
                return;
            }
        }
#endif
        addNarrow(bytes, std::strlen(text));
    }

private:
    /// Feeds count bytes, copying those that stay below the block's end byte by byte.
    void addNarrow(unsigned char const* bytes, std::size_t count) {
        std::size_t used = static_cast<std::size_t>(length_ & 63u);
        length_ += count;
        if (count < 64 - used) {
            copyShort(block_ + used, bytes, count);
            return;
        }
        addSlow(bytes, count, used);
    }

#if UT_MD5_WIDE_COPY
    /// Feeds count bytes: up to 32 that end below the block's end inline by storeWide, any
    /// other feed out of line.
    UT_MD5_READS_PAST_END void addWide(unsigned char const* bytes, std::size_t count) {
        std::size_t const used = static_cast<std::size_t>(length_ & 63u);
        bool const fits = fitsWide(used, count, bytes);
        // count 0 stays out: bytes need not point at readable memory then.
        if (fits & (count != 0)) {
            length_ += count;
            storeWide(used, bytes, count);
            return;
        }
        addShortSlow(bytes, count);
    }
    /// addWide's other feeds: one of up to 32 bytes that completes the block by fillWide, the
    /// rest by addNarrow.
    void addShortSlow(unsigned char const* bytes, std::size_t count);
    /// Feeds 1 to 32 bytes that complete the block (used + count >= 64) by 16-byte loads and
    /// stores, and returns true; returns false, having fed nothing, where the reads would leave
    /// the feed's page.
    UT_MD5_READS_PAST_END bool fillWide(unsigned char const* bytes, std::size_t count,
                                        std::size_t used);

    /// Where storeWide's 16-byte store for a feed at used begins: there, or at 48 near the end
    /// of the block, rewriting the used - 48 block bytes below the feed with their own values.
    static std::size_t wideStart(std::size_t used) {
        return used < 48 ? used : 48;
    }
    /// Whether count bytes at used suit storeWide: up to 32, ending before the block's end, and
    /// the 16 bytes it reads from in - (used - wideStart(used)) inside one page. Pages are 4 KiB
    /// or larger and aligned to their size, so a read inside one 4 KiB piece of the address
    /// space stays inside memory that in is mapped in. (Bitwise, so that one branch tests it.)
    static bool fitsWide(std::size_t used, std::size_t count, unsigned char const* in) {
        // Wraps to a huge offset when the read would start in the page before.
        std::size_t const offset =
            (reinterpret_cast<std::uintptr_t>(in) & 4095u) - (used - wideStart(used));
        return (count <= 32) & (used + count < 64) & (offset <= 4096u - 16);
    }
    /// Whether width bytes from p lie in p's page (see fitsWide).
    static bool hasRoomInPage(unsigned char const* p, std::size_t width) {
        return (reinterpret_cast<std::uintptr_t>(p) & 4095u) <= 4096u - width;
    }
    UT_MD5_READS_PAST_END static __m128i load16(unsigned char const* p) {
        return _mm_loadu_si128(reinterpret_cast<__m128i const*>(p));
    }
    /// kKeep + 16 - kept is 0xFF over kept bytes and 0 over the rest of 16; kKeep + 16 is 16
    /// zeros.
    alignas(16) static constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                            0xFF, 0xFF, 0xFF, 0xFF};
    /// The 16 bytes at from with the first kept of them taken from block position at instead
    /// (read from zeros when kept is 0, so that no feed waits for the stores of the one before).
    UT_MD5_READS_PAST_END __m128i keeping(std::size_t at, unsigned char const* from,
                                          std::size_t kept) const {
        std::uintptr_t keptSource = kept != 0 ? reinterpret_cast<std::uintptr_t>(block_ + at)
                                              : reinterpret_cast<std::uintptr_t>(kKeep + 16);
#if defined(__GNUC__)
        __asm__("" : "+r"(keptSource)); // a select, not a branch on the position
#endif
        __m128i const keep = load16(kKeep + 16 - kept);
        __m128i const old = load16(reinterpret_cast<unsigned char const*>(keptSource));
        return _mm_or_si128(_mm_and_si128(keep, old), _mm_andnot_si128(keep, load16(from)));
    }
    UT_MD5_READS_PAST_END void store16(std::size_t at, __m128i bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(block_ + at), bytes);
    }
    /// Copies count bytes (up to 32) to block position used as bytes 0..15 and bytes
    /// max(count, 16) - 16 onwards: two stores whatever the length, so random lengths
    /// mispredict nothing. Below 16 bytes both read and write 16: the caller has checked that
    /// the read stays in the page, and the block bytes written past the feed are overwritten by
    /// later feeds or the padding before the transform reads them. Past block position 48 the
    /// stores begin at 48 and read as much before the feed, and the block's bytes from 48 to
    /// used are put back (see keeping).
    UT_MD5_READS_PAST_END void storeWide(std::size_t used, unsigned char const* in,
                                         std::size_t count) {
        std::size_t const at = wideStart(used);
        std::size_t const kept = used - at;
        std::size_t const last = (count > 16 ? count : 16) - 16;
        __m128i const head = keeping(at, in - kept, kept);
        // The tail first: near the end it is the head's image without the kept bytes.
        store16(at + last, load16(in - kept + last));
        store16(at, head);
    }
#endif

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
