// pxu color as a program: standard colours by name and index, colour text, the cache's
// statistics. Expected texts follow from the standard colour table and the colour text rules.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using namespace pxu::testing;

TEST(PxuColor, Name) {
    // Case is ignored in the lookup, and the answer repeats the input as typed before the standard
    // spelling. automatic has an index of its own, 12, but the same rgb as white. In the last case
    // red is printed before nocolour fails, and blue is not reached, so earlier answers stay on
    // standard output.
    expectRuns({
        {{"color", "name", "red"}, "", "red: red, index 2, rgb (0.9, 0, 0)\n"},
        {{"color", "name", "RED", "lightseagreen"},
         "",
         "RED: red, index 2, rgb (0.9, 0, 0)\n"
         "lightseagreen: lightSeaGreen, index 20, rgb (0.1255, 0.698, 0.6667)\n"},
        {{"color", "name", "automatic"}, "", "automatic: automatic, index 12, rgb (1, 1, 1)\n"},
        {{"color", "name"},
         "black\nDarkSalmon\n",
         "black: black, index 0, rgb (0, 0, 0)\n"
         "DarkSalmon: darkSalmon, index 18, rgb (0.9137, 0.5882, 0.4784)\n"},
        // Names are whole texts: no trimming, no near misses.
        {{"color", "name", "grey"}, "", "", 1},
        {{"color", "name", " red"}, "", "", 1},
        {{"color", "name", "red", "nocolour", "blue"},
         "",
         "red: red, index 2, rgb (0.9, 0, 0)\n",
         1},
    });
    // The message lists every standard name, on lines short enough to be printed whole.
    PxuResult const r = runPxu({"color", "name", "grey"});
    // The names stand in index order, starting with black at 0 and ending with darkMagenta at 22;
    // a change to the table's order or spelling shows up here.
    EXPECT_EQ(r.err, "pxu: unknown colour name 'grey'; the standard names are:\n"
                     "  black, white, red, green, blue, yellow, magenta, cyan, gray, orange, "
                     "lightBlue,\n"
                     "  darkGreen, automatic, brown, purple, darkBlue, smahtGuide, paleyellow,\n"
                     "  darkSalmon, blueViolet, lightSeaGreen, darkYellow, darkMagenta\n");
    // The member input keeps the text as typed, Cyan, while name has the standard spelling.
    expectJsonRuns({
        {{"color", "name", "--json", "Cyan"},
         "",
         {{{"input", "Cyan"},
           {"name", "cyan"},
           {"index", 7},
           {"red", 0.0},
           {"green", 0.82},
           {"blue", 0.82}}}},
    });
}

TEST(PxuColor, Index) {
    // Besides the table's own 0 to 22, some larger numbers are known: 273 answers as cyan, 7, and
    // 30 as white, 1. The answer starts with the number given. 23 lies just past the table and is
    // refused, as is -1.
    expectRuns({
        {{"color", "index", "2"}, "", "2: red, index 2, rgb (0.9, 0, 0)\n"},
        {{"color", "index", "273", "30"},
         "",
         "273: cyan, index 7, rgb (0, 0.82, 0.82)\n30: white, index 1, rgb (1, 1, 1)\n"},
        {{"color", "index"}, "22\n", "22: darkMagenta, index 22, rgb (0.55, 0, 0.55)\n"},
        {{"color", "index", "23"}, "", "", 1},
        {{"color", "index", "-1"}, "", "", 1},
    });
    PxuResult const r = runPxu({"color", "index", "23"});
    EXPECT_NE(r.err.find("unknown colour index 23"), std::string::npos) << r.err;
    // These texts are no integers, or too large for 32 bits, and count as bad usage; 23 and -1
    // above are proper integers that merely name no colour, and exit with 1.
    expectUsageErrors({
        {{"color", "index", "x"}, "", "colour index"},
        {{"color", "index", "1.5"}, "", "colour index"},
        {{"color", "index", "99999999999"}, "", "colour index"},
    });
}

TEST(PxuColor, Text) {
    // Components above 1 are cut to 1, so [2, 0.5, 300] gives (1, 0.5, 1). A minus before the
    // second number is dropped and a fourth number ignored, but a minus before the first, a
    // missing third or the form "1." is refused. With --by-bytes 0.999 matches white's 1, and the
    // text and the index then come from different entries, automatic and 1. A colour outside the
    // table has index -1.
    expectRuns({
        {{"color", "text", "[0.2, 0.4, 0.6]"},
         "",
         "rgb (0.2, 0.4, 0.6) text [0.200000, 0.400000, 0.600000] index -1\n"},
        {{"color", "text", "RED"}, "", "rgb (0.9, 0, 0) text red index 2\n"},
        {{"color", "text", "[2, 0.5, 300]"},
         "",
         "rgb (1, 0.5, 1) text [1.000000, 0.500000, 1.000000] index -1\n"},
        {{"color", "text", "[0.5, -0.25, 0.75, 9]"},
         "",
         "rgb (0.5, 0.25, 0.75) text [0.500000, 0.250000, 0.750000] index -1\n"},
        {{"color", "text", "[.5 .5 .5]"}, "", "rgb (0.5, 0.5, 0.5) text gray index 8\n"},
        {{"color", "text", "[1 1 1]"}, "", "rgb (1, 1, 1) text white index 1\n"},
        {{"color", "text", "--by-bytes", "[0.999 0.999 0.999]"},
         "",
         "rgb (0.999, 0.999, 0.999) text automatic index 1\n"},
        {{"color", "text", "[0.999 0.999 0.999]"},
         "",
         "rgb (0.999, 0.999, 0.999) text [0.999000, 0.999000, 0.999000] index -1\n"},
        {{"color", "text"},
         "red\n [0;0;1] \n",
         "rgb (0.9, 0, 0) text red index 2\nrgb (0, 0, 1) text [0.000000, 0.000000, 1.000000] "
         "index -1\n"},
        {{"color", "text", "--black-if-unknown", "[1., 0, 0]"},
         "",
         "rgb (0, 0, 0) text black index 0\n"},
        {{"color", "text", "[1., 0, 0]"}, "", "", 1},
        {{"color", "text", "[-0.5, 0.2, 0.3]"}, "", "", 1},
        {{"color", "text", "[0.5, 0.5]"}, "", "", 1},
        {{"color", "text", ""}, "", "", 1},
    });
    PxuResult const r = runPxu({"color", "text", "[0.5, 0.5]"});
    EXPECT_NE(r.err.find("not a colour: '[0.5, 0.5]'"), std::string::npos) << r.err;
    // A long text is quoted in part only.
    PxuResult const long_ = runPxu({"color", "text", "[" + rep(',', 100000)});
    EXPECT_EQ(long_.exitCode, 1);
    // The argument has 100,001 characters, so a message that quoted it whole would be far over
    // this bound.
    EXPECT_LT(long_.err.size(), 1000u);
    // 0.25, 0.5 and 1 are exact in binary, so comparing the numbers for equality is sound.
    expectJsonRuns({
        {{"color", "text", "--json", "[0.25 0.5 1]"},
         "",
         {{{"input", "[0.25 0.5 1]"},
           {"red", 0.25},
           {"green", 0.5},
           {"blue", 1.0},
           {"text", "[0.250000, 0.500000, 1.000000]"},
           {"index", -1}}}},
    });
    // The length 6 keeps the NUL inside the input; without it the string would end after "red".
    expectUsageErrors({
        {{"color", "text", "a\xff"}, "", "UTF-8"},
        {{"color", "text"}, std::string("red\0x\n", 6), "NUL"},
    });
}

TEST(PxuColor, Stats) {
    // Blanks and semicolons are two spellings of one colour, so they share an entry with two
    // references. The green given last is listed first: entries do not follow the order of the
    // arguments.
    expectJsonRuns({
        {{"color", "stats", "--json"}, "", {{{"colors", 0}, {"entries", json::array()}}}},
        {{"color", "stats", "--json", "[0.5 0.5 0.25]", "[0.5;0.5;0.25]", "[0 1 0]"},
         "",
         {{{"colors", 2},
           {"entries",
            {{{"red", 0.0}, {"green", 1.0}, {"blue", 0.0}, {"references", 1}},
             {{"red", 0.5}, {"green", 0.5}, {"blue", 0.25}, {"references", 2}}}}}}},
    });
    // A name builds the standard map: its 22 distinct colours, white held twice.
    PxuResult const named = runPxu({"color", "stats", "--json", "red"});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    json const j = json::parse(named.out);
    // The table has 23 names, but white and automatic share (1, 1, 1), which leaves 22 entries.
    EXPECT_EQ(j["colors"], 22);
    for (json const& e : j["entries"]) {
        bool const red = e["red"] == 0.9 && e["green"] == 0.0 && e["blue"] == 0.0;
        bool const white = e["red"] == 1.0 && e["green"] == 1.0 && e["blue"] == 1.0;
        // The condition groups as (red || white) ? 2 : 1. White is held under its two names; red
        // is held by the map and once more by the argument.
        EXPECT_EQ(e["references"], red || white ? 2 : 1) << e.dump();
    }
    PxuResult const text = runPxu({"color", "stats", "[0.5 0.5 0.25]", "[0.5;0.5;0.25]"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // rfind with position 0 tests for a prefix. The address after 0x differs between runs, so the
    // text is checked at its start and its end but not in between.
    EXPECT_EQ(text.out.rfind("PXColorCache instance 0x", 0), 0u) << text.out;
    std::string const tail = ", (1 entries)\n (0.500000,0.500000,0.250000), 2 references\n";
    // Guards the subtraction below: for a shorter text the unsigned difference would wrap and
    // substr would throw.
    ASSERT_GE(text.out.size(), tail.size());
    EXPECT_EQ(text.out.substr(text.out.size() - tail.size()), tail);
    expectRuns({{{"color", "stats", "[1., 0, 0]"}, "", "", 1}});
}

TEST(PxuColor, HelpAndUsage) {
    expectHelpMentionsJson(
        {{"color", "name"}, {"color", "index"}, {"color", "text"}, {"color", "stats"}});
    // A bare "color" is bad usage and not a request for help, so a subcommand is required.
    expectUsageErrors({
        {{"color"}, "", "subcommand"},
        {{"color", "text", "--nope", "red"}, "", "--nope"},
    });
}

} // namespace
