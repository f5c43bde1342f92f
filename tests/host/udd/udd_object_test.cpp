// UDD objects: the tree, handles and identity, classes and properties, reads and lifetime.
#include "pxsv/udd_services.hpp"
#include "support/udd_classes.hpp"
#include "udd/udd.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using pxu::testing::buildUddChain;
using pxu::testing::buildUddSharedGraph;
using pxu::testing::buildUddTree;
using pxu::testing::makeUddObject;
using pxu::testing::setUddDouble;
using pxu::testing::setUddObject;
using pxu::testing::setUddString;
using pxu::testing::setUddVector;
using pxu::testing::uddExceptionMessage;
using pxu::testing::UddGraph;
using pxu::testing::UddHandle;
using pxu::testing::UddLeakCheck;
using pxu::testing::uddTestClasses;
using pxu::testing::uddTreeValues;

UDDatabaseClient* internal() {
    return UDDatabaseClient::getInternalClient();
}

// The names of the property information below container, in iteration order.
std::vector<std::string> propertyNames(UDInterface* container) {
    std::vector<std::string> names;
    UDBreadthOnlyIterator it(container, false);
    while (it.hasMoreElements()) {
        names.emplace_back(static_cast<UDPropInfo*>(it.nextElement()->getObject())->getName());
    }
    return names;
}

double readDouble(UDInterface* object, char const* name) {
    UDPropInfo* info = object->findProperty(name);
    UDErrorStatus status;
    void* v = object->getE(internal(), info, &status);
    double const d = *static_cast<double*>(v);
    object->release(internal(), info, v);
    return d;
}

TEST(UddObject, ClassPropertiesComeInDeclarationOrderWithTheirInformation) {
    struct Row {
        char const* name;
        UDDataType* type;
        bool saved;
    };
    auto const& classes = uddTestClasses();
    Row const rows[] = {
        {"d", DoubleDataType::getType(), true},
        {"b", BooleanDataType::getType(), true},
        {"oo", OnOffBooleanType::getType(), true},
        {"i", IntDataType::getType(), true},
        {"e", &classes.color, true},
        {"s", StringType::getType(), true},
        {"sb", getPXSVBooleanType(), true},
        {"si", getPXSVIntType(), true},
        {"arr", UDArrayType::getType(), true},
        {"dHidden", DoubleDataType::getType(), false},
        {"sHidden", StringType::getType(), false},
    };
    UddHandle object = makeUddObject(classes.scalars);
    ASSERT_EQ(object->getDatabaseClass(), &classes.scalars);
    UDBreadthOnlyIterator it(classes.scalars.getPropertyContainer(), false);
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(it.hasMoreElements());
        UDInterface* child = it.nextElement();
        auto* info = dynamic_cast<UDPropInfo*>(child->getObject());
        ASSERT_NE(info, nullptr);
        EXPECT_STREQ(info->getName(), row.name);
        EXPECT_EQ(info->getDataType(object.get()), row.type);
        EXPECT_EQ(info->isSerializeAccess(), row.saved);
        EXPECT_EQ(object->findProperty(row.name), info);
        EXPECT_EQ(child->getUp(), classes.scalars.getPropertyContainer());
    }
    EXPECT_FALSE(it.hasMoreElements());
    EXPECT_EQ(it.nextElement(), nullptr);
    EXPECT_EQ(classes.scalars.getNumberOfProperties(), std::size(rows));
    EXPECT_EQ(object->getInstanceProperties(), nullptr);
    EXPECT_EQ(object->findProperty("missing"), nullptr);
}

TEST(UddObject, IteratorVisitsOneLevelAndTheNodeItselfOnRequest) {
    UddLeakCheck const leaks;
    {
        UddHandle root = buildUddTree(2, 2); // values 0; 1 (2, 3); 4 (5, 6)
        std::vector<double> level;
        UDBreadthOnlyIterator it(root.get(), true);
        while (it.hasMoreElements()) {
            level.push_back(readDouble(it.nextElement(), "value"));
        }
        EXPECT_EQ(level, (std::vector<double>{0, 1, 4}));
        UDBreadthOnlyIterator none(nullptr, true);
        EXPECT_FALSE(none.hasMoreElements());
        UDBreadthOnlyIterator leaf(root->getFirstDown()->getFirstDown(), false);
        EXPECT_FALSE(leaf.hasMoreElements());
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, TreeWalkFollowsFirstChildAndRightSibling) {
    UddLeakCheck const leaks;
    {
        UddHandle root = buildUddTree(3, 2);
        std::vector<double> expected;
        for (int i = 0; i < 13; ++i) {
            expected.push_back(i);
        }
        EXPECT_EQ(uddTreeValues(root.get()), expected);
        UDInterface* first = root->getFirstDown();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getUp()->getObject(), root->getObject());
        EXPECT_EQ(root->getUp(), nullptr);
        EXPECT_EQ(root->getRight(), nullptr);
        EXPECT_EQ(first->getRight()->getRight()->getRight(), nullptr);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, AddBelowRefusesWhatWouldBreakTheTree) {
    UddLeakCheck const leaks;
    {
        auto& node = uddTestClasses().node;
        UddHandle root = buildUddTree(1, 2); // root > child > grandchild
        UDInterface* child = root->getFirstDown();
        UDInterface* grandchild = child->getFirstDown();
        UddHandle loose = makeUddObject(node);
        struct Row {
            char const* what;
            UDInterface* object;
            UDInterface* parent;
            char const* message;
        };
        Row const rows[] = {
            {"already placed", child, loose.get(),
             "addBelow: the object is below another object already"},
            {"itself", loose.get(), loose.get(),
             "addBelow: an object cannot be placed below itself or its descendants"},
            {"own descendant", root.get(), grandchild,
             "addBelow: an object cannot be placed below itself or its descendants"},
            {"null parent", loose.get(), nullptr, "addBelow: the parent is null"},
            {"below a property container", loose.get(), node.getPropertyContainer(),
             "addBelow: the node is not an instance of a class"},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(uddExceptionMessage([&] { row.object->addBelow(row.parent); }), row.message);
        }
        EXPECT_EQ(uddTreeValues(root.get()), (std::vector<double>{0, 1, 2}));
        EXPECT_EQ(uddTreeValues(loose.get()), (std::vector<double>{0}));
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, HandlesShareTheIdentityAndTheLastOneDestroys) {
    UddLeakCheck const leaks;
    std::size_t const objects = udd::liveObjectCount();
    std::size_t const handles = udd::liveHandleCount();
    UddHandle a = makeUddObject(uddTestClasses().node);
    EXPECT_EQ(udd::liveObjectCount(), objects + 1);
    EXPECT_EQ(udd::liveHandleCount(), handles + 1);
    UddHandle b(a->getReference());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getObject(), b->getObject());
    EXPECT_EQ(a->getObject()->getInterface()->getObject(), a->getObject());
    EXPECT_EQ(udd::liveHandleCount(), handles + 2);
    a.reset();
    EXPECT_EQ(udd::liveObjectCount(), objects + 1);
    setUddDouble(b.get(), "value", 3.0);
    EXPECT_EQ(readDouble(b.get(), "value"), 3.0);
    b.reset();
    EXPECT_EQ(udd::liveObjectCount(), objects);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, ParentHoldsItsChildren) {
    UddLeakCheck const leaks;
    auto& node = uddTestClasses().node;
    {
        UddHandle parent = makeUddObject(node);
        UddHandle child = makeUddObject(node);
        setUddDouble(child.get(), "value", 7.0);
        child->addBelow(parent.get());
        UDObject* identity = child->getObject();
        child.reset(); // the parent holds it now
        ASSERT_NE(parent->getFirstDown(), nullptr);
        EXPECT_EQ(parent->getFirstDown()->getObject(), identity);
        EXPECT_EQ(readDouble(parent->getFirstDown(), "value"), 7.0);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, ReadFailuresAreCountedOrThrown) {
    UddLeakCheck const leaks;
    auto const& classes = uddTestClasses();
    UddHandle unreadable = makeUddObject(classes.unreadable);
    UddHandle throwing = makeUddObject(classes.throwing);
    UddHandle secret = makeUddObject(classes.privateProperties);
    struct Row {
        char const* what;
        UDInterface* object;
        char const* property;
        UDDatabaseClient* client;
        int errors;
        char const* message;
    };
    Row const rows[] = {
        {"readable", unreadable.get(), "before", internal(), 0, ""},
        {"reports an error", unreadable.get(), "unreadable", internal(), 1,
         pxu::testing::kUnreadableMessage},
        {"internal-only, internal client", secret.get(), "secret", internal(), 0, ""},
        {"internal-only, external client", secret.get(), "secret",
         UDDatabaseClient::getExternalClient(), 1, "The property cannot be read by this client."},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        UDPropInfo* info = row.object->findProperty(row.property);
        UDErrorStatus status;
        std::size_t const values = udd::liveValueCount();
        void* v = row.object->getE(row.client, info, &status);
        EXPECT_EQ(status.getNumberOfErrors(), row.errors);
        EXPECT_STREQ(status.getLastMessage(), row.message);
        if (row.errors == 0) {
            ASSERT_NE(v, nullptr);
            EXPECT_EQ(udd::liveValueCount(), values + 1);
            row.object->release(row.client, info, v);
        } else {
            EXPECT_EQ(v, nullptr);
        }
        EXPECT_EQ(udd::liveValueCount(), values);
    }
    UDErrorStatus status;
    EXPECT_EQ(uddExceptionMessage(
                  [&] { throwing->getE(internal(), throwing->findProperty("boom"), &status); }),
              pxu::testing::kThrowingMessage);
    EXPECT_EQ(status.getNumberOfErrors(), 0);
    unreadable.reset();
    throwing.reset();
    secret.reset();
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, MisusedReadsThrow) {
    UddLeakCheck const leaks;
    auto const& classes = uddTestClasses();
    UddHandle node = makeUddObject(classes.node);
    UddHandle scalars = makeUddObject(classes.scalars);
    UDPropInfo* foreign = scalars->findProperty("d");
    UDErrorStatus status;
    EXPECT_EQ(uddExceptionMessage([&] { node->getE(internal(), foreign, &status); }),
              "getE: \"d\" is not a property of an object of class \"Test.Node\"");
    EXPECT_EQ(uddExceptionMessage([&] { node->getE(nullptr, foreign, &status); }),
              "getE: the client, the property information and the error status must not be null");
    double const value = 1;
    EXPECT_EQ(uddExceptionMessage([&] { node->setE(internal(), foreign, &value); }),
              "setE: \"d\" is not a property of an object of class \"Test.Node\"");
    UDInterface* container = classes.node.getPropertyContainer();
    EXPECT_EQ(uddExceptionMessage([&] { container->getE(internal(), foreign, &status); }),
              "getE: the node is not an instance of a class");
    EXPECT_EQ(uddExceptionMessage([&] { container->copy(internal()); }),
              "copy: the node is not an instance of a class");
    node.reset();
    scalars.reset();
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, InstancePropertiesFollowTheClassOnes) {
    UddLeakCheck const leaks;
    {
        UddHandle object = makeUddObject(uddTestClasses().node);
        UDPropInfo* gain = object->addInstanceProperty(
            std::make_unique<UDPropInfoTemplate>("gain", DoubleDataType::getType(), true));
        UDPropInfo* label = object->addInstanceProperty(
            std::make_unique<UDPropInfoTemplate>("label", StringType::getType(), false));
        EXPECT_EQ(propertyNames(object->getInstanceProperties()),
                  (std::vector<std::string>{"gain", "label"}));
        EXPECT_EQ(object->findProperty("gain"), gain);
        EXPECT_EQ(object->findProperty("label"), label);
        EXPECT_EQ(readDouble(object.get(), "gain"), 0.0);
        setUddDouble(object.get(), "gain", 2.5);
        setUddString(object.get(), "label", "x");
        EXPECT_EQ(readDouble(object.get(), "gain"), 2.5);

        struct Row {
            char const* what;
            char const* name;
            UDDataType* type;
            char const* message;
        };
        Row const rows[] = {
            {"a class property's name", "value", DoubleDataType::getType(),
             "addInstanceProperty: a property named \"value\" exists already"},
            {"an instance property's name", "gain", DoubleDataType::getType(),
             "addInstanceProperty: a property named \"gain\" exists already"},
            {"no name", "", DoubleDataType::getType(),
             "addInstanceProperty: the property needs a name and a data type"},
            {"no type", "free", nullptr,
             "addInstanceProperty: the property needs a name and a data type"},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(uddExceptionMessage([&] {
                          object->addInstanceProperty(
                              std::make_unique<UDPropInfoTemplate>(row.name, row.type, true));
                      }),
                      row.message);
        }
        EXPECT_EQ(propertyNames(object->getInstanceProperties()),
                  (std::vector<std::string>{"gain", "label"}));
        UddHandle other = makeUddObject(uddTestClasses().node);
        EXPECT_EQ(other->getInstanceProperties(), nullptr);
        EXPECT_EQ(other->findProperty("gain"), nullptr);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, ClassesRefuseNewPropertiesOnceTheyHaveInstances) {
    UddLeakCheck const leaks;
    {
        UDDatabaseClass cls("Test.Late");
        cls.addProperty(std::make_unique<UDPropInfoTemplate>("a", DoubleDataType::getType(), true));
        EXPECT_EQ(uddExceptionMessage([&] {
                      cls.addProperty(std::make_unique<UDPropInfoTemplate>(
                          "a", DoubleDataType::getType(), true));
                  }),
                  "addProperty: a property named \"a\" exists already");
        UddHandle object = makeUddObject(cls);
        EXPECT_EQ(uddExceptionMessage([&] {
                      cls.addProperty(std::make_unique<UDPropInfoTemplate>(
                          "b", DoubleDataType::getType(), true));
                  }),
                  "addProperty: class \"Test.Late\" has instances already");
        EXPECT_EQ(propertyNames(cls.getPropertyContainer()), (std::vector<std::string>{"a"}));
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, CopyTakesClassValuesAsTheClientReadsThem) {
    UddLeakCheck const leaks;
    auto const& classes = uddTestClasses();
    {
        UddHandle source = makeUddObject(classes.privateProperties);
        setUddDouble(source.get(), "open", 1.5);
        setUddDouble(source.get(), "secret", 2.5);
        struct Row {
            char const* what;
            UDDatabaseClient* client;
            double secret;
        };
        Row const rows[] = {
            {"internal client", internal(), 2.5},
            {"external client", UDDatabaseClient::getExternalClient(), 0.0},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.what);
            UddHandle copy(source->copy(row.client));
            EXPECT_NE(copy->getObject(), source->getObject());
            EXPECT_EQ(copy->getDatabaseClass(), &classes.privateProperties);
            EXPECT_EQ(readDouble(copy.get(), "open"), 1.5);
            EXPECT_EQ(readDouble(copy.get(), "secret"), row.secret);
        }

        UddHandle parent = buildUddTree(2, 1);
        parent->addInstanceProperty(
            std::make_unique<UDPropInfoTemplate>("extra", DoubleDataType::getType(), true));
        UddHandle copy(parent->copy(internal()));
        EXPECT_EQ(copy->getFirstDown(), nullptr);
        EXPECT_EQ(copy->getInstanceProperties(), nullptr);

        UddHandle unreadable = makeUddObject(classes.unreadable);
        UddHandle unreadableCopy(unreadable->copy(internal()));
        EXPECT_EQ(readDouble(unreadableCopy.get(), "after"), 0.0);
        UddHandle throwing = makeUddObject(classes.throwing);
        EXPECT_EQ(uddExceptionMessage([&] { throwing->copy(internal()); }),
                  pxu::testing::kThrowingMessage);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, ObjectValuesHoldTheirObjects) {
    UddLeakCheck const leaks;
    auto& node = uddTestClasses().node;
    {
        UddHandle holder = makeUddObject(node);
        UddHandle held = makeUddObject(node);
        UDObject* identity = held->getObject();
        setUddObject(holder.get(), "next", held.get());
        setUddVector(holder.get(), "children", {held.get(), nullptr, held.get()});
        held.reset(); // the values keep it alive

        UDPropInfo* next = holder->findProperty("next");
        UDErrorStatus status;
        void* v = holder->getE(internal(), next, &status);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(static_cast<UDInterface*>(v)->getObject(), identity);
        holder->release(internal(), next, v);

        UDPropInfo* children = holder->findProperty("children");
        v = holder->getE(internal(), children, &status);
        auto* vector = static_cast<Vector*>(v);
        ASSERT_EQ(vector->getSize(), 3);
        EXPECT_EQ(vector->get(0)->getObject(), identity);
        EXPECT_EQ(vector->get(1), nullptr);
        EXPECT_EQ(vector->get(2)->getObject(), identity);
        holder->release(internal(), children, v);
        EXPECT_EQ(status.getNumberOfErrors(), 0);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, SelfReferenceIsReadBackAndBrokenByTheGraph) {
    UddLeakCheck const leaks;
    {
        UddGraph graph;
        UDInterface* self = graph.add(uddTestClasses().node);
        setUddObject(self, "next", self);
        setUddVector(self, "children", {self});
        setUddObject(self, "peer", self);
        UDPropInfo* next = self->findProperty("next");
        UDErrorStatus status;
        void* v = self->getE(internal(), next, &status);
        EXPECT_EQ(static_cast<UDInterface*>(v)->getObject(), self->getObject());
        self->release(internal(), next, v);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, LongChainsAndDeepTreesAreBuiltAndDestroyedWithoutRecursion) {
    UddLeakCheck const leaks;
    std::size_t const objects = udd::liveObjectCount();
    {
        UddHandle head = buildUddChain(1000000);
        EXPECT_EQ(udd::liveObjectCount(), objects + 1000000);
        EXPECT_EQ(readDouble(head.get(), "value"), 0.0);
    }
    EXPECT_EQ(udd::liveObjectCount(), objects);
    {
        UddHandle root = buildUddTree(1, 200000);
        EXPECT_EQ(udd::liveObjectCount(), objects + 200001);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddObject, SharedGraphHoldsEachObjectOnce) {
    UddLeakCheck const leaks;
    std::size_t const objects = udd::liveObjectCount();
    {
        UddHandle root = buildUddSharedGraph(4, 10); // 4^10 paths, 41 objects
        EXPECT_EQ(udd::liveObjectCount(), objects + 41);
    }
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
