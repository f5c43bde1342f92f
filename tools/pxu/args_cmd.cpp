// pxu args: the argument-count check of a host-callable function.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/names.hpp"

#include "pxsv/diagnostic.hpp"

#include <climits>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns five command-line words into integers, passes them to pxCheckNumArgs and reports the
// verdict as text or JSON. Registration at start-up hands setup to the tool; setup declares the
// flag and installs a callback, and that callback calls run once the command line has been parsed.
// A null diagnostic means the counts are acceptable.
void run(CLI::App const& app, bool json) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 5) {
        throw pxu_tool::UsageError("args takes OUT MAXOUT IN MININ MAXIN (see --help)");
    }
    char const* const names[] = {"OUT", "MAXOUT", "IN", "MININ", "MAXIN"};
    int n[5];
    for (std::size_t i = 0; i < 5; ++i) {
        // Parsing is bounded by INT_MIN and INT_MAX, so the cast to int loses nothing.
        n[i] = static_cast<int>(pxu_tool::parseWholeNumber(args[i], names[i], INT_MIN, INT_MAX,
                                                           "; -1 as a maximum: no limit"));
    }
    pxsvDiagnosticImpl* d = pxCheckNumArgs(n[0], n[1], n[2], n[3], n[4]);
    if (json) {
        // The id and message keys appear only when the check failed; success prints ok alone.
        nlohmann::json j = {{"ok", d == nullptr}};
        if (d != nullptr) {
            j["id"] = pxsvGetDiagnosticItemId(d, 0);
            j["message"] = pxsvGetDiagnosticItemMessage(d, 0);
        }
        pxu_tool::printJson(j);
    } else if (d == nullptr) {
        std::cout << "ok\n";
    }
    // Comes last so that the JSON is already printed and the diagnostic already read; it is also
    // reached with null after a success.
    pxu_tool::failOnDiagnostic(d); // the diagnostic's text on stderr, exit code 1
}

void setup(CLI::App& app) {
    // The flag is written during parsing, after setup has returned, so it lives on the heap and
    // the callback's copy of the pointer keeps it alive.
    auto json = std::make_shared<bool>(false);
    pxu_tool::takeVerbatimArguments(app);
    app.add_flag("--json", *json, "Print {\"ok\":bool,\"id\":..,\"message\":..}");
    app.footer("Usage: pxu args [--json] OUT MAXOUT IN MININ MAXIN\n"
               "Checks OUT outputs and IN inputs against at most MAXOUT outputs and MININ to "
               "MAXIN inputs (-1 as a maximum: no limit), outputs first. Prints \"ok\" when the "
               "counts are acceptable; otherwise exit code 1 with the diagnostic on stderr "
               "(too many outputs, too few inputs or too many inputs).");
    CLI::App* const self = &app;
    app.callback([self, json] { run(*self, *json); });
}

pxu_tool::Registrar reg{"args", "Check a function's argument counts", &setup};

} // namespace
