// udd vectors.
#include "udd/udd_vector.hpp"

#include "udd/udd_internal.hpp"

#include "ut/ut_alloc.hpp"

#include <string>

using udd::detail::counters;

Vector::Vector() noexcept {
    udd::detail::increment(counters().vectors);
}

Vector::~Vector() {
    udd::detail::deallocate(entries_);
    udd::detail::decrement(counters().vectors);
}

void* Vector::operator new(std::size_t size) {
    return utMallocWithCheck(size);
}

void Vector::operator delete(void* block) noexcept {
    udd::detail::deallocate(block);
}

void Vector::setSize(int size) {
    if (size < 0) {
        udd::detail::fail("Vector::setSize: negative size " + std::to_string(size));
    }
    if (size > size_) {
        auto* grown = static_cast<UDInterface**>(udd::detail::reallocate(
            entries_, static_cast<std::size_t>(size) * sizeof(UDInterface*)));
        for (int i = size_; i < size; ++i) {
            grown[i] = nullptr;
        }
        entries_ = grown;
    }
    size_ = size;
}

UDInterface* Vector::get(int i) const {
    if (i < 0 || i >= size_) {
        udd::detail::fail("Vector::get: index " + std::to_string(i) + " outside a vector of " +
                          std::to_string(size_));
    }
    return entries_[i];
}

void Vector::set(int i, UDInterface* entry) {
    if (i < 0 || i >= size_) {
        udd::detail::fail("Vector::set: index " + std::to_string(i) + " outside a vector of " +
                          std::to_string(size_));
    }
    entries_[i] = entry;
}
