// ut printing: formats into a stack buffer (a heap buffer for long texts) and hands the text
// to the current sink.
#include "ut/ut_print.hpp"

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace {

void writeToStdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

struct SinkSlot {
    std::mutex mutex;
    // Shared so a print in flight keeps its sink alive while another thread replaces it.
    std::shared_ptr<ut::OutputSink const> sink;
};

SinkSlot& sinkSlot() {
    static SinkSlot slot;
    return slot;
}

std::shared_ptr<ut::OutputSink const> currentSink() {
    SinkSlot& slot = sinkSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.sink;
}

void emit(std::string_view text) {
    std::shared_ptr<ut::OutputSink const> sink = currentSink();
    if (sink) {
        (*sink)(text);
    } else {
        writeToStdout(text);
    }
}

} // namespace

int utPrintf(char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    int const count = utVprintf(format, args);
    va_end(args);
    return count;
}

int utVprintf(char const* format, std::va_list args) {
    char small[512];
    std::va_list again;
    va_copy(again, args);
    int const length = std::vsnprintf(small, sizeof small, format, args);
    if (length < 0) {
        va_end(again);
        return length;
    }
    auto const size = static_cast<std::size_t>(length);
    if (size < sizeof small) {
        va_end(again);
        emit(std::string_view(small, size));
        return length;
    }
    // Long texts use the ordinary heap, not the host allocator: printing must not take an
    // injected host allocation failure meant for the code under test.
    std::unique_ptr<char[]> large(new (std::nothrow) char[size + 1]);
    if (!large) {
        va_end(again);
        return -1;
    }
    std::vsnprintf(large.get(), size + 1, format, again);
    va_end(again);
    emit(std::string_view(large.get(), size));
    return length;
}

namespace ut {

OutputSink setOutputSink(OutputSink sink) {
    std::shared_ptr<OutputSink const> next;
    if (sink) {
        next = std::make_shared<OutputSink const>(std::move(sink));
    }
    SinkSlot& slot = sinkSlot();
    std::shared_ptr<OutputSink const> previous;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        previous = std::exchange(slot.sink, std::move(next));
    }
    return previous ? *previous : OutputSink();
}

} // namespace ut
