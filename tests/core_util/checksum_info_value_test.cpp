// Checksum info values: taking them out of a record, ordering, hashing, copying, and their host
// array forms read back.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/capture.hpp"
#include "support/checksum_model.hpp"
#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include "fl/except.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_fault.hpp"
#include "ut/ut_hash.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using pxu::testing::OutputCapture;
using pxu::testing::SmallModel;
using Desc = pxChecksumInfoRec::DescIdType;
using matrix::unique_vxarray_ptr;

// DetailsFormReadsBackItemByItem shows how these read back: 69 becomes the identifier
// "CompiledWidth", and 2 with the extra name "K" becomes "EvaluatedValueForParam:K".
constexpr Desc kWidth = Desc(69);
constexpr Desc kParam = Desc(2);

// A value of the record after feeding value and, when blockType >= 0, adding that blocker at
// block (whose context may give an identifier or -1).
std::unique_ptr<pxChecksumInfoValue> makeValue(SmallModel& m, double value, int blockType = -1,
                                               PXBlock const* block = nullptr) {
    pxChecksumInfoRec rec(&m.context);
    rec.addItem(m.gain, value, kWidth);
    if (blockType >= 0) {
        rec.addReuseBlocker(block == nullptr ? m.gain : block,
                            static_cast<pxReuseBlockerType>(blockType), pxsvString());
    }
    // The value takes the record's contents over in its constructor, so it can outlive rec, which
    // ends with this return.
    return std::make_unique<pxChecksumInfoValue>(rec);
}

// Reduces a memcmp result to -1, 0 or 1, because memcmp promises no more than a sign while the
// tests compare it exactly with compare(). For -37 the terms are 0 and 1, giving -1.
int sign(int x) {
    return (x > 0) - (x < 0);
}

TEST(ChecksumInfoValue, TakingAValueEmptiesTheRecordAndKeepsItsFlags) {
    SmallModel m;
    // Runs before the leak check below takes its baseline, so anything the descriptions set up
    // once and keep is not counted as a leak.
    pxu::testing::warmUpChecksumDescriptions();
    pxu::testing::ArrayLeakCheck const leaks;
    {
        // The record and the value live in this inner block so that both are destroyed before
        // leaks.unchanged() is asked.
        pxChecksumInfoRec rec(&m.context);
        rec.setSystemName(L"top/sys");
        rec.setSaveDetails(true);
        rec.addItem(m.gain, 1.0, kParam, "K");
        rec.addItem(m.out1, "t", kWidth);
        // Marks the record unique and, since details are being saved, also adds a detail item: two
        // items and this blocker give the three counted below.
        rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
        auto const value = std::make_unique<pxChecksumInfoValue>(rec);
        EXPECT_TRUE(rec.getDetailItems().empty());
        EXPECT_TRUE(rec.getReuseBlockerIds().empty());
        // Taking a value moves out the items and identifiers and restarts the digest, but the
        // unique flag and the details setting stay as they were.
        EXPECT_TRUE(rec.isUnique());
        EXPECT_TRUE(rec.getSaveDetails());
        EXPECT_EQ(value->getDetailItems().size(), 3u);
        // Identifiers are numbered by the context, and this is the first one asked of a fresh
        // model, hence 0.
        EXPECT_EQ(value->getReuseBlockerIds(), std::vector<int>{0});
        EXPECT_TRUE(value->isUnique());
        EXPECT_EQ(value->getSystemName(), L"top/sys");
        EXPECT_EQ(value->getValuePtr()->word[0], value->getValue().word[0]);
        // The digest restarted: the next value is that of the empty stream.
        pxChecksumRec empty;
        // The record still carries its unique flag and system name here, yet the words match an
        // empty digest, so neither of them enters the words.
        EXPECT_EQ(pxChecksumInfoValue(rec).getValue(), pxChecksumValue(empty.getValueAndReset()));
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(ChecksumInfoValue, EqualityOrderAndHashOfTheDefinedCases) {
    SmallModel m;
    auto const a = makeValue(m, 1.0);
    auto const b = makeValue(m, 1.0);
    auto const uniqueA = makeValue(m, 1.0, PX_RB_STATE_PORT_CROSS_BOUNDARY);
    auto const other = makeValue(m, 2.0);
    EXPECT_TRUE(a->isEqualTo(b.get()));
    EXPECT_EQ(a->compare(b.get()), 0);
    EXPECT_EQ(a->hash(7), b->hash(7));
    // Pins the hash to the seed and the 16 bytes of the four words. Equal values have equal words,
    // so they must hash alike under the same seed.
    EXPECT_EQ(a->hash(7), ut_hash_n_bytes(7, a->getValuePtr(), 16));
    EXPECT_FALSE(a->isEqualTo(other.get()));
    EXPECT_NE(a->compare(other.get()), 0);
    // The blocker's type is folded, so the unique value's words differ from a's.
    EXPECT_NE(uniqueA->getValue(), a->getValue());
    // A unique value equals nothing, itself included; compared with itself it is greater.
    EXPECT_FALSE(uniqueA->isEqualTo(uniqueA.get()));
    // The result for the same object is 1 and not 0, which keeps compare() in step with
    // isEqualTo(). Code that takes 0 to mean "same object" would go wrong for unique values.
    EXPECT_EQ(uniqueA->compare(uniqueA.get()), 1);
}

TEST(ChecksumInfoValue, ByteOrderIsMemoryOrder) {
    SmallModel m;
    // Values come only from records: compare digests of different items against memcmp of
    // their words.
    for (int i = 0; i < 64; ++i) {
        SCOPED_TRACE(i);
        auto const x = makeValue(m, i);
        // The offset keeps the two fed numbers apart: x gets 0 to 63 and y gets 1000 to 1063.
        auto const y = makeValue(m, i + 1000);
        // Bytes are compared in memory order, which on a little-endian machine is not the numeric
        // order of the words: 0x00000100 is stored as 00 01 00 00 and so sorts before 0x00000001,
        // stored as 01 00 00 00.
        int const bytes = std::memcmp(x->getValuePtr(), y->getValuePtr(), 16);
        EXPECT_EQ(x->compare(y.get()), sign(bytes));
        EXPECT_EQ(y->compare(x.get()), -sign(bytes));
    }
}

// Values with equal words in every combination of unique flag and blocker identifiers, plus
// values of other words: compare must be a strict total order among distinct objects, 0
// exactly when isEqualTo holds.
TEST(ChecksumInfoValue, CompareIsATotalOrderConsistentWithEquality) {
    SmallModel m;
    // The fixed seed makes the mix of values the same in every run, so a failing pair of indices
    // can be looked at again.
    std::mt19937 rng(12345);
    std::vector<std::unique_ptr<pxChecksumInfoValue>> values;
    // Three numbers times four kinds make 12 combinations, so among 120 values at least one
    // combination occurs ten times or more. That guarantees repeats for the tie-breaking rules to
    // work on.
    for (int i = 0; i < 120; ++i) {
        double const word = static_cast<double>(rng() % 3); // few distinct digests
        int const kind = static_cast<int>(rng() % 4);
        if (kind == 0) {
            values.push_back(makeValue(m, word));
        } else if (kind == 1) {
            // Unique with identifiers (the gain block keeps records).
            pxChecksumInfoRec rec(&m.context);
            rec.addItem(m.gain, word, kWidth);
            rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
            values.push_back(std::make_unique<pxChecksumInfoValue>(rec));
        } else if (kind == 2) {
            // Unique without identifiers (the sum block keeps none).
            values.push_back(makeValue(m, word, PX_RB_MARKED_FUNCTION, m.sum));
        } else {
            // Unique with a first identifier copied from another value (equal first ids).
            pxChecksumInfoRec rec(&m.context);
            rec.addItem(m.gain, word, kWidth);
            // This blocker sets the unique flag but leaves no identifier, so an identifier
            // borrowed below becomes the first in the list.
            rec.addReuseBlocker(m.sum, PX_RB_MARKED_FUNCTION, pxsvString());
            // Guards the remainder: with no values yet, size() is 0 and the modulo would be
            // undefined.
            if (!values.empty()) {
                // The donor may itself have no identifiers, in which case this value ends up like
                // those of kind 2.
                values[rng() % values.size()]->addBlockersToRec(&rec);
            }
            values.push_back(std::make_unique<pxChecksumInfoValue>(rec));
        }
    }
    std::size_t const n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << i << " vs " << j);
            pxChecksumInfoValue const* a = values[i].get();
            pxChecksumInfoValue const* b = values[j].get();
            int const ab = a->compare(b);
            // Holds on the diagonal too: a unique value compared with itself gives 1 and is not
            // equal to itself, so both sides are false.
            EXPECT_EQ(ab == 0, a->isEqualTo(b));
            if (a->isEqualTo(b)) {
                // Checked in one direction, since unequal values may share a hash but equal ones
                // may not differ in it.
                EXPECT_EQ(a->hash(3), b->hash(3));
            }
            if (i != j) {
                // Swapping the operands must flip the sign exactly. The diagonal is left out
                // because a unique value gives 1 against itself, and 1 is not -1.
                EXPECT_EQ(ab, -b->compare(a));
            } else if (a->isUnique()) {
                EXPECT_EQ(ab, 1);
            }
        }
    }
    // Transitivity: sorting gives a sequence in which every pair is in order.
    std::vector<pxChecksumInfoValue const*> sorted;
    for (auto const& v : values) {
        sorted.push_back(v.get());
    }
    // Testing for "< 0" gives std::sort the strict ordering it requires: an object against itself
    // yields 0 or 1, so it never comes before itself.
    std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->compare(b) < 0; });
    for (std::size_t i = 0; i < n; ++i) {
        // Goes through all later elements and not just the neighbour, 120 * 119 / 2 = 7140 pairs,
        // because an order that is not transitive can look right between neighbours and fail
        // further apart.
        for (std::size_t j = i + 1; j < n; ++j) {
            SCOPED_TRACE(testing::Message() << i << " before " << j);
            EXPECT_LE(sorted[i]->compare(sorted[j]), 0);
        }
    }
    // Non-unique values come first among equal words.
    for (std::size_t i = 1; i < n; ++i) {
        // Neighbours are enough here: equal words lie together after sorting, so a unique value
        // placed ahead of a non-unique one would show up as some adjacent pair in the wrong order.
        if (std::memcmp(sorted[i - 1]->getValuePtr(), sorted[i]->getValuePtr(), 16) == 0) {
            EXPECT_FALSE(sorted[i - 1]->isUnique() && !sorted[i]->isUnique()) << i;
        }
    }
}

TEST(ChecksumInfoValue, FoldingAValueFeedsWordsAndTheUniqueFlag) {
    SmallModel m;
    // This blocker type leaves the value non-unique, while the one on the next line marks it, so
    // the loop sees the flag in both states.
    auto const plain = makeValue(m, 1.0, PX_RB_UNNAMED_15);
    auto const unique = makeValue(m, 1.0, PX_RB_MARKED_FUNCTION);
    for (auto const* v : {plain.get(), unique.get()}) {
        SCOPED_TRACE(v->isUnique());
        pxChecksumRec folded;
        v->addToPxChecksumRec(&folded);
        pxChecksumRec expected;
        expected.addToChecksum(v->getValue());
        // The flag follows the four words and is fed as a double. Changing the order or the type
        // here would no longer describe what addToPxChecksumRec() feeds.
        expected.addToChecksum(v->isUnique() ? 1.0 : 0.0);
        EXPECT_EQ(pxChecksumValue(folded.getValueAndReset()),
                  pxChecksumValue(expected.getValueAndReset()));
    }
    EXPECT_FALSE(plain->isUnique());
    // Same words, different flags: folding tells them apart.
    pxChecksumInfoRec r1(&m.context);
    pxChecksumInfoRec r2(&m.context);
    r1.addItem(m.gain, unique.get(), kWidth);
    r2.addItem(m.gain, makeValue(m, 1.0, PX_RB_MARKED_FUNCTION).get(), kWidth);
    EXPECT_EQ(pxChecksumInfoValue(r1).getValue(), pxChecksumInfoValue(r2).getValue());
}

TEST(ChecksumInfoValue, BlockersMoveToAnotherRecordWithoutItsUniqueFlag) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    // Two identical blockers still get an identifier each, 0 and 1; they are not merged.
    rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
    rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
    pxChecksumInfoValue const v(rec);
    pxChecksumInfoRec other(&m.context);
    // Drawn from the same context, this identifier is 2. The type does not mark the record unique,
    // so a flag seen on other at the end could have come from v alone.
    other.addReuseBlocker(m.gain, PX_RB_UNNAMED_16, pxsvString());
    v.addBlockersToRec(&other);
    v.addBlockersToRec(&other);
    // Identifiers are appended after the record's own and repeats are kept: 2 is already there,
    // then 0, 1 arrives twice.
    EXPECT_EQ(other.getReuseBlockerIds(), (std::vector<int>{2, 0, 1, 0, 1}));
    EXPECT_FALSE(other.isUnique());
}

TEST(ChecksumInfoValue, CopyHasNoDetailsAndTheSourceKeepsThem) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSystemName(L"sys");
    rec.setSaveDetails(true);
    rec.addItem(m.gain, 1.0, kWidth);
    // A blocker is saved as a detail as well, which makes two details together with the item
    // above.
    rec.addReuseBlocker(m.gain, PX_RB_PARAM_NOT_POOLED, pxsvString(L"k"));
    pxChecksumInfoValue const v(rec);
    std::unique_ptr<pxChecksumInfoValue> const copy = v.valueCopy();
    EXPECT_TRUE(copy->getDetailItems().empty());
    // Checked after the copy was made, to show that copying did not move the details out of the
    // source.
    EXPECT_EQ(v.getDetailItems().size(), 2u);
    EXPECT_EQ(copy->getValue(), v.getValue());
    EXPECT_EQ(copy->isUnique(), v.isUnique());
    EXPECT_EQ(copy->getReuseBlockerIds(), v.getReuseBlockerIds());
    EXPECT_EQ(copy->getSystemName(), L"sys");
}

// Taking the details hands over the saved items themselves, oldest first; the value keeps its
// checksum and blockers, and one without details (or taken twice) gives an empty list.
TEST(ChecksumInfoValue, TakenDetailsLeaveTheValueWithout) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    rec.addItem(m.gain, 1.0, kWidth);
    rec.addReuseBlocker(m.gain, PX_RB_PARAM_NOT_POOLED, pxsvString(L"k"));
    pxChecksumInfoValue v(rec);
    // The address is noted before the details are taken, so that the later comparison proves the
    // same object was handed over and not a copy.
    checksumItem const* const first = v.getDetailItems().front().get();
    std::vector<int> const ids = v.getReuseBlockerIds();
    pxChecksumValue const value = v.getValue();
    pxChecksumItemList const taken = v.takeDetailItems();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken.front().get(), first);
    EXPECT_DOUBLE_EQ(taken.front()->doubleValue(), 1.0);
    EXPECT_TRUE(v.getDetailItems().empty());
    EXPECT_TRUE(v.takeDetailItems().empty());
    // The temporary owner frees the array at the end of the statement. A value without details
    // still gives an array, with zero rows.
    EXPECT_EQ(vxGetM(unique_vxarray_ptr(v.getDetails()).get()), 0u);
    EXPECT_EQ(v.getValue(), value);
    EXPECT_EQ(v.getReuseBlockerIds(), ids);
    pxChecksumInfoRec bare(&m.context);
    pxChecksumInfoValue none(bare);
    EXPECT_TRUE(none.takeDetailItems().empty());
}

TEST(ChecksumInfoValue, PrintLines) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    auto const v = std::make_unique<pxChecksumInfoValue>(rec);
    auto const u = makeValue(m, 1.0, PX_RB_MARKED_FUNCTION);
    OutputCapture out;
    v->print();
    EXPECT_EQ(out.text(), "<CSDBG>" + v->getValue().toString() + "\n<CSDBG>isUnique: false\n");
    // Fixed text for the digest of a record that was fed nothing. The words are padded to eight
    // hex digits, as the leading zero in the second one shows.
    EXPECT_EQ(v->getValue().toString(), "[0xD98C1DD4, 0x04B2008F, 0x980980E9, 0x7E42F8EC]");
    out.clear();
    // A value item prints its head line and then the value's own lines.
    pxChecksumInfoRec printer(&m.context);
    // With this setting addItem() prints as it is called, so the output is there without taking a
    // value from printer.
    printer.setPrintDetails(true);
    printer.addItem(m.cbd, u.get(), Desc(97));
    EXPECT_EQ(out.text(), "<CSDBG>Adding 'StructuralChecksum' for 'cbd:sys'\n<CSDBG>" +
                              u->getValue().toString() + "\n<CSDBG>isUnique: true\n");
}

// Reads the structure form back.
void expectStructureForm(vxArray const* s, pxChecksumValue const& value, bool unique) {
    // ASSERT macros return from the function they stand in, so this helper has to return void. A
    // failure here ends the helper but not the calling test, which goes on to its next line.
    ASSERT_EQ(vxGetClassID(s), vxStructClass);
    EXPECT_EQ(vxGetM(s), 1u);
    EXPECT_EQ(vxGetN(s), 1u);
    ASSERT_EQ(s->get_number_of_struct_fields(), 2);
    EXPECT_STREQ(vxGetFieldNameByNumber(s, 0), "Value");
    EXPECT_STREQ(vxGetFieldNameByNumber(s, 1), "MarkedUnique");
    vxArray const* words = vxGetField(s, 0, "Value");
    ASSERT_EQ(vxGetClassID(words), vxUint32Class);
    EXPECT_EQ(vxGetM(words), 4u);
    EXPECT_EQ(vxGetN(words), 1u);
    pxChecksumValue read;
    // Reads the words with the library's own reader, so the field is shown to hold what
    // pxGetChecksumValue() accepts.
    pxGetChecksumValue(words, read);
    EXPECT_EQ(read, value);
    vxArray const* flag = vxGetField(s, 0, "MarkedUnique");
    ASSERT_EQ(vxGetClassID(flag), vxLogicalClass);
    EXPECT_EQ(vxGetScalar(flag), unique ? 1.0 : 0.0);
}

TEST(ChecksumInfoValue, ArrayAndStructureFormsReadBack) {
    SmallModel m;
    pxu::testing::warmUpChecksumDescriptions();
    pxu::testing::ArrayLeakCheck const leaks;
    {
        // Four different words reveal a swapped order, and the two with the top bit set would
        // change if they passed through a signed or narrower type.
        pxChecksumValue const words(1u, 0x80000000u, 0xFFFFFFFFu, 42u);
        unique_vxarray_ptr const array = pxCreateVxArrayFromChecksumValue(words);
        pxChecksumValue back;
        pxGetChecksumValue(array.get(), back);
        EXPECT_EQ(back, words);
        auto const plain = makeValue(m, 1.0);
        auto const unique = makeValue(m, 1.0, PX_RB_MARKED_FUNCTION);
        auto const sameWordsUnique = makeValue(m, 1.0, PX_RB_MARKED_FUNCTION);
        // The caller owns the array that getAsVxArray() returns. Without these owners the leak
        // check at the end would fail.
        unique_vxarray_ptr const sp(plain->getAsVxArray());
        unique_vxarray_ptr const su(unique->getAsVxArray());
        unique_vxarray_ptr const su2(sameWordsUnique->getAsVxArray());
        expectStructureForm(sp.get(), plain->getValue(), false);
        expectStructureForm(su.get(), unique->getValue(), true);
        // Both values were fed 1.0, but the blocker's type is folded into the second, so their
        // words differ.
        EXPECT_FALSE(pxCmpChecksumValues(sp.get(), su.get()));
        // Equal words compare equal whatever "MarkedUnique" says.
        EXPECT_TRUE(pxCmpChecksumValues(su.get(), su2.get()));
        pxChecksumInfoRec rec(&m.context);
        auto const empty = std::make_unique<pxChecksumInfoValue>(rec);
        unique_vxarray_ptr const details(empty->getDetails());
        ASSERT_EQ(vxGetClassID(details.get()), vxStructClass);
        // No details gives a 0 by 1 structure array that still has its three fields, so a reader
        // can rely on the field names even when there are no rows.
        EXPECT_EQ(vxGetM(details.get()), 0u);
        EXPECT_EQ(vxGetN(details.get()), 1u);
        ASSERT_EQ(details->get_number_of_struct_fields(), 3);
        EXPECT_STREQ(vxGetFieldNameByNumber(details.get(), 0), "Handle");
        EXPECT_STREQ(vxGetFieldNameByNumber(details.get(), 1), "Identifier");
        EXPECT_STREQ(vxGetFieldNameByNumber(details.get(), 2), "Value");
    }
    EXPECT_TRUE(leaks.unchanged());
}

// A value holding one item of every kind the record saves without the object systems.
std::unique_ptr<pxChecksumInfoValue> valueWithDetails(SmallModel& m,
                                                      pxChecksumInfoValue const* nested) {
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    unsigned char const bytes[] = {9};
    // The order of these calls is the order of the rows in the details form.
    // DetailsFormReadsBackItemByItem checks rows by index, and two tests count six details, so
    // changes here must be made there too.
    rec.addItem(m.gain, 2.5, kParam, "K");
    rec.addItem(m.out1, "text", kWidth);
    rec.addItem(m.cbd, L"w\u00e9", kWidth);
    rec.addBytesItem(m.in2, bytes, 1, kWidth);
    rec.addItem(m.gain, nested, Desc(97));
    rec.addReuseBlocker(m.sum, PX_RB_UNNAMED_21, pxsvString());
    return std::make_unique<pxChecksumInfoValue>(rec);
}

TEST(ChecksumInfoValue, DetailsFormReadsBackItemByItem) {
    SmallModel m;
    pxu::testing::warmUpChecksumDescriptions();
    pxu::testing::ArrayLeakCheck const leaks;
    {
        auto const nested = makeValue(m, 3.0, PX_RB_MARKED_FUNCTION);
        auto const v = valueWithDetails(m, nested.get());
        unique_vxarray_ptr const d(v->getDetails());
        // Stops the test on a wrong row count, since the loop and the checks after it index rows 0
        // to 5 directly.
        ASSERT_EQ(vxGetM(d.get()), 6u);
        struct Want {
            char const* handle;
            char const* identifier;
        };
        // The handle depends on what the item was added for: a block gives its number, a port
        // "port:" and its name, a compiled block "cbd:" and its name.
        Want const wants[] = {
            {"0x1001", "EvaluatedValueForParam:K"}, {"port:out1", "CompiledWidth"},
            {"cbd:sys", "CompiledWidth"},           {"port:in2", "CompiledWidth"},
            {"0x1001", "StructuralChecksum"},       {"0x1002", "ReuseBlocker"}};
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(matrix::get_string(vxGetField(d.get(), i, "Handle")), wants[i].handle);
            EXPECT_EQ(matrix::get_string(vxGetField(d.get(), i, "Identifier")),
                      wants[i].identifier);
        }
        EXPECT_EQ(vxGetScalar(vxGetField(d.get(), 0, "Value")), 2.5);
        EXPECT_EQ(matrix::get_string(vxGetField(d.get(), 1, "Value")), "text");
        EXPECT_EQ(matrix::get_ustring(vxGetField(d.get(), 2, "Value")), L"w\u00e9");
        // A bytes item is turned into text, the length first and then the bytes: the single byte 9
        // gives "length = 1 9".
        EXPECT_EQ(matrix::get_string(vxGetField(d.get(), 3, "Value")), "length = 1 9");
        // An item that is itself a value appears as a nested structure of the same form as
        // getAsVxArray() gives, with its own unique flag.
        expectStructureForm(vxGetField(d.get(), 4, "Value"), nested->getValue(), true);
        // Types without a message save the empty reason.
        EXPECT_EQ(matrix::get_string(vxGetField(d.get(), 5, "Value")), "");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(ChecksumInfoValue, ArrayFormsUnderExhaustedMemory) {
    SmallModel m;
    auto const nested = makeValue(m, 3.0);
    // Built before the failures start, so that what fails below is the making of the arrays and
    // not of the values.
    auto const v = valueWithDetails(m, nested.get());
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        // The try block is inside the loop, so when one form fails the remaining ones are still
        // built in the same run.
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(form);
            try {
                // The first two calls return raw pointers and the third an owner, so release()
                // brings the branches to one type before the array is owned again here.
                unique_vxarray_ptr const a(
                    form == 0   ? v->getDetails()
                    : form == 1 ? v->getAsVxArray()
                                : pxCreateVxArrayFromChecksumValue(v->getValue()).release());
                EXPECT_NE(a, nullptr);
            } catch (pxsv::DiagnosticException const& e) {
                EXPECT_TRUE(ut::fault::fired());
                // The two methods report exhausted memory as a host diagnostic, while the free
                // function, form 2, lets bad_alloc through. The two handlers check that neither
                // kind turns up for the wrong form.
                EXPECT_NE(form, 2);
                EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(e.diagnostic())) << e.GetID();
            } catch (fl::except::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                EXPECT_EQ(form, 2);
            }
        }
    });
    // Without this the test would also pass if no run had taken place.
    EXPECT_GT(runs, 0u);
}

// The context's handles in the details form: a standard exception (bad_alloc or any other) is
// reported as the host's out-of-memory exception, as any met while building; the context's
// host, UDD and other exceptions pass through. Nothing is left behind either way.
TEST(ChecksumInfoValue, DetailsFormUnderAThrowingContext) {
    using pxu::testing::ThrowingContext;
    enum Outcome { kOutOfMemory, kHostPasses, kUddPasses, kOtherPasses };
    struct Case {
        ThrowingContext::Kind kind;
        Outcome outcome;
    };
    Case const cases[] = {
        {ThrowingContext::kStandard, kOutOfMemory}, {ThrowingContext::kMemory, kOutOfMemory},
        {ThrowingContext::kHost, kHostPasses},      {ThrowingContext::kUdd, kUddPasses},
        {ThrowingContext::kOther, kOtherPasses},
    };
    SmallModel m;
    pxu::testing::warmUpChecksumDescriptions();
    pxu::testing::ArrayLeakCheck const leaks;
    // getBlockHandle, getPortHandle and getCompiledBDHandle.
    for (int operation : {1, 3, 4}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(std::to_string(operation) + " " + std::to_string(c.kind));
            ThrowingContext const context(m.context, operation, c.kind);
            // Filling the record and taking the value stand outside the try block: handles are
            // expected to be asked for when the details form is built, so an exception here would
            // fail the test.
            pxChecksumInfoRec rec(&context);
            rec.setSaveDetails(true);
            // A block, a port and a compiled block, one item for each of the three handle calls,
            // so whichever operation is set to throw is reached.
            rec.addItem(m.gain, 1.0, kWidth);
            rec.addItem(m.out1, 2.0, kWidth);
            rec.addItem(m.cbd, 3.0, kWidth);
            pxChecksumInfoValue const v(rec);
            // The handler for int leaves this start value in place. It would also stand if nothing
            // were thrown, which is why the try block reports that case itself.
            Outcome got = kOtherPasses;
            try {
                unique_vxarray_ptr const d(v.getDetails());
                ADD_FAILURE() << "no exception";
            } catch (pxsv::DiagnosticException const& e) {
                // Both outcomes arrive as the same exception type, so the diagnostic decides
                // between them, and the identifier then confirms that it is the context's own
                // exception.
                got = pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ? kOutOfMemory : kHostPasses;
                if (got == kHostPasses) {
                    EXPECT_EQ(pxsvGetDiagnosticItemId(e.diagnostic(), 0),
                              "pxu:test:ContextFailure");
                }
            } catch (Exception* e) {
                got = kUddPasses;
                // This exception is thrown as a pointer, so whoever catches it has to delete the
                // object.
                delete e;
            } catch (int) {
            }
            EXPECT_EQ(got, c.outcome);
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Taking a value whose name or side block cannot be made leaves the record whole: its details,
// identifiers and digest are still there, and taking again gives the value an unfailed record
// gives.
TEST(ChecksumInfoValue, FailedTakingLeavesTheRecordWhole) {
    SmallModel m;
    // Shared by the reference and the records under test, so that their digests and details can be
    // compared directly.
    auto const fill = [&](pxChecksumInfoRec& rec) {
        rec.setSystemName(L"top/sys");
        rec.setSaveDetails(true);
        rec.addItem(m.gain, 2.5, kParam, "K");
        rec.addReuseBlocker(m.sum, PX_RB_UNNAMED_21, pxsvString());
    };
    pxChecksumInfoRec reference(&m.context);
    fill(reference);
    // The lists can match between records because the sum block keeps no identifiers. For a block
    // that keeps them, the context would give every record new numbers.
    std::vector<int> const wantIds = reference.getReuseBlockerIds();
    // Reading the digest also resets it, so reference is spent after this line. The wanted words
    // come straight from the digest and do not depend on the taking being tested.
    pxChecksumValue const want = reference.checksumRec().getValueAndReset();
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        pxChecksumInfoRec rec(&m.context);
        try {
            fill(rec);
        } catch (...) {
            return; // filling the record is not what this test fails
        }
        try {
            // The wrapper covers just the taking, so the checks after it and the second attempt in
            // the handler run outside it.
            auto const v = pxu::testing::withCxxFailures(
                [&] { return std::make_unique<pxChecksumInfoValue>(rec); });
            EXPECT_EQ(v->getValue(), want);
            EXPECT_EQ(v->getDetailItems().size(), 2u);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(rec.getDetailItems().size(), 2u);
            EXPECT_EQ(rec.getReuseBlockerIds(), wantIds);
            // This second attempt stands in the handler, where an exception would leave the test.
            // It must therefore succeed, and with the same words, which shows the failed one had
            // not reset the digest.
            pxChecksumInfoValue const again(rec);
            EXPECT_EQ(again.getValue(), want);
            EXPECT_EQ(again.getSystemName(), L"top/sys");
        }
    });
    EXPECT_GT(runs, 0u);
}

// The hand-off under exhausted memory: every detail a record saved ends in the value or is
// freed, whichever allocation fails, and a value copy that fails half-way leaves nothing.
TEST(ChecksumInfoValue, DetailsHandOffUnderExhaustedMemory) {
    SmallModel m;
    // Made outside the failing runs, so nested exists in all of them and the failures fall on the
    // record, the value and the copy.
    auto const nested = makeValue(m, 3.0);
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        try {
            auto const v =
                pxu::testing::withCxxFailures([&] { return valueWithDetails(m, nested.get()); });
            EXPECT_EQ(v->getDetailItems().size(), 6u);
            // The copy gets a wrapper of its own, so failures can also fall after v has been
            // completed and owns its six details.
            auto const copy = pxu::testing::withCxxFailures([&] { return v->valueCopy(); });
            EXPECT_TRUE(copy->getDetailItems().empty());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(runs, 0u);
}

} // namespace
