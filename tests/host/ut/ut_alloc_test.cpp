// Host allocator: live counting, realloc, overflow guards, fault injection and the runner.
#include "support/fault_injection.hpp"
#include "support/sanitizers.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Exercises the host allocator and the fault injector behind it. Tests compare the process-wide
// live and total counters as differences from values read at their start, so blocks owned by
// others don't matter. Arming the injector selects a coming request to fail, and disarming stops
// it and tells whether a failure happened; that state is shared by all threads and outlives a
// test, hence the fixture. The later tests cover the runner, which repeats a body while failing
// one request after another and checks that live counters return to where they were, and the C++
// allocator, which fails only inside marked sections.
constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();

class UtAlloc : public ::testing::Test {
protected:
    // A failed ASSERT leaves a test early, possibly with the injector still armed; disarming here
    // keeps that failure from hitting the next test's requests.
    void TearDown() override { ut::fault::disarm(); }
};

TEST_F(UtAlloc, CountsLiveBlocksAndBytes) {
    std::size_t const live = ut::fault::liveAllocations();
    std::size_t const bytes = ut::fault::liveBytes();
    void* a = utMalloc(10);
    void* b = utCalloc(3, 4);
    void* c = utMalloc(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(ut::fault::liveAllocations(), live + 3);
    // 22 = 10 + 3 * 4 + 0: the counter holds the sizes asked for, and the empty block counts as a
    // live block while adding no bytes.
    EXPECT_EQ(ut::fault::liveBytes(), bytes + 22);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(std::max_align_t), 0u);
    utFree(a);
    utFree(b);
    utFree(c);
    // Freeing null must change neither counter, which the two checks below would show.
    utFree(nullptr);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
    EXPECT_EQ(ut::fault::liveBytes(), bytes);
}

TEST_F(UtAlloc, CallocZeroesAndRefusesOverflowingSizes) {
    auto* zeros = static_cast<unsigned char*>(utCalloc(64, 4));
    ASSERT_NE(zeros, nullptr);
    for (std::size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(zeros[i], 0) << i;
    }
    utFree(zeros);

    std::size_t const live = ut::fault::liveAllocations();
    struct Case {
        std::size_t count, size;
    };
    // Each product wraps around: kMax / 2 * 4 becomes kMax - 3, kMax * kMax becomes 1, and 2 *
    // (kMax / 2 + 1) becomes 0. The last two would pass for tiny valid requests if only the
    // product were looked at.
    for (Case const c : {Case{kMax / 2, 4}, Case{kMax, kMax}, Case{2, kMax / 2 + 1}}) {
        SCOPED_TRACE(std::to_string(c.count) + " x " + std::to_string(c.size));
        EXPECT_EQ(utCalloc(c.count, c.size), nullptr);
    }
    EXPECT_EQ(utMalloc(kMax), nullptr);
    // Close enough to the top that adding more than 8 bytes to the size would wrap to a small
    // number.
    EXPECT_EQ(utMalloc(kMax - 8), nullptr);
    EXPECT_EQ(utMalloc(utMaxAllocationSize + 1), nullptr);
    // With a 64-bit size_t the product is 2^41 and does not wrap, so it is the size limit that has
    // to refuse this one, not the overflow check.
    EXPECT_EQ(utCalloc(std::size_t{1} << 20, std::size_t{1} << 21), nullptr);
    void* block = utMalloc(8);
    // A refused realloc does not release its block, so the block is still freed below, and the
    // live count must end where it began.
    EXPECT_EQ(utRealloc(block, utMaxAllocationSize + 1), nullptr);
    utFree(block);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
}

TEST_F(UtAlloc, ReallocGrowsShrinksAndKeepsContents) {
    // Realloc of null acts as malloc, so this block of 4 bytes is already part of the two
    // baselines read below.
    auto* p = static_cast<char*>(utRealloc(nullptr, 4));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "abcd", 4);
    std::size_t const live = ut::fault::liveAllocations();
    std::size_t const bytes = ut::fault::liveBytes();
    p = static_cast<char*>(utRealloc(p, 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
    // The old 4 bytes leave the count as the new 100000 enter it; the number of blocks stays the
    // same because a realloc replaces one block by one.
    EXPECT_EQ(ut::fault::liveBytes(), bytes + 100000 - 4);
    p = static_cast<char*>(utRealloc(p, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "ab", 2), 0);
    // Still relative to the baseline with 4 bytes in it: 2 bytes now live means bytes - 2.
    EXPECT_EQ(ut::fault::liveBytes(), bytes - 2);
    utFree(p);
}

TEST_F(UtAlloc, FailedReallocLeavesTheBlockWithTheCaller) {
    auto* p = static_cast<char*>(utMalloc(16));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789abcdef", 16);
    std::size_t const live = ut::fault::liveAllocations();
    std::size_t const bytes = ut::fault::liveBytes();

    // Requests are counted from the arming, so 1 means the very next one. A realloc of an existing
    // block is a request like any other.
    ut::fault::failNthAllocation(1);
    EXPECT_EQ(utRealloc(p, 1 << 20), nullptr);
    // True means the armed failure really happened, so the null above came from the injector.
    EXPECT_TRUE(ut::fault::disarm());
    EXPECT_EQ(utRealloc(p, kMax), nullptr); // too large: refused the same way

    // After both refusals the contents, the block count and the byte count must be untouched: the
    // caller still owns p and has to free it.
    EXPECT_EQ(std::memcmp(p, "0123456789abcdef", 16), 0);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
    EXPECT_EQ(ut::fault::liveBytes(), bytes);
    utFree(p);
}

TEST_F(UtAlloc, MallocWithCheckThrowsBadAlloc) {
    ut::fault::failNthAllocation(1);
    EXPECT_THROW(utMallocWithCheck(8), std::bad_alloc);
    // Succeeds without a disarm in between, because an arming made by failNthAllocation is used up
    // by its one failure.
    void* p = utMallocWithCheck(8);
    EXPECT_NE(p, nullptr);
    utFree(p);
}

TEST_F(UtAlloc, InjectorFailsExactlyTheNthRequestOnce) {
    for (std::size_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::size_t const total = ut::fault::totalAllocations();
        ut::fault::failNthAllocation(n);
        std::vector<void*> blocks;
        for (std::size_t i = 1; i <= 8; ++i) {
            // Read before request i is made, so the flag is first seen set at i = n + 1. For n = 2
            // it is false before requests 1 and 2 and true from 3 on.
            EXPECT_EQ(ut::fault::fired(), i > n) << "before request " << i;
            // Malloc, realloc of null and calloc take turns (requests 1, 2, 3) and share one
            // count. With n running from 1 to 5, each of the three is the failing one at least
            // once.
            void* p = (i % 3 == 0)   ? utCalloc(1, 8)
                      : (i % 3 == 1) ? utMalloc(8)
                                     : utRealloc(nullptr, 8);
            EXPECT_EQ(p == nullptr, i == n) << "request " << i;
            blocks.push_back(p);
        }
        EXPECT_TRUE(ut::fault::disarm());
        EXPECT_TRUE(ut::fault::fired()); // still tells about the last arming
        // The failed request is counted too: 7 blocks were made, yet the total grows by 8.
        EXPECT_EQ(ut::fault::totalAllocations(), total + 8);
        for (void* p : blocks) {
            utFree(p);
        }
    }
}

// Memory running out: from the n-th request on every request fails (the foreign ones too),
// until disarmed; a later arming starts afresh.
TEST_F(UtAlloc, ExhaustionFailsEveryRequestFromTheNthUntilDisarmed) {
    for (std::size_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        ut::fault::failAllocationsFrom(n);
        std::vector<void*> blocks;
        for (std::size_t i = 1; i <= 6; ++i) {
            void* p = (i % 2 == 0) ? utMalloc(8) : utCalloc(2, 4);
            // For n = 3, requests 1 and 2 succeed and 3 to 6 all fail, unlike the single failure
            // of failNthAllocation.
            EXPECT_EQ(p == nullptr, i >= n) << "request " << i;
            blocks.push_back(p);
        }
        // A request made outside the host allocator asks here whether to fail: yes while memory is
        // exhausted, no once disarmed.
        EXPECT_TRUE(ut::fault::failForeignRequest());
        EXPECT_TRUE(ut::fault::disarm());
        EXPECT_FALSE(ut::fault::failForeignRequest());
        void* after = utMalloc(8);
        EXPECT_NE(after, nullptr);
        blocks.push_back(after);
        ut::fault::failNthAllocation(2); // one failure only, the exhaustion is over
        for (std::size_t i = 1; i <= 3; ++i) {
            void* p = utMalloc(8);
            EXPECT_EQ(p == nullptr, i == 2) << "request " << i << " after re-arming";
            blocks.push_back(p);
        }
        for (void* p : blocks) {
            utFree(p);
        }
    }
}

TEST_F(UtAlloc, DisarmingBeforeTheFailureAndArmingZeroInjectNothing) {
    // Armed for the third request but disarmed after the first. If the count went on regardless, c
    // would be the third request and come back null.
    ut::fault::failNthAllocation(3);
    void* a = utMalloc(1);
    EXPECT_FALSE(ut::fault::disarm());
    void* b = utMalloc(1);
    void* c = utMalloc(1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr);
    // Requests are numbered from 1, so 0 matches none and the arming injects nothing.
    ut::fault::failNthAllocation(0);
    void* d = utMalloc(1);
    EXPECT_NE(d, nullptr);
    EXPECT_FALSE(ut::fault::fired());
    for (void* p : {a, b, c, d}) {
        utFree(p);
    }
}

TEST_F(UtAlloc, OneFailurePerArmingAcrossThreads) {
    constexpr int kThreads = 8;
    constexpr int kEach = 500;
    std::atomic<int> failures{0};
    // The threads make 8 * 500 = 4000 requests together, so number 1234 is certain to be reached.
    // A request count that lost or repeated a number between threads could give no failure or
    // several.
    ut::fault::failNthAllocation(1234);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&failures] {
            for (int i = 0; i < kEach; ++i) {
                void* p = utMalloc(16);
                if (p == nullptr) {
                    ++failures;
                }
                utFree(p);
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_TRUE(ut::fault::disarm());
    EXPECT_EQ(failures.load(), 1);
}

TEST_F(UtAlloc, TextCopies) {
    char const unterminated[4] = {'a', 'b', 'c', 'd'}; // a read past it would be caught by ASan
    struct Case {
        char const* text;
        std::size_t n;
        char const* expected;
    };
    // The copy ends at n characters or at the first NUL, whichever comes first: "a\0b" with n = 3
    // gives "a". With n = kMax, computing n + 1 for the terminator would wrap to 0, so the size
    // must come from the text's own length.
    Case const cases[] = {
        {"hello", 0, ""},        {"hello", 3, "hel"}, {"hello", 5, "hello"},
        {"hello", 100, "hello"}, {"", 4, ""},         {unterminated, 4, "abcd"},
        {unterminated, 2, "ab"}, {"a\0b", 3, "a"},    {"hello", kMax, "hello"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string("strndup n = ") + std::to_string(c.n) + " expecting " +
                     c.expected);
        char* copy = utStrndup(c.text, c.n);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.expected);
        utFree(copy);
    }

    char* dup = utStrdup("text");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "text");
    utFree(dup);

    // Null text gives null without asking for memory, so the total must not move; this tells it
    // apart from a failed allocation.
    std::size_t const total = ut::fault::totalAllocations();
    EXPECT_EQ(utStrdup(nullptr), nullptr);
    EXPECT_EQ(utStrndup(nullptr, 3), nullptr);
    EXPECT_EQ(ut::fault::totalAllocations(), total);

    EXPECT_EQ(utStrlen(nullptr), 0u);
    EXPECT_EQ(utStrlen(""), 0u);
    EXPECT_EQ(utStrlen("abc"), 3u);

    // Filled with 'x' so that a missing terminator shows: the text would then read "abxxxxx"
    // instead of "ab".
    char target[8] = "xxxxxxx";
    EXPECT_EQ(utStrcpy(target, "ab"), target);
    EXPECT_STREQ(target, "ab");
}

TEST_F(UtAlloc, TextCopiesReportExhaustionAsNull) {
    std::size_t const failing = pxu::testing::forEachAllocationFailure([] {
        char* copy = utStrdup("copy me");
        // The body runs both with and without an injected failure, and this flag tells which
        // result to expect. Freeing the copy is right either way, since utFree accepts null.
        if (ut::fault::fired()) {
            EXPECT_EQ(copy, nullptr);
        } else {
            ASSERT_NE(copy, nullptr);
            EXPECT_STREQ(copy, "copy me");
        }
        utFree(copy);
    });
    // One copy makes one request, so there is exactly one run in which something fails.
    EXPECT_EQ(failing, 1u);
}

TEST(FaultInjectionRunner, RunsOncePerAllocationAndStopsWhenNothingFails) {
    int runs = 0;
    std::vector<int> nullAt;
    std::size_t const failing = pxu::testing::forEachAllocationFailure([&] {
        ++runs;
        // All three requests are made even after a failure, so each run records only the index
        // that was failed on purpose: 0, then 1, then 2.
        void* blocks[3];
        for (int i = 0; i < 3; ++i) {
            blocks[i] = utMalloc(4);
            if (blocks[i] == nullptr) {
                nullAt.push_back(i);
            }
        }
        for (void* p : blocks) {
            utFree(p);
        }
    });
    EXPECT_EQ(failing, 3u);
    EXPECT_EQ(runs, 1 + 3 + 1); // warm-up, three failing runs, one run that completed
    EXPECT_EQ(nullAt, (std::vector<int>{0, 1, 2}));
}

TEST(FaultInjectionRunner, ReportsABlockLeftBehind) {
    std::vector<void*> leaked;
    // The macro requires exactly one non-fatal failure with this text, so the runner must report
    // the leak once, although failing either request leaves a block behind.
    EXPECT_NONFATAL_FAILURE(pxu::testing::forEachAllocationFailure([&] {
                                void* first = utMalloc(4);
                                void* second = utMalloc(4);
                                if (first == nullptr || second == nullptr) {
                                    // Remembers the surviving block outside the body, so the test
                                    // can free it after the runner has noticed it missing.
                                    leaked.push_back(
                                        first != nullptr ? first : second); // the fault: no cleanup
                                    return;
                                }
                                utFree(first);
                                utFree(second);
                            }),
                            "live counter \"host allocations\" changed");
    for (void* p : leaked) {
        utFree(p);
    }
}

TEST(FaultInjectionRunner, ChecksRegisteredCounters) {
    // Static, so the lambda without captures can read it and it stays valid for as long as the
    // registered counter may be called.
    static std::size_t objects = 0;
    pxu::testing::registerLiveCounter("test objects", [] { return objects; });
    EXPECT_NONFATAL_FAILURE(pxu::testing::forEachAllocationFailure([] {
                                void* p = utMalloc(1);
                                if (p == nullptr) {
                                    // Grows only in the run whose allocation failed, as an object
                                    // leaked on an error path would.
                                    ++objects;
                                }
                                utFree(p);
                            }),
                            "live counter \"test objects\" changed");
    // Gives the name a function that reads no test state and reports a constant 0, which cannot
    // look like a change to later runs.
    pxu::testing::registerLiveCounter("test objects", [] { return std::size_t{0}; });
}

// Every form of the C++ allocator fails inside a section, in turn with the host allocator's
// requests: the throwing forms throw std::bad_alloc, the nothrow forms give null.
TEST(FaultInjectionRunner, FailsTheCxxAllocatorInsideSections) {
    // Aligned more strictly than plain new usually guarantees, so new Wide picks the operator
    // forms that take std::align_val_t.
    struct alignas(64) Wide {
        unsigned char bytes[64];
    };
    struct Case {
        char const* name;
        std::function<bool()> request; // true when the request succeeded (and was released)
    };
    // Turns a request that throws into one that returns a bool, so throwing and nothrow forms fit
    // the same table. Only std::bad_alloc counts as a failure; another exception would escape.
    auto throwing = [](auto make) {
        return [make] {
            try {
                make();
                return true;
            } catch (std::bad_alloc const&) {
                return false;
            }
        };
    };
    // The blocks pass through a volatile pointer, so the compiler cannot drop the requests.
    static void* volatile sink = nullptr;
    Case const cases[] = {
        {"new", throwing([] { delete static_cast<int*>(sink = new int(1)); })},
        {"new[]", throwing([] { delete[] static_cast<int*>(sink = new int[3]); })},
        {"aligned new", throwing([] { delete static_cast<Wide*>(sink = new Wide); })},
        {"aligned new[]", throwing([] { delete[] static_cast<Wide*>(sink = new Wide[2]); })},
        {"nothrow new",
         [] {
             int* p = new (std::nothrow) int(1);
             delete p;
             return p != nullptr;
         }},
        {"nothrow new[]",
         [] {
             int* p = new (std::nothrow) int[3];
             delete[] p;
             return p != nullptr;
         }},
        {"nothrow aligned new",
         [] {
             Wide* p = new (std::nothrow) Wide;
             delete p;
             return p != nullptr;
         }},
        {"nothrow aligned new[]",
         [] {
             Wide* p = new (std::nothrow) Wide[2];
             delete[] p;
             return p != nullptr;
         }},
        {"std::string",
         throwing([] { std::string(100, 'x').swap(*std::make_unique<std::string>()); })},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<bool, bool>> outcomes; // (host block made, C++ request succeeded)
        std::size_t const failing = pxu::testing::forEachAllocationFailure([&] {
            void* block = utMalloc(8);
            // Only the request itself runs inside the section. The vector growth below also uses
            // the C++ allocator and must not be failed.
            bool const made = pxu::testing::withCxxFailures(c.request);
            // At most one of the two requests fails per run, and the flag must agree with what the
            // body saw.
            EXPECT_EQ(ut::fault::fired(), block == nullptr || !made);
            outcomes.emplace_back(block != nullptr, made);
            utFree(block);
            // Outside the section the C++ allocator never fails.
            EXPECT_TRUE(c.request());
        });
        // The string case asks twice, for the 100-character buffer, too long to be stored inside
        // the object, and for the object from make_unique. With the host block that makes 3
        // failing runs instead of 2.
        bool const twoRequests = c.name == std::string("std::string");
        EXPECT_EQ(failing, twoRequests ? 3u : 2u);
        // The two extra runs are the warm-up, at index 0, and the last one, in which nothing
        // fails.
        ASSERT_EQ(outcomes.size(), failing + 2);
        EXPECT_EQ(outcomes[1], std::make_pair(false, true)); // the host block fails first
        EXPECT_EQ(outcomes[2], std::make_pair(true, false)); // then the C++ request
        EXPECT_EQ(outcomes.back(), std::make_pair(true, true));
    }
}

// Memory from the replaced allocator is aligned as asked and freed again (the sized releases
// are declared only where the compiler enables sized deallocation).
TEST(FaultInjectionRunner, ReplacedCxxAllocatorKeepsAlignment) {
    for (std::size_t alignment :
         {std::size_t{1}, alignof(std::max_align_t), std::size_t{64}, std::size_t{4096}}) {
        SCOPED_TRACE(alignment);
        for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5000}}) {
            // Calls the operator directly, as a compiler may drop a new-expression but not this.
            // Sizes 1 and 5000 are no multiples of 64 or 4096, so alignment must not depend on a
            // rounded size.
            void* p = ::operator new (size, std::align_val_t{alignment});
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignment, 0u);
            // Writes every byte asked for, so a block shorter than its size can be noticed.
            std::memset(p, 0xA5, size);
            ::operator delete (p, std::align_val_t{alignment});
        }
    }
    // Even empty requests must give distinct addresses while both blocks are live.
    void* first = ::operator new(0);
    void* second = ::operator new(0);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second);
}

#if PXU_TEST_ASAN
// The replaced allocator forwards to AddressSanitizer's own, which still tells new[] from new:
// releasing an array with the single-object delete is reported.
TEST(FaultInjectionRunner, AddressSanitizerStillSeesMismatchedReleases) {
    static void* volatile sink = nullptr;
    // The statement runs in a child process, which the sanitizer's report ends; the pattern is
    // matched against its error output.
    EXPECT_DEATH(
        {
            sink = new int[4];
            delete static_cast<int*>(sink);
        },
        "alloc-dealloc-mismatch");
}
#endif

} // namespace
