/// kd module loader: registers the host-callable functions of a loaded library's function table.
/// @file
#pragma once

#include "vx/vx_array.hpp"

#include <cstddef>
#include <string>
#include <vector>

/// A library's host-callable function, called as the dispatcher calls every function
/// (kd_dispatcher.hpp: number of outputs, output places, number of inputs, the inputs).
using kdModuleFcn = void (*)(int nlhs, vxArray* plhs[], int nrhs, vxArray const* const prhs[]);

/// One entry of a function table: the function and a reserved word that is null.
struct kdModuleFcnEntry {
    kdModuleFcn function;
    void const* reserved;
};
static_assert(sizeof(kdModuleFcnEntry) == 16);

/// The record a library's table query (QueryKVFcnTable_\<library>) returns: the address of its
/// entry array, then the number of entries. Read-only; lives as long as the library.
struct kdModuleFcnTable {
    kdModuleFcnEntry const* entries;
    std::size_t count;
};
static_assert(sizeof(kdModuleFcnTable) == 16);

/// The Korva names of the functions of the libraries the host knows, entry by entry. The
/// library does not name its functions; the host does:
///   "px_utility"  entry 0  px_utility_split_expressions(text): the top-level expressions of
///                          the character array text, as an n-by-1 cell array of texts.
/// Unknown library: empty.
std::vector<std::string> kdModuleFunctionNames(std::string const& library);

/// Registers entry i of table with the dispatcher as a built-in function under names[i],
/// replacing what was registered there (Kdispatcher::registerFunction). Returns the number of
/// functions registered: of the first min(table->count, names.size()) entries, those with a
/// function and a non-empty name. std::invalid_argument for a null table or entry array (with a
/// count) or a bad name; std::bad_alloc when memory is exhausted (functions registered before
/// stay).
std::size_t kdRegisterModuleFunctions(kdModuleFcnTable const* table,
                                      std::vector<std::string> const& names);

/// Loads a library's table under the names the host knows for it (kdModuleFunctionNames), as
/// Korva does when the library is loaded. std::invalid_argument for an unknown library; else as
/// kdRegisterModuleFunctions. Loading again registers the same functions again (no change).
std::size_t kdLoadModuleFunctionTable(char const* library, kdModuleFcnTable const* table);
