// pxu features: the feature switches and testing hooks the library registers at load.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/misc_utils.hpp"

#include "feature/px_feature.hpp"
#include "kd/kd_builtins.hpp"

#include <climits>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    bool json = false;
};

// A switch or a hook found by name.
struct Found {
    PxFeature* feature = nullptr;
    PxTestingHook* hook = nullptr;
};

Found find(std::string const& name) {
    Found f{pxfeature::findFeature(name), nullptr};
    if (f.feature == nullptr) {
        f.hook = pxfeature::findTestingHook(name);
    }
    if (f.feature == nullptr && f.hook == nullptr) {
        throw pxu_tool::Failure("pxu: no feature switch or testing hook is named '" +
                                pxu_tool::excerpt(name) + "' (see pxu features list)");
    }
    return f;
}

nlohmann::json describe(PxFeature const& f) {
    return {{"name", f.name()},
            {"value", f.peekValue()},
            {"default", f.defaultValue()},
            {"hook", false},
            {"description", f.description()},
            {"source_file", f.sourceFile()},
            {"category", f.category()},
            {"number", f.number()},
            {"handler", f.changeHandler() != nullptr}};
}

nlohmann::json describe(PxTestingHook const& h) {
    return {{"name", h.name()},
            {"value", h.peekValue()},
            {"hook", true},
            {"description", h.description()},
            {"source_file", h.sourceFile()},
            {"category", h.category()},
            {"handler", h.hasHandler()}};
}

// ---- list

void runList(CLI::App const& app, Options const& opts) {
    if (!pxu_tool::verbatimArguments(app).empty()) {
        throw pxu_tool::UsageError("list takes no arguments (see --help)");
    }
    nlohmann::json all = nlohmann::json::array();
    for (PxFeature const* f : pxfeature::registeredFeatures()) {
        if (opts.json) {
            all.push_back(describe(*f));
        } else {
            std::cout << f->name() << " = " << f->peekValue() << " (default " << f->defaultValue()
                      << ", " << f->category() << "): " << f->description() << '\n';
        }
    }
    for (PxTestingHook const* h : pxfeature::registeredTestingHooks()) {
        if (opts.json) {
            all.push_back(describe(*h));
        } else {
            std::cout << h->name() << " = " << h->peekValue() << " (testing hook, " << h->category()
                      << "): " << h->description() << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(all);
    }
}

// ---- get

void runGet(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const names = pxu_tool::verbatimArguments(app);
    if (names.empty()) {
        throw pxu_tool::UsageError("get needs at least one NAME (see --help)");
    }
    nlohmann::json values = nlohmann::json::array();
    for (std::string const& name : names) {
        Found const f = find(name);
        int const value = f.feature != nullptr ? f.feature->value() : f.hook->value();
        if (opts.json) {
            values.push_back({{"name", name}, {"value", value}});
        } else {
            std::cout << name << " = " << value << '\n';
        }
    }
    if (opts.json) {
        pxu_tool::printJson(values);
    }
}

// ---- set

void runSet(CLI::App const& app, Options const& opts) {
    std::vector<std::string> const args = pxu_tool::verbatimArguments(app);
    if (args.size() != 2) {
        throw pxu_tool::UsageError("set takes a NAME and a VALUE (see --help)");
    }
    int const value =
        static_cast<int>(pxu_tool::parseWholeNumber(args[1], "VALUE", INT_MIN, INT_MAX));
    Found const f = find(args[0]);
    kd::resetPxRecords();
    int const old = f.feature != nullptr ? f.feature->peekValue() : f.hook->peekValue();
    if (f.feature != nullptr) {
        f.feature->setFeatValFromC(value);
    } else {
        f.hook->setValue(value);
    }
    std::vector<std::string> const calls = kd::pxCommandLog();
    if (opts.json) {
        nlohmann::json korva = nlohmann::json::array();
        for (std::string const& c : calls) {
            korva.push_back("px('" + c + "')");
        }
        pxu_tool::printJson(
            {{"name", args[0]}, {"old", old}, {"value", value}, {"korva_calls", korva}});
        return;
    }
    std::cout << args[0] << " = " << value << " (was " << old << ")\n";
    for (std::string const& c : calls) {
        std::cout << "Korva call: px('" << c << "')\n";
    }
}

void setup(CLI::App& app) {
    app.require_subcommand(1);
    app.footer("The switches live in this process: a value set here lasts for this run only.");

    auto const [listCmd, list] = pxu_tool::addVerbatimCommand(
        app, "list", "Every switch and testing hook with its value", &runList);
    listCmd->add_flag("--json", list->json,
                      "Print [{\"name\":..,\"value\":n,\"default\":n,\"hook\":bool,...}, ...]");
    listCmd->footer("Usage: pxu features list [--json]\n"
                    "Prints \"NAME = VALUE (default D, CATEGORY): DESCRIPTION\" per switch in "
                    "registration order, then the testing hooks. Reading the list counts no "
                    "reads of the switches.");

    auto const [getCmd, get] =
        pxu_tool::addVerbatimCommand(app, "get", "The values of named switches", &runGet);
    getCmd->add_flag("--json", get->json, "Print [{\"name\":..,\"value\":n}, ...]");
    getCmd->footer("Usage: pxu features get [--json] NAME ...\n"
                   "Prints \"NAME = VALUE\" per name, read as the library reads a switch. Exit "
                   "code 1 for a name that is neither a switch nor a testing hook.");

    auto const [setCmd, set] =
        pxu_tool::addVerbatimCommand(app, "set", "Change a switch and show what it ran", &runSet);
    setCmd->add_flag("--json", set->json,
                     "Print {\"name\":..,\"old\":n,\"value\":n,\"korva_calls\":[..]}");
    setCmd->footer("Usage: pxu features set [--json] NAME VALUE\n"
                   "Sets the switch (or testing hook) to VALUE, a whole number of 32 bits, and "
                   "prints \"NAME = VALUE (was OLD)\", then every Korva call the change handler "
                   "made (TuningAssistant entering or leaving 1 runs "
                   "px('px_refresh_customizations')). The registry takes every value; what a "
                   "value means is up to the code that reads the switch.");
}

pxu_tool::Registrar reg{"features", "Feature switches and testing hooks registered at load",
                        &setup};

} // namespace
