// pxu number, the double and float texts of code as a program. Expected texts follow from the
// library's documented rules (switch records, snapping, literal text, the case rules' warnings and
// log lines), not from earlier runs of the tool.
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuNumber, DoubleAndFloatTexts) {
    expectRuns({
        {{"number", "0.1", "1", "-0", "1e20", "1.5e-7", "100"},
         "",
         "0.1 0.1F\n1.0 1.0F\n-0.0 -0.0F\n1e+20 1e+20F\n1.5e-07 1.5e-07F\n100.0 100.0F\n"},
        {{"number", "inf", "-inf", "nan"},
         "",
         "rtInf rtInfF\nrtMinusInf rtMinusInfF\nrtNaN rtNaNF\n"},
        // Rounded to a float, the value is beyond the float range.
        {{"number", "1e39", "0.3"}, "", "1e+39 rtInfF\n0.3 0.3F\n"},
        {{"number", "--names", "NAN,INF,MINF", "nan", "inf", "-inf", "2"},
         "",
         "NAN NAN\nINF INF\nMINF MINF\n2.0 2.0F\n"},
        {{"number", "-1.25"}, "", "-1.25 -1.25F\n"},
    });
    expectJsonRuns({
        {{"number", "--json", "0.1", "inf"},
         "",
         {json::array({{{"text", "0.1"}, {"double", "0.1"}, {"float", "0.1F"}},
                       {{"text", "inf"}, {"double", "rtInf"}, {"float", "rtInfF"}}})}},
    });
    expectUsageErrors({
        {{"number"}, "", "number needs at least one X"},
        {{"number", "1e999"}, "", "bad X '1e999'"},
        {{"number", "0x10"}, "", "bad X '0x10'"},
        {{"number", " 1"}, "", "bad X ' 1'"},
        {{"number", "--names", "a,b", "1"}, "", "bad --names 'a,b'"},
        {{"number", "--names", "a,b,c,d", "1"}, "", "bad --names 'a,b,c,d'"},
        {{"number", "--names", "", "1"}, "", "pxu: --names: the value is empty"},
    });
}

} // namespace
