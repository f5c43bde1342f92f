// pxu's command-line run as a program: command words that name no subcommand are named in the
// message, and every diagnostic of the command line, CLI11's too, is one line.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pxu::testing::describeRun;
using pxu::testing::PxuResult;
using pxu::testing::runPxu;

// expectUsageErrors wants exit code 2, an empty stdout and the given text somewhere in stderr, so
// a case may leave out the tail of the message. The closing quote matters: 'pxu' cannot match a
// message about 'pxu path', so a case also pins the command level that is blamed. An empty word
// counts as an unknown name, not as a missing one.
TEST(PxuCommands, UnknownCommandWordsAreNamed) {
    pxu::testing::expectUsageErrors({
        {{"nosuch"}, "", "unknown subcommand 'nosuch' for 'pxu'"},
        {{"path", "nosuch", "a"}, "", "unknown subcommand 'nosuch' for 'pxu path'"},
        {{"expr", "numbr", "1"}, "", "unknown subcommand 'numbr' for 'pxu expr'"},
        {{""}, "", "unknown subcommand '' for 'pxu'"},
        {{"path", "", "a"}, "", "unknown subcommand '' for 'pxu path'"},
        // An option where a command word must stand is named, not taken for a missing word.
        {{"-x", "eval", "1"}, "", "unknown option '-x' for 'pxu' (see pxu --help)"},
        {{"path", "--nosuch", "encode"}, "", "unknown option '--nosuch' for 'pxu path'"},
        {{"--max-input-bytesX", "eval", "1"}, "", "unknown option '--max-input-bytesX' for 'pxu'"},
        {{"--", "eval", "1"}, "", "'pxu' needs its subcommand before '--'"},
        {{"expr", "--", "number", "1"}, "", "'pxu expr' needs its subcommand before '--'"},
    });
}

TEST(PxuCommands, CommandLineDiagnosticsAreOneLine) {
    struct Case {
        std::vector<std::string> args;
        // The whole of stderr, not a part of it as in UsageCase.
        std::string err;
    };
    std::vector<Case> const cases = {
        {{}, "pxu: A subcommand is required (see pxu --help)\n"},
        {{"path"}, "pxu: A subcommand is required (see pxu path --help)\n"},
        {{"eval", "--outputs"}, "pxu: --outputs: 1 required N missing (see pxu eval --help)\n"},
        {{"eval", "--outputs", "1", "--outputs", "2", "1"},
         "pxu: --outputs: At Most 1 required but received 2 (see pxu eval --help)\n"},
        {{"--max-input-bytes"}, "pxu: --max-input-bytes: 1 required N missing (see pxu --help)\n"},
        {{"path", "encode", "--sep", "xx", "a"},
         "pxu: --sep: xx not in {at,bar,none} (see pxu path encode --help)\n"},
        {{"version", "x"},
         "pxu: The following argument was not expected: x (see pxu version --help)\n"},
        {{"checksum", "--diff", "a"},
         "pxu: --diff: At least 2 required but received 1 (see pxu checksum --help)\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        // With no input given, stdin is an empty file, so a command that reads it meets end of
        // file instead of waiting.
        PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        // Full equality is what proves the single line: a second line or a missing final newline
        // fails here, where a substring search would pass.
        EXPECT_EQ(r.err, c.err);
    }
    // The forms of the input limit that stand before the family still work.
    pxu::testing::expectRuns({
        {{"--max-input-bytes=8", "eval", "1"}, "", "1x1 double = 1\n"},
        {{"--max-input-bytes", "8", "eval"}, "2\n", "1x1 double = 2\n"},
    });
}

TEST(PxuCommands, HelpNamesTheToolNotThePathItWasStartedBy) {
    std::vector<std::vector<std::string>> const commands = {
        {"--help"}, {"path", "--help"}, {"path", "encode", "--help"}, {"eval", "-h"}};
    for (std::vector<std::string> const& args : commands) {
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const r = runPxu(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        std::string words = "Usage: pxu";
        // Leaves out the last argument, the help flag: path encode --help gives "Usage: pxu path
        // encode", and --help alone leaves "Usage: pxu". The runner passes PXU_TOOL_PATH as
        // argv[0], so the expected text holds the bare name on purpose.
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            words += " " + args[i];
        }
        EXPECT_NE(r.out.find(words + " [OPTIONS]"), std::string::npos) << r.out;
    }
}

} // namespace
