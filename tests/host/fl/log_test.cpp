// fl diagnostic logger: the level mask, indentation, traced scopes and the capture.
#include "fl/log.hpp"
#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

TEST(FlLog, MaskDecidesWhatIsWritten) {
    pxu::testing::LogCapture capture;
    fl::log::diagnostic_logger logger("test::mask");
    EXPECT_EQ(logger.level_mask(), 0u); // quiet until asked
    for (unsigned level : {1u, 4u, 8u, 256u}) {
        EXPECT_FALSE(logger.enabled(level));
    }
    logger.log(4, "not written");

    logger.set_level_mask(4 | 8 | 0x8000);
    struct Case {
        unsigned level;
        bool enabled;
    };
    for (Case const c : {Case{4, true}, Case{8, true}, Case{12, true}, Case{32, false},
                         Case{0, false}, Case{0x8000, false}, Case{0x8004, true}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EXPECT_EQ(logger.enabled(c.level), c.enabled);
    }
    logger.log(4, "info");
    logger.log(32, "scope");
    logger.write(8, "Flag Changed. Old Value = ", 2, ", warn: ", true);
    EXPECT_EQ(capture.texts("test::mask"),
              (Texts{"info", "Flag Changed. Old Value = 2, warn: true"}));
    std::vector<fl::log::line> const lines = capture.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].logger, "test::mask");
    EXPECT_EQ(lines[0].level, 4u);
    EXPECT_EQ(lines[1].level, 8u);
}

TEST(FlLog, MaskSetByNameReachesLiveAndLaterLoggers) {
    pxu::testing::LogCapture capture;
    fl::log::diagnostic_logger early("test::named");
    fl::log::diagnostic_logger other("test::other");
    fl::log::set_level_mask("test::named", fl::log::all_levels);
    fl::log::diagnostic_logger late("test::named");
    EXPECT_TRUE(early.enabled(256));
    EXPECT_TRUE(late.enabled(1));
    EXPECT_FALSE(other.enabled(1));
    early.log(1, "early");
    late.log(2, "late");
    other.log(1, "other");
    EXPECT_EQ(capture.texts("test::named"), (Texts{"early", "late"}));
    EXPECT_TRUE(capture.texts("test::other").empty());
}

TEST(FlLog, ScopesIndentNestedLines) {
    pxu::testing::LogCapture capture;
    fl::log::diagnostic_logger logger("test::indent");
    logger.set_level_mask(fl::log::all_levels);
    logger.log(4, "outside");
    {
        fl::log::indent_scope one(logger);
        logger.log(4, "one");
        {
            fl::log::indent_scope two(logger);
            logger.log(4, "two");
        }
        logger.log(4, "one again");
    }
    logger.unindent(); // at zero: stays zero
    logger.log(4, "outside again");
    EXPECT_EQ(capture.texts("test::indent"),
              (Texts{"outside", "  one", "    two", "  one again", "outside again"}));
}

void tracedSetter(fl::log::diagnostic_logger& logger, bool fail) {
    fl::log::trace_scope scope(logger, "void setter(flag)");
    logger.log(8, "inside");
    if (fail) {
        throw std::runtime_error("failed");
    }
}

TEST(FlLog, TraceScopeWritesEntryAndExitAndMarksAThrow) {
    pxu::testing::LogCapture capture;
    fl::log::diagnostic_logger logger("test::trace");
    logger.set_level_mask(8 | 32 | 64);
    tracedSetter(logger, false);
    EXPECT_THROW(tracedSetter(logger, true), std::runtime_error);
    EXPECT_EQ(capture.texts("test::trace"),
              (Texts{"void setter(flag)", "  inside", "void setter(flag)", "void setter(flag)",
                     "  inside", "void setter(flag) [throw]"}));
    EXPECT_EQ(logger.indentation(), 0u);

    // Entry level off: no entry line and no indentation; the exit line still follows its level.
    capture.clear();
    logger.set_level_mask(8 | 64);
    tracedSetter(logger, false);
    EXPECT_EQ(capture.texts("test::trace"), (Texts{"inside", "void setter(flag)"}));
}

TEST(FlLog, WideLoggerWritesUtf8AndSinkReceivesLines) {
    fl::log::wdiagnostic_logger logger("test::wide");
    logger.set_level_mask(4);
    std::vector<fl::log::line> seen;
    fl::log::line_sink previous =
        fl::log::set_line_sink([&seen](fl::log::line const& l) { seen.push_back(l); });
    bool const wasCapturing = fl::log::set_capture(false);
    logger.log(4, std::wstring{L'p', 0xE9, 0xD83D, 0xDE00});
    fl::log::set_capture(wasCapturing);
    fl::log::set_line_sink(std::move(previous));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].logger, "test::wide");
    EXPECT_EQ(seen[0].text, "p\xC3\xA9\xF0\x9F\x98\x80");
}

} // namespace
