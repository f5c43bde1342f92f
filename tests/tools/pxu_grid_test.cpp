// pxu grid snap as a program. Expected texts follow from the library's documented rules (switch
// records, snapping, literal text, the case rules' warnings and log lines), not from earlier runs
// of the tool.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuGrid, Snap) {
    expectRuns({
        {{"grid", "snap", "7", "8", "2", "3", "-7", "-8", "0"}, "", "5\n10\n0\n5\n-5\n-10\n0\n"},
        {{"grid", "snap", "--spacing", "5", "12"}, "", "10\n"},
        {{"grid", "snap", "--spacing", "1", "7", "-8"}, "", "7\n-8\n"},
        {{"grid", "snap", "2147483647", "-2147483648"}, "", "2147483645\n-2147483645\n"},
        {{"grid", "snap", "+13"}, "", "15\n"},
        // After "--" every word is an X, also one that starts with "--".
        {{"grid", "snap", "--", "7", "-8"}, "", "5\n-10\n"},
        {{"grid", "snap", "--spacing", "1", "7", "--", "-8"}, "", "7\n-8\n"},
    });
    expectJsonRuns({
        {{"grid", "snap", "--json", "8"},
         "",
         {json::array({{{"x", 8}, {"spacing", 5}, {"snapped", 10}}})}},
    });
    expectUsageErrors({
        {{"grid", "snap"}, "", "snap needs at least one X"},
        {{"grid", "snap", "inf"}, "", "bad X 'inf' (not a finite number"},
        {{"grid", "snap", "-inf"}, "", "bad X '-inf' (not a finite number"},
        {{"grid", "snap", "nan"}, "", "bad X 'nan' (not a finite number"},
        {{"grid", "snap", "7.5"}, "", "bad X '7.5' (expected a whole number"},
        {{"grid", "snap", "2147483648"}, "", "bad X '2147483648'"},
        {{"grid", "snap", "seven"}, "", "bad X 'seven'"},
        {{"grid", "snap", "--spacing", "3", "1"}, "", "bad --spacing '3'"},
        {{"grid", "snap", "--spacing", "", "7"}, "", "pxu: --spacing: the value is empty"},
        {{"grid", "snap", "--spacing", "5.0", "1"}, "", "bad --spacing '5.0'"},
        {{"grid", "snap", "--"}, "", "snap needs at least one X"},
        {{"grid", "snap", "--", "--spacing"}, "", "bad X '--spacing'"},
    });
}

} // namespace
