// One expression text per run: the one free argument, verbatim, or all of standard input.
#pragma once

#include "command.hpp"
#include "verbatim_args.hpp"

#include <string>

namespace pxu_tool {

// The subcommand's one free argument as typed, or, when none is given, everything on standard
// input (line ends included) through readStandardInput. More than one argument is a usage error.
// Either way the text is UTF-8 without NUL (command.hpp, "Input").
inline std::string singleTextArgument(CLI::App const& sub) {
    std::vector<std::string> args = verbatimArguments(sub);
    if (args.size() > 1) {
        throw UsageError("give one TEXT (quote it), or none to read it from standard input");
    }
    return args.empty() ? readStandardInput() : std::move(args.front());
}

} // namespace pxu_tool
