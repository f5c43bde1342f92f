// Errors: prepared out-of-memory reports, the user exception, fatal errors and stack texts.
#include "px_utility/core_util/errors.hpp"
#include "px_utility/core_util/errors_internal.hpp"

#include "in/in_stack.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include "support/capture.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using pxu::MemoryLimitExceededException;
using pxu::TransposeException;
using ::testing::ElementsAre;
using ::testing::Pair;

// Tests tell from these identifiers which diagnostic answered a request: the one prepared for
// memory reports, the one prepared for transpose reports, or the shared out-of-memory one that
// stands in when no prepared one remains.
constexpr char kMemoryId[] = "px_utility:general:LoggingExceededMemoryLimitErr";
constexpr char kTransposeId[] = "px_utility:general:LoggingTransposeErr";
constexpr char kOutOfMemoryId[] = "korva:services:OutOfMemory";
constexpr char kMemoryText[] = "Out of memory: the operation needs more memory than is available.";
constexpr char kTransposeText[] =
    "Out of memory: there is not enough memory to transpose the logged data.";

using Items = pxu::testing::DiagnosticItems;
using pxu::testing::itemsOf;
using pxu::testing::thrownItems;

// Identifier of a diagnostic taken from a getDiagnostic, which is then discarded.
template <class Take> std::string takeId(Take take) {
    // Calling take consumes one hand-out, so successive takeId calls walk along the fallback
    // chain. The identifier is copied into a string before the discard, because the diagnostic
    // must not be read afterwards.
    pxsvDiagnosticImpl* d = take();
    EXPECT_NE(d, nullptr);
    std::string id = pxsvGetDiagnosticItemId(d, 0);
    pxsvDiscardDiagnostic(d);
    return id;
}

// Opens to empty slots and leaves them empty, whatever a test did.
class PreparedDiagnostics : public ::testing::Test {
protected:
    // The slots are emptied before the count is taken. Diagnostics still held from earlier work
    // would otherwise be part of the baseline, and releasing them later would upset the comparison
    // in TearDown.
    void SetUp() override {
        MemoryLimitExceededException::uninitialize();
        liveBlocks_ = ut::fault::liveAllocations();
    }
    // Emptying the slots first means that anything above the baseline was handed out or thrown by
    // the test and never discarded.
    void TearDown() override {
        MemoryLimitExceededException::uninitialize();
        EXPECT_EQ(ut::fault::liveAllocations(), liveBlocks_) << "a diagnostic was left behind";
    }
    // Host allocations alive with both slots empty, which is the level each test has to return to.
    std::size_t liveBlocks_ = 0;
};

// getDiagnostic gives up ownership: the first call empties the memory slot, and the second finds
// it empty and returns the shared diagnostic. The pointer comparison holds because
// pxsvCreateOutOfMemoryDiagnostic yields the same object on each of these calls. The caller
// discards both results alike.
TEST_F(PreparedDiagnostics, MemoryDiagnosticIsHandedOutOnce) {
    MemoryLimitExceededException::initialize();
    pxsvDiagnosticImpl* first = MemoryLimitExceededException::getDiagnostic();
    EXPECT_THAT(itemsOf(first), ElementsAre(Pair(kMemoryId, kMemoryText)));
    EXPECT_FALSE(pxsvIsOutOfMemoryDiagnostic(first));
    pxsvDiagnosticImpl* second = MemoryLimitExceededException::getDiagnostic();
    EXPECT_EQ(second, pxsvCreateOutOfMemoryDiagnostic());
    pxsvDiscardDiagnostic(first);
    pxsvDiscardDiagnostic(second);
}

// Four takes trace the whole chain: the transpose slot, then the memory slot, then the shared
// diagnostic, which can be taken again and again because it is not used up.
TEST_F(PreparedDiagnostics, TransposeFallsBackToMemoryThenShared) {
    MemoryLimitExceededException::initialize();
    auto const take = [] { return TransposeException::getDiagnostic(); };
    EXPECT_EQ(takeId(take), kTransposeId);
    EXPECT_EQ(takeId(take), kMemoryId);
    EXPECT_EQ(takeId(take), kOutOfMemoryId);
    EXPECT_EQ(takeId(take), kOutOfMemoryId);
}

// The fallback runs one way only. A memory report empties its own slot and leaves the transpose
// slot full, so the next transpose take still finds its own message. The take after that finds
// both slots empty and gets the shared diagnostic.
TEST_F(PreparedDiagnostics, MemoryReportLeavesTheTransposeDiagnostic) {
    MemoryLimitExceededException::initialize();
    EXPECT_EQ(takeId(&MemoryLimitExceededException::getDiagnostic), kMemoryId);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kTransposeId);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kOutOfMemoryId);
}

// A second initialize must leave filled slots alone: replacing their contents would lose the first
// pair or change the live count. The three takes then show one transpose and one memory
// diagnostic, followed by the shared one.
TEST_F(PreparedDiagnostics, InitializeTwicePreparesEachOnce) {
    MemoryLimitExceededException::initialize();
    std::size_t const prepared = ut::fault::liveAllocations();
    EXPECT_GT(prepared, liveBlocks_);
    MemoryLimitExceededException::initialize();
    EXPECT_EQ(ut::fault::liveAllocations(), prepared);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kTransposeId);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kMemoryId);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kOutOfMemoryId);
}

// After uninitialize both slots are empty, so even a transpose take goes straight to the shared
// diagnostic. A later initialize fills both again, which shows that release is not final.
TEST_F(PreparedDiagnostics, UninitializeReleasesAndInitializePreparesAgain) {
    MemoryLimitExceededException::initialize();
    MemoryLimitExceededException::uninitialize();
    EXPECT_EQ(ut::fault::liveAllocations(), liveBlocks_);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kOutOfMemoryId);
    MemoryLimitExceededException::initialize();
    EXPECT_EQ(takeId(&MemoryLimitExceededException::getDiagnostic), kMemoryId);
    EXPECT_EQ(takeId(&TransposeException::getDiagnostic), kTransposeId);
}

// Preparing under exhausted memory leaves a slot empty; reports then use the shared one.
TEST_F(PreparedDiagnostics, InitializeUnderAllocationFailure) {
    // The body is run repeatedly with a different host allocation failing, so it has to begin and
    // end with empty slots. The final check on runs guards against a loop that never executed the
    // body.
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        MemoryLimitExceededException::initialize();
        // Transpose is taken before memory on purpose: if its slot is empty it uses up the memory
        // diagnostic, and the second take then shows that.
        std::string const transpose = takeId(&TransposeException::getDiagnostic);
        std::string const memory = takeId(&MemoryLimitExceededException::getDiagnostic);
        if (!ut::fault::fired()) {
            EXPECT_EQ(transpose, kTransposeId);
            EXPECT_EQ(memory, kMemoryId);
        } else {
            // An empty transpose slot falls back to the memory diagnostic.
            bool const fellBack = transpose == kMemoryId || transpose == kOutOfMemoryId;
            EXPECT_TRUE(transpose == kTransposeId || fellBack) << transpose;
            EXPECT_TRUE(memory == kMemoryId || memory == kOutOfMemoryId) << memory;
            // The memory diagnostic exists once. If the transpose take received it, the memory
            // take can only get the shared one.
            if (transpose == kMemoryId) {
                EXPECT_EQ(memory, kOutOfMemoryId);
            }
        }
        // Without this the next run would find filled slots, initialize would allocate nothing,
        // and no failure could reach the preparation.
        MemoryLimitExceededException::uninitialize();
    });
    EXPECT_GT(runs, 0u);
}

// Throwing takes from the same slot as getDiagnostic, so the first report carries the prepared
// text and the second falls back to the shared diagnostic. The text of the shared one is not
// pinned here.
TEST_F(PreparedDiagnostics, ThrowWithoutCauseThrowsPreparedThenShared) {
    MemoryLimitExceededException::initialize();
    auto const report = [] { MemoryLimitExceededException::throwException(); };
    EXPECT_THAT(thrownItems(report), ElementsAre(Pair(kMemoryId, kMemoryText)));
    EXPECT_THAT(thrownItems(report), ElementsAre(Pair(kOutOfMemoryId, ::testing::_)));
}

// Three reports drain the slots while the cause stays the first item: the second item is the
// transpose message, then the memory message through the fallback, then the shared one. The order
// of the reports matters, since a memory report placed first would take the message expected from
// the second transpose report.
TEST_F(PreparedDiagnostics, ThrowWithCauseAppendsThePreparedDiagnostic) {
    SimpleUserException const cause("my:cause:Id", "went wrong");
    MemoryLimitExceededException::initialize();
    auto const memory = [&] { MemoryLimitExceededException::throwException(cause); };
    auto const transpose = [&] { TransposeException::throwException(cause); };
    EXPECT_THAT(thrownItems(transpose),
                ElementsAre(Pair("my:cause:Id", "went wrong"), Pair(kTransposeId, kTransposeText)));
    EXPECT_THAT(thrownItems(transpose),
                ElementsAre(Pair("my:cause:Id", "went wrong"), Pair(kMemoryId, kMemoryText)));
    EXPECT_THAT(thrownItems(memory),
                ElementsAre(Pair("my:cause:Id", "went wrong"), Pair(kOutOfMemoryId, ::testing::_)));
}

// A cause that is itself out of memory carries the shared diagnostic: it is not appended to
// itself.
TEST_F(PreparedDiagnostics, OutOfMemoryCauseIsReportedOnce) {
    // With empty slots, cause and report would both supply the shared diagnostic, and one item
    // must result. Once initialize has filled the memory slot the two differ, so the cause is
    // followed by the prepared message.
    fl::except::bad_alloc const cause;
    auto const report = [&] { MemoryLimitExceededException::throwException(cause); };
    EXPECT_THAT(thrownItems(report), ElementsAre(Pair(kOutOfMemoryId, ::testing::_)));
    MemoryLimitExceededException::initialize();
    EXPECT_THAT(thrownItems(report),
                ElementsAre(Pair(kOutOfMemoryId, ::testing::_), Pair(kMemoryId, kMemoryText)));
}

TEST_F(PreparedDiagnostics, ThrowWithCauseUnderAllocationFailure) {
    SimpleUserException const cause("my:cause:Id", "went wrong");
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        // Preparing happens inside the body, so the failing allocation may hit the preparation as
        // well as the report. That is why three different first items are accepted below once a
        // failure has fired.
        MemoryLimitExceededException::initialize();
        Items const items =
            thrownItems([&] { MemoryLimitExceededException::throwException(cause); });
        if (!ut::fault::fired()) {
            EXPECT_THAT(items, ElementsAre(Pair("my:cause:Id", "went wrong"),
                                           Pair(kMemoryId, kMemoryText)));
        } else {
            ASSERT_FALSE(items.empty());
            EXPECT_TRUE(items.front().first == "my:cause:Id" ||
                        items.front().first == kOutOfMemoryId || items.front().first == kMemoryId)
                << items.front().first;
        }
        MemoryLimitExceededException::uninitialize();
    });
    EXPECT_GT(runs, 0u);
}

// With every host allocation failing once the diagnostics are prepared, each reporter throws
// its prepared message: throwing it needs no host memory.
TEST_F(PreparedDiagnostics, PreparedReportsNeedNoHostMemory) {
    // The cause is built while memory is still available; only the reports themselves run under
    // failure.
    SimpleUserException const cause("my:cause:Id", "went wrong");
    struct Case {
        char const* what;
        std::function<void()> report;
        Items expected;
    };
    // The expected items leave out the cause even where one is passed: with no host memory it
    // cannot be turned into a diagnostic, so the prepared message is thrown alone.
    Case const cases[] = {
        {"memory, no cause",
         [] { MemoryLimitExceededException::throwException(); },
         {{kMemoryId, kMemoryText}}},
        {"memory, with a cause",
         [&] { MemoryLimitExceededException::throwException(cause); },
         {{kMemoryId, kMemoryText}}},
        {"transpose, with a cause",
         [&] { TransposeException::throwException(cause); },
         {{kTransposeId, kTransposeText}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // Each report uses up a slot, so both are prepared afresh for each case, before the
        // failures are switched on.
        MemoryLimitExceededException::initialize();
        std::size_t const live = pxsv::liveDiagnostics();
        Items items;
        // Failing from allocation 1 onwards, not just once, rules out a report that succeeds on a
        // second attempt.
        ut::fault::failAllocationsFrom(1);
        try {
            c.report();
        } catch (pxsv::DiagnosticException const& e) {
            // Failures are switched off before the items are read, so that only the report is
            // exercised without memory.
            ut::fault::disarm();
            items = itemsOf(e.diagnostic());
        }
        // This also disarms when the report returned without throwing and the handler never ran;
        // otherwise the failures would stay on for the next case.
        EXPECT_TRUE(ut::fault::disarm() || items.size() == 1);
        EXPECT_EQ(items, c.expected);
        EXPECT_EQ(pxsv::liveDiagnostics(), live);
        MemoryLimitExceededException::uninitialize();
    }
}

// One host allocation fails at a time: when the prepared diagnostics were made, the report
// throws them (the failure cannot reach the throw, which allocates nothing).
TEST_F(PreparedDiagnostics, ThrowWithoutCauseUnderAllocationFailureKeepsThePrepared) {
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        MemoryLimitExceededException::initialize();
        // Sampled between preparing and reporting, so it tells whether the failure struck the
        // preparation. A failure after this point must not change the outcome.
        bool const prepared = !ut::fault::fired();
        Items const items = thrownItems([] { MemoryLimitExceededException::throwException(); });
        ASSERT_EQ(items.size(), 1u);
        if (prepared) {
            EXPECT_EQ(items[0].first, kMemoryId);
        } else {
            // A failure during preparation may have hit only the transpose slot, in which case the
            // memory message is still there. Both identifiers are therefore valid.
            EXPECT_TRUE(items[0].first == kMemoryId || items[0].first == kOutOfMemoryId)
                << items[0].first;
        }
        MemoryLimitExceededException::uninitialize();
    });
    EXPECT_GT(runs, 0u);
}

// The C++ allocator fails too (the probe, the exception's text, the appended items): whatever
// fails, a report is thrown, it starts with the cause or an out-of-memory item, and nothing
// is left behind.
TEST_F(PreparedDiagnostics, ThrowWithCauseUnderCxxAllocationFailure) {
    SimpleUserException const cause("my:cause:Id", "went wrong");
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        MemoryLimitExceededException::initialize();
        bool const prepared = !ut::fault::fired();
        Items const items = thrownItems([&] {
            // The C++ allocator fails only around the throw. Preparing stays outside the wrapper,
            // and so does the copying of the caught items, which needs strings and a vector of its
            // own.
            pxu::testing::withCxxFailures(
                [&] { MemoryLimitExceededException::throwException(cause); });
        });
        ASSERT_FALSE(items.empty());
        std::string const& first = items.front().first;
        EXPECT_TRUE(first == "my:cause:Id" || first == kMemoryId || first == kOutOfMemoryId)
            << first;
        // When both slots were filled, losing the cause must lead to the prepared message. The
        // shared diagnostic would mean that the memory slot was passed over.
        if (prepared && first != "my:cause:Id") {
            EXPECT_EQ(first, kMemoryId); // memory short for the cause: the prepared one alone
        }
        MemoryLimitExceededException::uninitialize();
    });
    EXPECT_GT(runs, 0u);
}

// Here the probe meets the real allocator, so the test needs 4 MiB (4 * 1024 * 1024 = 4,194,304
// bytes) to be obtainable.
TEST(MemoryUtils, ProbeSucceedsWithMemoryToSpare) {
    EXPECT_TRUE(pxu::MemoryUtils::systemHasSufficientFreeSpace());
}

// ---- fatal errors

TEST(FatalError, CarriesTheMessageAsCauseOfTheFatalItem) {
    std::size_t const live = pxsv::liveDiagnostics();
    try {
        pxu::createAndThrowFatalException(px_utility::general::TooManyInputArgs());
        ADD_FAILURE() << "nothing was thrown";
    } catch (pxsv::DiagnosticException const& e) {
        EXPECT_EQ(e.GetID(), "Plexa:utility:Fatal");
        pxsvDiagnosticImpl const* d = e.diagnostic();
        EXPECT_THAT(itemsOf(d), ElementsAre(Pair("Plexa:utility:Fatal", "")));
        ASSERT_EQ(pxsvGetNumCausesOfDiagnosticItem(d, 0), 1);
        EXPECT_THAT(
            itemsOf(pxsvGetDiagnosticItemCause(d, 0, 0)),
            ElementsAre(Pair("px_utility:general:TooManyInputArgs", "Too many input arguments.")));
    }
    EXPECT_EQ(pxsv::liveDiagnostics(), live);
}

TEST(FatalError, UnderAllocationFailureStillThrowsAndLeaksNothing) {
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        try {
            // Host and C++ allocations can both fail in here. A diagnostic must be thrown
            // regardless: the complete fatal one if nothing failed, otherwise the fatal or the
            // out-of-memory one. An escaping std::bad_alloc would not be caught below and would
            // fail the test.
            pxu::testing::withCxxFailures(
                [] { pxu::createAndThrowFatalException(px_utility::general::TooFewInputArgs()); });
            ADD_FAILURE() << "nothing was thrown";
        } catch (pxsv::DiagnosticException const& e) {
            pxsvDiagnosticImpl const* d = e.diagnostic();
            if (!ut::fault::fired()) {
                EXPECT_EQ(e.GetID(), "Plexa:utility:Fatal");
                EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(d, 0), 1);
            } else {
                EXPECT_TRUE(e.GetID() == "Plexa:utility:Fatal" || pxsvIsOutOfMemoryDiagnostic(d))
                    << e.GetID();
            }
        }
    });
    EXPECT_GT(runs, 0u);
}

// pxFatal throws the same kind of diagnostic as createAndThrowFatalException but writes the native
// stack first, so the capture has to be in place before the call and is read after the throw.
TEST(FatalError, PxFatalPrintsTheNativeStackBeforeThrowing) {
    pxu::testing::OutputCapture output;
    try {
        pxFatal(px_utility::general::TooManyOutputArgs());
        ADD_FAILURE() << "nothing was thrown";
    } catch (pxsv::DiagnosticException const& e) {
        EXPECT_EQ(e.GetID(), "Plexa:utility:Fatal");
        EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(e.diagnostic(), 0), 1);
    }
    std::string const& text = output.text();
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(text.rfind("\nNATIVE stack:\n", 0), 0u) << text;
    EXPECT_NE(text.find(" 0# 0x"), std::string::npos) << text;
    // Asserted because size() - 2 would wrap around for a shorter text and make substr throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n"); // the stack's own last line end, then "%s\n"
}

// ---- SimpleUserException

TEST(SimpleUserException, CarriesIdentifierAndMessage) {
    // The message is UTF-8: the two bytes C3 A9 stay as they are in what() and become the single
    // character U+00E9 in the wide text. ToUstringImpl joins identifier and message with a colon
    // and a space.
    SimpleUserException const e("Plexa:test:Thing", "caf\xC3\xA9 failed");
    EXPECT_EQ(e.GetID(), "Plexa:test:Thing");
    EXPECT_STREQ(e.what(), "caf\xC3\xA9 failed");
    EXPECT_EQ(e.GetUnicodeMessageTxt(), std::wstring(L"caf\u00E9 failed"));
    fl::except::IUserException const& user = e;
    EXPECT_EQ(user.ToUstringImpl(), std::wstring(L"Plexa:test:Thing: caf\u00E9 failed"));
}

TEST(SimpleUserException, CloneAndRethrowGiveEqualCopies) {
    SimpleUserException const e("a:b:C", "message text");
    // clone returns a new object that the caller owns, typed as Boost's clone_base. The
    // dynamic_cast confirms that the full exception type was copied and not just a base part.
    std::unique_ptr<boost::exception_detail::clone_base const> clone(e.clone());
    auto const* copy = dynamic_cast<SimpleUserException const*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &e);
    EXPECT_EQ(copy->GetID(), "a:b:C");
    EXPECT_STREQ(copy->what(), "message text");
    try {
        copy->rethrow();
        ADD_FAILURE() << "rethrow returned";
    } catch (SimpleUserException const& thrown) {
        // rethrow throws a copy, so the caught object stays valid independently of the one it was
        // called on.
        EXPECT_NE(&thrown, copy);
        EXPECT_EQ(thrown.GetID(), "a:b:C");
        EXPECT_STREQ(thrown.what(), "message text");
    }
    // Caught through the host's bases as well.
    try {
        e.rethrow();
    } catch (fl::except::IException const& base) {
        EXPECT_STREQ(base.what(), "message text");
    }
}

TEST(SimpleUserException, IllFormedMessageBytesKeepTheirValues) {
    // The byte FF cannot occur in UTF-8. It is neither dropped nor replaced but widened to the
    // character with the same value, U+00FF, so the text keeps its two characters.
    SimpleUserException const e("x:y:Z", std::string("a\xFF", 2));
    EXPECT_EQ(e.GetUnicodeMessageTxt(), std::wstring(L"a\u00FF"));
}

// ---- Korva stack text

TEST(KorvaStack, EmptyWithoutKorvaCode) {
    // The expected empty text, without even the head line, holds only when no frames are on the
    // stack, so that is asserted first.
    ASSERT_EQ(in::stackDepth(), 0u);
    EXPECT_EQ(getDebugKStack(), "");
}

struct Frames {
    std::vector<std::unique_ptr<in::StackFrame>> frames;
    explicit Frames(int n) {
        for (int i = 0; i < n; ++i) {
            frames.push_back(std::make_unique<in::StackFrame>("/m/f" + std::to_string(i) + ".k",
                                                              "fn" + std::to_string(i), 100 + i));
        }
    }
};

TEST(KorvaStack, ListsTheNewestTwentyFrames) {
    struct Case {
        int frames;
        int listed;
    };
    for (Case const c : {Case{1, 1}, Case{20, 20}, Case{21, 20}, Case{25, 20}}) {
        SCOPED_TRACE(std::to_string(c.frames) + " frames");
        Frames const frames(c.frames);
        std::string expected = "\nKORVA stack:\n";
        // Walks from the newest frame back over the listed ones. With 25 frames i runs from 24
        // down to 5, so the text begins with /m/f24.k>fn24:124 and frames 0 to 4 are left out.
        // With 21 frames only frame 0 is missing, and with 20 none is.
        for (int i = c.frames - 1; i >= c.frames - c.listed; --i) {
            expected += "/m/f" + std::to_string(i) + ".k>fn" + std::to_string(i) + ":" +
                        std::to_string(100 + i) + "\n";
        }
        EXPECT_EQ(getDebugKStack(), expected);
    }
}

// The stack array is destroyed also when it was made inside a host call.
TEST(KorvaStack, LeavesNoArrayBehind) {
    Frames const frames(3);
    std::size_t const arrays = vx::liveArrayCount();
    {
        vx::HostCallScope call;
        EXPECT_FALSE(getDebugKStack().empty());
        // Counted while the call scope is still open, so an array merely left for the end of the
        // scope would show up. The calls inside and outside a scope are then covered together by
        // the total below.
        EXPECT_EQ(call.localArrayCount(), 0u);
    }
    EXPECT_FALSE(getDebugKStack().empty());
    EXPECT_EQ(vx::liveArrayCount(), arrays);
}

TEST(KorvaStack, UnderAllocationFailureThrowsOrListsAll) {
    Frames const frames(4);
    // The reference text is made before failures begin. Each run must then either return this
    // whole text or throw std::bad_alloc; a shortened list is not accepted.
    std::string const expected = getDebugKStack();
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        try {
            std::string const text = pxu::testing::withCxxFailures([] { return getDebugKStack(); });
            if (!ut::fault::fired()) {
                EXPECT_EQ(text, expected);
            }
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(runs, 0u);
}

// Hand-made stack arrays: absent fields, other classes.
TEST(KorvaStack, FormatsWhatTheStackArrayHolds) {
    struct Case {
        char const* what;
        std::vector<char const*> fields; // of a 1-by-1 structure; "line" holds 7.9
        std::string expected;
    };
    Case const cases[] = {
        {"all fields", {"file", "name", "line"}, "\nKORVA stack:\nF>N:7\n"},
        {"no line", {"file", "name"}, "\nKORVA stack:\nF>N:-1\n"},
        {"no file", {"name", "line"}, "\nKORVA stack:\n>N:7\n"},
        {"no fields", {}, "\nKORVA stack:\n>:-1\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const dims[] = {1, 1};
        // A null name list goes with the field count 0, because taking the address of element 0 of
        // an empty vector is not allowed.
        matrix::unique_vxarray_ptr s(vxCreateStructArray(
            2, dims, static_cast<int>(c.fields.size()), c.fields.empty() ? nullptr : &c.fields[0]));
        for (char const* field : c.fields) {
            std::string const name = field;
            vxArray* value = name == "line"   ? vxCreateDoubleScalar(7.9)
                             : name == "file" ? vxCreateString("F")
                                              : vxCreateString("N");
            vxSetField(s.get(), 0, field, value);
        }
        EXPECT_EQ(pxu::detail::formatKorvaStack(s.get()), c.expected);
    }
    // An object array of the same shape is read the same way; other classes give nothing.
    char const* props[] = {"file", "name", "line"};
    // Two elements, of which only the second gets a line. The first prints ">:-1" from the missing
    // value, the second ">:-3", so negative line numbers are passed through unchanged and elements
    // appear in index order.
    std::size_t const dims[] = {2, 1};
    matrix::unique_vxarray_ptr object(vxCreateObjectArray("test.Frame", 2, dims, 3, props));
    vxSetField(object.get(), 1, "line", vxCreateDoubleScalar(-3));
    EXPECT_EQ(pxu::detail::formatKorvaStack(object.get()), "\nKORVA stack:\n>:-1\n>:-3\n");
    // A number, a cell and a null pointer all give an empty text without the head line, so
    // formatKorvaStack can be called without checking the class first.
    matrix::unique_vxarray_ptr number(vxCreateDoubleScalar(1));
    EXPECT_EQ(pxu::detail::formatKorvaStack(number.get()), "");
    matrix::unique_vxarray_ptr cell(vxCreateCellMatrix(1, 1));
    EXPECT_EQ(pxu::detail::formatKorvaStack(cell.get()), "");
    EXPECT_EQ(pxu::detail::formatKorvaStack(nullptr), "");
}

// ---- native stack text

TEST(NativeStack, HeadLineThenAtMostTwentyFrames) {
    std::string const text = getDebugNativeStack();
    ASSERT_EQ(text.rfind("\nNATIVE stack:\n", 0), 0u) << text;
    std::string const frames = text.substr(std::string("\nNATIVE stack:\n").size());
    std::size_t lines = 0;
    // Each frame ends with a line break, so counting the breaks after the head line counts the
    // frames. The lower limit of 1 requires a real trace, and the upper limit of 20 matches the
    // Korva listing.
    for (char const ch : frames) {
        lines += ch == '\n' ? 1 : 0;
    }
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 20u);
    // Numbering starts at 0 directly after the head line, with the frame's address in hexadecimal
    // behind it.
    EXPECT_EQ(frames.rfind(" 0# 0x", 0), 0u) << frames;
    EXPECT_EQ(frames.back(), '\n');
}

} // namespace
