// Reference model: a build's saved record read back for a diff: which texts are records, what a
// record gives (keys, digests, heads, views, arrays made again) and what it refuses, at its
// line and column.
#include "px_utility/model/item_source.hpp"
#include "px_utility/model/model_diff.hpp"

#include "px_utility/core_util/checksum.hpp"

#include "support/model_faults.hpp"

#include "vx/vx.hpp"
#include "vx/vx_matrix.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pxu_model::ModelError;

// A record's top level around items (what --model --json writes, the forms the diff does not
// read left small).
std::string record(std::string const& items, bool unique = false) {
    return R"({"system": "s", "checksum": "[0x00000001, 0x00000002, 0x00000003, 0x0000000A]",
 "isUnique": )" +
           std::string(unique ? "true" : "false") + R"(, "blockerIds": [],
 "structure": {"class": "struct"}, "details": {"class": "struct"},
 "items": [)" +
           items + "]}";
}

// One item with the given key (none: a nested item), head and value members after the common
// ones.
std::string item(std::string const& key, std::string const& rest,
                 std::string const& digest = "[0x00000000, 0x40040000, 0x00000000, 0xFF080000]") {
    return "{" + (key.empty() ? "" : "\"key\": \"" + key + "\", ") + R"("digest": ")" + digest +
           R"(", "bytes": 2,
  "head": "0102", "description": "EvaluatedValueForParam:K", "object": "block g", "value": "v")" +
           rest + "}";
}

// The digest text of the row [1 2 3] fed alone, as a build gives its item.
std::string rowDigest() {
    matrix::unique_vxarray_ptr const row(vxCreateDoubleMatrix(1, 3, vxReal));
    double* const p = vxGetPr(row.get());
    p[0] = 1;
    p[1] = 2;
    p[2] = 3;
    pxChecksumRec alone;
    alone.addToChecksum(row.get());
    return pxChecksumValue(alone.getValueAndReset()).toString();
}

// What reading the text throws, or "" when it reads.
std::string readError(std::string const& text) {
    try {
        pxu_model::readSavedRecord(text, "r.json", {});
    } catch (ModelError const& e) {
        return e.what();
    }
    return "";
}

TEST(SavedRecord, TheFirstMemberOfOneFormDecides) {
    struct Case {
        char const* text;
        bool record;
    };
    Case const cases[] = {
        {R"({"system": "s", "checksum": "x"})", true},
        {R"({"items": [], "system": "s", "details": {}})", true},
        {R"({"debugLines": []})", true},
        {R"({"system": "s", "blocks": [], "checksum": "x"})", false},
        {R"({"system": "s", "items": []})", false},
        {R"({})", false},
        {R"([{"checksum": 1}])", false},
        {R"({"system": "s", "checksum)", false}, // a name not closed: read as a model
        {R"({"system": {"checksum": 1}, "ports": []})", false},
        // Names are read unescaped, as the readers read them.
        {R"({"system": "s", "\u0063hecksum": "x"})", true},
        {R"({"\u0073ystem": "s", "\u0069sUnique": false, "blocks": []})", true},
        {R"({"system": "s", "\u0062locks": [], "checksum": "x"})", false},
        {R"({"system": "s", "check\u0073um\u0000": "x"})", false},
        {R"({"system": "s", "\uZZZZ": 1, "checksum": "x"})", false}, // a bad escape: a model
        {"", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pxu_model::isSavedRecord(c.text), c.record);
    }
}

// A model reader names a text a record only where its root holds a record's members and no
// others, whatever their values: a model with a stray member of a record's name is no record.
TEST(SavedRecord, ItsMembersMakeARecordForTheModelReader) {
    std::string const all = R"({"system": "s", "checksum": 1, "isUnique": 2, "blockerIds": 3, )"
                            R"("structure": 4, "details": 5, "items": 6, "debugLines": 7})";
    struct Case {
        std::string text;
        bool record;
    };
    Case const cases[] = {
        {all, true},
        {R"({"items": [], "details": {}, "structure": {}, "blockerIds": [], "isUnique": false, )"
         R"("checksum": "x", "system": "s"})",
         true}, // in any order, debugLines left out
        {R"({"system": "s", "\u0063hecksum": 1, "isUnique": 2, "blockerIds": 3, )"
         R"("structure": 4, "details": 5, "items": [1, )",
         true}, // an escaped name; cut short in the last member
        {all.substr(0, all.find("\"items\"")), false}, // cut short before the items
        {R"({"system": "s", "checksum": 1, "blockerIds": 3, "structure": 4, "details": 5, )"
         R"("items": 6})",
         false}, // no isUnique
        {R"({"checksum": {"system": "s", "items": []}, "system": "s", "blocks": [], )"
         R"("items": []})",
         false},
        {R"({"system": "s", "details": "a draft", "items": []})", false},
        {R"({"system": "s", "checksum": 1, "checksum": 1, "isUnique": 2, "blockerIds": 3, )"
         R"("structure": 4, "details": 5, "items": 6})",
         false}, // given twice
        {all.substr(0, all.size() - 1) + R"(, "blocks": []})", false},
        {"", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pxu_model::hasSavedRecordMembers(c.text), c.record);
    }
}

// A record gives its checksum, a key per top-level item (key, digest, byte count) and views
// with heads; a kept array expression is made again, an array kept by class and size is a shape
// without value, a nested checksum holds its items.
TEST(SavedRecord, ReadsWhatTheDiffCompares) {
    std::string const text =
        record(item("00000000000000ff", "") + ", " +
               item("0000000000000100", R"(, "array": "[1 2 3]")", rowDigest()) + ", " +
               item("0000000000000101", R"(, "class": "double", "size": "1x5000")") + ", " +
               item("0000000000000102", R"(, "items": [)" + item("", "") + "]"));
    pxu_model::SavedRecord const r = pxu_model::readSavedRecord(text, "r.json", {});
    EXPECT_EQ(r.checksum(), pxChecksumValue(1, 2, 3, 10));
    EXPECT_FALSE(r.isUnique());
    ASSERT_EQ(r.keys().size(), 4u);
    EXPECT_EQ(r.keys()[0].key, 0xffu);
    EXPECT_EQ(r.keys()[0].size, 2u);
    EXPECT_EQ(r.keys()[0].digest, pxChecksumValue(0, 0x40040000, 0, 0xFF080000));
    std::vector<pxu_model::ItemView> const v = r.views({3, 1, 2});
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].head, std::string("\x01\x02"));
    ASSERT_NE(v[1].arrayValue, nullptr);
    EXPECT_EQ(v[1].arrayValue->get_number_of_elements(), 3u);
    EXPECT_EQ(v[2].arrayValue, nullptr);
    EXPECT_EQ(v[2].arrayShape, "double 1x5000");
    ASSERT_TRUE(v[0].nestedChecksum);
    ASSERT_EQ(v[0].nested.size(), 1u);
    EXPECT_EQ(v[0].nested[0].description, "EvaluatedValueForParam:K");
    // Equal records part nowhere; the walk reads the heads the record keeps.
    EXPECT_FALSE(pxu_model::firstParting(r, r).parts);
}

// A kept expression whose value made again is not the item's gives no value: the record does not
// fix it (the expression read a variable that no kept expression set).
TEST(SavedRecord, ValueOfAnotherDigestIsNotKept) {
    for (std::string const& digest :
         {rowDigest(), std::string("[0x00000000, 0x40040000, 0x00000000, 0xFF080000]")}) {
        SCOPED_TRACE(digest);
        pxu_model::SavedRecord const r = pxu_model::readSavedRecord(
            record(item("0000000000000100", R"(, "array": "[1 2 3]")", digest)), "r.json", {});
        pxu_model::ItemView const v = r.views({0}).at(0);
        bool const same = digest == rowDigest();
        EXPECT_EQ(v.arrayValue != nullptr, same);
        EXPECT_EQ(v.arrayShape, same ? "" : "its expression");
    }
}

// Exhausted memory while a kept expression is made again after an item kept by class and size
// is a failure, never an unknown value: the record is read with the value, or not at all.
TEST(SavedRecord, ExhaustedMemoryAfterAnItemKeptByShapeIsNoUnknownValue) {
    std::string const text =
        record(item("0000000000000101", R"(, "class": "double", "size": "1x5000")") + ", " +
               item("0000000000000100", R"(, "array": "[1 2 3]")", rowDigest()));
    std::size_t const runs = pxu::testing::forEachModelFailure([&] {
        pxu_model::SavedRecord const r = pxu_model::readSavedRecord(text, "r.json", {});
        pxu_model::ItemView const v = r.views({1}).at(0);
        EXPECT_NE(v.arrayValue, nullptr);
        EXPECT_EQ(v.arrayShape, "");
    });
    EXPECT_GT(runs, 0u);
}

// "line:column" (from 1) of a byte offset of text.
std::string placeOf(std::string const& text, std::size_t offset) {
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        line += text[i] == '\n' ? 1 : 0;
        column = text[i] == '\n' ? 1 : column + 1;
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

std::string replaced(std::string text, std::string const& from, std::string const& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Each refusal names the file, the line and column of the fault (the last place of at in the
// text), and what is wrong.
TEST(SavedRecord, RefusesWhatDoesNotFitAtItsPlace) {
    std::string const key = "00000000000000ff";
    std::string const good = record(item(key, ""));
    std::string nestedDeep = item("", "");
    for (int depth = 0; depth < 65; ++depth) {
        nestedDeep = item("", R"(, "items": [)" + nestedDeep + "]");
    }
    struct Case {
        std::string text;
        std::string at; // empty: the place is not checked
        std::string what;
    };
    Case const cases[] = {
        {record(item(key, R"(, "colour": 1)")), "\"colour\"", "unknown member \"colour\""},
        {record(item(key, R"(, "value": "w")")), "\"value\"", "member \"value\" given twice"},
        {record(item("", "")), "{\"digest\"", "missing member \"key\""},
        {record(item(key, R"(, "items": [)" + item(key, "") + "]")), "\"key\"",
         "unknown member \"key\" (a nested item has no key)"},
        {record(item("00000000000000FF", "")), "\"00000000000000FF\"",
         "\"key\" must be 16 lower-case hex digits"},
        {replaced(good, "0x0000000A]", "0x0000000a]"), "\"[0x00000001",
         "\"checksum\" must be a checksum text \"[0x%08X, 0x%08X, 0x%08X, 0x%08X]\""},
        {replaced(good, "\"bytes\": 2", "\"bytes\": 3"), "\"0102\"",
         "\"head\" must hold the item's first 3 bytes, two hex digits each"},
        {record(item(key, R"(, "array": "[1 2")")), "\"[1 2\"",
         "the array expression \"[1 2\" does not evaluate"},
        {record(item(key, R"(, "array": "1", "class": "double", "size": "1x1")")), "{\"key\"",
         "an item holds at most one of \"array\", \"class\" and \"size\", and \"items\""},
        {record(item(key, R"(, "class": "double")")), "\"class\"",
         "an array kept without its expression needs both \"class\" and \"size\""},
        {record(item(key, R"(, "size": "1 by 2")")), "\"1 by 2\"",
         "\"size\" must be extents joined by 'x' (\"1x5000\")"},
        {record(nestedDeep.insert(1, "\"key\": \"" + key + "\", ")), "",
         "nested checksums deeper than 64 levels"},
        {good.substr(0, good.find("\"0102\"") + 3), "\"01", "bad JSON: a text is not closed"},
        {good + "{}", "{}", "bad JSON: more text after the record"},
        {R"({"checksum": 1})", "1", "\"checksum\" must be a text"},
        {R"({"checksum": "[0x00000001, 0x00000002, 0x00000003, 0x0000000A]"})", "{",
         "missing member \"system\""},
    };
    EXPECT_EQ(readError(good), "");
    EXPECT_EQ(readError(replaced(good, "\"system\"", "\"sys\\u0074em\"")), "") << "escaped";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        std::string const error = readError(c.text);
        std::string const place = c.at.empty() ? "" : placeOf(c.text, c.text.rfind(c.at)) + ": ";
        EXPECT_EQ(error.rfind("r.json:" + place, 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

} // namespace
