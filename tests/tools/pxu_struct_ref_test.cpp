// pxu struct-ref, direct structure references and their parts as a program. Every expected text
// follows from the library's documented rules and the host parser's grammar, not from earlier runs
// of the tool.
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

std::string reference(bool direct, std::string const& base, std::string const& fields) {
    return std::string("direct: ") + (direct ? "true" : "false") + "\nbase: " + base +
           "\nfields:" + fields + "\n";
}

TEST(PxuStructRef, DirectReferencesAndTheirParts) {
    expectRuns({
        {{"struct-ref", "s.a"}, "", reference(true, "s", " a")},
        {{"struct-ref", "s(2).a.b"}, "", reference(true, "s", " a b")},
        // The field name is an identifier token whatever the word.
        {{"struct-ref", "s.end"}, "", reference(true, "s", " end")},
        {{"struct-ref", "--wide", "s.a"}, "", reference(true, "s", " a")},
        // Indexing after the last field: no direct reference, but base and fields.
        {{"struct-ref", "s.a(1)"}, "", reference(false, "s", " a")},
        {{"struct-ref", "x"}, "", reference(false, "x", "")},
        {{"struct-ref", "f(1)"}, "", reference(false, "f", "")},
        // Whatever stands before the field, the shape is direct; a base that is no name
        // leaves base and fields empty.
        {{"struct-ref", "(s).a"}, "", reference(true, "", "")},
        {{"struct-ref", "s.(f)"}, "", reference(false, "", "")},
        {{"struct-ref", "1 + s.a"}, "", reference(false, "", "")},
        // Text the parser refuses.
        {{"struct-ref", "a+"}, "", reference(false, "", "")},
        {{"struct-ref", "--wide", "s.\xC3\xA9"}, "", reference(false, "", "")},
        {{"struct-ref"}, "s.a\n", reference(true, "s", " a")},
    });
    expectJsonRuns({
        {{"struct-ref", "--json", "s(2).a.b"},
         "",
         {{{"direct", true}, {"base", "s"}, {"fields", {"a", "b"}}}}},
        {{"struct-ref", "--json", "x"},
         "",
         {{{"direct", false}, {"base", "x"}, {"fields", json::array()}}}},
    });
    expectUsageErrors({
        {{"struct-ref", "a", "b"}, "", "give one TEXT"},
        {{"struct-ref", "--bogus"}, "", "--bogus"},
    });
}

} // namespace
