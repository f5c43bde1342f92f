// Once-fills: process-wide caches filled on first use, retried when the fill throws.
#pragma once

#include <atomic>
#include <mutex>
#include <utility>

namespace pxu {

// The flag of a once-fill. Constant-initialised, so a static one is ready before any code runs.
// std::once_flag is not used for fills that can throw: whether std::call_once is retried after
// its callable throws differs between toolchains (some block the next caller for ever).
class OnceFlag {
public:
    constexpr OnceFlag() noexcept = default;
    OnceFlag(OnceFlag const&) = delete;
    OnceFlag& operator=(OnceFlag const&) = delete;

    // Whether a fill has completed.
    bool done() const noexcept { return done_.load(std::memory_order_acquire); }

private:
    template <class Fill> friend void callOnce(OnceFlag& flag, Fill&& fill);

    std::atomic<bool> done_{false};
    std::mutex mutex_;
};

// Runs fill() unless a fill through flag has completed. Concurrent first callers wait while one
// of them fills; everything fill() wrote is visible to every caller that returns. When fill()
// throws, the exception reaches its caller, the flag stays unset and the next call (or a
// waiting one) fills again. fill must not call callOnce on the same flag.
template <class Fill> void callOnce(OnceFlag& flag, Fill&& fill) {
    if (flag.done_.load(std::memory_order_acquire)) {
        return;
    }
    std::lock_guard<std::mutex> const lock(flag.mutex_);
    if (flag.done_.load(std::memory_order_relaxed)) {
        return;
    }
    std::forward<Fill>(fill)();
    flag.done_.store(true, std::memory_order_release);
}

} // namespace pxu
