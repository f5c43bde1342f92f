// pxu's own description of itself: --version, and the manual page and bash completion kept in
// step with --help (every family, subcommand and option, no more).
#include "pxu_runner.hpp"

#include "support/text_lines.hpp"

#include "px_utility/core_util/px_utility_frame.hpp"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using pxu::testing::linesOf;
using pxu::testing::readWholeFile;
using pxu::testing::runPxu;

// One command as --help shows it: its subcommands and its long options (--help included).
struct Command {
    // Each entry is a single word such as "encode", not the full path; the path is the key in
    // Commands.
    std::set<std::string> subcommands;
    std::set<std::string> options;
};
using Commands = std::map<std::string, Command>; // by path: "", "path", "path encode", ...

// Splits on runs of whitespace, so an empty text gives no words. helpTree relies on that: the root
// path "" becomes the argument list with "--help" alone.
std::vector<std::string> words(std::string const& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;) {
        out.push_back(w);
    }
    return out;
}

// Every command reachable from pxu --help (asked once per test program).
Commands const& helpTree() {
    // A filled map marks the work as done; the first pass stores at least the root entry, so later
    // calls return here.
    static Commands commands;
    if (!commands.empty()) {
        return commands;
    }
    // Paths still to be asked. Each help text adds its subcommands, so the walk ends once the
    // remaining commands list none.
    std::vector<std::string> pending{""};
    // Takes the first long option after a two-space indent, with or without a short form: "
    // -h,--help" gives "--help". Lines indented deeper, such as wrapped descriptions, do not
    // match.
    std::regex const option(R"(^  (?:-\w,)?(--[a-z][a-z0-9-]*))");
    std::regex const subcommand(R"(^  ([a-z][a-z0-9-]*)\s)");
    while (!pending.empty()) {
        std::string const path = pending.back();
        pending.pop_back();
        std::vector<std::string> args = words(path);
        args.push_back("--help");
        pxu::testing::PxuResult const r = runPxu(args);
        // Not an ASSERT, because those can only be used in functions returning void.
        EXPECT_EQ(r.exitCode, 0) << path;
        // Creates the entry even for a command whose help lists nothing, so the path still counts
        // as known.
        Command& command = commands[path];
        std::string section;
        for (std::string const& line : linesOf(r.out)) {
            std::smatch m;
            if (line.empty() || line[0] != ' ') {
                // An unindented line starts a section and a blank one ends it, so indented text
                // after a blank line is ignored until the next heading.
                section = line;
            } else if (section == "Options:" && std::regex_search(line, m, option)) {
                command.options.insert(m[1]);
            } else if (section == "Subcommands:" && std::regex_search(line, m, subcommand)) {
                command.subcommands.insert(m[1]);
                // The root adds no leading space: "" and "path" give "path", then "path" and
                // "encode" give "path encode".
                pending.push_back(path.empty() ? m[1].str() : path + " " + m[1].str());
            }
        }
    }
    return commands;
}

std::string sourceFile(char const* relative) {
    return readWholeFile(std::string(PXU_SOURCE_DIR) + "/" + relative);
}

// Sets iterate in sorted order, so equal sets give equal strings, and a failed comparison prints
// both lists readably.
std::string joined(std::set<std::string> const& items) {
    std::string out;
    for (std::string const& item : items) {
        out += (out.empty() ? "" : " ") + item;
    }
    return out;
}

// The manual page's commands: a section `.SS "pxu PATH"` per command, with an entry `.TP` /
// `.B \-\-option ...` per option; pxu's own options are under OPTIONS.
Commands manualCommands(std::string const& page) {
    Commands commands;
    // Points into the map, whose elements stay in place when others are inserted. Null means the
    // lines belong to no command and their entries are skipped.
    Command* current = nullptr;
    bool entry = false;
    std::regex const heading(R"raw(^\.SS "pxu ([^"]+)"$)raw");
    // Hyphens are escaped in the page, so the name is captured with its backslashes: \-\-dry\-run
    // gives dry\-run, which is unescaped below to "--dry-run".
    std::regex const option(R"(\\-\\-([a-z][a-z0-9\\-]*))");
    for (std::string const& line : linesOf(page)) {
        std::smatch m;
        if (line == ".SH OPTIONS") {
            current = &commands[""];
        } else if (std::regex_match(line, m, heading)) {
            current = &commands[m[1]];
        } else if (line.rfind(".SH ", 0) == 0) {
            // Must come after the OPTIONS test, which has the same prefix.
            current = nullptr;
        } else if (line == ".TP") {
            entry = true;
            // Skips the reset at the end of the loop, so the flag lasts for exactly the next line.
            continue;
        } else if (entry && current != nullptr && line.rfind(".B", 0) == 0) {
            // One .B line can name several long options, and each is recorded.
            for (auto it = std::sregex_iterator(line.begin(), line.end(), option);
                 it != std::sregex_iterator(); ++it) {
                std::string name = (*it)[1];
                name = std::regex_replace(name, std::regex(R"(\\-)"), "-");
                current->options.insert("--" + name);
            }
        }
        entry = false;
    }
    return commands;
}

// The completion's commands: a line `"PATH") words="..." ;;` per command.
std::map<std::string, std::set<std::string>> completionWords(std::string const& script) {
    std::map<std::string, std::set<std::string>> out;
    std::regex const entry(R"raw(^\s*"([^"]*)"\) words="([^"]*)" ;;$)raw");
    for (std::string const& line : linesOf(script)) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            std::vector<std::string> const w = words(m[2]);
            // A command with empty words still gets an entry, with an empty set.
            out[m[1]] = std::set<std::string>(w.begin(), w.end());
        }
    }
    return out;
}

TEST(PxuManual, VersionIsTheLibrarysVersionAndBuildDate) {
    pxu::testing::PxuResult const r = runPxu({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              std::string("pxu ") + px_utility_version + ", built " + px_utility_build_date + "\n");
    EXPECT_EQ(r.err, "");
}

TEST(PxuManual, ManualPageHasEveryCommandAndOption) {
    Commands const& help = helpTree();
    // Guards against a help format the patterns no longer read: with few commands found, the
    // comparisons below would check almost nothing.
    ASSERT_GT(help.size(), 20u);
    Commands const manual = manualCommands(sourceFile("tools/pxu/pxu.1"));
    for (auto const& [path, command] : help) {
        SCOPED_TRACE("pxu " + path);
        auto const found = manual.find(path);
        // Has to stop the test, since found is dereferenced below.
        ASSERT_NE(found, manual.end()) << "no section .SS \"pxu " << path << "\"";
        std::set<std::string> expected = command.options;
        if (!path.empty()) {
            expected.erase("--help"); // told once, under OPTIONS
        }
        EXPECT_EQ(joined(found->second.options), joined(expected));
    }
    // The reverse direction: sections for commands that --help does not list.
    for (auto const& [path, command] : manual) {
        EXPECT_EQ(help.count(path), 1u)
            << "the manual page describes pxu " << path << ", which --help does not know";
    }
}

TEST(PxuManual, CompletionOffersEveryCommandAndOption) {
    Commands const& help = helpTree();
    std::map<std::string, std::set<std::string>> const completion =
        completionWords(sourceFile("tools/pxu/pxu.bash-completion"));
    for (auto const& [path, command] : help) {
        SCOPED_TRACE("pxu " + path);
        auto const found = completion.find(path);
        ASSERT_NE(found, completion.end()) << "no completion line for \"" << path << "\"";
        std::set<std::string> expected = command.options;
        // Unlike the manual page, the completion repeats "--help" for every command, so it is kept
        // in the expected words.
        expected.insert(command.subcommands.begin(), command.subcommands.end());
        EXPECT_EQ(joined(found->second), joined(expected));
    }
    // Every help path was found above, so an equal count leaves no room for extra completion
    // lines.
    EXPECT_EQ(completion.size(), help.size());
}

// Every subcommand's --help says how to ask for JSON.
TEST(PxuManual, EverySubcommandHasHelpAndJson) {
    // These commands are listed by hand and not taken from helpTree, so a new subcommand is
    // checked only once it is added.
    pxu::testing::expectHelpMentionsJson(pxu::testing::joinCommands({
        {{"names", "check"},
         {"names", "list-field"},
         {"names", "count"},
         {"names", "c-ident"},
         {"args"},
         {"split"},
         {"parse"},
         {"struct-ref"}},
        {{"features", "list"},
         {"features", "get"},
         {"features", "set"},
         {"grid", "snap"},
         {"number"},
         {"bdname", "compare"}},
        {{"path", "encode"}},
        pxu::testing::kPathAndExprTextCommands,
        {{"mangle"},
         {"revision"},
         {"release-version", "parse"},
         {"release-version", "compare"},
         {"release-version", "current"}},
    }));
}

} // namespace
