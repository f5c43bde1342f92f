// pxu output that cannot be made (memory runs out, stdout cannot be written) is a failure with a
// message on stderr, never a shorter output and exit 0.
#include "tools/pxu_runner.hpp"

#include "support/sanitizers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace pxu::testing; // the runner's helpers

// A model whose details print one bytes line of 8 MiB of zeros (about 17 MB of text).
std::string const kLarge = R"json({"system": "m", "blocks": [{"id": "b"}], "items": [
    {"description": "CompiledWidth", "object": "b", "array": "zeros(1024)"}]})json";

// Under a sweep of address-space limits, from too small to start up to enough for the whole
// run, each run prints the whole text and exits 0, or prints nothing and exits non-zero with a
// message. Sanitizer builds reserve far more address space than any limit and end the program
// when memory runs out instead of throwing, so the sweep runs in plain builds only.
TEST(PxuOutputFailure, OutOfMemoryIsAFailureNeverAShorterOutput) {
#if PXU_TEST_ASAN || PXU_TEST_TSAN
    GTEST_SKIP() << "address-space limits need a build without sanitizers";
#else
    TempFile const model(kLarge);
    // Each command's output is several MB, built whole before it is printed.
    std::vector<std::vector<std::string>> const runs = {
        {"checksum", "--model", model.path, "--details"},
        {"eval", "ones(1024, 1024)"},
    };
    for (std::vector<std::string> const& args : runs) {
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const whole = runPxu(args);
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        std::string words;
        for (std::string const& a : args) {
            words += " '" + a + "'";
        }
        std::size_t failed = 0;
        for (int megabytes = 48; megabytes <= 240; megabytes += 16) {
            SCOPED_TRACE(megabytes);
            TempFile const out;
            TempFile const err;
            std::string const command = "ulimit -v " + std::to_string(megabytes * 1024) +
                                        "; exec '" + PXU_TOOL_PATH + "'" + words + " > '" +
                                        out.path + "' 2> '" + err.path + "' < /dev/null";
            int const status = std::system(command.c_str());
            std::string const text = readWholeFile(out.path);
            std::string const message = readWholeFile(err.path);
            if (status == 0) {
                EXPECT_TRUE(text == whole.out)
                    << text.size() << " of " << whole.out.size() << " bytes";
                EXPECT_EQ(message, "");
            } else {
                ++failed;
                EXPECT_EQ(text.size(), 0u);
                EXPECT_NE(message, "");
            }
        }
        EXPECT_GT(failed, 0u); // the smallest limit is too small
    }
#endif
}

// A full disk under each form of checksum --model output.
TEST(PxuOutputFailure, UnwritableOutputIsAFailure) {
    TempFile const model(kLarge);
    std::vector<std::vector<std::string>> const runs = {
        {"checksum", "--model", model.path},
        {"checksum", "--model", model.path, "--details"},
        {"checksum", "--model", model.path, "--json"},
        {"checksum", "--diff", model.path, model.path},
    };
    for (std::vector<std::string> const& args : runs) {
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const r = runPxu(args, "", "/dev/full");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "pxu: cannot write the output\n");
    }
}

// Help and --version are output too: one that cannot be written is a failure, as data is.
TEST(PxuOutputFailure, UnwritableHelpOrVersionIsAFailure) {
    std::vector<std::vector<std::string>> const runs = {
        {"--help"}, {"--version"}, {"path", "--help"}, {"path", "encode", "--help"}, {"eval", "-h"},
    };
    for (std::vector<std::string> const& args : runs) {
        SCOPED_TRACE(describeRun(args, ""));
        PxuResult const r = runPxu(args, "", "/dev/full");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "pxu: cannot write the output\n");
        // Written where it can be, the same run succeeds.
        PxuResult const written = runPxu(args);
        EXPECT_EQ(written.exitCode, 0);
        EXPECT_NE(written.out, "");
        EXPECT_EQ(written.err, "");
    }
}

} // namespace
