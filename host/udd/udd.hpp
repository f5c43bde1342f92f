/// udd: the host's UDD object system (objects in a tree, classes, properties, values).
/// @file
#pragma once

// How the object system works
// ---------------------------
// Objects. A UDObject is one node of the object tree: an instance of a class (UDDatabaseClass)
// with one value per class property and per instance property, a property container (the node
// whose children are a class's or an object's property information), or a property
// information (UDPropInfo) itself. Every node has a parent (or none), and children in order
// (getFirstDown, then getRight along the siblings).
//
// Handles. Code reaches an object through UDInterface handles. UDInterface::getObject gives the
// object itself: its identity, the same pointer for every handle of it. Each node owns one
// interface of its own, returned by the tree walk (getFirstDown, getRight, getUp,
// UDBreadthOnlyIterator) and valid while the node lives: never delete it. Counted handles
// (UDDatabaseClass::createInstance, getReference, copy, object values read with getE,
// uddtConvertFromKorva) are the holder's: `delete` releases one (UDInterface has its own
// operator delete).
//
// Lifetime. An object lives while something holds it: a counted handle, its parent (a parent
// holds each child), or a property value that refers to it (a value of UDInterfaceType or
// UDInterfaceVectorType holds a counted handle). When the last holder goes, the object, its
// values and its children that nothing else holds are destroyed; destruction walks an explicit
// list, never the call stack, so chains and trees of any depth are destroyed safely. An object
// whose property refers back to itself (directly or through others) holds itself: clear the
// property before letting go, or the cycle stays alive (and the live counters say so).
//
// Properties and values. A class lists its property information in declaration order in its
// property container; an object may gain instance properties of its own (their container is
// getInstanceProperties). A value is read with getE through a database client
// (UDDatabaseClient) and an error status (UDErrorStatus): the result is a value of the
// property's data type (udd_types.hpp says which C type each holds) that the caller gives back
// with UDInterface::release. A read that cannot be done is counted in the status and gives
// null; test controls on the property information make reads fail or throw.
//
// Failures. Misuse and failed operations throw a pointer to a new Exception (the catcher
// deletes it). Exhausted memory throws std::bad_alloc: every node, handle, value, vector and
// exception comes from the host allocator (utMalloc), so its fault injection reaches them
// (class and property names are standard strings).
//
// Conversions. uddtConvertToKorva turns a value into a new host array; an object becomes an
// opaque array (class 17) that holds a counted handle of it; uddtConvertFromKorva goes back.
//
// Counters. udd_counters.hpp counts live objects, counted handles, values read and not yet
// released, vectors and exceptions, so tests can assert that everything handed out came back.
//
// Threads: not locked; one object graph is used from one thread at a time. The counters are
// process-wide.

#include "udd/udd_convert.hpp"
#include "udd/udd_counters.hpp"
#include "udd/udd_exception.hpp"
#include "udd/udd_held_object.hpp"
#include "udd/udd_object.hpp"
#include "udd/udd_propinfo.hpp"
#include "udd/udd_types.hpp"
#include "udd/udd_vector.hpp"
