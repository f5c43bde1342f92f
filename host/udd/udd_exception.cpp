// udd failures, host blocks and live counters.
#include "udd/udd_exception.hpp"
#include "udd/udd_counters.hpp"
#include "udd/udd_internal.hpp"

#include "ut/ut_alloc.hpp"

#include <cstring>
#include <new>

namespace udd::detail {

Counters& counters() noexcept {
    static Counters instance;
    return instance;
}

void* allocate(std::size_t size) {
    void* block = utMalloc(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* reallocate(void* block, std::size_t size) {
    void* grown = utRealloc(block, size);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return grown;
}

void deallocate(void* block) noexcept {
    utFree(block);
}

char* duplicate(char const* text) {
    if (text == nullptr) {
        text = "";
    }
    std::size_t const size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(allocate(size));
    std::memcpy(copy, text, size);
    return copy;
}

void fail(std::string const& message) {
    throw new Exception(message.c_str());
}

} // namespace udd::detail

namespace udd {

std::size_t liveObjectCount() noexcept {
    return detail::counters().objects.load(std::memory_order_relaxed);
}
std::size_t liveHandleCount() noexcept {
    return detail::counters().handles.load(std::memory_order_relaxed);
}
std::size_t liveValueCount() noexcept {
    return detail::counters().values.load(std::memory_order_relaxed);
}
std::size_t liveVectorCount() noexcept {
    return detail::counters().vectors.load(std::memory_order_relaxed);
}
std::size_t liveExceptionCount() noexcept {
    return detail::counters().exceptions.load(std::memory_order_relaxed);
}

} // namespace udd

Exception::Exception(char const* message) : message_(udd::detail::duplicate(message)) {
    udd::detail::increment(udd::detail::counters().exceptions);
}

Exception::~Exception() {
    udd::detail::deallocate(message_);
    udd::detail::decrement(udd::detail::counters().exceptions);
}

void* Exception::operator new(std::size_t size) {
    return udd::detail::allocate(size);
}

void Exception::operator delete(void* block) noexcept {
    udd::detail::deallocate(block);
}

char const* Exception::getMessage() const noexcept {
    return message_;
}

void UDErrorStatus::addError(char const* message) noexcept {
    ++errors_;
    message_ = message != nullptr ? message : "";
}

void UDErrorStatus::clear() noexcept {
    errors_ = 0;
    message_ = "";
}
