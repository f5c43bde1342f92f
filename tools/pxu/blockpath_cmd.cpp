// pxu blockpath: block path objects: parse a plain path into names, print names as a path, and
// compare two paths under the block diagram name case mode.
#include "command.hpp"
#include "verbatim_args.hpp"
#include "warning_sink.hpp"

#include "px_utility/core_util/block_path_objects.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "pxsv/diagnostic.hpp"

#include <algorithm>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace bdcase = pxu::feature::bdcase;

// Parses, prints and compares block path objects. Each subcommand pairs a setup function, which
// binds the options to a Flags, with a run function that converts the UTF-8 arguments to wide
// text, builds PXBlockPath objects and prints the result as text or JSON. The --no-model choice is
// handed to the path constructors, since it decides whether the first name is taken as the block
// diagram name. The equal subcommand also sets the case mode, for the span of its two comparisons,
// and gathers their warnings to print them first.
std::string utf8(pxsvString const& s) {
    return pxu_tool::toUtf8(s.str());
}

// A name on a line of its own: line feeds (a carriage return in the text is stored as one)
// shown as \n, other control characters as \xHH, and a backslash as \\, so that every name
// stays on its line and shows what it holds; an empty name as "".
std::string shown(std::string const& name) {
    // Without the quotes an empty name would leave nothing to see after its label.
    if (name.empty()) {
        return "\"\"";
    }
    static char const digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        // Bytes of multi-byte UTF-8 characters may be negative as char; unsigned, they are 0x80 or
        // more and pass through unescaped.
        unsigned char const u = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // Doubling keeps a name that holds a backslash and an n apart from one that holds a
            // line feed.
            out += "\\\\";
        } else if (u < 0x20u || u == 0x7Fu) {
            out += "\\x";
            // High half first, then low half: a tab (9) becomes \x09.
            out += digits[u >> 4];
            out += digits[u & 15u];
        } else {
            out += c;
        }
    }
    return out;
}

nlohmann::json pathJson(PXBlockPath const& p) {
    nlohmann::json names = nlohmann::json::array();
    for (std::size_t i = 0; i < p.getNumBlockNames(); ++i) {
        names.push_back(utf8(p.getBlockName(i)));
    }
    // A path without a block diagram name gives null, which stays distinct from an empty name, "".
    return {{"blockDiagram", p.includesBlockDiagramName()
                                 ? nlohmann::json(utf8(p.getBlockDiagramName()))
                                 : nlohmann::json()},
            {"blocks", names},
            {"path", pxu_tool::toUtf8(p.getFullPath(p.includesBlockDiagramName()))}};
}

void printPath(PXBlockPath const& p) {
    std::cout << "block diagram: "
              << (p.includesBlockDiagramName() ? shown(utf8(p.getBlockDiagramName())) : "(none)")
              << '\n';
    for (std::size_t i = 0; i < p.getNumBlockNames(); ++i) {
        // Names are counted from 1 for the reader but fetched from 0.
        std::cout << "block " << i + 1 << ": " << shown(utf8(p.getBlockName(i))) << '\n';
    }
    std::cout << "path: " << shown(pxu_tool::toUtf8(p.getFullPath(p.includesBlockDiagramName())))
              << '\n';
}

// Shared by the three subcommands. Parse and print register no --mode, so mode keeps its default
// there and is not read.
struct Flags {
    bool noModel = false;
    bool json = false;
    std::string mode = "warn";
};

// Binds the option to flags.noModel by reference, so flags has to outlive the parsing of the
// command line.
void addNoModel(CLI::App& cmd, Flags& flags, char const* help) {
    cmd.add_flag("--no-model", flags.noModel, help);
}

void runParse(CLI::App const& cmd, Flags const& flags) {
    std::vector<std::string> const texts = pxu_tool::verbatimArgumentsOrLines(cmd);
    // Used by the text form alone, to put a blank line between two paths but none before the first
    // or after the last.
    bool first = true;
    for (std::string const& text : texts) {
        // The constructor asks whether the text begins with a block diagram name, the opposite of
        // what the flag says.
        PXBlockPath const p(pxsvString(pxu_tool::toWide(text)), !flags.noModel);
        if (flags.json) {
            pxu_tool::printJson(pathJson(p));
            continue;
        }
        if (!first) {
            std::cout << '\n';
        }
        first = false;
        printPath(p);
    }
}

void setupParse(CLI::App& family) {
    auto const [cmd, flags] = pxu_tool::addVerbatimCommand(
        family, "parse", "Split plain block paths into their names", &runParse);
    addNoModel(*cmd, *flags, "The text holds block names only (no block diagram name first)");
    cmd->add_flag("--json", flags->json,
                  "Print one {\"blockDiagram\":name|null,\"blocks\":[...],\"path\":...} per text");
    cmd->footer(
        "Usage: pxu blockpath parse [OPTIONS] [TEXT ...]; without TEXT arguments one "
        "per line of standard input, each taken as typed.\n"
        "The block diagram name is the text before the first slash; then '//' is a slash "
        "inside a name, a single slash ends a name (an empty one too), a carriage return "
        "is stored as a line feed, and an empty last name is dropped. Prints the names "
        "(line feeds shown as \\n, other control characters as \\xHH, backslashes as \\\\, an "
        "empty name as \"\") and the path printed back.");
}

void runPrint(CLI::App const& cmd, Flags const& flags) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(cmd);
    if (args.empty()) {
        throw pxu_tool::UsageError("print needs at least one NAME (see --help)");
    }
    std::vector<pxsvString> names;
    names.reserve(args.size());
    for (std::string const& a : args) {
        names.emplace_back(pxu_tool::toWide(a));
    }
    // The names are passed as a pointer and a count, with the block diagram name, if there is one,
    // in the first place.
    PXBlockPath const p(names.data(), names.size(), !flags.noModel);
    // The same choice as in the constructor, so the first name is printed when it was given as the
    // block diagram name. For the names m and a/b the path is m/a//b.
    std::string const path = pxu_tool::toUtf8(p.getFullPath(!flags.noModel));
    if (flags.json) {
        pxu_tool::printJson({{"path", path}});
    } else {
        // Written without the escapes of shown, so a line feed in a name breaks the line here.
        std::cout << path << '\n';
    }
}

void setupPrint(CLI::App& family) {
    auto const [cmd, flags] = pxu_tool::addVerbatimCommand(
        family, "print", "Join names into a plain block path", &runPrint);
    addNoModel(*cmd, *flags, "Every NAME is a block name (no block diagram name first)");
    cmd->add_flag("--json", flags->json, "Print {\"path\":...}");
    cmd->footer("Usage: pxu blockpath print [OPTIONS] NAME ...: the first NAME is the block "
                "diagram name unless --no-model; each taken as typed. Prints the names joined by "
                "slashes, each slash inside a block name written twice.");
}

// Other texts than off and on give warn; the option's check admits just the three words, so that
// case means warn itself.
bdcase::flag modeOf(std::string const& name) {
    return name == "off" ? bdcase::flag::off : name == "on" ? bdcase::flag::on : bdcase::flag::warn;
}

void runEqual(CLI::App const& cmd, Flags const& flags) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(cmd);
    if (args.size() != 2) {
        throw pxu_tool::UsageError("equal takes exactly two paths A B (see --help)");
    }
    PXBlockPath const a(pxsvString(pxu_tool::toWide(args[0])), !flags.noModel);
    PXBlockPath const b(pxsvString(pxu_tool::toWide(args[1])), !flags.noModel);
    // Declared outside the block below because the warnings are printed after the capture has
    // ended.
    std::vector<std::pair<std::string, std::string>> warnings;
    bool equal = false;
    bool same = false;
    {
        // Set up before the guard and so destroyed after it: warnings raised while the mode is
        // being switched are captured as well.
        pxu_tool::ScopedWarningSink const capture(
            [&warnings](std::string_view id, std::string_view message) {
                // Both comparisons may warn of the same pair of names: each warning once.
                std::pair<std::string, std::string> w{std::string(id), std::string(message)};
                // A linear search keeps the order of first appearance, and the list stays short
                // with two comparisons.
                if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) {
                    warnings.push_back(std::move(w));
                }
            });
        bdcase::FeatureFlagScopeGuard const guard(modeOf(flags.mode));
        equal = a.isEqual(b);
        // Asked separately because the answers can differ: with --no-model neither path has a
        // block diagram name, so equal can be true while this is false.
        same = a.isSameBlockDiagram(b);
    }
    if (flags.json) {
        // An explicit array, so that no warnings print as [] and not as null.
        nlohmann::json list = nlohmann::json::array();
        for (auto const& [id, message] : warnings) {
            list.push_back({{"id", id}, {"message", message}});
        }
        pxu_tool::printJson({{"equal", equal}, {"sameBlockDiagram", same}, {"warnings", list}});
        return;
    }
    for (auto const& [id, message] : warnings) {
        std::cout << "warning: " << id << ": " << message << '\n';
    }
    std::cout << "equal: " << (equal ? "true" : "false") << '\n'
              << "same block diagram: " << (same ? "true" : "false") << '\n';
}

void setupEqual(CLI::App& family) {
    auto const [cmd, flags] =
        pxu_tool::addVerbatimCommand(family, "equal", "Compare two block paths", &runEqual);
    addNoModel(*cmd, *flags, "Both texts hold block names only");
    cmd->add_option("--mode", flags->mode,
                    "Block diagram name case mode: off (ignore case), warn (ignore case, warn "
                    "about case-only matches), on (case matters)")
        ->check(CLI::IsMember({"off", "warn", "on"}));
    cmd->add_flag("--json", flags->json,
                  "Print {\"equal\":bool,\"sameBlockDiagram\":bool,\"warnings\":[...]}");
    cmd->footer("Usage: pxu blockpath equal [OPTIONS] A B (taken as typed).\n"
                "Equal: the same number of block names, each pair equal up to runs of white "
                "space, and, when both include one, block diagram names equal under the mode. "
                "Same block diagram: both include one and they are equal under the mode. "
                "Warnings reported on the way (mode warn) are printed as 'warning: ID: TEXT'.");
}

void setupBlockPath(CLI::App& app) {
    // One subcommand has to be named; pxu blockpath alone is a usage error.
    app.require_subcommand(1);
    setupParse(app);
    setupPrint(app);
    setupEqual(app);
}

pxu_tool::Registrar blockPathReg{"blockpath", "Block path objects: parse, print, compare",
                                 &setupBlockPath};

} // namespace
