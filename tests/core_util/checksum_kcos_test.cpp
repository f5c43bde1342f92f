// Checksums of kcos object arrays: the fold decision per element class, the properties that take
// part, cycles and shared objects, deep chains, failures and allocation failures.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_visited_set.hpp"
#include "px_utility/core_util/kcos_checksum_visitor.hpp"

#include "support/checksum_fold_faults.hpp"
#include "support/checksum_stream.hpp"
#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/vx_testing.hpp"

#include "pxsv/diagnostic_exception.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kcos::COSInterfacePtr;
using kcos::COSValue;
using pxu::testing::ByteStream;
using pxu::testing::foldedDigest;
using pxu::testing::kcosTestClasses;
using pxu::testing::makeKcosObject;
using pxu::testing::own;
using pxu::testing::setKcosValue;

vx::ArrayPtr kcosArray(kcos::COSClass const& cls, std::vector<COSInterfacePtr> const& elements) {
    return own(pxu::testing::makeKcosArray(cls, elements));
}

// The head of a kcos array of count elements, as an array fold feeds it.
ByteStream kcosHead(double count) {
    return ByteStream().classId(17).f64(count);
}

// A property as it is fed: its name and type name, then the converted array's bytes.
ByteStream& doubleProp(ByteStream& s, char const* name, double v) {
    return s.text(name).text("double").classId(6).f64(v);
}

// A Signal with its default values as it is fed, up to the name and type of its Data property
// (the caller appends Data's value and the Protected property).
ByteStream signalUpToData() {
    ByteStream s = kcosHead(1).text("test.kcos.Signal");
    doubleProp(s, "Gain", 1.5)
        .text("Enabled")
        .text("logical")
        .classId(3)
        .f64(1)
        .text("Count")
        .text("int32")
        .classId(12)
        .f64(7)
        .text("Label")
        .text("string")
        .classId(4)
        .text("signal")
        .text("Data")
        .text("any");
    return s;
}

struct Case {
    char const* name;
    std::function<vx::ArrayPtr()> make;
    std::function<ByteStream()> bytes;
};

void expectCases(std::vector<Case> const& cases) {
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pxu::testing::KcosLeakCheck const leaks;
        {
            vx::ArrayPtr const a = c.make();
            EXPECT_EQ(foldedDigest(a.get()), c.bytes().digest());
        }
        EXPECT_TRUE(leaks.unchanged());
    }
}

// Each branch of the decision, in the order it is taken.
TEST(ChecksumKcos, FoldDecisionPerElementClass) {
    auto const& k = kcosTestClasses();
    auto one = [](kcos::COSClass const& cls) {
        return [&cls] { return kcosArray(cls, {makeKcosObject(cls)}); };
    };
    std::vector<Case> const cases = {
        {"no elements", [&] { return kcosArray(k.signal, {}); }, [] { return kcosHead(0); }},
        {"an enumeration folds although it has no package",
         [&] {
             return kcosArray(k.color, {k.color.member(0), k.color.member(2)});
         },
         [] {
             // Each folded element repeats the names of all the array's elements.
             return kcosHead(2)
                 .text("test.kcos.Color")
                 .text("Red")
                 .text("Blue")
                 .text("test.kcos.Color")
                 .text("Red")
                 .text("Blue");
         }},
        {"no package: skipped", one(k.loose), [] { return kcosHead(1); }},
        {"a value object", one(k.valueBase),
         [] {
             ByteStream s = kcosHead(1).text("Plexa.KCOSValueBaseObject");
             return doubleProp(s, "Value", 0);
         }},
        {"derived from a value object (superclass properties first)", one(k.gain),
         [] {
             ByteStream s = kcosHead(1).text("test.kcos.Gain");
             doubleProp(s, "Value", 0);
             return doubleProp(s, "Gain", 2.5);
         }},
        {"user data", one(k.userData),
         [] {
             ByteStream s = kcosHead(1).text("Plexa.UserData");
             return doubleProp(s, "Value", 0);
         }},
        {"derived from user data", one(k.record),
         [] {
             ByteStream s = kcosHead(1).text("test.kcos.Record");
             return doubleProp(s, "Value", 0).text("Label").text("string").classId(4).text("label");
         }},
        {"a block path", one(k.blockPath),
         [] {
             return kcosHead(1)
                 .text("Plexa.BlockPath")
                 .text("Path")
                 .text("string")
                 .classId(4)
                 .text("model/sub");
         }},
        {"derived from a block path: the name decides, skipped", one(k.blockPathChild),
         [] { return kcosHead(1); }},
        {"software target package", one(k.targetConfig),
         [] {
             ByteStream s = kcosHead(1).text("test.kcos.TargetConfig");
             return doubleProp(s, "Value", 0);
         }},
        {"package names are case-sensitive", one(k.caseTarget), [] { return kcosHead(1); }},
        {"distributed target package, an object-typed property without object", one(k.node),
         [] {
             ByteStream s = kcosHead(1).text("test.kcos.Node");
             return doubleProp(s, "Value", 0)
                 .text("Next")
                 .text("test.kcos.Node")
                 .stream(kcosHead(0));
         }},
        {"another package: skipped", one(k.widget), [] { return kcosHead(1); }},
    };
    expectCases(cases);
}

// Every property data type, the skipped attributes, and what the conversion makes.
TEST(ChecksumKcos, PropertiesThatTakePart) {
    auto const& k = kcosTestClasses();
    ByteStream signal = signalUpToData();
    signal.classId(6); // the empty value: a 0x0 double
    doubleProp(signal, "Protected", 4);
    std::vector<Case> const cases = {
        {"every type; transient, dependent, hidden, constant and unreadable skipped",
         [&] { return kcosArray(k.signal, {makeKcosObject(k.signal)}); }, [=] { return signal; }},
        {"a value holding a host array with a kcos array inside",
         [&] {
             COSInterfacePtr const o = makeKcosObject(k.signal);
             vx::ArrayPtr const inner = kcosArray(k.valueBase, {makeKcosObject(k.valueBase)});
             vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 1));
             vxSetCell(cell.get(), 0, vxCreateSharedDataCopy(inner.get()));
             setKcosValue(o.get(), "Data", COSValue::ofArray(cell.get()));
             return kcosArray(k.signal, {o});
         },
         [] {
             ByteStream s = signalUpToData();
             s.classId(1).stream(kcosHead(1)).text("Plexa.KCOSValueBaseObject");
             doubleProp(s, "Value", 0);
             return doubleProp(s, "Protected", 4);
         }},
        {"instance properties after the class's, in the order added",
         [&] {
             COSInterfacePtr const o = makeKcosObject(k.valueBase);
             auto* object = static_cast<kcos::COSObject*>(o.get());
             kcos::COSPropSpec b;
             b.name = "B";
             b.type = "string";
             b.defaultValue = COSValue::ofText("bee");
             object->addInstanceProperty(b);
             kcos::COSPropSpec a;
             a.name = "A";
             a.type = "double";
             a.hidden = true;
             object->addInstanceProperty(a);
             kcos::COSPropSpec c;
             c.name = "C";
             c.type = "int32";
             c.defaultValue = COSValue::ofInt32(-3);
             object->addInstanceProperty(c);
             return kcosArray(k.valueBase, {o});
         },
         [] {
             ByteStream s = kcosHead(1).text("Plexa.KCOSValueBaseObject");
             return doubleProp(s, "Value", 0)
                 .text("B")
                 .text("string")
                 .classId(4)
                 .text("bee")
                 .text("C")
                 .text("int32")
                 .classId(12)
                 .f64(-3);
         }},
        {"empty slots and deleted elements are skipped",
         [&] {
             COSInterfacePtr const gone = makeKcosObject(k.valueBase);
             gone->markDeleted();
             COSInterfacePtr const kept = makeKcosObject(k.valueBase);
             setKcosValue(kept.get(), "Value", COSValue::ofDouble(8));
             return kcosArray(k.valueBase, {nullptr, gone, kept});
         },
         [] {
             ByteStream s = kcosHead(3).text("Plexa.KCOSValueBaseObject");
             return doubleProp(s, "Value", 8);
         }},
    };
    expectCases(cases);
}

TEST(ChecksumKcos, CyclesAndSharedObjects) {
    auto const& k = kcosTestClasses();
    pxu::testing::KcosLeakCheck const leaks;
    {
        // The self-reference adds the property's names, the opaque identifier and the count.
        pxu::testing::KcosSelfReference const self;
        vx::ArrayPtr const a = kcosArray(k.node, {self.object});
        ByteStream expected = kcosHead(1).text("test.kcos.Node");
        doubleProp(expected, "Value", 0).text("Next").text("test.kcos.Node").stream(kcosHead(1));
        EXPECT_EQ(foldedDigest(a.get()), expected.digest());
    }
    {
        // The same object twice is folded once; two equal objects are both folded.
        COSInterfacePtr const o = makeKcosObject(k.valueBase);
        COSInterfacePtr const twin = makeKcosObject(k.valueBase);
        ByteStream one = ByteStream().text("Plexa.KCOSValueBaseObject");
        doubleProp(one, "Value", 0);
        vx::ArrayPtr const same = kcosArray(k.valueBase, {o, o});
        EXPECT_EQ(foldedDigest(same.get()), kcosHead(2).stream(one).digest());
        vx::ArrayPtr const equal = kcosArray(k.valueBase, {o, twin});
        EXPECT_EQ(foldedDigest(equal.get()), kcosHead(2).stream(one).stream(one).digest());
        // Reached through two arrays of one cell: once per call, again in the next call.
        vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
        vxSetCell(cell.get(), 0, kcosArray(k.valueBase, {o}).detach());
        vxSetCell(cell.get(), 1, kcosArray(k.valueBase, {o}).detach());
        ByteStream const folded =
            ByteStream().classId(1).stream(kcosHead(1)).stream(one).stream(kcosHead(1));
        EXPECT_EQ(foldedDigest(cell.get()), folded.digest());
        EXPECT_EQ(foldedDigest(cell.get()), folded.digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// A chain of 100,000 objects (far deeper than a call stack would take) folds on the work
// stack, each node once, in depth-first order.
TEST(ChecksumKcos, DeepChainFolds) {
    std::size_t const length = 100000;
    pxu::testing::KcosLeakCheck const leaks;
    {
        pxu::testing::KcosChain const chain(length);
        vx::ArrayPtr const a = kcosArray(kcosTestClasses().node, {chain.head});
        ut_md5ChecksumRec expected;
        for (std::size_t i = 0; i < length; ++i) {
            ByteStream node = kcosHead(1).text("test.kcos.Node");
            doubleProp(node, "Value", static_cast<double>(i)).text("Next").text("test.kcos.Node");
            expected.addn(node.bytes().data(), node.bytes().size());
        }
        ByteStream const end = kcosHead(0);
        expected.addn(end.bytes().data(), end.bytes().size());
        EXPECT_EQ(foldedDigest(a.get()), pxChecksumValue(expected.getValueAndReset()));
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Conversions that give nothing feed nothing more; a read that throws passes its error on with
// everything released, and the digest keeps what came before.
TEST(ChecksumKcos, OddPropertiesAndFailingReads) {
    auto const& k = kcosTestClasses();
    pxu::testing::KcosLeakCheck const leaks;
    {
        vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
        vxSetCell(cell.get(), 0, vxCreateDoubleScalar(1));
        vxSetCell(cell.get(), 1, kcosArray(k.odd, {makeKcosObject(k.odd)}).detach());
        pxChecksumRec rec;
        EXPECT_EQ(pxu::testing::hostErrorId([&] { rec.addToChecksum(cell.get()); }),
                  "test:kcos:ReadFailed");
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), ByteStream()
                                                               .classId(1)
                                                               .classId(6)
                                                               .f64(1)
                                                               .stream(kcosHead(1))
                                                               .text("test.kcos.Odd")
                                                               .text("NoArray")
                                                               .text("test.kcos.NoArray")
                                                               .text("Unconvertible")
                                                               .text("test.kcos.Unconvertible")
                                                               .text("Failing")
                                                               .text("double")
                                                               .digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Standing alone, the visitor folds each property as it is visited.
TEST(ChecksumKcos, VisitorStandingAlone) {
    auto const& k = kcosTestClasses();
    pxu::testing::KcosLeakCheck const leaks;
    {
        COSInterfacePtr const o = makeKcosObject(k.record);
        pxChecksumRec rec;
        pxu::ChecksumVisitedSet visited;
        {
            pxu::KcosChecksumVisitor visitor(&rec, o, &visited);
            k.record.visitProperties(visitor);
        }
        ByteStream expected;
        doubleProp(expected, "Value", 0).text("Label").text("string").classId(4).text("label");
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), expected.digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Every allocation of the traversal (host blocks: values, iterators, converted arrays; C++:
// the work stack, the visited set, the visitors' queues) fails once: the failure passes on as
// std::bad_alloc and nothing is left behind.
TEST(ChecksumKcos, AllocationFailuresReleaseEverything) {
    auto const& k = kcosTestClasses();
    pxu::testing::registerKcosLiveCounters();
    pxu::testing::KcosChain const chain(3);
    COSInterfacePtr const signal = makeKcosObject(k.signal);
    vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 3));
    vxSetCell(cell.get(), 0, kcosArray(k.node, {chain.head}).detach());
    vxSetCell(cell.get(), 1, kcosArray(k.signal, {signal, signal}).detach());
    vxSetCell(cell.get(), 2, kcosArray(k.color, {k.color.member(1)}).detach());
    pxu::testing::expectArrayFoldSurvivesAllocationFailures(cell.get());
}

} // namespace
