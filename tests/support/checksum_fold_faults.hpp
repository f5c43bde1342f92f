// Test support: an array fold run once per allocation it makes, failing that allocation.
#pragma once

#include "support/checksum_stream.hpp"
#include "support/fault_injection.hpp"

#include "px_utility/core_util/checksum.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace pxu::testing {

// Folds a once per allocation the fold makes, failing that allocation: std::bad_alloc reaches
// the caller exactly when a failure fired, a run that completes gives the whole digest, and
// nothing is left behind (forEachAllocationFailure checks the live counters).
inline void expectArrayFoldSurvivesAllocationFailures(vxArray const* a) {
    pxChecksumValue const whole = foldedDigest(a);
    std::size_t const failures = forEachAllocationFailure([&] {
        pxChecksumRec rec;
        bool threw = false;
        try {
            withCxxFailures([&] { rec.addToChecksum(a); });
        } catch (std::bad_alloc const&) {
            threw = true;
        }
        EXPECT_EQ(threw, ut::fault::fired());
        if (!threw) {
            EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), whole);
        }
    });
    EXPECT_GT(failures, 0u);
}

} // namespace pxu::testing
