// Reference model: reading JSON model files (every error names the file and the line and column
// or the item) and building their checksums through the reference context.
#include "px_utility/model/model_file.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"

#include "fl/except.hpp"
#include "in/in_eval.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using pxu_model::ModelError;

// Feeds JSON texts to checksumModel and checks the exact error for a bad model, and the digest,
// views and blocker ids for a good one. model() puts a test's items behind the shared objects
// declared here, so items can refer to g, n, p, c, node and h by id. readError turns a thrown
// ModelError into a string, which lets one table cover the refusals. The good path is compared
// with a pxChecksumRec fed by hand in item order, and the last test repeats a build while
// allocations fail.
std::string const kObjects = R"(
  "system": "top/sys",
  "blocks": [{"id": "g", "handle": "0x1", "path": "top/sys/G", "name": "G"},
             {"id": "n", "keepsBlockerRecords": false}],
  "ports": [{"id": "p", "handle": "port:p", "before": "G", "after": "Out"}],
  "compiledDiagrams": [{"id": "c", "handle": "cbd"}],
  "callGraphNodes": [{"id": "node", "name": "fn"}, {"id": "h", "handlesBlockers": true}],
)";

std::string model(std::string const& items) {
    return "{" + kObjects + "\"items\": [" + items + "]}";
}

// What reading the text throws, or "" when it reads.
std::string readError(std::string const& text) {
    try {
        pxu_model::checksumModel(text, "m.json", {});
    } catch (ModelError const& e) {
        // Only ModelError is turned into text; an exception of another type leaves the function
        // and fails the calling test.
        return e.what();
    }
    return "";
}

TEST(ModelFile, ErrorsNameTheFileAndThePlace) {
    struct Case {
        // Given to the reader unchanged. Cases that need the shared objects wrap their items in
        // model(); the others are whole texts, some broken on purpose.
        std::string text;
        // The complete message, compared for equality, so a change of wording in the reader has to
        // be made here as well.
        std::string error;
    };
    // Syntax errors carry a line and column counted from 1, errors of meaning the item's number,
    // and bad bytes an offset counted from 0. A malformed number or atom is reported where its
    // item starts: both 1E99999 and tru give 8:11. For the depth limit, the object and the items
    // list use two of the 256 levels, so the 255th of the 300 brackets is one too many; the
    // brackets start at column 12, which puts it at column 266. A nested item is named by its
    // path, as in "item 1 > item 1".
    std::vector<Case> const cases = {
        {"{\n  \"blocks\": [{\"id\": \"a\"},]\n}",
         "m.json:2:26: bad JSON: expected a value, found ']'"},
        {"", "m.json:1:1: bad JSON: expected '{' (a model is a JSON object), found the end of the "
             "text"},
        {model(R"({"description": 69, "object": "g", "double": 1E99999})"),
         "m.json:8:11: bad JSON: Problem while parsing a number"},
        {model(R"({"description": 69, "object": "g", "double": tru})"),
         "m.json:8:11: bad JSON: Problem while parsing an atom starting with the letter 't'"},
        {"[]", "m.json: the model must be a JSON object"},
        {"{\"color\": 1}", "m.json: unknown member \"color\""},
        {model(R"({"description": 400, "object": "g", "double": 1})"),
         "m.json: item 1: unknown description index 400 (expected 0..194)"},
        {model(R"({"description": 18446744073709551615, "object": "g", "double": 1})"),
         "m.json: item 1: unknown description index 18446744073709551615 (expected 0..194)"},
        {model(R"({"description": 13, "args": [4294967296], "object": "g", "double": 1})"),
         "m.json: item 1: argument 1 of description 13 \"NonTunableParameter(%d)\" (%d) must be "
         "a 32-bit integer"},
        {model(R"({"description": -1, "object": "g", "double": 1})"),
         "m.json: item 1: unknown description index -1 (expected 0..194)"},
        {model(R"({"description": "NoSuchEntry", "object": "g", "double": 1})"),
         "m.json: item 1: unknown description \"NoSuchEntry\" (give an entry's text exactly, or "
         "its index 0..194); the nearest entries: \"SfcnName\", \"Autosar\", \"CompiledTag\" "
         "(pxu checksum --descriptions lists every entry)"},
        // A text with its arguments in place: the entry and the arguments to write instead.
        {model(R"({"description": "EvaluatedValueForParam:Gain", "object": "g", "double": 1})"),
         "m.json: item 1: unknown description \"EvaluatedValueForParam:Gain\" (give an entry's "
         "text exactly, or its index 0..194): it is entry 2 \"EvaluatedValueForParam:%s\" with "
         "\"args\": [\"Gain\"]"},
        {model(R"({"description": "CanonicalInput(1).actDstInfo(-2).Port", "object": "g",
                   "double": 1})"),
         "m.json: item 1: unknown description \"CanonicalInput(1).actDstInfo(-2).Port\" (give an "
         "entry's text exactly, or its index 0..194): it is entry 48 "
         "\"CanonicalInput(%d).actDstInfo(%d).Port\" with \"args\": [1, -2]"},
        {model(R"({"description": "CompiledWidht", "object": "g", "double": 1})"),
         "m.json: item 1: unknown description \"CompiledWidht\" (give an entry's text exactly, or "
         "its index 0..194); the nearest entries: \"CompiledWidth\", \"CompiledTag\", "
         "\"CompiledDataType\" (pxu checksum --descriptions lists every entry)"},
        {model(R"({"description": 13, "object": "g", "double": 1})"),
         "m.json: item 1: description 13 \"NonTunableParameter(%d)\" takes 1 argument(s), 0 "
         "given"},
        {model(R"({"description": 13, "args": ["x"], "object": "g", "double": 1})"),
         "m.json: item 1: argument 1 of description 13 \"NonTunableParameter(%d)\" (%d) must be "
         "a 32-bit integer"},
        {model(R"({"description": 2, "args": [3], "object": "g", "double": 1})"),
         "m.json: item 1: argument 1 of description 2 \"EvaluatedValueForParam:%s\" must be a "
         "text without NUL characters (%s)"},
        {model(R"({"description": 69, "object": "zz", "double": 1})"),
         "m.json: item 1: no block, port or compiled diagram has the id \"zz\""},
        {model(R"({"description": 69, "object": "g"})"),
         "m.json: item 1: has no value (one of \"double\", \"text\", \"wtext\", \"bytes\", "
         "\"array\", \"checksum\")"},
        {model(R"({"description": 69, "object": "g", "double": 1, "text": "a"})"),
         "m.json: item 1: has two values (\"double\" and \"text\")"},
        {model(R"({"description": 69, "object": "g", "bytes": "0g"})"),
         "m.json: item 1: \"bytes\" holds a character that is not a hex digit"},
        {model(R"({"description": 69, "object": "g", "double": "one"})"),
         "m.json: item 1: \"double\" must be a number or a text such as \"-0\", \"inf\", \"nan\""},
        {model(R"({"description": 69, "object": "g", "text": "a\u0000b"})"),
         "m.json: item 1: \"text\" holds a NUL character"},
        {model(
             R"({"description": 69, "object": "g", "double": 1}, {"blocker": "Nope", "block": "g"})"),
         "m.json: item 2: unknown blocker \"Nope\" (give a message key or a type)"},
        {model(R"({"blocker": 1, "block": "p"})"), "m.json: item 1: no block has the id \"p\""},
        {model(R"({"blocker": 1, "block": "g", "node": "g"})"),
         "m.json: item 1: no call-graph node has the id \"g\""},
        {model(
             R"({"description": 97, "object": "c", "checksum": {"items": [{"description": 69, "object": "q", "double": 1}]}})"),
         "m.json: item 1 > item 1: no block, port or compiled diagram has the id \"q\""},
        {"{\"blocks\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}",
         "m.json: blocks entry 2: the id \"a\" is used twice"},
        // Unknown and repeated members are refused everywhere.
        {R"({"blocks": [{"id": "a", "keepsBlockerRecord": false}]})",
         "m.json: blocks entry 1: unknown member \"keepsBlockerRecord\""},
        {R"({"ports": [{"id": "a", "hanlde": "h"}]})",
         "m.json: ports entry 1: unknown member \"hanlde\""},
        {R"({"compiledDiagrams": [{"id": "a", "name": "n"}]})",
         "m.json: compiledDiagrams entry 1: unknown member \"name\""},
        {R"({"callGraphNodes": [{"id": "a", "handlesBlocker": true}]})",
         "m.json: callGraphNodes entry 1: unknown member \"handlesBlocker\""},
        {R"({"blocks": [{"id": "a", "id": "b"}]})",
         "m.json: blocks entry 1: \"id\" is given twice"},
        {R"({"items": [], "items": []})", "m.json: \"items\" is given twice"},
        {R"({"system": "a", "system": "b"})", "m.json: \"system\" is given twice"},
        {model(R"({"description": 69, "object": "g", "double": 1, "double": 2})"),
         "m.json: item 1: \"double\" is given twice"},
        {model(R"({"blocker": 1, "block": "g", "block": "n"})"),
         "m.json: item 1: \"block\" is given twice"},
        {model(R"({"description": 97, "object": "c", "checksum": {"items": [], "items": []}})"),
         "m.json: item 1: \"items\" is given twice"},
        {model(R"({"description": 97, "object": "c", "checksum": {"sytem": "s"}})"),
         "m.json: item 1: unknown member \"sytem\" of \"checksum\""},
        {model(R"({"blocker": 1, "block": "g", "double": 1})"),
         "m.json: item 1: unknown member \"double\" of a blocker"},
        {model(R"({"description": 69, "object": "g", "double": 1, "block": "g"})"),
         "m.json: item 1: unknown member \"block\""},
        // A NUL byte anywhere, at its offset; text after the model; brackets that do not match.
        {std::string("{\"system\": \"a\0b\"}", 16), "m.json holds a NUL at byte offset 13"},
        {"{\"system\": \"a\xff"
         "b\"}",
         "m.json is not UTF-8 at byte offset 13"},
        {"{\"system\": \"\xed\xa0\x80\"}", "m.json is not UTF-8 at byte offset 12"},
        {"{\"items\": [" + std::string(300, '[') + std::string(300, ']') + "]}",
         "m.json:1:266: JSON nested deeper than 256 levels"},
        {"{} {}", "m.json:1:4: bad JSON: more text after the model"},
        {"{\"items\": [{]}", "m.json:1:13: bad JSON: expected '}', found ']'"},
        {"{\"items\": [\"abc]}", "m.json:1:12: bad JSON: a text is not closed"},
        {model(R"({"description": 69, "object": "g", "double": 1} {})"),
         "m.json:8:59: bad JSON: expected ',' or ']', found '{'"},
        // A model is data: its array expressions reach no dispatcher function.
        {model(R"j({"description": 69, "object": "g", "array": "input('x? ')"})j"),
         std::string("m.json: item 1: the array expression \"input('x? ')\" does not evaluate: "
                     "korva:in:NotInData: \"input\" cannot be called in data: a value given as "
                     "data may call only "
                     "the built-ins that build values (") +
             in::kDataBuiltins + ").\n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        // The last case splices in::kDataBuiltins into its expected text, so the list of permitted
        // built-ins can change without an edit here.
        EXPECT_EQ(readError(c.text), c.error);
    }
}

TEST(ModelFile, NestingBeyondTheLimitIsRefused) {
    // A depth of 0 gives a plain item, and each further step wraps the text so far as the single
    // item of a checksum value.
    auto nested = [](int depth) {
        std::string text = R"({"description": 69, "object": "c", "double": 1})";
        for (int i = 0; i < depth; ++i) {
            // Each wrap adds three JSON levels, an object, the checksum object and its list. With
            // three levels for the innermost item in its model, 64 wraps reach 195 and 65 reach
            // 198, both below the JSON limit of 256, so it is the checksum limit that answers.
            text = R"({"description": 97, "object": "c", "checksum": {"items": [)" + text + "]}}";
        }
        return model(text);
    };
    // The limit itself is still accepted; one level more is refused.
    EXPECT_EQ(readError(nested(pxu_model::kMaxNesting)), "");
    std::string const error = readError(nested(pxu_model::kMaxNesting + 1));
    // Looks for the phrase only, so the place named in front of it is left open. The 64 is written
    // out and has to follow kMaxNesting if that changes.
    EXPECT_NE(error.find("checksums are nested deeper than 64 levels"), std::string::npos) << error;
    // Deep JSON that is not a model is refused without exhausting the stack.
    EXPECT_NE(readError(std::string(100000, '[') + std::string(100000, ']')), "");
}

// The checksum of a model equals the bytes its items feed, fed by hand.
TEST(ModelFile, ChecksumIsTheItemsBytesInOrder) {
    pxu_model::BuildOptions options;
    // The checks on built.views at the end depend on this option.
    options.views = true;
    auto const m = pxu_model::checksumModel(
        model(R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5},
                 {"description": 69, "object": "p", "text": "ab"},
                 {"description": 69, "object": "c", "wtext": "\u00e9"},
                 {"description": 69, "object": "g", "bytes": "00ff"},
                 {"description": 69, "object": "g", "array": "[1 2]"},
                 {"description": 97, "object": "c", "checksum": {"items": [
                     {"description": 69, "object": "g", "double": -0.0},
                     {"blocker": "MarkedFunction", "block": "n"}]}},
                 {"blocker": 9, "block": "g", "text": "t"},
                 {"blocker": 6, "block": "g", "node": "node"},
                 {"blocker": 6, "block": "g", "node": "h"},
                 {"description": 69, "object": "g", "double": "inf"})"),
        "m.json", options);
    // A reference into m, which therefore has to stay alive for the rest of the test.
    pxu_model::BuiltChecksum const& built = m.checksum;

    // Stands for the checksum given inside the sixth item: its double first, then its blocker. It
    // needs a recorder of its own because the outer checksum takes in only the finished value.
    pxChecksumRec inner;
    inner.addToChecksum(-0.0);
    inner.addToChecksum(0.0); // the blocker's type
    pxChecksumValue const nested(inner.getValueAndReset());
    // From here the calls follow the order of the items, and the order is part of the result. Only
    // values are fed: the descriptions, their arguments such as "K" and the object ids do not
    // enter the digest.
    pxChecksumRec expected;
    expected.addToChecksum(2.5);
    expected.addToChecksum("ab");
    expected.addToChecksum(L"\u00e9");
    // The hex text "00ff" stands for two bytes. The length is passed along because the first byte
    // is zero and cannot mark an end.
    unsigned char const bytes[] = {0, 255};
    expected.addToChecksum(bytes, 2);
    // The same 1-by-2 real double array that the expression [1 2] evaluates to, built without the
    // evaluator so that the two sides are independent.
    matrix::unique_vxarray_ptr const row(vxCreateDoubleMatrix(1, 2, vxReal));
    vxGetPr(row.get())[0] = 1;
    vxGetPr(row.get())[1] = 2;
    expected.addToChecksum(row.get());
    // A nested checksum takes two calls, its value and then its unique flag as a double.
    expected.addToChecksum(nested);
    expected.addToChecksum(1.0); // the nested value is unique
    // A blocker feeds its type as a double. The text "t" given with this one is not fed.
    expected.addToChecksum(9.0);
    expected.addToChecksum(6.0); // the node that does not handle its blockers
    expected.addToChecksum(std::numeric_limits<double>::infinity());
    // Equality here covers all ten items at once; a value that is missing, added or out of order
    // changes the digest.
    EXPECT_EQ(built.value->getValue(), pxChecksumValue(expected.getValueAndReset()));
    EXPECT_TRUE(built.value->isUnique());
    EXPECT_EQ(built.value->getSystemName(), L"top/sys");
    // The outer list has three blockers but two ids. The one on h is handled by its node and
    // leaves none, and the ids are 0 and 1 rather than the types 9 and 6.
    EXPECT_EQ(built.value->getReuseBlockerIds(), (std::vector<int>{0, 1}));
    // One view per item that fed the digest (the handled call-graph blocker fed nothing).
    ASSERT_EQ(built.views.size(), 9u);
    // The argument "K" is put in place of the %s of description 2.
    EXPECT_EQ(built.views[0].description, "EvaluatedValueForParam:K");
    EXPECT_EQ(built.views[0].object, "block g");
    EXPECT_EQ(built.views[0].value, "2.5");
    EXPECT_EQ(built.views[1].object, "port p");
    EXPECT_EQ(built.views[2].object, "diagram c");
    EXPECT_EQ(built.views[3].value, "0x00ff");
    // Index 6 is the seventh item, the blocker of type 9: the nested checksum before it counts as
    // one view, whatever it holds.
    EXPECT_EQ(built.views[6].description, "ReuseBlocker");
    // The tenth item sits at index 8 because the handled blocker leaves no gap among the views.
    EXPECT_EQ(built.views[8].value, "inf");
}

// The members may come in any order (items before the objects they name are read at the end),
// and member names may be escaped.
TEST(ModelFile, MemberOrderDoesNotMatter) {
    // Both items name block g, so in the second text they refer to an object that has not been
    // declared yet.
    std::string const items = R"("items": [{"description": 69, "object": "g", "double": 1},
        {"blocker": 1, "block": "g"}])";
    std::string const objects = R"("system": "s", "blocks": [{"id": "g"}])";
    std::vector<std::string> const texts = {
        "{" + objects + ", " + items + "}",
        "{" + items + ", " + objects + "}",
        "{\"sys\\u0074em\": \"s\", \"blocks\": [{\"id\": \"g\"}], " + items + "}",
    };
    std::string first;
    for (std::string const& text : texts) {
        SCOPED_TRACE(text);
        pxu_model::ModelChecksum const m = pxu_model::checksumModel(text, "m.json", {});
        // Needed beside the digest: the system name is not among the values fed in the test above,
        // so losing it would not show in the checksum.
        EXPECT_EQ(m.checksum.value->getSystemName(), L"s");
        std::string const value = m.checksum.value->getValue().toString();
        // The first pass compares the value with itself, and each later one with the value before
        // it.
        EXPECT_EQ(value, first.empty() ? value : first);
        first = value;
    }
}

TEST(ModelFile, ValuesThatDoNotEvaluateNameTheirItem) {
    try {
        // The first item is valid, so the error has to pick out the second one rather than just
        // the start of the list.
        pxu_model::checksumModel(model(R"({"description": 69, "object": "g", "double": 1},
                 {"description": 69, "object": "g", "array": "undefinedThing + 1"})"),
                                 "m.json", {});
        // Without this the test would pass when nothing is thrown.
        ADD_FAILURE() << "no error";
    } catch (ModelError const& e) {
        std::string const what = e.what();
        // rfind from position 0 equal to 0 means the message starts with this text. What follows
        // comes from the evaluator and is not fixed here.
        EXPECT_EQ(what.rfind("m.json: item 2: the array expression \"undefinedThing + 1\" does "
                             "not evaluate: ",
                             0),
                  0u)
            << what;
    }
}

TEST(ModelFile, ReadingAndBuildingUnderExhaustedMemoryLeavesNothing) {
    // The items mix a description argument, a text, an evaluated cell array, a nested checksum and
    // a blocker, so that failures can strike in each of these paths.
    std::string const text =
        model(R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5},
                 {"description": 69, "object": "p", "text": "ab"},
                 {"description": 69, "object": "g", "array": "{1, 'x'}"},
                 {"description": 97, "object": "c", "checksum": {"items": [
                     {"description": 69, "object": "g", "double": 1}]}},
                 {"blocker": 13, "block": "g", "text": "t"})");
    pxu_model::BuildOptions options;
    // Saving is what the count of detail items below relies on, and together with printing it
    // brings more code under the failing allocations.
    options.save = true;
    options.print = true;
    // Declared before the runs so that it is in place while the print option is on.
    pxu::testing::OutputCapture out;
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxu_model::ModelChecksum const m = pxu::testing::withCxxFailures(
                [&] { return pxu_model::checksumModel(text, "m.json", options); });
            // Reached only when the build succeeds. The five outer items count; the one inside the
            // nested checksum does not.
            EXPECT_EQ(m.checksum.value->getDetailItems().size(), 5u);
        } catch (std::bad_alloc const&) {
            // An exception is accepted only if an injected failure has fired in this run; the same
            // exception without one is a real error and fails the test.
            EXPECT_TRUE(ut::fault::fired());
        } catch (ModelError const& e) {
            // The evaluator reports exhausted memory as its own error.
            EXPECT_TRUE(ut::fault::fired()) << e.what();
        } catch (fl::except::IException const& e) {
            // Exhausted memory may also surface as the library's own exception type, so it is held
            // to the same condition.
            EXPECT_TRUE(ut::fault::fired()) << e.what();
        }
    });
    // Guards against an empty success: with no runs, none of the checks above would have been
    // made.
    EXPECT_GT(runs, 0u);
}

} // namespace
