// Host printing: formatted text reaches the sink exactly, short and long, and sinks nest.
#include "support/capture.hpp"
#include "ut/ut_fault.hpp"
#include "ut/ut_print.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UtPrint, FormatsIntoTheSinkAndReturnsTheCount) {
    pxu::testing::OutputCapture out;
    EXPECT_EQ(utPrintf("%s=%d;", "x", 42), 5);
    EXPECT_EQ(utPrintf("%c|%c", 'a', '\0'), 3); // an embedded zero byte is printed too
    EXPECT_EQ(utPrintf("%s", ""), 0);
    EXPECT_EQ(out.text(), std::string("x=42;a|\0", 8));
}

TEST(UtPrint, LengthsAroundTheStackBufferAndLongTexts) {
    for (std::size_t length : {0u, 1u, 510u, 511u, 512u, 513u, 4096u, 100000u}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::string expected;
        for (std::size_t i = 0; i < length; ++i) {
            expected.push_back(static_cast<char>('a' + i % 26));
        }
        pxu::testing::OutputCapture out;
        EXPECT_EQ(utPrintf("%s", expected.c_str()), static_cast<int>(length));
        EXPECT_EQ(out.text(), expected);
    }
}

TEST(UtPrint, LongTextsTakeNoHostAllocation) {
    std::string const text(5000, 'q');
    pxu::testing::OutputCapture out;
    ut::fault::failNthAllocation(1);
    EXPECT_EQ(utPrintf("[%s]", text.c_str()), 5002);
    EXPECT_FALSE(ut::fault::disarm());
    EXPECT_EQ(out.text(), "[" + text + "]");
}

TEST(UtPrint, SinksNestAndRestore) {
    pxu::testing::OutputCapture outer;
    utPrintf("one ");
    {
        pxu::testing::OutputCapture inner;
        utPrintf("two");
        EXPECT_EQ(inner.text(), "two");
    }
    utPrintf("three");
    EXPECT_EQ(outer.text(), "one three");

    std::string seen;
    ut::OutputSink previous = ut::setOutputSink([&seen](std::string_view t) { seen.append(t); });
    utPrintf("%d", 7);
    ut::OutputSink mine = ut::setOutputSink(std::move(previous));
    EXPECT_TRUE(static_cast<bool>(mine));
    utPrintf("back");
    EXPECT_EQ(seen, "7");
    EXPECT_EQ(outer.text(), "one threeback");
}

} // namespace
