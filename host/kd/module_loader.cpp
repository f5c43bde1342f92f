// kd module loader: the host's names for library functions and their registration.
#include "kd/module_loader.hpp"

#include "kd/kd_dispatcher.hpp"

#include <algorithm>
#include <stdexcept>

namespace {

struct KnownFunction {
    char const* library;
    std::size_t entry;
    char const* name;
};

// The host's manifest of library functions.
constexpr KnownFunction kKnownFunctions[] = {
    {"px_utility", 0, "px_utility_split_expressions"},
};

} // namespace

std::vector<std::string> kdModuleFunctionNames(std::string const& library) {
    std::vector<std::string> names;
    for (KnownFunction const& f : kKnownFunctions) {
        if (library == f.library) {
            if (names.size() <= f.entry) {
                names.resize(f.entry + 1);
            }
            names[f.entry] = f.name;
        }
    }
    return names;
}

std::size_t kdRegisterModuleFunctions(kdModuleFcnTable const* table,
                                      std::vector<std::string> const& names) {
    if (table == nullptr || (table->entries == nullptr && table->count != 0)) {
        throw std::invalid_argument("kdRegisterModuleFunctions: no function table");
    }
    std::size_t const n = std::min(table->count, names.size());
    std::size_t registered = 0;
    for (std::size_t i = 0; i < n; ++i) {
        kdModuleFcn const fcn = table->entries[i].function;
        if (fcn == nullptr || names[i].empty()) {
            continue;
        }
        Kdispatcher::getDispatcher().registerFunction(
            names[i], [fcn](int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]) {
                fcn(nlhs, plhs, nrhs, prhs);
            });
        ++registered;
    }
    return registered;
}

std::size_t kdLoadModuleFunctionTable(char const* library, kdModuleFcnTable const* table) {
    std::vector<std::string> const names =
        kdModuleFunctionNames(library == nullptr ? std::string() : std::string(library));
    if (names.empty()) {
        throw std::invalid_argument("kdLoadModuleFunctionTable: unknown library");
    }
    return kdRegisterModuleFunctions(table, names);
}
