// Test support: the allocation-failure runner and its live counters.
#include "fault_injection.hpp"

#include "gui/gui_object.hpp"
#include "in/in_stack.hpp"
#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "udd/udd_counters.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx_array.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

namespace pxu::testing {

namespace {

struct LiveCounter {
    std::string name;
    std::function<std::size_t()> count;
};

struct Counters {
    std::mutex mutex;
    std::vector<LiveCounter> list;
};

Counters& counters() {
    static Counters* instance = [] {
        auto* c = new Counters;
        // The counters every test checks; components add theirs here.
        c->list.push_back({"host allocations", &ut::fault::liveAllocations});
        c->list.push_back({"host arrays", &vx::liveArrayCount});
        c->list.push_back({"diagnostics", &pxsv::liveDiagnostics});
        c->list.push_back({"workspaces", &in::liveWorkspaceCount});
        c->list.push_back({"call stack frames", &in::stackDepth});
        c->list.push_back({"graphics objects", &gui::liveObjectCount});
        c->list.push_back({"UDD objects", &udd::liveObjectCount});
        c->list.push_back({"UDD handles", &udd::liveHandleCount});
        c->list.push_back({"UDD values", &udd::liveValueCount});
        c->list.push_back({"UDD vectors", &udd::liveVectorCount});
        c->list.push_back({"UDD exceptions", &udd::liveExceptionCount});
        return c;
    }();
    return *instance;
}

std::vector<LiveCounter> snapshotCounters() {
    Counters& c = counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    return c.list;
}

std::vector<std::size_t> readCounters(std::vector<LiveCounter> const& list) {
    std::vector<std::size_t> values;
    values.reserve(list.size());
    for (LiveCounter const& counter : list) {
        values.push_back(counter.count());
    }
    return values;
}

constexpr std::size_t kMaxRuns = 100000;

} // namespace

void registerLiveCounter(std::string name, std::function<std::size_t()> count) {
    Counters& c = counters();
    std::lock_guard<std::mutex> lock(c.mutex);
    for (LiveCounter& counter : c.list) {
        if (counter.name == name) {
            counter.count = std::move(count);
            return;
        }
    }
    c.list.push_back({std::move(name), std::move(count)});
}

std::size_t forEachAllocationFailure(std::function<void()> op) {
    ut::fault::failNthAllocation(0); // disarmed, and fired() answers false
    {
        SCOPED_TRACE("warm-up run without an allocation failure");
        op();
    }
    std::vector<LiveCounter> const list = snapshotCounters();
    std::vector<std::size_t> const baseline = readCounters(list);
    bool const failingBefore = ::testing::Test::HasFailure();

    std::size_t failing = 0;
    for (std::size_t n = 1; n <= kMaxRuns; ++n) {
        SCOPED_TRACE("host allocation " + std::to_string(n) + " fails");
        ut::fault::failNthAllocation(n);
        op();
        bool const fired = ut::fault::disarm();
        std::vector<std::size_t> const now = readCounters(list);
        bool leaked = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(now[i], baseline[i]) << "live counter \"" << list[i].name << "\" changed";
            leaked = leaked || now[i] != baseline[i];
        }
        if (leaked) {
            return failing + (fired ? 1 : 0); // later runs would only repeat the report
        }
        if (!fired) {
            return failing;
        }
        ++failing;
        if (!failingBefore && ::testing::Test::HasFailure()) {
            return failing; // one failing run tells enough; later ones would repeat it
        }
    }
    ADD_FAILURE() << "the operation still made a failing allocation after " << kMaxRuns << " runs";
    return failing;
}

} // namespace pxu::testing
