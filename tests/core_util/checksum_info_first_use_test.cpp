// Checksum detail record: the shared description buffer is made on first use, and a first use
// that fails for want of memory is tried again by the next one. Its own program, so that no
// other test has made the buffer before.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/checksum_model.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <new>

namespace {

TEST(ChecksumDescriptions, FailedFirstFillIsRetried) {
    pxu::testing::SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    auto const desc = pxChecksumInfoRec::DescIdType(13);
    ut::fault::failNthAllocation(1);
    EXPECT_THROW(rec.addItem(m.gain, 1.0, desc, 4), std::bad_alloc);
    EXPECT_TRUE(ut::fault::disarm());
    EXPECT_TRUE(rec.getDetailItems().empty());
    rec.addItem(m.gain, 1.0, desc, 4);
    ASSERT_EQ(rec.getDetailItems().size(), 1u);
    EXPECT_STREQ(rec.getDetailItems().back()->description(), "NonTunableParameter(4)");
}

} // namespace
