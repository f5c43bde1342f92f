// Test support: the fixture of host array tests under allocation failure.
#pragma once

#include "support/fault_injection.hpp"

#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

namespace pxu::testing {

// Adds the host array data blocks to the live counters forEachAllocationFailure checks, and
// disarms any failure a test left armed when the test ends.
class VxFault : public ::testing::Test {
protected:
    void SetUp() override {
        registerLiveCounter("host array data blocks", &vx::liveDataBlockCount);
    }
    void TearDown() override { ut::fault::disarm(); }
};

} // namespace pxu::testing
