// pxu path encode, decode, normal, levels, model, strip, block and escape as a program. Every
// expected text follows from the library's documented rules, not from earlier runs of the tool.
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

TEST(PxuPath, Encode) {
    expectRuns({
        {{"path", "encode", "a|b", "m", "x/y"}, "", "a~|b|m/x/y\n"},
        {{"path", "encode", "--sep", "at", "a|b", "m", "x/y"}, "", "a~|b@m/x/y\n"},
        // Without second and third parts no separator is written, whatever it is.
        {{"path", "encode", "a|b"}, "", "a~|b\n"},
        {{"path", "encode", "--sep", "at", "a|b", "", ""}, "", "a~|b\n"},
        {{"path", "encode", "--sep", "none", "a|b", "m"}, "", "a~|bm\n"},
        {{"path", "encode", "--narrow", "--sep", "none", "a|b", "m"}, "", "a~|bm\n"},
        // An empty second part: the wide form writes the third part right after the separator;
        // the narrow form keeps the empty part, so the slash is written too.
        {{"path", "encode", "a", "", "x/y"}, "", "a|x/y\n"},
        {{"path", "encode", "--narrow", "a", "", "x/y"}, "", "a|/x/y\n"},
        {{"path", "encode", "--narrow", "a|b", ""}, "", "a~|b|\n"},
        {{"path", "encode", "--narrow", "a|b"}, "", "a~|b\n"},
        // The third part is the rest of an encoded path and is never escaped.
        {{"path", "encode", "a@b~c|d", "m~@", "x|y"}, "", "a~@b~~c~|d|m~~~@/x|y\n"},
        {{"path", "encode", "--narrow", "a@b~c|d", "m~@", "x|y"}, "", "a~@b~~c~|d|m~~~@/x|y\n"},
        {{"path", "encode", "", "m"}, "", "|m\n"},
        // Parts arrive as typed: brackets, commas and a leading minus are path text.
        {{"path", "encode", "[a,b]", "-m"}, "", "[a,b]|-m\n"},
        {{"path", "encode", "\xE2\x88\x91/\xC3\xA9",
          "m\xC3\xB8"
          "del",
          "x"},
         "",
         "\xE2\x88\x91/\xC3\xA9|m\xC3\xB8"
         "del/x\n"},
    });
    expectJsonRuns({
        {{"path", "encode", "--json", "a|b", "m", "x/y"}, "", {{{"encoded", "a~|b|m/x/y"}}}},
    });
}

// The four lines pxu path decode prints for one text.
std::string decoded(std::string const& first, std::string const& second, std::string const& third,
                    std::string const& sep) {
    return "first: " + first + "\nsecond: " + second + "\nthird: " + third + "\nseparator: " + sep +
           "\n";
}

TEST(PxuPath, Decode) {
    expectRuns({
        {{"path", "decode", "a~|b|m/x/y"}, "", decoded("a|b", "m", "x/y", "bar")},
        {{"path", "decode", "--whole", "a~|b|m/x/y"}, "", decoded("a|b", "", "m/x/y", "bar")},
        {{"path", "decode", "a@m/x"}, "", decoded("a", "m", "x", "at")},
        {{"path", "decode", "plain/text"}, "", decoded("plain/text", "", "", "none")},
        {{"path", "decode", "~~"}, "", decoded("~", "", "", "none")},
        // A "~" that ends the text escapes nothing and is dropped.
        {{"path", "decode", "a~"}, "", decoded("a", "", "", "none")},
        {{"path", "decode", "|m/x"}, "", decoded("", "m", "x", "bar")},
        // The model name is unescaped; the path inside it is kept as it is.
        {{"path", "decode", "a|m~|n/x~|y"}, "", decoded("a", "m|n", "x~|y", "bar")},
        // Several texts are separated by an empty line.
        {{"path", "decode", "a|m", "x~@y"},
         "",
         decoded("a", "m", "", "bar") + "\n" + decoded("x@y", "", "", "none")},
        {{"path", "decode"},
         "a|m\r\nb\n",
         decoded("a", "m", "", "bar") + "\n" + decoded("b", "", "", "none")},
        // The narrow form leaves empty second and third parts unset, except the remainder kept
        // with --whole, which is stored even when empty.
        {{"path", "decode", "--narrow", "a|m"}, "", decoded("a", "m", "(null)", "bar")},
        {{"path", "decode", "--narrow", "x"}, "", decoded("x", "(null)", "(null)", "none")},
        {{"path", "decode", "--narrow", "a|"}, "", decoded("a", "(null)", "(null)", "bar")},
        {{"path", "decode", "--narrow", "--whole", "a|"}, "", decoded("a", "(null)", "", "bar")},
        {{"path", "decode", "--narrow", ""}, "", decoded("", "(null)", "(null)", "none")},
    });
    expectJsonRuns({
        {{"path", "decode", "--json", "a~|b|m/x/y"},
         "",
         {{{"input", "a~|b|m/x/y"},
           {"first", "a|b"},
           {"second", "m"},
           {"third", "x/y"},
           {"separator", "bar"}}}},
        {{"path", "decode", "--json", "--narrow", "a|", "x"},
         "",
         {{{"input", "a|"},
           {"first", "a"},
           {"second", nullptr},
           {"third", nullptr},
           {"separator", "bar"}},
          {{"input", "x"},
           {"first", "x"},
           {"second", nullptr},
           {"third", nullptr},
           {"separator", "none"}}}},
        {{"path", "decode", "--json", "--narrow", "--whole", "a@"},
         "",
         {{{"input", "a@"},
           {"first", "a"},
           {"second", nullptr},
           {"third", ""},
           {"separator", "at"}}}},
    });
}

TEST(PxuPath, NormalAndLevels) {
    expectRuns({
        {{"path", "normal", "top/Ref|child/sub/blk", "top/Ref@child/sub/blk", "a/R1|m1/b/R2|m2/c",
          "a/R1@m1/b/R2|m2/c", "a/R1|m1/b/R2@m2/c", "a~|b~~c"},
         "",
         "top/Ref/sub/blk\ntop/Ref/sub/blk\na/R1/b/R2/c\na/R1/b/R2/c\na/R1/b/R2/c\na|b~c\n"},
        // An empty part: skipped by the wide form, an empty name between slashes in the narrow.
        {{"path", "normal", "x|m/|n/y", "|m/x"}, "", "x/y\nx\n"},
        {{"path", "normal", "--narrow", "x|m/|n/y", "|m/x"}, "", "x//y\n/x\n"},
        {{"path", "normal"}, "top/Ref|child/sub/blk\n", "top/Ref/sub/blk\n"},

        // A "|" starts a new level, an "@" stays inside its level.
        {{"path", "levels", "a/R1|m1/b"}, "", "[0] a/R1\n[1] m1/b\n"},
        {{"path", "levels", "a/R1@m1/b"}, "", "[0] a/R1@m1/b\n"},
        {{"path", "levels", "a@b|c@d|e"}, "", "[0] a@b\n[1] c@d\n[2] e\n"},
        {{"path", "levels", "a~|b|c~@d"}, "", "[0] a|b\n[1] c@d\n"},
        {{"path", "levels", ""}, "", "[0] \n"},
        {{"path", "levels", "a|"}, "", "[0] a\n[1] \n"},
        {{"path", "levels", "a@"}, "", "[0] a@\n"},
        {{"path", "levels"}, "\n", "[0] \n"},
    });
    expectJsonRuns({
        {{"path", "normal", "--json", "a/R1|m1/b/R2|m2/c"},
         "",
         {{{"input", "a/R1|m1/b/R2|m2/c"}, {"normal", "a/R1/b/R2/c"}}}},
        {{"path", "levels", "--json", "a|", ""},
         "",
         {{{"input", "a|"}, {"levels", {"a", ""}}}, {{"input", ""}, {"levels", {""}}}}},
    });
}

TEST(PxuPath, ModelStripAndBlock) {
    // A backslash makes the next character ordinary; both stay in the text.
    std::vector<std::string> const paths = {"m/a/b", "m\\/a/b", "m", "m\\", "", "/a", "m//a"};
    std::vector<std::string> modelArgs = {"path", "model"};
    std::vector<std::string> stripArgs = {"path", "strip"};
    modelArgs.insert(modelArgs.end(), paths.begin(), paths.end());
    stripArgs.insert(stripArgs.end(), paths.begin(), paths.end());
    expectRuns({
        {modelArgs, "", "m\nm\\/a\nm\nm\\\n\n\nm\n"},
        {stripArgs, "", "a/b\nb\n\n\n\na\n/a\n"},
        {{"path", "model"}, "m/a\r\nn\n", "m\nn\n"},
        {{"path", "model", "-x/y", "[a,b]/c"}, "", "-x\n[a,b]\n"},

        // "//" is a slash inside a name; every other ordinary slash separates.
        {{"path", "block", "m/a//b/c"}, "", "block: c\nseparators: 2\n"},
        {{"path", "block", "m/a//b"}, "", "block: a//b\nseparators: 1\n"},
        {{"path", "block", "m/a///b"}, "", "block: b\nseparators: 2\n"},
        {{"path", "block", "m/a\\/b"}, "", "block: a\\/b\nseparators: 1\n"},
        {{"path", "block", "m/a\\\\/b"}, "", "block: b\nseparators: 2\n"},
        {{"path", "block", "m"}, "", "block: \nseparators: 0\n"},
        {{"path", "block", ""}, "", "block: \nseparators: 0\n"},
        // A slash at the start: no block name in the wide form, the rest in the narrow form.
        {{"path", "block", "/x"}, "", "block: \nseparators: 1\n"},
        {{"path", "block", "--narrow", "/x"}, "", "block: x\nseparators: 1\n"},
        {{"path", "block", "--narrow", "m/a//b/c", "m"},
         "",
         "block: c\nseparators: 2\nblock: \nseparators: 0\n"},
    });
    expectJsonRuns({
        {{"path", "model", "--json", "m\\/a/b"}, "", {{{"input", "m\\/a/b"}, {"model", "m\\/a"}}}},
        {{"path", "strip", "--json", "m/a/b"}, "", {{{"input", "m/a/b"}, {"stripped", "a/b"}}}},
        {{"path", "block", "--json", "--narrow", "/x"},
         "",
         {{{"input", "/x"}, {"block", "x"}, {"separators", 1}}}},
    });
}

TEST(PxuPath, EscapeForHostCommands) {
    expectRuns({
        {{"path", "escape", "a\\b", "a\"b\"c", "plain", "\xC3\xA9"},
         "",
         "a\\\\b\na\\\"b\\\"c\nplain\n\xC3\xA9\n"},
        // A backslash that would read back as a unicode escape is itself written as one.
        {{"path", "escape", "a\\u0041"}, "", "a\\\\u005Cu0041\n"},
        {{"path", "escape", "--quote", "a\\b", "a\"b", ""},
         "",
         "\"a\\\\b|\"\n\"a\\\"b|\"\n\"|\"\n"},
    });
    expectJsonRuns({
        {{"path", "escape", "--json", "a\"b"}, "", {{{"input", "a\"b"}, {"escaped", "a\\\"b"}}}},
    });
}

TEST(PxuPath, BadUsage) {
    expectUsageErrors({
        {{"path"}, "", "subcommand"},
        {{"path", "nosuch"}, "", "subcommand"},
        {{"path", "encode"}, "", "FIRST [SECOND [THIRD]]"},
        {{"path", "encode", "a", "b", "c", "d"}, "", "FIRST [SECOND [THIRD]]"},
        {{"path", "encode", "--sep", "dash", "a"}, "", "--sep"},
        {{"path", "encode", "--sep"}, "", "--sep"},
        {{"path", "model", "--bogus"}, "", "--bogus"},
        {{"path", "levels", "--narrow", "x"}, "", "--narrow"},
        {{"path", "decode", "\xFF"}, "", "UTF-8"},
        {{"path", "decode"}, "a\xFF\n", "UTF-8"},
    });
}

} // namespace
