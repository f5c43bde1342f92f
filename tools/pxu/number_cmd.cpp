// pxu number: doubles and floats as the library writes them into code (BdDbl, BdFlt).
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/number_text.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Prints each number given on the command line as the code text of a double and of a float. setup
// binds the flags to a shared Options, and the callback passes it to run once parsing is done. run
// turns the optional --names list into a table of three C strings, parses every argument, and only
// then formats the values through BdDbl and BdFlt. Bad input therefore ends the command before any
// result is printed.
struct Options {
    std::string names; // "NAN,INF,MINF", or empty for the defaults
    bool json = false;
};

// The three names of --names.
std::vector<std::string> splitNames(std::string const& text) {
    // For "N,I,M" the commas are found at 1 and 3, so start moves 0, 2, 4 and the pieces are "N",
    // "I" and "M". Empty pieces are kept and counted: "N,I," also has three, the last one empty.
    std::vector<std::string> names;
    std::size_t start = 0;
    for (;;) {
        std::size_t const comma = text.find(',', start);
        // For the last piece comma is npos, and npos - start is a huge count that substr cuts to
        // the end of the text, so it needs no case of its own.
        names.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // The caller copies exactly three entries into its table, so any other number has to be
    // stopped here.
    if (names.size() != 3) {
        throw pxu_tool::UsageError("bad --names '" + pxu_tool::excerpt(text) +
                                   "' (expected three names separated by commas: "
                                   "not-a-number, infinity, minus infinity)");
    }
    return names;
}

void run(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.empty()) {
        throw pxu_tool::UsageError("number needs at least one X (see --help)");
    }
    // names owns the characters that table points to. It has to outlive the last BdDbl and BdFlt
    // call and must not change once the pointers are taken, because a reallocation could leave
    // them dangling.
    std::vector<std::string> names;
    char const* table[3] = {nullptr, nullptr, nullptr};
    if (!opts.names.empty()) {
        names = splitNames(opts.names);
        for (std::size_t i = 0; i < 3; ++i) {
            table[i] = names[i].c_str();
        }
    }
    // A null pointer, not a table of three nulls, is what asks the library for its default names.
    char const* const* const chosen = names.empty() ? nullptr : table;
    std::vector<double> values;
    for (std::string const& text : args) {
        // Parsing is a loop of its own so that a bad last argument is reported before the first
        // line is written. It also keeps values and args in step, index for index.
        values.push_back(pxu_tool::parseDecimalNumber(text, "X"));
    }
    nlohmann::json results = nlohmann::json::array();
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string const dbl = BdDbl(values[i], chosen);
        // The float text comes from the value rounded to float, not from the double's text, so the
        // two can show different digits. For 0.1 the line is "0.1 0.1F".
        std::string const flt = BdFlt(static_cast<float>(values[i]), chosen);
        if (opts.json) {
            results.push_back({{"text", args[i]}, {"double", dbl}, {"float", flt}});
        } else {
            std::cout << dbl << ' ' << flt << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

// The options live in a shared_ptr because the callback runs after setup has returned. The copy
// held by the lambda keeps them alive, and app itself is held by reference, so it must still exist
// when the callback runs.
void setup(CLI::App& app) {
    auto const opts = std::make_shared<Options>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_option("--names", opts->names,
                   "Names for not-a-number, infinity and minus infinity, comma-separated")
        ->type_name("N,I,M")
        ->check(pxu_tool::nonEmptyValue());
    app.add_flag("--json", opts->json, "Print [{\"text\":..,\"double\":..,\"float\":..}, ...]");
    app.footer("Usage: pxu number [--names N,I,M] [--json] X ...\n"
               "Prints per X its double text and its float text (the value rounded to a float), "
               "as code is written: the shortest literal that reads back exactly (\"0.1\", "
               "\"1.0\", \"1e+20\"; the float with \"F\": \"0.1F\"), or the names of the values "
               "that are not finite (rtNaN, rtInf, rtMinusInf and rtNaNF, rtInfF, rtMinusInfF "
               "unless --names gives others; names longer than the buffers are cut). X is a "
               "decimal number, inf or nan.");
    app.callback([&app, opts] { run(app, *opts); });
}

// Registers the command from a static constructor, with setup as the function that builds its
// options.
pxu_tool::Registrar reg{"number", "Doubles and floats as code text (BdDbl, BdFlt)", &setup};

} // namespace
