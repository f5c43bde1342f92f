// pxu names check, list-field, count and c-ident as a program. Every expected text follows from the
// library's documented rules and the host parser's grammar, not from earlier runs of the tool.
#include "vx/vx_names.hpp"

#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

TEST(PxuNames, Check) {
    // The Korva keywords are never names; the test is case-sensitive.
    std::vector<std::string> keywords = {"names", "check"};
    for (char const* keyword : vx::kKeywords) {
        keywords.push_back(keyword);
    }
    std::size_t const keywordCount = keywords.size() - 2;
    expectRuns({
        {{"names", "check", "  abc  ", "x_1", "End", rep('a', 63)},
         "",
         "valid abc\nvalid x_1\nvalid End\nvalid " + rep('a', 63) + "\n"},
        // Some texts refused: every answer is printed, then exit code 1.
        {{"names", "check", "a b", "1x", "_x", "   ", "", rep('a', 64), "\t" + rep('a', 64)},
         "",
         lines("invalid", 7),
         1},
        {{"names", "check", "abc", "a-b"}, "", "valid abc\ninvalid\n", 1},
        {keywords, "", lines("invalid", keywordCount), 1},
        // U+00A0 and U+3000 are white space to the wide form only.
        {{"names", "check", "--wide",
          "\xC2\xA0"
          "abc\xE3\x80\x80"},
         "",
         "valid abc\n"},
        {{"names", "check",
          "\xC2\xA0"
          "abc"},
         "",
         "invalid\n",
         1},
        {{"names", "check", "--wide", "\xC3\xA9"}, "", "invalid\n", 1},
    });
    expectJsonRuns({
        {{"names", "check", "--json", " abc"},
         "",
         {json::array({{{"text", " abc"}, {"valid", true}, {"name", "abc"}}})}},
        {{"names", "check", "--json", " abc", "1x"},
         "",
         {json::array({{{"text", " abc"}, {"valid", true}, {"name", "abc"}},
                       {{"text", "1x"}, {"valid", false}, {"name", ""}}})},
         1},
    });
}

TEST(PxuNames, ListFieldAndCount) {
    std::string const long64 = rep('f', 64);
    expectRuns({
        // Fields are separated by ',' and trimmed; the first has index 0.
        {{"names", "list-field", "a, b ,c", "0"}, "", "2 copied a\n"},
        {{"names", "list-field", "a, b ,c", "1"}, "", "2 copied b\n"},
        {{"names", "list-field", "a, b ,c", "2"}, "", "2 copied c\n"},
        {{"names", "list-field", "a, b ,c", "3"}, "", "0 absent\n", 1},
        {{"names", "list-field", "a", "1"}, "", "0 absent\n", 1},
        {{"names", "list-field", "a,b", "4294967295"}, "", "0 absent\n", 1},
        {{"names", "list-field", " a ", "0"}, "", "2 copied a\n"},
        {{"names", "list-field", "a,,c", "1"}, "", "1 invalid\n", 1},
        {{"names", "list-field", "", "0"}, "", "1 invalid\n", 1},
        // 64 characters are too many even without the name check; nothing is copied.
        {{"names", "list-field", "x," + long64, "1"}, "", "1 invalid\n", 1},
        {{"names", "list-field", "--waive", "x," + long64, "1"}, "", "1 invalid\n", 1},
        // An invalid name is copied but refused, unless the check is waived.
        {{"names", "list-field", "1x", "0"}, "", "1 invalid 1x\n", 1},
        {{"names", "list-field", "--waive", "1x", "0"}, "", "2 copied 1x\n"},
        {{"names", "list-field", "a,end", "1"}, "", "1 invalid end\n", 1},

        {{"names", "count", "a, b ,c"}, "", "3\n"},
        {{"names", "count", "abc"}, "", "1\n"},
        {{"names", "count", " " + rep('n', 63) + " "}, "", "1\n"},
        {{"names", "count", ""}, "", "0\n"},
        {{"names", "count", "   "}, "", "0\n"},
        {{"names", "count", "--waive", "1x"}, "", "1\n"},
        {{"names", "count", "--waive", "a,end"}, "", "2\n"},
        // Refused lists print no count.
        {{"names", "count", "a,"}, "", "", 1},
        {{"names", "count", "a,,b"}, "", "", 1},
        {{"names", "count", ","}, "", "", 1},
        {{"names", "count", "1x"}, "", "", 1},
        {{"names", "count", "a,end"}, "", "", 1},
        {{"names", "count", rep('n', 64)}, "", "", 1},
        {{"names", "count", "--waive", rep('n', 64)}, "", "", 1},
    });
    expectJsonRuns({
        {{"names", "list-field", "--json", "a, b ,c", "1"},
         "",
         {{{"status", 2}, {"meaning", "copied"}, {"field", "b"}}}},
        {{"names", "list-field", "--json", "a", "5"},
         "",
         {{{"status", 0}, {"meaning", "absent"}, {"field", ""}}},
         1},
        {{"names", "count", "--json", "a,b"}, "", {{{"ok", true}, {"count", 2}}}},
        {{"names", "count", "--json", "a,"}, "", {{{"ok", false}}}, 1},
    });
}

TEST(PxuNames, CIdentifiers) {
    expectRuns({
        {{"names", "c-ident", "x_1", "_x", "_", "r", "rT", "Rt", rep('c', 200)},
         "",
         lines("valid", 7)},
        // "rt" is refused as a prefix unless allowed.
        {{"names", "c-ident", "1x", "a-b", "", "rtModel", "rt", "\xC3\xA9"},
         "",
         lines("invalid", 6),
         1},
        {{"names", "c-ident", "--allow-rt", "rtModel", "rt"}, "", "valid\nvalid\n"},
    });
    expectJsonRuns({
        {{"names", "c-ident", "--json", "x", "1"},
         "",
         {json::array({{{"text", "x"}, {"valid", true}}, {{"text", "1"}, {"valid", false}}})},
         1},
    });
}

TEST(PxuNames, BadUsage) {
    expectUsageErrors({
        {{"names"}, "", "subcommand"},
        {{"names", "check"}, "", "at least one NAME"},
        {{"names", "c-ident"}, "", "at least one TEXT"},
        {{"names", "list-field", "a"}, "", "LIST and an INDEX"},
        {{"names", "list-field", "a", "0", "1"}, "", "LIST and an INDEX"},
        {{"names", "list-field", "a", "-1"}, "", "bad INDEX '-1'"},
        {{"names", "list-field", "a", "x"}, "", "bad INDEX 'x'"},
        {{"names", "list-field", "a", "4294967296"}, "", "bad INDEX '4294967296'"},
        {{"names", "count"}, "", "exactly one LIST"},
        {{"names", "count", "a", "b"}, "", "exactly one LIST"},
        {{"names", "check", "--bogus", "a"}, "", "--bogus"},
        {{"names", "check", "--wide", "\xFF"}, "", "UTF-8"},
    });
}

} // namespace
