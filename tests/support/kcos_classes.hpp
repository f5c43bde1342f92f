// Test support for the kcos class system: the shared test classes, object and array builders,
// leak snapshots and a deep chain builder.
#pragma once

#include "kcos/kcos.hpp"
#include "vx/vx.hpp"

#include <cstddef>
#include <vector>

namespace pxu::testing {

// The classes every kcos test shares, defined once per process (first call of
// kcosTestClasses). One class per branch of the decision whether a kcos array element is
// folded into a checksum:
//
//   class                     package                  superclass                  members
//   test.kcos.Color           none                     -  (enumeration Red, Green, Blue)
//   test.kcos.Loose           none                     -                           Value
//   Plexa.KCOSValueBaseObject Plexa                    -                           Value
//   test.kcos.Gain            test.kcos                Plexa.KCOSValueBaseObject   Gain;
//                                                      methods setGain(o, v) -> o, failGain(o)
//   Plexa.UserData            Plexa                    -                           Value
//   test.kcos.Record          test.kcos                Plexa.UserData              Label;
//                                                      method setLabel(o, v) -> o
//   Plexa.BlockPath           Plexa                    -                           Path
//   test.kcos.BlockPathChild  Plexa                    Plexa.BlockPath             (none)
//   test.kcos.TargetConfig    Plexa.SoftwareTarget     -                           Value
//   test.kcos.CaseTarget      plexa.SoftwareTarget     -                           Value
//   test.kcos.Node            Plexa.DistributedTarget  -                           Value, Next
//   test.kcos.Signal          Plexa.SimulationData     -                           see below
//   test.kcos.Odd             Plexa.SimulationData     -                           see below
//   test.kcos.Widget          test.kcos                -                           Value
//   test.kcos.Imported        Plexa                    - ImportedClassObject_
//
// Property types and defaults: Value double 0; Gain double 2.5; Label string "label"; Path
// string "model/sub"; Next test.kcos.Node (no object); ImportedClassObject_ any (empty).
// test.kcos.Signal, in declaration order: Gain double 1.5, Enabled logical true, Count int32
// 7, Label string "signal", Data any (empty), then one double property per skip attribute,
// each 9.0: Transient (transient), Dependent (dependent), Hidden (hidden), Constant
// (constant), NoAccess (get access 5), and last Protected double 4.0 (get access 1: read).
// test.kcos.Odd: NoArray of type test.kcos.NoArray (its conversion from "any" yields no
// array), Unconvertible of type test.kcos.Unconvertible (no conversion registered), Failing
// double whose read throws the host error "test:kcos:ReadFailed".
struct KcosTestClasses {
    kcos::COSClass const& color;
    kcos::COSClass const& loose;
    kcos::COSClass const& valueBase;
    kcos::COSClass const& gain;
    kcos::COSClass const& userData;
    kcos::COSClass const& record;
    kcos::COSClass const& blockPath;
    kcos::COSClass const& blockPathChild;
    kcos::COSClass const& targetConfig;
    kcos::COSClass const& caseTarget;
    kcos::COSClass const& node;
    kcos::COSClass const& signal;
    kcos::COSClass const& odd;
    kcos::COSClass const& widget;
    kcos::COSClass const& imported;
};
KcosTestClasses const& kcosTestClasses();

// An excluded element is any object after markDeleted(); an empty slot is a null element.

// A new object of cls (see kcos::COSObject::create).
kcos::COSInterfacePtr makeKcosObject(kcos::COSClass const& cls);
// Sets property name of object (a class-level or instance property) to value.
void setKcosValue(kcos::COSInterface* object, char const* name, kcos::COSValue value);
// A new 1-by-n kcos array of cls holding elements in order (null: an empty slot); the caller
// owns it.
vxArray* makeKcosArray(kcos::COSClass const& cls,
                       std::vector<kcos::COSInterfacePtr> const& elements);

// Live kcos objects, references, values, iterators and host arrays at construction;
// unchanged() compares. Makes the test classes first, so they are not counted as leaks.
struct KcosLeakCheck {
    KcosLeakCheck();
    bool unchanged() const;

    std::size_t objects;
    std::size_t references;
    std::size_t values;
    std::size_t iterators;
    std::size_t arrays;
};

// Registers the kcos live counters with forEachAllocationFailure (host arrays are counted
// there already; once per program is enough, again is harmless) and makes the test classes.
void registerKcosLiveCounters();

// A test.kcos.Node whose Next refers to itself, and the cycle broken again when this ends.
struct KcosSelfReference {
    KcosSelfReference();
    ~KcosSelfReference();
    KcosSelfReference(KcosSelfReference const&) = delete;
    KcosSelfReference& operator=(KcosSelfReference const&) = delete;

    kcos::COSInterfacePtr object;
};

// A chain of length test.kcos.Node objects, node k's Value = k and Next = node k + 1 (the last
// has none). Built and destroyed without recursion, so a chain of a million nodes is fine.
struct KcosChain {
    explicit KcosChain(std::size_t length);

    kcos::COSInterfacePtr head; // node 0 (null for length 0)
};

} // namespace pxu::testing
