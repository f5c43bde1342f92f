// Colour cache: one shared instance per value, reference counts, release, swap, statistics.
#include "px_utility/core_util/color_cache.hpp"
#include "px_utility/core_util/standard_colors.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"
#include "vx/vx_array.hpp"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Every test starts and ends without a cache.
class ColorCacheTest : public ::testing::Test {
protected:
    // The cache is one instance for the whole process, so entries left by an earlier test would
    // upset the exact counts checked here.
    void SetUp() override { PXColorCache::destroyInstance(); }
    void TearDown() override { PXColorCache::destroyInstance(); }

    // getInstance makes the cache if there is none. Calling this after destroyInstance therefore
    // gives a new, empty cache, and a reference obtained earlier must not be used any more.
    static PXColorCache& cache() { return *PXColorCache::getInstance(); }
};

using ColorCache = ColorCacheTest;

std::string text(Color_tag const* c) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "(%g, %g, %g)", c->red, c->green, c->blue);
    return buffer;
}

TEST_F(ColorCache, AcquireTwiceReleaseTwice) {
    PXColor* a = cache().getColor(0.2, 0.4, 0.6);
    PXColor* b = cache().getColor(0.2, 0.4, 0.6);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache().getRefCount(a), 2u);
    EXPECT_EQ(cache().getNumColors(), 1u);
    // releaseColor takes the pointer by reference and sets it to null, so a copy is needed to ask
    // for the count afterwards. The copy stays valid because b still holds a reference.
    PXColor* const kept = a;
    cache().releaseColor(a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(cache().getRefCount(kept), 1u);
    EXPECT_EQ(cache().getNumColors(), 1u);
    cache().releaseColor(b);
    EXPECT_EQ(b, nullptr);
    // The last release removes the entry itself; no entry with count 0 stays behind.
    EXPECT_EQ(cache().getNumColors(), 0u);
}

// Values are compared exactly, without a tolerance: even neighbouring doubles get separate
// entries, and components outside 0..1 are not clamped. Minus zero equals zero, as in ordinary
// comparison, while NaN needs a rule of its own because it is not equal to itself.
TEST_F(ColorCache, WhichValuesShareAnEntry) {
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        char const* what;
        Color_tag a;
        Color_tag b;
        bool same;
    };
    Case const cases[] = {
        {"equal", {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}, true},
        {"blue differs in the 7th digit", {0.2, 0.4, 0.6}, {0.2, 0.4, 0.6000001}, false},
        {"next double", {0.5, 0.5, 0.5}, {0.5, 0.5, std::nextafter(0.5, 1.0)}, false},
        {"zero and minus zero", {0.0, -0.0, 0.0}, {-0.0, 0.0, -0.0}, true},
        {"red differs", {0.1, 0.4, 0.6}, {0.2, 0.4, 0.6}, false},
        {"green differs", {0.2, 0.3, 0.6}, {0.2, 0.4, 0.6}, false},
        {"outside 0..1 kept apart", {2.0, -1.0, 0.0}, {1.0, 0.0, 0.0}, false},
        {"infinities", {inf, -inf, 0.0}, {inf, -inf, 0.0}, true},
        // Every NaN is one value, so the cache's order stays strict.
        {"NaN components", {nan, 0.5, nan}, {nan, 0.5, -nan}, true},
        {"NaN and a number", {nan, 0.5, 0.5}, {0.5, 0.5, 0.5}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PXColor* a = cache().getColor(&c.a);
        PXColor* b = cache().getColor(&c.b);
        // Sharing shows in three ways: the same pointer, one entry instead of two, and one count
        // of 2 instead of two counts of 1.
        EXPECT_EQ(a == b, c.same);
        EXPECT_EQ(cache().getNumColors(), c.same ? 1u : 2u);
        EXPECT_EQ(cache().getRefCount(a), c.same ? 2u : 1u);
        cache().releaseColor(a);
        cache().releaseColor(b);
        EXPECT_EQ(cache().getNumColors(), 0u);
    }
}

TEST_F(ColorCache, TheThreeAcquireFormsGiveTheCachedInstance) {
    Color_tag const record{0.3, 0.6, 0.9};
    PXColor* byValue = cache().getColor(0.3, 0.6, 0.9);
    PXColor* byRecord = cache().getColor(&record);
    PXColor* byColor = cache().getColor(byValue);
    EXPECT_EQ(byValue, byRecord);
    EXPECT_EQ(byValue, byColor);
    // The colour record lies at the very start of the object, so both pointers hold the same
    // address. The casts to void pointers allow the two types to be compared.
    EXPECT_EQ(static_cast<void const*>(byValue->getColorPtr()), static_cast<void*>(byValue));
    EXPECT_EQ(text(byValue->getColorPtr()), "(0.3, 0.6, 0.9)");
    EXPECT_EQ(cache().getRefCount(byValue), 3u);
    // An instance of the same value that is not the cached one still finds the cached count.
    PXColor* unique = cache().getUniqueColorInstance(byValue);
    // The lookup goes by value, so passing the separate instance gives the cached one, whose count
    // rises from 3 to 4.
    PXColor* fromUnique = cache().getColor(unique);
    EXPECT_EQ(fromUnique, byValue);
    // The loop holds addresses of the variables, because releaseColor must set the caller's own
    // pointer to null. It releases four references to the cached instance and the one separate
    // instance.
    for (PXColor** c : {&byValue, &byRecord, &byColor, &unique, &fromUnique}) {
        cache().releaseColor(*c);
        EXPECT_EQ(*c, nullptr);
    }
    EXPECT_EQ(cache().getNumColors(), 0u);
}

TEST_F(ColorCache, NullArguments) {
    // The casts choose between the two pointer overloads; a bare nullptr would be ambiguous. Null
    // in gives null out, and no entry is made.
    EXPECT_EQ(cache().getColor(static_cast<Color_tag const*>(nullptr)), nullptr);
    EXPECT_EQ(cache().getColor(static_cast<PXColor const*>(nullptr)), nullptr);
    EXPECT_EQ(cache().getUniqueColorInstance(nullptr), nullptr);
    EXPECT_EQ(cache().getRefCount(nullptr), 0u);
    PXColor* none = nullptr;
    // Releasing null does nothing, which lets other tests release pointers that may be null
    // without checking them first.
    cache().releaseColor(none);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cache().getNumColors(), 0u);
}

// A unique instance has the same value as the cached one but is a separate object that is not
// counted. The caller must still release it.
TEST_F(ColorCache, UniqueInstanceLivesOutsideTheCache) {
    PXColor* cached = cache().getColor(0.1, 0.2, 0.3);
    PXColor* unique = cache().getUniqueColorInstance(cached);
    ASSERT_NE(unique, nullptr);
    EXPECT_NE(unique, cached);
    EXPECT_EQ(text(unique->getColorPtr()), "(0.1, 0.2, 0.3)");
    EXPECT_EQ(cache().getRefCount(unique), 1u); // the cached instance's count
    EXPECT_EQ(cache().getNumColors(), 1u);
    cache().releaseColor(unique); // freed at once (AddressSanitizer sees a leak otherwise)
    EXPECT_EQ(unique, nullptr);
    // The release went by the instance and not by its value: the cached colour of the same value
    // keeps its count of 1.
    EXPECT_EQ(cache().getRefCount(cached), 1u);
    // A unique instance of a value nobody caches has count 0 in the cache.
    PXColor* alone = cache().getColor(0.7, 0.7, 0.7);
    PXColor* other = cache().getUniqueColorInstance(alone);
    // This was the last reference to the value 0.7, so its entry goes. other still has the value,
    // but the lookup by value now finds nothing and gives 0; the one colour left is cached.
    cache().releaseColor(alone);
    EXPECT_EQ(cache().getRefCount(other), 0u);
    EXPECT_EQ(cache().getNumColors(), 1u);
    cache().releaseColor(other);
    cache().releaseColor(cached);
    EXPECT_EQ(cache().getNumColors(), 0u);
}

TEST_F(ColorCache, UniqueInstanceOutlivesTheCache) {
    PXColor* cached = cache().getColor(0.1, 0.2, 0.3);
    PXColor* unique = cache().getUniqueColorInstance(cached);
    // cached points to freed memory from here on and must not be released or read.
    PXColorCache::destroyInstance(); // frees cached, not unique
    pxuReleaseColor(unique);         // frees unique without making a new cache
    EXPECT_EQ(unique, nullptr);
    // existingInstance reports the cache without making one, so it can show that the release did
    // not bring it back. cache() would create it and hide the difference.
    EXPECT_EQ(PXColorCache::existingInstance(), nullptr);
}

// References to the cached instance of a value, without keeping one.
std::uint64_t countOf(double red, double green, double blue) {
    // Asking for the count must not change it. The probe adds a reference and gives it back, and
    // the unique copy then finds the count by value. For a value held twice the count goes 2, 3, 2
    // and the result is 2; for one not held it goes 0, 1, 0 and the temporary entry is gone again.
    PXColorCache& cache = *PXColorCache::getInstance();
    PXColor* probe = cache.getColor(red, green, blue);
    PXColor* unique = cache.getUniqueColorInstance(probe);
    cache.releaseColor(probe);
    std::uint64_t const count = cache.getRefCount(unique);
    cache.releaseColor(unique);
    return count;
}

// A swap gives up the reference that held had and takes a new one to the wanted colour. The
// caller's reference to the wanted colour stays the caller's and must be released separately.
TEST_F(ColorCache, Swap) {
    enum Wanted { sameValue, heldItself, otherValue, none };
    struct Case {
        char const* what;
        int heldCount; // references to held's value before the swap, the wanted one excluded
        Wanted wanted;
        std::uint64_t countAfter; // references to held's old value after the swap
        bool sameInstance;
    };
    Case const cases[] = {
        // held and wanted are one cached instance with count 2.
        {"same value, count 2", 1, sameValue, 2, true},
        {"wanted is held, count 1", 1, heldItself, 1, true},
        {"wanted is held, count 2", 2, heldItself, 2, true},
        {"other value, count 1", 1, otherValue, 0, false},
        {"other value, count 2", 2, otherValue, 1, false},
        {"null wanted", 1, none, 0, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        PXColor* held = cache().getColor(0.2, 0.4, 0.6);
        PXColor* const original = held;
        std::vector<PXColor*> extra;
        // Starts at 1 because held is itself the first reference.
        for (int i = 1; i < c.heldCount; ++i) {
            extra.push_back(cache().getColor(0.2, 0.4, 0.6));
        }
        // For sameValue this is a second reference to the same instance, which brings the count to
        // 2. For heldItself and none it stays null, and the release at the end of the loop has no
        // effect.
        PXColor* source = c.wanted == sameValue    ? cache().getColor(0.2, 0.4, 0.6)
                          : c.wanted == otherValue ? cache().getColor(0.9, 0.1, 0.1)
                                                   : nullptr;
        // With heldItself both arguments name the same instance. At count 1 it must survive:
        // giving up the old reference before taking the new one would remove the colour that is
        // about to be kept.
        cache().swapColor(held, c.wanted == heldItself ? held : source);
        EXPECT_EQ(held == original, c.sameInstance);
        if (c.wanted == none) {
            EXPECT_EQ(held, nullptr);
        } else {
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(text(held->getColorPtr()),
                      c.wanted == otherValue ? "(0.9, 0.1, 0.1)" : "(0.2, 0.4, 0.6)");
        }
        EXPECT_EQ(countOf(0.2, 0.4, 0.6), c.countAfter);
        if (c.wanted == otherValue) {
            // One reference belongs to source and the other is the one the swap took for held.
            EXPECT_EQ(countOf(0.9, 0.1, 0.1), 2u);
        }
        cache().releaseColor(held);
        cache().releaseColor(source);
        for (PXColor*& e : extra) {
            cache().releaseColor(e);
        }
        EXPECT_EQ(cache().getNumColors(), 0u);
    }
}

// A random sequence of acquisitions and releases, checked against a count per value.
TEST_F(ColorCache, RandomAcquireAndReleaseFollowCounts) {
    // The seed is fixed, so a failing sequence can be run again with the same library.
    std::mt19937 rng(20261230);
    double const values[] = {0.0, -0.0, 0.25, 0.5, 1.0};
    std::uniform_int_distribution<int> pick(0, 4);
    using Key = std::tuple<double, double, double>;
    std::map<Key, std::vector<PXColor*>> held;
    for (int step = 0; step < 20000; ++step) {
        // Adding 0.0 turns -0.0 into 0.0, so the cache sees plain zeros here, and zero is drawn
        // for two of the five indices.
        Key const key{values[pick(rng)] + 0.0, values[pick(rng)] + 0.0, values[pick(rng)] + 0.0};
        std::vector<PXColor*>& list = held[key];
        // Three draws in five acquire and the rest release, so the lists tend to grow; an empty
        // list has nothing to release and acquires instead.
        if (pick(rng) < 3 || list.empty()) {
            PXColor* c = cache().getColor(std::get<0>(key), std::get<1>(key), std::get<2>(key));
            // References to one value must all be the same instance, so comparing with the first
            // in the list is enough.
            ASSERT_TRUE(list.empty() || list.front() == c);
            list.push_back(c);
        } else {
            PXColor* c = list.back();
            list.pop_back();
            cache().releaseColor(c);
        }
        // countOf leaves the count as it was, so it can be called after each step without
        // disturbing the sequence.
        ASSERT_EQ(countOf(std::get<0>(key), std::get<1>(key), std::get<2>(key)), list.size());
    }
    std::size_t distinct = 0;
    for (auto& entry : held) {
        // Lists that became empty stay in the map, but the cache has dropped their entries, so
        // they are not counted.
        distinct += entry.second.empty() ? 0 : 1;
    }
    EXPECT_EQ(cache().getNumColors(), distinct);
    for (auto& entry : held) {
        for (PXColor*& c : entry.second) {
            cache().releaseColor(c);
        }
    }
    EXPECT_EQ(cache().getNumColors(), 0u);
}

// Rows are ordered by red, then green, then blue, not by time of acquisition: the colour with red
// 0.5 was acquired first and comes last. The fourth column is the reference count, 2 for the
// colour acquired twice.
TEST_F(ColorCache, StatsRowsFollowTheCacheOrder) {
    PXColor* c[] = {cache().getColor(0.5, 0.1, 0.1), cache().getColor(0.2, 0.9, 0.0),
                    cache().getColor(0.2, 0.3, 0.7), cache().getColor(0.2, 0.3, 0.7)};
    vxArray* stats = cache().getStats();
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(vxGetClassID(stats), vxDoubleClass);
    EXPECT_FALSE(vxIsComplex(stats));
    ASSERT_EQ(vxGetM(stats), 3u);
    ASSERT_EQ(vxGetN(stats), 4u);
    double const* d = vxGetPr(stats);
    double const expected[3][4] = {{0.2, 0.3, 0.7, 2}, {0.2, 0.9, 0.0, 1}, {0.5, 0.1, 0.1, 1}};
    for (std::size_t row = 0; row < 3; ++row) {
        for (std::size_t column = 0; column < 4; ++column) {
            SCOPED_TRACE("row " + std::to_string(row) + " column " + std::to_string(column));
            // The matrix is stored column by column with three rows, so row 1, column 3 is element
            // 3 * 3 + 1 = 10, the count 1 of (0.2, 0.9, 0.0).
            EXPECT_EQ(d[column * 3 + row], expected[row][column]);
        }
    }
    vxDestroyArray(stats);
    for (PXColor*& color : c) {
        cache().releaseColor(color);
    }
    vxArray* empty = cache().getStats();
    // An empty cache still gives four columns, so the result is 0-by-4 and not 0-by-0.
    EXPECT_EQ(vxGetM(empty), 0u);
    EXPECT_EQ(vxGetN(empty), 4u);
    vxDestroyArray(empty);
}

// Unlike the tests that use withCxxFailures, this one calls getStats directly. A failure must
// arrive as std::bad_alloc; the early return is right because no array was handed over.
TEST_F(ColorCache, StatsUnderHostAllocationFailure) {
    PXColor* c = cache().getColor(0.5, 0.1, 0.1);
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        vxArray* stats = nullptr;
        try {
            stats = cache().getStats();
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            return;
        }
        EXPECT_EQ(vxGetM(stats), 1u);
        vxDestroyArray(stats);
    });
    EXPECT_GT(runs, 0u);
    cache().releaseColor(c);
}

// Every C++ allocation of the cache's operations fails once: the operation throws
// std::bad_alloc and leaves the cache and the caller's pointers as they were.
TEST_F(ColorCache, AllocationFailures) {
    using pxu::testing::forEachAllocationFailure;
    using pxu::testing::withCxxFailures;
    PXColor* kept = cache().getColor(0.1, 0.1, 0.1);
    // An instance of a value nobody caches.
    PXColor* cached = cache().getColor(0.4, 0.4, 0.4);
    // Static because the operations below are lambdas without captures, as the function pointer in
    // Case requires, and such a lambda cannot use an ordinary local variable.
    static PXColor* loose;
    loose = cache().getUniqueColorInstance(cached);
    // Removes the entry for 0.4, so swapping to loose has to make a new entry and thus has
    // allocations that can fail.
    cache().releaseColor(cached);
    struct Case {
        char const* what;
        PXColor* (*op)(PXColor*& held); // held starts as one more reference to kept
    };
    Case const cases[] = {
        {"new value", [](PXColor*&) { return cache().getColor(0.3, 0.3, 0.3); }},
        {"unique instance", [](PXColor*& held) { return cache().getUniqueColorInstance(held); }},
        {"swap to a value not cached",
         [](PXColor*& held) {
             cache().swapColor(held, loose);
             return static_cast<PXColor*>(nullptr);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const runs = forEachAllocationFailure([&] {
            // Taken outside withCxxFailures, so each run begins with two references to kept before
            // the operation under test starts.
            PXColor* held = cache().getColor(kept);
            PXColor* got = nullptr;
            try {
                got = withCxxFailures([&] { return c.op(held); });
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                // The failed operation must have changed nothing: held was neither cleared nor
                // exchanged, no half-made entry exists, and the count is still 2.
                EXPECT_EQ(held, kept);
                EXPECT_EQ(cache().getNumColors(), 1u);
                EXPECT_EQ(cache().getRefCount(kept), 2u);
                cache().releaseColor(held);
                return;
            }
            // got is null for the swap, whose result is in held instead; releasing null has no
            // effect. The state is then back to one entry with count 1, as the next run expects.
            cache().releaseColor(got);
            cache().releaseColor(held);
            EXPECT_EQ(cache().getNumColors(), 1u);
            EXPECT_EQ(cache().getRefCount(kept), 1u);
        });
        EXPECT_GT(runs, 0u);
    }
    cache().releaseColor(loose);
    cache().releaseColor(kept);
}

TEST_F(ColorCache, CreationUnderAllocationFailure) {
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        // Without this a cache from the previous run would be returned as it is, and there would
        // be no creation to fail.
        PXColorCache::destroyInstance();
        PXColorCache* cache = nullptr;
        try {
            cache = pxu::testing::withCxxFailures([] { return PXColorCache::getInstance(); });
        } catch (std::bad_alloc const&) {
            // A failed creation must leave the shared pointer null, so that a later getInstance
            // tries again instead of returning an unfinished cache.
            EXPECT_EQ(PXColorCache::gInstance, nullptr);
            return;
        }
        EXPECT_EQ(cache, PXColorCache::gInstance);
    });
    EXPECT_GT(runs, 0u);
    EXPECT_EQ(PXColorCache::getInstance()->getNumColors(), 0u);
}

std::string addressText(PXColorCache const* cache) {
    char buffer[64];
    // Written with an explicit 0x and PRIxPTR because the output of %p differs between platforms,
    // and the text must match what printStats prints.
    std::snprintf(buffer, sizeof buffer, "0x%" PRIxPTR, reinterpret_cast<std::uintptr_t>(cache));
    return buffer;
}

TEST_F(ColorCache, PrintStats) {
    pxu::testing::OutputCapture out;
    cache().printStats();
    EXPECT_EQ(out.text(), "PXColorCache instance " + addressText(&cache()) + ", (0 entries)\n");
    out.clear();
    PXColor* a = cache().getColor(0.25, 0.5, 1.0);
    PXColor* b = cache().getColor(0.0, 0.125, 0.0);
    PXColor* b2 = cache().getColor(b);
    cache().printStats();
    // The rows follow the cache's order, so the colour with red 0.0 comes first although it was
    // acquired second. Components are printed with six decimals.
    EXPECT_EQ(out.text(), "PXColorCache instance " + addressText(&cache()) +
                              ", (2 entries)\n"
                              " (0.000000,0.125000,0.000000), 2 references\n"
                              " (0.250000,0.500000,1.000000), 1 references\n");
    for (PXColor** c : {&a, &b, &b2}) {
        cache().releaseColor(*c);
    }
}

TEST_F(ColorCache, DestroyInstance) {
    PXColorCache::destroyInstance();
    PXColorCache::destroyInstance(); // twice in a row is harmless
    EXPECT_EQ(PXColorCache::gInstance, nullptr);
    PXColorCache* first = PXColorCache::getInstance();
    EXPECT_EQ(PXColorCache::gInstance, first);
    // Colours still held are freed with the cache (the leak check of AddressSanitizer).
    first->getColor(0.1, 0.1, 0.1);
    first->getColor(0.1, 0.1, 0.1);
    pxuGetStandardColorPtr("red"); // the standard map's references go with it
    PXColorCache::destroyInstance();
    EXPECT_EQ(PXColorCache::gInstance, nullptr);
    EXPECT_EQ(PXColorCache::existingInstance(), nullptr);
    PXColorCache* second = PXColorCache::getInstance();
    EXPECT_EQ(second->getNumColors(), 0u);
    // The map is built again into the new cache.
    Color_tag const* red = pxuGetStandardColorPtr("red");
    EXPECT_EQ(text(red), "(0.9, 0, 0)");
    // Asking for one name fills the whole map, so the new cache holds 22 distinct colours and not
    // just red.
    EXPECT_EQ(second->getNumColors(), 22u);
}

} // namespace
