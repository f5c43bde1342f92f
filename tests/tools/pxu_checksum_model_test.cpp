// pxu checksum --model / --diff: the checksum of a model file, its details and JSON forms, the
// diff of two models, and the errors (exit codes, messages, nothing on stdout).
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using namespace pxu::testing; // the runner's helpers and case tables

std::string const kObjects = R"(
  "system": "top/sys",
  "blocks": [{"id": "g", "handle": "0x1", "path": "top/sys/G", "name": "G"}],
  "ports": [{"id": "p", "handle": "port:p", "before": "G", "after": "Out", "named": false,
             "number": 3}],
  "compiledDiagrams": [{"id": "c", "handle": "cbd"}],
)";

std::string model(std::string const& items) {
    return "{" + kObjects + "\"items\": [" + items + "]}";
}

std::string const kSmall = model(R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5},
    {"description": 69, "object": "p", "bytes": "01ff"},
    {"blocker": "ParamNotPooled", "block": "g", "text": "K"})");

TEST(PxuChecksumModel, ChecksumDetailsAndJson) {
    TempFile const file(kSmall);
    PxuResult const plain = runPxu({"checksum", "--model", file.path});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(plain.out.size(), std::string("[0x00000000, 0x00000000, 0x00000000, 0x00000000]\n"
                                            "isUnique: true\n")
                                    .size())
        << plain.out;
    std::string const value = plain.out.substr(0, plain.out.find('\n'));
    // "-" reads the model from standard input.
    PxuResult const piped = runPxu({"checksum", "--model", "-"}, kSmall);
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.out, plain.out);
    PxuResult const refused = runPxu({"checksum", "--model", "-"}, "{\"x\": 1}");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "pxu: standard input: unknown member \"x\"\n");
    PxuResult const nul = runPxu({"checksum", "--model", "-"}, std::string("{\0}", 3));
    EXPECT_EQ(nul.exitCode, 2);
    EXPECT_EQ(nul.err, "pxu: standard input holds a NUL at byte offset 1\n");
    // The same bytes fed through the plain checksum command give the same value.
    PxuResult const bytes =
        runPxu({"checksum", "--double", "2.5", "--bytes", "01ff", "--double", "14"});
    EXPECT_EQ(bytes.out, value + "\n");

    PxuResult const details = runPxu({"checksum", "--model", file.path, "--details"});
    ASSERT_EQ(details.exitCode, 0) << details.err;
    std::string const reason = "The parameter K is not pooled.";
    EXPECT_EQ(details.out, "<CSDBG>Adding 'EvaluatedValueForParam:K' for 'G'\n"
                           "<CSDBG>  '2.5'\n"
                           "<CSDBG>Adding 'CompiledWidth' for 'G Out 3'\n"
                           "<CSDBG> length = 2 1 255 \n"
                           "<CSDBG> Adding reuse blocker for Block: G Reason: " +
                               reason + " \n" + plain.out +
                               "details (3 items):\n"
                               "  #  Handle  Identifier                Value\n"
                               "  1  0x1     EvaluatedValueForParam:K  2.5\n"
                               "  2  port:p  CompiledWidth             length = 2 1 255\n"
                               "  3  0x1     ReuseBlocker              " +
                               reason + "\n");

    PxuResult const j = runPxu({"checksum", "--model", file.path, "--json"});
    ASSERT_EQ(j.exitCode, 0) << j.err;
    json const doc = json::parse(j.out);
    EXPECT_EQ(doc["checksum"], value);
    EXPECT_EQ(doc["isUnique"], true);
    EXPECT_EQ(doc["system"], "top/sys");
    EXPECT_EQ(doc["blockerIds"], json::array({0}));
    // The structure and the details in the one JSON form of a host array, pxu eval's (it won
    // over the form that wrote scalars bare, sizes as "4x1" and "nan" only there).
    auto field = [](json const& form, std::size_t k, char const* name) {
        return form.at("elements").at(k).at(name);
    };
    auto text = [](std::string const& t) {
        return json{{"class", "char"}, {"size", {1, t.size()}}, {"text", {t}}};
    };
    json const& structure = doc.at("structure");
    EXPECT_EQ(structure.at("fields"), json({"Value", "MarkedUnique"}));
    EXPECT_EQ(field(structure, 0, "MarkedUnique"),
              json({{"class", "logical"}, {"size", {1, 1}}, {"data", {true}}}));
    EXPECT_EQ(field(structure, 0, "Value").at("class"), "uint32");
    EXPECT_EQ(field(structure, 0, "Value").at("size"), json({4, 1}));
    json const& saved = doc.at("details");
    EXPECT_EQ(saved.at("size"), json({3, 1}));
    EXPECT_EQ(saved.at("fields"), json({"Handle", "Identifier", "Value"}));
    EXPECT_EQ(field(saved, 0, "Handle"), text("0x1"));
    EXPECT_EQ(field(saved, 0, "Identifier"), text("EvaluatedValueForParam:K"));
    EXPECT_EQ(field(saved, 0, "Value"),
              json({{"class", "double"}, {"size", {1, 1}}, {"data", {2.5}}}));
    EXPECT_EQ(field(saved, 1, "Value"), text("length = 2 1 255"));
    EXPECT_EQ(field(saved, 2, "Value"), text(reason));
}

TEST(PxuChecksumModel, DiffExplainsTheItemsThatDiffer) {
    std::string const a = model(R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5},
        {"description": 69, "object": "p", "double": 1},
        {"description": 70, "object": "g", "text": "double"})");
    std::string const b = model(R"({"description": 2, "args": ["K"], "object": "g", "double": 3},
        {"description": 69, "object": "p", "double": 1},
        {"description": 70, "object": "g", "text": "double"},
        {"description": 72, "object": "c", "double": 0.1})");
    TempFile const fa(a);
    TempFile const fb(b);
    PxuResult const r = runPxu({"checksum", "--diff", fa.path, fb.path});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    std::string const lines = r.out.substr(r.out.find("checksums differ"));
    EXPECT_EQ(lines, "checksums differ: 1 changed, 1 added, 0 removed (3 and 4 items)\n"
                     "changed: " +
                         fa.path + " item 1: 'EvaluatedValueForParam:K' of block g: 2.5 -> 3 (" +
                         fb.path +
                         " item 1)\n"
                         "added:   " +
                         fb.path + " item 4: 'CompiledSourceSampleTime' of diagram c: 0.1\n" +
                         "the byte streams part at item 1: 'EvaluatedValueForParam:K' of block g "
                         "/ 'EvaluatedValueForParam:K' of block g\n");
    // Each count by its kind: the other way round the added item is removed.
    PxuResult const back = runPxu({"checksum", "--diff", fb.path, fa.path});
    EXPECT_NE(back.out.find("checksums differ: 1 changed, 0 added, 1 removed (4 and 3 items)\n"),
              std::string::npos)
        << back.out;
    PxuResult const same = runPxu({"checksum", "--diff", fa.path, fa.path});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("checksums are equal: 0 changed, 0 added, 0 removed"),
              std::string::npos)
        << same.out;
}

// The arrays of one model hold a bounded number of elements in all; an array is made under what
// is left of the bound, so none is built beyond it.
TEST(PxuChecksumModel, ArraysAreBoundedInAll) {
    auto arrays = [](std::vector<std::string> const& expressions) {
        std::string items;
        for (std::string const& e : expressions) {
            items += (items.empty() ? "" : ", ") +
                     std::string(R"({"description": 69, "object": "g", "array": ")") + e + "\"}";
        }
        return TempFile(model(items));
    };
    TempFile const fits = arrays({"zeros(5, 10)", "zeros(5, 10)"});
    TempFile const over = arrays({"zeros(5, 10)", "zeros(5, 10)", "1"});
    TempFile const nested = arrays({"{zeros(10, 10)}"});
    TempFile const oneLarge = arrays({"zeros(1000)"});
    TempFile const pastDefault = arrays({"zeros(8193)"});
    std::string const bound = " elements in all (raise the bound with --max-elements)";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message; // empty: the run succeeds
    };
    std::vector<Case> const cases = {
        {{"checksum", "--max-elements", "100", "--model", fits.path}, 0, ""},
        {{"checksum", "--max-elements", "100", "--model", over.path},
         1,
         over.path + ": item 3: the model's arrays hold more than 100" + bound},
        {{"checksum", "--max-elements", "100", "--model", nested.path},
         1,
         "item 1: the model's arrays hold more than 100" + bound},
        {{"checksum", "--max-elements", "100", "--model", oneLarge.path},
         1,
         "item 1: the model's arrays hold more than 100" + bound},
        {{"checksum", "--model", pastDefault.path},
         1,
         "item 1: the model's arrays hold more than 67108864" + bound},
        {{"checksum", "--max-elements", "100", "--diff", fits.path, over.path},
         2,
         "item 3: the model's arrays hold more than 100" + bound},
        {{"checksum", "--max-elements", "0", "--model", fits.path}, 2, "bad --max-elements '0'"},
        {{"checksum", "--max-elements", "5", "--text", "a"},
         2,
         "--max-elements needs --model or --diff"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.message.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
}

TEST(PxuChecksumModel, BadInputSaysWhereAndPrintsNothing) {
    TempFile const good(kSmall);
    TempFile const badJson("{\n  \"items\": [}");
    TempFile const badIndex(model(R"({"description": 999, "object": "g", "double": 1})"));
    TempFile const badArgs(model(R"({"description": 2, "object": "g", "double": 1})"));
    TempFile const nul(kSmall + std::string("\0", 1) + "garbage");
    TempFile const badText("{\"system\": \"a\xFF\"}");
    TempFile const badArray(model(R"({"description": 2, "args": ["a"], "object": "g", "double": 1},
        {"description": 69, "object": "g", "array": "1 +"})"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    std::vector<Case> const cases = {
        {{"checksum", "--model", badJson.path}, 1, badJson.path + ":2:13: bad JSON"},
        {{"checksum", "--model", badIndex.path},
         1,
         badIndex.path + ": item 1: unknown description index 999"},
        {{"checksum", "--model", badArgs.path, "--details"},
         1,
         badArgs.path + ": item 1: description 2 \"EvaluatedValueForParam:%s\" takes 1 "
                        "argument(s), 0 given"},
        {{"checksum", "--model", badArray.path, "--details"},
         1,
         badArray.path + ": item 2: the array expression \"1 +\" does not evaluate"},
        {{"checksum", "--model", "/nonexistent/m.json"},
         1,
         "/nonexistent/m.json: cannot open the file"},
        // A model file is a text like any other: checked as it is read, and capped.
        {{"checksum", "--model", nul.path},
         2,
         "pxu: " + nul.path + " holds a NUL at byte offset " + std::to_string(kSmall.size())},
        {{"checksum", "--model", badText.path},
         2,
         badText.path + " is not UTF-8 at byte offset 13"},
        {{"checksum", "--model", "/dev/zero"}, 2, "pxu: /dev/zero holds a NUL at byte offset 0"},
        {{"--max-input-bytes", "20", "checksum", "--model", good.path},
         2,
         good.path + " holds more than 20 bytes (the input limit"},
        {{"checksum", "--model", "/tmp"}, 1, "pxu: /tmp: cannot read the file: it is a directory"},
        {{"checksum", "--diff", good.path, nul.path}, 2, nul.path + " holds a NUL at byte offset"},
        {{"checksum", "--diff", "/tmp", good.path},
         2,
         "/tmp: cannot read the file: it is a directory"},
        {{"checksum", "--diff", good.path, "/nonexistent/m.json"},
         2,
         "/nonexistent/m.json: cannot open the file"},
        {{"checksum", "--diff", good.path, badIndex.path},
         2,
         badIndex.path + ": item 1: unknown description index 999"},
        {{"checksum", "--diff", good.path}, 2, "--diff"},
        {{"checksum", "--diff", good.path, good.path, "--details"},
         2,
         "--diff takes neither --details nor --json"},
        {{"checksum", "--model", good.path, "--double", "1"},
         2,
         "--model and --diff take no item options"},
        {{"checksum", "--details"}, 2, "--details needs --model"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

} // namespace
