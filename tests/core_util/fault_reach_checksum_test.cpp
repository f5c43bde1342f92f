// The checksum accumulator's UDD and observed entry points and the traversal's workers, when
// each of their allocations fails through the host allocator and the C++ allocator: a failure
// ends in std::bad_alloc or the host's out-of-memory exception, nothing is left behind, and a
// fold that completes gives the whole digest. The workers' own behaviour: what each feeds and
// that a shared visited set folds each object once.
#include "px_utility/core_util/checksum.hpp"
#include "px_utility/core_util/checksum_observer.hpp"
#include "px_utility/core_util/checksum_visited_set.hpp"

#include "support/checksum_stream.hpp"
#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/udd_classes.hpp"
#include "support/vx_testing.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "udd/udd.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

// Reaches the accumulator's private workers, one forwarding function each.
struct pxChecksumRecPeer {
    static void addToChecksum(pxChecksumRec& rec, vxArray const* array,
                              pxu::ChecksumVisitedSet& visited) {
        rec.addToChecksum(array, visited);
    }
    static void addToChecksum(pxChecksumRec& rec, UDInterface* object, PxUDDChecksumMode mode,
                              pxu::ChecksumVisitedSet& visited) {
        rec.addToChecksum(object, mode, visited);
    }
    static void addKcosObjectToChecksum(pxChecksumRec& rec, vxArray const* array,
                                        pxu::ChecksumVisitedSet& visited) {
        rec.addKcosObjectToChecksum(array, visited);
    }
    static void addUDDObjToChecksumRecursive(pxChecksumRec& rec, UDInterface* object,
                                             UDDatabaseClient* client,
                                             pxu::ChecksumVisitedSet& visited,
                                             PxUDDChecksumMode mode) {
        rec.addUDDObjToChecksumRecursive(object, client, visited, mode);
    }
    static void addUDDPropToChecksumRecursive(pxChecksumRec& rec, UDInterface* object,
                                              UDDatabaseClient* client,
                                              pxu::ChecksumVisitedSet& visited, UDPropInfo* prop,
                                              PxUDDChecksumMode mode) {
        rec.addUDDPropToChecksumRecursive(object, client, visited, prop, mode);
    }
};

namespace {

using Peer = pxChecksumRecPeer;
using pxu::testing::ByteStream;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

pxChecksumValue digestOf(std::function<void(pxChecksumRec&)> const& fold) {
    pxChecksumRec rec;
    fold(rec);
    return rec.getValueAndReset();
}

// Counts the items an observed fold reports.
struct CountingObserver : pxu::ChecksumObserver {
    void onItem(pxu::ChecksumItem const&) override { ++items; }
    std::size_t items = 0;
};

// fold once per allocation it makes, failing that allocation: std::bad_alloc or the host's
// out-of-memory exception exactly when a failure fired, else the expected digest.
void expectFoldOrOutOfMemory(std::function<void(pxChecksumRec&)> const& fold,
                             pxChecksumValue const& expected) {
    std::size_t const failures = forEachAllocationFailure([&] {
        pxChecksumRec rec;
        std::string outcome = "folded";
        try {
            withCxxFailures([&] { fold(rec); });
        } catch (std::bad_alloc const&) {
            outcome = "bad_alloc";
        } catch (pxsv::DiagnosticException const& e) {
            outcome = pxsvIsOutOfMemoryDiagnostic(e.diagnostic()) ? "out of memory" : e.GetID();
        }
        if (ut::fault::fired()) {
            EXPECT_TRUE(outcome == "bad_alloc" || outcome == "out of memory") << outcome;
        } else {
            EXPECT_EQ(outcome, "folded");
            EXPECT_EQ(pxChecksumValue(rec.getValueAndReset()), expected);
        }
    });
    EXPECT_GT(failures, 0u);
}

class FaultReachChecksum : public ::testing::Test {
protected:
    void SetUp() override {
        pxu::testing::registerKcosLiveCounters();
        pxu::testing::setUddDouble(scalars.get(), "d", 2.5);
        pxu::testing::setUddString(scalars.get(), "s", "a text longer than a short string");
        pxu::testing::setUddObject(node.get(), "next", scalars.get());
    }

    pxu::testing::UddHandle const scalars =
        pxu::testing::makeUddObject(pxu::testing::uddTestClasses().scalars);
    pxu::testing::UddHandle const node =
        pxu::testing::makeUddObject(pxu::testing::uddTestClasses().node);
    UDDatabaseClient* const client = UDDatabaseClient::getInternalClient();
};

TEST_F(FaultReachChecksum, EntryPointsUnderAllocationFailure) {
    pxu::testing::registerKcosLiveCounters();
    kcos::COSInterfacePtr const gain =
        pxu::testing::makeKcosObject(pxu::testing::kcosTestClasses().gain);
    vx::ArrayPtr const kcosArray = pxu::testing::own(
        pxu::testing::makeKcosArray(pxu::testing::kcosTestClasses().gain, {gain}));
    UDPropInfo* const d = scalars->findProperty("d");
    struct Case {
        char const* what;
        std::function<void(pxChecksumRec&)> fold;
    };
    Case const cases[] = {
        {"UDD object",
         [&](pxChecksumRec& r) { r.addToChecksum(node.get(), PX_UDD_CHECKSUM_DEFAULT); }},
        {"UDD object, functional mode",
         [&](pxChecksumRec& r) { r.addToChecksum(node.get(), PX_UDD_CHECKSUM_FUNCTIONAL); }},
        {"observed UDD object",
         [&](pxChecksumRec& r) {
             CountingObserver observer;
             pxuAddToChecksumObserved(r, node.get(), PX_UDD_CHECKSUM_DEFAULT, observer);
         }},
        {"observed array",
         [&](pxChecksumRec& r) {
             CountingObserver observer;
             pxuAddToChecksumObserved(r, kcosArray.get(), observer);
         }},
        {"array worker",
         [&](pxChecksumRec& r) {
             pxu::ChecksumVisitedSet visited;
             Peer::addToChecksum(r, kcosArray.get(), visited);
         }},
        {"UDD worker",
         [&](pxChecksumRec& r) {
             pxu::ChecksumVisitedSet visited;
             Peer::addToChecksum(r, node.get(), PX_UDD_CHECKSUM_DEFAULT, visited);
         }},
        {"kcos worker",
         [&](pxChecksumRec& r) {
             pxu::ChecksumVisitedSet visited;
             Peer::addKcosObjectToChecksum(r, kcosArray.get(), visited);
         }},
        {"UDD object worker",
         [&](pxChecksumRec& r) {
             pxu::ChecksumVisitedSet visited;
             Peer::addUDDObjToChecksumRecursive(r, node.get(), client, visited,
                                                PX_UDD_CHECKSUM_DEFAULT);
         }},
        {"UDD property worker",
         [&](pxChecksumRec& r) {
             pxu::ChecksumVisitedSet visited;
             Peer::addUDDPropToChecksumRecursive(r, scalars.get(), client, visited, d,
                                                 PX_UDD_CHECKSUM_DEFAULT);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        expectFoldOrOutOfMemory(c.fold, digestOf(c.fold));
    }
}

// The kcos worker feeds what an opaque kcos array feeds after its class identifier; with a
// visited set that holds the elements already, only the element count.
TEST_F(FaultReachChecksum, KcosWorkerFeedsTheElementsOnce) {
    kcos::COSInterfacePtr const gain =
        pxu::testing::makeKcosObject(pxu::testing::kcosTestClasses().gain);
    vx::ArrayPtr const a = pxu::testing::own(
        pxu::testing::makeKcosArray(pxu::testing::kcosTestClasses().gain, {gain}));
    std::uint32_t const classId = static_cast<std::uint32_t>(vxGetClassID(a.get()));
    pxu::ChecksumVisitedSet visited;
    pxChecksumValue const whole = digestOf([&](pxChecksumRec& r) { r.addToChecksum(a.get()); });
    pxChecksumValue const worker = digestOf([&](pxChecksumRec& r) {
        ByteStream id;
        id.classId(classId);
        r.addToChecksum(id.bytes().data(), id.bytes().size());
        Peer::addKcosObjectToChecksum(r, a.get(), visited);
    });
    EXPECT_EQ(worker, whole);
    EXPECT_EQ(visited.size(), 1u);
    pxChecksumValue const again =
        digestOf([&](pxChecksumRec& r) { Peer::addKcosObjectToChecksum(r, a.get(), visited); });
    EXPECT_EQ(again, ByteStream().f64(1).digest());
}

// The array worker folds as the public member does; a visited set that holds the kcos
// elements already leaves the class identifier and the element count.
TEST_F(FaultReachChecksum, ArrayWorkerFoldsEachKcosObjectOnce) {
    kcos::COSInterfacePtr const gain =
        pxu::testing::makeKcosObject(pxu::testing::kcosTestClasses().gain);
    vx::ArrayPtr const a = pxu::testing::own(
        pxu::testing::makeKcosArray(pxu::testing::kcosTestClasses().gain, {gain}));
    pxu::ChecksumVisitedSet visited;
    pxChecksumValue const worker =
        digestOf([&](pxChecksumRec& r) { Peer::addToChecksum(r, a.get(), visited); });
    EXPECT_EQ(worker, digestOf([&](pxChecksumRec& r) { r.addToChecksum(a.get()); }));
    EXPECT_EQ(visited.size(), 1u);
    ByteStream expected;
    expected.classId(static_cast<std::uint32_t>(vxGetClassID(a.get()))).f64(1);
    EXPECT_EQ(digestOf([&](pxChecksumRec& r) { Peer::addToChecksum(r, a.get(), visited); }),
              expected.digest());
}

// The UDD worker folds as the public member does; a visited set that holds the object makes
// it feed nothing.
TEST_F(FaultReachChecksum, UddWorkerFoldsEachObjectOnce) {
    for (PxUDDChecksumMode mode : {PX_UDD_CHECKSUM_DEFAULT, PX_UDD_CHECKSUM_FUNCTIONAL}) {
        SCOPED_TRACE(static_cast<int>(mode));
        pxu::ChecksumVisitedSet visited;
        pxChecksumValue const worker =
            digestOf([&](pxChecksumRec& r) { Peer::addToChecksum(r, node.get(), mode, visited); });
        EXPECT_EQ(worker, digestOf([&](pxChecksumRec& r) { r.addToChecksum(node.get(), mode); }));
        EXPECT_EQ(visited.size(), 2u);
        EXPECT_EQ(
            digestOf([&](pxChecksumRec& r) { Peer::addToChecksum(r, node.get(), mode, visited); }),
            ByteStream().digest());
    }
}

// The UDD object worker folds as the public member does with the same client; a visited set
// that holds the object makes it feed nothing.
TEST_F(FaultReachChecksum, UddObjectWorkerFoldsEachObjectOnce) {
    for (PxUDDChecksumMode mode : {PX_UDD_CHECKSUM_DEFAULT, PX_UDD_CHECKSUM_FUNCTIONAL}) {
        SCOPED_TRACE(static_cast<int>(mode));
        pxu::ChecksumVisitedSet visited;
        pxChecksumValue const worker = digestOf([&](pxChecksumRec& r) {
            Peer::addUDDObjToChecksumRecursive(r, node.get(), client, visited, mode);
        });
        EXPECT_EQ(worker, digestOf([&](pxChecksumRec& r) { r.addToChecksum(node.get(), mode); }));
        EXPECT_EQ(visited.size(), 2u); // the node and the object its "next" refers to
        pxChecksumValue const again = digestOf([&](pxChecksumRec& r) {
            Peer::addUDDObjToChecksumRecursive(r, node.get(), client, visited, mode);
        });
        EXPECT_EQ(again, ByteStream().digest());
    }
}

// The UDD property worker feeds one property that takes part: its name, its type's name and
// its value; a property that does not take part (not saved) feeds nothing.
TEST_F(FaultReachChecksum, UddPropertyWorkerFeedsOneProperty) {
    struct Case {
        char const* name;
        ByteStream (*expected)(char const* typeName);
    };
    Case const cases[] = {
        {"d", [](char const* t) { return ByteStream().text("d").text(t).f64(2.5); }},
        {"s",
         [](char const* t) {
             return ByteStream().text("s").text(t).text("a text longer than a short string");
         }},
        {"dHidden", [](char const*) { return ByteStream(); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        UDPropInfo* const prop = scalars->findProperty(c.name);
        ASSERT_NE(prop, nullptr);
        pxu::ChecksumVisitedSet visited;
        pxChecksumValue const fed = digestOf([&](pxChecksumRec& r) {
            Peer::addUDDPropToChecksumRecursive(r, scalars.get(), client, visited, prop,
                                                PX_UDD_CHECKSUM_DEFAULT);
        });
        EXPECT_EQ(fed, c.expected(prop->getDataType(scalars.get())->getName()).digest());
    }
}

} // namespace
