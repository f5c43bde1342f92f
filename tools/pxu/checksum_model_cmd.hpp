// pxu checksum --model / --diff: explainable checksums of JSON model files.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace pxu_tool {

struct ModelOptions {
    std::string model;             // --model FILE
    std::vector<std::string> diff; // --diff A B
    bool details = false;          // --details
    bool fullArrays = false;       // --full-arrays
    bool descriptions = false;     // --descriptions
    bool blockerTypes = false;     // --blocker-types
    std::string color;             // --color auto|always|never; empty: not given (auto)
    int maxElements = -1;          // --max-elements; -1: the builder's default
    bool json = false;             // set by the checksum command's own --json
};

// Adds --model, --diff, --details, --full-arrays, --max-elements, --descriptions and
// --blocker-types to the checksum command.
void addModelOptions(CLI::App& app, ModelOptions& options);
// Runs the model forms when --model, --diff, --descriptions or --blocker-types was given and
// returns true; false otherwise.
// Writes nothing to stdout unless the whole run succeeds. Bad input: Failure (exit 1) for
// --model, UsageError (exit 2) for --diff; a diff of differing checksums ends with exit 1.
bool runModelCommand(ModelOptions const& options);
// The exit code of a run that fails: 2 when the command line is a `checksum --diff` (any trouble
// of a diff, an unreadable file or exhausted memory too, is 2, as the diff program's is, so it is
// never taken for "differ"), 1 otherwise. Reads the words only; allocates nothing.
int troubleExitCode(int argc, char const* const* argv) noexcept;

} // namespace pxu_tool
