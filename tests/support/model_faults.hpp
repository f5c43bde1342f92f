// Test support: model builds under every allocation failure, where what fails is only ever the
// failure injected.
#pragma once

#include "support/fault_injection.hpp"

#include "px_utility/model/model_file.hpp"

#include "fl/except.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace pxu::testing {

// Runs op under forEachAllocationFailure with the C++ allocator's failures on (withCxxFailures):
// exhausted memory, a ModelError (the evaluator's own report of it) or a host exception is
// expected only when the failure fired. Returns the number of runs in which it fired.
template <class Op> std::size_t forEachModelFailure(Op const& op) {
    return forEachAllocationFailure([&] {
        try {
            withCxxFailures(op);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        } catch (pxu_model::ModelError const& e) {
            EXPECT_TRUE(ut::fault::fired()) << e.what();
        } catch (fl::except::IException const& e) {
            EXPECT_TRUE(ut::fault::fired()) << e.what();
        }
    });
}

} // namespace pxu::testing
