// Checksum detail record with object values: UDD objects and kcos arrays as items (lines,
// saved forms, details), and a UDD failure met by the call-graph blocker form.
#include "px_utility/core_util/checksum_info.hpp"

#include "support/capture.hpp"
#include "support/checksum_model.hpp"
#include "support/kcos_classes.hpp"
#include "support/udd_classes.hpp"
#include "support/vx_testing.hpp"

#include "kcos/kcos.hpp"
#include "pxsv/diagnostic.hpp"
#include "udd/udd.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using pxu::testing::OutputCapture;
using pxu::testing::SmallModel;
using Desc = pxChecksumInfoRec::DescIdType;
using matrix::unique_vxarray_ptr;

constexpr Desc kWidth = Desc(69);

std::string line(char const* what, pxChecksumValue const& v) {
    return std::string("<CSDBG>Adding ") + what + " object with checksum: " + v.toString() + "\n";
}

// The print of a "CompiledWidth" item of diagram cbd whose value is an opaque array: the
// array print with objectLine between its head and end.
std::string opaqueItemPrint(std::string const& objectLine) {
    return "<CSDBG>Adding 'CompiledWidth' for 'cbd:sys'\n"
           "<CSDBG>  Start of PrintVxArray\n<CSDBG>  vxGetArrayType: "
           "<CSDBG> length = 4 17 0 0 0 \n" +
           objectLine + "<CSDBG>  End of PrintVxArray\n";
}

TEST(ChecksumInfoObjects, UddObjectItem) {
    SmallModel m;
    pxu::testing::UddHandle const object =
        pxu::testing::makeUddObject(pxu::testing::uddTestClasses().scalars);
    pxu::testing::setUddDouble(object.get(), "d", 4.5);
    for (PxUDDChecksumMode mode : {PX_UDD_CHECKSUM_DEFAULT, PX_UDD_CHECKSUM_FUNCTIONAL}) {
        SCOPED_TRACE(static_cast<int>(mode));
        pxChecksumRec bare;
        bare.addToChecksum(object.get(), mode);
        pxChecksumValue const folded(bare.getValueAndReset());
        pxChecksumInfoRec rec(&m.context);
        rec.setSystemName(L"top/sys");
        rec.setPrintDetails(true);
        rec.setSaveDetails(true);
        OutputCapture out;
        rec.addItem(m.gain, object.get(), mode, kWidth);
        EXPECT_EQ(out.text(), "<CSDBG>Adding 'CompiledWidth' for 'Gain'\n" + line("UDD", folded));
        checksumItem const& item = *rec.getDetailItems().back();
        ASSERT_EQ(item.valueKind(), checksumItem::kUddArray);
        EXPECT_EQ(vxGetClassID(item.arrayValue()), vxOpaqueClass);
        pxChecksumInfoValue const v(rec);
        EXPECT_EQ(v.getValue(), folded);
        unique_vxarray_ptr const d(v.getDetails());
        EXPECT_EQ(vxGetClassID(vxGetField(d.get(), 0, "Value")), vxOpaqueClass);
    }
}

TEST(ChecksumInfoObjects, KcosArrayItemKeepsItsExternalForm) {
    SmallModel m;
    auto const& classes = pxu::testing::kcosTestClasses();
    kcos::COSInterfacePtr const first = pxu::testing::makeKcosObject(classes.gain);
    unique_vxarray_ptr const array(pxu::testing::makeKcosArray(classes.gain, {first}));
    pxChecksumRec bare;
    bare.addToChecksum(array.get());
    pxChecksumValue const folded(bare.getValueAndReset());
    pxChecksumInfoRec rec(&m.context);
    rec.setPrintDetails(true);
    rec.setSaveDetails(true);
    OutputCapture out;
    rec.addItem(m.cbd, array.get(), kWidth);
    // The array print of an opaque kcos array is the kcos line.
    EXPECT_EQ(out.text(), opaqueItemPrint(line("KCOS", folded)));
    checksumItem const& item = *rec.getDetailItems().back();
    ASSERT_EQ(item.valueKind(), checksumItem::kKcosArray);
    vxArray const* saved = item.arrayValue();
    EXPECT_NE(saved, array.get());
    EXPECT_TRUE(omIsKCOS(saved));
    // A later change of the source's slots does not reach the saved form.
    omSetArrayElement(array.get(), 0, pxu::testing::makeKcosObject(classes.gain));
    EXPECT_EQ(omGetArrayElement(saved, 0).get(), first.get());
    pxChecksumInfoValue const v(rec);
    EXPECT_EQ(v.getValue(), folded);
    unique_vxarray_ptr const d(v.getDetails());
    vxArray const* value = vxGetField(d.get(), 0, "Value");
    EXPECT_TRUE(omIsKCOS(value));
    EXPECT_EQ(omGetArrayElement(value, 0).get(), first.get());
}

// An opaque array holding a UDD object prints the object's line, folded with mode 0 whatever
// the object's functional properties (the mode folding an array uses).
TEST(ChecksumInfoObjects, OpaqueArrayHoldingAUddObjectPrintsItsUddLine) {
    SmallModel m;
    pxu::testing::UddHandle const object =
        pxu::testing::makeUddObject(pxu::testing::uddTestClasses().functional);
    unique_vxarray_ptr const array(uddtConvertToKorva(UDInterfaceType::getType(), object.get()));
    auto folded = [&](PxUDDChecksumMode mode) {
        pxChecksumRec bare;
        bare.addToChecksum(object.get(), mode);
        return pxChecksumValue(bare.getValueAndReset());
    };
    ASSERT_NE(folded(PX_UDD_CHECKSUM_DEFAULT), folded(PX_UDD_CHECKSUM_FUNCTIONAL));
    pxChecksumInfoRec rec(&m.context);
    rec.setPrintDetails(true);
    OutputCapture out;
    rec.addItem(m.cbd, array.get(), kWidth);
    EXPECT_EQ(out.text(), opaqueItemPrint(line("UDD", folded(PX_UDD_CHECKSUM_DEFAULT))));
}

TEST(ChecksumInfoObjects, CallGraphFormTurnsAUddFailureIntoADiagnostic) {
    SmallModel m;
    // The context's blocker records fail with a UDD exception.
    pxu::testing::ThrowingContext const failing(m.context, 8, pxu::testing::ThrowingContext::kUdd);
    pxChecksumInfoRec rec(&failing);
    pxsvDiagnosticImpl* const d = rec.addReuseBlocker(m.plain, m.gain, PX_RB_MARKED_FUNCTION);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:udd:Failure");
    EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0), pxu::testing::ThrowingContext::kMessage);
    pxsvDiscardDiagnostic(d);
    // The node's own diagnostic comes first, the failure after it.
    pxsvDiagnosticImpl* const both = rec.addReuseBlocker(m.fails, m.gain, PX_RB_MARKED_FUNCTION);
    ASSERT_EQ(pxsvGetNumItemsInDiagnostic(both), 2);
    EXPECT_EQ(pxsvGetDiagnosticItemId(both, 0), "pxu:model:CallGraphBlocker");
    EXPECT_EQ(pxsvGetDiagnosticItemId(both, 1), "korva:udd:Failure");
    pxsvDiscardDiagnostic(both);
    // The block form lets the exception pass.
    Exception* thrown = nullptr;
    try {
        rec.addReuseBlocker(m.gain, PX_RB_MARKED_FUNCTION, pxsvString());
    } catch (Exception* e) {
        thrown = e;
    }
    ASSERT_NE(thrown, nullptr);
    delete thrown;
}

} // namespace
