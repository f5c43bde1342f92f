// Test support: running one body on several threads that start together.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace pxu::testing {

// Runs body(i) for i in [0, n) on n threads of its own, released together once all n have
// started, and returns when every one has finished. body must not throw.
template <class Body> void onThreads(int n, Body body) {
    std::atomic<int> waiting{n};
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&waiting, &body, i] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
                std::this_thread::yield();
            }
            body(i);
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
}

} // namespace pxu::testing
