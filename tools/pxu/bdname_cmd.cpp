// pxu bdname: block diagram names compared under the case mode, with the warnings and log lines
// the comparison produced.
#include "command.hpp"
#include "verbatim_args.hpp"
#include "warning_sink.hpp"

#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "fl/log.hpp"
#include "pxsv/diagnostic.hpp"

#include <climits>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace bdcase = pxu::feature::bdcase;

// Compares two names, or two file paths, under a case mode held in a global switch, and prints the
// outcome with what the library reported meanwhile. runCompare stores the requested mode, compare
// makes the library calls while a Recorder gathers warnings and log lines into one ordered list,
// and runCompare prints the returned Result as text or JSON. The mode has to be stored first,
// because the comparison calls take no mode argument.
struct Options {
    std::string mode; // empty: the switch's default
    bool paths = false;
    bool json = false;
};

// What the comparison reported, in order: warnings and log lines.
struct Event {
    // Tells which fields count: id and text for a warning, level and text for a log line.
    bool warning;
    unsigned level; // log lines
    std::string id; // warnings
    std::string text;
};

// The integer the mode word stands for; an integer is stored as it is (so that an invalid value
// can be tried).
int modeValue(std::string const& text) {
    if (text == "off") {
        return 0;
    }
    if (text == "warn") {
        return 1;
    }
    if (text == "on") {
        return 2;
    }
    // Not one of the three words, so the text must be a whole number; 7 or -1 passes through
    // unchanged. The parser's own error is replaced by one that also names the words.
    try {
        return static_cast<int>(pxu_tool::parseWholeNumber(text, "--mode", INT_MIN, INT_MAX));
    } catch (pxu_tool::UsageError const&) {
        throw pxu_tool::UsageError("bad --mode '" + pxu_tool::excerpt(text) +
                                   "' (expected off, warn or on, or a whole number from " +
                                   std::to_string(INT_MIN) + " to " + std::to_string(INT_MAX) +
                                   " to store in the switch as it is)");
    }
}

char const* modeName(bdcase::flag mode) {
    switch (mode) {
    case bdcase::flag::off:
        return "off";
    case bdcase::flag::warn:
        return "warn";
    case bdcase::flag::on:
        return "on";
    }
    // Reached when the value is none of the three enumerators.
    return "?";
}

// Collects the warnings and the logger's lines while it lives.
class Recorder {
public:
    // Both callbacks hold this and append to events_, which is what keeps warnings and log lines
    // in the order they occurred. set_line_sink hands back the sink it replaces, kept in lines_
    // for the destructor.
    Recorder()
        : warnings_([this](std::string_view id, std::string_view message) {
              events_.push_back({true, 0, std::string(id), std::string(message)});
          }),
          lines_(fl::log::set_line_sink([this](fl::log::line const& l) {
              // The sink can be handed lines of other loggers too; those are dropped.
              if (l.logger == kLogger) {
                  events_.push_back({false, l.level, {}, l.text});
              }
          })) {
        // Opened after the sink is in place, so that the lines let through have somewhere to go.
        fl::log::set_level_mask(kLogger, fl::log::all_levels);
    }
    ~Recorder() {
        // The mask goes to 0, not to a remembered value, and before the sink is swapped, so that
        // no further lines of this logger reach the sink that is put back.
        fl::log::set_level_mask(kLogger, 0);
        fl::log::set_line_sink(std::move(lines_));
    }
    // A copy would leave the callbacks pointing at the original object.
    Recorder(Recorder const&) = delete;
    Recorder& operator=(Recorder const&) = delete;

    std::vector<Event> const& events() const { return events_; }

private:
    static constexpr char kLogger[] = "pxu::feature::bdcase";
    // Declared before both sinks, so it exists before a callback can run and is destroyed after
    // them.
    std::vector<Event> events_;
    pxu_tool::ScopedWarningSink const warnings_; // put back after the line sink
    fl::log::line_sink lines_;
};

struct Result {
    bool equal = false; // names: isEqual; paths: the stems match under the mode
    // Stays null with paths set, so it must not be printed then.
    char const* order = nullptr;
    std::vector<Event> events;
    bdcase::flag mode = bdcase::flag::off;
};

Result compare(std::wstring const& a, std::wstring const& b, bool paths) {
    Result r;
    Recorder const recorder;
    if (paths) {
        bdcase::checkCaseMatch(fl::filesystem::path(a), fl::filesystem::path(b));
    } else {
        r.equal = bdcase::isEqual(pxsvString(a), pxsvString(b));
        bdcase::BlockDiagramNameCompare const less;
        // Asked in both directions: names of which neither sorts before the other are equivalent.
        r.order = less(a.c_str(), b.c_str())   ? "before"
                  : less(b.c_str(), a.c_str()) ? "after"
                                               : "equivalent";
    }
    // Read after the comparison, since the library may have replaced an invalid value, and before
    // the events are copied, so that a report made by this call is included.
    r.mode = bdcase::featureFlag();
    r.events = recorder.events();
    return r;
}

void runCompare(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 2) {
        throw pxu_tool::UsageError("compare takes two names A and B (see --help)");
    }
    // Without --mode the switch keeps its value. A mode stored here is not put back afterwards.
    if (!opts.mode.empty()) {
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(modeValue(opts.mode));
    }
    Result const r = compare(pxu_tool::toWide(args[0]), pxu_tool::toWide(args[1]), opts.paths);
    if (opts.json) {
        // Both lists start as explicit arrays, so an empty one prints as [] and not as null.
        nlohmann::json warnings = nlohmann::json::array();
        nlohmann::json log = nlohmann::json::array();
        for (Event const& e : r.events) {
            if (e.warning) {
                warnings.push_back({{"id", e.id}, {"message", e.text}});
            } else {
                log.push_back({{"level", e.level}, {"text", e.text}});
            }
        }
        nlohmann::json j = {{"mode", modeName(r.mode)}, {"warnings", warnings}, {"log", log}};
        // Path mode leaves both keys out, because no order was computed.
        if (!opts.paths) {
            j["equal"] = r.equal;
            j["order"] = r.order;
        }
        pxu_tool::printJson(j);
        return;
    }
    for (Event const& e : r.events) {
        if (e.warning) {
            std::cout << "warning: " << e.id << ": " << e.text << '\n';
        } else {
            std::cout << "log " << e.level << ": " << e.text << '\n';
        }
    }
    if (!opts.paths) {
        std::cout << "equal: " << (r.equal ? "true" : "false") << '\n'
                  << "order: " << r.order << '\n';
    }
    std::cout << "mode: " << modeName(r.mode) << '\n';
}

void setup(CLI::App& app) {
    app.require_subcommand(1);
    auto const [cmd, opts] = pxu_tool::addVerbatimCommand(
        app, "compare", "Two block diagram names under the case mode", &runCompare);
    // An empty value is refused because an empty mode text already means that the option was not
    // given.
    cmd->add_option("--mode", opts->mode,
                    "off, warn or on (default: the switch's value, warn); an integer is stored in "
                    "the switch as it is")
        ->type_name("MODE")
        ->check(pxu_tool::nonEmptyValue());
    cmd->add_flag("--paths", opts->paths,
                  "A and B are file paths: check their file stems (the path check)");
    cmd->add_flag("--json", opts->json,
                  "Print {\"mode\":..,\"equal\":bool,\"order\":..,\"warnings\":[..],\"log\":[..]}");
    cmd->footer(
        "Usage: pxu bdname compare [--mode off|warn|on] [--paths] [--json] A B\n"
        "Compares the names A and B as the library compares block diagram names and prints, "
        "in order, the warnings reported (\"warning: ID: TEXT\") and the lines of the log "
        "pxu::feature::bdcase at every level (\"log LEVEL: TEXT\"), then \"equal: true|false\", "
        "\"order: before|after|equivalent\" (A against B) and the mode afterwards. off and warn "
        "ignore case (warn reports names that differ only in case); on does not. With --paths "
        "only the path check runs on A and B. An invalid integer mode is turned off by the "
        "library, with its warning.");
}

pxu_tool::Registrar reg{"bdname", "Case rules of block diagram names", &setup};

} // namespace
