// pxu mangle: turns a list of names into unique legal structure field names.
#include "command.hpp"
#include "verbatim_args.hpp"

#include "px_utility/core_util/field_name_util.hpp"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string prefix;
    bool json = false;
};

void run(CLI::App const& app, Options const& opts) {
    std::vector<std::string> names = pxu_tool::verbatimArgumentsOrLines(app);
    pxu::KVStructFieldNameUtil::getUniqueMangledNames(names, opts.prefix);
    if (opts.json) {
        pxu_tool::printJson({{"names", names}});
        return;
    }
    std::string out;
    for (std::string const& name : names) {
        out += name;
        out += '\n';
    }
    std::cout << out;
}

void setup(CLI::App& app) {
    auto opts = std::make_shared<Options>();
    pxu_tool::takeVerbatimArguments(app);
    app.add_option("--prefix", opts->prefix,
                   "Put before every name that does not start with a letter, joined by '_' "
                   "(default: none, so such names start with '_')");
    app.add_flag("--json", opts->json, "Print {\"names\":[...]}");
    app.footer("Usage: pxu mangle [--prefix P] [--json] [NAME ...]. The names form one list; "
               "without NAME arguments they are read one per line from standard input.\n"
               "Prints the field names in the order of the input, one per line: ASCII letters, "
               "digits and '_', at most 63 characters, all distinct. Repeated names are "
               "numbered name_1, name_2, ... (long ones cut to 59 characters first); unique "
               "names keep their mangled form.");
    CLI::App* const self = &app;
    app.callback([self, opts] { run(*self, *opts); });
}

pxu_tool::Registrar reg{"mangle", "Make unique structure field names from a list of names", &setup};

} // namespace
