// Host MD5: the RFC 1321 test suite, padding boundaries, feeds split anywhere, short feeds at
// every block offset and at a page's end, restarts and the word layout of the value.
#include "support/guarded_page.hpp"
#include "ut/ut_md5.hpp"
#include "vectors/md5_vectors.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The digest bytes in standard order, as lower-case hexadecimal.
std::string hexOf(ut_md5ChecksumValue const& v) {
    std::string hex;
    for (int i = 0; i < 16; ++i) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", (v.word[i / 4] >> (8 * (i % 4))) & 0xFFu);
        hex += two;
    }
    return hex;
}

bool operator==(ut_md5ChecksumValue const& a, ut_md5ChecksumValue const& b) {
    return std::memcmp(a.word, b.word, sizeof a.word) == 0;
}

ut_md5ChecksumValue digest(void const* bytes, std::size_t count) {
    ut_md5ChecksumRec rec;
    rec.addn(static_cast<unsigned char const*>(bytes), count);
    return rec.getValueAndReset();
}

std::vector<unsigned char> randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<unsigned char> bytes(n);
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(rng());
    }
    return bytes;
}

TEST(UtMd5, Rfc1321TestSuite) {
    for (auto const& v : pxu::vectors::kMd5Rfc1321) {
        SCOPED_TRACE(std::string("MD5 (\"") + v.message + "\")");
        EXPECT_EQ(hexOf(digest(v.message, std::strlen(v.message))), v.hex);
    }
}

TEST(UtMd5, MillionAFedInPieces) {
    std::string const piece(1000, 'a');
    ut_md5ChecksumRec rec;
    for (std::size_t fed = 0; fed < pxu::vectors::kMd5MillionACount; fed += piece.size()) {
        rec.addn(reinterpret_cast<unsigned char const*>(piece.data()), piece.size());
    }
    EXPECT_EQ(hexOf(rec.getValueAndReset()), pxu::vectors::kMd5MillionAHex);
}

TEST(UtMd5, PaddingBoundaries) {
    struct Case {
        std::size_t length;
        char const* hex;
    };
    // Digests of runs of 'a' around the 56- and 64-byte boundaries of the padding.
    Case const cases[] = {
        {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
        {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
        {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
        {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
        {127, "020406e1d05cdc2aa287641f7ae2cc39"}, {128, "e510683b3f5ffe4093d021808bc6ff70"},
        {129, "b325dc1c6f5e7a2b7cf465b9feab7948"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("length " + std::to_string(c.length));
        std::string const text(c.length, 'a');
        EXPECT_EQ(hexOf(digest(text.data(), text.size())), c.hex);
    }
}

TEST(UtMd5, TwoFeedsSplitAnywhereEqualOneFeed) {
    std::vector<unsigned char> const data = randomBytes(130, 7);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        ut_md5ChecksumValue const whole = digest(data.data(), length);
        for (std::size_t split = 0; split <= length; ++split) {
            ut_md5ChecksumRec rec;
            rec.addn(data.data(), split);
            rec.addn(data.data() + split, length - split);
            ASSERT_TRUE(rec.getValueAndReset() == whole)
                << "length " << length << " split at " << split;
        }
    }
}

// A feed of every length up to 130 after every block offset, followed by 3 more bytes, gives the
// digest of all the bytes as one feed: short feeds are copied by whole 16-byte loads and stores,
// a feed that completes the block on the stack.
TEST(UtMd5, FeedOfEveryLengthAtEveryBlockOffset) {
    std::vector<unsigned char> const data = randomBytes(64 + 130 + 3, 11);
    for (std::size_t offset = 0; offset < 64; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            ut_md5ChecksumRec rec;
            rec.addn(data.data(), offset);
            rec.addn(data.data() + offset, length);
            rec.addn(data.data() + offset + length, 3);
            ASSERT_TRUE(rec.getValueAndReset() == digest(data.data(), offset + length + 3))
                << "offset " << offset << ", length " << length;
        }
    }
}

// A feed that ends at the last byte before an unreadable page, or begins at the first byte after
// one, of every length and so at every alignment, after every block offset: the copy reads
// outside a feed only inside its page (after it, and before it near the block's end). The
// worst case is a feed of 0 bytes pointing at the unreadable page itself.
TEST(UtMd5, FeedAtAPageEdgeReadsNothingBeyond) {
    pxu::testing::GuardedPage const page;
    std::vector<unsigned char> const data = randomBytes(64 + 130, 12);
    unsigned char* const end = page.end();
    std::memcpy(end - 130, data.data() + 64, 130);
    std::memcpy(page.begin(), data.data() + 64, 130);
    for (std::size_t offset = 0; offset < 64; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            std::vector<unsigned char> all(data.begin(), data.begin() + offset);
            all.insert(all.end(), end - length, end);
            std::vector<unsigned char> first(data.begin(), data.begin() + offset);
            first.insert(first.end(), page.begin(), page.begin() + length);
            ut_md5ChecksumRec rec;
            rec.addn(data.data(), offset);
            rec.addn(end - length, length);
            ASSERT_TRUE(rec.getValueAndReset() == digest(all.data(), all.size()))
                << "at the end, offset " << offset << ", length " << length;
            rec.addn(data.data(), offset);
            rec.addn(page.begin(), length);
            ASSERT_TRUE(rec.getValueAndReset() == digest(first.data(), first.size()))
                << "at the start, offset " << offset << ", length " << length;
        }
    }
}

TEST(UtMd5, RandomChunksEqualOneFeed) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::vector<unsigned char> const data = randomBytes(1000 + rng() % 20000, seed);
        std::size_t const maxChunk = seed % 2 == 0 ? 9 : 300;
        ut_md5ChecksumRec rec;
        std::size_t fed = 0;
        while (fed < data.size()) {
            std::size_t const n = std::min<std::size_t>(rng() % (maxChunk + 1), data.size() - fed);
            rec.addn(data.data() + fed, n);
            fed += n;
        }
        EXPECT_TRUE(rec.getValueAndReset() == digest(data.data(), data.size()));
    }
}

TEST(UtMd5, ReadingRestartsAndClearDiscards) {
    ut_md5ChecksumRec rec;
    rec.addn(reinterpret_cast<unsigned char const*>("abc"), 3);
    EXPECT_EQ(hexOf(rec.getValueAndReset()), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(hexOf(rec.getValueAndReset()), "d41d8cd98f00b204e9800998ecf8427e");

    std::vector<unsigned char> const junk = randomBytes(200, 3);
    rec.addn(junk.data(), junk.size());
    rec.clear();
    rec.addn(reinterpret_cast<unsigned char const*>("abc"), 3);
    EXPECT_EQ(hexOf(rec.getValueAndReset()), "900150983cd24fb0d6963f7d28e17f72");

    // A copy taken mid-stream continues on its own.
    rec.addn(junk.data(), 100);
    ut_md5ChecksumRec copy(rec);
    rec.addn(junk.data() + 100, 100);
    copy.addn(junk.data() + 100, 100);
    EXPECT_TRUE(copy.getValueAndReset() == rec.getValueAndReset());
}

TEST(UtMd5, WordLayout) {
    ut_md5ChecksumRec rec;
    ut_md5ChecksumValue const empty = rec.getValueAndReset();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(empty.word[i], pxu::vectors::kMd5EmptyWords[i]) << "word " << i;
    }
    // "abc": digest bytes 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72.
    ut_md5ChecksumValue const abc = digest("abc", 3);
    EXPECT_EQ(abc.word[0], 0x98500190u);
    EXPECT_EQ(abc.word[1], 0xb04fd23cu);
    EXPECT_EQ(abc.word[2], 0x7d3f96d6u);
    EXPECT_EQ(abc.word[3], 0x727fe128u);
    static_assert(sizeof(ut_md5ChecksumValue) == 16);
    unsigned char bytes[16];
    std::memcpy(bytes, &abc, 16);
    unsigned char const expected[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0); // little-endian host
}

} // namespace
