// Checksums of UDD objects: the properties that take part in each mode, every data type, object
// references (cycles, shared objects, deep chains), unreadable properties, UDD exceptions from
// deep inside, opaque arrays that hold UDD objects, and allocation failures.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"

#include "support/checksum_stream.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "support/udd_classes.hpp"
#include "support/vx_testing.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "udd/udd.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::testing::ByteStream;
using pxu::testing::foldedDigest;
using pxu::testing::makeUddObject;
using pxu::testing::own;
using pxu::testing::thrownItems;
using pxu::testing::UddHandle;
using pxu::testing::uddTestClasses;

// A property as fed: its name, its type's name, then the value's bytes (appended by the caller).
ByteStream& prop(ByteStream& s, char const* name, char const* type) {
    // Returns the same stream, so the caller can chain the value's bytes. A call with nothing
    // chained feeds just the two names, which is what an empty string, a null reference or an
    // object already folded contributes.
    return s.text(name).text(type);
}

// A 1-by-1 opaque array holding a counted handle of object.
vx::ArrayPtr opaqueOf(UDInterface* object) {
    // The caller gets an owning pointer. The tests that put the array into a cell call detach() on
    // it, because the cell then owns the element and the pointer must not destroy it as well.
    return own(uddtConvertToKorva(UDInterfaceType::getType(), object));
}

// The default Test.Scalars object: every saved property with its type's default.
ByteStream defaultScalars() {
    // Three defaults differ from a plain zero: e starts at 1, s appends nothing after its type's
    // name, and arr gives a class id with no number behind it, unlike a 1-by-1 double, which adds
    // its value as in classId(6).f64(1).
    ByteStream s;
    prop(s, "d", "double").f64(0);
    prop(s, "b", "bool").f64(0);
    prop(s, "oo", "on/off").f64(0);
    prop(s, "i", "int").f64(0);
    prop(s, "e", "Test.Color").f64(1);
    prop(s, "s", "string");
    prop(s, "sb", "svBoolean").f64(0);
    prop(s, "si", "svInt32").f64(0);
    prop(s, "arr", "array").classId(6); // absent: a 0x0 double
    return s;
}

// The one-byte, integer and enum properties are expected as doubles whatever their storage, so a
// byte 1 and an int -7 both go in through f64. The type's name in front keeps equal numbers of
// different types apart.
TEST(ChecksumUdd, EveryDataType) {
    // The check is made before any object and compared after the inner block, when the handles in
    // that block are gone. A handle declared outside the block would still hold its object at the
    // comparison and make it fail.
    pxu::testing::UddLeakCheck const leaks;
    {
        UddHandle const o = makeUddObject(uddTestClasses().scalars);
        EXPECT_EQ(foldedDigest(o.get(), PX_UDD_CHECKSUM_DEFAULT), defaultScalars().digest());

        pxu::testing::setUddDouble(o.get(), "d", -2.5);
        pxu::testing::setUddByte(o.get(), "b", 1);
        pxu::testing::setUddByte(o.get(), "oo", 1);
        pxu::testing::setUddInt(o.get(), "i", -7);
        pxu::testing::setUddInt(o.get(), "e", -3);
        pxu::testing::setUddString(o.get(), "s", "abc");
        pxu::testing::setUddByte(o.get(), "sb", 1);
        pxu::testing::setUddInt(o.get(), "si", 42);
        vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
        vxSetCell(cell.get(), 0, vxCreateDoubleScalar(1));
        vxSetCell(cell.get(), 1, vxCreateString("x"));
        pxu::testing::setUddValue(o.get(), "arr", cell.get());
        // These two get values that differ from their defaults but have no entry in the stream
        // below, so the digest matches only if hidden properties stay out of the fold.
        pxu::testing::setUddDouble(o.get(), "dHidden", 9);
        pxu::testing::setUddString(o.get(), "sHidden", "hidden");
        ByteStream s;
        prop(s, "d", "double").f64(-2.5);
        prop(s, "b", "bool").f64(1);
        prop(s, "oo", "on/off").f64(1);
        prop(s, "i", "int").f64(-7);
        prop(s, "e", "Test.Color").f64(-3);
        prop(s, "s", "string").text("abc");
        prop(s, "sb", "svBoolean").f64(1);
        prop(s, "si", "svInt32").f64(42);
        // The cell is folded recursively: its own class id 1, then its elements in index order, id
        // 6 with the number 1 and id 4 with the text x.
        prop(s, "arr", "array").classId(1).classId(6).f64(1).classId(4).text("x");
        EXPECT_EQ(foldedDigest(o.get(), PX_UDD_CHECKSUM_DEFAULT), s.digest());

        // Instance properties follow the class's, in the order added.
        o->addInstanceProperty(
            std::make_unique<UDPropInfoTemplate>("extra", DoubleDataType::getType(), true));
        // The last constructor argument is what differs from the property above. With false the
        // property takes no part, so the expected stream grows by extra alone.
        o->addInstanceProperty(
            std::make_unique<UDPropInfoTemplate>("unsaved", DoubleDataType::getType(), false));
        prop(s, "extra", "double").f64(0);
        EXPECT_EQ(foldedDigest(o.get(), PX_UDD_CHECKSUM_DEFAULT), s.digest());
        // No object: nothing.
        EXPECT_EQ(foldedDigest(nullptr, PX_UDD_CHECKSUM_DEFAULT), ByteStream().digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// The two sets overlap: f0 and f2 are in both, f1 is in the default set alone and f2n in the
// functional set alone. A fold that mixed up the modes would therefore change the digest in either
// direction.
TEST(ChecksumUdd, ModesDecideWhichPropertiesTakePart) {
    pxu::testing::UddLeakCheck const leaks;
    {
        UddHandle const o = makeUddObject(uddTestClasses().functional);
        ByteStream byDefault;
        prop(byDefault, "f0", "double").f64(0);
        prop(byDefault, "f1", "double").f64(0);
        prop(byDefault, "f2", "double").f64(0);
        ByteStream functional;
        prop(functional, "f0", "double").f64(0);
        prop(functional, "f2", "double").f64(0);
        prop(functional, "f2n", "double").f64(0);
        struct Case {
            int mode;
            ByteStream const* bytes;
        };
        // 2 and -1 are neither of the two modes in use. They must fall back to the default set, so
        // 1 is the one value here that selects the functional properties.
        for (Case const& c : {Case{0, &byDefault}, Case{1, &functional}, Case{2, &byDefault},
                              Case{-1, &byDefault}}) {
            SCOPED_TRACE(c.mode);
            EXPECT_EQ(foldedDigest(o.get(), static_cast<PxUDDChecksumMode>(c.mode)),
                      c.bytes->digest());
        }
        // Inside a host array the object is always folded with mode 0.
        vx::ArrayPtr const a = opaqueOf(o.get());
        // The opaque array contributes its class id 17 and then the object's bytes directly, with
        // no class name or size between them.
        EXPECT_EQ(foldedDigest(a.get()), ByteStream().classId(17).stream(byDefault).digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// An object is marked as visited before its properties are read. Without that the self-reference
// and the two-object cycle below would not end.
TEST(ChecksumUdd, ReferencesCyclesAndSharedObjects) {
    auto& node = uddTestClasses().node;
    pxu::testing::UddLeakCheck const leaks;
    {
        // The graph is declared inside the block so that its nodes, including those that refer to
        // each other, are gone before the leak check compares its counts.
        pxu::testing::UddGraph graph;
        // A self-reference adds only the property's name and its type's name.
        UDInterface* const self = graph.add(node);
        pxu::testing::setUddObject(self, "next", self);
        // peer is set as well but is missing from the expected bytes here and in the cases below,
        // so it takes no part in the default mode.
        pxu::testing::setUddObject(self, "peer", self);
        ByteStream s;
        prop(s, "value", "double").f64(0);
        prop(s, "next", "handle");
        prop(s, "children", "handle vector");
        EXPECT_EQ(foldedDigest(self, PX_UDD_CHECKSUM_DEFAULT), s.digest());

        // The same object reached twice is folded once; equal distinct objects are each folded.
        UDInterface* const root = graph.add(node);
        UDInterface* const a = graph.add(node);
        UDInterface* const b = graph.add(node);
        pxu::testing::setUddDouble(a, "value", 7);
        pxu::testing::setUddDouble(b, "value", 7);
        // Traced through the fold: next comes before children and folds a, so both entries for a
        // in the vector feed nothing, and neither does the null. b is a different object with
        // equal content and is folded in full. The single leaf after children is therefore b's.
        pxu::testing::setUddVector(root, "children", {a, nullptr, a, b});
        pxu::testing::setUddObject(root, "next", a);
        ByteStream leaf;
        prop(leaf, "value", "double").f64(7);
        prop(leaf, "next", "handle");
        prop(leaf, "children", "handle vector");
        ByteStream expected;
        prop(expected, "value", "double").f64(0);
        prop(expected, "next", "handle").stream(leaf);
        prop(expected, "children", "handle vector").stream(leaf);
        EXPECT_EQ(foldedDigest(root, PX_UDD_CHECKSUM_DEFAULT), expected.digest());

        // A cycle through two objects and an opaque array: each object once per call.
        UDInterface* const x = graph.add(node);
        UDInterface* const y = graph.add(node);
        // From y the fold feeds value and next, enters x, feeds x's value and next, and finds y
        // already visited. It then finishes x with children and returns to y for its children,
        // which is why the two children entries stand together at the end.
        pxu::testing::setUddObject(x, "next", y);
        pxu::testing::setUddObject(y, "next", x);
        vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
        vxSetCell(cell.get(), 0, opaqueOf(y).detach());
        vxSetCell(cell.get(), 1, opaqueOf(x).detach());
        ByteStream xy;
        prop(xy, "value", "double").f64(0);
        prop(xy, "next", "handle");
        prop(xy, "value", "double").f64(0);
        prop(xy, "next", "handle");
        prop(xy, "children", "handle vector");
        prop(xy, "children", "handle vector");
        // x was already folded through y, so the second element adds its class id 17 and nothing
        // more.
        EXPECT_EQ(foldedDigest(cell.get()),
                  ByteStream().classId(1).classId(17).stream(xy).classId(17).digest());
        // The repeated call must give the same digest, which requires the visited set to start
        // empty for each call. If it were kept, y and x would feed nothing this time.
        EXPECT_EQ(foldedDigest(cell.get()),
                  ByteStream().classId(1).classId(17).stream(xy).classId(17).digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// A million objects in a chain fold on the work stack, each once, in depth-first order.
TEST(ChecksumUdd, MillionObjectChainFolds) {
    // A fold that called itself for each object would need a million nested calls here. The length
    // is what makes this a test of the work stack, so do not shorten it much.
    std::size_t const length = 1000000;
    pxu::testing::UddLeakCheck const leaks;
    {
        UddHandle const head = pxu::testing::buildUddChain(length);
        // The expected bytes are added in pieces, so the test need not hold the stream of the
        // whole chain in memory. The object at position i has the value i.
        ut_md5ChecksumRec expected;
        for (std::size_t i = 0; i < length; ++i) {
            ByteStream s;
            prop(s, "value", "double").f64(static_cast<double>(i));
            prop(s, "next", "handle");
            expected.addn(s.bytes().data(), s.bytes().size());
        }
        ByteStream tail;
        prop(tail, "children", "handle vector");
        // An object's children come after its next, so no children entry is fed until the end of
        // the chain is reached. They then follow one per object, last object first; the entries
        // are identical, so one tail serves for all.
        for (std::size_t i = 0; i < length; ++i) {
            expected.addn(tail.bytes().data(), tail.bytes().size());
        }
        EXPECT_EQ(foldedDigest(head.get(), PX_UDD_CHECKSUM_DEFAULT),
                  pxChecksumValue(expected.getValueAndReset()));
    }
    EXPECT_TRUE(leaks.unchanged());
}

// The stream goes from before straight to after: a property whose value cannot be read leaves out
// its name and type as well, and the fold carries on with the next property.
TEST(ChecksumUdd, UnreadablePropertyFeedsNothing) {
    pxu::testing::UddLeakCheck const leaks;
    {
        UddHandle const o = makeUddObject(uddTestClasses().unreadable);
        ByteStream s;
        prop(s, "before", "double").f64(0);
        prop(s, "after", "double").f64(0);
        EXPECT_EQ(foldedDigest(o.get(), PX_UDD_CHECKSUM_DEFAULT), s.digest());
        // The internal client reads internal-only properties.
        UddHandle const p = makeUddObject(uddTestClasses().privateProperties);
        ByteStream q;
        prop(q, "open", "double").f64(0);
        prop(q, "secret", "double").f64(0);
        EXPECT_EQ(foldedDigest(p.get(), PX_UDD_CHECKSUM_DEFAULT), q.digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// A UDD exception thrown deep inside reaches the caller as the host exception with its message;
// everything the traversal took is given back, and the digest keeps what came before.
TEST(ChecksumUdd, ExceptionFromDeepInside) {
    auto const& classes = uddTestClasses();
    pxu::testing::UddLeakCheck const leaks;
    {
        std::size_t const depth = 1000;
        UddHandle const head = pxu::testing::buildUddChain(depth);
        UDInterface* last = head.get();
        // Walks to the last object; 1000 objects have 999 links, hence the start at 1. last is a
        // borrowed pointer that stays valid because head keeps the chain alive.
        for (std::size_t i = 1; i < depth; ++i) {
            UDErrorStatus status;
            UDPropInfo* const next = last->findProperty("next");
            void* const v = last->getE(UDDatabaseClient::getInternalClient(), next, &status);
            UDInterface* const n = static_cast<UDInterface*>(v);
            // Fetches the object's own interface while the value from getE is still held. That
            // value is released next, with the same client and property it was read with, so n
            // must not be used after that.
            UDInterface* const own = n->getObject()->getInterface();
            last->release(UDDatabaseClient::getInternalClient(), next, v);
            last = own;
        }
        UddHandle const boom = makeUddObject(classes.throwing);
        pxu::testing::setUddObject(last, "next", boom.get());
        // The bytes fed up to the throw: value and next of the 1000 chain objects, then the first
        // property of the throwing object. No children entry appears, because the exception leaves
        // before any next has been completed.
        ByteStream before;
        for (std::size_t i = 0; i < depth; ++i) {
            prop(before, "value", "double").f64(static_cast<double>(i));
            prop(before, "next", "handle");
        }
        prop(before, "before", "double").f64(0);
        pxu::testing::DiagnosticItems const expected = {
            {"korva:udd:Failure", pxu::testing::kThrowingMessage}};

        pxChecksumRec rec;
        EXPECT_EQ(thrownItems([&] { rec.addToChecksum(head.get(), PX_UDD_CHECKSUM_DEFAULT); }),
                  expected);
        // Taking the value also resets the record, so the same record can serve the second case
        // below from a clean start.
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), before.digest());

        // Through an opaque array inside a cell: converted too.
        vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
        vxSetCell(cell.get(), 0, vxCreateDoubleScalar(3));
        vxSetCell(cell.get(), 1, opaqueOf(head.get()).detach());
        EXPECT_EQ(thrownItems([&] { rec.addToChecksum(cell.get()); }), expected);
        // The number 3 in the first element is folded before the second element throws, so it is
        // part of the digest that remains.
        EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()),
                  ByteStream().classId(1).classId(6).f64(3).classId(17).stream(before).digest());
    }
    EXPECT_TRUE(leaks.unchanged());
}

// The observer sees the UDD items too.
TEST(ChecksumUdd, ObservedItems) {
    struct Kinds : pxu::ChecksumObserver {
        std::string seen;
        void onItem(pxu::ChecksumItem const& item) override {
            // Text items are built from pointer and size, without relying on a terminating zero.
            // Other items become #, so the string shows the order of the items without depending
            // on the bytes of the numbers.
            seen += item.kind == pxu::ChecksumItemKind::kText ? std::string(item.text, item.size)
                                                              : std::string("#");
            seen += ' ';
        }
    };
    UddHandle const o = makeUddObject(uddTestClasses().functional);
    Kinds kinds;
    pxChecksumRec rec;
    pxuAddToChecksumObserved(rec, o.get(), PX_UDD_CHECKSUM_FUNCTIONAL, kinds);
    // Three functional properties give three items each: name, type name and value.
    EXPECT_EQ(kinds.seen, "f0 double # f2 double # f2n double # ");
}

// Every allocation (values read, converted arrays, the visited set, the work stack, the
// diagnostic made from a UDD exception) fails once: std::bad_alloc or the out-of-memory
// diagnostic reaches the caller, or the operation completes; nothing is left behind.
TEST(ChecksumUdd, AllocationFailuresReleaseEverything) {
    auto const& classes = uddTestClasses();
    UddHandle const scalars = makeUddObject(classes.scalars);
    pxu::testing::setUddString(scalars.get(), "s", "text");
    UddHandle const head = pxu::testing::buildUddChain(4);
    // head is put into its own vector, so the run also passes through a cycle while allocations
    // fail.
    pxu::testing::setUddVector(head.get(), "children", {scalars.get(), head.get()});
    UddHandle const boom = makeUddObject(classes.throwing);
    vx::ArrayPtr const cell = own(vxCreateCellMatrix(1, 2));
    vxSetCell(cell.get(), 0, opaqueOf(head.get()).detach());
    // The throwing object comes last, so a run that gets past head still ends in a UDD exception,
    // and the allocations that turn it into a diagnostic are among those that fail.
    vxSetCell(cell.get(), 1, opaqueOf(boom.get()).detach());
    std::size_t const failures = pxu::testing::forEachAllocationFailure([&] {
        pxChecksumRec rec;
        std::string outcome = "folded";
        try {
            // The fold alone runs inside withCxxFailures; the record and the outcome string are
            // made outside it.
            pxu::testing::withCxxFailures([&] { rec.addToChecksum(cell.get()); });
        } catch (std::bad_alloc const&) {
            outcome = "bad_alloc";
        } catch (pxsv::DiagnosticException const& e) {
            outcome =
                pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ? "out of memory" : "udd: " + e.GetID();
        }
        // After a failed allocation the UDD failure is accepted too, since the fold may get over
        // that failure and go on to the throwing object. The outcome folded is wrong in either
        // branch, because that object stands in the cell in each run.
        if (ut::fault::fired()) {
            EXPECT_TRUE(outcome == "bad_alloc" || outcome == "out of memory" ||
                        outcome == "udd: korva:udd:Failure")
                << outcome;
        } else {
            EXPECT_EQ(outcome, "udd: korva:udd:Failure");
        }
    });
    // Guards against an empty test: with no failure injected, the checks above would have shown
    // nothing.
    EXPECT_GT(failures, 0u);
    // Undoes the cycle made above, since head would otherwise go on holding a reference to itself
    // after its handle is gone.
    pxu::testing::setUddVector(head.get(), "children", {});
}

} // namespace
