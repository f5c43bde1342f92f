// Test support: an entry point run once per allocation it makes, each failure ending in
// std::bad_alloc (or the entry point's own report of it) and every other run giving the
// expected result.
#pragma once

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

namespace pxu::testing {

// Leaves a result as it is.
struct AsIs {
    template <class T> T&& operator()(T&& value) const noexcept { return std::forward<T>(value); }
};

// Runs call once per allocation it makes (forEachAllocationFailure, with withCxxFailures around
// call alone), failing that allocation: a run in which the failure fired must end in
// std::bad_alloc (the host's bad_alloc is one) or give one of failed (the call's own report of
// exhausted memory), any other run must give expected once project has made the result
// comparable (outside the failure section). Asserts that some run failed.
template <class Call, class Expected, class Project = AsIs>
void expectResultOrFailure(Call const& call, Expected const& expected,
                           std::vector<Expected> const& failed, Project project = {}) {
    std::size_t const failures = forEachAllocationFailure([&] {
        try {
            auto result = withCxxFailures(call);
            auto const value = project(std::move(result));
            if (!ut::fault::fired()) {
                EXPECT_EQ(value, expected);
            } else if (failed.empty()) {
                ADD_FAILURE() << "an allocation failed and the call succeeded";
            } else {
                EXPECT_NE(std::find(failed.begin(), failed.end(), value), failed.end())
                    << "an allocation failed and the call gave " << ::testing::PrintToString(value);
            }
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u) << "the call made no allocation to fail";
}

// As expectResultOrFailure for a call whose only report of exhausted memory is std::bad_alloc.
template <class Call, class Expected, class Project = AsIs>
void expectResultOrBadAlloc(Call const& call, Expected const& expected, Project project = {}) {
    expectResultOrFailure(call, expected, std::vector<Expected>(), project);
}

} // namespace pxu::testing
