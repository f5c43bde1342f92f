// pxu bdname compare, the case rules of diagram names as a program. Expected texts follow from the
// library's documented rules (switch records, snapping, literal text, the case rules' warnings and
// log lines), not from earlier runs of the tool.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

char const kNameWarn[] =
    "warning: px_utility:caseSensitiveBlockDiagramNames:NameWarn: The block diagram names "
    "\"engine\" and \"Engine\" differ only in case; they are treated as the same name.\n";

// Without --mode the result is that of warn: names differing in case are equal, but the log and a
// warning say so. off gives the same answer silently. on tells them apart by character code, so
// engine comes after Engine, since e is 0x65 and E is 0x45, and swapping the names gives before.
// Names that match exactly, or differ in more than case, print no log lines in warn mode.
TEST(PxuBdname, CompareByMode) {
    // The output common to the run with the default mode and the one with warn spelled out.
    // kNameWarn has to become a std::string here, because two character arrays cannot be joined
    // with +.
    std::string const warned = "log 4: Case sensitivity: true\n"
                               "log 4: Name check: Found case-insensitive match for engine : "
                               "Engine\n"
                               "log 256: Name check: Not found case-sensitive match\n" +
                               std::string(kNameWarn) + "equal: true\norder: equivalent\n";
    // The number 2 is accepted for --mode and reported by its name, on. With --paths the folder
    // and the extension are ignored, so C:\x\Model.abc and D:\y\model.xyz are compared as Model
    // and model; these runs print no equal or order lines, and an exact match is logged as well.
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

// 7 is a well-formed number and so gets past the argument check, but it is not a mode. The
// comparison then resets the switch to 0, warns, and goes on as off, which is why abc and ABC end
// up equal with no name-check lines.
TEST(PxuBdname, AnInvalidModeValueIsTurnedOff) {
    // The setter's signature as the compiler writes it (the tool and this test share the
    // compiler).
#if defined(__clang__)
    std::string const setter = "void pxu::feature::bdcase::featureFlag(pxu::feature::bdcase::flag)";
#else
    // Compilers other than clang are expected to write the parameter type without its namespaces.
    std::string const setter = "void pxu::feature::bdcase::featureFlag(flag)";
#endif
    // The order matters: the setter logs its signature at level 32, the old and new values at
    // level 8, and its signature again at level 64. The warning and the conversion message follow,
    // and the result comes last.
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
    expectRuns({{{"bdname", "compare", "--mode", "7", "abc", "ABC"}, "", expected}});
    // Mode names are matched with their case, so ON is refused although on is valid. 99999999999
    // does not fit in 32 bits and is refused as an argument, unlike 7, which reaches the switch.
    // The byte 0xC3 opens a two-byte character that never continues, so the name is not UTF-8.
    expectUsageErrors({
        {{"bdname", "compare", "--mode", "loud", "a", "b"},
         "",
         "bad --mode 'loud' (expected off, warn or on, or a whole number"},
        {{"bdname", "compare", "--mode", "ON", "a", "b"}, "", "bad --mode 'ON'"},
        {{"bdname", "compare", "--mode", "", "a", "b"}, "", "pxu: --mode: the value is empty"},
        {{"bdname", "compare", "--mode", "99999999999", "a", "b"}, "", "bad --mode '99999999999'"},
        {{"bdname", "compare", "a"}, "", "compare takes two names A and B"},
        {{"bdname", "compare", "a", "b", "c"}, "", "compare takes two names A and B"},
        {{"bdname", "compare", "a", std::string("\xC3", 1)}, "", "not UTF-8"},
    });
}

TEST(PxuBdname, Json) {
    // The first run has the same names as the first text run: its log lines become objects with a
    // numeric level, and the warning is split into id and message without the "warning:" prefix.
    // When nothing was reported, warnings and log are still present as empty arrays, so a reader
    // need not test for the keys.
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
