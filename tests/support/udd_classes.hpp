// Test support for the UDD object system: the shared test classes, value setters, graph and
// chain builders, and leak snapshots.
#pragma once

#include "px_utility/core_util/px_data_prop_info.hpp"
#include "udd/udd.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pxu::testing {

// A counted UDD handle owned by a test (deleting it releases the handle).
using UddHandle = std::unique_ptr<UDInterface>;

// Plexa property information with a chosen functional-checksum setting (0, 1 or 2).
class TestDataPropInfo : public PxDataPropInfo {
public:
    TestDataPropInfo(char const* name, UDDataType* type, bool serializeAccess, int setting);
};

// The classes every UDD test shares, defined once per process (first call of uddTestClasses).
// Properties in declaration order, "name type saved?":
//
//   Test.Scalars     d double yes, b bool yes, oo on/off yes, i int yes, e Test.Color yes,
//                    s string yes, sb svBoolean yes, si svInt32 yes, arr array yes,
//                    dHidden double no, sHidden string no
//   Test.Node        value double yes, next handle yes, children handle vector yes,
//                    peer handle no
//   Test.Functional  PxDataPropInfo doubles, (setting, saved): f0 (0, yes), f0n (0, no),
//                    f1 (1, yes), f1n (1, no), f2 (2, yes), f2n (2, no)
//   Test.Unreadable  before double yes, unreadable double yes (its read reports an error,
//                    message kUnreadableMessage), after double yes
//   Test.Throwing    before double yes, boom double yes (its read throws an Exception with
//                    message kThrowingMessage)
//   Test.Private     open double yes, secret double yes (internal-only: the external client
//                    cannot read it)
//
// Test.Color is an enumeration: red 1, green 2, blue -3 (default red). Every class property
// starts at its type's default (0, false, off, red, no string, no object, no vector, no array).
struct UddTestClasses {
    UDDatabaseClass& scalars;
    UDDatabaseClass& node;
    UDDatabaseClass& functional;
    UDDatabaseClass& unreadable;
    UDDatabaseClass& throwing;
    UDDatabaseClass& privateProperties;
    UDEnumType& color;
};
UddTestClasses const& uddTestClasses();

inline constexpr char const* kUnreadableMessage = "Test.Unreadable: the value is unavailable.";
inline constexpr char const* kThrowingMessage = "Test.Throwing: reading boom failed.";

// The message of the Exception that op throws (deleted here), or "(nothing thrown)".
template <class Op> std::string uddExceptionMessage(Op&& op) {
    try {
        std::forward<Op>(op)();
    } catch (Exception* e) {
        std::string message = e->getMessage();
        delete e;
        return message;
    }
    return "(nothing thrown)";
}

// A new instance of cls (its only counted handle).
UddHandle makeUddObject(UDDatabaseClass& cls);
// A new Test.Node object ("value" 1) with instance properties after its class ones, in order:
// "gain" double saved 2.5, "label" string saved "instance", "scratch" double not saved 9,
// "tuned" PxDataPropInfo double with setting 2, not saved, 4. Its only counted handle.
UddHandle makeUddObjectWithInstanceProperties();

// Sets property name (class or instance) of object through the internal client; value points at
// the property type's value (udd_types.hpp). The typed forms pass the right pointer.
void setUddValue(UDInterface* object, char const* name, void const* value);
void setUddDouble(UDInterface* object, char const* name, double value);
void setUddByte(UDInterface* object, char const* name, unsigned char value);
void setUddInt(UDInterface* object, char const* name, std::int32_t value);
void setUddString(UDInterface* object, char const* name, char const* value);
void setUddObject(UDInterface* object, char const* name, UDInterface* value);
// A vector value holding handles of entries in order (null entries stay null).
void setUddVector(UDInterface* object, char const* name, std::vector<UDInterface*> const& entries);

// Objects that may refer to each other in cycles (an object referring to itself included).
// Holds a handle of every object it made; on destruction it first clears every object-valued
// property of them (breaking the cycles), then releases the handles.
class UddGraph {
public:
    UddGraph() = default;
    UddGraph(UddGraph const&) = delete;
    UddGraph& operator=(UddGraph const&) = delete;
    ~UddGraph();

    // A new object of cls, kept by the graph (valid while the graph lives).
    UDInterface* add(UDDatabaseClass& cls);

private:
    std::vector<UddHandle> objects_;
};

// A chain of n Test.Node objects, each one's "next" referring to the following one and "value"
// holding its position (0, 1, ...). Returns the head's only handle: deleting it destroys the
// whole chain. Built and destroyed without recursion (any n >= 1).
UddHandle buildUddChain(std::size_t n);

// A layered graph of Test.Node objects where many paths reach the same objects: a root whose
// "children" vector holds the width objects of layer 1; every object of layer k (1 <= k <
// depth) holds all width objects of layer k + 1 in its "children". depth x width + 1 objects,
// width^depth paths from the root to the last layer. "value" holds layer * 1000 + position.
// Returns the root's only handle.
UddHandle buildUddSharedGraph(std::size_t width, std::size_t depth);

// A tree of Test.Node objects below each other (addBelow): every object has fanout children,
// depth levels below the root; "value" numbers the objects in pre-order from 0. Returns the
// root's only handle.
UddHandle buildUddTree(std::size_t fanout, std::size_t depth);

// The values of object's objects in tree pre-order (object first, then each child's subtree).
std::vector<double> uddTreeValues(UDInterface* object);

// Live UDD objects, handles, values, vectors and exceptions, host arrays and host allocations
// at construction; unchanged() compares. Makes the test classes first, so they are not
// counted as leaks.
struct UddLeakCheck {
    UddLeakCheck();
    bool unchanged() const;

    std::size_t objects;
    std::size_t handles;
    std::size_t values;
    std::size_t vectors;
    std::size_t exceptions;
    std::size_t arrays;
    std::size_t allocations;
};

} // namespace pxu::testing
