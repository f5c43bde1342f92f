// pxu blockpath as a program: parsing plain block paths into names, printing names as a path,
// comparing paths under each block diagram name case mode.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using namespace pxu::testing;

// Checks the program from outside: each table row gives the arguments, the standard input and the
// expected result, and a shared helper takes the whole table. Parse and Print cover opposite
// directions of one notation, so a change to how slashes are read or written has to keep both
// tables in agreement. Equal builds on the same notation and adds the case rules, where the
// warning text below comes before the result.
std::string const kNameWarn =
    "warning: px_utility:caseSensitiveBlockDiagramNames:NameWarn: The block diagram names \"m\" "
    "and \"M\" differ only in case; they are treated as the same name.\n";

// A single slash ends a name and a doubled one is a slash inside a block name, so "m/a//b/c" gives
// m, a/b and c. The diagram name ends at its first slash, so in "m//a" the second slash ends an
// empty block name.
TEST(PxuBlockPath, Parse) {
    // The "\x01" literal is split before "b" because a hex escape takes every hex digit that
    // follows; joined, it would be the single byte 0x1B.
    expectRuns({
        {{"blockpath", "parse", "m/a//b/c"},
         "",
         "block diagram: m\nblock 1: a/b\nblock 2: c\npath: m/a//b/c\n"},
        {{"blockpath", "parse", "m//a"},
         "",
         "block diagram: m\nblock 1: \"\"\nblock 2: a\npath: m//a\n"},
        // Control characters are escaped, so a name shows what it holds.
        {{"blockpath", "parse",
          "m/a\x01"
          "b\tc\x7F"},
         "",
         "block diagram: m\nblock 1: a\\x01b\\x09c\\x7F\npath: m/a\\x01b\\x09c\\x7F\n"},
        {{"blockpath", "parse", "m"}, "", "block diagram: m\npath: m\n"},
        {{"blockpath", "parse", "m/a/"}, "", "block diagram: m\nblock 1: a\npath: m/a\n"},
        {{"blockpath", "parse", "--no-model", "m/a"},
         "",
         "block diagram: (none)\nblock 1: m\nblock 2: a\npath: m/a\n"},
        // A carriage return is stored as a line feed, shown as \n; a backslash as \\.
        {{"blockpath", "parse", "m\\x/a\rb"},
         "",
         "block diagram: m\\\\x\nblock 1: a\\nb\npath: m\\\\x/a\\nb\n"},
        {{"blockpath", "parse", "a/b", "[c,d]/-e"},
         "",
         "block diagram: a\nblock 1: b\npath: a/b\n\nblock diagram: [c,d]\nblock 1: -e\npath: "
         "[c,d]/-e\n"},
        {{"blockpath", "parse"}, "x/y\n", "block diagram: x\nblock 1: y\npath: x/y\n"},
    });
    expectJsonRuns({
        {{"blockpath", "parse", "--json", "m/a//b", "--no-model"},
         "",
         {{{"blockDiagram", nullptr}, {"blocks", {"m", "a/b"}}, {"path", "m/a//b"}}}},
        {{"blockpath", "parse", "--json", "\xc3\xa9/\xe2\x88\x91"},
         "",
         {{{"blockDiagram", "\xc3\xa9"},
           {"blocks", {"\xe2\x88\x91"}},
           {"path", "\xc3\xa9/\xe2\x88\x91"}}}},
    });
    // The explicit length 6 keeps the bytes after the NUL; built from the pointer alone, the
    // string would stop at "a/b".
    expectUsageErrors({
        {{"blockpath", "parse", "a\xff"}, "", "UTF-8"},
        {{"blockpath", "parse"}, std::string("a/b\0c\n", 6), "NUL"},
    });
}

TEST(PxuBlockPath, Print) {
    // With --no-model the first name is a block too, so its slash is doubled like any other.
    expectRuns({
        {{"blockpath", "print", "top", "a/b", "c"}, "", "top/a//b/c\n"},
        {{"blockpath", "print", "--no-model", "a/b", "c"}, "", "a//b/c\n"},
        {{"blockpath", "print", "m"}, "", "m\n"},
        {{"blockpath", "print", "m", "", "x"}, "", "m//x\n"},
    });
    expectJsonRuns({{{"blockpath", "print", "--json", "m", "a"}, "", {{{"path", "m/a"}}}}});
    expectUsageErrors({{{"blockpath", "print"}, "", "NAME"}});
}

TEST(PxuBlockPath, Equal) {
    // Without --mode, names differing in case match but warn; "off" matches them silently. Under
    // --no-model, m and M are block names, which stay case-sensitive.
    expectRuns({
        {{"blockpath", "equal", "m/a", "M/a"},
         "",
         kNameWarn + "equal: true\nsame block diagram: true\n"},
        {{"blockpath", "equal", "--mode", "off", "m/a", "M/a"},
         "",
         "equal: true\nsame block diagram: true\n"},
        {{"blockpath", "equal", "--mode", "on", "m/a", "M/a"},
         "",
         "equal: false\nsame block diagram: false\n"},
        {{"blockpath", "equal", "--mode", "on", "m/a  b", "m/a b"},
         "",
         "equal: true\nsame block diagram: true\n"},
        {{"blockpath", "equal", "--no-model", "m/a", "M/a"},
         "",
         "equal: false\nsame block diagram: false\n"},
        {{"blockpath", "equal", "m/a", "m/a/b"}, "", "equal: false\nsame block diagram: true\n"},
    });
    // The warnings member is expected even when empty.
    expectJsonRuns({
        {{"blockpath", "equal", "--json", "--mode", "off", "m/a", "n/a"},
         "",
         {{{"equal", false}, {"sameBlockDiagram", false}, {"warnings", json::array()}}}},
    });
    expectUsageErrors({
        {{"blockpath", "equal", "m"}, "", "two paths"},
        {{"blockpath", "equal", "--mode", "maybe", "a", "b"}, "", "--mode"},
    });
}

TEST(PxuBlockPath, Help) {
    expectHelpMentionsJson(
        {{"blockpath", "parse"}, {"blockpath", "print"}, {"blockpath", "equal"}});
}

} // namespace
