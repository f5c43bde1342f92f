// Checksum detail record: flags, descriptions, the "<CSDBG>" lines, saved items and their values.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/capture.hpp"
#include "support/checksum_model.hpp"
#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include "fl/except.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// Reaches the record's private members for the members no add helper calls.
struct pxChecksumInfoRecPeer {
    // Passing true prints the KCOS line for whatever array is given, even a plain double scalar,
    // and no head line comes before it because no add helper is involved.
    static void printKcos(pxChecksumInfoRec const& rec, vxArray const* a) {
        rec._printValue(a, true);
    }
};

namespace {

using pxu::testing::OutputCapture;
using pxu::testing::SmallModel;
using Desc = pxChecksumInfoRec::DescIdType;
using matrix::unique_vxarray_ptr;

// Each id is a position in the description table, and the expected texts below spell out the
// formatted entry. If an entry moves or its placeholders change, the constants, the quoted formats
// and the expectations must change together.
constexpr Desc kParam = Desc(2);       // "EvaluatedValueForParam:%s"
constexpr Desc kNonTunable = Desc(13); // "NonTunableParameter(%d)"
constexpr Desc kAny = Desc(19);        // "%s"
constexpr Desc kWidth = Desc(69);      // "CompiledWidth"
constexpr Desc kShared = Desc(176);    // "SharedFcnBlockOutput(%s: %d).GlobalInGXC"

// The bytes go through a plain accumulator, so the result is a reference that does not depend on
// the detail record. An empty vector gives the digest of a stream that was fed nothing.
pxChecksumValue digestOf(std::vector<unsigned char> const& bytes) {
    pxChecksumRec rec;
    rec.addToChecksum(bytes.data(), bytes.size());
    return rec.getValueAndReset();
}

// The description the record formats, read back from the item it saves.
std::string savedDescription(SmallModel& m, Desc id, char const* s, int d) {
    // Only saving is turned on, so the text is read back from the saved item and nothing is
    // printed.
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    // The id must lie inside the table, 0 to 194. Outside it descriptionFormat returns null, from
    // which a std::string must not be built.
    std::string const format = pxChecksumInfoRec::descriptionFormat(id);
    // The two-placeholder form has to be tested first. Entry 176 contains both "%s" and "%d", so
    // an earlier single-placeholder branch would pass one argument and the add would be refused
    // with std::invalid_argument.
    if (format.find("%s: %d") != std::string::npos) {
        rec.addItem(m.gain, 0.0, id, s, d);
    } else if (format.find("%d") != std::string::npos) {
        rec.addItem(m.gain, 0.0, id, d);
    } else if (format.find("%s") != std::string::npos) {
        rec.addItem(m.gain, 0.0, id, s);
    } else {
        rec.addItem(m.gain, 0.0, id);
    }
    // The text is copied into the returned string before the record, which holds the item, is
    // destroyed.
    return rec.getDetailItems().back()->description();
}

TEST(ChecksumInfoRec, FlagsFollowPrintAndSave) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    struct Step {
        char const* what;
        bool print;
        bool save;
        bool details;
    };
    // Each step sets one flag; the details flag is the or of the two.
    Step const steps[] = {{"print on", true, false, true},
                          {"print off", false, false, false},
                          {"save on", false, true, true},
                          {"print on with save", true, true, true},
                          {"print off with save", false, true, true},
                          {"save off", false, false, false}};
    // Tracks the print flag set so far, which decides the setter a step calls. In "print on with
    // save" the flag goes from false to true, so setPrintDetails runs; in "save off" it stays
    // false, so setSaveDetails runs. A step that changed both flags would have only its print
    // change applied.
    bool print = false;
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.print != print) {
            rec.setPrintDetails(s.print);
            print = s.print;
        } else {
            rec.setSaveDetails(s.save);
        }
        EXPECT_EQ(rec.getPrintDetails(), s.print);
        EXPECT_EQ(rec.getSaveDetails(), s.save);
        EXPECT_EQ(rec.hasDetails(), s.details);
    }
}

TEST(ChecksumInfoRec, ClearTurnsDetailsOffAndKeepsItemsNameAndContext) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSystemName(L"top/sys");
    // Hands the record its own name back. The check after clear expects the name to have come
    // through unchanged.
    rec.setSystemName(rec.getSystemName());
    rec.setPrintDetails(true);
    rec.setSaveDetails(true);
    OutputCapture out;
    rec.addItem(m.gain, 1.0, kWidth);
    rec.addReuseBlocker(m.gain, PX_RB_STATE_PORT_CROSS_BOUNDARY, pxsvString());
    rec.clear();
    EXPECT_FALSE(rec.getPrintDetails());
    EXPECT_FALSE(rec.getSaveDetails());
    EXPECT_FALSE(rec.hasDetails());
    EXPECT_FALSE(rec.isUnique());
    EXPECT_TRUE(rec.getReuseBlockerIds().empty());
    // The reuse blocker saved an item too, so there are two. Clearing empties the blocker
    // identifiers but leaves the item that was saved for the blocker.
    EXPECT_EQ(rec.getDetailItems().size(), 2u);
    EXPECT_EQ(rec.getSystemName(), L"top/sys");
    EXPECT_EQ(rec.getChecksumInfoContext(), &m.context);
    // The digest restarted: a value taken now is the empty stream's.
    pxChecksumInfoValue const v(rec);
    EXPECT_EQ(v.getValue(), digestOf({}));
}

TEST(ChecksumInfoRec, DescriptionTable) {
    EXPECT_STREQ(pxChecksumInfoRec::descriptionFormat(0), "");
    EXPECT_STREQ(pxChecksumInfoRec::descriptionFormat(194), "");
    EXPECT_STREQ(pxChecksumInfoRec::descriptionFormat(1), "EvaluatedValueForVxArrayParam:%s");
    EXPECT_STREQ(pxChecksumInfoRec::descriptionFormat(97), "StructuralChecksum");
    EXPECT_STREQ(pxChecksumInfoRec::descriptionFormat(193), "MessageQueueCheck");
    // Null is returned only outside the table. The two end entries, 0 and 194, are valid ids with
    // an empty text, so callers can tell the two cases apart.
    EXPECT_EQ(pxChecksumInfoRec::descriptionFormat(-1), nullptr);
    EXPECT_EQ(pxChecksumInfoRec::descriptionFormat(195), nullptr);
    // Every entry between the empty ends is a distinct non-empty text.
    for (int i = 1; i < 194; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(std::strlen(pxChecksumInfoRec::descriptionFormat(i)), 0u);
        // Comparing each entry with the lower ones covers every pair once. Entries 0 and 194 stay
        // out because both are empty and would count as duplicates.
        for (int j = 1; j < i; ++j) {
            EXPECT_STRNE(pxChecksumInfoRec::descriptionFormat(i),
                         pxChecksumInfoRec::descriptionFormat(j));
        }
    }
}

TEST(ChecksumInfoRec, DescriptionsFormatTheirArguments) {
    SmallModel m;
    // Longer than the description buffer in every use. The fixed part of an entry counts against
    // the limit: "EvaluatedValueForParam:" takes 23 characters, which leaves 1000 of the 1023 for
    // the argument.
    std::string const longText(3000, 'x');
    struct Case {
        Desc id;
        char const* s;
        int d;
        std::string want;
    };
    // The fields s and d are passed on only when the entry has the matching placeholder, so a null
    // s is harmless for entries without "%s".
    Case const cases[] = {
        {kAny, "abc", 0, "abc"},
        {kNonTunable, nullptr, 4, "NonTunableParameter(4)"},
        {kNonTunable, nullptr, -7, "NonTunableParameter(-7)"},
        {kParam, "Gain", 0, "EvaluatedValueForParam:Gain"},
        {kShared, "out", 3, "SharedFcnBlockOutput(out: 3).GlobalInGXC"},
        {kWidth, nullptr, 0, "CompiledWidth"},
        {Desc(0), nullptr, 0, ""},
        // UTF-8 arguments come back unchanged through the wide buffer.
        {kAny, "\xC3\xA9t\xC3\xA9", 0, "\xC3\xA9t\xC3\xA9"},
        // Cut to the buffer: 1023 characters and the terminator.
        {kAny, longText.c_str(), 0, std::string(1023, 'x')},
        {kParam, longText.c_str(), 0, "EvaluatedValueForParam:" + std::string(1000, 'x')},
    };
    for (Case const& c : cases) {
        // Shortened so that the cases with 1023 characters do not flood a failure message.
        SCOPED_TRACE(c.want.substr(0, 40));
        EXPECT_EQ(savedDescription(m, c.id, c.s, c.d), c.want);
    }
}

// The add helpers check their description arguments against the entry's placeholders every
// time, whatever the flags: arguments that do not fit, and ids outside the table, are refused
// before anything is printed, saved or fed.
TEST(ChecksumInfoRec, AddHelpersRefuseArgumentsThatDoNotFitTheEntry) {
    using Add = std::function<void(pxChecksumInfoRec&, SmallModel&)>;
    // The record and the model are parameters rather than captures, so one case can run against a
    // fresh record for each combination of flags.
    struct Case {
        char const* what;
        Add add;
        bool fits;
    };
    // Captured by reference in the case that gives an argument to an entry without placeholders,
    // so it has to outlive the table.
    unsigned char const bytes[] = {1};
    Case const cases[] = {
        {"%s given a text", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kAny, "abc"); }, true},
        {"%d given an int", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kNonTunable, 4); }, true},
        {"%d given a char", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kNonTunable, 'c'); },
         true},
        {"%s %d given both", [](auto& r, auto& m) { r.addItem(m.out1, "v", kShared, "o", 3); },
         true},
        {"none given none", [](auto& r, auto& m) { r.addItem(m.cbd, L"w", kWidth); }, true},
        {"empty entry 0", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, Desc(0)); }, true},
        {"%s given an int", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kAny, 12345); }, false},
        {"%s given nothing", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kAny); }, false},
        {"%d given a text", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, kNonTunable, "4"); },
         false},
        {"%s %d given them swapped",
         [](auto& r, auto& m) { r.addItem(m.out1, "v", kShared, 3, "o"); }, false},
        {"%s %d given one", [](auto& r, auto& m) { r.addItem(m.out1, "v", kShared, "o"); }, false},
        {"none given one", [&](auto& r, auto& m) { r.addBytesItem(m.in2, bytes, 1, kWidth, "x"); },
         false},
        {"%s given two", [](auto& r, auto& m) { r.addItem(m.gain, "t", kParam, "a", "b"); }, false},
        {"id 195", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, Desc(195)); }, false},
        {"id -1", [](auto& r, auto& m) { r.addItem(m.gain, 1.0, Desc(-1)); }, false},
    };
    SmallModel m;
    // The digest of an accumulator that was fed nothing, which a refused add must leave in place.
    pxChecksumValue const empty = pxChecksumRec().getValueAndReset();
    for (Case const& c : cases) {
        // Bit 0 is the print flag and bit 1 the save flag, so 0 to 3 runs through all four
        // combinations. With 0 the description is not needed for any output, yet the refusal must
        // still come.
        for (int flags = 0; flags < 4; ++flags) {
            SCOPED_TRACE(std::string(c.what) + " flags " + std::to_string(flags));
            pxChecksumInfoRec rec(&m.context);
            rec.setPrintDetails((flags & 1) != 0);
            rec.setSaveDetails((flags & 2) != 0);
            OutputCapture out;
            if (c.fits) {
                EXPECT_NO_THROW(c.add(rec, m));
                // For arguments that fit, it is enough that the add does not throw; the checks
                // below apply to refusals only.
                continue;
            }
            EXPECT_THROW(c.add(rec, m), std::invalid_argument);
            // The next three checks cover the three effects of an add separately: printed lines,
            // saved items and bytes fed to the digest.
            EXPECT_EQ(out.text(), "");
            EXPECT_TRUE(rec.getDetailItems().empty());
            EXPECT_EQ(pxChecksumInfoValue(rec).getValue(), empty);
        }
    }
    // The refusal names the entry's placeholders and the arguments given.
    pxChecksumInfoRec rec(&m.context);
    try {
        // One int is given to an entry that takes a text and an int, so the message can be checked
        // for both lists.
        rec.addItem(m.gain, 1.0, kShared, 3);
        // Reached only when the add returns normally; without it a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "not refused";
    } catch (std::invalid_argument const& e) {
        EXPECT_STREQ(e.what(), "pxChecksumInfoRec: description 176 takes %s %d, given %d");
    }
}

TEST(ChecksumInfoRec, HeadAndValueLines) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    // The name decides how blocks appear in the head line. The gain block is printed as just
    // 'Gain', while the sum block, which is not in this system, is printed as 'elsewhere/Sum'.
    rec.setSystemName(L"top/sys");
    rec.setPrintDetails(true);
    unsigned char const bytes[] = {1, 2, 255};
    struct Case {
        char const* what;
        std::function<void()> add;
        std::string want;
    };
    // All the cases add to the same record through captured references. Numbers and texts are
    // printed in quotes, bytes as a count followed by decimal values and a trailing space, even
    // when the count is zero.
    std::vector<Case> const cases = {
        {"block, double", [&] { rec.addItem(m.gain, 2.5, kParam, "K"); },
         "<CSDBG>Adding 'EvaluatedValueForParam:K' for 'Gain'\n<CSDBG>  '2.5'\n"},
        {"block outside the system, 16 digits", [&] { rec.addItem(m.sum, 1.0 / 3, kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for 'elsewhere/Sum'\n<CSDBG>  '0.3333333333333333'\n"},
        {"compiled diagram, text", [&] { rec.addItem(m.cbd, "abc", kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for 'cbd:sys'\n<CSDBG>  'abc'\n"},
        {"named port, wide text", [&] { rec.addItem(m.out1, L"w\u00e9", kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for 'Gain Outport Port'\n<CSDBG>  'w\xC3\xA9'\n"},
        {"numbered port, bytes", [&] { rec.addBytesItem(m.in2, bytes, 3, kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for 'Sum Inport 2'\n<CSDBG> length = 3 1 2 255 \n"},
        {"port without number", [&] { rec.addBytesItem(m.lone, bytes, 0, kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for '  -1'\n<CSDBG> length = 0 \n"},
        {"negative zero", [&] { rec.addItem(m.gain, -0.0, kWidth); },
         "<CSDBG>Adding 'CompiledWidth' for 'Gain'\n<CSDBG>  '-0'\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so that its text holds that case's lines alone although the
        // record is shared.
        OutputCapture out;
        c.add();
        EXPECT_EQ(out.text(), c.want);
    }
}

TEST(ChecksumInfoRec, BytesTextBreaksAfterEvery26thByte) {
    SmallModel m;
    // 53 is two full groups of 26 and one more byte, enough to see the break at 26, at 52, and
    // what follows the second one.
    std::vector<unsigned char> bytes(53);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte holds its position counted from 1, so the number in the text tells which byte
        // it is.
        bytes[i] = static_cast<unsigned char>(i + 1);
    }
    auto text = [&](std::size_t n) {
        pxChecksumInfoRec rec(&m.context);
        rec.setSaveDetails(true);
        rec.addBytesItem(m.gain, bytes.data(), n, kWidth);
        // The std::string copy is taken while the record and its item still exist.
        return std::string(rec.getDetailItems().back()->textValue());
    };
    std::string want = "length = 27";
    for (int i = 1; i <= 27; ++i) {
        // The break "; " ends in a space and the next number starts with one, so the text around
        // the first break reads "26;  27" with two spaces.
        want += " " + std::to_string(i) + (i == 26 ? "; " : "");
    }
    EXPECT_EQ(text(27), want);
    EXPECT_EQ(text(0), "length = 0");
    EXPECT_EQ(text(1), "length = 1 1");
    std::string const t52 = text(52);
    // The break depends on the position alone: it is written after byte 52 even when nothing
    // follows, so the text ends in "; ".
    EXPECT_EQ(t52.substr(t52.size() - 5), " 52; ") << t52;
    EXPECT_EQ(text(53).substr(text(53).size() - 7), "52;  53");
}

// Under every host and C++ allocation failure a bytes item's saved text and printed line are
// whole, or the add throws std::bad_alloc: never a cut text.
TEST(ChecksumInfoRec, BytesTextIsWholeOrNothing) {
    SmallModel m;
    std::vector<unsigned char> const bytes(300, 200);
    // The expected text is built independently of the record. With 300 bytes the break comes after
    // bytes 26, 52 and so on up to 286, eleven times.
    std::string want = "length = 300";
    for (std::size_t i = 1; i <= bytes.size(); ++i) {
        want += i % 26 == 0 ? " 200; " : " 200";
    }
    struct Case {
        char const* what;
        bool print;
    };
    for (Case const c : {Case{"save", false}, Case{"print", true}}) {
        SCOPED_TRACE(c.what);
        // The complete print, taken once with no failure injected, is what each later run that
        // succeeds must reproduce.
        std::string whole;
        {
            pxChecksumInfoRec rec(&m.context);
            rec.setPrintDetails(true);
            OutputCapture out;
            rec.addBytesItem(m.in2, bytes.data(), bytes.size(), kWidth);
            whole = out.text();
        }
        // Dropping everything up to the first newline removes the head line. What remains is the
        // saved form with a "<CSDBG> " prefix and a trailing space and newline.
        EXPECT_EQ(whole.substr(whole.find('\n') + 1), "<CSDBG> " + want + " \n");
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            pxChecksumInfoRec rec(&m.context);
            // Exactly one of the two flags is on in a run, so the printed line and the saved text
            // are each tested on their own.
            rec.setPrintDetails(c.print);
            rec.setSaveDetails(!c.print);
            OutputCapture out;
            try {
                pxu::testing::withCxxFailures(
                    [&] { rec.addBytesItem(m.in2, bytes.data(), bytes.size(), kWidth); });
            } catch (std::bad_alloc const&) {
                // The exception is accepted only when an injected failure really fired; one from
                // any other cause fails the test.
                EXPECT_TRUE(ut::fault::fired());
                return;
            }
            if (c.print) {
                EXPECT_EQ(out.text(), whole);
            } else {
                EXPECT_EQ(rec.getDetailItems().back()->textValue(), want);
            }
        });
        // Guards against an empty pass in which no allocation was made to fail and the checks
        // above proved nothing.
        EXPECT_GT(runs, 0u);
    }
}

TEST(ChecksumInfoRec, ArrayPrintMirrorsWhatIsFolded) {
    SmallModel m;
    // This text ends without a newline because the array's class number follows on the same line,
    // printed as four bytes with the lowest first. For a double that is " length = 4 6 0 0 0 ".
    std::string const start = "<CSDBG>  Start of PrintVxArray\n<CSDBG>  vxGetArrayType: ";
    std::string const end = "<CSDBG>  End of PrintVxArray\n";
    unique_vxarray_ptr const scalar(vxCreateDoubleScalar(5));
    unique_vxarray_ptr const row(vxCreateNumericMatrix(1, 2, vxInt8Class, vxReal));
    static_cast<signed char*>(vxGetData(row.get()))[0] = 1;
    // Bytes are printed unsigned, so -1 appears as 255 in the expected line.
    static_cast<signed char*>(vxGetData(row.get()))[1] = -1;
    unique_vxarray_ptr const text = matrix::create("hi");
    // Slot 1 is left unset. The print skips it and shows nested arrays for slots 0 and 2 only.
    unique_vxarray_ptr const cell(vxCreateCellMatrix(1, 3));
    vxSetCell(cell.get(), 0, vxCreateLogicalScalar(true));
    // The cell takes ownership of the array put into it and frees it with itself, so the smart
    // pointer must let go or the array would be freed twice.
    vxSetCell(cell.get(), 2, matrix::create("x").release());
    // Although it holds one element, a complex array is printed as raw data blocks, real part
    // first. The value 1 ends in the bytes 240 63 and the value 2 in 0 64, as doubles with the
    // lowest byte first.
    unique_vxarray_ptr const complex(vxCreateDoubleMatrix(1, 1, vxComplex));
    vxGetPr(complex.get())[0] = 1;
    vxGetPi(complex.get())[0] = 2;
    unique_vxarray_ptr const empty(vxCreateCellMatrix(0, 0));
    // Two rows, one column and one stored value, 7 in row index 1. The column starts are 0 and 1.
    // Row indices and column starts are eight bytes each, hence blocks of 8 and 16 bytes in the
    // expected text.
    unique_vxarray_ptr const sparse(vxCreateSparse(2, 1, 1, vxReal));
    vxGetPr(sparse.get())[0] = 7;
    vxGetIr(sparse.get())[0] = 1;
    vxGetJc(sparse.get())[1] = 1;
    char const* const fields[] = {"a", "b"};
    // Field "a" is never set, so the expected body has a nested print for the -1 in "b" and
    // nothing for "a", not even its name.
    unique_vxarray_ptr const st(vxCreateStructMatrix(1, 1, 2, fields));
    vxSetField(st.get(), 0, "b", vxCreateDoubleScalar(-1));
    struct Case {
        char const* what;
        vxArray const* array;
        std::string body;
    };
    Case const cases[] = {
        {"double scalar", scalar.get(), "<CSDBG> length = 4 6 0 0 0 \n<CSDBG>  '5'\n"},
        {"int8 row", row.get(), "<CSDBG> length = 4 8 0 0 0 \n<CSDBG> length = 2 1 255 \n"},
        {"text", text.get(), "<CSDBG> length = 4 4 0 0 0 \n<CSDBG>  'hi'\n"},
        {"complex scalar: data blocks, not the scalar", complex.get(),
         "<CSDBG> length = 4 6 0 0 0 \n<CSDBG> length = 8 0 0 0 0 0 0 240 63 \n"
         "<CSDBG> length = 8 0 0 0 0 0 0 0 64 \n"},
        {"cell with an empty slot", cell.get(),
         "<CSDBG> length = 4 1 0 0 0 \n" + start + "<CSDBG> length = 4 3 0 0 0 \n<CSDBG>  '1'\n" +
             end + start + "<CSDBG> length = 4 4 0 0 0 \n<CSDBG>  'x'\n" + end},
        {"empty cell", empty.get(), "<CSDBG> length = 4 1 0 0 0 \n"},
        {"sparse column: values, row indices, column starts", sparse.get(),
         "<CSDBG> length = 4 6 0 0 0 \n<CSDBG> length = 8 0 0 0 0 0 0 28 64 \n"
         "<CSDBG> length = 8 1 0 0 0 0 0 0 0 \n"
         "<CSDBG> length = 16 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 \n"},
        {"structure: present value slots only", st.get(),
         "<CSDBG> length = 4 2 0 0 0 \n" + start + "<CSDBG> length = 4 6 0 0 0 \n<CSDBG>  '-1'\n" +
             end},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        pxChecksumInfoRec rec(&m.context);
        rec.setPrintDetails(true);
        OutputCapture out;
        rec.addItem(m.cbd, c.array, kWidth);
        // The head line and the outer start and end are common to all cases; a case's body
        // supplies just what lies between them.
        EXPECT_EQ(out.text(),
                  "<CSDBG>Adding 'CompiledWidth' for 'cbd:sys'\n" + start + c.body + end);
        // The item feeds what the array member of the accumulator feeds.
        pxChecksumRec bare;
        bare.addToChecksum(c.array);
        EXPECT_EQ(pxChecksumInfoValue(rec).getValue(), pxChecksumValue(bare.getValueAndReset()));
    }
}

TEST(ChecksumInfoRec, KcosLineCarriesTheArraysChecksum) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    unique_vxarray_ptr const a(vxCreateDoubleScalar(2));
    pxChecksumRec bare;
    // Folds the same array in a plain accumulator to get the checksum that the printed line must
    // carry.
    bare.addToChecksum(a.get());
    OutputCapture out;
    pxChecksumInfoRecPeer::printKcos(rec, a.get());
    EXPECT_EQ(out.text(), "<CSDBG>Adding KCOS object with checksum: " +
                              pxChecksumValue(bare.getValueAndReset()).toString() + "\n");
    // Printing fed nothing to the record.
    pxChecksumRec empty;
    EXPECT_EQ(pxChecksumInfoValue(rec).getValue(), pxChecksumValue(empty.getValueAndReset()));
}

TEST(ChecksumInfoRec, SavingAnArrayKeepsAnIndependentDeepCopy) {
    SmallModel m;
    // The shared description buffer is made on first use and stays afterwards. Making it before
    // the count is taken keeps it from looking like a leak.
    pxu::testing::warmUpChecksumDescriptions();
    // Counted outside the inner block, so the record, the source, the value and the details are
    // all destroyed before the comparison at the end.
    pxu::testing::ArrayLeakCheck const leaks;
    {
        pxChecksumInfoRec rec(&m.context);
        rec.setSaveDetails(true);
        unique_vxarray_ptr const cell(vxCreateCellMatrix(1, 1));
        vxSetCell(cell.get(), 0, vxCreateDoubleScalar(3));
        rec.addItem(m.gain, cell.get(), kWidth);
        checksumItem const& item = *rec.getDetailItems().back();
        ASSERT_EQ(item.valueKind(), checksumItem::kArray);
        vxArray const* copy = item.arrayValue();
        EXPECT_NE(copy, cell.get());
        EXPECT_EQ(vxGetArrayScope(copy), vxScopeKept);
        // The inner arrays must differ as well. A copy of the outer cell alone would share its
        // slot with the source.
        EXPECT_NE(vxGetCell(copy, 0), vxGetCell(cell.get(), 0));
        // Changes the source's inner value in place from 3 to 4, which would show through in the
        // saved item if the slot were shared.
        vxGetPr(vxGetCell(cell.get(), 0))[0] = 4;
        EXPECT_EQ(vxGetScalar(vxGetCell(copy, 0)), 3);
        // The details form holds another copy.
        pxChecksumInfoValue const v(rec);
        // The caller owns the details structure and has to free it; the field read from it below
        // is only borrowed and is valid as long as d is.
        unique_vxarray_ptr const d(v.getDetails());
        vxArray const* value = vxGetField(d.get(), 0, "Value");
        ASSERT_EQ(vxGetClassID(value), vxCellClass);
        EXPECT_NE(value, copy);
        EXPECT_EQ(vxGetScalar(vxGetCell(value, 0)), 3);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(ChecksumInfoRec, SavedItemsOwnCopiesOfTheirValues) {
    SmallModel m;
    pxChecksumInfoRec rec(&m.context);
    rec.setSaveDetails(true);
    char text[] = "abc";
    wchar_t wide[] = L"w";
    unsigned char const bytes[] = {7, 8};
    rec.addItem(m.gain, 1.5, kWidth);
    rec.addItem(m.out1, text, kWidth);
    rec.addItem(m.cbd, wide, kWidth);
    rec.addBytesItem(m.in2, bytes, 2, kWidth);
    // The caller's buffers are overwritten after the adds. An item that had kept the pointer would
    // now read "Xbc" or "X".
    text[0] = 'X';
    wide[0] = L'X';
    pxChecksumItemList const& items = rec.getDetailItems();
    ASSERT_EQ(items.size(), 4u);
    auto it = items.begin();
    struct Want {
        checksumItem::ObjectKind object;
        void const* pointer;
        checksumItem::ValueKind value;
    };
    // Listed in the order of the adds, because the loop below walks the saved items in step with
    // this table.
    Want const wants[] = {{checksumItem::kBlock, m.gain, checksumItem::kDouble},
                          {checksumItem::kPort, m.out1, checksumItem::kText},
                          {checksumItem::kCompiledBD, m.cbd, checksumItem::kWideText},
                          {checksumItem::kPort, m.in2, checksumItem::kBytesText}};
    for (Want const& w : wants) {
        SCOPED_TRACE(static_cast<int>(w.value));
        checksumItem const& item = **it++;
        EXPECT_EQ(item.objectKind(), w.object);
        EXPECT_EQ(item.object(), w.pointer);
        EXPECT_EQ(item.valueKind(), w.value);
        EXPECT_STREQ(item.description(), "CompiledWidth");
    }
    // Starts again at the first item, since the typed getter differs from item to item and cannot
    // be called in the loop.
    it = items.begin();
    EXPECT_EQ((*it++)->doubleValue(), 1.5);
    EXPECT_STREQ((*it++)->textValue(), "abc");
    // Compared as a std::wstring because EXPECT_EQ on two wide pointers would compare addresses.
    EXPECT_EQ(std::wstring((*it++)->wideTextValue()), L"w");
    // A bytes item stores the formatted text and not the raw bytes.
    EXPECT_STREQ((*it++)->textValue(), "length = 2 7 8");
}

// An item stores one value: every adopt form given a second value (or a kind it does not
// store) frees what it was given and keeps what it holds.
TEST(ChecksumInfoRec, ItemsFreeAValueTheyDoNotAdopt) {
    struct Case {
        char const* what;
        checksumItem::ValueKind first; // kNoValue: the item holds nothing yet
        std::function<void(checksumItem&)> adopt;
    };
    // Returns an adopt step bound to one kind. The duplicate is made when the step runs, so each
    // call gives the item a fresh allocation that the item then has to free.
    auto text = [](checksumItem::ValueKind kind) {
        return [kind](checksumItem& item) { item.adoptText(kind, utStrdup("second")); };
    };
    auto array = [](checksumItem::ValueKind kind) {
        return [kind](checksumItem& item) { item.adoptArray(kind, vxCreateDoubleScalar(2)); };
    };
    auto const wide = [](checksumItem& item) { item.adoptWideText(pxsvStrdup(L"second")); };
    Case const cases[] = {
        {"text after a double", checksumItem::kDouble, text(checksumItem::kText)},
        {"bytes text after a double", checksumItem::kDouble, text(checksumItem::kBytesText)},
        {"wide text after a double", checksumItem::kDouble, wide},
        {"wide text after wide text", checksumItem::kWideText, wide},
        {"array after a double", checksumItem::kDouble, array(checksumItem::kArray)},
        {"text of an array kind", checksumItem::kNoValue, text(checksumItem::kArray)},
        {"array of a text kind", checksumItem::kNoValue, array(checksumItem::kText)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        checksumItem item(checksumItem::kNoObject, nullptr, "d");
        // Any other first kind leaves the item empty, which the last two cases need: there the
        // value is refused for its kind and not because one is already held.
        if (c.first == checksumItem::kDouble) {
            item.setDouble(1.5);
        } else if (c.first == checksumItem::kWideText) {
            item.adoptWideText(pxsvStrdup(L"first"));
        }
        // Taken after the first value is stored, so the comparison sees only what the refused
        // value leaves behind.
        pxu::testing::ArrayLeakCheck const leaks;
        c.adopt(item);
        EXPECT_TRUE(leaks.unchanged());
        EXPECT_EQ(item.valueKind(), c.first);
    }
}

TEST(ChecksumInfoRec, ItemsFeedTheirBytesWhateverTheFlags) {
    SmallModel m;
    unsigned char const bytes[] = {1, 2, 3};
    for (int flags = 0; flags < 4; ++flags) {
        SCOPED_TRACE(flags);
        pxChecksumInfoRec rec(&m.context);
        rec.setPrintDetails((flags & 1) != 0);
        rec.setSaveDetails((flags & 2) != 0);
        OutputCapture out;
        rec.addItem(m.gain, 1.0, kParam, "p");
        rec.addItem(m.out1, "ab", kWidth);
        rec.addItem(m.cbd, L"ab", kWidth);
        rec.addBytesItem(m.in2, bytes, 3, kWidth);
        EXPECT_EQ(out.text().empty(), (flags & 1) == 0);
        EXPECT_EQ(rec.getDetailItems().size(), (flags & 2) != 0 ? 4u : 0u);
        pxChecksumInfoValue const v(rec);
        // The stream is 17 bytes: 1.0 as eight bytes with the lowest first, the narrow text
        // without a terminator, the wide text as two bytes per character, then the raw bytes. No
        // lengths, kinds or descriptions are fed, and the flags change nothing.
        EXPECT_EQ(v.getValue(),
                  digestOf({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 'a', 'b', 'a', 0, 'b', 0, 1, 2, 3}));
    }
}

TEST(ChecksumInfoRec, ExhaustedMemoryWhileSavingLeavesNothingBehind) {
    SmallModel m;
    unsigned char const bytes[] = {1, 2};
    // A cell with two nested arrays makes the deep copy take several allocations, so a failure can
    // strike with the copy partly made.
    unique_vxarray_ptr const array(vxCreateCellMatrix(1, 2));
    vxSetCell(array.get(), 0, matrix::create("abc").release());
    vxSetCell(array.get(), 1, vxCreateDoubleMatrix(2, 2, vxReal));
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        // One record serves all the attempts of a run, so an add that fails is followed by others
        // on the same record, which must still work.
        pxChecksumInfoRec rec(&m.context);
        rec.setSaveDetails(true);
        // The feed after the save may fail too (an array's walk allocates): the item then holds
        // its whole value.
        auto attempt = [&](checksumItem::ValueKind kind, auto&& add) {
            // Sizes are compared with the count before this attempt, since earlier attempts may or
            // may not have left items.
            std::size_t const before = rec.getDetailItems().size();
            try {
                pxu::testing::withCxxFailures(add);
                EXPECT_EQ(rec.getDetailItems().size(), before + 1);
                EXPECT_EQ(rec.getDetailItems().back()->valueKind(), kind);
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                // Either no item was appended, or it stays without a value.
                std::size_t const after = rec.getDetailItems().size();
                // The item is appended before its value is stored, so a failure between the two
                // leaves one more item that reports kNoValue.
                EXPECT_TRUE(after == before || after == before + 1);
                if (after == before + 1) {
                    checksumItem::ValueKind const got = rec.getDetailItems().back()->valueKind();
                    EXPECT_TRUE(got == checksumItem::kNoValue || got == kind) << got;
                }
            }
        };
        attempt(checksumItem::kDouble, [&] { rec.addItem(m.gain, 1.0, kParam, "p"); });
        attempt(checksumItem::kText, [&] { rec.addItem(m.out1, "text", kWidth); });
        attempt(checksumItem::kWideText, [&] { rec.addItem(m.cbd, L"wide", kWidth); });
        attempt(checksumItem::kBytesText, [&] { rec.addBytesItem(m.in2, bytes, 2, kWidth); });
        attempt(checksumItem::kArray, [&] { rec.addItem(m.gain, array.get(), kWidth); });
        // A reuse blocker saves its item as a text, so it is held to the same rule as the plain
        // adds.
        attempt(checksumItem::kText,
                [&] { rec.addReuseBlocker(m.gain, PX_RB_COLLAPSED_SUB_EXPR, pxsvString(L"e")); });
    });
    EXPECT_GT(runs, 0u);
}

} // namespace
