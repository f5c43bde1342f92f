// pxu grid: snapping coordinates to the editor's snapping grid.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/pxgridsettings.hpp"

#include <climits>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string spacing; // empty: the switch's default
    bool json = false;
};

// A coordinate: a whole number of the int range. A text that reads as a number that is not
// finite gets an answer of its own.
int parseCoordinate(std::string const& text) {
    double value = 0;
    try {
        value = pxu_tool::parseDecimalNumber(text, "X");
    } catch (pxu_tool::UsageError const&) {
        value = 0; // not a number at all: the whole-number message below explains
    }
    if (!std::isfinite(value)) {
        throw pxu_tool::UsageError("bad X '" + pxu_tool::excerpt(text) +
                                   "' (not a finite number: a coordinate is a whole number from " +
                                   std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) +
                                   ")");
    }
    return static_cast<int>(pxu_tool::parseWholeNumber(text, "X", INT_MIN, INT_MAX));
}

void runSnap(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.empty()) {
        throw pxu_tool::UsageError("snap needs at least one X (see --help)");
    }
    if (!opts.spacing.empty()) {
        if (opts.spacing != "1" && opts.spacing != "5") {
            throw pxu_tool::UsageError("bad --spacing '" + pxu_tool::excerpt(opts.spacing) +
                                       "' (the snapping grid has the spacing 1 or 5)");
        }
        PXFEAT_ChangeGridSizeTo1Px->setFeatValFromC(opts.spacing == "1" ? 1 : 0);
    }
    std::vector<int> xs;
    for (std::string const& text : args) {
        xs.push_back(parseCoordinate(text));
    }
    int const spacing = getPlexaGridSpacing();
    nlohmann::json results = nlohmann::json::array();
    for (int x : xs) {
        int const snapped = pxu::snapToNearestGridPoint(x);
        if (opts.json) {
            results.push_back({{"x", x}, {"spacing", spacing}, {"snapped", snapped}});
        } else {
            std::cout << snapped << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(results);
    }
}

void setup(CLI::App& app) {
    app.require_subcommand(1);
    auto const [snap, opts] =
        pxu_tool::addVerbatimCommand(app, "snap", "Coordinates snapped to the grid", &runSnap);
    snap->add_option("--spacing", opts->spacing,
                     "Snapping spacing, 1 or 5 (sets the switch ChangeGridSizeTo1Px to 1 or 0)")
        ->type_name("S")
        ->check(pxu_tool::nonEmptyValue());
    snap->add_flag("--json", opts->json, "Print [{\"x\":n,\"spacing\":n,\"snapped\":n}, ...]");
    snap->footer("Usage: pxu grid snap [--spacing S] [--json] X ...\n"
                 "Prints each X rounded to the nearest multiple of the snapping spacing, halves "
                 "away from zero (spacing 5: 7 -> 5, 8 -> 10, -8 -> -10). The spacing is 5 unless "
                 "the switch ChangeGridSizeTo1Px is 1; X is a whole number of the int range.");
}

pxu_tool::Registrar reg{"grid", "The editor's snapping grid", &setup};

} // namespace
