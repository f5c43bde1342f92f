// Free arguments taken verbatim, for subcommands whose arguments are expression texts or names.
#pragma once

#include "command.hpp"

#include <string>
#include <vector>

namespace pxu_tool {

// CLI11 reads a positional argument of the form "[a,b]" as a list and splits it, and takes
// "-1" for an option; expression texts and names must arrive as typed. So such a subcommand
// keeps its free arguments as extras and reads them with verbatimArguments.
inline void takeVerbatimArguments(CLI::App& sub) {
    sub.allow_extras();
}

// The free arguments in order. One that starts with "--" is an unknown option (usage error):
// texts that start so come on standard input instead.
inline std::vector<std::string> verbatimArguments(CLI::App const& sub) {
    std::vector<std::string> args = sub.remaining();
    for (std::string const& arg : args) {
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            throw UsageError("unknown option " + excerpt(arg) + " (see --help)");
        }
    }
    return args;
}

} // namespace pxu_tool
