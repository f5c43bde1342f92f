// Reuse blockers: levels, reason texts, and both ways a record adds them.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/capture.hpp"
#include "support/checksum_model.hpp"
#include "support/fault_injection.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::testing::OutputCapture;
using pxu::testing::SmallModel;

// Computes the digest a record should have after these blockers: each type as a double, in order,
// and nothing else. An empty list gives the digest of an untouched record.
pxChecksumValue digestOfTypes(std::vector<int> const& types) {
    pxChecksumRec rec;
    for (int t : types) {
        rec.addToChecksum(static_cast<double>(t));
    }
    return rec.getValueAndReset();
}

TEST(ReuseBlockers, LevelsKeysAndReasonsOfEveryType) {
    // Exhaustive over the known types and a few outside them.
    int const level1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 18, 19, 20, 24, 29, 30};
    int const level2[] = {15, 16, 17, 21};
    for (int t = -3; t <= 33; ++t) {
        SCOPED_TRACE(t);
        auto const type = static_cast<pxReuseBlockerType>(t);
        // Level 0 is what remains for types from 0 to 30 that are in neither list, for example 9,
        // 13 and 28. Outside that range, as for -1 or 31, level 3 is expected.
        pxReuseBlockerLevel want = PX_RB_LEVEL_0;
        if (t < 0 || t > 30) {
            want = PX_RB_LEVEL_3;
        } else if (std::find(std::begin(level1), std::end(level1), t) != std::end(level1)) {
            want = PX_RB_LEVEL_1;
        } else if (std::find(std::begin(level2), std::end(level2), t) != std::end(level2)) {
            want = PX_RB_LEVEL_2;
        }
        EXPECT_EQ(pxGetReuseBlockerLevel(type), want);
        char const* const key = pxGetReuseBlockerKey(type);
        pxsvString const reason = pxGetReuseBlockerReason(type, pxsvString(L"expr1"));
        // From level 2 upwards a type has no key and an empty reason even though a text was
        // passed. The loop moves on here because the catalogue checks below need a key.
        if (want >= PX_RB_LEVEL_2) {
            EXPECT_EQ(key, nullptr);
            EXPECT_TRUE(reason.empty());
            continue;
        }
        // A null key or catalogue text ends the test at once, since both are used as strings
        // afterwards.
        ASSERT_NE(key, nullptr);
        // The text is the catalogue's, with the blocker's text as argument for 13 and 14.
        char const* const catalogue =
            resource_core::catalogueText("px_utility", "reuseblocker", key);
        ASSERT_NE(catalogue, nullptr) << key;
        std::vector<std::string> args;
        if (t == 13 || t == 14) {
            args.push_back("expr1");
        }
        EXPECT_EQ(reason.get_converted_lcp_str(),
                  resource_core::substituteArguments(catalogue, args));
        // Searching for the argument also shows that the other types ignore the text they were
        // given.
        EXPECT_EQ(reason.get_converted_lcp_str().find("expr1") != std::string::npos,
                  t == 13 || t == 14);
    }
    // The loop only compares keys with the catalogue they index, so two keys are also pinned to
    // literal names.
    EXPECT_STREQ(pxGetReuseBlockerKey(PX_RB_MARKED_FUNCTION), "MarkedFunction");
    EXPECT_STREQ(pxGetReuseBlockerKey(PX_RB_CONTAINS_STATE_RW_BLOCK), "ContainsStateRWBlock");
}

// m only supplies block pointers for the table. Each case runs on a fresh model so that its
// context hands out blocker identifiers from 0 again.
TEST(ReuseBlockers, BlockFormRecordsFoldsAndMarksUnique) {
    SmallModel m;
    struct Case {
        char const* what;
        std::vector<std::pair<PXBlock const*, int>> blockers;
        bool unique;
        std::vector<int> ids;
    };
    // Levels 0 and 1 make the record unique, while type 15 at level 2 and type 99 at level 3 do
    // not. The sum block yields no identifier, yet its blocker still counts for uniqueness and for
    // the digest. Adding the same blocker twice gives two identifiers and folds the type twice.
    Case const cases[] = {
        {"level 0", {{m.gain, 9}}, true, {0}},
        {"level 1", {{m.gain, 0}}, true, {0}},
        {"level 2", {{m.gain, 15}}, false, {0}},
        {"outside the table", {{m.gain, 99}}, false, {0}},
        {"no record: -1 is not kept", {{m.sum, 9}}, true, {}},
        {"twice", {{m.gain, 15}, {m.gain, 15}}, false, {0, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SmallModel fresh;
        pxChecksumInfoRec rec(&fresh.context);
        std::vector<int> types;
        for (auto const& [block, type] : c.blockers) {
            // Translates the table's pointer into the matching block of the fresh model, whose
            // context would not know a block of m.
            PXBlock const* b = block == m.gain ? fresh.gain : fresh.sum;
            rec.addReuseBlocker(b, static_cast<pxReuseBlockerType>(type), pxsvString());
            types.push_back(type);
        }
        EXPECT_EQ(rec.isUnique(), c.unique);
        EXPECT_EQ(rec.getReuseBlockerIds(), c.ids);
        // The value built from the record must repeat its uniqueness and identifiers, and it is
        // also what supplies the digest.
        pxChecksumInfoValue const v(rec);
        EXPECT_EQ(v.isUnique(), c.unique);
        EXPECT_EQ(v.getReuseBlockerIds(), c.ids);
        // Only the types are folded, whatever identifiers the context gave.
        EXPECT_EQ(v.getValue(), digestOfTypes(types));
    }
}

TEST(ReuseBlockers, PrintAndSaveOfTheBlockForm) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setPrintDetails(true);
    rec.setSaveDetails(true);
    // Capturing starts before the first blocker is added, because the printing happens inside the
    // add call.
    OutputCapture out;
    rec.addReuseBlocker(m.gain, PX_RB_COLLAPSED_SUB_EXPR, pxsvString(L"u+1"));
    // This type has no reason, so its text is dropped. The printed line then has two spaces after
    // "Reason:", one on each side of the empty reason, and the saved detail is an empty text
    // instead of being left out.
    rec.addReuseBlocker(m.gain, PX_RB_UNNAMED_17, pxsvString(L"ignored"));
    std::string const reason = pxGetReuseBlockerReason(PX_RB_COLLAPSED_SUB_EXPR, pxsvString(L"u+1"))
                                   .get_converted_lcp_str();
    EXPECT_EQ(out.text(), "<CSDBG> Adding reuse blocker for Block: Gain Reason: " + reason +
                              " \n<CSDBG> Adding reuse blocker for Block: Gain Reason:  \n");
    ASSERT_EQ(rec.getDetailItems().size(), 2u);
    for (auto const& item : rec.getDetailItems()) {
        EXPECT_STREQ(item->description(), "ReuseBlocker");
        EXPECT_EQ(item->objectKind(), checksumItem::kBlock);
        EXPECT_EQ(item->object(), m.gain);
        EXPECT_EQ(item->valueKind(), checksumItem::kText);
    }
    EXPECT_EQ(rec.getDetailItems().front()->textValue(), reason);
    EXPECT_STREQ(rec.getDetailItems().back()->textValue(), "");
    // The context's records carry the blocker's text.
    ASSERT_EQ(m.context.blockerRecords().size(), 2u);
    // The context receives the text as passed, "u+1", and not the full reason sentence built from
    // it.
    EXPECT_EQ(m.context.blockerRecords()[0].text.str(), L"u+1");
}

// The call graph form first offers the blocker to the context through the node. Unless the node
// handles it, the block form then adds it, and this shows in the print, details, identifiers,
// uniqueness and digest alike.
TEST(ReuseBlockers, CallGraphForm) {
    struct Case {
        char const* what;
        int node; // 0 plain, 1 handles, 2 fails
        bool folded;
        char const* diagnostic;
    };
    Case const cases[] = {
        {"not handled: added at the block", 0, true, nullptr},
        {"handled by the context: nothing more", 1, false, nullptr},
        {"context diagnostic handed back, blocker still added", 2, true,
         "pxu:model:CallGraphBlocker"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        SmallModel m;
        PxFcnCallMgr::PxCallGraphNode* const nodes[] = {m.plain, m.handles, m.fails};
        pxChecksumInfoRec rec(&m.context);
        rec.setPrintDetails(true);
        rec.setSaveDetails(true);
        OutputCapture out;
        // The caller owns the returned diagnostic and discards it below, also when it is null.
        pxsvDiagnosticImpl* const d =
            rec.addReuseBlocker(nodes[c.node], m.gain, PX_RB_MAKES_WIDE_FCN_CALL);
        std::string const head = "<CSDBG> Adding reuse blocker for CallGraph: " +
                                 nodes[c.node]->name.get_converted_lcp_str() + " Block: Gain\n";
        std::string const reason = pxGetReuseBlockerReason(PX_RB_MAKES_WIDE_FCN_CALL, pxsvString())
                                       .get_converted_lcp_str();
        // The call graph line is printed in all three cases, before the outcome is known. The
        // block line follows only when the block form runs.
        EXPECT_EQ(out.text(), c.folded ? head +
                                             "<CSDBG> Adding reuse blocker for Block: Gain "
                                             "Reason: " +
                                             reason + " \n"
                                       : head);
        // The type used here has level 1, so adding it makes the record unique; when the context
        // handles the blocker, the record stays as it was created.
        EXPECT_EQ(rec.isUnique(), c.folded);
        EXPECT_EQ(rec.getDetailItems().size(), c.folded ? 1u : 0u);
        EXPECT_EQ(rec.getReuseBlockerIds(), c.folded ? std::vector<int>{0} : std::vector<int>{});
        if (c.diagnostic == nullptr) {
            EXPECT_EQ(d, nullptr);
        } else {
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), c.diagnostic);
            EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0), "node refused");
        }
        pxsvDiscardDiagnostic(d);
        pxChecksumInfoValue const v(rec);
        // The 6 is the numeric value of the blocker type. A handled blocker feeds nothing, so the
        // digest is that of an empty record.
        EXPECT_EQ(v.getValue(), digestOfTypes(c.folded ? std::vector<int>{6} : std::vector<int>{}));
    }
}

TEST(ReuseBlockers, CallGraphFormTurnsEveryContextFailureIntoADiagnostic) {
    using pxu::testing::ThrowingContext;
    struct Kind {
        ThrowingContext::Kind kind;
        char const* id;
    };
    Kind const kinds[] = {
        {ThrowingContext::kUdd, "korva:udd:Failure"},
        {ThrowingContext::kHost, "pxu:test:ContextFailure"},
        {ThrowingContext::kMemory, "korva:services:OutOfMemory"},
        {ThrowingContext::kStandard, "korva:services:UnknownError"},
        {ThrowingContext::kOther, "korva:services:UnknownError"},
    };
    // The operations the form calls: 7 and 6 in its print, 9, then 6 (print) and 8 of the block
    // form. Operation 9 of node "fails" has stored its own diagnostic before it throws.
    for (int operation : {6, 7, 8, 9}) {
        for (Kind const& k : kinds) {
            SCOPED_TRACE(std::to_string(operation) + " " + k.id);
            SmallModel m;
            ThrowingContext const context(m.context, operation, k.kind);
            // The count is taken after the model and context exist and compared once the inner
            // block has destroyed the record, so a diagnostic left over from the failure would
            // show up.
            std::size_t const live = pxsv::liveDiagnostics();
            {
                pxChecksumInfoRec rec(&context);
                rec.setPrintDetails(true);
                rec.setSaveDetails(true);
                OutputCapture out;
                pxsvDiagnosticImpl* d = nullptr;
                // The failure must come back as the return value, so an exception leaving the call
                // fails the test.
                EXPECT_NO_THROW(d = rec.addReuseBlocker(m.fails, m.gain, PX_RB_MARKED_FUNCTION));
                int const items = pxsvGetNumItemsInDiagnostic(d);
                // Operations 6 and 7 throw while printing, before the node is asked, which leaves
                // one item. At 8 or 9 the node's diagnostic already exists, so the failure is
                // appended and there are two.
                bool const nodeAnswered = operation == 8 || operation == 9;
                ASSERT_EQ(items, nodeAnswered ? 2 : 1);
                if (nodeAnswered) {
                    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "pxu:model:CallGraphBlocker");
                }
                // The failure is the last item in both situations: index 0 when it stands alone,
                // index 1 behind the node's own.
                EXPECT_EQ(pxsvGetDiagnosticItemId(d, items - 1), k.id);
                // The message is looked for only in the kinds expected to carry it; memory
                // exhaustion and the kOther kind are checked by identifier alone.
                if (k.kind != ThrowingContext::kMemory && k.kind != ThrowingContext::kOther) {
                    EXPECT_NE(
                        pxsvGetDiagnosticItemMessage(d, items - 1).find(ThrowingContext::kMessage),
                        std::string::npos);
                }
                pxsvDiscardDiagnostic(d);
            }
            EXPECT_EQ(pxsv::liveDiagnostics(), live);
        }
    }
}

TEST(ReuseBlockers, CallGraphFormReportsExhaustedMemoryAsADiagnostic) {
    SmallModel m;
    // The function is run again for successive failing allocations. The record is created inside
    // it, so no run sees the blockers another run added to its record.
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        pxChecksumInfoRec rec(&m.context);
        rec.setSaveDetails(true);
        pxsvDiagnosticImpl* const d = pxu::testing::withCxxFailures(
            [&] { return rec.addReuseBlocker(m.plain, m.gain, PX_RB_PARAM_NOT_POOLED); });
        // The plain node reports nothing of its own, so a diagnostic here can only come from an
        // allocation failure that actually fired.
        if (d != nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
        }
        pxsvDiscardDiagnostic(d);
        // The failing node's own diagnostic is kept in front of a failure's.
        pxsvDiagnosticImpl* const f = pxu::testing::withCxxFailures(
            [&] { return rec.addReuseBlocker(m.fails, m.gain, PX_RB_PARAM_NOT_POOLED); });
        // The failing node returns a diagnostic even without an allocation failure, so a non-null
        // result proves nothing by itself. The order is checked only when there are items and the
        // result is not the out-of-memory diagnostic.
        if (f != nullptr && pxsvGetNumItemsInDiagnostic(f) > 0 && !pxsvIsOutOfMemoryDiagnostic(f)) {
            EXPECT_EQ(pxsvGetDiagnosticItemId(f, 0), "pxu:model:CallGraphBlocker");
        }
        pxsvDiscardDiagnostic(f);
    });
    // Without at least one run the checks above would pass without having tested anything.
    EXPECT_GT(runs, 0u);
}

} // namespace
