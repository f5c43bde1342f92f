// Feature registry at load: switches and hooks whose names are taken already are refused with
// an error line while the program starts, and the first registrations stay in force.
#include "feature/px_feature.hpp"
#include "px_utility/core_util/pxgridsettings.hpp"

#include "support/capture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pxfeature::RegistryEvent;

// Statics of one file are constructed in order: the capture first, then the registrations,
// then the snapshot of what the registry recorded meanwhile.
pxu::testing::LogCapture gLoadLines;
std::vector<RegistryEvent> const gBefore = pxfeature::registrationLog();

PxFeature const gFirst("test.load.dup", "first", "tests/first", "Tests", 1, 1, nullptr);
PxFeature const gSecond("test.load.dup", "second", "tests/second", "Tests", 2, 2, nullptr);
// The library registered this name while it loaded, before this program's statics.
PxFeature const gClash("ChangeGridSizeTo1Px", "clash", "tests/clash", "Tests", 3, 1, nullptr);
PxTestingHook const gFirstHook("test.load.hook", "", "tests/first", "Tests", 1, {});
PxTestingHook const gSecondHook("test.load.hook", "", "tests/second", "Tests", 2, {});

std::vector<RegistryEvent> const gLoadEvents = [] {
    std::vector<RegistryEvent> all = pxfeature::registrationLog();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(gBefore.size()));
    return all;
}();

TEST(RegistryAtLoad, ASecondRegistrationIsRefusedAndReported) {
    EXPECT_EQ(gLoadEvents, (std::vector<RegistryEvent>{
                               {RegistryEvent::registered, false, "test.load.dup"},
                               {RegistryEvent::refused, false, "test.load.dup"},
                               {RegistryEvent::refused, false, "ChangeGridSizeTo1Px"},
                               {RegistryEvent::registered, true, "test.load.hook"},
                               {RegistryEvent::refused, true, "test.load.hook"},
                           }));
    struct Case {
        char const* name;
        bool firstRegistered;
        bool secondRegistered;
        bool foundIsFirst;
    };
    Case const cases[] = {
        {"switch", gFirst.registered(), gSecond.registered(),
         pxfeature::findFeature("test.load.dup") == &gFirst},
        {"library switch", PXFEAT_ChangeGridSizeTo1Px->registered(), gClash.registered(),
         pxfeature::findFeature("ChangeGridSizeTo1Px") == PXFEAT_ChangeGridSizeTo1Px},
        {"hook", gFirstHook.registered(), gSecondHook.registered(),
         pxfeature::findTestingHook("test.load.hook") == &gFirstHook},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.firstRegistered);
        EXPECT_FALSE(c.secondRegistered);
        EXPECT_TRUE(c.foundIsFirst);
    }
    // The library's switch keeps its own record and value.
    EXPECT_EQ(PXFEAT_ChangeGridSizeTo1Px->peekValue(), 0);
    EXPECT_EQ(gClash.peekValue(), 1); // the refused object still works on its own
    std::vector<std::string> const lines = gLoadLines.texts("pxfeature");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "refused a second switch named \"test.load.dup\" (from \"tests/second\"): "
                        "the one registered first stays in force");
    EXPECT_NE(lines[1].find("\"ChangeGridSizeTo1Px\" (from \"tests/clash\")"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("refused a second testing hook named \"test.load.hook\""),
              std::string::npos)
        << lines[2];
}

} // namespace
