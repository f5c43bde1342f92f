// pxu features list, get and set as a program. Expected texts follow from the library's documented
// rules (switch records, snapping, literal text, the case rules' warnings and log lines), not from
// earlier runs of the tool.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuFeatures, ListShowsEveryRegistrationInOrder) {
    PxuResult const r = runPxu({"features", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos < r.out.size();) {
        std::size_t const end = r.out.find('\n', pos);
        std::string const line = r.out.substr(pos, end - pos);
        names.push_back(line.substr(0, line.find(" = ")));
        pos = end + 1;
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "EventCallAdaptationForRateModels", "StartStopResetSubsystems",
                         "ParallelRunsInFastMode", "TuningAssistant", "MeasuredParallelScheduling",
                         "RateModelsWithLifecyclePorts", "StepThroughTool", "ChangeGridSizeTo1Px",
                         "caseSensitiveBlockDiagramNames", "LegacySignalLogs_Retirement"}));
    EXPECT_NE(r.out.find("StepThroughTool = 3 (default 3, Plexa Engine): Step-through tool\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("LegacySignalLogs_Retirement = 1 (testing hook, Plexa Interface [Data "
                         "Logging and Loading]): Legacy signal log retirement plan\n"),
              std::string::npos);

    PxuResult const j = runPxu({"features", "list", "--json"});
    std::vector<json> const docs = jsonLines(j.out);
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].size(), 10u);
    EXPECT_EQ(docs[0][7], (json{{"name", "ChangeGridSizeTo1Px"},
                                {"value", 0},
                                {"default", 0},
                                {"hook", false},
                                {"description", "Temporary flag for not using grid for snapping"},
                                {"source_file", "px_utility\\core_util\\pxgridsettings"},
                                {"category", "Plexa UI"},
                                {"number", 1288005},
                                {"handler", false}}));
    EXPECT_EQ(docs[0][3]["handler"], true); // TuningAssistant
    EXPECT_EQ(docs[0][9]["hook"], true);
}

TEST(PxuFeatures, GetAndSet) {
    expectRuns({
        {{"features", "get", "StepThroughTool", "caseSensitiveBlockDiagramNames",
          "LegacySignalLogs_Retirement"},
         "",
         "StepThroughTool = 3\ncaseSensitiveBlockDiagramNames = 1\n"
         "LegacySignalLogs_Retirement = 1\n"},
        {{"features", "set", "StepThroughTool", "-4"}, "", "StepThroughTool = -4 (was 3)\n"},
        {{"features", "set", "LegacySignalLogs_Retirement", "0"},
         "",
         "LegacySignalLogs_Retirement = 0 (was 1)\n"},
        // The refresh runs when TuningAssistant enters or leaves 1, and only then.
        {{"features", "set", "TuningAssistant", "0"},
         "",
         "TuningAssistant = 0 (was 1)\nKorva call: px('px_refresh_customizations')\n"},
        {{"features", "set", "TuningAssistant", "1"}, "", "TuningAssistant = 1 (was 1)\n"},
        {{"features", "get", "nothing"}, "", "", 1},
        {{"features", "get", "StepThroughTool", "stepthroughtool"}, "", "StepThroughTool = 3\n", 1},
        {{"features", "set", "nothing", "1"}, "", "", 1},
    });
    expectJsonRuns({
        {{"features", "get", "--json", "ParallelRunsInFastMode"},
         "",
         {json::array({{{"name", "ParallelRunsInFastMode"}, {"value", 0}}})}},
        {{"features", "set", "--json", "TuningAssistant", "5"},
         "",
         {{{"name", "TuningAssistant"},
           {"old", 1},
           {"value", 5},
           {"korva_calls", {"px('px_refresh_customizations')"}}}}},
    });
    expectUsageErrors({
        {{"features", "get"}, "", "get needs at least one NAME"},
        {{"features", "set", "StepThroughTool"}, "", "set takes a NAME and a VALUE"},
        {{"features", "set", "StepThroughTool", "2147483648"}, "", "bad VALUE '2147483648'"},
        {{"features", "set", "StepThroughTool", "1.5"}, "", "bad VALUE '1.5'"},
        {{"features", "list", "x"}, "", "list takes no arguments"},
        {{"features", "get", "--verbose", "x"}, "", "unknown option"},
    });
}

} // namespace
