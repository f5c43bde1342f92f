// Reference model: a build that takes the array values an earlier build kept (the second model
// of a diff) comes out as the same build made on its own: the same checksum and keys, or the same
// failure, whatever the workspaces hold and whatever the element bounds.
#include "px_utility/model/array_values.hpp"
#include "px_utility/model/model_file.hpp"

#include "support/model_faults.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string model(std::vector<std::string> const& arrays) {
    std::string items;
    for (std::string const& a : arrays) {
        items += std::string(items.empty() ? "" : ",") +
                 R"({"description": 69, "object": "g", "array": ")" + a + "\"}";
    }
    return R"({"system": "s", "blocks": [{"id": "g"}], "items": [)" + items + "]}";
}

// What a build comes to: its checksum and keys, or its failure.
std::string outcome(std::string const& text, pxu_model::BuildOptions const& options) {
    try {
        pxu_model::ModelChecksum const m = pxu_model::checksumModel(text, "b.json", options);
        std::string out = m.checksum.value->getValue().toString();
        for (pxu_model::ItemKey const& k : m.checksum.keys) {
            out += " " + std::to_string(k.key) + ":" + k.digest.toString() + ":" +
                   std::to_string(k.size);
        }
        return out;
    } catch (pxu_model::ModelError const& e) {
        return std::string("error: ") + e.what();
    }
}

pxu_model::BuildOptions keyed(std::size_t maxElements) {
    pxu_model::BuildOptions options;
    options.keys = true;
    options.maxElements = maxElements;
    return options;
}

constexpr std::size_t kDefault = pxu_model::kDefaultMaxModelElements;

TEST(ModelArrayValues, ReusedValuesBuildAsFreshOnes) {
    struct Case {
        char const* name;
        std::vector<std::string> a;
        std::vector<std::string> b;
        std::size_t boundA;
        std::size_t boundB;
        bool kept; // the first build keeps some value
    };
    Case const cases[] = {
        {"the same arrays",
         {"[1 2; 3 4]", "{3, 'a'}", "int8([2 -3])"},
         {"int8([2 -3])", "[1 2; 3 4]", "struct('k', 5)", "{3, 'a'}"},
         kDefault,
         kDefault,
         true},
        // The first model's x makes x + 1 there: its value is not the text's alone.
        {"a variable of the first model",
         {"x = 3; x", "x + 1"},
         {"x + 1"},
         kDefault,
         kDefault,
         false},
        {"variables on both sides",
         {"x = 3; x", "x + 1"},
         {"x = 5; x", "x + 1"},
         kDefault,
         kDefault,
         false},
        // The second model's zeros is a variable by the time zeros(1, 2) comes (under a larger
        // bound than the first model's, which has made more elements by then).
        {"a variable of the second model",
         {"[1 2 3]", "zeros(1, 2)"},
         {"zeros = 7; zeros", "zeros(1, 2)"},
         kDefault,
         kDefault,
         true},
        // One element made through a hundred: the second model's bound refuses it.
        {"a smaller bound on the second model",
         {"ones(1, 100) * ones(100, 1)"},
         {"ones(1, 100) * ones(100, 1)"},
         kDefault,
         50,
         true},
        {"the second model's bound passed by reused values",
         {"zeros(1, 40)", "ones(1, 40)"},
         {"zeros(1, 40)", "ones(1, 40)"},
         kDefault,
         60,
         true},
        {"a larger bound on the second model",
         {"zeros(1, 100)"},
         {"zeros(1, 100)"},
         120,
         kDefault,
         true},
        {"too large to keep", {"zeros(1, 5000)"}, {"zeros(1, 5000)"}, kDefault, kDefault, false},
        {"a failing expression",
         {"[1 2] + [1 2 3]"},
         {"[1 2] + [1 2 3]"},
         kDefault,
         kDefault,
         false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pxu_model::ArrayValues arrays;
        pxu_model::BuildOptions keep = keyed(c.boundA);
        keep.keepArrays = &arrays;
        outcome(model(c.a), keep);
        EXPECT_EQ(arrays.size() > 0, c.kept);
        pxu_model::BuildOptions reuse = keyed(c.boundB);
        reuse.reuseArrays = &arrays;
        EXPECT_EQ(outcome(model(c.b), reuse), outcome(model(c.b), keyed(c.boundB)));
    }
}

TEST(ModelArrayValues, KeptAndReusedUnderExhaustedMemoryLeaveNothing) {
    std::string const a = model({"[1 2; 3 4]", "{3, 'a'}", "struct('k', 5)"});
    std::string const b = model({"{3, 'a'}", "[1 2; 3 4]", "int8([2 -3])"});
    std::string const expected = pxu_model::checksumModel(b, "b.json", keyed(kDefault))
                                     .checksum.value->getValue()
                                     .toString();
    std::size_t const runs = pxu::testing::forEachModelFailure([&] {
        pxu_model::ArrayValues arrays;
        pxu_model::BuildOptions keep = keyed(kDefault);
        keep.keepArrays = &arrays;
        pxu_model::checksumModel(a, "a.json", keep);
        pxu_model::BuildOptions reuse = keyed(kDefault);
        reuse.reuseArrays = &arrays;
        pxu_model::ModelChecksum const m = pxu_model::checksumModel(b, "b.json", reuse);
        EXPECT_EQ(m.checksum.value->getValue().toString(), expected);
    });
    EXPECT_GT(runs, 0u);
}

} // namespace
