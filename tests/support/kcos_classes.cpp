// Test support for the kcos class system.
#include "support/kcos_classes.hpp"

#include "support/fault_injection.hpp"

#include "pxsv/diagnostic.hpp"

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace pxu::testing {

namespace {

using kcos::COSClassSpec;
using kcos::COSPropSpec;
using kcos::COSValue;

COSPropSpec prop(char const* name, char const* type, COSValue value = COSValue()) {
    COSPropSpec p;
    p.name = name;
    p.type = type;
    p.defaultValue = std::move(value);
    return p;
}

COSPropSpec valueProp() {
    return prop("Value", "double", COSValue::ofDouble(0.0));
}

kcos::COSClass const& define(char const* name, char const* package, char const* superclass,
                             std::vector<COSPropSpec> props,
                             std::vector<kcos::COSMethodSpec> methods = {}) {
    COSClassSpec spec;
    spec.name = name;
    spec.package = package;
    spec.superclass = superclass;
    spec.properties = std::move(props);
    spec.methods = std::move(methods);
    return kcos::defineClass(spec);
}

kcos::COSClass const& defineColor() {
    COSClassSpec spec;
    spec.name = "test.kcos.Color";
    spec.enumeration = true;
    spec.enumerationMembers = {"Red", "Green", "Blue"};
    return kcos::defineClass(spec);
}

// The conversion of test.kcos.NoArray: a value that no host array stands for.
class NoArrayConversion : public kcos::COSConversion {
public:
    vxArray* convert(COSValue const&) const override { return nullptr; }
    COSValue toValue(vxArray const* a) const override { return COSValue::ofArray(a); }
};

// A method name(o, v) that sets property of o to v and returns o.
kcos::COSMethodSpec setter(char const* name, char const* property) {
    kcos::COSMethodSpec method;
    method.name = name;
    method.body = [property](int, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
        if (nrhs != 2) {
            pxsvThrowIExceptionFromDiagnostic(
                pxsvCreateDiagnosticFromIdAndMsg("test:kcos:Arguments", "setter(o, v)"), nullptr);
        }
        vxArray* out = vxCreateSharedDataCopy(prhs[0]);
        if (out == nullptr) {
            throw std::bad_alloc();
        }
        plhs[0] = out; // the dispatcher destroys it when the set throws
        vxSetPropertyShared(out, 0, property, prhs[1]);
    };
    return method;
}

std::vector<kcos::COSMethodSpec> gainMethods() {
    kcos::COSMethodSpec const setGain = setter("setGain", "Gain");
    kcos::COSMethodSpec failGain;
    failGain.name = "failGain";
    failGain.body = [](int, vxArray*[], int, vxArray const* const[]) {
        pxsvThrowIExceptionFromDiagnostic(
            pxsvCreateDiagnosticFromIdAndMsg("test:kcos:MethodFailed", "failGain always fails"),
            nullptr);
    };
    return {setGain, failGain};
}

std::vector<COSPropSpec> signalProps() {
    std::vector<COSPropSpec> props = {
        prop("Gain", "double", COSValue::ofDouble(1.5)),
        prop("Enabled", "logical", COSValue::ofLogical(true)),
        prop("Count", "int32", COSValue::ofInt32(7)),
        prop("Label", "string", COSValue::ofText("signal")),
        prop("Data", "any"),
    };
    for (char const* name : {"Transient", "Dependent", "Hidden", "Constant", "NoAccess"}) {
        props.push_back(prop(name, "double", COSValue::ofDouble(9.0)));
    }
    props[5].transient = true;
    props[6].dependent = true;
    props[7].hidden = true;
    props[8].constant = true;
    props[9].getAccess = kcos::COSAccessNone;
    COSPropSpec protectedProp = prop("Protected", "double", COSValue::ofDouble(4.0));
    protectedProp.getAccess = kcos::COSAccessProtected;
    props.push_back(protectedProp);
    return props;
}

std::vector<COSPropSpec> oddProps() {
    COSPropSpec failing = prop("Failing", "double", COSValue::ofDouble(0.0));
    failing.getter = [](kcos::COSInterface const&) -> COSValue {
        pxsvThrowIExceptionFromDiagnostic(
            pxsvCreateDiagnosticFromIdAndMsg("test:kcos:ReadFailed", "the read failed"), nullptr);
        return COSValue();
    };
    return {prop("NoArray", "test.kcos.NoArray", COSValue::ofDouble(1.0)),
            prop("Unconvertible", "test.kcos.Unconvertible", COSValue::ofDouble(1.0)), failing};
}

KcosTestClasses const* makeClasses() {
    kcos::COSTypeRepository::getRepository().registerConversion(
        kcos::anyTypeName(), kcos::COSNameID("test.kcos.NoArray"),
        std::make_unique<NoArrayConversion>());
    kcos::COSClass const& valueBase =
        define("Plexa.KCOSValueBaseObject", "Plexa", "", {valueProp()});
    kcos::COSClass const& userData = define("Plexa.UserData", "Plexa", "", {valueProp()});
    kcos::COSClass const& blockPath = define(
        "Plexa.BlockPath", "Plexa", "", {prop("Path", "string", COSValue::ofText("model/sub"))});
    return new KcosTestClasses{
        defineColor(),
        define("test.kcos.Loose", "", "", {valueProp()}),
        valueBase,
        define("test.kcos.Gain", "test.kcos", "Plexa.KCOSValueBaseObject",
               {prop("Gain", "double", COSValue::ofDouble(2.5))}, gainMethods()),
        userData,
        define("test.kcos.Record", "test.kcos", "Plexa.UserData",
               {prop("Label", "string", COSValue::ofText("label"))}, {setter("setLabel", "Label")}),
        blockPath,
        define("test.kcos.BlockPathChild", "Plexa", "Plexa.BlockPath", {}),
        define("test.kcos.TargetConfig", "Plexa.SoftwareTarget", "", {valueProp()}),
        define("test.kcos.CaseTarget", "plexa.SoftwareTarget", "", {valueProp()}),
        define("test.kcos.Node", "Plexa.DistributedTarget", "",
               {valueProp(), prop("Next", "test.kcos.Node")}),
        define("test.kcos.Signal", "Plexa.SimulationData", "", signalProps()),
        define("test.kcos.Odd", "Plexa.SimulationData", "", oddProps()),
        define("test.kcos.Widget", "test.kcos", "", {valueProp()}),
        define("test.kcos.Imported", "Plexa", "", {prop("ImportedClassObject_", "any")}),
    };
}

} // namespace

KcosTestClasses const& kcosTestClasses() {
    static KcosTestClasses const* const classes = makeClasses(); // never destroyed
    return *classes;
}

kcos::COSInterfacePtr makeKcosObject(kcos::COSClass const& cls) {
    return kcos::COSObject::create(cls);
}

void setKcosValue(kcos::COSInterface* object, char const* name, kcos::COSValue value) {
    kcos::COSInterfacePtr const member = object->findMember(kcos::COSNameID(name));
    kcos::COSPropInfo const* info = kcos::cosiToProp(member.get());
    if (info == nullptr) {
        pxsvThrowIExceptionFromDiagnostic(
            pxsvCreateDiagnosticFromIdAndMsg("test:kcos:NoSuchProperty", name), nullptr);
    }
    info->setValue(object, std::move(value));
}

vxArray* makeKcosArray(kcos::COSClass const& cls,
                       std::vector<kcos::COSInterfacePtr> const& elements) {
    matrix::unique_vxarray_ptr a(omCreateKCOSMatrix(1, elements.size(), cls.getName()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        omSetArrayElement(a.get(), i, elements[i]);
    }
    return a.release();
}

KcosLeakCheck::KcosLeakCheck()
    : objects((kcosTestClasses(), kcos::liveObjectCount())), references(kcos::liveReferenceCount()),
      values(kcos::liveValueCount()), iterators(kcos::liveIteratorCount()),
      arrays(vx::liveArrayCount()) {}

bool KcosLeakCheck::unchanged() const {
    return objects == kcos::liveObjectCount() && references == kcos::liveReferenceCount() &&
           values == kcos::liveValueCount() && iterators == kcos::liveIteratorCount() &&
           arrays == vx::liveArrayCount();
}

void registerKcosLiveCounters() {
    (void)kcosTestClasses();
    registerLiveCounter("kcos objects", [] { return kcos::liveObjectCount(); });
    registerLiveCounter("kcos references", [] { return kcos::liveReferenceCount(); });
    registerLiveCounter("kcos values", [] { return kcos::liveValueCount(); });
    registerLiveCounter("kcos iterators", [] { return kcos::liveIteratorCount(); });
}

KcosSelfReference::KcosSelfReference() : object(makeKcosObject(kcosTestClasses().node)) {
    setKcosValue(object.get(), "Next", kcos::COSValue::ofObjects({object}));
}

KcosSelfReference::~KcosSelfReference() {
    static_cast<kcos::COSObject*>(object.get())->clearValues();
}

KcosChain::KcosChain(std::size_t length) {
    kcos::COSClass const& node = kcosTestClasses().node;
    for (std::size_t k = length; k-- > 0;) {
        kcos::COSInterfacePtr n = makeKcosObject(node);
        setKcosValue(n.get(), "Value", kcos::COSValue::ofDouble(static_cast<double>(k)));
        if (head != nullptr) {
            setKcosValue(n.get(), "Next", kcos::COSValue::ofObjects({head}));
        }
        head = std::move(n);
    }
}

} // namespace pxu::testing
