// Checksum accumulator: the bytes each item feeds, the word layout, and the accumulator's life.
#include "px_utility/core_util/checksum.hpp"

#include "support/guarded_page.hpp"
#include "vectors/md5_vectors.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace {

static_assert(sizeof(pxChecksumValue) == 16 && std::is_trivially_copyable_v<pxChecksumValue> &&
              std::is_standard_layout_v<pxChecksumValue>);
static_assert(std::is_base_of_v<ut_md5ChecksumRec, pxChecksumRec> &&
              std::has_virtual_destructor_v<pxChecksumRec> &&
              sizeof(pxChecksumRec) == sizeof(ut_md5ChecksumRec));

// The value whose 16 bytes, word by word low byte first, are the digest given in hex.
pxChecksumValue fromHexDigest(std::string const& hex) {
    pxChecksumValue v;
    for (std::size_t i = 0; i < 16; ++i) {
        auto const byte = static_cast<std::uint32_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
        v.word[i / 4] |= byte << (8 * (i % 4));
    }
    return v;
}

pxChecksumValue digestOf(std::vector<unsigned char> const& bytes) {
    pxChecksumRec rec;
    rec.addn(bytes.data(), bytes.size());
    return rec.getValueAndReset();
}

pxChecksumValue const kEmpty(pxu::vectors::kMd5EmptyWords[0], pxu::vectors::kMd5EmptyWords[1],
                             pxu::vectors::kMd5EmptyWords[2], pxu::vectors::kMd5EmptyWords[3]);

TEST(ChecksumValue, LayoutTextAndEquality) {
    pxChecksumValue const abc = fromHexDigest("900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(abc, pxChecksumValue(0x98500190u, 0xB04FD23Cu, 0x7D3F96D6u, 0x727FE128u));
    EXPECT_EQ(abc.toString(), "[0x98500190, 0xB04FD23C, 0x7D3F96D6, 0x727FE128]");
    EXPECT_EQ(pxChecksumValue(1u, 0xABCDEFu, 0u, 0xFFFFFFFFu).toString(),
              "[0x00000001, 0x00ABCDEF, 0x00000000, 0xFFFFFFFF]");
    EXPECT_EQ(pxChecksumValue().toString(), "[0x00000000, 0x00000000, 0x00000000, 0x00000000]");
    // Equality looks at every word.
    for (int w = 0; w < 4; ++w) {
        pxChecksumValue other = abc;
        other.word[w] ^= 0x80000000u;
        EXPECT_NE(other, abc) << w;
        EXPECT_FALSE(other == abc) << w;
    }
    // Made from the utility library's value word for word.
    ut_md5ChecksumValue const digest{{1u, 2u, 3u, 4u}};
    EXPECT_EQ(pxChecksumValue(digest), pxChecksumValue(1u, 2u, 3u, 4u));
}

// The order is memcmp's over the 16 bytes: at every byte position, every pair of byte values,
// with equal bytes before it and random bytes after it (which must not matter).
TEST(ChecksumValue, OrderIsThatOfTheBytesInMemory) {
    std::mt19937 rng(5);
    for (std::size_t position = 0; position < 16; ++position) {
        SCOPED_TRACE(position);
        unsigned char a[16];
        unsigned char b[16];
        for (std::size_t i = 0; i < 16; ++i) {
            a[i] = b[i] = static_cast<unsigned char>(rng());
        }
        for (int x = 0; x < 256; ++x) {
            for (int y = 0; y < 256; ++y) {
                a[position] = static_cast<unsigned char>(x);
                b[position] = static_cast<unsigned char>(y);
                for (std::size_t i = position + 1; i < 16; ++i) {
                    a[i] = static_cast<unsigned char>(rng());
                    b[i] = static_cast<unsigned char>(rng());
                }
                pxChecksumValue va;
                pxChecksumValue vb;
                std::memcpy(va.word, a, 16);
                std::memcpy(vb.word, b, 16);
                int const bytes = std::memcmp(a, b, 16);
                int const expected = (bytes > 0) - (bytes < 0);
                if (pxChecksumValueOrder(va, vb) != expected) {
                    FAIL() << x << " against " << y << ": " << pxChecksumValueOrder(va, vb);
                }
            }
        }
    }
    pxChecksumValue const v(1u, 2u, 3u, 4u);
    EXPECT_EQ(pxChecksumValueOrder(v, v), 0);
}

TEST(ChecksumRec, Rfc1321VectorsInWordLayout) {
    for (auto const& v : pxu::vectors::kMd5Rfc1321) {
        SCOPED_TRACE(v.message);
        pxChecksumRec rec;
        rec.addToChecksum(v.message);
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), fromHexDigest(v.hex));
        // Fed in two parts through the raw-bytes member.
        std::size_t const n = std::strlen(v.message);
        rec.addToChecksum(v.message, n / 2);
        rec.addToChecksum(v.message + n / 2, n - n / 2);
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), fromHexDigest(v.hex));
    }
}

TEST(ChecksumRec, MillionAFedAsTexts) {
    std::string const thousand(1000, 'a');
    pxChecksumRec rec;
    for (std::size_t i = 0; i < pxu::vectors::kMd5MillionACount / 1000; ++i) {
        rec.addToChecksum(thousand.c_str());
    }
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()),
              fromHexDigest(pxu::vectors::kMd5MillionAHex));
}

TEST(ChecksumRec, ItemsFeedTheirDocumentedBytes) {
    struct Case {
        char const* name;
        void (*feed)(pxChecksumRec&);
        std::vector<unsigned char> bytes;
    };
    Case const cases[] = {
        {"double 1.0",
         [](pxChecksumRec& r) { r.addToChecksum(1.0); },
         {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"double -0.0",
         [](pxChecksumRec& r) { r.addToChecksum(-0.0); },
         {0, 0, 0, 0, 0, 0, 0, 0x80}},
        {"double +0.0", [](pxChecksumRec& r) { r.addToChecksum(0.0); }, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"double pi",
         [](pxChecksumRec& r) { r.addToChecksum(3.141592653589793); },
         {0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0x09, 0x40}},
        {"double NaN payload",
         [](pxChecksumRec& r) {
             std::uint64_t const bits = 0x7FF4000000000123u;
             double d;
             std::memcpy(&d, &bits, 8);
             r.addToChecksum(d);
         },
         {0x23, 0x01, 0, 0, 0, 0, 0xF4, 0x7F}},
        {"value",
         [](pxChecksumRec& r) {
             r.addToChecksum(pxChecksumValue(0x04030201u, 0x08070605u, 0x0C0B0A09u, 0x100F0E0Du));
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"wide ab", [](pxChecksumRec& r) { r.addToChecksum(L"ab"); }, {0x61, 0, 0x62, 0}},
        {"wide non-BMP pair",
         [](pxChecksumRec& r) {
             wchar_t const text[] = {0x61, 0xD83D, 0xDE00, 0xFFFF, 0x0100, 0};
             r.addToChecksum(text);
         },
         {0x61, 0, 0x3D, 0xD8, 0x00, 0xDE, 0xFF, 0xFF, 0x00, 0x01}},
        {"narrow", [](pxChecksumRec& r) { r.addToChecksum("a\xE9z"); }, {0x61, 0xE9, 0x7A}},
        {"sequence",
         [](pxChecksumRec& r) {
             r.addToChecksum("ab");
             r.addToChecksum(L"c");
             r.addToChecksum(2.0);
         },
         {0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0x40}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pxChecksumRec rec;
        c.feed(rec);
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), digestOf(c.bytes));
    }
}

TEST(ChecksumRec, EmptyItemsFeedNothing) {
    pxChecksumRec rec;
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), kEmpty);
    rec.addToChecksum("");
    rec.addToChecksum(L"");
    rec.addToChecksum("x", 0);
    rec.addToChecksum(static_cast<char const*>(nullptr));
    rec.addToChecksum(static_cast<wchar_t const*>(nullptr));
    rec.addToChecksum(nullptr, 0);
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), kEmpty);
}

// Random wide texts up to several chunk lengths, against the byte image built here.
TEST(ChecksumRec, WideTextMatchesItsUnitBytes) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> unit(1, 0xFFFF);
    for (std::size_t length : {1u, 255u, 256u, 257u, 511u, 512u, 1000u, 4099u}) {
        SCOPED_TRACE(length);
        std::vector<wchar_t> text;
        std::vector<unsigned char> bytes;
        for (std::size_t i = 0; i < length; ++i) {
            int const u = unit(rng);
            text.push_back(static_cast<wchar_t>(u));
            bytes.push_back(static_cast<unsigned char>(u & 0xFF));
            bytes.push_back(static_cast<unsigned char>(u >> 8));
        }
        text.push_back(0);
        pxChecksumRec rec;
        rec.addToChecksum(text.data());
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), digestOf(bytes));
    }
}

// A text or byte range of every length up to 130, fed at every offset in the digest's 64-byte
// block, feeds exactly its bytes: short feeds are copied inline without a branch on their
// length. Each item sits in a heap block of its exact size; the short copies read whole 16-byte
// pieces past it on purpose (see the page end test below), and the narrow copy of the other
// targets would be reported by the address sanitizer if it read outside.
TEST(ChecksumRec, ShortItemsAtEveryBlockOffset) {
    std::vector<unsigned char> all(64 + 130 + 3);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<unsigned char>(1 + (i * 37) % 255); // no zero: texts end at their end
    }
    for (std::size_t offset = 0; offset < 64; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(length));
            std::vector<unsigned char> const expected(all.begin(),
                                                      all.begin() + offset + length + 3);
            auto const range = std::make_unique<unsigned char[]>(length);
            std::memcpy(range.get(), all.data() + offset, length);
            auto const text = std::make_unique<char[]>(length + 1);
            std::memcpy(text.get(), all.data() + offset, length);
            text[length] = '\0';
            for (bool asText : {false, true}) {
                pxChecksumRec rec;
                rec.addToChecksum(all.data(), offset);
                if (asText) {
                    rec.addToChecksum(text.get());
                } else {
                    rec.addToChecksum(range.get(), length);
                }
                rec.addToChecksum(all.data() + offset + length, 3);
                ASSERT_EQ(pxChecksumValue(rec.getValueAndReset()), digestOf(expected)) << asText;
            }
        }
    }
}

// A text whose terminator is the last byte before an unreadable page, a byte range ending there,
// and both beginning at the first byte after one, of every length (so at every alignment) at
// every block offset, feed exactly their bytes and read nothing outside the page: the text feed
// looks for the terminator by whole 16-byte loads. The worst case is the empty range pointing
// at the unreadable page.
TEST(ChecksumRec, ItemsAtAPageEdgeReadNothingBeyond) {
    pxu::testing::GuardedPage const page;
    std::vector<unsigned char> all(64 + 130);
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<unsigned char>(1 + (i * 41) % 255);
    }
    unsigned char* const end = page.end();
    for (std::size_t offset = 0; offset < 64; ++offset) {
        for (std::size_t length = 0; length <= 130; ++length) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", length " + std::to_string(length));
            std::vector<unsigned char> const expected(all.begin(), all.begin() + offset + length);
            pxChecksumValue const want = digestOf(expected);

            std::memcpy(end - length, all.data() + offset, length);
            pxChecksumRec range;
            range.addToChecksum(all.data(), offset);
            range.addToChecksum(end - length, length);
            ASSERT_EQ(pxChecksumValue(range.getValueAndReset()), want);

            std::memcpy(end - length - 1, all.data() + offset, length);
            end[-1] = 0;
            pxChecksumRec text;
            text.addToChecksum(all.data(), offset);
            text.addToChecksum(reinterpret_cast<char const*>(end - length - 1));
            ASSERT_EQ(pxChecksumValue(text.getValueAndReset()), want);

            unsigned char* const begin = page.begin();
            std::memcpy(begin, all.data() + offset, length);
            begin[length] = 0;
            range.addToChecksum(all.data(), offset);
            range.addToChecksum(begin, length);
            ASSERT_EQ(pxChecksumValue(range.getValueAndReset()), want) << "range at the start";
            text.addToChecksum(all.data(), offset);
            text.addToChecksum(reinterpret_cast<char const*>(begin));
            ASSERT_EQ(pxChecksumValue(text.getValueAndReset()), want) << "text at the start";
        }
    }
}

// Random items split at random points give the digest of their concatenated bytes.
TEST(ChecksumRec, StreamHasNoSeparators) {
    std::mt19937 rng(7);
    for (int round = 0; round < 50; ++round) {
        std::vector<unsigned char> all(std::uniform_int_distribution<std::size_t>(0, 3000)(rng));
        for (auto& b : all) {
            b = static_cast<unsigned char>(rng());
        }
        pxChecksumRec rec;
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t const n =
                std::min(all.size() - pos, std::uniform_int_distribution<std::size_t>(0, 130)(rng));
            if (n == 8 && round % 2 == 0) {
                double d;
                std::memcpy(&d, all.data() + pos, 8);
                rec.addToChecksum(d);
            } else {
                rec.addToChecksum(all.data() + pos, n);
            }
            pos += n;
        }
        ASSERT_EQ(pxChecksumValue(rec.getValueAndReset()), digestOf(all)) << round;
    }
    pxChecksumRec ab;
    ab.addToChecksum("ab");
    ab.addToChecksum("cd");
    pxChecksumRec ba;
    ba.addToChecksum("cd");
    ba.addToChecksum("ab");
    EXPECT_NE(pxChecksumValue(ab.getValueAndReset()), pxChecksumValue(ba.getValueAndReset()));
    pxChecksumRec split;
    split.addToChecksum("a");
    split.addToChecksum("bc");
    pxChecksumRec joined;
    joined.addToChecksum("ab");
    joined.addToChecksum("c");
    EXPECT_EQ(pxChecksumValue(split.getValueAndReset()),
              pxChecksumValue(joined.getValueAndReset()));
}

TEST(ChecksumRec, ClearAndReadRestart) {
    pxChecksumRec fresh;
    fresh.addToChecksum("later");
    pxChecksumValue const later = fresh.getValueAndReset();

    pxChecksumRec rec;
    std::string const junk(200, 'j'); // more than a block, and a partial block
    rec.addToChecksum(junk.c_str());
    rec.clear();
    rec.addToChecksum("later");
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), later);
    // The read restarted the digest: the second read is the empty stream's.
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), kEmpty);
    rec.addToChecksum("later");
    EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), later);
}

TEST(ChecksumRec, DeletedThroughTheBase) {
    std::unique_ptr<ut_md5ChecksumRec> base = std::make_unique<pxChecksumRec>();
    base->addn(reinterpret_cast<unsigned char const*>("abc"), 3);
    EXPECT_EQ(pxChecksumValue(base->getValueAndReset()),
              fromHexDigest("900150983cd24fb0d6963f7d28e17f72"));
}

} // namespace
