// Reference model: item keys (what --diff compares) agree with item views, the views made again
// from the kept text are the views built with the model, and a mapped model file reads as its
// text does, however its pages come and go.
#include "px_utility/model/model_diff.hpp"
#include "px_utility/model/model_file.hpp"

#include "support/model_faults.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string const kObjects = R"(
  "system": "top/sys",
  "blocks": [{"id": "g"}, {"id": "a block id longer than fourteen bytes"}],
  "ports": [{"id": "p"}],
  "compiledDiagrams": [{"id": "c"}],
  "callGraphNodes": [{"id": "node"}, {"id": "h", "handlesBlockers": true}],
)";

std::string model(std::string const& items) {
    return "{" + kObjects + "\"items\": [" + items + "]}";
}

// Items of every kind, short and long values, a blocker the node takes (no view, no key).
std::string const kItems = R"(
    {"description": 2, "args": ["K"], "object": "g", "double": 2.5},
    {"description": 69, "object": "p", "text": "ab"},
    {"description": 69, "object": "p", "text": "a text of more than fourteen bytes"},
    {"description": 69, "object": "c", "wtext": "\u00e9t\u00e9"},
    {"description": 69, "object": "c", "wtext": "\u00e9t\u00e9 and more units"},
    {"description": 69, "object": "g", "bytes": "00ff"},
    {"description": 69, "object": "a block id longer than fourteen bytes", "array": "[1 2]"},
    {"description": 97, "object": "c", "checksum": {"items": [
        {"description": 69, "object": "g", "double": -0.0}]}},
    {"blocker": 9, "block": "g", "text": "t"},
    {"blocker": 6, "block": "g", "node": "h"},
    {"blocker": 6, "block": "a block id longer than fourteen bytes", "node": "node"},
    {"description": 13, "args": [7], "object": "g", "double": 1e-5})";

pxu_model::ModelChecksum built(std::string const& text, bool views) {
    pxu_model::BuildOptions options;
    options.keys = true;
    options.views = views;
    return pxu_model::checksumModel(text, "m.json", options);
}

void expectSameViews(std::vector<pxu_model::ItemView> const& a,
                     std::vector<pxu_model::ItemView> const& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].description, b[i].description);
        EXPECT_EQ(a[i].object, b[i].object);
        EXPECT_EQ(a[i].value, b[i].value);
        EXPECT_EQ(a[i].digest, b[i].digest);
        EXPECT_EQ(a[i].size, b[i].size);
        EXPECT_EQ(a[i].head, b[i].head);
        EXPECT_EQ(a[i].nested.size(), b[i].nested.size());
    }
}

TEST(ModelKeys, ViewsMadeAgainAreTheBuiltViews) {
    pxu_model::ModelChecksum const m = built(model(kItems), true);
    ASSERT_EQ(m.checksum.keys.size(), 11u); // the blocker the node took fed nothing
    std::size_t const sizes[] = {8, 2, 34, 6, 36, 2, 0, 24, 8, 8, 8};
    for (std::size_t i = 0; i < m.checksum.keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.checksum.keys[i].size, m.checksum.views[i].size);
        if (i != 6) { // the array's bytes are its checksum stream's
            EXPECT_EQ(m.checksum.keys[i].size, sizes[i]);
        }
    }
    ASSERT_EQ(m.checksum.views[7].nested.size(), 1u);
    EXPECT_EQ(m.checksum.views[7].nested[0].value, "-0");
    std::vector<std::size_t> positions;
    for (std::size_t i = m.checksum.keys.size(); i-- > 0;) {
        positions.push_back(i); // in any order
    }
    std::vector<pxu_model::ItemView> again = pxu_model::itemViews(m, positions);
    std::reverse(again.begin(), again.end());
    expectSameViews(again, m.checksum.views);
    EXPECT_THROW(pxu_model::itemViews(pxu_model::checksumModel(model(kItems), "m.json", {}), {0}),
                 std::logic_error);
}

// Items longer than what is read ahead are parsed when they come; the short ones around them
// are still read ahead (long and short in every order, the objects' ids alike).
TEST(ModelKeys, ViewsMadeAgainAroundLongItems) {
    auto item = [](char const* object, std::string const& text) {
        return R"({"description": 69, "object": ")" + std::string(object) + R"(", "text": ")" +
               text + "\"}";
    };
    std::string const long1(5000, 'x'); // longer than an element read ahead
    std::string const long2(9000, 'y');
    std::string const items = item("g", long1) + "," + item("p", "s1") + "," + item("c", long2) +
                              "," + item("c", long1) + "," + item("g", "s3") + "," +
                              item("p", "s2");
    pxu_model::ModelChecksum const m = built(model(items), true);
    ASSERT_EQ(m.checksum.keys.size(), 6u);
    std::vector<std::size_t> const orders[] = {{0, 1, 2, 3, 4, 5}, {1, 4, 5}, {0, 2, 3}, {5, 0}};
    for (std::size_t i = 0; i < std::size(orders); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::size_t> const& positions = orders[i];
        std::vector<pxu_model::ItemView> expected;
        for (std::size_t p : positions) {
            expected.push_back(m.checksum.views[p]);
        }
        expectSameViews(pxu_model::itemViews(m, positions), expected);
    }
}

// The keyed diff reports what the view diff reports, on models that change, add and remove
// items of every kind (the value texts that --diff prints are the views').
TEST(ModelKeys, KeyedDiffAgreesWithTheViewDiff) {
    std::vector<std::string> const others = {
        kItems,
        R"({"description": 2, "args": ["K"], "object": "g", "double": 2.5})",
        R"({"description": 2, "args": ["K"], "object": "g", "double": 3},
           {"description": 69, "object": "p", "text": "a text of more than fourteen bytes!"},
           {"description": 69, "object": "c", "wtext": "\u00e9t\u00e9 and more unit"},
           {"blocker": 10, "block": "g", "text": "t"},
           {"description": 13, "args": [8], "object": "g", "double": 1e-5})",
        "",
    };
    pxu_model::ModelChecksum const a = built(model(kItems), true);
    for (std::string const& items : others) {
        SCOPED_TRACE(items);
        pxu_model::ModelChecksum const b = built(model(items), true);
        std::vector<pxu_model::DiffEntry> const byViews =
            pxu_model::diffItems(a.checksum.views, b.checksum.views);
        std::vector<pxu_model::DiffEntry> const byKeys =
            pxu_model::diffItems(a.checksum.keys, b.checksum.keys);
        ASSERT_EQ(byKeys.size(), byViews.size());
        for (std::size_t i = 0; i < byKeys.size(); ++i) {
            EXPECT_EQ(byKeys[i].kind, byViews[i].kind);
            EXPECT_EQ(byKeys[i].a, byViews[i].a);
            EXPECT_EQ(byKeys[i].b, byViews[i].b);
        }
        pxu_model::Parting const partKeys = pxu_model::firstParting(a, b);
        pxu_model::Parting const partViews =
            pxu_model::firstParting(a.checksum.views, b.checksum.views);
        EXPECT_EQ(partKeys.parts, partViews.parts);
        EXPECT_EQ(partKeys.byte, partViews.byte);
        EXPECT_EQ(partKeys.a, partViews.a);
        EXPECT_EQ(partKeys.b, partViews.b);
    }
}

// A key's digest is a function of the bytes an item feeds, whatever its kind, and tells apart
// any two different byte strings: short values kept as they are, wide texts of Latin-1 units
// kept as their low bytes, and longer ones by their MD5 agree with the views' MD5s.
TEST(ModelKeys, DigestsAreTheFedBytes) {
    struct Case {
        char const* a;
        char const* b;
        bool same;
    };
    // "\u00e9t\u00e9 1234" is 8 units: the 16 bytes e9 00 74 00 e9 00 20 00 31 00 32 00 ...
    Case const cases[] = {
        {R"("wtext": "\u00e9t\u00e9 1234")", R"("wtext": "\u00e9t\u00e9 1234")", true},
        {R"("wtext": "\u00e9t\u00e9 1234")", R"("wtext": "\u00e9t\u00e9 1235")", false},
        {R"("wtext": "\u00e9t\u00e9 1234")", R"("bytes": "e9007400e90020003100320033003400")",
         true},
        {R"("wtext": "\u00e9t\u00e9 1234")", R"("bytes": "e9007400e90020003100320033003401")",
         false},
        {R"("wtext": "\u00e9t\u00e9 1234567890")", R"("wtext": "\u00e9t\u00e9 1234567891")",
         false}, // 14 units
        {R"("wtext": "\u00e9t\u00e9 12345678901")", R"("wtext": "\u00e9t\u00e9 12345678901")",
         true}, // 15 units
        {R"("wtext": "\u0100t\u00e9 1234")", R"("wtext": "\u0101t\u00e9 1234")", false},
        {R"("wtext": "\u0100t\u00e9 1234")", R"("wtext": "\u0100t\u00e9 1234")", true},
        {R"("text": "abcdefghijklmn")", R"("bytes": "6162636465666768696a6b6c6d6e")", true},
        {R"("text": "abcdefghijklmno")", R"("text": "abcdefghijklmnp")", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        auto item = [](char const* value) {
            return model(std::string(R"({"description": 69, "object": "g", )") + value + "}");
        };
        pxu_model::ModelChecksum const a = built(item(c.a), true);
        pxu_model::ModelChecksum const b = built(item(c.b), true);
        std::vector<pxu_model::DiffEntry> const byKeys =
            pxu_model::diffItems(a.checksum.keys, b.checksum.keys);
        EXPECT_EQ(byKeys.empty(), c.same);
        EXPECT_EQ(a.checksum.keys[0].digest == b.checksum.keys[0].digest, c.same);
        EXPECT_EQ(a.checksum.views[0].digest == b.checksum.views[0].digest, c.same);
    }
}

// The value texts of numbers: the shortest "%g" precision that reads back.
// A double's view is the one double text of the tool and the model (pxu_model::doubleText), the
// shortest std::to_chars form: 10 is "10", where the shortest "%g" form was "1e+01".
TEST(ModelKeys, NumberTexts) {
    std::vector<double> const numbers = {0,      -0.0,   0.1,    1.0 / 3, 1e-5,
                                         0.0001, 100000, 123456, 1e20,    -981.93,
                                         2.5,    1e300,  5e-324, 1e16,    10};
    std::string items;
    for (double d : numbers) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", d);
        items += std::string(items.empty() ? "" : ",") +
                 R"({"description": 69, "object": "g", "double": ")" + text + "\"}";
    }
    pxu_model::ModelChecksum const m = built(model(items), true);
    ASSERT_EQ(m.checksum.views.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        SCOPED_TRACE(numbers[i]);
        char expected[40];
        *std::to_chars(expected, expected + sizeof expected - 1, numbers[i]).ptr = '\0';
        EXPECT_EQ(m.checksum.views[i].value, expected);
    }
    EXPECT_EQ(m.checksum.views.back().value, "10");
}

TEST(ModelKeys, KeysAndViewsUnderExhaustedMemoryLeaveNothing) {
    std::string const text = model(kItems);
    std::size_t const runs = pxu::testing::forEachModelFailure([&] {
        pxu_model::ModelChecksum const m = built(text, false);
        EXPECT_EQ(pxu_model::itemViews(m, {0, 6, 7}).size(), 3u);
    });
    EXPECT_GT(runs, 0u);
}

// Reading a mapped file, building it with keys and reading items again, under exhausted memory.
TEST(ModelKeys, MappedFileUnderExhaustedMemoryLeavesNothing) {
    std::string const path =
        ::testing::TempDir() + "model_keys_oom_" + std::to_string(::getpid()) + ".json";
    std::ofstream(path, std::ios::binary) << model(kItems);
    pxu_model::BuildOptions options;
    options.keys = true;
    std::size_t const runs = pxu::testing::forEachModelFailure([&] {
        pxu_model::ModelChecksum const m = pxu_model::checksumModelFile(path, options);
        EXPECT_EQ(pxu_model::itemViews(m, {1, 8}).size(), 2u);
    });
    EXPECT_GT(runs, 0u);
    std::remove(path.c_str());
}

// A model file is mapped; its pages are given back as the reader goes, and read again when the
// items come before the objects. Files whose end falls just before, on and after a page edge.
TEST(ModelKeys, MappedFilesReadAsTheirText) {
    std::string const items = R"("items": [{"description": 69, "object": "g", "double": 1},
        {"description": 69, "object": "c", "array": "[1 2]"}])";
    std::string const objects = R"("blocks": [{"id": "g"}], "compiledDiagrams": [{"id": "c"}])";
    std::string const spaces(9u << 20, ' '); // more than the reader gives back at a time
    std::vector<std::string> texts = {
        "{" + objects + "," + spaces + items + "}",
        "{" + items + "," + spaces + objects + "}",
    };
    long const page = ::sysconf(_SC_PAGESIZE);
    for (long end : {page - 70, page - 64, page - 1, page, page + 1}) {
        std::string text = "{" + objects + "," + items + "}";
        text.insert(1, static_cast<std::size_t>(end) - text.size(), ' ');
        texts.push_back(text);
    }
    std::string const path =
        ::testing::TempDir() + "model_keys_test_" + std::to_string(::getpid()) + ".json";
    for (std::string const& text : texts) {
        SCOPED_TRACE(text.size());
        std::ofstream(path, std::ios::binary) << text;
        pxu_model::ModelChecksum const fromFile = pxu_model::checksumModelFile(path, {});
        pxu_model::ModelChecksum const fromText = pxu_model::checksumModel(text, "m.json", {});
        EXPECT_EQ(fromFile.checksum.value->getValue(), fromText.checksum.value->getValue());
    }
    std::ofstream(path, std::ios::binary) << std::string(5000, ' ') + std::string(1, '\0');
    try {
        pxu_model::checksumModelFile(path, {});
        ADD_FAILURE() << "no error";
    } catch (pxu_model::ModelError const& e) {
        EXPECT_EQ(std::string(e.what()), path + " holds a NUL at byte offset 5000");
    }
    std::remove(path.c_str());
}

// With standard input closed, a model file opened gets descriptor 0; it is closed again after
// the read, as any other, so that nothing later takes it for standard input.
TEST(ModelKeys, AFileReadAsDescriptorZeroIsClosedAgain) {
    std::string const path =
        ::testing::TempDir() + "model_keys_fd0_" + std::to_string(::getpid()) + ".json";
    std::string const text = model(kItems);
    std::ofstream(path, std::ios::binary) << text;
    int const saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    pxu_model::ModelChecksum const fromFile = pxu_model::checksumModelFile(path, {});
    bool const leftOpen = ::fcntl(0, F_GETFD) != -1;
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_FALSE(leftOpen);
    pxu_model::ModelChecksum const fromText = pxu_model::checksumModel(text, "m.json", {});
    EXPECT_EQ(fromFile.checksum.value->getValue(), fromText.checksum.value->getValue());
    std::remove(path.c_str());
}

} // namespace
