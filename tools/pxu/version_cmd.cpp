// pxu version: the build identity of the loaded px_utility library.
#include "command.hpp"

#include "px_utility/core_util/px_utility_frame.hpp"

#include <iostream>
#include <memory>

namespace {

void setup(CLI::App& app) {
    auto json = std::make_shared<bool>(false);
    app.add_flag("--json", *json,
                 "Print {\"version\":...,\"build_date\":...,\"relative_path\":...}");
    app.footer("Prints the version, the build date and the library's path below the "
               "installation root, as exported by the library.");
    app.callback([json] {
        if (*json) {
            pxu_tool::printJson({{"version", px_utility_version},
                                 {"build_date", px_utility_build_date},
                                 {"relative_path", px_utility_relative_path}});
            return;
        }
        std::cout << "version: " << px_utility_version << '\n'
                  << "build date: " << px_utility_build_date << '\n'
                  << "relative path: " << px_utility_relative_path << '\n';
    });
}

pxu_tool::Registrar reg{"version", "Show the library's version, build date and relative path",
                        &setup};

} // namespace
