// pxsv enumeration texts: texts or identifiers, pair texts, and tables that copy or refer.
#include "pxsv/enum_msg.hpp"

#include "support/fault_injection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

namespace {

// Makes a new object on each call, so two results are different pointers with the same text.
std::shared_ptr<resource_core::BaseMsgID const> zoh() {
    return std::make_shared<px_utility::general::Timeseries_Interp_zoh const>();
}

TEST(EnumMsg, StringOrId) {
    pxsvStringOrID const text(pxsvString(L"plain"));
    EXPECT_FALSE(text.isID());
    EXPECT_EQ(text.toUString().str(), L"plain");
    pxsvStringOrID const id(zoh());
    ASSERT_TRUE(id.isID());
    // An identifier gives two strings: text() names the message, while toUString() gives its
    // readable text, "zoh".
    EXPECT_EQ(id.id()->text(), "px_utility:general:Timeseries_Interp_zoh");
    EXPECT_EQ(id.toUString().str(), L"zoh");
    pxsvStringOrID const copy = id;
    EXPECT_EQ(copy.id(), id.id()); // shared
    EXPECT_EQ(pxsvStringOrID().toUString().str(), L"");
    // A null identifier pointer counts as having no identifier.
    EXPECT_FALSE(pxsvStringOrID(std::shared_ptr<resource_core::BaseMsgID const>()).isID());
}

TEST(EnumMsg, PairTextAndTables) {
    // The second pair sets the third field to 1 and is therefore not visible. Its display text
    // also replaces "lin".
    EnumMsgIdPairs const pairs[] = {
        {zoh(), 1, 0, nullptr, nullptr},
        {pxsvString(L"lin"), 2, 1, L"Linear", L"straight lines"},
        {zoh(), 3, 0, nullptr, nullptr}, // a second value with the same text
    };
    EXPECT_EQ(pairs[0].text().str(), L"zoh");
    EXPECT_EQ(pairs[1].text().str(), L"Linear"); // the display text wins
    EXPECT_TRUE(pairs[0].visible());
    EXPECT_FALSE(pairs[1].visible());
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy);
        EnumMsgIds const table(3, pairs, copy);
        EXPECT_EQ(table.count(), 3);
        // Without a copy the table refers to the caller's array, which must then outlive it.
        EXPECT_EQ(&table.pair(0) == &pairs[0], !copy);
        EXPECT_EQ(table.findValue(2)->text().str(), L"Linear");
        EXPECT_EQ(table.findValue(4), nullptr);
        EXPECT_EQ(table.findText(pxsvString(L"zoh"))->value(), 1); // the first of two
        // The search uses the text that is shown, so this pair is found as "Linear" only.
        EXPECT_EQ(table.findText(pxsvString(L"lin")), nullptr);
    }
    // A null array is accepted when the count is zero.
    EnumMsgIds const empty(0, nullptr, false);
    EXPECT_EQ(empty.findValue(0), nullptr);
    EXPECT_THROW(EnumMsgIds(-1, pairs, false), std::invalid_argument);
    EXPECT_THROW(EnumMsgIds(1, nullptr, true), std::invalid_argument);
}

// Texts from the catalogue and copied tables either come out whole or throw std::bad_alloc.
TEST(EnumMsg, WithoutMemory) {
    // Built before failures start, so only the table and its look-ups meet them.
    EnumMsgIdPairs const pairs[] = {{zoh(), 1, 0, nullptr, nullptr},
                                    {pxsvString(L"lin"), 2, 0, nullptr, nullptr}};
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxu::testing::withCxxFailures([&] {
                EnumMsgIds const table(2, pairs, true);
                EXPECT_EQ(table.findValue(1)->text().str(), L"zoh");
                // No display text is set here, so "lin" is found. The address must lie in the
                // table's own copy.
                EXPECT_EQ(table.findText(pxsvString(L"lin")), &table.pair(1));
            });
        } catch (std::bad_alloc const&) {
        }
    });
    EXPECT_GT(runs, 0u);
}

} // namespace
