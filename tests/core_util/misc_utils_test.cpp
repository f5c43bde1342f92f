// Feature switches and load-time registrations: the ten registrations, their values at load,
// removal at unload, the customization refresh and the timeseries interpolation enumeration.
#include "px_utility/core_util/misc_utils.hpp"
#include "px_utility/core_util/pxgridsettings.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "support/fault_injection.hpp"

#include "kd/kd_builtins.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The expected state of one switch. The value serves for both the default and the current value,
// which must agree as long as no test leaves a switch changed.
struct Record {
    PxFeature* feature;
    char const* name;
    char const* description;
    char const* sourceFile;
    char const* category;
    int number;
    int value; // at load
    bool handler;
};

// The backslashes are part of the registered text, which has no file extension; the comparison
// expects this spelling on every platform.
char const kMisc[] = "px_utility\\core_util\\misc_utils";

// The switches in the order the library's initialisers register them: the source files in link
// order (core_util/misc_utils, core_util/pxgridsettings, feature/...), rows in file order.
std::vector<Record> const& records() {
    // Being local, the table is built on the first call, when the tests already run. At namespace
    // scope it could copy the PXFEAT_ pointers before the initialisers of other source files have
    // set them.
    static std::vector<Record> const table = {
        {PXFEAT_EventCallAdaptationForRateModels, "EventCallAdaptationForRateModels",
         "Event-call adaptation for rate-driven models (rate-driven models with periodic event "
         "input ports)",
         kMisc, "Plexa Engine [Model Reference]", 1474361, 0, false},
        {PXFEAT_StartStopResetSubsystems, "StartStopResetSubsystems",
         "Provide capability to add custom start, stop and reset subsystems", kMisc,
         "Plexa Engine [Sample Times]", 1271794, 1, false},
        {PXFEAT_ParallelRunsInFastMode, "ParallelRunsInFastMode", "Parallel runs in fast mode",
         kMisc, "Plexa Engine [Parallel Execution]", 982352, 0, false},
        {PXFEAT_TuningAssistant, "TuningAssistant", "Tuning assistant", kMisc, "Plexa Tools",
         982392, 1, true},
        {PXFEAT_MeasuredParallelScheduling, "MeasuredParallelScheduling",
         "Measurement based automatic parallel scheduling", kMisc,
         "Plexa Engine [Parallel Execution]", 981712, 0, false},
        {PXFEAT_RateModelsWithLifecyclePorts, "RateModelsWithLifecyclePorts",
         "Support lifecycle event input ports for rate-driven models", kMisc,
         "Plexa Engine [Model Reference]", 1474361, 0, false},
        {PXFEAT_StepThroughTool, "StepThroughTool", "Step-through tool", kMisc, "Plexa Engine",
         982372, 3, false},
        {PXFEAT_ChangeGridSizeTo1Px, "ChangeGridSizeTo1Px",
         "Temporary flag for not using grid for snapping", "px_utility\\core_util\\pxgridsettings",
         "Plexa UI", 1288005, 0, false},
        {PXFEAT_caseSensitiveBlockDiagramNames, "caseSensitiveBlockDiagramNames",
         "Makes the comparison of block diagram names case sensitive",
         "px_utility\\feature\\casesensitiveblockdiagramnames",
         "Plexa Internal Architecture [Graphical classes]", 1185489, 1, false},
    };
    return table;
}

TEST(Registrations, SwitchesAreRegisteredAtLoadInOrderWithTheirRecords) {
    // The testing hook is not in this list; it has a registry of its own. That leaves nine
    // switches here out of the ten registrations.
    std::vector<PxFeature*> const live = pxfeature::registeredFeatures();
    // ASSERT, because the loop indexes both lists with the same counter and would run past the
    // shorter one.
    ASSERT_EQ(live.size(), records().size());
    for (std::size_t i = 0; i < live.size(); ++i) {
        Record const& r = records()[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(live[i], r.feature);
        EXPECT_EQ(pxfeature::findFeature(r.name), r.feature);
        EXPECT_EQ(r.feature->name(), r.name);
        EXPECT_EQ(r.feature->description(), r.description);
        EXPECT_EQ(r.feature->sourceFile(), r.sourceFile);
        EXPECT_EQ(r.feature->category(), r.category);
        EXPECT_EQ(r.feature->number(), r.number);
        EXPECT_EQ(r.feature->defaultValue(), r.value);
        EXPECT_EQ(r.feature->peekValue(), r.value);
        // Only whether a handler is present is compared here. What the handler of TuningAssistant
        // does is tested by changing its value.
        EXPECT_EQ(r.feature->changeHandler() != nullptr, r.handler);
    }
}

TEST(Registrations, TestingHook) {
    std::vector<PxTestingHook*> const hooks = pxfeature::registeredTestingHooks();
    // Must stop the test on failure, since the first entry is read below.
    ASSERT_EQ(hooks.size(), 1u);
    PxTestingHook const& h = *PXFEAT_LegacySignalLogs_Retirement;
    EXPECT_EQ(hooks[0], &h);
    EXPECT_EQ(pxfeature::findTestingHook("LegacySignalLogs_Retirement"), &h);
    EXPECT_EQ(h.description(), "Legacy signal log retirement plan");
    EXPECT_EQ(h.sourceFile(), kMisc);
    EXPECT_EQ(h.category(), "Plexa Interface [Data Logging and Loading]");
    EXPECT_EQ(h.peekValue(), 1);
    EXPECT_FALSE(h.hasHandler());
}

// At unload (here: the normal end of a process) every switch leaves the registry, in the
// reverse order of registration, the hook between its neighbours.
TEST(Registrations, UnloadRemovesInReverseOrder) {
    std::string expected;
    std::vector<std::string> names;
    for (Record const& r : records()) {
        names.push_back(r.name);
    }
    // The hook is registered third, after StartStopResetSubsystems. Read backwards, it is
    // therefore expected between ParallelRunsInFastMode and StartStopResetSubsystems.
    names.insert(names.begin() + 2, "LegacySignalLogs_Retirement (hook)");
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        expected += "-" + *it + " ";
    }
    // Parentheses are special in the pattern.
    std::string pattern;
    // Only the hook's " (hook)" suffix brings parentheses in; unescaped, they would form a group
    // and the literal characters would not match.
    for (char c : expected) {
        if (c == '(' || c == ')') {
            pattern += '\\';
        }
        pattern += c;
    }
    // The exit happens in a child process, so the registry of the test process stays intact.
    // std::exit runs the static destructors, which is where the removals take place; the observer
    // is set just before, and what it prints to stderr is matched from start to end, so a missing,
    // extra or misplaced name fails.
    EXPECT_EXIT(
        {
            pxfeature::setRegistryObserver([](pxfeature::RegistryEvent const& e) {
                if (e.kind == pxfeature::RegistryEvent::removed) {
                    std::fprintf(stderr, "-%s%s ", e.name.c_str(), e.hook ? " (hook)" : "");
                }
            });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^" + pattern + "$");
}

TEST(Registrations, TuningAssistantRefreshesWhenEnteringOrLeavingOne) {
    // The steps count from the loaded value 1, so a value left behind by another test would shift
    // every expected count.
    ASSERT_EQ(PXFEAT_TuningAssistant->peekValue(), 1);
    struct Step {
        int value;
        // A running total since the reset, not the number for this step.
        std::size_t refreshes; // after the change
    };
    kd::resetPxRecords();
    // A refresh is due when exactly one of the old and new values is 1: 1 to 0 refreshes, 0 to 2
    // and 3 to -1 don't, and setting 1 again doesn't either. The last step goes back to 1, the
    // value the other tests expect to find.
    for (Step const s : {Step{1, 0}, Step{0, 1}, Step{2, 1}, Step{2, 1}, Step{1, 2}, Step{1, 2},
                         Step{3, 3}, Step{-1, 3}, Step{1, 4}}) {
        SCOPED_TRACE(s.value);
        PXFEAT_TuningAssistant->setFeatValFromC(s.value);
        EXPECT_EQ(PXFEAT_TuningAssistant->peekValue(), s.value);
        EXPECT_EQ(kd::pxRefreshCount(), s.refreshes);
    }
    EXPECT_EQ(kd::pxCommandLog(), std::vector<std::string>(4, "px_refresh_customizations"));
}

TEST(Registrations, RefreshFailureLeavesTheChange) {
    ASSERT_EQ(PXFEAT_TuningAssistant->peekValue(), 1);
    // The body switches to 0 and back to 1, so every run starts from the same state even when a
    // failure struck in the one before.
    std::size_t const runs = pxu::testing::forEachAllocationFailure([] {
        kd::resetPxRecords();
        pxu::testing::withCxxFailures([] { PXFEAT_TuningAssistant->setFeatValFromC(0); });
        // The new value must be in place whether or not the refresh went through; a failed refresh
        // doesn't roll it back.
        EXPECT_EQ(PXFEAT_TuningAssistant->peekValue(), 0);
        bool const failed = ut::fault::fired();
        pxu::testing::withCxxFailures([] { PXFEAT_TuningAssistant->setFeatValFromC(1); });
        EXPECT_EQ(PXFEAT_TuningAssistant->peekValue(), 1);
        // The two refreshes can be counted on only if no failure fired after either change, so the
        // flag is read once after each of them.
        if (!failed && !ut::fault::fired()) {
            EXPECT_EQ(kd::pxRefreshCount(), 2u);
        }
    });
    // With no run at all, the checks in the body would pass without having tested anything.
    EXPECT_GT(runs, 0u);
}

TEST(Registrations, TimeseriesInterpolationEnumeration) {
    struct Case {
        int value;
        char const* key;
        std::wstring text;
    };
    EnumMsgIds const& e = TimeseriesInterpolation_EnumStr;
    // Checked first because the loop reads the pairs by index.
    ASSERT_EQ(e.count(), 3);
    int i = 0;
    // The cases must stand in the order of the exported array, as i walks through it in step with
    // them.
    for (Case const& c : {Case{-1, "Timeseries_Interp_Unknown", L"unknown"},
                          Case{1, "Timeseries_Interp_zoh", L"zoh"},
                          Case{2, "Timeseries_Interp_linear", L"linear"}}) {
        SCOPED_TRACE(c.key);
        EnumMsgIdPairs const& pair = TimeseriesInterpolation_values[i];
        EXPECT_EQ(&e.pair(i), &pair); // the table refers to the exported pairs
        EXPECT_EQ(pair.value(), c.value);
        EXPECT_EQ(pair.visibility(), 0);
        // With no display text set, text() below still has to give the readable form, such as
        // "zoh" for value 1.
        EXPECT_EQ(pair.displayText(), nullptr);
        EXPECT_EQ(pair.description(), nullptr);
        ASSERT_TRUE(pair.message().isID());
        EXPECT_EQ(pair.message().id()->text(), std::string("px_utility:general:") + c.key);
        EXPECT_TRUE(pair.message().id()->args().empty());
        EXPECT_EQ(e.findValue(c.value), &pair);
        EXPECT_EQ(pair.text().str(), c.text);
        // Looks the pair up by its text, the reverse of the step before, so value, text and pair
        // must lead to one another.
        EXPECT_EQ(e.findText(pxsvString(c.text)), &pair);
        ++i;
    }
    // 0 falls in the gap between -1 and 1, and 3 lies just past the last value. Both must give
    // null and not a neighbouring entry.
    EXPECT_EQ(e.findValue(0), nullptr);
    EXPECT_EQ(e.findValue(3), nullptr);
}

} // namespace
