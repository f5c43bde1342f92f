// UDD object system under exhausted memory (host and C++ allocators): every operation that
// allocates throws std::bad_alloc and leaves nothing behind.
#include "support/fault_injection.hpp"
#include "support/udd_classes.hpp"
#include "udd/udd.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>

namespace {

using pxu::testing::buildUddChain;
using pxu::testing::buildUddSharedGraph;
using pxu::testing::buildUddTree;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::makeUddObject;
using pxu::testing::setUddObject;
using pxu::testing::setUddString;
using pxu::testing::setUddVector;
using pxu::testing::UddHandle;
using pxu::testing::uddTestClasses;
using pxu::testing::withCxxFailures;

UDDatabaseClient* internal() {
    return UDDatabaseClient::getInternalClient();
}

// Reads and releases every class property of object.
void readAll(UDInterface* object) {
    UDBreadthOnlyIterator it(object->getDatabaseClass()->getPropertyContainer(), false);
    while (it.hasMoreElements()) {
        auto* info = static_cast<UDPropInfo*>(it.nextElement()->getObject());
        UDErrorStatus status;
        void* v = object->getE(internal(), info, &status);
        object->release(internal(), info, v);
    }
}

TEST(UddFault, EveryAllocatingOperationThrowsAndLeavesNothing) {
    auto const& classes = uddTestClasses();
    UddHandle target = makeUddObject(classes.node);
    UddHandle full = makeUddObject(classes.scalars);
    setUddString(full.get(), "s", "text");
    UddHandle linked = makeUddObject(classes.node);
    setUddObject(linked.get(), "next", target.get());
    setUddVector(linked.get(), "children", {target.get(), nullptr, target.get()});
    struct Row {
        char const* what;
        std::function<void()> op;
    };
    Row const rows[] = {
        {"create an instance", [&] { UddHandle h = makeUddObject(classes.scalars); }},
        {"get a reference", [&] { UddHandle h(target->getReference()); }},
        {"copy", [&] { UddHandle h(full->copy(internal())); }},
        {"copy with references", [&] { UddHandle h(linked->copy(internal())); }},
        {"read every type",
         [&] {
             readAll(full.get());
             readAll(linked.get());
         }},
        {"write values",
         [&] {
             UddHandle h = makeUddObject(classes.node);
             setUddVector(h.get(), "children", {target.get(), target.get()});
             setUddObject(h.get(), "next", target.get());
         }},
        {"add an instance property",
         [&] {
             UddHandle h = makeUddObject(classes.node);
             h->addInstanceProperty(
                 std::make_unique<UDPropInfoTemplate>("extra", StringType::getType(), true));
             setUddString(h.get(), "extra", "value");
         }},
        {"convert to and from host arrays",
         [&] {
             UDDataType* vectorType = UDInterfaceVectorType::getType();
             UDPropInfo* children = linked->findProperty("children");
             UDErrorStatus status;
             void* v = linked->getE(internal(), children, &status);
             try {
                 matrix::unique_vxarray_ptr a(uddtConvertToKorva(vectorType, v));
                 vectorType->freeValue(uddtConvertFromKorva(vectorType, a.get()));
             } catch (...) {
                 linked->release(internal(), children, v);
                 throw;
             }
             linked->release(internal(), children, v);
         }},
        {"build an object with instance properties",
         [&] { UddHandle h = pxu::testing::makeUddObjectWithInstanceProperties(); }},
        {"build a tree", [&] { UddHandle h = buildUddTree(2, 2); }},
        {"build a chain", [&] { UddHandle h = buildUddChain(5); }},
        {"build a shared graph", [&] { UddHandle h = buildUddSharedGraph(2, 2); }},
        {"throw an exception",
         [&] {
             try {
                 throw new Exception("failure");
             } catch (Exception* e) {
                 delete e;
             }
         }},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.what);
        std::size_t const failing = forEachAllocationFailure([&] {
            try {
                withCxxFailures(row.op);
                EXPECT_FALSE(ut::fault::fired());
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
            }
        });
        EXPECT_GT(failing, 0u);
    }
}

} // namespace
