// The module loader: the host's names for library functions and their registration with the
// dispatcher from a library's function table.
#include "kd/kd_dispatcher.hpp"
#include "kd/module_loader.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/korva_call.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// Counts the runs of countInputs over the whole process. It is not reset between tests, so a test
// compares the difference.
int gCalls = 0;

// A library function: answers the number of inputs it was given.
void countInputs(int, vxArray* plhs[], int nrhs, vxArray const* const[]) {
    ++gCalls;
    plhs[0] = vxCreateDoubleScalar(nrhs);
}

// Calls a function by name for one output. The result is the diagnostic's identifier, or an empty
// string on success, and answer becomes -1 when no output came back. At most two inputs can be
// asked for, since the input array has two places.
std::string call(char const* name, int nrhs, double* answer) {
    vxArray* out[1] = {nullptr};
    vxArray const* in[2] = {nullptr, nullptr};
    matrix::unique_vxarray_ptr const arg(vxCreateDoubleScalar(1));
    // Both places share one array, which arg owns until the call is over.
    in[0] = in[1] = arg.get();
    pxsvDiagnosticImpl* const d = pxsvFEVAL_NoThrow(1, out, nrhs, in, name, true, nullptr);
    // The identifier is copied into a string before the diagnostic is discarded on the next line,
    // because the pointer may not outlive it.
    std::string id = d == nullptr ? std::string() : pxsvGetDiagnosticItemId(d, 0);
    pxsvDiscardDiagnostic(d);
    matrix::unique_vxarray_ptr const result(out[0]);
    *answer = result ? vxGetScalar(result.get()) : -1;
    return id;
}

TEST(ModuleLoader, TheHostNamesTheFunctionsOfTheLibrariesItKnows) {
    EXPECT_EQ(kdModuleFunctionNames("px_utility"), Strings{"px_utility_split_expressions"});
    EXPECT_TRUE(kdModuleFunctionNames("no_such_library").empty());
    EXPECT_TRUE(kdModuleFunctionNames("").empty());
}

TEST(ModuleLoader, RegistersEachEntryUnderItsName) {
    // The middle entry has no function. It still uses up its position, so the third name goes with
    // the third entry.
    kdModuleFcnEntry const entries[] = {
        {&countInputs, nullptr}, {nullptr, nullptr}, {&countInputs, nullptr}};
    kdModuleFcnTable const table{entries, 3};
    struct Case {
        char const* name;
        Strings names;
        std::size_t registered;
        std::vector<bool> present; // pxu_ml_a, pxu_ml_b, pxu_ml_c afterwards
    };
    // Names and entries are paired by position, up to the shorter list. In the third case "x"
    // meets the entry without a function and "pxu_ml_b" has no fourth entry, so 2 functions are
    // registered out of 4 names.
    Case const cases[] = {
        {"one name per entry", {"pxu_ml_a", "pxu_ml_b", "pxu_ml_c"}, 2, {true, false, true}},
        {"fewer names than entries", {"pxu_ml_a"}, 1, {true, false, false}},
        {"more names than entries",
         {"pxu_ml_a", "x", "pxu_ml_c", "pxu_ml_b"},
         2,
         {true, false, true}},
        {"an empty name is skipped", {"", "", "pxu_ml_c"}, 1, {false, false, true}},
        {"no names", {}, 0, {false, false, false}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kdRegisterModuleFunctions(&table, c.names), c.registered);
        char const* const probes[] = {"pxu_ml_a", "pxu_ml_b", "pxu_ml_c"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(kdDoesKorvaFcnOfTypeExist(probes[i], kdBuiltinFunction), c.present[i])
                << probes[i];
            // Each case has to start with none of these names registered, or a function left by
            // the case before would be taken for one of its own.
            Kdispatcher::getDispatcher().unregisterFunction(probes[i]);
        }
        Kdispatcher::getDispatcher().unregisterFunction("x");
    }
}

TEST(ModuleLoader, RegisteredFunctionsRunThroughTheDispatcher) {
    kdModuleFcnEntry const entries[] = {{&countInputs, nullptr}};
    kdModuleFcnTable const table{entries, 1};
    ASSERT_EQ(kdRegisterModuleFunctions(&table, {"pxu_ml_count"}), 1u);
    int const before = gCalls;
    double answer = 0;
    EXPECT_EQ(call("pxu_ml_count", 2, &answer), "");
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(call("pxu_ml_count", 0, &answer), "");
    EXPECT_EQ(answer, 0);
    // Two successful calls ran the function exactly twice.
    EXPECT_EQ(gCalls, before + 2);
    // Registering again replaces the function under the same name.
    ASSERT_EQ(kdRegisterModuleFunctions(&table, {"pxu_ml_count"}), 1u);
    EXPECT_EQ(call("pxu_ml_count", 1, &answer), "");
    EXPECT_EQ(answer, 1);
    // One removal is enough after two registrations, since the second replaced the first and did
    // not stack on it; the call below then finds no function.
    EXPECT_TRUE(Kdispatcher::getDispatcher().unregisterFunction("pxu_ml_count"));
    EXPECT_EQ(call("pxu_ml_count", 1, &answer), "korva:kd:UndefinedFunction");
}

TEST(ModuleLoader, RefusesWhatIsNoTable) {
    kdModuleFcnEntry const entries[] = {{&countInputs, nullptr}};
    kdModuleFcnTable const table{entries, 1};
    // A table that claims one entry but has no array is refused, while the next one, with a count
    // of zero, is valid and registers nothing.
    kdModuleFcnTable const hollow{nullptr, 1};
    kdModuleFcnTable const empty{nullptr, 0};
    EXPECT_THROW(kdRegisterModuleFunctions(nullptr, {"a"}), std::invalid_argument);
    EXPECT_THROW(kdRegisterModuleFunctions(&hollow, {"a"}), std::invalid_argument);
    EXPECT_EQ(kdRegisterModuleFunctions(&empty, {"a"}), 0u);
    EXPECT_THROW(kdRegisterModuleFunctions(&table, {"not a name"}), std::invalid_argument);
    // Loading needs a library name the host knows as well as a table, so an unknown name, a null
    // name and a null table are each refused.
    EXPECT_THROW(kdLoadModuleFunctionTable("no_such_library", &table), std::invalid_argument);
    EXPECT_THROW(kdLoadModuleFunctionTable(nullptr, &table), std::invalid_argument);
    EXPECT_THROW(kdLoadModuleFunctionTable("px_utility", nullptr), std::invalid_argument);
    // None of the calls above that named "a" left it registered, neither the refused ones nor the
    // one with the empty table.
    EXPECT_FALSE(kdDoesKorvaFcnOfTypeExist("a", kdAnyFunction));
}

TEST(ModuleLoader, LoadsALibraryUnderTheHostsNames) {
    kdModuleFcnEntry const entries[] = {{&countInputs, nullptr}};
    kdModuleFcnTable const table{entries, 1};
    // Loading twice registers the same function again.
    EXPECT_EQ(kdLoadModuleFunctionTable("px_utility", &table), 1u);
    // The count is again 1: an entry that replaces an earlier registration counts like a new one.
    EXPECT_EQ(kdLoadModuleFunctionTable("px_utility", &table), 1u);
    double answer = 0;
    EXPECT_EQ(call("px_utility_split_expressions", 2, &answer), "");
    EXPECT_EQ(answer, 2);

    matrix::unique_vxarray_ptr const name = matrix::create("px_utility_split_expressions");
    vxArray* out[1] = {nullptr};
    vxArray const* in[1] = {name.get()};
    // Asking "which" for the name shows that a loaded library function is reported as built-in,
    // like one registered without a path.
    pxsvDiagnosticImpl* const d = pxsvFEVAL_NoThrow(1, out, 1, in, "which", true, nullptr);
    ASSERT_EQ(d, nullptr) << pxsvDiagnosticToString(d);
    matrix::unique_vxarray_ptr const answerText(out[0]);
    EXPECT_EQ(matrix::get_string(answerText.get()), "built-in (px_utility_split_expressions)");
    // The registry outlives the test, so the name is taken out again for the tests that run after
    // it.
    Kdispatcher::getDispatcher().unregisterFunction("px_utility_split_expressions");
}

} // namespace
