// Test support: an entry point run once per allocation it makes, each failure ending in
// std::bad_alloc and every other run giving the expected result.
#pragma once

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <utility>

namespace pxu::testing {

// Leaves a result as it is.
struct AsIs {
    template <class T> T&& operator()(T&& value) const noexcept { return std::forward<T>(value); }
};

// Runs call once per allocation it makes (forEachAllocationFailure, with withCxxFailures around
// call alone), failing that allocation: a run in which the failure fired must end in
// std::bad_alloc (the host's bad_alloc is one), any other run must give expected once project
// has made the result comparable (outside the failure section). Asserts that some run failed.
template <class Call, class Expected, class Project = AsIs>
void expectResultOrBadAlloc(Call const& call, Expected const& expected, Project project = {}) {
    std::size_t const failures = forEachAllocationFailure([&] {
        try {
            auto result = withCxxFailures(call);
            EXPECT_FALSE(ut::fault::fired()) << "an allocation failed and the call succeeded";
            EXPECT_EQ(project(std::move(result)), expected);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u) << "the call made no allocation to fail";
}

} // namespace pxu::testing
