// sv prompt: the per-thread chain of input guards and the replaceable reply source.
#include "sv/prompt.hpp"

#include "pxsv/host_error_internal.hpp"
#include "ut/ut_print.hpp"

#include <atomic>
#include <iostream>
#include <mutex>
#include <utility>

namespace services::prompt {

namespace {

InputRequesterGuard const*& newestGuard() noexcept {
    thread_local InputRequesterGuard const* newest = nullptr;
    return newest;
}

std::atomic<std::size_t> gTrapped{0};

struct Source {
    std::mutex mutex;
    InputSource source;
};

Source& source() {
    static Source s;
    return s;
}

std::optional<std::string> readStandardInput(std::string_view /*prompt*/) {
    std::string line;
    if (!std::getline(std::cin, line)) {
        return std::nullopt;
    }
    return line;
}

} // namespace

InputRequesterGuard::InputRequesterGuard(int requester, bool trap) noexcept
    : outer_(newestGuard()), requester_(requester), trap_(trap) {
    newestGuard() = this;
}

InputRequesterGuard::~InputRequesterGuard() {
    newestGuard() = outer_;
}

bool inputTrapped() noexcept {
    InputRequesterGuard const* g = newestGuard();
    return g != nullptr && g->trap_;
}

int trappingRequester() noexcept {
    InputRequesterGuard const* g = newestGuard();
    return g != nullptr && g->trap_ ? g->requester_ : 0;
}

InputSource setInputSource(InputSource replacement) {
    Source& s = source();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::exchange(s.source, std::move(replacement));
}

std::string requestInput(std::string const& prompt) {
    if (inputTrapped()) {
        gTrapped.fetch_add(1, std::memory_order_relaxed);
        pxsv::detail::throwHostError(korva::services::InputTrapped(prompt));
    }
    utPrintf("%s", prompt.c_str());
    InputSource current;
    {
        Source& s = source();
        std::lock_guard<std::mutex> lock(s.mutex);
        current = s.source;
    }
    std::optional<std::string> reply = current ? current(prompt) : readStandardInput(prompt);
    if (!reply) {
        pxsv::detail::throwHostError(korva::services::NoInput());
    }
    return std::move(*reply);
}

std::size_t trappedRequestCount() noexcept {
    return gTrapped.load(std::memory_order_relaxed);
}

} // namespace services::prompt
