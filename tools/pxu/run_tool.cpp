// pxu: the command line run (main.cpp calls it): the family registry, the command words, the
// check of every word, and the exit code of each way a run ends. Exit codes: 0 success, 1 reported
// failure, 2 bad usage (and checksum --diff: 1 differ, 2 any trouble).
#include "checksum_model_cmd.hpp"
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/px_utility_frame.hpp"

#include <fl/except.hpp>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <new>

namespace pxu_tool {
namespace {

struct Family {
    std::string description;
    Setup setup;
};

std::map<std::string, Family>& families() {
    static std::map<std::string, Family> registry;
    return registry;
}

} // namespace

Registrar::Registrar(char const* name, char const* description, Setup setup) {
    families()[name] = Family{description, setup};
}

} // namespace pxu_tool

namespace {

// The command words at the head of a command line (after the options given before the family).
struct CommandWords {
    CLI::App* command = nullptr; // the last subcommand they name (the app when none)
    std::string path = "pxu";    // "pxu color name"
    int firstArgument = 1;       // argv index of the command's first own argument
    // CLI11 answers a mistyped command word with "A subcommand is required": the message for a
    // word that names no subcommand of the level it stands at, or "".
    std::string unknown;
};

// The value of --max-input-bytes; a UsageError names a bad one.
std::size_t maxInputBytesOf(std::string const& text) {
    return static_cast<std::size_t>(
        pxu_tool::parseWholeNumber(text, "--max-input-bytes", 1, pxu_tool::kLargestInputLimit));
}

CommandWords commandWords(CLI::App& app, int argc, char** argv) {
    CommandWords w;
    w.command = &app;
    int i = 1;
    // The option itself, "--max-input-bytes N" or "--max-input-bytes=N"; a longer word that
    // merely starts so is an unknown option.
    while (i < argc && std::strncmp(argv[i], "--max-input-bytes", 17) == 0 &&
           (argv[i][17] == '\0' || argv[i][17] == '=')) {
        bool const joined = argv[i][17] == '=';
        // Its value is checked here, before the words after it are taken for the family: a
        // forgotten N would make the family word the value and the next word the family.
        if (joined || i + 1 < argc) {
            try {
                maxInputBytesOf(joined ? argv[i] + 18 : argv[i + 1]);
            } catch (pxu_tool::UsageError const& e) {
                w.unknown = e.what();
                w.firstArgument = argc;
                return w;
            }
        }
        i += joined ? 1 : 2;
    }
    for (; i < argc && w.command->get_require_subcommand_min() > 0; ++i) {
        std::string const word = argv[i];
        if (!word.empty() && word[0] == '-') {
            // CLI11 answers an option it does not know here with "A subcommand is required".
            if (word == "--") {
                w.unknown =
                    "'" + w.path + "' needs its subcommand before '--' (see " + w.path + " --help)";
            } else if (w.command->get_option_no_throw(word.substr(0, word.find('='))) == nullptr) {
                w.unknown = "unknown option '" + word + "' for '" + w.path + "' (see " + w.path +
                            " --help)";
            }
            break;
        }
        CLI::App* next = nullptr;
        for (CLI::App* sub : w.command->get_subcommands({})) {
            if (sub->check_name(word)) {
                next = sub;
            }
        }
        if (next == nullptr) {
            w.unknown = "unknown subcommand '" + word + "' for '" + w.path + "' (see " + w.path +
                        " --help)";
            break;
        }
        w.command = next;
        w.path += " " + word;
    }
    w.firstArgument = std::min(i, argc);
    return w;
}

// Where a command-line word stands, for messages: "argument 2 of 'pxu eval'" (the command's own
// arguments and option values, from 1), or "word 1" for the words before them.
std::string wordPlace(CommandWords const& w, int i) {
    if (i >= w.firstArgument && w.command->get_parent() != nullptr) {
        return "argument " + std::to_string(i - w.firstArgument + 1) + " of '" + w.path + "'";
    }
    return "word " + std::to_string(i);
}

// Writes one diagnostic line (or lines) to stderr, long lines shortened.
void report(char const* prefix, std::string_view message) {
    std::cerr << prefix << pxu_tool::shortenMessage(message) << '\n';
}

} // namespace

namespace {

// The exit code code once everything written has reached stdout; data that never did (a full
// disk, a closed pipe) makes the run a failure, help and --version included, never a success.
int afterOutput(int code) {
    if (!std::cout.flush()) {
        std::cerr << "pxu: cannot write the output\n";
        return 1;
    }
    return code;
}

// Reads the options and runs the command they name; the exit code of each way it ends.
int parseAndRun(CLI::App& app, int argc, char** argv, int trouble) {
    try {
        app.parse(argc, argv);
    } catch (CLI::CallForHelp const& e) {
        return afterOutput(app.exit(e));
    } catch (CLI::CallForAllHelp const& e) {
        return afterOutput(app.exit(e));
    } catch (CLI::Success const& e) {
        return afterOutput(app.exit(e));
    } catch (CLI::ParseError const& e) {
        app.exit(e);
        return 2;
    } catch (pxu_tool::ExitStatus const& e) {
        return afterOutput(e.code);
    } catch (pxu_tool::UsageError const& e) {
        report("pxu: ", e.what());
        return 2;
    } catch (pxu_tool::Failure const& e) {
        report("", e.what());
        return trouble;
    } catch (fl::except::IException const& e) {
        report("", e.what());
        return trouble;
    } catch (std::bad_alloc const&) {
        throw;
    } catch (std::exception const& e) {
        report("pxu: ", e.what());
        return trouble;
    }
    return afterOutput(0);
}

int runCommandLine(int argc, char** argv, int trouble) {
    // Named, so that help shows "pxu", not the path the program was started by.
    CLI::App app{"pxu: Plexa utility library tool", "pxu"};
    app.require_subcommand(1);
    app.set_version_flag(
        "--version", std::string("pxu ") + px_utility_version + ", built " + px_utility_build_date,
        "Print the version and the build date and exit");
    app.add_option_function<std::string>(
           "--max-input-bytes",
           [](std::string const& text) { pxu_tool::setInputLimit(maxInputBytesOf(text)); },
           "Refuse a standard input or input file longer than N bytes (default " +
               std::to_string(pxu_tool::kDefaultMaxInputBytes) + "); give it before the family")
        ->type_name("N");
    for (auto& [name, family] : pxu_tool::families()) {
        CLI::App* sub = app.add_subcommand(name, family.description);
        family.setup(*sub);
    }
    CommandWords const words = commandWords(app, argc, argv);
    // CLI11's own diagnostics (a missing or repeated option value, a value out of its set, an
    // extra argument) on one line, as the tool's are.
    app.failure_message([path = words.path](CLI::App const*, CLI::Error const& e) {
        return pxu_tool::shortenMessage("pxu: " + std::string(e.what()) + " (see " + path +
                                        " --help)") +
               "\n";
    });
    // Every command-line word is text; one check before the options are read.
    try {
        for (int i = 1; i < argc; ++i) {
            pxu_tool::checkInputText(argv[i], wordPlace(words, i));
        }
    } catch (pxu_tool::UsageError const& e) {
        report("pxu: ", e.what());
        return 2;
    }
    if (!words.unknown.empty()) {
        report("pxu: ", words.unknown);
        return 2;
    }
    // A command that takes its texts verbatim takes every word after "--" as a text, whatever it
    // starts with; CLI11 reads only the words before it.
    pxu_tool::wordsAfterDashes().clear();
    if (words.command->get_allow_extras()) {
        for (int i = words.firstArgument; i < argc; ++i) {
            if (std::strcmp(argv[i], "--") == 0) {
                pxu_tool::wordsAfterDashes().assign(argv + i + 1, argv + argc);
                argc = i;
                break;
            }
        }
    }
    return parseAndRun(app, argc, argv, trouble);
}

} // namespace

namespace {
int gTerminationExitCode = 1;

[[noreturn]] void onTerminate() noexcept {
    if (std::exception_ptr const cause = std::current_exception()) {
        try {
            std::rethrow_exception(cause);
        } catch (std::bad_alloc const&) {
            static char const kMessage[] = "pxu: out of memory\n";
            // write(2), not a stream: nothing may allocate here.
            [[maybe_unused]] ssize_t const written = ::write(2, kMessage, sizeof kMessage - 1);
            std::_Exit(gTerminationExitCode);
        } catch (...) {
        }
    }
    std::abort();
}
} // namespace

void pxu_tool::exitOnOutOfMemoryTermination(int trouble) noexcept {
    gTerminationExitCode = trouble;
    std::set_terminate(&onTerminate);
}

int pxu_tool::runTool(int argc, char** argv) {
    int const trouble = pxu_tool::troubleExitCode(argc, argv);
    // Exhausted memory ends the run wherever it strikes, with a message that needs no memory.
    try {
        return runCommandLine(argc, argv, trouble);
    } catch (std::bad_alloc const&) {
        std::cerr << "pxu: out of memory\n";
        return trouble;
    }
}
