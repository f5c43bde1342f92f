// Host hashes: XXH32 of the bytes with the seed; the case-folding hash over every byte value.
#include "ut/ut_hash.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

namespace {

// Checks the host hashes against known XXH32 values and against each other. The plain byte hash is
// the reference: text, pointer and case-folding hashes must each equal it, directly or through the
// text hash, for the same seed. This helper models the folding, changing only 'A' to 'Z' and
// leaving bytes from 128 up alone, whatever the locale.
unsigned char asciiLower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

TEST(UtHash, KnownValuesOfXxh32) {
    EXPECT_EQ(ut_hash_n_bytes(0, "", 0), 0x02CC5D05u);
    // Null text, empty text and a null pointer with count 0 all hash as no bytes at all.
    EXPECT_EQ(ut_hash_string(0, nullptr), 0x02CC5D05u);
    EXPECT_EQ(ut_hash_string(0, ""), 0x02CC5D05u);
    EXPECT_EQ(ut_hash_n_bytes(0, nullptr, 0), 0x02CC5D05u);
    EXPECT_EQ(ut_hash_string(0, "abc"), 0x32D153FFu);
}

TEST(UtHash, TextHashIsTheHashOfItsBytesAndSeedsDiffer) {
    char const* const texts[] = {"", "a", "abc", "block/path", "a somewhat longer key text 123"};
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        std::size_t const n = std::char_traits<char>::length(text);
        std::set<unsigned int> bySeed;
        for (unsigned int seed : {0u, 1u, 2u, 0x9E3779B9u, 0xFFFFFFFFu}) {
            unsigned int const h = ut_hash_string(seed, text);
            EXPECT_EQ(h, ut_hash_n_bytes(seed, text, n));
            EXPECT_EQ(h, ut_hash_string(seed, text)); // deterministic
            bySeed.insert(h);
        }
        // Five seeds must give five different hashes, even for the empty text, where the seed is
        // the only input.
        EXPECT_EQ(bySeed.size(), 5u);
    }
}

TEST(UtHash, PointerHashUsesTheAddressValue) {
    int a = 0;
    int b = 0;
    EXPECT_EQ(ut_hash_pointer(0, &a), ut_hash_pointer(0, &a));
    // Both ints hold 0, so a hash of the pointed-to value would be equal here.
    EXPECT_NE(ut_hash_pointer(0, &a), ut_hash_pointer(0, &b));
    EXPECT_NE(ut_hash_pointer(0, &a), ut_hash_pointer(1, &a));
    void const* p = &a;
    // The bytes hashed are those of the pointer variable itself, in the host's own layout.
    EXPECT_EQ(ut_hash_pointer(5, &a), ut_hash_n_bytes(5, &p, sizeof p));
}

TEST(UtHash, CaseFoldingCoversEveryByteValue) {
    for (unsigned int seed : {0u, 77u}) {
        // Starts at 1 because a 0 byte would end the text.
        for (int c = 1; c < 256; ++c) {
            SCOPED_TRACE("byte " + std::to_string(c) + ", seed " + std::to_string(seed));
            // The byte stands both first and third, so folding is checked beyond the first
            // character.
            char const text[] = {static_cast<char>(c), 'x', static_cast<char>(c), '\0'};
            char const lower[] = {static_cast<char>(asciiLower(static_cast<unsigned char>(c))), 'x',
                                  static_cast<char>(asciiLower(static_cast<unsigned char>(c))),
                                  '\0'};
            EXPECT_EQ(ut_hash_stringi(seed, text), ut_hash_string(seed, lower));
        }
    }
    // Exactly the ASCII letters collide with their other case; no other pair does.
    for (int c = 1; c < 256; ++c) {
        for (int d = c + 1; d < 256; ++d) {
            char const x[] = {static_cast<char>(c), '\0'};
            char const y[] = {static_cast<char>(d), '\0'};
            bool const same = asciiLower(static_cast<unsigned char>(c)) ==
                              asciiLower(static_cast<unsigned char>(d));
            // For example 'A' and 'a' must collide, while '@' and '`', also 32 apart, must not.
            ASSERT_EQ(ut_hash_stringi(3, x) == ut_hash_stringi(3, y), same) << c << " " << d;
        }
    }
    EXPECT_EQ(ut_hash_stringi(9, nullptr), ut_hash_string(9, ""));
}

TEST(UtHash, CaseFoldingOfLongTextsEqualsHashOfLowerCase) {
    std::mt19937 rng(1234);
    // Lengths just below, at and above 256 and 512 would expose a mistake where a long text is
    // folded in pieces.
    for (std::size_t length : {0u, 1u, 255u, 256u, 257u, 511u, 512u, 513u, 1000u, 5000u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string mixed;
        std::string lower;
        for (std::size_t i = 0; i < length; ++i) {
            // Gives 1 to 255, never NUL, so c_str() covers the full length.
            auto const c = static_cast<unsigned char>(1 + rng() % 255);
            mixed.push_back(static_cast<char>(c));
            lower.push_back(static_cast<char>(asciiLower(c)));
        }
        EXPECT_EQ(ut_hash_stringi(42, mixed.c_str()), ut_hash_string(42, lower.c_str()));
        // Folding text that is already lower case must change nothing.
        EXPECT_EQ(ut_hash_stringi(42, mixed.c_str()), ut_hash_stringi(42, lower.c_str()));
    }
}

} // namespace
