// Free arguments taken verbatim, for subcommands whose arguments are expression texts or names.
#pragma once

#include "command.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace pxu_tool {

// CLI11 reads a positional argument of the form "[a,b]" as a list and splits it, and takes
// "-1" for an option; expression texts and names must arrive as typed. So such a subcommand
// keeps its free arguments as extras and reads them with verbatimArguments.
inline void takeVerbatimArguments(CLI::App& sub) {
    sub.allow_extras();
}

// The words after the first "--" among a verbatim subcommand's arguments; main() fills it
// before the options are read, and CLI11 never sees them.
std::vector<std::string>& wordsAfterDashes();

// The free arguments in order, then every word after "--". One before "--" that starts with
// "--" is an unknown option (usage error): texts that start so come after "--" or on standard
// input.
inline std::vector<std::string> verbatimArguments(CLI::App const& sub) {
    std::vector<std::string> args = sub.remaining();
    for (std::string const& arg : args) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            throw UsageError("unknown option " + excerpt(arg) + " (see --help)");
        }
    }
    std::vector<std::string> const& after = wordsAfterDashes();
    args.insert(args.end(), after.begin(), after.end());
    return args;
}

// The texts of a subcommand: its free arguments as verbatimArguments takes them, or, when there
// are none, one per line of standard input (readLines).
inline std::vector<std::string> verbatimArgumentsOrLines(CLI::App const& sub) {
    std::vector<std::string> texts = verbatimArguments(sub);
    return texts.empty() ? readLines() : texts;
}

// A subcommand of verbatim arguments and the options its flags fill (shared with its callback).
template <class Options> struct VerbatimCommand {
    CLI::App* app;
    std::shared_ptr<Options> opts;
};

// Adds a subcommand that takes its arguments verbatim and runs run with its own options; the
// caller adds the flags and the footer.
template <class Options>
VerbatimCommand<Options> addVerbatimCommand(CLI::App& family, char const* name,
                                            char const* description,
                                            void (*run)(CLI::App const&, Options const&)) {
    VerbatimCommand<Options> c{family.add_subcommand(name, description),
                               std::make_shared<Options>()};
    takeVerbatimArguments(*c.app);
    c.app->callback([cmd = c.app, opts = c.opts, run] { run(*cmd, *opts); });
    return c;
}

} // namespace pxu_tool
