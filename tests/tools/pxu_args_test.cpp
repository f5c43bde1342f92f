// pxu args, the argument counts of a call checked in order as a program. Every expected text
// follows from the library's documented rules and the host parser's grammar, not from earlier runs
// of the tool.
#include "vx/vx_names.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuArgs, ChecksCountsInOrder) {
    std::string const tooManyOut = "px_utility:general:TooManyOutputArgs";
    std::string const tooFewIn = "px_utility:general:TooFewInputArgs";
    std::string const tooManyIn = "px_utility:general:TooManyInputArgs";
    struct Case {
        std::vector<std::string> counts; // OUT MAXOUT IN MININ MAXIN
        std::string id;                  // empty: accepted
        std::string message;
    };
    Case const cases[] = {
        {{"2", "1", "0", "0", "-1"}, tooManyOut, "Too many output arguments."},
        {{"0", "-1", "0", "1", "2"}, tooFewIn, "Not enough input arguments."},
        {{"0", "-1", "3", "1", "2"}, tooManyIn, "Too many input arguments."},
        // Too many outputs is reported first even when the inputs are wrong as well.
        {{"2", "1", "5", "1", "2"}, tooManyOut, "Too many output arguments."},
        {{"2", "1", "0", "1", "2"}, tooManyOut, "Too many output arguments."},
        {{"1", "1", "2", "1", "-1"}, "", ""},
        {{"5", "-1", "0", "0", "-1"}, "", ""},
        {{"0", "0", "0", "0", "0"}, "", ""},
        {{"1", "1", "2", "2", "2"}, "", ""},
        {{"0", "0", "1", "2", "-1"}, tooFewIn, "Not enough input arguments."},
    };
    for (Case const& c : cases) {
        std::vector<std::string> args = {"args"};
        args.insert(args.end(), c.counts.begin(), c.counts.end());
        SCOPED_TRACE(pxu::testing::describeRun(args, ""));
        PxuResult const r = runPxu(args);
        if (c.id.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, "ok\n");
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.id + ": " + c.message + "\n");
        }
        args.insert(args.begin() + 1, "--json");
        PxuResult const j = runPxu(args);
        EXPECT_EQ(j.exitCode, c.id.empty() ? 0 : 1);
        json expected = {{"ok", c.id.empty()}};
        if (!c.id.empty()) {
            expected["id"] = c.id;
            expected["message"] = c.message;
        }
        EXPECT_EQ(pxu::testing::jsonLines(j.out), std::vector<json>{expected}) << j.out;
    }
    expectUsageErrors({
        {{"args"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2", "3", "4", "5", "6"}, "", "OUT MAXOUT IN MININ MAXIN"},
        {{"args", "1", "2", "3", "4", "x"}, "", "bad MAXIN 'x'"},
        {{"args", "1.5", "2", "3", "4", "5"}, "", "bad OUT '1.5'"},
        {{"args", "1", "2", "3", "4", "99999999999"}, "", "bad MAXIN '99999999999'"},
        {{"args", "--bogus", "1", "2", "3", "4", "5"}, "", "--bogus"},
    });
}

} // namespace
