// Test support for the UDD object system.
#include "udd_classes.hpp"

#include "pxsv/udd_services.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx_array.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace pxu::testing {

TestDataPropInfo::TestDataPropInfo(char const* name, UDDataType* type, bool serializeAccess,
                                   int setting) {
    setName(name);
    setDataType(type);
    setSerializeAccess(serializeAccess);
    if (setting != 0) {
        setUsedInFunctionalChecksum(setting == 2);
    }
}

namespace {

using Property = std::unique_ptr<UDPropInfo>;

Property prop(char const* name, UDDataType* type, bool saved) {
    return std::make_unique<UDPropInfoTemplate>(name, type, saved);
}

UDDatabaseClass& defineClass(char const* name, std::vector<Property> properties) {
    auto* cls = new UDDatabaseClass(name); // lives for the process
    for (Property& p : properties) {
        cls->addProperty(std::move(p));
    }
    return *cls;
}

UddTestClasses const* makeClasses() {
    auto* color = new UDEnumType("Test.Color", {{"red", 1}, {"green", 2}, {"blue", -3}});
    std::vector<Property> scalars;
    scalars.push_back(prop("d", DoubleDataType::getType(), true));
    scalars.push_back(prop("b", BooleanDataType::getType(), true));
    scalars.push_back(prop("oo", OnOffBooleanType::getType(), true));
    scalars.push_back(prop("i", IntDataType::getType(), true));
    scalars.push_back(prop("e", color, true));
    scalars.push_back(prop("s", StringType::getType(), true));
    scalars.push_back(prop("sb", getPXSVBooleanType(), true));
    scalars.push_back(prop("si", getPXSVIntType(), true));
    scalars.push_back(prop("arr", UDArrayType::getType(), true));
    scalars.push_back(prop("dHidden", DoubleDataType::getType(), false));
    scalars.push_back(prop("sHidden", StringType::getType(), false));

    std::vector<Property> node;
    node.push_back(prop("value", DoubleDataType::getType(), true));
    node.push_back(prop("next", UDInterfaceType::getType(), true));
    node.push_back(prop("children", UDInterfaceVectorType::getType(), true));
    node.push_back(prop("peer", UDInterfaceType::getType(), false));

    std::vector<Property> functional;
    for (int setting = 0; setting <= 2; ++setting) {
        std::string const name = "f" + std::to_string(setting);
        functional.push_back(std::make_unique<TestDataPropInfo>(
            name.c_str(), DoubleDataType::getType(), true, setting));
        functional.push_back(std::make_unique<TestDataPropInfo>(
            (name + "n").c_str(), DoubleDataType::getType(), false, setting));
    }

    std::vector<Property> unreadable;
    unreadable.push_back(prop("before", DoubleDataType::getType(), true));
    unreadable.push_back(prop("unreadable", DoubleDataType::getType(), true));
    unreadable.back()->setReadFailure(udd::ReadFailure::reportsError, kUnreadableMessage);
    unreadable.push_back(prop("after", DoubleDataType::getType(), true));

    std::vector<Property> throwing;
    throwing.push_back(prop("before", DoubleDataType::getType(), true));
    throwing.push_back(prop("boom", DoubleDataType::getType(), true));
    throwing.back()->setReadFailure(udd::ReadFailure::throwsException, kThrowingMessage);

    std::vector<Property> privateProperties;
    privateProperties.push_back(prop("open", DoubleDataType::getType(), true));
    privateProperties.push_back(prop("secret", DoubleDataType::getType(), true));
    privateProperties.back()->setInternalOnly(true);

    return new UddTestClasses{defineClass("Test.Scalars", std::move(scalars)),
                              defineClass("Test.Node", std::move(node)),
                              defineClass("Test.Functional", std::move(functional)),
                              defineClass("Test.Unreadable", std::move(unreadable)),
                              defineClass("Test.Throwing", std::move(throwing)),
                              defineClass("Test.Private", std::move(privateProperties)),
                              *color};
}

UDPropInfo* requireProperty(UDInterface* object, char const* name) {
    UDPropInfo* info = object->findProperty(name);
    if (info == nullptr) {
        throw std::invalid_argument(std::string("no UDD property ") + name);
    }
    return info;
}

// Clears every object-valued property of object (class and instance properties).
void clearReferences(UDInterface* object) {
    UDDatabaseClient* client = UDDatabaseClient::getInternalClient();
    for (UDInterface* container :
         {object->getDatabaseClass()->getPropertyContainer(), object->getInstanceProperties()}) {
        UDBreadthOnlyIterator it(container, false);
        while (it.hasMoreElements()) {
            auto* info = static_cast<UDPropInfo*>(it.nextElement()->getObject());
            UDDataType* type = info->getDataType(object);
            if (dynamic_cast<UDInterfaceType*>(type) != nullptr ||
                dynamic_cast<UDInterfaceVectorType*>(type) != nullptr) {
                object->setE(client, info, nullptr);
            }
        }
    }
}

} // namespace

UddTestClasses const& uddTestClasses() {
    static UddTestClasses const* classes = makeClasses();
    return *classes;
}

UddHandle makeUddObject(UDDatabaseClass& cls) {
    return UddHandle(cls.createInstance());
}

UddHandle makeUddObjectWithInstanceProperties() {
    UddHandle object = makeUddObject(uddTestClasses().node);
    UDInterface* o = object.get();
    o->addInstanceProperty(prop("gain", DoubleDataType::getType(), true));
    o->addInstanceProperty(prop("label", StringType::getType(), true));
    o->addInstanceProperty(prop("scratch", DoubleDataType::getType(), false));
    o->addInstanceProperty(
        std::make_unique<TestDataPropInfo>("tuned", DoubleDataType::getType(), false, 2));
    setUddDouble(o, "value", 1);
    setUddDouble(o, "gain", 2.5);
    setUddString(o, "label", "instance");
    setUddDouble(o, "scratch", 9);
    setUddDouble(o, "tuned", 4);
    return object;
}

void setUddValue(UDInterface* object, char const* name, void const* value) {
    object->setE(UDDatabaseClient::getInternalClient(), requireProperty(object, name), value);
}

void setUddDouble(UDInterface* object, char const* name, double value) {
    setUddValue(object, name, &value);
}

void setUddByte(UDInterface* object, char const* name, unsigned char value) {
    setUddValue(object, name, &value);
}

void setUddInt(UDInterface* object, char const* name, std::int32_t value) {
    setUddValue(object, name, &value);
}

void setUddString(UDInterface* object, char const* name, char const* value) {
    setUddValue(object, name, value);
}

void setUddObject(UDInterface* object, char const* name, UDInterface* value) {
    setUddValue(object, name, value);
}

void setUddVector(UDInterface* object, char const* name, std::vector<UDInterface*> const& entries) {
    Vector v; // the value is copied: the entries stay the caller's
    v.setSize(static_cast<int>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        v.set(static_cast<int>(i), entries[i]);
    }
    setUddValue(object, name, &v);
}

UddGraph::~UddGraph() {
    for (UddHandle const& object : objects_) {
        clearReferences(object.get());
    }
}

UDInterface* UddGraph::add(UDDatabaseClass& cls) {
    objects_.push_back(makeUddObject(cls));
    return objects_.back().get();
}

UddHandle buildUddChain(std::size_t n) {
    UDDatabaseClass& node = uddTestClasses().node;
    UddHandle next;
    for (std::size_t i = n; i-- > 0;) {
        UddHandle object = makeUddObject(node);
        setUddDouble(object.get(), "value", static_cast<double>(i));
        setUddObject(object.get(), "next", next.get());
        next = std::move(object); // the previous head is now held by this object only
    }
    return next;
}

UddHandle buildUddSharedGraph(std::size_t width, std::size_t depth) {
    UDDatabaseClass& node = uddTestClasses().node;
    std::vector<UddHandle> below; // the layer under construction's successors
    for (std::size_t layer = depth; layer >= 1; --layer) {
        std::vector<UddHandle> current;
        std::vector<UDInterface*> entries;
        for (UddHandle const& h : below) {
            entries.push_back(h.get());
        }
        for (std::size_t i = 0; i < width; ++i) {
            UddHandle object = makeUddObject(node);
            setUddDouble(object.get(), "value", static_cast<double>(layer * 1000 + i));
            setUddVector(object.get(), "children", entries);
            current.push_back(std::move(object));
        }
        below = std::move(current);
    }
    UddHandle root = makeUddObject(node);
    std::vector<UDInterface*> entries;
    for (UddHandle const& h : below) {
        entries.push_back(h.get());
    }
    setUddVector(root.get(), "children", entries);
    return root;
}

UddHandle buildUddTree(std::size_t fanout, std::size_t depth) {
    UDDatabaseClass& node = uddTestClasses().node;
    struct Frame {
        UddHandle object;
        std::size_t level;
        std::size_t childrenMade;
    };
    double number = 0;
    std::vector<Frame> stack;
    stack.push_back({makeUddObject(node), 0, 0});
    setUddDouble(stack.back().object.get(), "value", number++);
    // Children are made in pre-order and put below their parent once their own subtree is
    // complete (the parent is then still a root, so each addBelow is cheap).
    while (true) {
        Frame& top = stack.back();
        if (top.level < depth && top.childrenMade < fanout) {
            ++top.childrenMade;
            std::size_t const level = top.level + 1;
            stack.push_back({makeUddObject(node), level, 0});
            setUddDouble(stack.back().object.get(), "value", number++);
            continue;
        }
        if (stack.size() == 1) {
            return std::move(top.object);
        }
        UddHandle done = std::move(top.object);
        stack.pop_back();
        done->addBelow(stack.back().object.get());
    }
}

std::vector<double> uddTreeValues(UDInterface* object) {
    std::vector<double> values;
    UDDatabaseClient* client = UDDatabaseClient::getInternalClient();
    std::vector<UDInterface*> stack{object};
    while (!stack.empty()) {
        UDInterface* o = stack.back();
        stack.pop_back();
        UDPropInfo* info = requireProperty(o, "value");
        UDErrorStatus status;
        void* v = o->getE(client, info, &status);
        values.push_back(*static_cast<double*>(v));
        o->release(client, info, v);
        std::vector<UDInterface*> children;
        for (UDInterface* c = o->getFirstDown(); c != nullptr; c = c->getRight()) {
            children.push_back(c);
        }
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return values;
}

UddLeakCheck::UddLeakCheck()
    : objects((uddTestClasses(), udd::liveObjectCount())), handles(udd::liveHandleCount()),
      values(udd::liveValueCount()), vectors(udd::liveVectorCount()),
      exceptions(udd::liveExceptionCount()), arrays(vx::liveArrayCount()),
      allocations(ut::fault::liveAllocations()) {}

bool UddLeakCheck::unchanged() const {
    return objects == udd::liveObjectCount() && handles == udd::liveHandleCount() &&
           values == udd::liveValueCount() && vectors == udd::liveVectorCount() &&
           exceptions == udd::liveExceptionCount() && arrays == vx::liveArrayCount() &&
           allocations == ut::fault::liveAllocations();
}

} // namespace pxu::testing
