// Hash key callbacks: what each passes to the host hash and how the compare callbacks order.
#include "px_utility/core_util/hash_keys.hpp"

#include "ut/ut_hash.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

void const* key(char const* text) {
    return text;
}

TEST(HashKeyCallbacks, HashesPassTheKeyToTheHostHashWithSeedZero) {
    char const* const texts[] = {"", "a", "Block/Sub", "BLOCK/sub", "\xE9t\xE9", nullptr};
    int context = 0;
    for (char const* text : texts) {
        SCOPED_TRACE(text ? text : "<null>");
        void const* slot = text;
        EXPECT_EQ(pxHashStrKeyFcn(&context, &slot), ut_hash_string(0, text));
        EXPECT_EQ(pxHashStrCIKeyFcn(nullptr, &slot), ut_hash_stringi(0, text));
        EXPECT_EQ(px_hash_key(nullptr, &slot), ut_hash_pointer(0, text));
    }
    // The pointer hash looks at the pointer, not at the text.
    char const a[] = "same";
    char const b[] = "same";
    void const* sa = a;
    void const* sb = b;
    EXPECT_EQ(pxHashStrKeyFcn(nullptr, &sa), pxHashStrKeyFcn(nullptr, &sb));
    EXPECT_EQ(px_hash_key(nullptr, &sa), ut_hash_pointer(0, a));
    EXPECT_EQ(px_hash_key(nullptr, &sb), ut_hash_pointer(0, b));
}

int strCmp(char const* a, char const* b) {
    void const* sa = key(a);
    void const* sb = key(b);
    return pxHashStrKeyCmpFcn(nullptr, &sa, &sb);
}

int strCmpCI(char const* a, char const* b) {
    void const* sa = key(a);
    void const* sb = key(b);
    return pxHashStrCIKeyCmpFcn(nullptr, &sa, &sb);
}

int lowerC(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Every pair of one-byte texts (byte 0 is the empty text), alone and behind an equal prefix.
TEST(HashKeyCallbacks, TextComparesExhaustiveOverSingleBytes) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            char const ta[3] = {'k', static_cast<char>(a), 0};
            char const tb[3] = {'k', static_cast<char>(b), 0};
            int const sign = (a > b) - (a < b);
            ASSERT_EQ(strCmp(ta + 1, tb + 1), sign) << a << ", " << b;
            ASSERT_EQ(strCmp(ta, tb), sign) << a << ", " << b;
            int const ci =
                lowerC(static_cast<unsigned char>(a)) - lowerC(static_cast<unsigned char>(b));
            ASSERT_EQ(strCmpCI(ta + 1, tb + 1), ci) << a << ", " << b;
            ASSERT_EQ(strCmpCI(ta, tb), ci) << a << ", " << b;
            // Keys equal under the case-insensitive compare hash alike.
            if (ci == 0) {
                void const* sa = ta;
                void const* sb = tb;
                ASSERT_EQ(pxHashStrCIKeyFcn(nullptr, &sa), pxHashStrCIKeyFcn(nullptr, &sb));
            }
        }
    }
}

TEST(HashKeyCallbacks, TextCompareCases) {
    struct Case {
        char const* a;
        char const* b;
        int exact; // pxHashStrKeyCmpFcn: exactly -1, 0 or 1
        int ci;    // pxHashStrCIKeyCmpFcn: the byte difference
    };
    Case const cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "ABC", 1, 0},
        {"ab", "abc", -1, -'c'},
        {"abd", "abc", 1, 1},
        {nullptr, "", 0, 0},
        {nullptr, nullptr, 0, 0},
        {nullptr, "a", -1, -'a'},
        {"\xE9", "z", 1, 0xE9 - 'z'}, // 0xE9 after every ASCII
                                      // letter
        {"Z", "\xE9", -1, 'z' - 0xE9},
        {"_", "A", 1, '_' - 'a'}, // case folding goes to lower case
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.a ? c.a : "<null>") + " vs " + (c.b ? c.b : "<null>"));
        EXPECT_EQ(strCmp(c.a, c.b), c.exact);
        EXPECT_EQ(strCmp(c.b, c.a), -c.exact);
        EXPECT_EQ(strCmpCI(c.a, c.b), c.ci);
        EXPECT_EQ(strCmpCI(c.b, c.a), -c.ci);
    }
}

TEST(HashKeyCallbacks, PointerCompareOrdersByAddress) {
    char block[4] = {};
    void const* const keys[] = {nullptr, block, block + 1, block + 3};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            void const* a = keys[i];
            void const* b = keys[j];
            EXPECT_EQ(px_compare_keys(nullptr, &a, &b), (i > j) - (i < j)) << i << ", " << j;
        }
    }
    // Equal texts at different addresses are different keys.
    char const x[] = "k";
    char const y[] = "k";
    void const* a = x;
    void const* b = y;
    EXPECT_NE(px_compare_keys(nullptr, &a, &b), 0);
}

} // namespace
