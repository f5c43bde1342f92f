// pxu command registry and helpers: each family file registers its subcommands (run_tool.cpp
// runs them) and takes its input, writes its output and reads its numbers by these rules
// (command.cpp).
#pragma once

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <iosfwd>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Thrown by a command after it has written its whole output, to end with this exit code and no
// message (a comparison that found a difference, say).
struct ExitStatus {
    int code;
};

// Runs one command line (argv[0] the program) as the program pxu does and returns its exit code;
// output on std::cout, diagnostics on std::cerr. Never throws: exhausted memory is reported too.
int runTool(int argc, char** argv);
// Makes std::terminate with a std::bad_alloc in flight write "pxu: out of memory" to stderr and
// end the process with exit code trouble instead of aborting; any other cause still aborts.
// Needed because a noexcept library function that allocates (CLI11's lookup of a free word as a
// subcommand copies the word) turns exhausted memory into std::terminate. main() installs it.
void exitOnOutOfMemoryTermination(int trouble) noexcept;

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

// ---- Input. Every text a subcommand takes passes one check, so a subcommand has it by taking
// its texts the shared way: main() checks every command-line word (arguments and option values)
// before the options are read, and standard input and files are read only through
// readStandardInput, readLines, readTextFile or singleTextArgument (single_text.hpp), which
// check them as they are read. Never read std::cin or a file directly. Text that is not UTF-8
// (fl/utf_internal.hpp's rules: no overlong forms, surrogates or values above U+10FFFF) or that
// holds a NUL is bad usage, exit code 2, with the byte offset, and nothing after the fault is
// read; so is a standard input or file longer than the input limit (kDefaultMaxInputBytes
// unless `pxu --max-input-bytes N` sets it). A standard input or file that cannot be read
// (closed, missing, a directory, a read error) is a reported failure, exit code 1, never empty
// input.

// The input limit unless --max-input-bytes gives another (256 MiB).
inline constexpr std::size_t kDefaultMaxInputBytes = std::size_t{256} << 20;
// The largest input limit --max-input-bytes takes (1 TiB).
inline constexpr long long kLargestInputLimit = 1LL << 40;
// The input limit in force (kDefaultMaxInputBytes unless --max-input-bytes sets another).
std::size_t inputLimit() noexcept;
// Sets the input limit in force (runTool does, for --max-input-bytes); bytes > 0.
void setInputLimit(std::size_t bytes) noexcept;
// Throws UsageError "<where> is not UTF-8 at byte offset N" or "<where> holds a NUL at byte
// offset N" for the first such byte of text (offsets from 0); returns when text is clean.
void checkInputText(std::string_view text, std::string const& where);
// Throws Failure "pxu: cannot read standard input: it is closed" when the process started
// without a standard input (a file opened since may hold descriptor 0 and must not pass for it).
// Every reader of standard input, "-" as a file name too, asks this first.
void requireStandardInput();
// All of standard input, checked as it is read. UsageError as checkInputText says, or "standard
// input holds more than N bytes (...)" beyond the input limit; Failure when it cannot be read.
std::string readStandardInput();
// All lines of standard input (readStandardInput), without their line ends ("\r\n" or "\n").
std::vector<std::string> readLines();
// All of the file at path, checked as standard input is ("<path> holds a NUL at byte offset
// N"). Failure "pxu: <path>: cannot open the file (...)" or "...: cannot read the file: ..."
// (a directory says so).
std::string readTextFile(std::string const& path);

// ---- Output. A command builds its whole output before printing it, in an OutputText.

// A string stream that throws std::bad_alloc when its text cannot grow. A plain one keeps a cut
// text and only sets badbit, so a command would print less and still succeed.
class OutputText : public std::ostringstream {
public:
    OutputText() { exceptions(std::ios::badbit); }
};

// ---- Messages. Diagnostics never echo a long input whole.

// Longest excerpt of a user's text that a message quotes.
inline constexpr std::size_t kExcerptBytes = 64;
// Text for quoting in a message: all of it when it has at most kExcerptBytes bytes; otherwise
// the window of about kExcerptBytes bytes around byte offset pos (clamped to the text), cut at
// character boundaries, with "[... N bytes]" where bytes were left out.
std::string excerpt(std::string_view text, std::size_t pos = 0);
// message with every line longer than kMessageLineBytes cut to its head and tail around
// "[... N bytes]". main() passes every diagnostic it prints through it, so a library or host
// message that quotes a whole input stays short as well.
inline constexpr std::size_t kMessageLineBytes = 240;
std::string shortenMessage(std::string_view message);

// ---- Numbers a user types. Every count, index or limit is read with these, so none reaches
// an allocation unbounded.

// The whole number in text (decimal digits after an optional sign, nothing else) when it lies in
// [min, max]; otherwise throws UsageError "bad <what> '<text>' (expected a whole number from
// <min> to <max><hint>)".
long long parseWholeNumber(std::string const& text, std::string const& what, long long min,
                           long long max, std::string const& hint = {});
// The double in text: decimal (as std::from_chars reads it, plus an optional leading '+'),
// "inf" or "nan", nothing else; otherwise (or beyond the double range) throws UsageError
// "bad <what> '<text>' (expected a decimal number such as 1.5, -0, 1e-3, inf or nan, within the
// double range)".
double parseDecimalNumber(std::string const& text, std::string const& what);
// Adds the option name (e.g. "--outputs") to app, read with parseWholeNumber into target; target
// keeps its value when the option is not given.
CLI::Option* addWholeNumberOption(CLI::App& app, std::string const& name, int& target,
                                  std::string const& help, int min, int max);
// A check for an option whose empty value would read as the option left out (a file name, a
// mode): `->check(nonEmptyValue())` refuses "" as bad usage, "<option>: the value is empty".
CLI::Validator nonEmptyValue();
// Trees printed one node per line (pxu parse, pxu eval) indent a line by two spaces per level
// of depth up to kIndentedDepth; a deeper line starts with its depth as "<N> " instead, so the
// output stays linear in the tree's size however deep it is.
inline constexpr std::size_t kIndentedDepth = 50;
std::string depthIndent(std::size_t depth);
// A double is written as pxu_model::doubleText writes it (px_utility/model/number_text.hpp):
// the one text the tool and the model's item views share.
// UTF-8 to UTF-16 units and back, for wide-text commands; ill-formed input throws UsageError
// (input text is checked before, so that is a fault of a text the tool made).
std::wstring toWide(std::string const& utf8);
std::string toUtf8(std::wstring const& utf16);

} // namespace pxu_tool
