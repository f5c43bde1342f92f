// pxu under exhausted memory: every allocation of a `checksum --diff` run failed in turn
// in-process, and the program run under a limit on its memory. A diff's trouble is exit code 2,
// never "differ" and never an abort.
#include "tools/pxu_runner.hpp"

#include "support/fault_injection.hpp"
#include "support/sanitizers.hpp"

#include "command.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

namespace {

using namespace pxu::testing; // the runner's helpers

// A stream buffer over storage reserved up front: writing to it never allocates, so a capture
// cannot take the failure meant for the tool.
class FixedBuffer : public std::streambuf {
public:
    explicit FixedBuffer(std::size_t capacity) : storage_(capacity) {
        setp(storage_.data(), storage_.data() + storage_.size());
    }
    std::string text() const { return std::string(pbase(), pptr()); }

private:
    std::vector<char> storage_;
};

// Output and diagnostics of one in-process run.
struct Capture {
    explicit Capture(std::size_t outBytes = 1 << 16) : out(outBytes) {}
    FixedBuffer out;
    FixedBuffer err{1 << 16};
};

// Runs the command line in-process with std::cout and std::cerr sent to capture.
int runInProcess(Words const& args, Capture& capture) {
    std::vector<std::string> words = args;
    words.insert(words.begin(), "pxu");
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    std::streambuf* const out = std::cout.rdbuf(&capture.out);
    std::streambuf* const err = std::cerr.rdbuf(&capture.err);
    int const code = withCxxFailures(
        [&] { return pxu_tool::runTool(static_cast<int>(words.size()), argv.data()); });
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    return code;
}

// B changes a number, an array element and an item of a nested checksum, moves an item and
// removes one.
std::string const kModelA = R"({"system": "s", "blocks": [{"id": "g"}], "items": [
    {"description": 2, "args": ["K"], "object": "g", "double": 2.5},
    {"description": 69, "object": "g", "array": "{[1 2; 3 4], 'ab'}"},
    {"description": 97, "object": "g", "checksum": {"items": [
        {"description": 69, "object": "g", "double": 1}]}},
    {"description": 71, "object": "g", "double": 7},
    {"description": 70, "object": "g", "text": "double"}]})";
std::string const kModelB = R"({"system": "s", "blocks": [{"id": "g"}], "items": [
    {"description": 71, "object": "g", "double": 7},
    {"description": 2, "args": ["K"], "object": "g", "double": 3},
    {"description": 69, "object": "g", "array": "{[1 2; 3 5], 'ab'}"},
    {"description": 97, "object": "g", "checksum": {"items": [
        {"description": 69, "object": "g", "double": 2}]}}]})";

// Nested checksums whose arrays (the two expressions given) read what the first item set: made
// again alone, "pi" or "pi + 1" has another value, "x + 0" or "x + 1" does not evaluate; both
// nested values are not known then.
std::string nestedReads(char const* pi, char const* x) {
    return std::string(R"({"system": "s", "blocks": [{"id": "g"}], "items": [
    {"description": 69, "object": "g", "array": "x = 1; pi = 3; x"},
    {"description": 97, "object": "g", "checksum": {"items": [
        {"description": 69, "object": "g", "array": ")") +
           pi + R"("}]}},
    {"description": 98, "object": "g", "checksum": {"items": [
        {"description": 69, "object": "g", "array": ")" +
           x + R"("}]}}]})";
}

TEST(PxuMemory, DiffTroubleIsExitCodeTwoWhereverMemoryRunsOut) {
    TempFile const a(kModelA);
    TempFile const b(kModelB);
    TempFile const readsA(nestedReads("pi", "x + 0"));
    TempFile const readsB(nestedReads("pi + 1", "x + 1"));
    Capture saved; // A's saved record, read back by the strict reader in place of A
    ASSERT_EQ(runInProcess({"checksum", "--model", a.path, "--json"}, saved), 0)
        << saved.err.text();
    TempFile const record(saved.out.text());
    std::string escaped = saved.out.text(); // "checksum" written with an escape
    escaped.replace(escaped.find("\"checksum\":"), 11, R"("\u0063hecksum":)");
    TempFile const escapedRecord(escaped);
    for (Words const& args : {Words{"checksum", "--diff", a.path, b.path},
                              Words{"checksum", "--diff", a.path, b.path, "--json"},
                              Words{"checksum", "--diff", record.path, b.path},
                              Words{"checksum", "--diff", escapedRecord.path, b.path},
                              Words{"checksum", "--diff", readsA.path, readsB.path},
                              Words{"checksum", "--diff", readsA.path, readsB.path, "--json"}}) {
        SCOPED_TRACE(describeRun(args, ""));
        Capture whole;
        ASSERT_EQ(runInProcess(args, whole), 1) << whole.err.text();
        std::string const expected = whole.out.text();
        std::size_t const runs = forEachAllocationFailure([&] {
            Capture c;
            int const code = runInProcess(args, c);
            if (ut::fault::fired()) {
                EXPECT_EQ(code, 2) << c.err.text() << c.out.text();
                EXPECT_NE(c.err.text(), "");
                EXPECT_EQ(c.out.text(), "");
            } else {
                EXPECT_EQ(code, 1) << c.err.text();
                EXPECT_EQ(c.out.text(), expected);
            }
        });
        EXPECT_GT(runs, 0u);
    }
}

// Output is built whole before it is printed: wherever memory runs out, a run prints all of its
// output or none of it, and fails with a message when it prints none.
TEST(PxuMemory, OutputIsWholeOrNothingWhereverMemoryRunsOut) {
    TempFile const a(kModelA);
    std::vector<Words> const runs = {
        // Free words stay short: CLI11 copies a longer one where it cannot throw (see below).
        {"eval", "{1:30; 'abc'}"},
        {"eval", "--json", "ones(3, 40)"},
        {"checksum", "--model", a.path, "--details"},
        {"checksum", "--model", a.path, "--json"},
    };
    for (Words const& args : runs) {
        SCOPED_TRACE(describeRun(args, ""));
        Capture whole;
        ASSERT_EQ(runInProcess(args, whole), 0) << whole.err.text();
        std::string const expected = whole.out.text();
        std::size_t const failures = forEachAllocationFailure([&] {
            Capture c;
            int const code = runInProcess(args, c);
            if (c.out.text().empty()) {
                EXPECT_NE(code, 0);
                EXPECT_NE(c.err.text(), "");
            } else {
                EXPECT_EQ(code, 0) << c.err.text();
                EXPECT_EQ(c.out.text(), expected);
            }
        });
        EXPECT_GT(failures, 0u);
    }
}

// The host blocks alive at each large C++ request of a run (the pieces its output is kept in):
// the most, and those at the last one.
std::atomic<std::size_t> gMostLive{0};
std::atomic<std::size_t> gLastLive{0};
bool sampleLiveBlocks(std::size_t size) noexcept {
    if (size > 1024) {
        std::size_t const live = ut::fault::liveAllocations();
        gLastLive.store(live);
        if (live > gMostLive.load()) {
            gMostLive.store(live);
        }
    }
    return false;
}

// The details table frees each saved item once its row is made, so the table's text grows into
// their memory rather than beside it: by the table's last piece most of the host blocks the
// build held (a description copy per item) are gone, and the output is unchanged.
TEST(PxuMemory, DetailsTableFreesTheSavedItemsItShows) {
    std::string items;
    for (int i = 0; i < 400; ++i) {
        items += std::string(i == 0 ? "" : ",") + R"({"description": 2, "args": ["K)" +
                 std::to_string(i) + R"("], "object": "g", "double": 2.5})";
    }
    TempFile const a(R"({"system": "s", "blocks": [{"id": "g"}], "items": [)" + items + "]}");
    Words const args = {"checksum", "--model", a.path, "--details"};
    PxuResult const expected = runPxu(args);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    gMostLive = 0;
    gLastLive = 0;
    setCxxRequestFilter(sampleLiveBlocks);
    Capture c(std::size_t{1} << 20);
    int const code = runInProcess(args, c);
    setCxxRequestFilter(nullptr);
    EXPECT_EQ(code, 0) << c.err.text();
    EXPECT_EQ(c.out.text(), expected.out);
    EXPECT_GT(gMostLive.load(), 350u);
    EXPECT_LT(gLastLive.load() + 300, gMostLive.load());
}

// A std::bad_alloc that meets a noexcept function (CLI11's subcommand lookup copies every free
// word longer than the short-string buffer) ends the program through std::terminate; pxu's
// handler turns that into its out-of-memory exit, while any other cause still aborts.
TEST(PxuMemoryDeathTest, TerminationByExhaustedMemoryIsTheTroubleExitCode) {
    auto const failInNoexcept = []() noexcept {
        std::rethrow_exception(std::make_exception_ptr(std::bad_alloc()));
    };
    EXPECT_EXIT(
        {
            pxu_tool::exitOnOutOfMemoryTermination(2);
            failInNoexcept();
        },
        ::testing::ExitedWithCode(2), "^pxu: out of memory\n$");
    auto const otherInNoexcept = []() noexcept {
        std::rethrow_exception(std::make_exception_ptr(std::runtime_error("x")));
    };
    EXPECT_DEATH(
        {
            pxu_tool::exitOnOutOfMemoryTermination(2);
            otherInNoexcept();
        },
        "");
}

constexpr bool kSanitized = PXU_TEST_ASAN || PXU_TEST_TSAN;

// The program run with too little memory for a model's array: a sanitizer's shadow memory
// rules out a limit on the address space, so there a cap on single requests stands in for it.
TEST(PxuMemory, DiffAndModelUnderAMemoryLimitReportTheTrouble) {
    std::string const big = R"json({"system": "s", "blocks": [{"id": "g"}], "items": [
        {"description": 69, "object": "g", "array": "zeros(8192)"}]
})json";
    TempFile const a(big);
    TempFile const b(kModelB);
    TempFile const script(kSanitized ? "ASAN_OPTIONS=allocator_may_return_null=1:"
                                       "max_allocation_size_mb=64:detect_leaks=0 "
                                       "TSAN_OPTIONS=allocator_may_return_null=1:"
                                       "max_allocation_size_mb=64 exec \"$@\"\n"
                                     : "ulimit -v 400000 && exec \"$@\"\n");
    struct Case {
        Words args;
        int exitCode;
    };
    std::vector<Case> const cases = {
        {{"checksum", "--diff", a.path, b.path}, 2},
        {{"checksum", "--diff", b.path, a.path}, 2},
        {{"checksum", "--model", a.path}, 1},
        {{"checksum", "--model", a.path, "--json"}, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        Words args = {script.path, PXU_TOOL_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PxuResult const r = runProgramOn("/bin/sh", args, "/dev/null");
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err, "");
    }
}

} // namespace
