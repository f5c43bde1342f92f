// fl stack traces: frames are captured innermost first, skip and the limit are honoured, and
// the text has one line per frame.
#include "fl/stacktrace.hpp"

#include "support/text_lines.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using pxu::testing::linesOf;

__attribute__((noinline)) fl::diag::stacktrace_base capture(std::size_t max, std::size_t skip) {
    fl::diag::stacktrace_base trace(max, skip, true);
    asm volatile(""); // keeps the call above from becoming a tail call
    return trace;
}

TEST(FlStacktrace, CapturesFramesAndFormatsOneLinePerFrame) {
    fl::diag::stacktrace_base const trace(200, 0, true);
    ASSERT_GE(trace.size(), 3u);
    std::string const text = trace.to_string();
    std::vector<std::string> const lines = linesOf(text);
    ASSERT_EQ(lines.size(), trace.size());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines[0].rfind(" 0# 0x", 0), 0u) << lines[0];
    bool sawLibc = false;
    for (std::string const& line : lines) {
        sawLibc = sawLibc || (line.find(" in ") != std::string::npos &&
                              line.find("libc.so") != std::string::npos);
    }
    EXPECT_TRUE(sawLibc) << text;

    std::ostringstream out;
    trace.format(out);
    EXPECT_EQ(out.str(), text);
}

TEST(FlStacktrace, SkipAndLimit) {
    fl::diag::stacktrace_base const all = capture(50, 0);
    fl::diag::stacktrace_base const skipped = capture(50, 1);
    ASSERT_GE(all.size(), 3u);
    ASSERT_EQ(skipped.size() + 1, all.size());
    // Frame 0 of the first is inside capture(); the rest lie on the same path.
    for (std::size_t i = 2; i < all.size(); ++i) {
        EXPECT_EQ(all.address(i), skipped.address(i - 1)) << i;
    }
    EXPECT_EQ(capture(2, 0).size(), 2u);
    EXPECT_TRUE(capture(0, 0).empty());

    fl::diag::stacktrace_base const raw(5, 0, false);
    for (std::string const& line : linesOf(raw.to_string())) {
        EXPECT_EQ(line.find(" in "), std::string::npos) << line;
    }
}

} // namespace
