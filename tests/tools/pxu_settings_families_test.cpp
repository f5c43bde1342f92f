// The pxu settings families as a program: features, grid, number and bdname. Expected texts
// follow from the library's documented rules (switch records, snapping, literal text, the case
// rules' warnings and log lines), not from earlier runs of the tool.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

// The helper appends --help to these words itself, so they must not carry it. number stands alone
// because it takes its values directly, without a subcommand.
TEST(PxuSettings, HelpOfEverySubcommand) {
    expectHelpMentionsJson({{"features", "list"},
                            {"features", "get"},
                            {"features", "set"},
                            {"grid", "snap"},
                            {"number"},
                            {"bdname", "compare"}});
}

// ---- pxu features ---------------------------------------------------------------------------

TEST(PxuFeatures, ListShowsEveryRegistrationInOrder) {
    PxuResult const r = runPxu({"features", "list"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    // Collects the name from each output line. The walk counts on a newline after the last line
    // too: pos then lands exactly on size() and the loop ends.
    for (std::size_t pos = 0; pos < r.out.size();) {
        std::size_t const end = r.out.find('\n', pos);
        std::string const line = r.out.substr(pos, end - pos);
        // A line without " = " is kept whole, since find gives npos, and so shows up as a wrong
        // name in the comparison below instead of being dropped.
        names.push_back(line.substr(0, line.find(" = ")));
        pos = end + 1;
    }
    // Comparing the vectors checks names, count and order at once. A new, removed or moved
    // registration must be carried over here and to the size and indexes used on the JSON list
    // below.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "EventCallAdaptationForRateModels", "StartStopResetSubsystems",
                         "ParallelRunsInFastMode", "TuningAssistant", "MeasuredParallelScheduling",
                         "RateModelsWithLifecyclePorts", "StepThroughTool", "ChangeGridSizeTo1Px",
                         "caseSensitiveBlockDiagramNames", "LegacySignalLogs_Retirement"}));
    EXPECT_NE(r.out.find("StepThroughTool = 3 (default 3, Plexa Engine): Step-through tool\n"),
              std::string::npos);
    // For a testing hook the parentheses hold "testing hook" where an ordinary switch shows its
    // default value.
    EXPECT_NE(r.out.find("LegacySignalLogs_Retirement = 1 (testing hook, Plexa Interface [Data "
                         "Logging and Loading]): Legacy signal log retirement plan\n"),
              std::string::npos);

    // The JSON form is one line holding one array, not a line per switch, hence one document with
    // ten elements. The size checks are ASSERTs because the indexing after them needs those
    // elements to exist.
    PxuResult const j = runPxu({"features", "list", "--json"});
    std::vector<json> const docs = jsonLines(j.out);
    ASSERT_EQ(docs.size(), 1u);
    ASSERT_EQ(docs[0].size(), 10u);
    // Index 7 counts from zero, so it is the eighth name of the text list. The object is compared
    // whole, so an added or renamed key fails as well as a changed value.
    EXPECT_EQ(docs[0][7], (json{{"name", "ChangeGridSizeTo1Px"},
                                {"value", 0},
                                {"default", 0},
                                {"hook", false},
                                {"description", "Temporary flag for not using grid for snapping"},
                                {"source_file", "px_utility\\core_util\\pxgridsettings"},
                                {"category", "Plexa UI"},
                                {"number", 1288005},
                                {"handler", false}}));
    // This switch has a handler, in contrast to index 7; its effect is the refresh call expected
    // in GetAndSet.
    EXPECT_EQ(docs[0][3]["handler"], true); // TuningAssistant
    EXPECT_EQ(docs[0][9]["hook"], true);
}

// A case is its own process, so a set does not reach the next one: after TuningAssistant was set
// to 0, the following case still reports "was 1". An unknown name gives exit code 1, for which
// expectRuns also wants something on stderr. Names are case-sensitive, and get still prints the
// names it knows: StepThroughTool appears although stepthroughtool fails the run.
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
    // get answers with an array even for one name, set with a single object. Going from 1 to 5
    // leaves 1, so the refresh call is listed, just as it is for 1 to 0.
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
    // These are refused with exit code 2, unlike an unknown switch name, which gives 1. 2147483648
    // is one more than a 32-bit signed integer holds. A negative number such as the -4 above is
    // taken as a VALUE, while --verbose is an unknown option.
    expectUsageErrors({
        {{"features", "get"}, "", "get needs at least one NAME"},
        {{"features", "set", "StepThroughTool"}, "", "set takes a NAME and a VALUE"},
        {{"features", "set", "StepThroughTool", "2147483648"}, "", "bad VALUE '2147483648'"},
        {{"features", "set", "StepThroughTool", "1.5"}, "", "bad VALUE '1.5'"},
        {{"features", "list", "x"}, "", "list takes no arguments"},
        {{"features", "get", "--verbose", "x"}, "", "unknown option"},
    });
}

// ---- pxu grid -------------------------------------------------------------------------------

TEST(PxuGrid, Snap) {
    // The default spacing is 5 and X goes to the nearest multiple: 7 to 5, 8 to 10, and the same
    // mirrored for -7 and -8. Spacing 1 changes nothing. At the lower limit the nearest multiple
    // of -2147483648 would be -2147483650, which does not fit in 32 bits, so the expected result
    // is -2147483645, the closest one that does.
    expectRuns({
        {{"grid", "snap", "7", "8", "2", "3", "-7", "-8", "0"}, "", "5\n10\n0\n5\n-5\n-10\n0\n"},
        {{"grid", "snap", "--spacing", "5", "12"}, "", "10\n"},
        {{"grid", "snap", "--spacing", "1", "7", "-8"}, "", "7\n-8\n"},
        {{"grid", "snap", "2147483647", "-2147483648"}, "", "2147483645\n-2147483645\n"},
        {{"grid", "snap", "+13"}, "", "15\n"},
        // After "--" every word is an X, also one that starts with "--".
        {{"grid", "snap", "--", "7", "-8"}, "", "5\n-10\n"},
        {{"grid", "snap", "--spacing", "1", "7", "--", "-8"}, "", "7\n-8\n"},
    });
    expectJsonRuns({
        {{"grid", "snap", "--json", "8"},
         "",
         {json::array({{{"x", 8}, {"spacing", 5}, {"snapped", 10}}})}},
    });
    // Non-finite and fractional values are told apart in the message, so the texts run on past the
    // quoted word. A spacing of 3 is refused, and so is 5.0 although it equals 5. After "--" even
    // --spacing is read as an X and fails as a number, not as an option.
    expectUsageErrors({
        {{"grid", "snap"}, "", "snap needs at least one X"},
        {{"grid", "snap", "inf"}, "", "bad X 'inf' (not a finite number"},
        {{"grid", "snap", "-inf"}, "", "bad X '-inf' (not a finite number"},
        {{"grid", "snap", "nan"}, "", "bad X 'nan' (not a finite number"},
        {{"grid", "snap", "7.5"}, "", "bad X '7.5' (expected a whole number"},
        {{"grid", "snap", "2147483648"}, "", "bad X '2147483648'"},
        {{"grid", "snap", "seven"}, "", "bad X 'seven'"},
        {{"grid", "snap", "--spacing", "3", "1"}, "", "bad --spacing '3'"},
        {{"grid", "snap", "--spacing", "5.0", "1"}, "", "bad --spacing '5.0'"},
        {{"grid", "snap", "--"}, "", "snap needs at least one X"},
        {{"grid", "snap", "--", "--spacing"}, "", "bad X '--spacing'"},
    });
}

// ---- pxu number -----------------------------------------------------------------------------

TEST(PxuNumber, DoubleAndFloatTexts) {
    // Prints a line per X: the double text, then the float text with an F suffix. A text without
    // an exponent gets ".0" (1 becomes 1.0), one with an exponent does not (1e+20), and -0 keeps
    // its sign. 1e39 fits a double but exceeds the largest float, about 3.4e38, so only its second
    // column turns infinite. --names takes the NaN, infinity and minus infinity names in that
    // order, and these are used in both columns without a suffix.
    expectRuns({
        {{"number", "0.1", "1", "-0", "1e20", "1.5e-7", "100"},
         "",
         "0.1 0.1F\n1.0 1.0F\n-0.0 -0.0F\n1e+20 1e+20F\n1.5e-07 1.5e-07F\n100.0 100.0F\n"},
        {{"number", "inf", "-inf", "nan"},
         "",
         "rtInf rtInfF\nrtMinusInf rtMinusInfF\nrtNaN rtNaNF\n"},
        // Rounded to a float, the value is beyond the float range.
        {{"number", "1e39", "0.3"}, "", "1e+39 rtInfF\n0.3 0.3F\n"},
        {{"number", "--names", "NAN,INF,MINF", "nan", "inf", "-inf", "2"},
         "",
         "NAN NAN\nINF INF\nMINF MINF\n2.0 2.0F\n"},
        {{"number", "-1.25"}, "", "-1.25 -1.25F\n"},
    });
    // All values share one array in one document. The results are strings, so infinity, which JSON
    // numbers cannot express, needs no special form.
    expectJsonRuns({
        {{"number", "--json", "0.1", "inf"},
         "",
         {json::array({{{"text", "0.1"}, {"double", "0.1"}, {"float", "0.1F"}},
                       {{"text", "inf"}, {"double", "rtInf"}, {"float", "rtInfF"}}})}},
    });
    // 1e999 is beyond the double range and is refused rather than turned into infinity, though the
    // word inf itself is accepted. --names needs exactly three names, so two and four both fail.
    expectUsageErrors({
        {{"number"}, "", "number needs at least one X"},
        {{"number", "1e999"}, "", "bad X '1e999'"},
        {{"number", "0x10"}, "", "bad X '0x10'"},
        {{"number", " 1"}, "", "bad X ' 1'"},
        {{"number", "--names", "a,b", "1"}, "", "bad --names 'a,b'"},
        {{"number", "--names", "a,b,c,d", "1"}, "", "bad --names 'a,b,c,d'"},
    });
}

// ---- pxu bdname -----------------------------------------------------------------------------

char const kNameWarn[] =
    "warning: px_utility:caseSensitiveBlockDiagramNames:NameWarn: The block diagram names "
    "\"engine\" and \"Engine\" differ only in case; they are treated as the same name.\n";

TEST(PxuBdname, CompareByMode) {
    // The full stdout of a warning, up to the mode line, which the cases append. Log lines and the
    // warning belong here because expectRuns wants an empty stderr when the exit code is 0.
    std::string const warned = "log 4: Case sensitivity: true\n"
                               "log 4: Name check: Found case-insensitive match for engine : "
                               "Engine\n"
                               "log 256: Name check: Not found case-sensitive match\n" +
                               std::string(kNameWarn) + "equal: true\norder: equivalent\n";
    // Without --mode the result is that of warn. Off ignores case silently; on, also written 2,
    // compares exactly, so engine sorts after Engine because lower-case letters follow capitals in
    // ASCII. Warn logs and warns only for names that differ in case alone: a and b, or two equal
    // names, print just the result. With --paths only the file name without folder and extension
    // counts, so C:\x\Model.abc is matched against model; an exact match is logged but not warned
    // about, and no equal or order line is printed.
    expectRuns({
        {{"bdname", "compare", "engine", "Engine"}, "", warned + "mode: warn\n"},
        {{"bdname", "compare", "--mode", "warn", "engine", "Engine"}, "", warned + "mode: warn\n"},
        {{"bdname", "compare", "--mode", "off", "engine", "Engine"},
         "",
         "equal: true\norder: equivalent\nmode: off\n"},
        {{"bdname", "compare", "--mode", "on", "engine", "Engine"},
         "",
         "equal: false\norder: after\nmode: on\n"},
        {{"bdname", "compare", "--mode", "2", "Engine", "engine"},
         "",
         "equal: false\norder: before\nmode: on\n"},
        {{"bdname", "compare", "a", "b"}, "", "equal: false\norder: before\nmode: warn\n"},
        {{"bdname", "compare", "same", "same"}, "", "equal: true\norder: equivalent\nmode: warn\n"},
        {{"bdname", "compare", "--paths", "C:\\x\\Model.abc", "D:\\y\\model.xyz"},
         "",
         "log 4: Case sensitivity: true\n"
         "log 4: Path check: Found case-insensitive match for C:\\x\\Model.abc : "
         "D:\\y\\model.xyz\n"
         "log 256: Path check: Not found case-sensitive match\n"
         "warning: px_utility:caseSensitiveBlockDiagramNames:PathWarn: The file "
         "\"D:\\y\\model.xyz\" "
         "is named \"model\", which matches the block diagram name \"Model\" only when case is "
         "ignored.\n"
         "mode: warn\n"},
        {{"bdname", "compare", "--paths", "C:\\x\\model.abc", "D:\\y\\model.xyz"},
         "",
         "log 4: Case sensitivity: true\n"
         "log 4: Path check: Found case-sensitive match for D:\\y\\model.xyz\n"
         "mode: warn\n"},
    });
}

TEST(PxuBdname, AnInvalidModeValueIsTurnedOff) {
    // The setter's signature as the compiler writes it (the tool and this test share the
    // compiler).
#if defined(__clang__)
    std::string const setter = "void pxu::feature::bdcase::featureFlag(pxu::feature::bdcase::flag)";
#else
    // Here the parameter type appears without its namespace, while the other branch spells it out
    // in full. The text is compared exactly, so a compiler that writes signatures in another way
    // needs its own branch.
    std::string const setter = "void pxu::feature::bdcase::featureFlag(flag)";
#endif
    // The setter's signature is logged at level 32 before the two change lines and at level 64
    // after them. The old value shown is the rejected 7, not the default 1, and the new one is 0.
    // The comparison then runs as off, so abc equals ABC.
    std::string const expected =
        "log 32: " + setter +
        "\n"
        "log 8:   Flag Changed. Old Value = 7\n"
        "log 8:   Flag Changed. New Value = 0\n"
        "log 64: " +
        setter +
        "\n"
        "warning: px_utility:caseSensitiveBlockDiagramNames:InvalidFlag: The value 7 of the "
        "feature switch caseSensitiveBlockDiagramNames is not a valid mode (0, 1 or 2); block "
        "diagram names are now compared without regard to case.\n"
        "log 8: Failed to convert integer 7 to a valid feature flag. Turning off feature.\n"
        "equal: true\norder: equivalent\nmode: off\n";
    // 7 is a whole number, so the command line accepts it and the run succeeds with the mode
    // turned off. Words other than off, warn and on, the capitalised ON, and a number too large
    // for 32 bits are refused earlier with exit code 2. The byte C3 opens a two-byte UTF-8
    // sequence, so alone it is not valid text.
    expectRuns({{{"bdname", "compare", "--mode", "7", "abc", "ABC"}, "", expected}});
    expectUsageErrors({
        {{"bdname", "compare", "--mode", "loud", "a", "b"},
         "",
         "bad --mode 'loud' (expected off, warn or on, or a whole number"},
        {{"bdname", "compare", "--mode", "ON", "a", "b"}, "", "bad --mode 'ON'"},
        {{"bdname", "compare", "--mode", "99999999999", "a", "b"}, "", "bad --mode '99999999999'"},
        {{"bdname", "compare", "a"}, "", "compare takes two names A and B"},
        {{"bdname", "compare", "a", "b", "c"}, "", "compare takes two names A and B"},
        {{"bdname", "compare", "a", std::string("\xC3", 1)}, "", "not UTF-8"},
    });
}

// Carries the same facts as the text form, with warnings and log lines as arrays inside one
// document; id and message are separate and the "warning:" prefix is gone. When nothing was
// reported both arrays are still present and empty, and json::array() says so, since the
// comparison tells an empty array from null or a missing key.
TEST(PxuBdname, Json) {
    expectJsonRuns({
        {{"bdname", "compare", "--json", "engine", "Engine"},
         "",
         {{{"mode", "warn"},
           {"equal", true},
           {"order", "equivalent"},
           {"warnings",
            {{{"id", "px_utility:caseSensitiveBlockDiagramNames:NameWarn"},
              {"message", "The block diagram names \"engine\" and \"Engine\" differ only in case; "
                          "they are treated as the same name."}}}},
           {"log",
            {{{"level", 4}, {"text", "Case sensitivity: true"}},
             {{"level", 4},
              {"text", "Name check: Found case-insensitive match for engine : Engine"}},
             {{"level", 256}, {"text", "Name check: Not found case-sensitive match"}}}}}}},
        {{"bdname", "compare", "--json", "--mode", "on", "x", "X"},
         "",
         {{{"mode", "on"},
           {"equal", false},
           {"order", "after"},
           {"warnings", json::array()},
           {"log", json::array()}}}},
    });
}

} // namespace
