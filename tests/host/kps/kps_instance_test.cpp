// Narrow parser instances: the information record, tree requests, the top-level search, the
// work buffer messages, the callbacks, and allocation failures.
#include "kps/kps_instance.hpp"
#include "kps/kps_parser.hpp"
#include "support/fault_injection.hpp"
#include "support/kps_trees.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_context.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Allocation functions that count their blocks, so tests see the record's functions used.
std::size_t gLiveBlocks = 0;
void* countingMalloc(std::size_t n) {
    void* p = utMalloc(n);
    // The comparison adds 1 for a block that was really obtained, so a failed allocation leaves
    // the count as it was.
    gLiveBlocks += p != nullptr;
    return p;
}
void* countingRealloc(void* p, std::size_t n) {
    void* q = utRealloc(p, n);
    // Only a null p that yields a block makes a new one. Resizing keeps the number of blocks, and
    // a failed resize leaves the old block live and already counted.
    gLiveBlocks += p == nullptr && q != nullptr;
    return q;
}
void countingFree(void* p) {
    // Freeing null is allowed and must not lower the count, which is unsigned and would wrap round
    // at zero.
    gLiveBlocks -= p != nullptr;
    utFree(p);
}

// One call of the name test as the callback saw it. The name is copied, so it can be checked after
// the caller's text has gone.
struct NameCall {
    void* parser;
    std::size_t length;
    std::string name;
};
std::vector<NameCall> gNameCalls;
bool recordName(void* parser, std::size_t length, char const* name) {
    gNameCalls.push_back({parser, length, name});
    // For these tests "free" is the one name that is accepted, so both answers can be seen passing
    // through the parser.
    return std::strcmp(name, "free") == 0;
}

int gPolls = 0;
int gStopAfter = 0;
int poll(void*, std::uint32_t) {
    ++gPolls;
    // With gStopAfter at 0 parsing is never stopped. Otherwise the answer is 1 from that poll
    // onwards: with 2, the first poll returns 0 and the second asks the parser to stop.
    return gStopAfter != 0 && gPolls >= gStopAfter ? 1 : 0;
}

// A record with its own work buffer and an open instance.
struct Instance {
    char buffer[8192];
    // The instance keeps the address of this record and does not copy it, so the record and the
    // buffer must stay in place as long as the instance is open.
    ParserInfo info{};
    hParser* h = nullptr;
    // A smaller size than the real array lets a test limit what the parser may use while the bytes
    // behind that limit can still be inspected. It must not exceed the array.
    explicit Instance(std::uint32_t bufferSize = sizeof buffer) {
        info.size = sizeof(ParserInfo);
        info.allocate = &countingMalloc;
        info.reallocate = &countingRealloc;
        info.free_fcn = &countingFree;
        info.name_test = &recordName;
        info.work_buffer = buffer;
        info.work_buffer_size = bufferSize;
        info.poll = &poll;
        // The fill comes before the opening, so a byte that is no longer 'x' was written by the
        // parser.
        std::memset(buffer, 'x', sizeof buffer);
        h = kpsInitKorvaParser(&info, utGetMemoryContext(), utGetWarningManagerContext());
    }
    // The handle may be null here, after a refused opening or when a test has ended the instance
    // early.
    ~Instance() { kpsTermKorvaParser(h); }
    // A copy would end the same handle a second time, and its record would still point at the
    // first object's buffer.
    Instance(Instance const&) = delete;
    Instance& operator=(Instance const&) = delete;
};

// Runs the top-level search and returns the text of each part, or a single element starting with
// "error: ". Without a base the offsets count from the text itself.
std::vector<std::string> split(Instance& in, char const* text, char const* base = nullptr) {
    kcNonTermStrs spans{};
    char const* err =
        kpsSimFindTopLevelExprInString(in.h, text, base == nullptr ? text : base, &spans);
    std::vector<std::string> out;
    if (err != nullptr) {
        out.push_back(std::string("error: ") + err);
    } else {
        char const* from = base == nullptr ? text : base;
        for (std::int32_t i = 0; i < spans.count; ++i) {
            out.emplace_back(from + spans.starts[i], static_cast<std::size_t>(spans.lengths[i]));
        }
    }
    // The span arrays come from the record's allocator and belong to the caller, so they go back
    // through the matching function. After a failed search both are null.
    countingFree(spans.starts);
    countingFree(spans.lengths);
    return out;
}

// The open instances as tests see them: the newest one still open, closed in any order.
TEST(KpsInstance, NewestOpenInstanceFollowsOpeningAndClosing) {
    // An instance from elsewhere may already be open; the test expects to find it again at the end
    // and does not assume null.
    hParser* const before = kps::testing::newestOpenInstance();
    auto first = std::make_unique<Instance>();
    auto second = std::make_unique<Instance>();
    auto third = std::make_unique<Instance>();
    EXPECT_EQ(kps::testing::newestOpenInstance(), third->h);
    EXPECT_EQ(kps::testing::instanceInfo(third->h), &third->info);
    second.reset(); // from the middle
    EXPECT_EQ(kps::testing::newestOpenInstance(), third->h);
    // The second instance is already closed, so closing the third must lead back to the first and
    // not to the dead one between them.
    third.reset();
    EXPECT_EQ(kps::testing::newestOpenInstance(), first->h);
    EXPECT_EQ(kps::testing::instanceInfo(first->h), &first->info);
    first.reset();
    EXPECT_EQ(kps::testing::newestOpenInstance(), before);
}

TEST(KpsInstance, RecordIsCheckedBeforeOpening) {
    {
        Instance ok;
        EXPECT_NE(ok.h, nullptr);
        EXPECT_EQ(ok.buffer[0], 0); // the work buffer starts empty
        EXPECT_EQ(gLiveBlocks, 1u); // the instance itself, from the record's allocate
    }
    EXPECT_EQ(gLiveBlocks, 0u);
    // One way to make a valid record unusable. Each spoils a single member, so the refusal can be
    // traced to it.
    struct Case {
        char const* what;
        void (*spoil)(ParserInfo&);
    };
    Case const cases[] = {
        {"size 63", [](ParserInfo& i) { i.size = 63; }},
        {"no allocate", [](ParserInfo& i) { i.allocate = nullptr; }},
        {"no reallocate", [](ParserInfo& i) { i.reallocate = nullptr; }},
        {"no free", [](ParserInfo& i) { i.free_fcn = nullptr; }},
        {"no work buffer", [](ParserInfo& i) { i.work_buffer = nullptr; }},
        {"small work buffer", [](ParserInfo& i) { i.work_buffer_size = 63; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Instance in;
        // The good instance is ended before the record is spoiled and opened again, because in.h
        // is about to be overwritten and the destructor ends just one handle.
        kpsTermKorvaParser(in.h);
        c.spoil(in.info);
        in.h = kpsInitKorvaParser(&in.info, nullptr, nullptr);
        EXPECT_EQ(in.h, nullptr);
    }
    EXPECT_EQ(kpsInitKorvaParser(nullptr, nullptr, nullptr), nullptr);
    kpsTermKorvaParser(nullptr);
}

TEST(KpsInstance, GeneratesTreesWithTheRecordsAllocator) {
    Instance in;
    _K_parse_tree_T<char>* t = kpsSimGenerateParseTree(in.h, "generate_parse_tree", "s.a");
    ASSERT_NE(t, nullptr);
    // One block is the instance itself, so a higher count shows that the tree came from the
    // record's allocator too.
    EXPECT_GT(gLiveBlocks, 1u);
    EXPECT_EQ(kpsSimGetLastError(in.h), nullptr);
    // The text "s.a" gives an expression (21) that holds a field reference (82) with three
    // children. Kind 1 marks a nonterminal and kind 0 a token with its text.
    EXPECT_EQ(t->nonterminal_code(), 21u);
    _K_parse_tree_T<char>* f = t->child(0);
    EXPECT_EQ(f->kind, 1u);
    EXPECT_EQ(f->nonterminal_code(), 82u);
    ASSERT_EQ(f->child_count(), 3u);
    EXPECT_EQ(f->child(2)->kind, 0u);
    EXPECT_EQ(f->child(2)->token_code, 40u);
    EXPECT_STREQ(f->child(2)->token_text(), "a");
    EXPECT_STREQ(f->child(0)->token_text(), "s");
    // The tree does not depend on the instance: it is deleted after the instance ends.
    kpsTermKorvaParser(in.h);
    // Clearing the handle keeps the destructor from ending the instance a second time.
    in.h = nullptr;
    kpsSimDeleteParseTree(nullptr, t);
    EXPECT_EQ(gLiveBlocks, 0u);
    kpsSimDeleteParseTree(nullptr, nullptr);
}

// The instance's trees equal the narrow parser object's mode-1 trees.
TEST(KpsInstance, TreesMatchTheParserObject) {
    Instance in;
    for (char const* text :
         {"a", "s(1).b{2}", "[1 -2; 'x' \"y\"]", "@(x) x.^2 + 1", "a(:, end)'"}) {
        SCOPED_TRACE(text);
        _K_parse_tree_T<char>* t = kpsSimGenerateParseTree(in.h, nullptr, text);
        PARSER_T<char>* p = PARSER_T<char>::create(nullptr, nullptr);
        p->set_input(text, std::strlen(text), "", 1);
        // The comparison comes before p is destroyed: the object's tree is not deleted separately,
        // whereas the instance's tree is a block of its own.
        EXPECT_TRUE(pxu::testing::kpsSameTree(t, p->parse(1)));
        p->destroy(1);
        kpsSimDeleteParseTree(in.h, t);
    }
}

TEST(KpsInstance, RefusedTextLeavesMessageAndPosition) {
    Instance in;
    EXPECT_EQ(kpsSimGenerateParseTree(in.h, "generate_parse_tree", "f(1))"), nullptr);
    EXPECT_STREQ(kpsSimGetLastError(in.h),
                 "generate_parse_tree: Parse error at line 1, column 5: unexpected ')'.");
    // The position counts from zero and the column from one: the second ')' of "f(1))" is at
    // position 4 and in column 5.
    EXPECT_EQ(kpsSimGetLastErrorPosition(in.h), 4u);
    // The message lives in the work buffer itself, so a caller who wants to keep it beyond the
    // next request has to copy it.
    EXPECT_EQ(kpsSimGetLastError(in.h), in.buffer);
    // A success clears it.
    _K_parse_tree_T<char>* t = kpsSimGenerateParseTree(in.h, "generate_parse_tree", "1");
    EXPECT_EQ(kpsSimGetLastError(in.h), nullptr);
    EXPECT_EQ(kpsSimGetLastErrorPosition(in.h), 0u);
    kpsSimDeleteParseTree(in.h, t);
    // No caller: no prefix. Null text: the empty text.
    EXPECT_EQ(kpsSimGenerateParseTree(in.h, nullptr, nullptr), nullptr);
    EXPECT_STREQ(kpsSimGetLastError(in.h),
                 "Parse error at line 1, column 1: the text ends before the expression is "
                 "complete.");
    EXPECT_EQ(kpsSimGenerateParseTree(nullptr, "x", "1"), nullptr);
    EXPECT_EQ(kpsSimGetLastError(nullptr), nullptr);
}

// A long message is cut to the work buffer, never inside a UTF-8 character.
TEST(KpsInstance, MessagesAreCutToTheWorkBuffer) {
    // The parser is told of 64 bytes although the array has 8192.
    Instance in(64);
    std::string caller;
    for (int i = 0; i < 40; ++i) {
        caller += "\xc3\xa9"; // two bytes each
    }
    EXPECT_EQ(kpsSimGenerateParseTree(in.h, caller.c_str(), ")"), nullptr);
    char const* m = kpsSimGetLastError(in.h);
    ASSERT_NE(m, nullptr);
    // The caller's name alone takes 80 bytes. Of the 64 available one is needed for the
    // terminator, leaving 63, and two-byte characters fill 62 of them, which is 31 whole
    // characters.
    EXPECT_EQ(std::strlen(m), 62u); // 63 would split a character
    EXPECT_EQ(std::string(m), caller.substr(0, 62));
    EXPECT_EQ(in.buffer[63], 'x'); // nothing written past the buffer's size
}

TEST(KpsInstance, TopLevelSearch) {
    Instance in;
    struct Case {
        char const* text;
        std::vector<std::string> parts;
    };
    // Commas, semicolons and line ends separate parts unless they stand inside brackets, quotes or
    // a continued line. Comments, blanks around a part and empty statements are dropped, and one
    // parse error replaces the whole result.
    Case const cases[] = {
        {"1, [2 3]; x = 4 % c\n f(a, b)", {"1", "[2 3]", "x = 4", "f(a, b)"}},
        {"", {}},
        {"  \n;;  % nothing\n", {}},
        {"a,", {"a"}},
        {"{1, 'a;b'}, \"c,d\"", {"{1, 'a;b'}", "\"c,d\""}},
        {"[a, b] = f(1, ...\n 2); c", {"[a, b] = f(1, ...\n 2)", "c"}},
        {"%{\n1, 2\n%}\n3", {"3"}},
        {"1 +",
         {"error: Parse error at line 1, column 4: the text ends before the expression "
          "is complete."}},
        {"a\n b c", {"error: Parse error at line 2, column 4: unexpected 'c'."}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(split(in, c.text), c.parts);
    }
    // The span arrays have been returned and the failed searches left none behind, so the instance
    // is the one block still live.
    EXPECT_EQ(gLiveBlocks, 1u);
}

// The narrow search gives exactly the spans of the statements of the wide mode-3 tree.
TEST(KpsInstance, TopLevelSearchAgreesWithWideTree) {
    Instance in;
    for (char const* text : {"1, [2 3]; x = 4 % c\n f(a, b)", "a", "", "[~, i] = max(v), y",
                             "x = @(a) a + 1; s.f(2) = 3\n\n z'"}) {
        SCOPED_TRACE(text);
        // The texts are plain ASCII, so one wide character stands for one byte and positions in
        // the wide tree can be used on the narrow text.
        std::wstring const wide = pxu::testing::kpsWiden(text);
        PARSER_T<wchar_t>* p = PARSER_T<wchar_t>::create(nullptr, nullptr);
        p->set_input(wide.data(), wide.size(), L"", 1);
        _K_parse_tree_T<wchar_t>* root = p->parse(3);
        ASSERT_NE(root, nullptr);
        std::vector<std::string> fromTree;
        _K_parse_tree_T<wchar_t>* list = root->child(0);
        // The statements sit two levels below the list: each child is a group and the group's
        // children are the statements.
        for (std::uint32_t g = 0; g < list->child_count(); ++g) {
            for (std::uint32_t i = 0; i < list->child(g)->child_count(); ++i) {
                std::uint32_t s = 0, e = 0;
                // The span runs from s up to but not including e, so its length is e - s.
                PARSER_T<wchar_t>::tree_span(list->child(g)->child(i), s, e);
                fromTree.push_back(std::string(text).substr(s, e - s));
            }
        }
        p->destroy(1);
        EXPECT_EQ(split(in, text), fromTree);
    }
}

// Offsets count from the base text when the text lies inside it.
TEST(KpsInstance, OffsetsCountFromTheBase) {
    Instance in;
    std::string const whole = "prefix\nx, y";
    // "prefix" and the line end take 7 bytes, so "x" is at offset 7 and "y" at 10 when counted
    // from the start of the whole text.
    char const* text = whole.c_str() + 7;
    kcNonTermStrs spans{};
    ASSERT_EQ(kpsSimFindTopLevelExprInString(in.h, text, whole.c_str(), &spans), nullptr);
    ASSERT_EQ(spans.count, 2);
    EXPECT_EQ(spans.starts[0], 7);
    EXPECT_EQ(spans.starts[1], 10);
    EXPECT_EQ(spans.lengths[1], 1);
    countingFree(spans.starts);
    countingFree(spans.lengths);
    // Error lines and columns count from the base too.
    std::string const bad = "p\nq; x )";
    EXPECT_STREQ(kpsSimFindTopLevelExprInString(in.h, bad.c_str() + 2, bad.c_str(), &spans),
                 "Parse error at line 2, column 6: unexpected ')'.");
    EXPECT_EQ(kpsSimGetLastErrorPosition(in.h), 7u);
    // A base that the text does not lie in (behind it, or cut by a null) is ignored.
    std::string const cut("ab\0cd, e", 8);
    spans = kcNonTermStrs{};
    // The base text ends at its null, at byte 2, and the searched text begins at byte 3. The base
    // is therefore ignored and the first part starts at 0.
    ASSERT_EQ(kpsSimFindTopLevelExprInString(in.h, cut.c_str() + 3, cut.c_str(), &spans), nullptr);
    ASSERT_EQ(spans.count, 2);
    EXPECT_EQ(spans.starts[0], 0);
    countingFree(spans.starts);
    countingFree(spans.lengths);
    spans = kcNonTermStrs{};
    // Here the base begins behind the text. The search covers all of whole and finds "prefix", "x"
    // and "y".
    ASSERT_EQ(kpsSimFindTopLevelExprInString(in.h, whole.c_str(), text, &spans), nullptr);
    ASSERT_EQ(spans.count, 3);
    EXPECT_EQ(spans.starts[1], 7); // "x" counted from whole itself
    countingFree(spans.starts);
    countingFree(spans.lengths);
}

TEST(KpsInstance, FailedSearchLeavesSpansAlone) {
    Instance in;
    kcNonTermStrs spans{};
    char const* err = kpsSimFindTopLevelExprInString(in.h, "a, (b", "a, (b", &spans);
    EXPECT_EQ(err, in.buffer);
    // The record still has its initial zeros and nulls, so a caller may free the arrays without
    // first asking whether the search failed.
    EXPECT_EQ(spans.count, 0);
    EXPECT_EQ(spans.starts, nullptr);
    EXPECT_EQ(spans.lengths, nullptr);
    EXPECT_EQ(gLiveBlocks, 1u);
    // Without a span record the text is only checked.
    EXPECT_EQ(kpsSimFindTopLevelExprInString(in.h, "a, b", "a, b", nullptr), nullptr);
    EXPECT_NE(kpsSimFindTopLevelExprInString(in.h, "a b", "a b", nullptr), nullptr);
    // Without an instance there is no work buffer to write to, yet the caller still gets a message
    // and not a null, which would mean success.
    EXPECT_STREQ(kpsSimFindTopLevelExprInString(nullptr, "a", "a", &spans), "No parser instance.");
}

TEST(KpsInstance, PollAndNameTestCallbacks) {
    Instance in;
    std::string text;
    // Each "1," is two tokens of one character, so the text has 10000 tokens and a token's number
    // is also its offset.
    for (int i = 0; i < 5000; ++i) {
        text += "1,";
    }
    gPolls = 0;
    gStopAfter = 0;
    EXPECT_EQ(split(in, text.c_str()).size(), 5000u);
    EXPECT_EQ(gPolls, 3); // tokens 0, 4096 and 8192
    gPolls = 0;
    // The second poll happens at token 4096, which is at offset 4096 and therefore in column 4097.
    gStopAfter = 2;
    EXPECT_EQ(split(in, text.c_str()),
              std::vector<std::string>{"error: Parsing was interrupted at line 1, column 4097."});
    // The limit is global and would interrupt later parses that use the same callback.
    gStopAfter = 0;

    gNameCalls.clear();
    EXPECT_TRUE(kpsNameTest(in.h, "free"));
    EXPECT_FALSE(kpsNameTest(in.h, "sin"));
    ASSERT_EQ(gNameCalls.size(), 2u);
    EXPECT_EQ(gNameCalls[0].parser, static_cast<void*>(in.h));
    // The length leaves out the terminator: 4 for "free".
    EXPECT_EQ(gNameCalls[0].length, 4u);
    EXPECT_EQ(gNameCalls[1].name, "sin");
    EXPECT_FALSE(kpsNameTest(in.h, nullptr));
    EXPECT_FALSE(kpsNameTest(nullptr, "x"));
    // The callback is looked up in the record at each call, so taking it away after opening has an
    // effect. Without it even "free", accepted above, is answered with false.
    in.info.name_test = nullptr;
    EXPECT_FALSE(kpsNameTest(in.h, "free"));
}

TEST(KpsInstance, NonTerminalNames) {
    EXPECT_STREQ(kps_K_non_terminal_name(82), "field_reference");
    EXPECT_STREQ(kps_K_non_terminal_name(84), "index_expression");
    EXPECT_STREQ(kps_K_non_terminal_name(21), "expression");
    EXPECT_STREQ(kps_K_non_terminal_name(19), "top_level_input");
    EXPECT_STREQ(kps_K_non_terminal_name(17), "top_level_list");
    // A code without a name gives an empty string and not null, so the result can be printed
    // without a test.
    EXPECT_STREQ(kps_K_non_terminal_name(0), "");
    EXPECT_STREQ(kps_K_non_terminal_name(25), "");
    EXPECT_STREQ(kps_K_non_terminal_name(0xffffffffu), "");
}

// Every allocation of a tree request or a search may fail: the call then reports out of
// memory, returns nothing, and leaves nothing allocated.
TEST(KpsInstance, AllocationFailures) {
    std::string text = "x = [1 -2; a' 'q'], s.f{3}(end) = @(v) v.^2 + 1; ";
    // The text starts with two statements and is doubled six times, giving 2 * 64 = 128, the count
    // expected below.
    for (int i = 0; i < 6; ++i) {
        text += text;
    }
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        Instance in;
        // Opening allocates as well, so it may be the step that fails. Nothing else can be tried
        // then, and the destructor gets the null handle.
        if (in.h == nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            return;
        }
        _K_parse_tree_T<char>* t = kpsSimGenerateParseTree(in.h, "g", "[1 -2; a' 'q']{1}");
        // The failure may hit the tree request or the search, so each result is checked by itself
        // and the search runs even if there is no tree.
        if (t == nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_STREQ(kpsSimGetLastError(in.h),
                         "g: Out of memory. Type \"help memory\" for your options.");
        }
        kpsSimDeleteParseTree(in.h, t);
        kcNonTermStrs spans{};
        char const* err = kpsSimFindTopLevelExprInString(in.h, text.c_str(), text.c_str(), &spans);
        if (err != nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_STREQ(err, "Out of memory. Type \"help memory\" for your options.");
            EXPECT_EQ(spans.starts, nullptr);
        } else {
            EXPECT_EQ(spans.count, 128);
        }
        countingFree(spans.starts);
        countingFree(spans.lengths);
    });
    // The bound makes sure that failures were really injected at more than ten points and that the
    // checks above were not passed idly.
    EXPECT_GT(runs, 10u);
}

} // namespace
