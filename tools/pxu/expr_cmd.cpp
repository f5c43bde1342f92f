// pxu expr: the literal tests on expression texts (number, empty matrix, empty string, letters)
// and the vector literal splitter.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/literal_expr.hpp"
#include "px_utility/model/number_text.hpp"

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// One object serves all subcommands of a run. That works because exactly one subcommand is
// accepted; its callback fills texts just before the run function reads them.
struct Options {
    std::vector<std::string> texts;
    bool wide = false;
    bool json = false;
};

// Prints the verdict and the value separately, since a text can have a value without being a
// number: one that overflows prints "false inf".
void runNumber(Options const& opts) {
    nlohmann::json results = nlohmann::json::array();
    for (std::string const& text : opts.texts) {
        // NaN is never stored, so it marks "value not written".
        double value = std::numeric_limits<double>::quiet_NaN();
        bool const number = opts.wide ? pxuExprIsPureDouble(pxu_tool::toWide(text), &value)
                                      : pxuExprIsPureDouble(text.c_str(), &value);
        // Relies on the NaN set above surviving the call when no value was written, so value must
        // be reset for each text.
        bool const stored = !std::isnan(value);
        if (opts.json) {
            nlohmann::json result = {{"number", number}, {"value", nullptr}};
            if (stored) {
                // JSON has no infinity, and the library would write null for it, which here
                // already means that no value was read. It is therefore stored as text.
                result["value"] = std::isfinite(value)
                                      ? nlohmann::json(value)
                                      : nlohmann::json(pxu_model::doubleText(value));
            }
            results.push_back(result);
        } else {
            std::cout << (number ? "true" : "false");
            if (stored) {
                std::cout << ' ' << pxu_model::doubleText(value);
            }
            std::cout << '\n';
        }
    }
    // The JSON form is a single array for all texts, so it is printed after the loop, while plain
    // answers are printed as they are found.
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

using NarrowTest = bool (*)(char const*);
using WideTest = bool (*)(wchar_t const*);

// Shared by the yes/no subcommands: each passes the narrow and the wide form of its test, and
// --wide picks which is called.
void runTest(Options const& opts, NarrowTest narrow, WideTest wide) {
    nlohmann::json results = nlohmann::json::array();
    for (std::string const& text : opts.texts) {
        // The temporary wide string lives until the end of this full expression, so its c_str()
        // stays valid during the call.
        bool const answer = opts.wide ? wide(pxu_tool::toWide(text).c_str()) : narrow(text.c_str());
        if (opts.json) {
            results.push_back(answer);
        } else {
            std::cout << (answer ? "true" : "false") << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

void runVector(Options const& opts) {
    nlohmann::json results = nlohmann::json::array();
    for (std::string const& text : opts.texts) {
        std::string out;
        int const count = pxu::parseKORVAVectorExprString(text.c_str(), out);
        if (opts.json) {
            // The appended lines, one element each (a nested literal leaves an empty line).
            nlohmann::json lines = nlohmann::json::array();
            std::size_t start = 0;
            for (std::size_t nl = out.find('\n'); nl != std::string::npos;
                 nl = out.find('\n', start)) {
                lines.push_back(out.substr(start, nl - start));
                start = nl + 1;
            }
            bool const unterminated = out.compare(start, std::string::npos, "???") == 0;
            results.push_back({{"count", count}, {"lines", lines}, {"unterminated", unterminated}});
        } else {
            std::cout << count << '\n' << out;
            if (!out.empty() && out.back() != '\n') {
                std::cout << '\n';
            }
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

// Texts come as arguments, verbatim, or one per line from standard input when none is given.
void addTextsAndFlags(CLI::App& sub, Options& opts, bool wideVariant, char const* jsonHelp) {
    // The flags are bound by reference to opts, so the caller must keep that object alive until
    // parsing is over; onTexts does so through its shared pointer.
    pxu_tool::takeVerbatimArguments(sub);
    if (wideVariant) {
        sub.add_flag("--wide", opts.wide,
                     "Use the wide (UTF-16) variant: white space as the host's wide test sees it");
    }
    sub.add_flag("--json", opts.json, jsonHelp);
}

// Wraps a subcommand's run: collects its texts first.
template <typename Run> void onTexts(CLI::App& sub, std::shared_ptr<Options> const& opts, Run run) {
    CLI::App* const self = &sub;
    // Captures the shared pointer by value, which keeps Options alive after setup returns. The
    // texts are collected in here because the arguments are not known until the command line has
    // been parsed.
    sub.callback([self, opts, run] {
        opts->texts = pxu_tool::verbatimArgumentsOrLines(*self);
        run(*opts);
    });
}

void setup(CLI::App& app) {
    // Makes a call with no subcommand a usage error, and no more than one can be given.
    app.require_subcommand(1);
    app.footer("Each subcommand takes its expression texts as arguments, exactly as typed, or "
               "one per line from standard input when none is given, and prints one result "
               "per text.");
    auto opts = std::make_shared<Options>();

    CLI::App* number =
        app.add_subcommand("number", "Whether each text is just a finite decimal number");
    addTextsAndFlags(*number, *opts, true,
                     "Print [{\"number\":bool,\"value\":number|\"inf\"|null}, ...]");
    number->footer("Prints one line per text: true or false, then the value when one was read "
                   "(an overflow reads as inf and is no number). Hexadecimal forms, inf and nan "
                   "are never numbers; the decimal point is always '.'.");
    onTexts(*number, opts, runNumber);

    CLI::App* emptyMatrix =
        app.add_subcommand("empty-matrix", "Whether each text is an empty matrix, [ ]");
    addTextsAndFlags(*emptyMatrix, *opts, true, "Print [bool, ...]");
    // The same name is passed twice on purpose: the parameter types NarrowTest and WideTest select
    // the char and wchar_t overloads.
    onTexts(*emptyMatrix, opts,
            [](Options const& o) { runTest(o, &pxuExprIsEmptyMatrix, &pxuExprIsEmptyMatrix); });

    CLI::App* emptyString =
        app.add_subcommand("empty-string", "Whether each text is an empty string, ''");
    addTextsAndFlags(*emptyString, *opts, true, "Print [bool, ...]");
    onTexts(*emptyString, opts,
            [](Options const& o) { runTest(o, &pxuExprIsEmptyString, &pxuExprIsEmptyString); });

    CLI::App* noStrs =
        app.add_subcommand("no-strs", "Whether each text holds no ASCII letter (no names)");
    addTextsAndFlags(*noStrs, *opts, true, "Print [bool, ...]");
    onTexts(*noStrs, opts,
            [](Options const& o) { runTest(o, &pxuExprHasNoStrs, &pxuExprHasNoStrs); });

    CLI::App* vector =
        app.add_subcommand("vector", "Split each bracketed vector literal into its elements");
    // No --wide here, since runVector calls the splitter on narrow text only and would ignore the
    // flag.
    addTextsAndFlags(*vector, *opts, false,
                     "Print [{\"count\":n,\"lines\":[...],\"unterminated\":bool}, ...]");
    vector->footer("Prints, per text, the element count and then one element per line; an "
                   "unterminated literal ends with ???. A text that does not start with '[' is "
                   "one element.");
    onTexts(*vector, opts, runVector);
}

// Constructed during static initialization, so the family is registered before main starts; only
// the address of setup is handed over.
pxu_tool::Registrar reg{"expr", "Literal tests on expression texts and vector splitting", &setup};

} // namespace
