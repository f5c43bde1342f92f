// pxu command registry: each family file registers its subcommands; main.cpp runs them.
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

struct pxsvDiagnosticImpl;

namespace pxu_tool {

// Thrown by a command to end with exit code 1; the text goes to stderr.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Thrown by a command for bad usage that CLI11 cannot see (exit code 2).
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Adds the family's subcommand(s) and options to its own app (`pxu <family> ...`).
using Setup = void (*)(CLI::App& family);

// Registers a family at load time: `static pxu_tool::Registrar reg{"path", "Block path texts",
// &setup};` in the family's source file. Families are listed in name order in --help.
struct Registrar {
    Registrar(char const* name, char const* description, Setup setup);
};

// When d is not null: discards it and throws Failure with its text.
void failOnDiagnostic(pxsvDiagnosticImpl* d);
// Writes j to stdout as one line of JSON.
void printJson(nlohmann::json const& j);
// All lines of the stream, without their line ends ("\r\n" or "\n").
std::vector<std::string> readLines(std::istream& in);
// The shortest decimal text that reads back as exactly value ("0.1", "1500", "-0"); "inf",
// "-inf" and "nan" for the values that are not finite.
std::string doubleText(double value);
// UTF-8 to UTF-16 units and back, for wide-text commands; ill-formed input throws UsageError.
std::wstring toWide(std::string const& utf8);
std::string toUtf8(std::wstring const& utf16);

} // namespace pxu_tool
