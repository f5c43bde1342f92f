// Once-fills: one fill per process even from many threads, and a fill that throws is retried.
#include "px_utility/core_util/once_fill_internal.hpp"

#include "support/threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pxu::callOnce;
using pxu::OnceFlag;

// Each case: how many fills throw before one completes. Every call reaches the fill until one
// completes, the exception reaches the caller, and no later call fills again.
TEST(OnceFill, ThrowingFillsAreRetriedUntilOneCompletes) {
    for (int throwing : {0, 1, 2, 5}) {
        SCOPED_TRACE("fills that throw: " + std::to_string(throwing));
        OnceFlag flag;
        int fills = 0;
        int thrown = 0;
        for (int call = 0; call < throwing + 3; ++call) {
            try {
                callOnce(flag, [&] {
                    ++fills;
                    if (fills <= throwing) {
                        throw std::bad_alloc();
                    }
                });
            } catch (std::bad_alloc const&) {
                ++thrown;
                EXPECT_FALSE(flag.done());
            }
        }
        EXPECT_EQ(thrown, throwing);
        EXPECT_EQ(fills, throwing + 1);
        EXPECT_TRUE(flag.done());
    }
}

// Threads that start together: the first fills throw, one completes, every thread then sees its
// value, and the completed fill ran exactly once.
TEST(OnceFill, ConcurrentFirstCallersFillOnceAfterFailures) {
    constexpr int kThreads = 8;
    for (int throwing : {0, 1, 3}) {
        SCOPED_TRACE("fills that throw: " + std::to_string(throwing));
        OnceFlag flag;
        std::vector<int> value;
        std::atomic<int> fills{0};
        std::atomic<int> sawValue{0};
        pxu::testing::onThreads(kThreads, [&](int) {
            for (;;) {
                try {
                    callOnce(flag, [&] {
                        if (fills.fetch_add(1) < throwing) {
                            throw std::runtime_error("fill failed");
                        }
                        value.assign(3, 7);
                    });
                    break;
                } catch (std::runtime_error const&) {
                }
            }
            if (value == std::vector<int>(3, 7)) {
                sawValue.fetch_add(1);
            }
        });
        EXPECT_EQ(fills.load(), throwing + 1);
        EXPECT_EQ(sawValue.load(), kThreads);
    }
}

} // namespace
