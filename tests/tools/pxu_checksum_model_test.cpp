// pxu checksum --model / --diff: the checksum of a model file, its details and JSON forms, the
// diff of two models, and the errors (exit codes, messages, nothing on stdout).
#include "tools/pxu_runner.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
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

// Nested checksums keep their details: --details shows their items under the item that holds
// them, numbered and named by their path, indented a level deeper each.
TEST(PxuChecksumModel, DetailsShowNestedItems) {
    TempFile const file(model(R"({"description": 69, "object": "g", "double": 1},
        {"description": 97, "object": "c", "checksum": {"items": [
            {"description": 70, "object": "p", "text": "t"},
            {"description": 97, "object": "c", "checksum": {"items": [
                {"description": 2, "args": ["K"], "object": "g", "double": 4}]}}]}},
        {"description": 70, "object": "g", "text": "u"})"));
    PxuResult const r = runPxu({"checksum", "--model", file.path, "--details"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string const table = r.out.substr(r.out.find("details ("));
    std::vector<std::string> const rows = {
        "details (3 items):",
        "      #  Handle  Identifier                                                              "
        "Value",
        "      1  0x1     CompiledWidth                                                           "
        "1",
        "      2  cbd     StructuralChecksum                                                      "
        "[",
        "    2.1  port:p    StructuralChecksum > CompiledDataType                                 "
        "t",
        "    2.2  cbd       StructuralChecksum > StructuralChecksum                               "
        "[",
        "  2.2.1  0x1         StructuralChecksum > StructuralChecksum > "
        "EvaluatedValueForParam:K  4",
        "      3  0x1     CompiledDataType                                                        "
        "u",
    };
    std::size_t start = 0;
    for (std::string const& want : rows) {
        SCOPED_TRACE(want);
        std::size_t const end = table.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(table.substr(start, std::min(end - start, want.size())), want);
        start = end + 1;
    }
    EXPECT_EQ(start, table.size());
}

// A large array's '<CSDBG>' line is not printed whole unless asked: it is cut with a count of the
// bytes left out; --full-arrays prints it whole. A small array prints whole either way. The JSON
// form writes a value of more than 4096 bytes of checksum stream as its class, size and digest,
// and whole with --full-arrays.
TEST(PxuChecksumModel, LargeArraysAreShortUnlessAsked) {
    TempFile const file(model(R"j({"description": 69, "object": "g", "array": "zeros(100, 100)"},
        {"description": 69, "object": "g", "array": "[1 2 3]"})j"));
    struct Case {
        Words args;
        std::vector<std::string> present;
        std::vector<std::string> absent;
        std::size_t minSize; // the 10^4 zeros print as 80000 bytes of at least two characters
        std::size_t maxSize;
    };
    std::string const small = "length = 24 0 0 0 0 0 0 240 63";
    Case const cases[] = {
        {{"--details"}, {" bytes]\n", small}, {}, 0, 20000},
        {{"--details", "--full-arrays"}, {small}, {" bytes]"}, 160000, 1u << 20},
        {{"--json"},
         {R"("class":"double","size":[100,100],"digest":"[0x)", R"("data":[1,2,3])"},
         {" bytes]"},
         0,
         20000},
        {{"--json", "--full-arrays"},
         {R"("class":"double","size":[100,100],"data":[0,)"},
         {" bytes]"},
         20000,
         1u << 20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        Words args = {"checksum", "--model", file.path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        PxuResult const r = runPxu(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (std::string const& p : c.present) {
            EXPECT_NE(r.out.find(p), std::string::npos) << p;
        }
        for (std::string const& p : c.absent) {
            EXPECT_EQ(r.out.find(p), std::string::npos) << p;
        }
        EXPECT_GE(r.out.size(), c.minSize);
        EXPECT_LE(r.out.size(), c.maxSize);
    }
    PxuResult const r = runPxu({"checksum", "--full-arrays"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--full-arrays needs --model"), std::string::npos) << r.err;
}

// --model --json writes each item as the diff sees it: key (top level only), digest, byte count,
// head, and the texts the diff prints; an array keeps its expression, a nested checksum its
// items. The keys are the diff's: an item kept from A to B keeps its key, a changed one its key
// with another digest.
TEST(PxuChecksumModel, ModelJsonItemsAsTheDiffSeesThem) {
    std::string const dir = std::string(PXU_SOURCE_DIR) + "/examples/models/";
    PxuResult const ra = runPxu({"checksum", "--model", dir + "explain_a.json", "--json"});
    PxuResult const rb = runPxu({"checksum", "--model", dir + "explain_b.json", "--json"});
    ASSERT_EQ(ra.exitCode, 0) << ra.err;
    ASSERT_EQ(rb.exitCode, 0) << rb.err;
    json const a = json::parse(ra.out).at("items");
    json const b = json::parse(rb.out).at("items");
    ASSERT_EQ(a.size(), 7u);
    EXPECT_EQ(a[0], json::parse(R"({"key": ")" + a[0].at("key").get<std::string>() + R"(",
        "digest": "[0x00000000, 0x40040000, 0x00000000, 0xFF080000]", "bytes": 8,
        "head": "0000000000000440", "description": "EvaluatedValueForParam:Gain",
        "object": "block gain", "value": "2.5"})"));
    std::set<std::string> keys;
    for (json const& item : a) {
        SCOPED_TRACE(item.dump());
        std::string const key = item.at("key");
        EXPECT_EQ(key.size(), 16u);
        EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
        keys.insert(key);
        EXPECT_EQ(item.at("head").get<std::string>().size(),
                  2 * std::min<std::size_t>(item.at("bytes").get<std::size_t>(), 4096));
    }
    EXPECT_EQ(keys.size(), a.size());
    EXPECT_EQ(a[3].at("array"), "[0 1 4 9 16]");
    EXPECT_EQ(a[3].at("value"), "array [0 1 4 9 16]");
    json const& nested = a[5].at("items");
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_FALSE(nested[1].contains("key"));
    EXPECT_EQ(nested[1].at("items").at(0).at("value"), "'double'");
    // B changes the table (its key kept, its digest not) and moves the description first,
    // unchanged.
    auto inB = [&b](json const& item) {
        for (json const& other : b) {
            if (other.at("key") == item.at("key")) {
                return other;
            }
        }
        return json();
    };
    EXPECT_NE(inB(a[3]).at("digest"), a[3].at("digest"));
    EXPECT_EQ(inB(a.back()), a.back());
    EXPECT_EQ(b[0], a.back());
}

// The saved record of a build: what `--model FILE --json` writes.
std::string savedRecord(std::string const& path, Words const& more = {}) {
    Words args = {"checksum", "--model", path, "--json"};
    args.insert(args.end(), more.begin(), more.end());
    PxuResult const r = runPxu(args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

std::string replaceAll(std::string text, std::string const& from, std::string const& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// "line:column" (from 1) of a byte offset of text.
std::string placeOf(std::string const& text, std::size_t offset) {
    std::size_t const line = 1 + static_cast<std::size_t>(std::count(
                                     text.begin(), text.begin() + static_cast<long>(offset), '\n'));
    std::size_t const lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    std::size_t const column =
        lineStart == std::string::npos || offset == 0 ? offset + 1 : offset - lineStart;
    return std::to_string(line) + ":" + std::to_string(column);
}

// --diff takes a saved record in place of either model file, or of both: the same text and JSON
// output and exit code as the models', but for the file names; nested changes and array elements
// included. A record diffed against its own model is equal.
TEST(PxuChecksumModel, DiffReadsSavedRecordsInPlaceOfModels) {
    std::string const dir = std::string(PXU_SOURCE_DIR) + "/examples/models/";
    for (auto const& [nameA, nameB] : {std::pair("explain_a.json", "explain_b.json"),
                                       std::pair("controller_a.json", "controller_b.json")}) {
        std::string const a = dir + nameA;
        std::string const b = dir + nameB;
        TempFile const ra(savedRecord(a));
        TempFile const rb(savedRecord(b));
        for (Words const& form : {Words{}, Words{"--json"}}) {
            for (auto const& [x, y, rx, ry] :
                 {std::tuple(a, b, ra.path, rb.path), std::tuple(b, a, rb.path, ra.path)}) {
                Words args = {"checksum", "--diff", x, y};
                args.insert(args.end(), form.begin(), form.end());
                PxuResult const expected = runPxu(args);
                ASSERT_EQ(expected.exitCode, 1) << expected.err;
                for (auto const& [sx, sy] :
                     {std::pair(rx, y), std::pair(x, ry), std::pair(rx, ry)}) {
                    Words withRecords = {"checksum", "--diff", sx, sy};
                    withRecords.insert(withRecords.end(), form.begin(), form.end());
                    SCOPED_TRACE(describeRun(withRecords, ""));
                    PxuResult const r = runPxu(withRecords);
                    EXPECT_EQ(r.exitCode, 1) << r.err;
                    EXPECT_EQ(r.err, "");
                    EXPECT_EQ(replaceAll(replaceAll(r.out, rx, x), ry, y), expected.out);
                }
            }
        }
    }
    TempFile const ra(savedRecord(dir + "explain_a.json"));
    PxuResult const same = runPxu({"checksum", "--diff", ra.path, dir + "explain_a.json"});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("checksums are equal: 0 changed"), std::string::npos) << same.out;
    // Its root names written with escapes, a record is read as one all the same.
    std::string escaped = savedRecord(dir + "explain_a.json");
    for (auto const& [plain, written] : {std::pair("\"checksum\":", R"("\u0063hecksum":)"),
                                         std::pair("\"isUnique\":", R"("\u0069sUnique":)"),
                                         std::pair("\"blockerIds\":", R"("\u0062lockerIds":)"),
                                         std::pair("\"structure\":", R"("\u0073tructure":)"),
                                         std::pair("\"details\":", R"("\u0064etails":)")}) {
        escaped.replace(escaped.find(plain), std::strlen(plain), written);
    }
    TempFile const re(escaped);
    PxuResult const sameEscaped = runPxu({"checksum", "--diff", re.path, dir + "explain_a.json"});
    EXPECT_EQ(sameEscaped.exitCode, 0) << sameEscaped.err;
    EXPECT_EQ(replaceAll(sameEscaped.out, re.path, ra.path), same.out);
    PxuResult const nested = runPxu({"checksum", "--diff", ra.path, dir + "explain_b.json"});
    EXPECT_NE(nested.out.find("    changed: " + ra.path +
                              " item 6 > 2 > 1: 'CompiledDataType' of block filter: 'double' -> "
                              "'single'"),
              std::string::npos)
        << nested.out;
}

// A record keeps an array expression of more than 4096 bytes by class and size alone (and its
// details such a value by class, size and digest), so the diff cannot show its elements: the
// element lines give way to one line that says so, and in JSON "elements" and "moreElements" to
// "elementsNotIn". With --full-arrays the record keeps it whole and the diff is the models'.
TEST(PxuChecksumModel, SavedRecordKeepsLargeArraysByClassAndSize) {
    std::string list;
    for (int i = 0; i < 1500; ++i) {
        list += std::to_string(i) + " ";
    }
    auto withLast = [&list](int last) {
        return model(R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5},
            {"description": 69, "object": "g", "array": "[)" +
                     list + std::to_string(last) + "]\"}");
    };
    TempFile const a(withLast(1));
    TempFile const b(withLast(2));
    TempFile const ra(savedRecord(a.path));
    TempFile const full(savedRecord(a.path, {"--full-arrays"}));
    json const record = json::parse(readWholeFile(ra.path));
    json const& item = record.at("items").at(1);
    EXPECT_FALSE(item.contains("array"));
    EXPECT_EQ(item.at("class"), "double");
    EXPECT_EQ(item.at("size"), "1x1501");
    EXPECT_EQ(item.at("value").get<std::string>().substr(0, 8), "array [0");
    json const& value = record.at("details").at("elements").at(1).at("Value");
    EXPECT_EQ(value, json::parse(R"({"class": "double", "size": [1, 1501], "digest": )" +
                                 item.at("digest").dump() + "}"));
    EXPECT_LT(readWholeFile(ra.path).size(), readWholeFile(full.path).size() / 2);

    PxuResult const models = runPxu({"checksum", "--diff", a.path, b.path});
    PxuResult const fromRecord = runPxu({"checksum", "--diff", ra.path, b.path});
    PxuResult const fromFull = runPxu({"checksum", "--diff", full.path, b.path});
    ASSERT_EQ(models.exitCode, 1) << models.err;
    EXPECT_EQ(fromRecord.exitCode, 1) << fromRecord.err;
    EXPECT_EQ(replaceAll(fromFull.out, full.path, a.path), models.out);
    EXPECT_EQ(replaceAll(fromRecord.out, ra.path, a.path),
              replaceAll(models.out, "  (1501): 1 -> 2\n",
                         "  the elements: not in the record " + a.path +
                             " (it keeps double 1x1501 alone)\n"));

    json const modelsJson =
        json::parse(runPxu({"checksum", "--diff", a.path, b.path, "--json"}).out);
    json const recordJson = json::parse(
        replaceAll(runPxu({"checksum", "--diff", b.path, ra.path, "--json"}).out, ra.path, a.path));
    json expected = json::parse(runPxu({"checksum", "--diff", b.path, a.path, "--json"}).out);
    json& change = expected.at("changes").at(0);
    ASSERT_EQ(change.at("elements").size(), 1u) << modelsJson.dump();
    change.erase("elements");
    change.erase("moreElements");
    change["elementsNotIn"] = json::array({a.path});
    EXPECT_EQ(recordJson, expected);
}

// An expression a record keeps may read a variable that an item kept by class and size alone
// set: made again without it, its value is not the item's (or there is none), so the diff shows
// no elements of it rather than wrong ones, and the record is read, not refused.
TEST(PxuChecksumModel, SavedRecordValueAfterAnItemKeptByShape) {
    std::string const spaces(5000, ' ');
    auto withLast = [&spaces](std::string const& first, std::string const& last) {
        return model(first + R"({"description": 69, "object": "g", "array": "x = 2;)" + spaces +
                     R"(x"}, {"description": 69, "object": "g", "array": ")" + last + "\"}");
    };
    std::string const setsOne = R"({"description": 69, "object": "g", "array": "x = 1; x"}, )";
    TempFile const a(withLast(setsOne, "x + 0"));
    TempFile const b(withLast(setsOne, "x + 1"));
    TempFile const ra(savedRecord(a.path));
    TempFile const rb(savedRecord(b.path));
    PxuResult const r = runPxu({"checksum", "--diff", ra.path, rb.path});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out.find("the array:"), std::string::npos) << r.out;
    for (std::string const& path : {ra.path, rb.path}) {
        EXPECT_NE(r.out.find("  the elements: not in the record " + path +
                             " (it keeps its expression alone)\n"),
                  std::string::npos)
            << r.out;
    }

    TempFile const alone(withLast("", "x"));
    TempFile const record(savedRecord(alone.path));
    PxuResult const same = runPxu({"checksum", "--diff", record.path, alone.path});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("checksums are equal: 0 changed"), std::string::npos) << same.out;
}

// The text of a diff of the files at pathA and pathB: the lines after its two checksum lines are
// lines, with the paths written A and B; one that ends in '*' is a prefix.
void expectDiffLines(std::string const& out, std::string const& pathA, std::string const& pathB,
                     std::vector<std::string> const& lines) {
    std::vector<std::string> got;
    std::size_t start = 0;
    for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
        got.push_back(out.substr(start, end - start));
    }
    ASSERT_EQ(got.size(), lines.size() + 2) << out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string const line = replaceAll(replaceAll(got[i + 2], pathA, "A"), pathB, "B");
        std::string const& want = lines[i];
        if (!want.empty() && want.back() == '*') { // a prefix
            EXPECT_EQ(line.substr(0, want.size() - 1), want.substr(0, want.size() - 1));
        } else {
            EXPECT_EQ(line, want);
        }
    }
}

// A model file's items a diff shows are made again alone: an array expression that reads what an
// earlier item set has another value then, or none. The diff shows no elements of it rather than
// wrong ones, and does not fail for it; an array that reads nothing set before is shown as ever.
TEST(PxuChecksumModel, ModelValueReadingWhatEarlierItemsSet) {
    auto arrays = [](std::vector<std::string> const& texts) {
        std::string items;
        for (std::string const& t : texts) {
            items += std::string(items.empty() ? "" : ", ") +
                     R"({"description": 69, "object": "g", "array": ")" + t + "\"}";
        }
        return model(items);
    };
    struct Case {
        char const* name;
        std::vector<std::string> b;
        bool firstChanges; // item 1 changes too, its elements known (it reads nothing set before)
    };
    std::vector<std::string> const a = {"x = 1; x", "x = 2; x", "x + 0"};
    for (Case const& c :
         {Case{"the first changes too", {"x = 1; x + 10", "x = 2; x", "x + 1"}, true},
          Case{"only the third changes", {"x = 1; x", "x = 2; x", "x + 1"}, false}}) {
        SCOPED_TRACE(c.name);
        TempFile const fa(arrays(a));
        TempFile const fb(arrays(c.b));
        PxuResult const r = runPxu({"checksum", "--diff", fa.path, fb.path});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "");
        std::string const third = "array x + 0 -> array x + 1 (" + fb.path + " item 3)\n";
        std::string const unknown = "  the elements: not known from " + fa.path +
                                    " (its expression reads what earlier items set)\n"
                                    "  the elements: not known from " +
                                    fb.path + " (its expression reads what earlier items set)\n";
        std::size_t const at = r.out.find(third);
        ASSERT_NE(at, std::string::npos) << r.out;
        EXPECT_EQ(r.out.compare(at + third.size(), unknown.size(), unknown), 0) << r.out;
        EXPECT_EQ(r.out.find("the array: 1 -> 11\n") != std::string::npos, c.firstChanges) << r.out;

        PxuResult const j = runPxu({"checksum", "--diff", fa.path, fb.path, "--json"});
        EXPECT_EQ(j.exitCode, 1) << j.err;
        json const changes = json::parse(j.out).value("changes", json::array({json()}));
        json const& last = changes.back();
        EXPECT_EQ(last.value("elementsNotIn", json()), json::array({fa.path, fb.path})) << j.out;
        EXPECT_FALSE(last.contains("elements")) << j.out;
        EXPECT_EQ(changes.size(), c.firstChanges ? 2u : 1u) << j.out;
        if (c.firstChanges) {
            EXPECT_EQ(changes.front().at("elements").size(), 1u) << j.out;
            EXPECT_FALSE(changes.front().contains("elementsNotIn")) << j.out;
        }
    }
}

// So is a nested checksum's array: made again alone, the nested value is then not the item's (its
// digest is not its key's), or there is none. That side's value is not known and its items are
// not diffed; a saved record keeps them as built. One that reads nothing set before, or is made
// after the item that sets what it reads, is shown as ever.
TEST(PxuChecksumModel, NestedValueReadingWhatEarlierItemsSet) {
    auto items = [](char const* first, char const* inner) {
        return model(R"({"description": 69, "object": "g", "array": ")" + std::string(first) +
                     R"("}, {"description": 97, "object": "c", "checksum": {"items": [)"
                     R"({"description": 69, "object": "g", "array": ")" +
                     inner + R"("}]}})");
    };
    std::string const unknownA =
        "  the items: not known from A (its expressions read what earlier items set)";
    std::string const unknownB =
        "  the items: not known from B (its expressions read what earlier items set)";
    std::string const partsLater = "the byte streams part at byte 12 or later: A item 2 "
                                   "'StructuralChecksum' of diagram c / B item 2 "
                                   "'StructuralChecksum' of diagram c";
    struct Case {
        char const* name;
        std::string a;
        std::string b;
        std::vector<std::string> lines; // after the two checksum lines
        std::vector<std::string> notIn; // of A and B, the sides whose items are not known
    };
    std::vector<Case> const cases = {
        {"a nested value made wrong alone",
         items("pi = 3; pi", "pi"),
         items("pi = 3; pi", "pi + 1"),
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (2 and 2 items)",
          "changed: A item 2: 'StructuralChecksum' of diagram c: not known -> not known (B item "
          "2)",
          unknownA, unknownB, partsLater},
         {"A", "B"}},
        {"a nested array that does not evaluate alone",
         items("x = 1; x", "x + 0"),
         items("x = 1; x", "x + 1"),
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (2 and 2 items)",
          "changed: A item 2: 'StructuralChecksum' of diagram c: not known -> not known (B item "
          "2)",
          unknownA, unknownB, partsLater},
         {"A", "B"}},
        {"one side reads nothing set before",
         items("pi = 3; pi", "pi"),
         items("pi = 3; pi", "4"),
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (2 and 2 items)",
          "changed: A item 2: 'StructuralChecksum' of diagram c: not known -> [0x*", unknownA,
          partsLater},
         {"A"}},
        {"made after the item that sets it",
         items("pi = 3; pi", "pi"),
         items("pi = 3; pi + 10", "pi + 1"),
         {"checksums differ: 2 changed, 0 added, 0 removed, 0 moved (2 and 2 items)",
          "changed: A item 1: 'CompiledWidth' of block g: array pi = 3; pi -> array pi = 3; pi + "
          "10 (B item 1)",
          "  the array: 3 -> 13", "changed: A item 2: 'StructuralChecksum' of diagram c: [0x*",
          "  changed: A item 2 > 1: 'CompiledWidth' of block g: array pi -> array pi + 1 (B item "
          "2 > 1)",
          "    the array: 3 -> 4", "the byte streams part at byte 10: *"},
         {}},
        {"no variables: as ever",
         items("[1 2]", "[1 2 3]"),
         items("[1 2]", "[1 2 4]"),
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (2 and 2 items)",
          "changed: A item 2: 'StructuralChecksum' of diagram c: [0x00747E27, 0xC9719394, "
          "0xE3547C65, 0x5B84D14E] -> [0x6343244F, 0xBC9863AB, 0xED81EE06, 0xFD0EF63A] (B item 2)",
          "  changed: A item 2 > 1: 'CompiledWidth' of block g: array [1 2 3] -> array [1 2 4] (B "
          "item 2 > 1)",
          "    (3): 3 -> 4",
          "the byte streams part at byte 20: A item 2 'StructuralChecksum' of diagram c / B item "
          "2 'StructuralChecksum' of diagram c"},
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile const fa(c.a);
        TempFile const fb(c.b);
        PxuResult const r = runPxu({"checksum", "--diff", fa.path, fb.path});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "");
        expectDiffLines(r.out, fa.path, fb.path, c.lines);

        // JSON: the nested change names the sides whose items are not known and holds no inner
        // change of them; a record of A keeps A's items as built.
        TempFile const ra(savedRecord(fa.path));
        for (auto const& [x, known] : {std::pair(fa.path, false), std::pair(ra.path, true)}) {
            PxuResult const j = runPxu({"checksum", "--diff", x, fb.path, "--json"});
            EXPECT_EQ(j.exitCode, 1) << j.err;
            json const doc = json::parse(j.out, nullptr, false);
            json const changes =
                doc.is_object() ? doc.value("changes", json::array()) : json::array();
            json notIn = json::array();
            for (std::string const& side : c.notIn) {
                if (side == "B" || !known) {
                    notIn.push_back(side == "A" ? x : fb.path);
                }
            }
            std::size_t inner = 0;
            for (json const& change : changes) {
                json const& at = change.value("a", json());
                if (at == json::array({2})) {
                    EXPECT_EQ(change.value("itemsNotIn", json::array()), notIn) << j.out;
                    EXPECT_EQ(change.contains("itemsNotIn"), !notIn.empty()) << j.out;
                } else if (at.size() > 1) {
                    ++inner;
                }
            }
            EXPECT_EQ(inner, notIn.empty() ? 1u : 0u) << j.out;
        }
    }
}

// A record is read strictly: a member it does not know, one given twice, a value of the wrong
// type, a truncated document are refused with the file, line and column, exit code 2 and nothing
// on stdout; so is a record past the input limit.
TEST(PxuChecksumModel, SavedRecordIsReadStrictly) {
    std::string const dir = std::string(PXU_SOURCE_DIR) + "/examples/models/";
    std::string const text =
        json::parse(savedRecord(dir + "explain_a.json")).dump(2); // a member a line
    std::size_t const bytes = text.find("\"bytes\"");
    std::size_t const unique = text.find("\"isUnique\": false") + 12;
    ASSERT_NE(bytes, std::string::npos);
    struct Case {
        std::string text;
        std::size_t at; // where the refusal points
        std::string what;
    };
    Case const cases[] = {
        {text.substr(0, bytes) + "\"colour\": 1, " + text.substr(bytes), bytes,
         "unknown member \"colour\""},
        {text.substr(0, bytes) + "\"bytes\": 8, " + text.substr(bytes), bytes + 12,
         "member \"bytes\" given twice"},
        {text.substr(0, unique) + "\"no\"" + text.substr(unique + 5), unique,
         "\"isUnique\" must be true or false"},
        {text.substr(0, bytes + 7), bytes + 7, "bad JSON: expected ':', found the end of the text"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile const file(c.text);
        PxuResult const r = runPxu({"checksum", "--diff", file.path, dir + "explain_b.json"});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "pxu: " + file.path + ":" + placeOf(c.text, c.at) + ": " + c.what + "\n");
    }
    TempFile const file(text);
    PxuResult const r = runPxu(
        {"--max-input-bytes", "100", "checksum", "--diff", file.path, dir + "explain_b.json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "pxu: " + file.path +
                         " holds more than 100 bytes (the input limit; raise it with "
                         "--max-input-bytes)\n");
}

// --diff --json: one document with both checksums, the counts, every change (kind, paths on
// both sides, description, object, both values, differing elements) and the parting; read back
// here from the shipped sample models.
TEST(PxuChecksumModel, DiffAsJson) {
    std::string const dir = std::string(PXU_SOURCE_DIR) + "/examples/models/";
    PxuResult const r =
        runPxu({"checksum", "--diff", dir + "explain_a.json", dir + "explain_b.json", "--json"});
    ASSERT_EQ(r.exitCode, 1) << r.err;
    json const doc = json::parse(r.out);
    EXPECT_EQ(doc["a"]["file"], dir + "explain_a.json");
    EXPECT_EQ(doc["a"]["items"], 7);
    EXPECT_EQ(doc["b"]["isUnique"], false);
    EXPECT_EQ(doc["equal"], false);
    EXPECT_EQ(doc["bytesEqual"], false);
    EXPECT_EQ(doc["renamed"], false);
    EXPECT_EQ(doc["counts"],
              json::parse(R"({"changed": 3, "added": 0, "removed": 0, "moved": 1})"));
    json const& changes = doc["changes"];
    ASSERT_EQ(changes.size(), 6u) << changes.dump(2);
    struct Want {
        char const* kind;
        json a;
        json b;
        char const* description;
        json before;
        json after;
    };
    Want const want[] = {
        {"changed",
         {4},
         {5},
         "RunTimeParameter{'Table'}.Value",
         "array [0 1 4 9 16]",
         "array [0 1 4 9 17]"},
        {"changed", {5}, {6}, "RunTimeParameter{'Gains'}.Value", nullptr, nullptr},
        {"changed", {6}, {7}, "ContentsChecksum", nullptr, nullptr},
        {"changed", {6, 2}, {7, 2}, "StructuralChecksum", nullptr, nullptr},
        {"changed", {6, 2, 1}, {7, 2, 1}, "CompiledDataType", "'double'", "'single'"},
        {"moved", {7}, {1}, "BlkDescription", "'A first-order filter'", "'A first-order filter'"},
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(changes[i]["kind"], want[i].kind);
        EXPECT_EQ(changes[i]["a"], want[i].a);
        EXPECT_EQ(changes[i]["b"], want[i].b);
        EXPECT_EQ(changes[i]["description"], want[i].description);
        if (!want[i].before.is_null()) {
            EXPECT_EQ(changes[i]["before"], want[i].before);
            EXPECT_EQ(changes[i]["after"], want[i].after);
        }
    }
    EXPECT_EQ(changes[0]["elements"],
              json::parse(R"j([{"path": "(5)", "before": "16", "after": "17"}])j"));
    EXPECT_EQ(changes[1]["elements"][0]["path"], "{2}.gains(2).k");
    EXPECT_EQ(doc["parting"]["byte"], 0);
    EXPECT_EQ(doc["parting"]["a"]["item"], 1);
    EXPECT_EQ(doc["parting"]["b"]["description"], "BlkDescription");
    // Equal models: exit 0, no changes, no parting.
    PxuResult const same =
        runPxu({"checksum", "--diff", dir + "explain_a.json", dir + "explain_a.json", "--json"});
    ASSERT_EQ(same.exitCode, 0) << same.err;
    json const equal = json::parse(same.out);
    EXPECT_EQ(equal["equal"], true);
    EXPECT_EQ(equal["changes"], json::array());
    EXPECT_EQ(equal["parting"], nullptr);
}

// Changed, added, removed and moved lines are coloured when asked, and never into a pipe unless
// asked (auto, the default, colours a terminal only); the text is the same either way.
TEST(PxuChecksumModel, DiffColours) {
    TempFile const a(model(R"({"description": 69, "object": "g", "double": 1},
        {"description": 70, "object": "g", "double": 2}, {"description": 71, "object": "g", "double": 3},
        {"description": 73, "object": "g", "double": 4})"));
    TempFile const b(model(R"({"description": 70, "object": "g", "double": 2},
        {"description": 69, "object": "g", "double": 1}, {"description": 71, "object": "g", "double": 9},
        {"description": 72, "object": "g", "double": 3})"));
    PxuResult const plain = runPxu({"checksum", "--diff", a.path, b.path, "--color", "never"});
    ASSERT_EQ(plain.exitCode, 1) << plain.err;
    struct Case {
        char const* color;
        bool coloured;
    };
    Case const cases[] = {{"never", false}, {"auto", false}, {nullptr, false}, {"always", true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.color == nullptr ? "(none)" : c.color);
        Words args = {"checksum", "--diff", a.path, b.path};
        if (c.color != nullptr) {
            args.insert(args.end(), {"--color", c.color});
        }
        PxuResult const r = runPxu(args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        std::string text = r.out;
        for (char const* code : {"\033[33m", "\033[31m", "\033[32m", "\033[36m", "\033[0m"}) {
            std::size_t const count = [&] {
                std::size_t n = 0;
                for (std::size_t at; (at = text.find(code)) != std::string::npos; ++n) {
                    text.erase(at, std::strlen(code));
                }
                return n;
            }();
            if (std::strcmp(code, "\033[0m") == 0) {
                EXPECT_EQ(count, c.coloured ? 4u : 0u); // changed, moved, removed, added
            } else {
                EXPECT_EQ(count, c.coloured ? 1u : 0u) << code;
            }
        }
        EXPECT_EQ(text, plain.out);
    }
}

// The tables a model's items name entries of: 195 description entries and 31 blocker types, as
// text and as JSON, the two agreeing.
TEST(PxuChecksumModel, DescriptionAndBlockerListings) {
    struct Case {
        char const* option;
        std::size_t rows;
        std::string row;   // one line of the text form
        std::size_t index; // an entry of the JSON form
        json entry;
    };
    Case const cases[] = {
        {"--descriptions", 195, "48   CanonicalInput(%d).actDstInfo(%d).Port", 2,
         json{{"index", 2}, {"text", "EvaluatedValueForParam:%s"}, {"placeholders", "s"}}},
        {"--blocker-types", 31,
         "11  DataStoreReadOrWrite                      0      The subsystem reads or writes a "
         "data store outside it.",
         15, json{{"type", 15}, {"name", nullptr}, {"level", 2}, {"message", ""}}},
    };
    std::string const kModelFormat =
        readWholeFile(std::string(PXU_SOURCE_DIR) + "/docs/MODEL_FORMAT.md");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.option);
        PxuResult const text = runPxu({"checksum", c.option});
        ASSERT_EQ(text.exitCode, 0) << text.err;
        EXPECT_EQ(static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n')),
                  c.rows + 1);
        EXPECT_NE(text.out.find("\n" + c.row), std::string::npos) << text.out;
        PxuResult const j = runPxu({"checksum", c.option, "--json"});
        ASSERT_EQ(j.exitCode, 0) << j.err;
        json const doc = json::parse(j.out);
        ASSERT_EQ(doc.size(), c.rows);
        EXPECT_EQ(doc[c.index], c.entry);
        // docs/MODEL_FORMAT.md has the same table, a row per entry.
        for (json const& e : doc) {
            bool const entry = e.contains("index");
            std::string const text = entry                 ? e["text"].get<std::string>()
                                     : e["name"].is_null() ? std::string()
                                                           : e["name"].get<std::string>();
            std::string const cell =
                text.empty() ? (entry ? "(empty)" : "\u2014") : "`" + text + "`";
            std::string const row = "\n| " +
                                    std::to_string((entry ? e["index"] : e["type"]).get<int>()) +
                                    " | " + cell + " |";
            EXPECT_NE(kModelFormat.find(row), std::string::npos) << row;
        }
    }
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
    EXPECT_EQ(lines, "checksums differ: 1 changed, 1 added, 0 removed, 0 moved (3 and 4 items)\n"
                     "changed: " +
                         fa.path + " item 1: 'EvaluatedValueForParam:K' of block g: 2.5 -> 3 (" +
                         fb.path +
                         " item 1)\n"
                         "added:   " +
                         fb.path + " item 4: 'CompiledSourceSampleTime' of diagram c: 0.1\n" +
                         "the byte streams part at byte 6: " + fa.path +
                         " item 1 'EvaluatedValueForParam:K' of block g / " + fb.path +
                         " item 1 'EvaluatedValueForParam:K' of block g\n");
    // Each count by its kind: the other way round the added item is removed.
    PxuResult const back = runPxu({"checksum", "--diff", fb.path, fa.path});
    EXPECT_NE(
        back.out.find("checksums differ: 1 changed, 0 added, 1 removed, 0 moved (4 and 3 items)\n"),
        std::string::npos)
        << back.out;
    PxuResult const same = runPxu({"checksum", "--diff", fa.path, fa.path});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_NE(same.out.find("checksums are equal: 0 changed, 0 added, 0 removed, 0 moved"),
              std::string::npos)
        << same.out;
}

// Why two checksums differ, or why equal ones list items: a change three nested checksums down,
// a move, a rename with equal bytes, a unique flag change, unique values of equal words, numbers
// as --details prints them. Each case gives B's items and the lines expected after the counts.
TEST(PxuChecksumModel, DiffExplainsWhy) {
    auto nest = [](std::string const& inner) {
        return R"({"description": 97, "object": "c", "checksum": {"items": [)" + inner + "]}}";
    };
    auto deep = [&](char const* text) {
        return nest(R"({"description": 69, "object": "g", "double": 1}, )" +
                    nest(nest(R"({"description": 70, "object": "p", "text": ")" +
                              std::string(text) + "\"}")));
    };
    std::string const first = R"({"description": 2, "args": ["K"], "object": "g", "double": 10})";
    std::string const width = R"({"description": 69, "object": "p", "double": 3})";
    std::string const renamed = R"({"description": 70, "object": "g", "double": 3})";
    std::string const blocker = R"({"blocker": "DataStoreReadOrWrite", "block": "g"})";
    std::string const a = first + ", " + deep("double") + ", " + width;
    struct Case {
        char const* name;
        std::string itemsA;
        std::string itemsB;
        int exitCode;
        std::vector<std::string> lines; // expected after the two checksum lines; A: a, B: b
    };
    std::vector<Case> const cases = {
        {"a change three levels down",
         a,
         first + ", " + deep("single") + ", " + width,
         1,
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (3 and 3 items)",
          "changed: A item 2: 'StructuralChecksum' of diagram c: *",
          "  changed: A item 2 > 2: 'StructuralChecksum' of diagram c: *",
          "    changed: A item 2 > 2 > 1: 'StructuralChecksum' of diagram c: *",
          "      changed: A item 2 > 2 > 1 > 1: 'CompiledDataType' of port p: 'double' -> "
          "'single' (B item 2 > 2 > 1 > 1)",
          "the byte streams part at byte 8: A item 2 'StructuralChecksum' of diagram c / B item 2 "
          "'StructuralChecksum' of diagram c"}},
        {"a number as --details prints it",
         first,
         R"({"description": 2, "args": ["K"], "object": "g", "double": 100000})",
         1,
         {"checksums differ: 1 changed, 0 added, 0 removed, 0 moved (1 and 1 items)",
          "changed: A item 1: 'EvaluatedValueForParam:K' of block g: 10 -> 1e+05 (B item 1)",
          "the byte streams part at byte 5: A item 1 'EvaluatedValueForParam:K' of block g / B "
          "item 1 'EvaluatedValueForParam:K' of block g"}},
        {"a move",
         a,
         width + ", " + first + ", " + deep("double"),
         1,
         {"checksums differ: 0 changed, 0 added, 0 removed, 1 moved (3 and 3 items)",
          "moved:   A item 3 -> B item 1: 'CompiledWidth' of port p: 3",
          "the byte streams part at byte 6: A item 1 'EvaluatedValueForParam:K' of block g / B "
          "item 1 'CompiledWidth' of port p"}},
        {"a rename with equal bytes",
         a,
         first + ", " + deep("double") + ", " + renamed,
         0,
         {"checksums are equal: 0 changed, 1 added, 1 removed, 0 moved (3 and 3 items)",
          "removed: A item 3: 'CompiledWidth' of port p: 3",
          "added:   B item 3: 'CompiledDataType' of block g: 3",
          "the byte streams are equal: the items that differ were renamed (other descriptions or "
          "objects, the same bytes)"}},
        {"a unique flag change",
         a,
         a + ", " + blocker,
         1,
         {"checksums differ: 0 changed, 1 added, 0 removed, 0 moved (3 and 4 items)",
          "unique: B is unique and A is not (a blocker of level 0 or 1 makes a checksum unique; "
          "the blocker items that differ are listed below)",
          "added:   B item 4: 'ReuseBlocker' of block g: blocker 11 DataStoreReadOrWrite, level 0: "
          "*",
          "the byte streams part at byte 40: the end of A / B item 4 'ReuseBlocker' of block g"}},
        {"array elements, inside a structure inside a cell, and a size",
         R"j({"description": 69, "object": "g", "array": "[0 1 4 9 16]"},
            {"description": 69, "object": "g",
             "array": "{1, struct('gains', struct('k', {0.5, 0.6}))}"},
            {"description": 69, "object": "g", "array": "zeros(3, 5)"},
            {"description": 69, "object": "g", "array": "int8([1 2])"})j",
         R"j({"description": 69, "object": "g", "array": "[0 1 4 9 17]"},
            {"description": 69, "object": "g",
             "array": "{1, struct('gains', struct('k', {0.5, 0.7}))}"},
            {"description": 69, "object": "g", "array": "ones(3, 5)"},
            {"description": 69, "object": "g", "array": "int8([1 2 3])"})j",
         1,
         {"checksums differ: 4 changed, 0 added, 0 removed, 0 moved (4 and 4 items)",
          "changed: A item 1: 'CompiledWidth' of block g: array [0 1 4 9 16] -> array [0 1 4 9 "
          "17] (B item 1)",
          "  (5): 16 -> 17",
          "changed: A item 2: *",
          "  {2}.gains(2).k: 0.6 -> 0.7",
          "changed: A item 3: *",
          "  (1,1): 0 -> 1",
          "  (2,1): 0 -> 1",
          "  (3,1): 0 -> 1",
          "  (1,2): 0 -> 1",
          "  (2,2): 0 -> 1",
          "  (3,2): 0 -> 1",
          "  (1,3): 0 -> 1",
          "  (2,3): 0 -> 1",
          "  (3,3): 0 -> 1",
          "  (1,4): 0 -> 1",
          "  and 5 more elements differ",
          "changed: A item 4: *",
          "  the array: int8 1x2 -> int8 1x3",
          "the byte streams part at byte 42: *"}},
        {"unique values of equal words",
         a + ", " + blocker,
         a + ", " + blocker,
         1,
         {"checksums differ (equal words, but both are unique: a unique value equals no other): 0 "
          "changed, 0 added, 0 removed, 0 moved (4 and 4 items)",
          "the byte streams are equal item by item"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TempFile const fa(model(c.itemsA));
        TempFile const fb(model(c.itemsB));
        PxuResult const r = runPxu({"checksum", "--diff", fa.path, fb.path});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        expectDiffLines(r.out, fa.path, fb.path, c.lines);
    }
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
    TempFile const record(savedRecord(good.path)); // {"system":"top/sys","checksum":...
    // A record's member after a model's: a model with a member it does not know.
    TempFile const notRecord(R"({"system": "s", "blocks": [], "checksum": "x"})");
    // Models that hold a member of a record's name before any of a model's own.
    TempFile const strayChecksum(
        R"({"checksum": {"system": "s", "items": []}, "system": "s", "blocks": [], "items": []})");
    TempFile const strayDetails(R"({"system": "s", "details": "a draft", "items": []})");
    // The same two, their names written with escapes.
    TempFile const escapedRecord(
        replaceAll(savedRecord(good.path), "\"checksum\":", R"("\u0063hecksum":)"));
    TempFile const escapedNotRecord(R"({"system": "s", "\u0062locks": [], "checksum": "x"})");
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
        {{"checksum", "--model", record.path},
         1,
         record.path + ":1:21: " + record.path +
             " is a saved checksum record, not a model (\"checksum\" is a record's member); "
             "--diff takes it in place of a model file"},
        {{"checksum", "--model", notRecord.path},
         1,
         "pxu: " + notRecord.path + ": unknown member \"checksum\"\n"},
        {{"checksum", "--model", strayChecksum.path},
         1,
         "pxu: " + strayChecksum.path + ": unknown member \"checksum\"\n"},
        {{"checksum", "--model", strayDetails.path},
         1,
         "pxu: " + strayDetails.path + ": unknown member \"details\"\n"},
        {{"checksum", "--model", escapedRecord.path},
         1,
         escapedRecord.path + ":1:21: " + escapedRecord.path +
             " is a saved checksum record, not a model (\"checksum\" is a record's member)"},
        {{"checksum", "--model", escapedNotRecord.path},
         1,
         "pxu: " + escapedNotRecord.path + ": unknown member \"checksum\"\n"},
        {{"checksum", "--diff", escapedNotRecord.path, good.path},
         2,
         "pxu: " + escapedNotRecord.path + ": unknown member \"checksum\"\n"},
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
         "--diff takes neither --details nor --full-arrays"},
        {{"checksum", "--model", good.path, "--double", "1"},
         2,
         "--model and --diff take no item options"},
        {{"checksum", "--model", good.path, "--color", "always"}, 2, "--color needs --diff"},
        {{"checksum", "--color", "always"}, 2, "--color needs --diff"},
        {{"checksum", "--diff", good.path, good.path, "--json", "--color", "never"},
         2,
         "--diff --json takes no --color"},
        {{"checksum", "--diff", good.path, good.path, "--color", "blue"}, 2, "--color"},
        {{"checksum", "--descriptions", "--double", "1"},
         2,
         "--descriptions and --blocker-types take only --json"},
        {{"checksum", "--descriptions", "--blocker-types"},
         2,
         "--descriptions and --blocker-types take only --json"},
        {{"checksum", "--blocker-types", "--model", good.path},
         2,
         "--descriptions and --blocker-types take only --json"},
        {{"checksum", "--details"}, 2, "--details needs --model"},
        // An empty file name is no file, never the option left out.
        {{"checksum", "--model", ""}, 2, "pxu: --model: the value is empty"},
        {{"checksum", "--diff", "", good.path}, 2, "pxu: --diff: the value is empty"},
        {{"checksum", "--diff", "-", "-"},
         2,
         "--diff takes standard input ('-') for one of A and B only"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, ""));
        PxuResult const r = runPxu(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST(PxuChecksumModel, ClosedStandardInputIsNoModel) {
    // With standard input closed, the file read first may take descriptor 0: "-" must not read
    // that file a second time as standard input.
    TempFile const good(kSmall);
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        int pipedExitCode; // the model is unique: a diff of it with itself differs
    };
    std::vector<Case> const cases = {
        {{"checksum", "--model", "-"}, 1, 0},
        {{"checksum", "--diff", good.path, "-"}, 2, 1},
        {{"checksum", "--diff", "-", good.path}, 2, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(describeRun(c.args, "") + " <&-");
        PxuResult const closed = runPxuOn(c.args, nullptr);
        EXPECT_EQ(closed.exitCode, c.exitCode);
        EXPECT_EQ(closed.out, "");
        EXPECT_EQ(closed.err, "pxu: cannot read standard input: it is closed\n");
        // With the model on standard input the same command reads it.
        PxuResult const piped = runPxu(c.args, kSmall);
        EXPECT_EQ(piped.exitCode, c.pipedExitCode) << piped.err;
        EXPECT_EQ(piped.err, "");
        EXPECT_NE(piped.out, "");
    }
}

} // namespace
