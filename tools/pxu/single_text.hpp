// One expression text per run: the one free argument, verbatim, or all of standard input.
#pragma once

#include "command.hpp"
#include "verbatim_args.hpp"

#include <iostream>
#include <iterator>
#include <string>

namespace pxu_tool {

// The subcommand's one free argument as typed, or, when none is given, everything on standard
// input (line ends included). More than one argument is a usage error. The text must be UTF-8.
inline std::string singleTextArgument(CLI::App const& sub) {
    std::vector<std::string> args = verbatimArguments(sub);
    if (args.size() > 1) {
        throw UsageError("give one TEXT (quote it), or none to read it from standard input");
    }
    std::string text = args.empty() ? std::string(std::istreambuf_iterator<char>(std::cin),
                                                  std::istreambuf_iterator<char>())
                                    : std::move(args.front());
    toWide(text); // refuses ill-formed UTF-8
    return text;
}

} // namespace pxu_tool
