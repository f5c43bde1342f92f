// Feature registry: registration and removal, lookup, counted reads, change handlers, hooks.
#include "feature/px_feature.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using pxfeature::RegistryEvent;
using Events = std::vector<RegistryEvent>;

// Global because the handler is passed as a plain function pointer, which can't capture a test's
// local vector. It is shared by the tests, so the fixture empties it before each one.
std::vector<int> gHandled;
void recordChange(int value) {
    gHandled.push_back(value);
}
void refuseChange(int) {
    throw std::runtime_error("handler failed");
}

// The expected-event helpers default to a switch, so a bare name means a switch and a second
// argument of true means a hook.
RegistryEvent added(std::string name, bool hook = false) {
    return {RegistryEvent::registered, hook, std::move(name)};
}
RegistryEvent removed(std::string name, bool hook = false) {
    return {RegistryEvent::removed, hook, std::move(name)};
}
RegistryEvent refused(std::string name, bool hook = false) {
    return {RegistryEvent::refused, hook, std::move(name)};
}

// The registration log outlives a single test, and objects local to a test body add removal events
// as it ends. Clearing in SetUp lets a test compare the whole log with an exact list.
class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        pxfeature::clearRegistrationLog();
        gHandled.clear();
    }
};

TEST_F(Registry, ConstructionRegistersAndDestructionRemovesInReverseOrder) {
    {
        // Declaration order matters here: locals are destroyed in reverse, so b goes first, then
        // h, then a, which is the removal order expected below.
        PxFeature const a("test.a", "first", "tests/a", "Tests", 11, 0, nullptr);
        PxTestingHook const h("test.hook", "hook", "tests/h", "Tests", 1, {});
        PxFeature const b("test.b", "second", "tests/b", "Tests", 11, 3, nullptr);
        EXPECT_EQ(pxfeature::findFeature("test.a"), &a);
        EXPECT_EQ(pxfeature::findFeature("test.b"), &b);
        EXPECT_EQ(pxfeature::findFeature("test.hook"), nullptr); // hooks have their own table
        EXPECT_EQ(pxfeature::findTestingHook("test.hook"), &h);
        EXPECT_EQ(pxfeature::findFeature("test.c"), nullptr);
        EXPECT_EQ(pxfeature::findFeature("TEST.A"), nullptr); // names match exactly
        std::vector<PxFeature*> const all = pxfeature::registeredFeatures();
        // Other switches may already be registered, so just the last two entries are compared. The
        // size check must be fatal, since size() - 2 would wrap around on a shorter list.
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[all.size() - 2], &a);
        EXPECT_EQ(all.back(), &b);
    }
    EXPECT_EQ(pxfeature::findFeature("test.a"), nullptr);
    EXPECT_EQ(pxfeature::findTestingHook("test.hook"), nullptr);
    // Read after the inner block has closed, so the log holds the three removals as well as the
    // three additions.
    EXPECT_EQ(pxfeature::registrationLog(),
              (Events{added("test.a"), added("test.hook", true), added("test.b"), removed("test.b"),
                      removed("test.hook", true), removed("test.a")}));
}

TEST_F(Registry, RecordIsKeptAsGiven) {
    PxFeature const f("test.record", "One line", "px_utility\\x\\y", "Plexa Tools", 982392, -4,
                      &recordChange);
    EXPECT_EQ(f.name(), "test.record");
    EXPECT_EQ(f.description(), "One line");
    EXPECT_EQ(f.sourceFile(), "px_utility\\x\\y");
    EXPECT_EQ(f.category(), "Plexa Tools");
    EXPECT_EQ(f.number(), 982392);
    EXPECT_EQ(f.defaultValue(), -4);
    EXPECT_EQ(f.changeHandler(), &recordChange);
    EXPECT_EQ(f.peekValue(), -4);
    // Null is accepted for the texts: the name then reads as an empty string, and the switch is
    // registered and found under it.
    PxFeature const empty(nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(pxfeature::findFeature(""), &empty);
}

// A second registration of a live name is refused and reported; the first stays in force, and
// the refused object's destruction removes nothing.
TEST_F(Registry, ALiveNameCannotBeRegisteredTwice) {
    // Has to exist before the first refusal, because the exact list of captured lines is compared
    // below.
    pxu::testing::LogCapture const lines;
    PxFeature const first("test.dup", "", "", "", 1, 5, nullptr);
    {
        // Lives in its own block so that its destructor has run before the lookup below, which
        // must still find the first switch.
        PxFeature const second("test.dup", "", "tests/second", "", 2, 6, nullptr);
        EXPECT_TRUE(first.registered());
        EXPECT_FALSE(second.registered());
        EXPECT_EQ(second.peekValue(), 6);
    }
    EXPECT_EQ(pxfeature::findFeature("test.dup"), &first);
    // A hook may share a switch's name: the tables are separate.
    PxTestingHook const hook("test.dup", "", "", "", 0, {});
    { PxTestingHook const second("test.dup", "", "tests/hook", "", 0, {}); }
    EXPECT_EQ(pxfeature::findTestingHook("test.dup"), &hook);
    // The first switch and the hook are still alive at this point, so no removal appears. The two
    // refused objects are already gone and left no removal event either.
    EXPECT_EQ(pxfeature::registrationLog(),
              (Events{added("test.dup"), refused("test.dup"), added("test.dup", true),
                      refused("test.dup", true)}));
    EXPECT_EQ(lines.texts("pxfeature"),
              (std::vector<std::string>{
                  "refused a second switch named \"test.dup\" (from \"tests/second\"): the one "
                  "registered first stays in force",
                  "refused a second testing hook named \"test.dup\" (from \"tests/hook\"): the "
                  "one registered first stays in force"}));
    // Once removed, the name is free again.
    { PxFeature const other("test.again", "", "", "", 0, 0, nullptr); }
    PxFeature const again("test.again", "", "", "", 0, 1, nullptr);
    EXPECT_EQ(pxfeature::findFeature("test.again"), &again);
}

TEST_F(Registry, ReadsAreCountedAndPeeksAreNot) {
    PxFeature f("test.reads", "", "", "", 0, 2, nullptr);
    EXPECT_EQ(f.readCount(), 0u);
    // Each value() call adds one to the count. The later peek and set leave it at 3, and the reset
    // brings it back to 0.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(f.value(), 2);
        EXPECT_EQ(f.readCount(), static_cast<std::size_t>(i));
    }
    EXPECT_EQ(f.peekValue(), 2);
    f.setFeatValFromC(9);
    EXPECT_EQ(f.readCount(), 3u);
    f.resetReadCount();
    EXPECT_EQ(f.readCount(), 0u);
}

TEST_F(Registry, HandlerSeesEveryChangeAndNoRepeat) {
    PxFeature f("test.handler", "", "", "", 0, 1, &recordChange);
    // Starting from 1, setting 1 is no change and stays silent. Then 0 is reported, the second 0
    // is not, 2 and 1 are reported, the repeated 1 is not, and -7 is, giving 0, 2, 1, -7.
    for (int v : {1, 0, 0, 2, 1, 1, -7}) {
        f.setFeatValFromC(v);
        EXPECT_EQ(f.peekValue(), v);
    }
    EXPECT_EQ(gHandled, (std::vector<int>{0, 2, 1, -7}));
    PxFeature quiet("test.nohandler", "", "", "", 0, 1, nullptr);
    quiet.setFeatValFromC(4);
    EXPECT_EQ(quiet.peekValue(), 4);
}

TEST_F(Registry, AFailingHandlerDoesNotUndoTheChange) {
    PxFeature f("test.refuse", "", "", "", 0, 0, &refuseChange);
    // The handler's exception reaches the caller, yet the new value 1 is kept instead of falling
    // back to 0.
    EXPECT_THROW(f.setFeatValFromC(1), std::runtime_error);
    EXPECT_EQ(f.peekValue(), 1);
}

TEST_F(Registry, HookCallsItsCallable) {
    std::vector<int> seen;
    // The callable keeps a reference to seen, so seen is declared first and outlives the hook. The
    // hook starts at 1, which is why setting 1 below doesn't call it.
    PxTestingHook hook("test.callable", "d", "s", "c", 1, [&](int v) { seen.push_back(v); });
    EXPECT_TRUE(hook.hasHandler());
    hook.setValue(1);
    hook.setValue(3);
    hook.setValue(0);
    EXPECT_EQ(seen, (std::vector<int>{3, 0}));
    // This value() call is itself the one read that the next line expects, so keep the two in this
    // order.
    EXPECT_EQ(hook.value(), 0);
    EXPECT_EQ(hook.readCount(), 1u);
    PxTestingHook empty("test.empty", "", "", "", 1, {});
    EXPECT_FALSE(empty.hasHandler());
    empty.setValue(2);
    EXPECT_EQ(empty.peekValue(), 2);
}

// A registration that runs out of memory registers nothing and leaves no record behind; a
// refused one that does leaves the first in force. The refusal's error line may be dropped.
TEST_F(Registry, RegistrationWithoutMemoryRegistersNothing) {
    // At 28 characters the name exceeds the small-string buffer of common std::string
    // implementations, so copying it into a string allocates and can fail.
    char const* const name = "test.memory.with.a.long.name";
    pxu::testing::LogCapture const lines;
    struct Case {
        char const* what;
        bool taken;
    };
    for (Case const c : {Case{"fresh", false}, Case{"taken", true}}) {
        SCOPED_TRACE(c.what);
        // Built outside the failure loop, so its own allocation isn't put to the test. In the
        // fresh case it is null, which lets first.get() double as the expected "not found" result
        // below.
        std::unique_ptr<PxFeature const> const first(
            c.taken ? new PxFeature(name, "", "", "", 0, 0, nullptr) : nullptr);
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            // The body can run repeatedly, so events from the previous run must be dropped before
            // the log is compared.
            pxfeature::clearRegistrationLog();
            bool threw = false;
            try {
                pxu::testing::withCxxFailures([&] {
                    PxFeature const f(name, "a description that is long",
                                      "tests/host/feature/px_feature_test", "Tests", 1, 2, nullptr);
                    EXPECT_EQ(f.registered(), !c.taken);
                    // While f is alive, a fresh name leads to f itself, and a taken name still
                    // leads to the first switch.
                    EXPECT_EQ(pxfeature::findFeature(name), c.taken ? first.get() : &f);
                });
            } catch (std::bad_alloc const&) {
                threw = true;
            }
            EXPECT_EQ(pxfeature::findFeature(name), first.get());
            // Taken after f is destroyed or its construction has failed, so a completed fresh run
            // shows both the addition and the removal.
            Events const log = pxfeature::registrationLog();
            // A removal never allocates, so its record is never lost.
            Events const all = c.taken ? Events{refused(name)} : Events{added(name), removed(name)};
            if (threw) {
                // After a failure the log is either empty or complete. An addition without its
                // matching removal would fail here.
                EXPECT_TRUE(log.empty() || log == all);
            } else {
                EXPECT_EQ(log, all);
            }
        });
        // Guards against a pass in which the body was never run.
        EXPECT_GT(runs, 0u);
    }
}

TEST_F(Registry, ObserverSeesEventsAsTheyHappen) {
    Events seen;
    // The observer refers to the local seen, so the previous one is put back before seen goes out
    // of scope. Otherwise later registry events would write to a dead vector.
    pxfeature::RegistryObserver const previous =
        pxfeature::setRegistryObserver([&](RegistryEvent const& e) { seen.push_back(e); });
    { PxFeature const f("test.observed", "", "", "", 0, 0, nullptr); }
    pxfeature::setRegistryObserver(previous);
    EXPECT_EQ(seen, (Events{added("test.observed"), removed("test.observed")}));
}

TEST_F(Registry, ReadsAndChangesFromSeveralThreads) {
    PxFeature f("test.threads", "", "", "", 0, 0, nullptr);
    constexpr int kThreads = 4;
    constexpr int kReads = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The index is captured by value because the loop changes it while threads are running.
        // The switch is shared by reference.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kReads; ++i) {
                (void)f.value();
                f.setFeatValFromC(t);
                EXPECT_NE(pxfeature::findFeature("test.threads"), nullptr);
            }
        });
    }
    // Joining must come before the count is checked, and before the vector is destroyed, since
    // destroying a joinable thread terminates the program.
    for (std::thread& t : threads) {
        t.join();
    }
    // Four threads with 1000 reads each must give exactly 4000: no increment may be lost, and the
    // sets and lookups add none.
    EXPECT_EQ(f.readCount(), static_cast<std::size_t>(kThreads * kReads));
}

} // namespace
