// pxu revision tags, and release-version parse, compare and current as a program. Every expected
// text follows from the library's documented rules, not from earlier runs of the tool.
#include "px_utility/core_util/plexa_version.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

std::string revised(std::string const& templateText, std::string const& rendered) {
    return "template: " + templateText + "\nrendered: " + rendered + "\n";
}

TEST(PxuRevision, RendersAndAdvancesTags) {
    std::string const open = "%<AutoIncrement:";
    std::string const digits127 = rep('1', 127);
    expectRuns({
        {{"revision", "--increment", "1." + open + "33>"},
         "",
         revised("1." + open + "34>", "1.34")},
        {{"revision", "1." + open + "33>"}, "", revised("1." + open + "33>", "1.33")},
        // The opening is found in any case and written back in its canonical spelling.
        {{"revision", "v%<autoincrement:5>"}, "", revised("v" + open + "5>", "v5")},
        {{"revision", open + " 7 >"}, "", revised(open + " 7 >", "7")},
        {{"revision", "--increment", open + " 7 >"}, "", revised(open + "8>", "8")},
        // The number is read as atoi reads it.
        {{"revision", "--increment", open + "x>"}, "", revised(open + "1>", "1")},
        {{"revision", "--increment", open + "-5>"}, "", revised(open + "-4>", "-4")},
        {{"revision", "--increment", open + "12abc>"}, "", revised(open + "13>", "13")},
        {{"revision", "--increment", open + ">"}, "", revised(open + "1>", "1")},
        {{"revision", open + ">"}, "", revised(open + ">", "")},
        {{"revision", "--increment", "a" + open + "1>b%<AUTOINCREMENT:9>c"},
         "",
         revised("a" + open + "2>b" + open + "10>c", "a2b10c")},
        {{"revision", "a > b " + open + "3> >"},
         "",
         revised("a > b " + open + "3> >", "a > b 3 >")},
        {{"revision", "plain"}, "", revised("plain", "plain")},
        {{"revision", "abc%<AutoIncr"}, "", revised("abc%<AutoIncr", "abc%<AutoIncr")},
        {{"revision", ""}, "", revised("", "")},
        {{"revision", open + digits127 + ">"}, "", revised(open + digits127 + ">", digits127)},
        {{"revision", open + "2147483647>"}, "", revised(open + "2147483647>", "2147483647")},
        {{"revision", "--increment", open + "2147483646>"},
         "",
         revised(open + "2147483647>", "2147483647")},
        // Refused tags: nothing printed, exit code 1.
        {{"revision", open + "1"}, "", "", 1},
        {{"revision", open + rep('1', 128) + ">"}, "", "", 1},
        {{"revision", open + "1>" + open + "2"}, "", "", 1},
        {{"revision", "--increment", open + "2147483647>"}, "", "", 1},
        {{"revision", "--increment", open + "99999999999>"}, "", "", 1},
    });
    expectJsonRuns({
        {{"revision", "--json", "--increment", "a" + open + "1>"},
         "",
         {{{"template", "a" + open + "2>"}, {"rendered", "a2"}}}},
    });
}

TEST(PxuRevision, BadUsage) {
    expectUsageErrors({
        {{"revision"}, "", "exactly one TEXT"},
        {{"revision", "a", "b"}, "", "exactly one TEXT"},
        {{"revision", "--bogus", "a"}, "", "--bogus"},
        {{"revision", "\xFF"}, "", "UTF-8"},
    });
}

// The line release-version prints for a version: text form, fields and double form.
std::string versionLine(std::string const& text, int major, int minor, int servicePack,
                        std::string const& doubleText) {
    return text + " major=" + std::to_string(major) + " minor=" + std::to_string(minor) +
           " servicePack=" + std::to_string(servicePack) + " double=" + doubleText +
           (major < 0 ? " unknown" : "");
}

// The JSON object of a version; its double form is minor / 10 + major + servicePack / 1000.
json versionJson(std::string const& text, int major, int minor, int servicePack) {
    return {{"major", major},
            {"minor", minor},
            {"servicePack", servicePack},
            {"unknown", major < 0},
            {"text", text},
            {"double", minor / 10.0 + major + servicePack / 1000.0}};
}

TEST(PxuReleaseVersion, Parse) {
    expectRuns({
        {{"release-version", "parse", "6.4", "2.20", "2.9", "3.9", "8", "abc", " 7.3"},
         "",
         versionLine("6.4", 6, 4, 0, "6.4") + "\n" + versionLine("2.2", 2, 2, 0, "2.2") + "\n" +
             versionLine("2.1", 2, 1, 0, "2.1") + "\n" + versionLine("3.9", 3, 9, 0, "3.9") + "\n" +
             versionLine("8.0", 8, 0, 0, "8") + "\n" + versionLine("-1.0", -1, 0, 0, "-1") + "\n" +
             versionLine("7.3", 7, 3, 0, "7.3") + "\n"},
        // A part that cannot be read stays 0; a negative major is unknown but keeps its fields.
        {{"release-version", "parse", "6.x", "6..1", "-3.2"},
         "",
         versionLine("6.0", 6, 0, 0, "6") + "\n" + versionLine("6.0.1", 6, 0, 1, "6.001") + "\n" +
             versionLine("-3.2", -3, 2, 0, "-2.8") + "\n"},
        // A number too large for an int makes the version unknown.
        {{"release-version", "parse", "99999999999.1"},
         "",
         versionLine("-1.0", -1, 0, 0, "-1") + "\n"},
        {{"release-version", "parse", "--double", "6.4", "6.4001", "nan", "inf", "1e300"},
         "",
         versionLine("6.4", 6, 4, 0, "6.4") + "\n" + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             versionLine("-1.0", -1, 0, 0, "-1") + "\n" + versionLine("-1.0", -1, 0, 0, "-1") +
             "\n" + versionLine("-1.0", -1, 0, 0, "-1") + "\n"},
    });
    expectJsonRuns({
        {{"release-version", "parse", "--json", "6.4.1", "2.9.3", "6.4.1.7", "6.10"},
         "",
         {json::array({versionJson("6.4.1", 6, 4, 1), versionJson("2.1.3", 2, 1, 3),
                       versionJson("6.4.1", 6, 4, 1), versionJson("6.10", 6, 10, 0)})}},
        {{"release-version", "parse", "--json", "--double", "6.401", "-0.5"},
         "",
         {json::array({versionJson("6.4.1", 6, 4, 1), versionJson("-1.5", -1, 5, 0)})}},
    });
}

// The six comparison lines of release-version compare.
std::string comparisons(bool eq, bool ne, bool lt, bool le, bool gt, bool ge) {
    auto word = [](bool b) { return b ? std::string("true") : std::string("false"); };
    return "== " + word(eq) + "\n!= " + word(ne) + "\n< " + word(lt) + "\n<= " + word(le) + "\n> " +
           word(gt) + "\n>= " + word(ge) + "\n";
}

json compareJson(json const& left, json const& right, bool eq, bool ne, bool lt, bool le, bool gt,
                 bool ge) {
    return {{"left", left}, {"right", right}, {"==", eq}, {"!=", ne},
            {"<", lt},      {"<=", le},       {">", gt},  {">=", ge}};
}

TEST(PxuReleaseVersion, CompareAndCurrent) {
    std::string const unknown = "left: " + versionLine("-1.0", -1, 0, 0, "-1") + "\n";
    expectRuns({
        // An unknown version on the left compares false except !=.
        {{"release-version", "compare", "abc", "6.4"},
         "",
         unknown + "right: " + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             comparisons(false, true, false, false, false, false)},
        {{"release-version", "compare", "6.4", "6.4"},
         "",
         "left: " + versionLine("6.4", 6, 4, 0, "6.4") +
             "\nright: " + versionLine("6.4", 6, 4, 0, "6.4") + "\n" +
             comparisons(true, false, false, true, false, true)},
    });
    json const v640 = versionJson("6.4", 6, 4, 0);
    json const v641 = versionJson("6.4.1", 6, 4, 1);
    json const v6100 = versionJson("6.10", 6, 10, 0);
    json const v700 = versionJson("7.0", 7, 0, 0);
    json const v050 = versionJson("0.5", 0, 5, 0);
    json const none = versionJson("-1.0", -1, 0, 0);
    expectJsonRuns({
        {{"release-version", "compare", "--json", "6.4", "abc"},
         "",
         {compareJson(v640, none, false, true, false, false, true, true)}},
        // A major of 0 equals nothing, itself included.
        {{"release-version", "compare", "--json", "0.5", "0.5"},
         "",
         {compareJson(v050, v050, false, true, false, false, true, true)}},
        {{"release-version", "compare", "--json", "6.4", "6.4.1"},
         "",
         {compareJson(v640, v641, false, true, true, true, false, false)}},
        {{"release-version", "compare", "--json", "6.4.1", "6.10"},
         "",
         {compareJson(v641, v6100, false, true, true, true, false, false)}},
        {{"release-version", "compare", "--json", "7", "6.10"},
         "",
         {compareJson(v700, v6100, false, true, false, false, true, true)}},
    });

    // The build's own constants.
    pxu::PlexaVersion const current = pxu::PlexaVersion::getCurrent();
    std::string text;
    for (wchar_t const* p = pxu::getCurrentPlexaVersionString(); *p != 0; ++p) {
        text += static_cast<char>(*p); // digits and a point
    }
    json const currentJson = versionJson(text, current.getMajor(), current.getMinor(), 0);
    ASSERT_EQ(current.getServicePack(), 0);
    expectJsonRuns({
        {{"release-version", "current", "--json"},
         "",
         {{{"version", currentJson},
           {"text", text},
           {"fileFormatPatch", pxu::getFileFormatPatchVersion()}}}},
    });
    PxuResult const r = runPxu({"release-version", "current"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.rfind("version: " + text + " major=" + std::to_string(current.getMajor()), 0),
              0u)
        << r.out;
    EXPECT_NE(r.out.find("\ntext: " + text + "\nfile format patch: " +
                         std::to_string(pxu::getFileFormatPatchVersion()) + "\n"),
              std::string::npos)
        << r.out;
}

TEST(PxuReleaseVersion, BadUsage) {
    expectUsageErrors({
        {{"release-version"}, "", "subcommand"},
        {{"release-version", "parse"}, "", "at least one TEXT"},
        {{"release-version", "parse", "--double", "x"}, "", "bad number 'x'"},
        {{"release-version", "parse", "--double", "6.4x"}, "", "bad number '6.4x'"},
        {{"release-version", "parse", "\xFF"}, "", "UTF-8"},
        {{"release-version", "compare", "1"}, "", "exactly two"},
        {{"release-version", "compare", "1", "2", "3"}, "", "exactly two"},
        {{"release-version", "current", "extra"}, "", "extra"},
    });
}

} // namespace
