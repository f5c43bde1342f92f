// pxu mangle, structure field names from any text as a program. Every expected text follows from
// the library's documented rules, not from earlier runs of the tool.
#include "px_utility/core_util/plexa_version.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuMangle, NamesAndLists) {
    std::string const y59 = rep('y', 59);
    std::string const x59 = rep('x', 59);
    expectRuns({
        {{"mangle", "--prefix", "sig", "speed", "2nd", "_y", "", "a b-c"},
         "",
         "speed\nsig_2nd\nsig__y\nsig_\na_b_c\n"},
        // U+00E9 survives as its two UTF-8 bytes, each then replaced.
        {{"mangle", "--prefix", "sig", "\xC3\xA9"}, "", "sig___\n"},
        // A character above U+00FF becomes one '_' before the first-character test.
        {{"mangle", "--prefix", "sig", "\xCE\xA9x"}, "", "sig__x\n"},
        // Unicode escapes are read as the characters they stand for.
        {{"mangle", "--prefix", "sig", "\\u0100y", "\\u00e9"}, "", "sig__y\nsig___\n"},
        {{"mangle", "--prefix", "my-sig", "2nd"}, "", "my_sig_2nd\n"},
        {{"mangle", "2nd", "", "-x", "[a,b]"}, "", "_2nd\n_\n__x\n__a_b_\n"},
        {{"mangle", rep('a', 70)}, "", rep('a', 63) + "\n"},
        {{"mangle", "--prefix", "sig", rep('7', 61)}, "", "sig_" + rep('7', 59) + "\n"},
        // Duplicates are all numbered in list order, skipping names of the list.
        {{"mangle", "a", "a"}, "", "a_1\na_2\n"},
        {{"mangle", "a", "a", "a_1"}, "", "a_2\na_3\na_1\n"},
        {{"mangle", "a", "b"}, "", "a\nb\n"},
        {{"mangle", "a b", "a-b", "a_b"}, "", "a_b_1\na_b_2\na_b_3\n"},
        // Long duplicates are cut to 59 characters first.
        {{"mangle", rep('q', 63), rep('q', 63)}, "", rep('q', 59) + "_1\n" + rep('q', 59) + "_2\n"},
        // A unique 59-character name that a cut duplicate equals keeps its name.
        {{"mangle", y59, y59 + "y", y59 + "y"}, "", y59 + "\n" + y59 + "_1\n" + y59 + "_2\n"},
        {{"mangle", x59, x59, x59 + "a", x59 + "a"},
         "",
         x59 + "_1\n" + x59 + "_2\n" + x59 + "_3\n" + x59 + "_4\n"},
        {{"mangle", "--prefix", "p"}, "a\r\n\nb\n", "a\np_\nb\n"},
        {{"mangle"}, "", ""},
    });
    expectJsonRuns({
        {{"mangle", "--json", "a", "a"}, "", {{{"names", {"a_1", "a_2"}}}}},
        {{"mangle", "--json"}, "", {{{"names", json::array()}}}},
    });
}

bool isFieldName(std::string const& name) {
    if (name.empty() || name.size() > 63) {
        return false;
    }
    bool const letterFirst =
        (name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z');
    for (char c : name) {
        bool const ok =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) {
            return false;
        }
    }
    return letterFirst;
}

TEST(PxuMangle, HundredThousandNamesFromStandardInput) {
    // A third short names repeated 33 or 34 times, a third unique names that need the prefix,
    // a third long names that all collapse to one 59-character base (far more than 999 copies).
    std::size_t const n = 100000;
    std::vector<std::string> names;
    std::string input;
    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        switch (i % 3) {
        case 0:
            name = "x" + std::to_string(i / 3 % 1000);
            break;
        case 1:
            name = "9 " + std::to_string(i);
            break;
        default:
            name = "long" + rep('z', 56) + std::to_string(i % 7) + "-tail";
            break;
        }
        names.push_back(name);
        input += name + "\n";
    }
    PxuResult const r = runPxu({"mangle", "--prefix", "sig"}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        out.push_back(line);
    }
    ASSERT_EQ(out.size(), n);
    std::unordered_set<std::string> const distinct(out.begin(), out.end());
    EXPECT_EQ(distinct.size(), n);
    std::size_t invalid = 0;
    std::size_t unexpected = 0;
    std::vector<int> seen(1000, 0);
    for (std::size_t i = 0; i < n; ++i) {
        invalid += isFieldName(out[i]) ? 0 : 1;
        if (i % 3 == 0) {
            // The k-th occurrence of a repeated short name is numbered k.
            int const occurrence = ++seen[i / 3 % 1000];
            unexpected += out[i] == names[i] + "_" + std::to_string(occurrence) ? 0 : 1;
        } else if (i % 3 == 1) {
            // Unique names keep their mangled form.
            unexpected += out[i] == "sig_9_" + std::to_string(i) ? 0 : 1;
        } else {
            unexpected += out[i].compare(0, 4, "long") == 0 ? 0 : 1;
        }
    }
    EXPECT_EQ(invalid, 0u);
    EXPECT_EQ(unexpected, 0u);
}

TEST(PxuMangle, BadUsage) {
    expectUsageErrors({
        {{"mangle", "--prefix"}, "", "--prefix"},
        {{"mangle", "--bogus", "a"}, "", "--bogus"},
        // Text that is not UTF-8 is refused before the names are mangled.
        {{"mangle", "--prefix", "sig", "\xFF"},
         "",
         "argument 3 of 'pxu mangle' is not UTF-8 at byte offset 0"},
    });
}

} // namespace
