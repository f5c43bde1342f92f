// kcos classes and objects: is-a tests, packages, property visits and attributes, instance
// property iteration, value reads and the live counters.
#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/vx_testing.hpp"

#include "kcos/kcos.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kcos::COSInterfacePtr;
using kcos::COSNameID;
using kcos::COSValue;
using pxu::testing::hostErrorId;
using pxu::testing::KcosLeakCheck;
using pxu::testing::kcosTestClasses;
using pxu::testing::makeKcosObject;
using pxu::testing::setKcosValue;

// Gathers the names of the properties it visits.
class NameVisitor : public kcos::COSVisitor<kcos::COSInterface*> {
public:
    void visit(kcos::COSInterface* property) override {
        names.push_back(kcos::cosiToProp(property)->getName());
    }
    std::vector<std::string> names;
};

TEST(KcosClass, IsATestsFollowTheSuperclassChain) {
    auto const& c = kcosTestClasses();
    struct Case {
        kcos::COSClass const& cls;
        char const* name;
        bool isA;
    };
    Case const cases[] = {
        {c.gain, "test.kcos.Gain", true},
        {c.gain, "Plexa.KCOSValueBaseObject", true},
        {c.gain, "Plexa.UserData", false},
        {c.valueBase, "test.kcos.Gain", false}, // a base is not its subclass
        {c.record, "Plexa.UserData", true},
        {c.blockPathChild, "Plexa.BlockPath", true},
        {c.loose, "test.kcos.loose", false}, // case-sensitive
        {c.color, "test.kcos.Color", true},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.cls.getName().str() + " is a " + k.name);
        EXPECT_EQ(k.cls.isA(COSNameID(k.name)), k.isA);
    }
}

TEST(KcosClass, PackagesAndEnumerationFlags) {
    auto const& c = kcosTestClasses();
    struct Case {
        kcos::COSClass const& cls;
        char const* package; // null: none
        bool enumeration;
    };
    Case const cases[] = {
        {c.color, nullptr, true},
        {c.loose, nullptr, false},
        {c.valueBase, "Plexa", false},
        {c.targetConfig, "Plexa.SoftwareTarget", false},
        {c.caseTarget, "plexa.SoftwareTarget", false},
        {c.node, "Plexa.DistributedTarget", false},
        {c.signal, "Plexa.SimulationData", false},
        {c.widget, "test.kcos", false},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.cls.getName().str());
        EXPECT_EQ(k.cls.isEnumeration(), k.enumeration);
        if (k.package == nullptr) {
            EXPECT_EQ(k.cls.getPackage(), nullptr);
        } else {
            ASSERT_NE(k.cls.getPackage(), nullptr);
            EXPECT_EQ(k.cls.getPackage()->getName(), COSNameID(k.package));
            EXPECT_EQ(kcos::findPackage(COSNameID(k.package)), k.cls.getPackage());
        }
        EXPECT_EQ(kcos::findClass(k.cls.getName()), &k.cls);
    }
    EXPECT_EQ(kcos::findClass(COSNameID("test.kcos.Nothing")), nullptr);
    EXPECT_EQ(kcos::findPackage(COSNameID("test.kcos.Nothing")), nullptr);
}

TEST(KcosClass, VisitsClassPropertiesSuperclassFirstInDeclarationOrder) {
    auto const& c = kcosTestClasses();
    struct Case {
        kcos::COSClass const& cls;
        std::vector<std::string> names;
    };
    Case const cases[] = {
        {c.gain, {"Value", "Gain"}},
        {c.blockPathChild, {"Path"}},
        {c.color, {}},
        {c.signal,
         {"Gain", "Enabled", "Count", "Label", "Data", "Transient", "Dependent", "Hidden",
          "Constant", "NoAccess", "Protected"}},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.cls.getName().str());
        NameVisitor v;
        k.cls.visitProperties(v);
        EXPECT_EQ(v.names, k.names);
    }
}

TEST(KcosClass, PropertyAttributesAndTypes) {
    struct Case {
        char const* name;
        char const* type;
        bool transient, dependent, hidden, constant;
        int access;
    };
    Case const cases[] = {
        {"Gain", "double", false, false, false, false, 0},
        {"Enabled", "logical", false, false, false, false, 0},
        {"Count", "int32", false, false, false, false, 0},
        {"Label", "string", false, false, false, false, 0},
        {"Data", "any", false, false, false, false, 0},
        {"Transient", "double", true, false, false, false, 0},
        {"Dependent", "double", false, true, false, false, 0},
        {"Hidden", "double", false, false, true, false, 0},
        {"Constant", "double", false, false, false, true, 0},
        {"NoAccess", "double", false, false, false, false, kcos::COSAccessNone},
        {"Protected", "double", false, false, false, false, kcos::COSAccessProtected},
    };
    kcos::COSClass const& signal = kcosTestClasses().signal;
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        kcos::COSPropInfo const* p = signal.findProperty(COSNameID(k.name));
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->getName(), k.name);
        EXPECT_EQ(p->getDataType().getID(), COSNameID(k.type));
        EXPECT_EQ(p->isTransient(), k.transient);
        EXPECT_EQ(p->isDependent(), k.dependent);
        EXPECT_EQ(p->isHidden(), k.hidden);
        EXPECT_EQ(p->isConstant(), k.constant);
        EXPECT_EQ(p->getGetAccess(), k.access);
    }
    EXPECT_EQ(kcos::cosiToProp(static_cast<kcos::COSInterface*>(nullptr)), nullptr);
    COSInterfacePtr const object = makeKcosObject(signal);
    EXPECT_EQ(kcos::cosiToProp(object.get()), nullptr); // an instance is no property
}

TEST(KcosClass, DefinitionsAreChecked) {
    struct Case {
        char const* what;
        kcos::COSClassSpec spec;
    };
    kcos::COSPropSpec value;
    value.name = "Value";
    value.type = "double";
    std::vector<Case> cases(4);
    cases[0].what = "a name defined before";
    cases[0].spec.name = "test.kcos.Loose";
    cases[1].what = "an unknown superclass";
    cases[1].spec.name = "test.kcos.Orphan";
    cases[1].spec.superclass = "test.kcos.NoSuchBase";
    cases[2].what = "a property of the superclass again";
    cases[2].spec.name = "test.kcos.Repeat";
    cases[2].spec.superclass = "test.kcos.Loose";
    cases[2].spec.properties = {value};
    cases[3].what = "an enumeration without members";
    cases[3].spec.name = "test.kcos.NoMembers";
    cases[3].spec.enumeration = true;
    (void)kcosTestClasses();
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_THROW(kcos::defineClass(k.spec), std::invalid_argument);
        if (k.spec.name != "test.kcos.Loose") {
            EXPECT_EQ(kcos::findClass(COSNameID(k.spec.name)), nullptr);
        }
    }
}

TEST(KcosObject, ValuesAreHandedOutAndGivenBack) {
    KcosLeakCheck const leaks;
    {
        COSInterfacePtr const object = makeKcosObject(kcosTestClasses().signal);
        kcos::COSPropInfo const* gain = kcosTestClasses().signal.findProperty(COSNameID("Gain"));
        COSValue* before = gain->getValue(object.get());
        EXPECT_EQ(kcos::liveValueCount(), leaks.values + 1);
        EXPECT_EQ(before->kind(), COSValue::Kind::kDouble);
        EXPECT_EQ(before->number(), 1.5); // the default
        setKcosValue(object.get(), "Gain", COSValue::ofDouble(-3.0));
        COSValue* after = gain->getValue(object.get());
        EXPECT_EQ(before->number(), 1.5); // a value handed out keeps what it was
        EXPECT_EQ(after->number(), -3.0);
        gain->releaseValue(after);
        gain->releaseValue(before);
        gain->releaseValue(nullptr);
        EXPECT_EQ(kcos::liveValueCount(), leaks.values);

        // A property of another class, and a read that fails: nothing is handed out.
        kcos::COSPropInfo const* path = kcosTestClasses().blockPath.findProperty(COSNameID("Path"));
        EXPECT_EQ(hostErrorId([&] { path->getValue(object.get()); }), "korva:kcos:NoSuchProperty");
        EXPECT_EQ(hostErrorId([&] { path->setValue(object.get(), COSValue()); }),
                  "korva:kcos:NoSuchProperty");
        COSInterfacePtr const odd = makeKcosObject(kcosTestClasses().odd);
        kcos::COSPropInfo const* failing = kcosTestClasses().odd.findProperty(COSNameID("Failing"));
        EXPECT_EQ(hostErrorId([&] { failing->getValue(odd.get()); }), "test:kcos:ReadFailed");
        EXPECT_EQ(kcos::liveValueCount(), leaks.values);
        EXPECT_EQ(hostErrorId([&] { kcos::COSObject::create(kcosTestClasses().color); }),
                  "korva:kcos:BadConstructorArguments");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosObject, InstancePropertiesIterateInOrderAsASnapshot) {
    KcosLeakCheck const leaks;
    {
        COSInterfacePtr const object = makeKcosObject(kcosTestClasses().widget);
        auto* instance = static_cast<kcos::COSObject*>(object.get());
        {
            kcos::COSIterator none(object.get());
            EXPECT_FALSE(none.hasMoreElements());
            EXPECT_EQ(none.nextElement(), nullptr);
        }
        for (char const* name : {"Zeta", "Alpha", "Mid"}) {
            kcos::COSPropSpec spec;
            spec.name = name;
            spec.type = "string";
            spec.defaultValue = COSValue::ofText(name);
            instance->addInstanceProperty(spec);
        }
        kcos::COSPropSpec repeat;
        repeat.name = "Value"; // the class has it
        repeat.type = "double";
        EXPECT_EQ(hostErrorId([&] { instance->addInstanceProperty(repeat); }),
                  "korva:kcos:PropertyExists");

        kcos::COSIterator it(object.get());
        kcos::COSPropSpec late;
        late.name = "Late";
        late.type = "double";
        instance->addInstanceProperty(late); // not in the snapshot
        std::vector<std::string> names;
        while (it.hasMoreElements()) {
            COSInterfacePtr const p = it.nextElement();
            kcos::COSPropInfo const* info = kcos::cosiToProp(p.get());
            ASSERT_NE(info, nullptr);
            names.push_back(info->getName());
            COSValue* v = info->getValue(object.get());
            EXPECT_EQ(v->text(), info->getName());
            info->releaseValue(v);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha", "Mid"}));
        EXPECT_EQ(object->findMember(COSNameID("Mid")), instance->instanceProperties()[2]);
        EXPECT_EQ(object->findMember(COSNameID("Value")).get(),
                  kcosTestClasses().widget.findProperty(COSNameID("Value")));
        EXPECT_EQ(object->findMember(COSNameID("Nothing")), nullptr);

        // An iterator ended half-way gives back the references it still holds.
        kcos::COSIterator partial(object.get());
        (void)partial.nextElement();
        EXPECT_EQ(kcos::liveIteratorCount(), leaks.iterators + 2);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosObject, ReferencesAreCountedAndCyclesBreakByClearingValues) {
    KcosLeakCheck const leaks;
    {
        pxu::testing::KcosSelfReference self;
        EXPECT_EQ(self.object->referenceCount(), 2u); // ours and its own Next
        COSInterfacePtr copy = self.object;
        EXPECT_EQ(kcos::liveReferenceCount(), leaks.references + 3);
        copy.reset();
        EXPECT_EQ(self.object->referenceCount(), 2u);
        EXPECT_EQ(kcos::liveObjectCount(), leaks.objects + 1);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosObject, DeletedObjectsAreMarked) {
    KcosLeakCheck const leaks;
    {
        COSInterfacePtr const object = makeKcosObject(kcosTestClasses().loose);
        EXPECT_FALSE(object->isDeleted());
        object->markDeleted();
        EXPECT_TRUE(object->isDeleted());
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosObject, ADeepChainIsBuiltAndReleasedWithoutRecursion) {
    KcosLeakCheck const leaks;
    {
        // Deep enough that a recursive release would overflow the stack.
        constexpr std::size_t kLength = 300000;
        pxu::testing::KcosChain chain(kLength);
        EXPECT_EQ(kcos::liveObjectCount(), leaks.objects + kLength);
        // Walk it along Next.
        kcos::COSPropInfo const* next = kcosTestClasses().node.findProperty(COSNameID("Next"));
        COSInterfacePtr at = chain.head;
        std::size_t length = 0;
        while (at != nullptr) {
            ++length;
            COSValue* v = next->getValue(at.get());
            COSInterfacePtr following = v->objects().empty() ? nullptr : v->objects()[0];
            next->releaseValue(v);
            at = following;
        }
        EXPECT_EQ(length, kLength);
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Each thread has objects of its own, but the class-level properties and enumeration members
// they reach are shared definitions.
TEST(KcosObject, ThreadsWorkOnObjectsOfOneClassAtOnce) {
    KcosLeakCheck const leaks;
    auto const& c = kcosTestClasses();
    std::vector<std::thread> threads;
    std::vector<double> sums(4, 0.0);
    for (std::size_t t = 0; t < sums.size(); ++t) {
        threads.emplace_back([&c, &sums, t] {
            for (int i = 0; i < 200; ++i) {
                COSInterfacePtr const object = makeKcosObject(c.signal);
                setKcosValue(object.get(), "Gain", COSValue::ofDouble(i));
                NameVisitor visitor;
                c.signal.visitProperties(visitor);
                COSInterfacePtr const gain = object->findMember(COSNameID("Gain"));
                COSValue* v = kcos::cosiToProp(gain.get())->getValue(object.get());
                sums[t] += v->number();
                kcos::cosiToProp(gain.get())->releaseValue(v);
                COSInterfacePtr const red = c.color.member(0);
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    for (double sum : sums) {
        EXPECT_EQ(sum, 199.0 * 200.0 / 2.0);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosObject, AllocationFailuresLeaveNothingBehind) {
    pxu::testing::registerKcosLiveCounters();
    kcos::COSClass const& signal = kcosTestClasses().signal;
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxu::testing::withCxxFailures([&] {
                COSInterfacePtr const object = makeKcosObject(signal);
                auto* instance = static_cast<kcos::COSObject*>(object.get());
                kcos::COSPropSpec spec;
                spec.name = "Extra";
                spec.type = "double";
                instance->addInstanceProperty(spec);
                kcos::COSIterator it(object.get());
                COSInterfacePtr const p = it.nextElement();
                COSValue* v = kcos::cosiToProp(p.get())->getValue(object.get());
                kcos::cosiToProp(p.get())->releaseValue(v);
                setKcosValue(object.get(), "Label", COSValue::ofText(std::string(100, 'x')));
                COSValue* label = kcos::cosiToProp(object->findMember(COSNameID("Label")).get())
                                      ->getValue(object.get());
                kcos::cosiToProp(object->findMember(COSNameID("Label")).get())->releaseValue(label);
            });
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(fired, 0u);
}

} // namespace
