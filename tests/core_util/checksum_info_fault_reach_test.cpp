// The detail record's value prints and saves when each of their allocations fails, through the
// host allocator and the C++ allocator (std::bad_alloc, or the whole lines, digest and saved
// text; a byte text is never cut short), and the
// value's private hand-off of blocker identifiers and their addition to a record.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/capture.hpp"
#include "support/checksum_model.hpp"
#include "support/fault_injection.hpp"
#include "support/udd_classes.hpp"
#include "support/vx_testing.hpp"

#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Reaches the value's private hand-off.
struct pxChecksumInfoValuePeer {
    static void handOffReuseBlockers(pxChecksumInfoValue& value, std::vector<int>& ids) {
        value.handOffReuseBlockers(ids);
    }
};

namespace {

using pxu::testing::forEachAllocationFailure;
using pxu::testing::OutputCapture;
using pxu::testing::SmallModel;
using pxu::testing::withCxxFailures;
using Desc = pxChecksumInfoRec::DescIdType;

constexpr Desc kAny = Desc(19); // "%s"

// What adding an item with print-details and save-details on gives: the lines printed, the
// digest and the saved item's text (empty for the kinds that save no text).
struct Printed {
    std::string lines;
    pxChecksumValue digest;
    std::string saved;
    bool operator==(Printed const& o) const {
        return lines == o.lines && digest == o.digest && saved == o.saved;
    }
};

std::ostream& operator<<(std::ostream& os, Printed const& p) {
    return os << p.lines << "saved: " << p.saved;
}

TEST(FaultReachChecksumInfo, ValuePrintsUnderAllocationFailure) {
    SmallModel m;
    vx::ArrayPtr const cell = pxu::testing::own(vxCreateCellMatrix(1, 2));
    vxSetCell(cell.get(), 0, vxCreateString("a text longer than a short string"));
    vxSetCell(cell.get(), 1, vxCreateDoubleScalar(4));
    pxu::testing::UddHandle const object =
        pxu::testing::makeUddObject(pxu::testing::uddTestClasses().scalars);
    pxu::testing::setUddDouble(object.get(), "d", 2.5);
    std::vector<unsigned char> const bytes(40, 7);
    std::unique_ptr<pxChecksumInfoValue> const value = [&] {
        pxChecksumInfoRec source(&m.context);
        source.addItem(m.gain, 1.0, kAny, "x");
        return std::make_unique<pxChecksumInfoValue>(source);
    }();
    struct Case {
        char const* what;
        std::function<void(pxChecksumInfoRec&)> add;
    };
    Case const cases[] = {
        {"double", [&](pxChecksumInfoRec& r) { r.addItem(m.gain, 2.5, kAny, "a double"); }},
        {"text", [&](pxChecksumInfoRec& r) { r.addItem(m.gain, "some text", kAny, "a text"); }},
        {"wide text",
         [&](pxChecksumInfoRec& r) {
             r.addItem(m.gain, L"a wide text longer than a short string", kAny, "wide");
         }},
        {"bytes",
         [&](pxChecksumInfoRec& r) {
             r.addBytesItem(m.gain, bytes.data(), bytes.size(), kAny, "bytes");
         }},
        {"array", [&](pxChecksumInfoRec& r) { r.addItem(m.gain, cell.get(), kAny, "array"); }},
        {"UDD object",
         [&](pxChecksumInfoRec& r) {
             r.addItem(m.gain, object.get(), PX_UDD_CHECKSUM_DEFAULT, kAny, "object");
         }},
        {"finished value",
         [&](pxChecksumInfoRec& r) { r.addItem(m.gain, value.get(), kAny, "value"); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const run = [&] {
            pxChecksumInfoRec rec(&m.context);
            rec.setPrintDetails(true);
            rec.setSaveDetails(true);
            OutputCapture out;
            withCxxFailures([&] { c.add(rec); });
            char const* const saved = rec.getDetailItems().back()->textValue();
            return Printed{out.text(), rec.checksumRec().getValueAndReset(),
                           saved != nullptr ? saved : ""};
        };
        Printed const expected = run();
        ASSERT_NE(expected.lines.find("<CSDBG>"), std::string::npos);
        std::size_t const failures = forEachAllocationFailure([&] {
            try {
                Printed const got = run();
                EXPECT_FALSE(ut::fault::fired());
                EXPECT_EQ(got, expected);
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
            }
        });
        EXPECT_GT(failures, 0u);
    }
}

// The hand-off exchanges the identifiers; the side block is made only when identifiers come
// in, and a failure to make it leaves both sides as they were.
TEST(FaultReachChecksumInfo, HandOffExchangesTheBlockerIdentifiers) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    pxChecksumInfoValue value(rec);
    std::vector<int> none;
    pxChecksumInfoValuePeer::handOffReuseBlockers(value, none);
    EXPECT_TRUE(value.getReuseBlockerIds().empty());
    EXPECT_TRUE(none.empty());

    std::vector<int> ids = {3, 5};
    pxChecksumInfoValuePeer::handOffReuseBlockers(value, ids);
    EXPECT_EQ(value.getReuseBlockerIds(), (std::vector<int>{3, 5}));
    EXPECT_TRUE(ids.empty());
    ids = {7};
    pxChecksumInfoValuePeer::handOffReuseBlockers(value, ids);
    EXPECT_EQ(value.getReuseBlockerIds(), std::vector<int>{7});
    EXPECT_EQ(ids, (std::vector<int>{3, 5}));

    std::size_t const failures = forEachAllocationFailure([&] {
        pxChecksumInfoValue fresh(rec);
        std::vector<int> in = {11, 13};
        try {
            withCxxFailures([&] { pxChecksumInfoValuePeer::handOffReuseBlockers(fresh, in); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(fresh.getReuseBlockerIds(), (std::vector<int>{11, 13}));
            EXPECT_TRUE(in.empty());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(fresh.getReuseBlockerIds().empty());
            EXPECT_EQ(in, (std::vector<int>{11, 13}));
        }
    });
    EXPECT_GT(failures, 0u);
}

// The value's identifiers are appended to a record whole, or (memory exhausted) not at all.
TEST(FaultReachChecksumInfo, BlockersAddedToARecordWholeOrNotAtAll) {
    SmallModel m;
    pxChecksumInfoRec source(&m.context);
    pxChecksumInfoValue value(source);
    std::vector<int> ids = {3, 5, 8};
    pxChecksumInfoValuePeer::handOffReuseBlockers(value, ids);
    std::size_t const failures = forEachAllocationFailure([&] {
        pxChecksumInfoRec target(&m.context);
        try {
            withCxxFailures([&] { value.addBlockersToRec(&target); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(target.getReuseBlockerIds(), (std::vector<int>{3, 5, 8}));
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(target.getReuseBlockerIds().empty());
        }
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
