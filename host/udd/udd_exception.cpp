// udd failures, host blocks and live counters.
#include "udd/udd_exception.hpp"
#include "udd/udd_counters.hpp"
#include "udd/udd_internal.hpp"

#include "ut/ut_alloc.hpp"

#include <new>

namespace udd::detail {

Counters& counters() noexcept {
    static Counters instance;
    return instance;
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
    char* copy = utStrdup(text != nullptr ? text : "");
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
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
    return utMallocWithCheck(size);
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
