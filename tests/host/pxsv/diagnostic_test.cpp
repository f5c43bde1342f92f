// pxsv diagnostics: items, ownership (static, shared out-of-memory), combining, ending,
// the thrown exception, warnings, and creation under exhausted memory.
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"

#include "support/capture.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "ut/ut_fault.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// The tests compare this text whole, so the escaped quotes and the final full stop count. Where
// extra text is passed along, the expected message is this text, one space, then the extra.
constexpr char kOutOfMemoryText[] = "Out of memory. Type \"help memory\" for your options.";
constexpr char kUnknownText[] = "An unknown error occurred.";

// Ends a diagnostic at the end of a scope.
struct Discard {
    // unique_ptr skips the deleter for null, so an Owned that got nothing is fine. One that holds
    // the shared out-of-memory diagnostic is fine too, since discarding that one leaves it in
    // place.
    void operator()(pxsvDiagnosticImpl* d) const noexcept { pxsvDiscardDiagnostic(d); }
};
using Owned = std::unique_ptr<pxsvDiagnosticImpl, Discard>;

// The result holds null when creation fails, which the allocation-failure tests rely on. Calls
// that consume their argument are given make(...).release(), because an Owned that kept the
// pointer would end it a second time.
Owned make(char const* id, char const* message) {
    return Owned(pxsvCreateDiagnosticFromIdAndMsg(id, message));
}

using pxu::testing::itemsOf;
using pxu::testing::thrownItems;

// Each test is measured against the counts found when its fixture was built, so what earlier tests
// left alive is not blamed on it. Owned locals in a test body are destroyed before TearDown runs
// and therefore count as ended, while a released pointer that nobody consumed shows up here as a
// difference.
class PxsvDiagnostic : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(pxsv::liveDiagnostics(), live_) << "a diagnostic was not ended";
        EXPECT_EQ(ut::fault::liveAllocations(), blocks_) << "a host block was left behind";
    }
    // The initialisers run while the fixture is constructed, before the test body can create
    // anything.
    std::size_t const live_ = pxsv::liveDiagnostics();
    std::size_t const blocks_ = ut::fault::liveAllocations();
};

TEST_F(PxsvDiagnostic, CreationFormsAndReads) {
    Owned const fromId(pxsvCreateDiagnosticFromMessageID(korva::services::UnknownError()));
    EXPECT_THAT(itemsOf(fromId.get()),
                ElementsAre(Pair("korva:services:UnknownError", kUnknownText)));
    EXPECT_EQ(pxsv::liveDiagnostics(), live_ + 1);

    Owned const withText(pxsvCreateDiagnostic(korva::services::UnknownError(), "More."));
    // The library puts one space between the catalogue text and the added text. The next check
    // shows that empty added text brings no trailing space with it.
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(withText.get(), 0),
              std::string(kUnknownText) + " More.");
    Owned const emptyText(pxsvCreateDiagnostic(korva::services::UnknownError(), ""));
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(emptyText.get(), 0), kUnknownText);

    double const numbers[] = {1.5, -2};
    Owned const withNumbers(pxsvCreateDiagnostic(numbers, 2, korva::services::UnknownError(), ""));
    EXPECT_EQ(pxsvGetDiagnosticItemNumbers(withNumbers.get(), 0), (std::vector<double>{1.5, -2}));
    // A null array is accepted together with a count of zero and reads back as an empty list.
    Owned const noNumbers(pxsvCreateDiagnostic(nullptr, 0, korva::services::UnknownError(), ""));
    EXPECT_TRUE(pxsvGetDiagnosticItemNumbers(noNumbers.get(), 0).empty());

    // The wide message must come out as UTF-8: 0xE9 is 11101001 in binary, which splits into
    // 110-00011 and 10-101001, the bytes C3 A9 expected below. The last element is the terminator.
    wchar_t const wide[] = {L'w', 0xE9, 0};
    Owned const narrow = make("Plexa:utility:Fatal", "");
    Owned const wideMessage(pxsvCreateDiagnosticFromIdAndMsg("a:b:c", wide));
    // The cast chooses the narrow overload; a bare nullptr would fit both the char and the wchar_t
    // form. A null identifier and a null message both read back as empty strings.
    Owned const nulls(pxsvCreateDiagnosticFromIdAndMsg(nullptr, static_cast<char const*>(nullptr)));
    EXPECT_THAT(itemsOf(narrow.get()), ElementsAre(Pair("Plexa:utility:Fatal", "")));
    EXPECT_THAT(itemsOf(wideMessage.get()), ElementsAre(Pair("a:b:c", "w\xC3\xA9")));
    EXPECT_THAT(itemsOf(nulls.get()), ElementsAre(Pair("", "")));

    // Reads out of range and of null.
    for (int index : {-1, 1, 1000}) {
        // The diagnostic read here has one item, so 0 is its sole valid index: -1 lies below it, 1
        // is just past the end and 1000 far past it.
        SCOPED_TRACE(index);
        EXPECT_EQ(pxsvGetDiagnosticItemId(narrow.get(), index), "");
        EXPECT_EQ(pxsvGetDiagnosticItemMessage(narrow.get(), index), "");
        EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(narrow.get(), index), 0);
        EXPECT_EQ(pxsvGetDiagnosticItemCause(narrow.get(), index, 0), nullptr);
    }
    EXPECT_EQ(pxsvGetNumItemsInDiagnostic(nullptr), 0);
    // Here the item index is valid but the item has no causes, so cause index 0 is already out of
    // range.
    EXPECT_EQ(pxsvGetDiagnosticItemCause(narrow.get(), 0, 0), nullptr);
    EXPECT_EQ(pxsvDiagnosticToString(nullptr), "");
    EXPECT_FALSE(pxsvIsOutOfMemoryDiagnostic(nullptr));
    EXPECT_FALSE(pxsvIsOutOfMemoryDiagnostic(narrow.get()));
    pxsvDiscardDiagnostic(nullptr);
}

TEST_F(PxsvDiagnostic, SharedOutOfMemoryDiagnosticAllocatesNothingAndIsNeverFreed) {
    // The total is compared rather than the number of live blocks, so that a block requested and
    // released again within the calls would be noticed as well.
    std::size_t const requests = ut::fault::totalAllocations();
    pxsvDiagnosticImpl* const a = pxsvCreateOutOfMemoryDiagnostic();
    pxsvDiagnosticImpl* const b = pxsvCreateOutOfMemoryDiagnostic();
    EXPECT_EQ(ut::fault::totalAllocations(), requests);
    EXPECT_EQ(a, b);
    EXPECT_EQ(pxsv::liveDiagnostics(), live_);
    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(a));
    // With an ordinary diagnostic the second call would end the same pointer twice. Here both
    // leave it untouched, and the rest of the test goes on using it.
    pxsvDiscardDiagnostic(a);
    pxsvDiscardDiagnostic(a);
    // Null is accepted and there is nothing to report.
    pxsvReportAsWarning(nullptr);
    {
        pxu::testing::WarningCapture warnings;
        pxsvReportAsWarning(a); // reported, not freed
        EXPECT_THAT(warnings.warnings(),
                    ElementsAre(Pair("korva:services:OutOfMemory", kOutOfMemoryText)));
    }
    EXPECT_THAT(itemsOf(a), ElementsAre(Pair("korva:services:OutOfMemory", kOutOfMemoryText)));

    // A diagnostic that begins with an out-of-memory item counts as one too.
    Owned const own(pxsvCreateDiagnosticFromMessageID(korva::services::OutOfMemory()));
    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(own.get()));
    // The two pointers differ although both count as out of memory, so the answer rests on the
    // content of the diagnostic and not on its address.
    EXPECT_NE(own.get(), a);
}

// Raw pointers are used because the added diagnostic belongs to the call once it is passed in. The
// target stays with the caller, who ends it by hand at the bottom of the test.
TEST_F(PxsvDiagnostic, ConcatenateMovesItemsAndConsumesTheAddedOne) {
    pxsvDiagnosticImpl* into = make("a:a:A", "first").release();
    pxsvDiagnosticImpl* added = make("b:b:B", "second").release();
    // The returned pointer can be ignored because a target that is neither null nor shared is
    // returned as it is.
    pxsvConcatenateDiagnosticsNoCheck(added, make("c:c:C", "third").release(), false);
    // Three diagnostics were made and the third was consumed, which leaves two. The next
    // concatenation consumes another and leaves one.
    EXPECT_EQ(pxsv::liveDiagnostics(), live_ + 2);
    EXPECT_EQ(pxsvConcatenateDiagnosticsNoCheck(into, added, true), into);
    EXPECT_EQ(pxsv::liveDiagnostics(), live_ + 1);
    EXPECT_THAT(itemsOf(into), ElementsAre(Pair("a:a:A", "first"), Pair("b:b:B", "second"),
                                           Pair("c:c:C", "third")));
    EXPECT_EQ(pxsvConcatenateDiagnosticsNoCheck(into, nullptr, false), into);
    // If the argument were consumed as usual here, the target itself would be gone and the item
    // count below would read ended memory.
    EXPECT_EQ(pxsvConcatenateDiagnosticsNoCheck(into, into, false), into); // changes nothing
    EXPECT_EQ(pxsvGetNumItemsInDiagnostic(into), 3);
    pxsvDiagnosticImpl* alone = make("d:d:D", "").release();
    // With no target the added diagnostic is handed straight back, so the caller still has to end
    // it.
    EXPECT_EQ(pxsvConcatenateDiagnosticsNoCheck(nullptr, alone, false), alone);
    pxsvDiscardDiagnostic(alone);
    pxsvDiscardDiagnostic(into);
}

TEST_F(PxsvDiagnostic, ConcatenatingIntoTheSharedDiagnosticMakesANewOne) {
    pxsvDiagnosticImpl* const shared = pxsvCreateOutOfMemoryDiagnostic();
    // Other callers hold the same shared pointer, so it cannot take on items. The caller must go
    // on with the returned diagnostic, because the one passed as the target has not changed.
    Owned const result(
        pxsvConcatenateDiagnosticsNoCheck(shared, make("b:b:B", "x").release(), false));
    EXPECT_NE(result.get(), shared);
    EXPECT_THAT(
        itemsOf(result.get()),
        ElementsAre(Pair("korva:services:OutOfMemory", kOutOfMemoryText), Pair("b:b:B", "x")));
    // One item shows that the new one went to the result and not to the shared diagnostic.
    EXPECT_EQ(pxsvGetNumItemsInDiagnostic(shared), 1);
    // As the added one, the shared diagnostic is copied and stays.
    Owned const into = make("a:a:A", "");
    pxsvConcatenateDiagnosticsNoCheck(into.get(), shared, false);
    EXPECT_EQ(pxsvGetNumItemsInDiagnostic(into.get()), 2);
    // No copy is made in this case: the shared diagnostic comes back as itself. One marked static
    // is copied when it is passed in the same way.
    EXPECT_EQ(pxsvConcatenateDiagnosticsNoCheck(nullptr, shared, false), shared);
}

TEST_F(PxsvDiagnostic, CausesAreAttachedToItems) {
    Owned const d = make("Plexa:utility:Fatal", "");
    pxsvDiagnosticImpl* cause = make("x:y:Z", "why").release();
    // The deeper cause is attached while this test still owns the outer one. After the next call
    // the outer one belongs to the item of d, and the local pointer must not be ended or passed
    // on.
    pxsvAddCauseToDiagnosticItem(cause, 0, make("x:y:Deeper", "deeper").release());
    pxsvAddCauseToDiagnosticItem(d.get(), 0, cause);
    EXPECT_EQ(pxsv::liveDiagnostics(), live_ + 1); // causes are no longer live on their own
    ASSERT_EQ(pxsvGetNumCausesOfDiagnosticItem(d.get(), 0), 1);
    // This pointer is borrowed from the item. It stays valid while d lives, and d ends it.
    pxsvDiagnosticImpl const* c = pxsvGetDiagnosticItemCause(d.get(), 0, 0);
    EXPECT_THAT(itemsOf(c), ElementsAre(Pair("x:y:Z", "why")));
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(c, 0), 1);
    EXPECT_EQ(pxsvGetDiagnosticItemCause(d.get(), 0, 1), nullptr);
    // Each level of causes is indented by two more spaces. The identifier is followed by a colon
    // and the message, but the first line has no colon because its message is empty.
    EXPECT_EQ(pxsvDiagnosticToString(d.get()),
              "Plexa:utility:Fatal\n  x:y:Z: why\n    x:y:Deeper: deeper\n");
    // Discarding a cause pointer read from an item does nothing: it belongs to the item.
    pxsvDiscardDiagnostic(const_cast<pxsvDiagnosticImpl*>(c));
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(d.get(), 0), 1);

    // Out of range, null target or the shared diagnostic: the cause is discarded.
    pxsvAddCauseToDiagnosticItem(d.get(), 1, make("o:o:O", "").release());
    pxsvAddCauseToDiagnosticItem(d.get(), -1, make("o:o:O", "").release());
    pxsvAddCauseToDiagnosticItem(nullptr, 0, make("o:o:O", "").release());
    pxsvAddCauseToDiagnosticItem(pxsvCreateOutOfMemoryDiagnostic(), 0, make("o:o:O", "").release());
    pxsvAddCauseToDiagnosticItem(d.get(), 0, nullptr);
    // Refusing the cause keeps the shared diagnostic unchanged for its other users.
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(pxsvCreateOutOfMemoryDiagnostic(), 0), 0);
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(d.get(), 0), 1);

    // A diagnostic as a cause of its own item gets a copy of itself.
    pxsvAddCauseToDiagnosticItem(d.get(), 0, d.get());
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(d.get(), 0), 2);
    EXPECT_THAT(itemsOf(pxsvGetDiagnosticItemCause(d.get(), 0, 1)),
                ElementsAre(Pair("Plexa:utility:Fatal", "")));
}

// A static diagnostic can be prepared once and used many times. Calls that would consume an
// ordinary one work on a copy, so the prepared one must be unchanged after the whole series.
// Discarding is the exception and really ends it.
TEST_F(PxsvDiagnostic, StaticDiagnosticIsCopiedByEveryEndingButDiscard) {
    pxsvDiagnosticImpl* const prepared =
        pxsvCreateDiagnosticFromMessageID(korva::services::OutOfMemory());
    pxsvSetDiagnosticStatic(prepared);
    pxsvSetDiagnosticStatic(prepared); // twice is once
    // The mark takes the diagnostic out of the live count, although it still exists and must still
    // be discarded by its owner.
    EXPECT_EQ(pxsv::liveDiagnostics(), live_);
    // The items are noted before the first ending, so that a change made by any of the later calls
    // shows in the final comparison.
    auto const expected = itemsOf(prepared);

    EXPECT_EQ(thrownItems([&] { pxsvThrowIExceptionFromDiagnostic(prepared, nullptr); }), expected);
    // The extra text is added to the thrown copy. Had it gone to the prepared diagnostic, the
    // comparison at the end would find " extra" in its message.
    EXPECT_EQ(thrownItems([&] { pxsvThrowIExceptionFromDiagnostic(prepared, "extra"); }),
              (std::vector<std::pair<std::string, std::string>>{
                  {"korva:services:OutOfMemory", std::string(kOutOfMemoryText) + " extra"}}));
    {
        pxu::testing::WarningCapture warnings;
        pxsvReportAsWarning(prepared);
        EXPECT_EQ(warnings.warnings().size(), 1u);
    }
    Owned const into = make("a:a:A", "");
    pxsvConcatenateDiagnosticsNoCheck(into.get(), prepared, false);
    EXPECT_EQ(pxsvGetNumItemsInDiagnostic(into.get()), 2);
    Owned const copy(pxsvConcatenateDiagnosticsNoCheck(nullptr, prepared, false));
    // This is where static and shared differ: the shared diagnostic comes back as itself from the
    // same call.
    EXPECT_NE(copy.get(), prepared); // the caller may end what it got
    EXPECT_EQ(itemsOf(copy.get()), expected);
    pxsvAddCauseToDiagnosticItem(into.get(), 0, prepared);
    // An ordinary cause would be discarded when the index is out of range. Here the single item of
    // the first argument and the cause added just before give the expected count of 1.
    pxsvAddCauseToDiagnosticItem(into.get(), 5, prepared); // out of range: not freed either
    EXPECT_EQ(pxsvGetNumCausesOfDiagnosticItem(into.get(), 0), 1);
    {
        // The exception ends what it holds, so it needs a diagnostic of its own.
        pxsv::DiagnosticException const direct(prepared); // the constructor copies it too
        EXPECT_NE(direct.diagnostic(), prepared);
    }

    EXPECT_EQ(itemsOf(prepared), expected); // still there after all of the above
    pxsvDiscardDiagnostic(prepared);        // its owner gives it up
}

// A diagnostic whose static mark is ended is its holder's again: counted as live, and thrown,
// concatenated or reported without a copy, so with every host allocation failing.
TEST_F(PxsvDiagnostic, UnsetStaticDiagnosticIsEndedWithoutACopy) {
    struct Case {
        char const* ending;
        // A plain function pointer is enough because the lambdas capture nothing. Each one must
        // leave d ended, since the loop checks the live count straight after it.
        void (*end)(pxsvDiagnosticImpl* d); // ends d with host memory exhausted
    };
    Case const cases[] = {
        {"thrown",
         [](pxsvDiagnosticImpl* d) {
             try {
                 // Null means no extra text, so the message needs no change.
                 pxsvThrowIExceptionFromDiagnostic(d, nullptr);
             } catch (pxsv::DiagnosticException const& e) {
                 EXPECT_EQ(e.diagnostic(), d); // the same diagnostic, not a copy
                 EXPECT_THAT(itemsOf(e.diagnostic()), ElementsAre(Pair("p:p:Prepared", "ready")));
             }
         }},
        {"concatenated into nothing",
         [](pxsvDiagnosticImpl* d) {
             pxsvDiagnosticImpl* r = pxsvConcatenateDiagnosticsNoCheck(nullptr, d, false);
             // A failed copy would have given the shared diagnostic, so equal pointers prove that
             // none was attempted.
             EXPECT_EQ(r, d);
             pxsvDiscardDiagnostic(r);
         }},
        {"reported",
         [](pxsvDiagnosticImpl* d) {
             pxu::testing::WarningCapture warnings;
             pxsvReportAsWarning(d);
             EXPECT_EQ(warnings.warnings().size(), 1u);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ending);
        // Taken again for each case, so that a block left behind is reported under the name of the
        // ending that left it.
        std::size_t const blocks = ut::fault::liveAllocations();
        pxsvDiagnosticImpl* const prepared = make("p:p:Prepared", "ready").release();
        pxsvSetDiagnosticStatic(prepared);
        // The mark lowers the live count to the starting value, and ending the mark below raises
        // it by one again. The second unset must not count the diagnostic twice.
        EXPECT_EQ(pxsv::liveDiagnostics(), live_);
        pxsvUnsetDiagnosticStatic(prepared);
        pxsvUnsetDiagnosticStatic(prepared); // twice is once
        pxsvUnsetDiagnosticStatic(nullptr);
        pxsvUnsetDiagnosticStatic(pxsvCreateOutOfMemoryDiagnostic()); // not static: left alone
        EXPECT_EQ(pxsv::liveDiagnostics(), live_ + 1);
        // This comes after the setup, because creating the diagnostic needs host memory. From here
        // on the first and all later host allocations fail, so an ending that tried to copy could
        // not deliver the prepared items.
        ut::fault::failAllocationsFrom(1);
        c.end(prepared);
        // Allocation must work again before the next case creates its own diagnostic.
        ut::fault::disarm();
        EXPECT_EQ(pxsv::liveDiagnostics(), live_);
        EXPECT_EQ(ut::fault::liveAllocations(), blocks);
    }
}

// Stands for a host exception that has an identifier of its own. Converting it gives an item with
// exactly this identifier and this message.
class UserError : public fl::except::IUserException {
public:
    boost::exception_detail::clone_base const* clone() const override {
        // The new object belongs to the caller.
        return new UserError(*this);
    }
    void rethrow() const override { throw *this; }
    char const* what() const noexcept override { return "user message"; }
    std::string GetID() const override { return "user:group:Key"; }
    std::wstring GetUnicodeMessageTxt() const override { return L"user message"; }
};

// Has no identifier to offer, only what(). Its conversion therefore uses the UnknownError
// identifier and appends the text: "An unknown error occurred. plain failure".
class PlainError : public fl::except::IException {
public:
    boost::exception_detail::clone_base const* clone() const override {
        return new PlainError(*this);
    }
    void rethrow() const override { throw *this; }
    char const* what() const noexcept override { return "plain failure"; }
};

TEST_F(PxsvDiagnostic, ThrownExceptionCarriesTheDiagnostic) {
    pxsvDiagnosticImpl* d = make("first:group:Key", "first message").release();
    pxsvConcatenateDiagnosticsNoCheck(d, make("second:group:Key", "second").release(), false);
    try {
        // The exception takes d over at this point and ends it when it is destroyed, so the test
        // does not discard it afterwards.
        pxsvThrowIExceptionFromDiagnostic(d, "extra");
    } catch (fl::except::IException const& caught) {
        auto const* e = dynamic_cast<pxsv::DiagnosticException const*>(&caught);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->diagnostic(), d); // taken over, not copied
        EXPECT_EQ(e->GetID(), "first:group:Key");
        // The text comes from the first item alone, with the extra joined by a space. The second
        // item is still carried but does not appear in what().
        EXPECT_STREQ(e->what(), "first message extra");
        EXPECT_EQ(e->GetUnicodeMessageTxt(), L"first message extra");
        EXPECT_EQ(pxsvGetNumItemsInDiagnostic(e->diagnostic()), 2);

        // clone() returns an object that the caller owns, hence the unique_ptr.
        std::unique_ptr<boost::exception_detail::clone_base const> const clone(e->clone());
        auto const* cloned = dynamic_cast<pxsv::DiagnosticException const*>(clone.get());
        ASSERT_NE(cloned, nullptr);
        // The two exceptions are destroyed separately and each ends its diagnostic, so they must
        // not hold the same one.
        EXPECT_NE(cloned->diagnostic(), e->diagnostic());
        EXPECT_EQ(itemsOf(cloned->diagnostic()), itemsOf(e->diagnostic()));
        EXPECT_THROW(cloned->rethrow(), pxsv::DiagnosticException);

        // Back to a diagnostic: a copy of the carried one.
        Owned const back(pxsvCreateDiagnosticFromIException(caught, true));
        EXPECT_NE(back.get(), e->diagnostic());
        EXPECT_EQ(itemsOf(back.get()), itemsOf(e->diagnostic()));
    }

    // A null diagnostic still leads to a throw, and the exception then carries an UnknownError
    // item.
    EXPECT_THAT(thrownItems([] { pxsvThrowIExceptionFromDiagnostic(nullptr, nullptr); }),
                ElementsAre(Pair("korva:services:UnknownError", kUnknownText)));
    // The shared diagnostic with extra text: the exception holds a changed copy.
    EXPECT_THAT(
        thrownItems(
            [] { pxsvThrowIExceptionFromDiagnostic(pxsvCreateOutOfMemoryDiagnostic(), "x"); }),
        ElementsAre(Pair("korva:services:OutOfMemory", std::string(kOutOfMemoryText) + " x")));
    // The shared message must not have gained the " x" that the exception above carried.
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(pxsvCreateOutOfMemoryDiagnostic(), 0), kOutOfMemoryText);
}

TEST_F(PxsvDiagnostic, DiagnosticsFromOtherHostExceptions) {
    // The temporary exception is gone after this statement, while the diagnostic is read on the
    // next line. It must not depend on the exception.
    Owned const user(pxsvCreateDiagnosticFromIException(UserError(), true));
    EXPECT_THAT(itemsOf(user.get()), ElementsAre(Pair("user:group:Key", "user message")));
    Owned const plain(pxsvCreateDiagnosticFromIException(PlainError(), false));
    EXPECT_THAT(itemsOf(plain.get()),
                ElementsAre(Pair("korva:services:UnknownError",
                                 std::string(kUnknownText) + " plain failure")));
    // No Owned is needed, because the result is the shared diagnostic itself. Running out of
    // memory is reported without asking for more.
    EXPECT_EQ(pxsvCreateDiagnosticFromIException(fl::except::bad_alloc(), true),
              pxsvCreateOutOfMemoryDiagnostic());
    pxsv::DiagnosticException const carryingShared(pxsvCreateOutOfMemoryDiagnostic());
    // An exception normally gives a copy of what it carries. The shared diagnostic needs none and
    // comes back as the same pointer.
    EXPECT_EQ(pxsvCreateDiagnosticFromIException(carryingShared, true),
              pxsvCreateOutOfMemoryDiagnostic());
}

TEST_F(PxsvDiagnostic, WarningsReportEveryItemAndCauseInOrder) {
    pxsvDiagnosticImpl* d = make("w:w:One", "first").release();
    pxsvAddCauseToDiagnosticItem(d, 0, make("w:w:Cause", "because").release());
    // The cause is attached to the first item before the second item is added. The expected order
    // is therefore an item, then its causes, then the next item, and not all items followed by all
    // causes.
    pxsvConcatenateDiagnosticsNoCheck(d, make("w:w:Two", "second").release(), false);
    {
        pxu::testing::WarningCapture warnings;
        pxsvReportAsWarning(d); // consumed: the fixture checks that nothing is left
        EXPECT_THAT(warnings.warnings(),
                    ElementsAre(Pair("w:w:One", "first"), Pair("w:w:Cause", "because"),
                                Pair("w:w:Two", "second")));
    }
    // Without a capture the default sink writes to stderr.
    ::testing::internal::CaptureStderr();
    pxsvReportAsWarning(make("w:w:Three", "to stderr").release());
    // The default sink writes "Warning: ", the message and a line break. The identifier is not
    // part of the output.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: to stderr\n");

    // setWarningSink hands back the previous sink.
    std::vector<std::string> seen;
    // The sink refers to the local vector, so the previous one has to be put back before the test
    // returns. Otherwise a later warning would write to a destroyed vector.
    pxsv::WarningSink const previous =
        pxsv::setWarningSink([&](std::string_view, std::string_view m) { seen.emplace_back(m); });
    pxsvReportAsWarning(make("w:w:Four", "mine").release());
    pxsv::setWarningSink(previous);
    EXPECT_THAT(seen, ElementsAre("mine"));
}

// A sink that throws ends the report; the diagnostic is consumed all the same (the fixture checks
// that nothing is left) and the sink's exception reaches the caller.
TEST_F(PxsvDiagnostic, ThrowingWarningSinkStillConsumesTheDiagnostic) {
    // The previous sink is kept so that the throwing one does not stay in place for later tests.
    pxsv::WarningSink const previous = pxsv::setWarningSink(
        [](std::string_view, std::string_view) { throw std::runtime_error("sink failed"); });
    EXPECT_THROW(pxsvReportAsWarning(make("w:w:One", "first").release()), std::runtime_error);
    pxsv::setWarningSink(previous);
}

// Every creation form returns null when its allocation fails, and leaves nothing behind.
TEST_F(PxsvDiagnostic, CreationFailsLikeExhaustedMemory) {
    double const number = 1;
    // The arguments are made outside the calls: only the calls meet C++ allocation failures.
    korva::services::UnknownError const id;
    // The strings are built here because passing a literal to a form that takes std::string would
    // create a temporary inside the call, where its own allocation could be the one that fails.
    std::string const text("text");
    std::string const empty;
    UserError const user;
    PlainError const plain;
    std::vector<std::function<pxsvDiagnosticImpl*()>> const forms = {
        [&] { return pxsvCreateDiagnosticFromMessageID(id); },
        [&] { return pxsvCreateDiagnostic(id, text); },
        [&] { return pxsvCreateDiagnostic(&number, 1, id, empty); },
        [] { return pxsvCreateDiagnosticFromIdAndMsg("a:b:c", "m"); },
        [] { return pxsvCreateDiagnosticFromIdAndMsg("a:b:c", L"m"); },
        [&] { return pxsvCreateDiagnosticFromIException(user, true); },
        [&] { return pxsvCreateDiagnosticFromIException(plain, true); },
    };
    for (std::size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE(i);
        // The body runs again and again with a different allocation failing. The number returned
        // must be above zero, or no failure would have been tried and the test would prove
        // nothing.
        EXPECT_GT(pxu::testing::forEachAllocationFailure([&] {
                      pxsvDiagnosticImpl* d = pxu::testing::withCxxFailures(forms[i]);
                      // Null and a fired failure must go together: a failure may not be hidden
                      // behind a partly filled diagnostic, and a run without one must succeed.
                      EXPECT_EQ(d == nullptr, ut::fault::fired());
                      pxsvDiscardDiagnostic(d);
                  }),
                  0u);
    }
}

// The endings that must copy fall back to the shared diagnostic when the copy fails.
TEST_F(PxsvDiagnostic, CopiesFallBackToTheSharedDiagnostic) {
    // Created before failures are switched on, so that in the first loop it is the copying that
    // fails and not the setup.
    pxsvDiagnosticImpl* const prepared = make("p:p:Prepared", "ready").release();
    pxsvSetDiagnosticStatic(prepared);
    EXPECT_GT(pxu::testing::forEachAllocationFailure([&] {
                  auto const items =
                      thrownItems([&] { pxsvThrowIExceptionFromDiagnostic(prepared, nullptr); });
                  ASSERT_EQ(items.size(), 1u);
                  // The exception is thrown in either case. A failed copy changes what it carries,
                  // and a run in which nothing failed must deliver the prepared item.
                  EXPECT_EQ(items[0].first,
                            ut::fault::fired() ? "korva:services:OutOfMemory" : "p:p:Prepared");
              }),
              0u);
    EXPECT_GT(pxu::testing::forEachAllocationFailure([&] {
                  pxsvDiagnosticImpl* added = make("b:b:B", "").release();
                  // Here the creation lies inside the run and may be what fails. There is then
                  // nothing to concatenate.
                  if (added == nullptr) {
                      return;
                  }
                  pxsvDiagnosticImpl* r = pxsvConcatenateDiagnosticsNoCheck(
                      pxsvCreateOutOfMemoryDiagnostic(), added, false);
                  // The shared diagnostic has one item, and its new copy with the added one has
                  // two. If the copy fails, the shared one comes back with its single item, and
                  // the added diagnostic must still be consumed.
                  EXPECT_EQ(pxsvGetNumItemsInDiagnostic(r), ut::fault::fired() ? 1 : 2);
                  // Works for both results: it ends a new diagnostic and leaves the shared one
                  // alone.
                  pxsvDiscardDiagnostic(r);
              }),
              0u);
    EXPECT_GT(pxu::testing::forEachAllocationFailure([&] {
                  // When creation fails, the exception is built from null and keeps null.
                  pxsv::DiagnosticException const e(make("e:e:E", "m").release());
                  if (e.diagnostic() == nullptr) {
                      return; // the first allocation failed
                  }
                  pxsv::DiagnosticException const copy(e);
                  EXPECT_EQ(copy.GetID(), pxsvGetDiagnosticItemId(copy.diagnostic(), 0));
                  // The copy carries either the original identifier or the shared diagnostic
                  // itself, so it is not left empty when memory runs out.
                  EXPECT_TRUE(copy.GetID() == "e:e:E" ||
                              copy.diagnostic() == pxsvCreateOutOfMemoryDiagnostic());
              }),
              0u);
    // The static diagnostic outlived all the runs above, and its owner ends it here.
    pxsvDiscardDiagnostic(prepared);
}

} // namespace
