// The expression parser bridge: the shared instance and its record, parse trees, symbol names
// and the top-level search, with allocation failures.
#include "px_utility/core_util/expr_parser.hpp"

#include "support/fault_injection.hpp"
#include "support/kps_trees.hpp"

#include "kd/kd_dispatcher.hpp"
#include "kps/kps_instance.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/diagnostic_exception.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Node = _K_parse_tree_T<char>;

// Reads a field of the record by its byte offset, as the host sees it.
template <class T> T fieldAt(ParserInfo const& info, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<unsigned char const*>(&info) + offset, sizeof value);
    return value;
}

template <class F> std::uintptr_t addressOf(F* f) {
    return reinterpret_cast<std::uintptr_t>(f);
}

// Starts a test with no instance open, whatever ran before in this process.
void closeInstance() {
    pxuTerminateKorvaExprParser();
    ASSERT_EQ(kps::testing::newestOpenInstance(), nullptr);
}

TEST(ExprParserInstance, FirstUseOpensItAndLaterUsesReuseIt) {
    closeInstance();
    Node* tree = generate_parse_tree("a + 1");
    ASSERT_NE(tree, nullptr);
    hParser* const opened = kps::testing::newestOpenInstance();
    EXPECT_NE(opened, nullptr);
    delete_parse_tree(tree);

    std::size_t const live = ut::fault::liveAllocations();
    tree = generate_parse_tree("b");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(kps::testing::newestOpenInstance(), opened);
    delete_parse_tree(tree);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
}

TEST(ExprParserInstance, EveryOperationOpensTheClosedInstance) {
    struct Case {
        char const* name;
        void (*use)();
    };
    Case const cases[] = {
        {"generate_parse_tree", [] { delete_parse_tree(generate_parse_tree("x")); }},
        {"delete_parse_tree", [] { delete_parse_tree(nullptr); }},
        {"pxuFindTopLevelExprInString",
         [] {
             kcNonTermStrs spans{};
             EXPECT_EQ(pxuFindTopLevelExprInString("a, b", "a, b", &spans), nullptr);
             EXPECT_EQ(spans.count, 2);
             utFree(spans.starts);
             utFree(spans.lengths);
         }},
        {"pxuInitKorvaExprParser", [] { EXPECT_EQ(pxuInitKorvaExprParser(), nullptr); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        closeInstance();
        c.use();
        EXPECT_NE(kps::testing::newestOpenInstance(), nullptr);
    }
}

TEST(ExprParserInstance, TerminateTwiceOpensAndClosesAgain) {
    pxuTerminateKorvaExprParser();
    EXPECT_EQ(kps::testing::newestOpenInstance(), nullptr);
    std::size_t const live = ut::fault::liveAllocations();
    std::size_t const requests = ut::fault::totalAllocations();
    pxuTerminateKorvaExprParser();
    EXPECT_EQ(kps::testing::newestOpenInstance(), nullptr);
    // The second call opened an instance (one host block) and released it again.
    EXPECT_GT(ut::fault::totalAllocations(), requests);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
}

TEST(ExprParserInstance, OpeningOverAnOpenInstanceEndsTheOldOne) {
    ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    Node* const kept = generate_parse_tree("s.a");
    ASSERT_NE(kept, nullptr);
    std::size_t const live = ut::fault::liveAllocations();
    ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    EXPECT_EQ(ut::fault::liveAllocations(), live) << "the first instance leaked";
    // A tree made by the old instance stays valid and is deleted through the new one.
    EXPECT_EQ(pxu::testing::kpsRender(kept), "expression(field_reference(s . a))");
    delete_parse_tree(kept);
}

TEST(ExprParserInstance, InformationRecordAsTheHostReadsIt) {
    closeInstance();
    ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    ParserInfo const& info = *kps::testing::instanceInfo(kps::testing::newestOpenInstance());
    EXPECT_EQ(fieldAt<std::uint64_t>(info, 0), 64u);
    EXPECT_EQ(fieldAt<std::uintptr_t>(info, 8), addressOf(&utMalloc));
    EXPECT_EQ(fieldAt<std::uintptr_t>(info, 16), addressOf(&utRealloc));
    EXPECT_EQ(fieldAt<std::uintptr_t>(info, 24), addressOf(&utFree));
    EXPECT_NE(fieldAt<std::uintptr_t>(info, 32), 0u);
    EXPECT_NE(fieldAt<std::uintptr_t>(info, 40), 0u);
    EXPECT_EQ(fieldAt<std::uint32_t>(info, 48), 8192u);
    EXPECT_EQ(fieldAt<std::uint32_t>(info, 52), 0u);
    EXPECT_NE(fieldAt<std::uintptr_t>(info, 56), 0u);

    // The whole work buffer is the library's to lend (a short one fails under ASan here).
    char* const buffer = info.work_buffer;
    char const saved = buffer[8191];
    buffer[8191] = 'x';
    EXPECT_EQ(buffer[8191], 'x');
    buffer[8191] = saved;

    // The poll callback uses none of its arguments and never interrupts.
    for (std::uint32_t position : {0u, 1u, 4096u, 0xffffffffu}) {
        SCOPED_TRACE(position);
        EXPECT_EQ(info.poll(nullptr, position), 0);
        EXPECT_EQ(info.poll(reinterpret_cast<void*>(&position), position), 0);
    }
    // The record stays in place while the instance is open; reopening rewrites it in place.
    ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    EXPECT_EQ(kps::testing::instanceInfo(kps::testing::newestOpenInstance()), &info);
    EXPECT_EQ(info.work_buffer, buffer);
}

TEST(ExprParserInstance, NameTestAnswersWhetherKorvaKnowsNoSuchFunction) {
    ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    ParserInfo const& info = *kps::testing::instanceInfo(kps::testing::newestOpenInstance());
    struct Case {
        char const* name;
        bool free;
    };
    Case const cases[] = {
        {"which", false}, // a built-in function
        {"input", false}, // another one
        {"Which", true},  // names are case-sensitive
        {"no_such_function_anywhere", true},
        {"", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the third argument is read: the others may be anything.
        EXPECT_EQ(info.name_test(nullptr, 9999, c.name), c.free);
        EXPECT_EQ(kpsNameTest(kps::testing::newestOpenInstance(), c.name), c.free);
    }
    {
        kd::ScopedFunction const f("pxu_test_name_probe",
                                   [](int, vxArray**, int, vxArray const* const*) {});
        EXPECT_FALSE(info.name_test(nullptr, 0, "pxu_test_name_probe"));
    }
    EXPECT_TRUE(info.name_test(nullptr, 0, "pxu_test_name_probe"));
}

TEST(ExprParserInstance, RefusedOpeningIsOutOfMemory) {
    closeInstance();
    std::size_t const fired = pxu::testing::forEachAllocationFailure([] {
        pxsvDiagnosticImpl* const d = pxuInitKorvaExprParser();
        if (ut::fault::fired()) {
            EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
            EXPECT_EQ(kps::testing::newestOpenInstance(), nullptr);
        } else {
            EXPECT_EQ(d, nullptr);
            EXPECT_NE(kps::testing::newestOpenInstance(), nullptr);
        }
        pxsvDiscardDiagnostic(d);
        pxuTerminateKorvaExprParser();
    });
    EXPECT_GT(fired, 0u);
}

TEST(ExprParserInstance, LazyOpeningThrowsTheRefusal) {
    // "a; b" needs span arrays; "a +" is refused, so its report needs memory.
    for (char const* text : {"a; b", "a +"}) {
        SCOPED_TRACE(text);
        closeInstance();
        // Which failures the runs met: the opening, the search or the report, the report's own.
        bool seen[3] = {false, false, false};
        bool const refused = text[2] == '+';
        std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
            kcNonTermStrs spans{};
            std::string thrown;
            pxsvDiagnosticImpl* d = nullptr;
            try {
                d = pxu::testing::withCxxFailures(
                    [&] { return pxuFindTopLevelExprInString(text, text, &spans); });
            } catch (pxsv::DiagnosticException const& e) {
                thrown = e.GetID();
            }
            if (!thrown.empty()) {
                // Only the opening itself fails this way.
                EXPECT_EQ(thrown, "korva:services:OutOfMemory");
                EXPECT_EQ(kps::testing::newestOpenInstance(), nullptr);
                seen[0] = true;
            } else if (ut::fault::fired() || refused) {
                // Never taken for success: the search's report, or out of memory when even
                // the report could not be made.
                ASSERT_NE(d, nullptr);
                bool const report =
                    pxsvGetDiagnosticItemId(d, 0) == "px_utility:general:ErrorInParser";
                EXPECT_TRUE(report || pxsvIsOutOfMemoryDiagnostic(d));
                if (ut::fault::fired()) {
                    seen[report ? 1 : 2] = true;
                }
            } else {
                EXPECT_EQ(d, nullptr);
                EXPECT_EQ(spans.count, 2);
            }
            pxsvDiscardDiagnostic(d);
            utFree(spans.starts);
            utFree(spans.lengths);
            pxuTerminateKorvaExprParser();
        });
        EXPECT_GT(fired, 0u);
        EXPECT_TRUE(seen[0]);
        // A failing search is reported as such; a failing report falls back to out of memory.
        EXPECT_TRUE(refused ? seen[2] : seen[1]);
    }
}

TEST(ExprParserTrees, GenerateParseTreeNeverThrows) {
    closeInstance();
    std::size_t const fired = pxu::testing::forEachAllocationFailure([] {
        Node* tree = nullptr;
        EXPECT_NO_THROW(tree = generate_parse_tree("s(1).a + [1 2; 3 4]"));
        if (!ut::fault::fired()) {
            ASSERT_NE(tree, nullptr);
        }
        if (tree != nullptr) {
            EXPECT_EQ(pxu::testing::kpsCheckTree(tree, "s(1).a + [1 2; 3 4]", 19), "");
            delete_parse_tree(tree);
        }
        pxuTerminateKorvaExprParser();
    });
    EXPECT_GT(fired, 0u);
}

TEST(ExprParserTrees, TreesOfAcceptedAndRefusedTexts) {
    struct Case {
        char const* text;
        char const* tree; // rendered; "<null>" for a refused text
    };
    Case const cases[] = {
        {"a", "expression(a)"},
        {"s.a.b", "expression(field_reference(field_reference(s . a) . b))"},
        {"s(1).b", "expression(field_reference(index_expression(s ( 1 )) . b))"},
        {"a + 1", "expression(additive_expression(a + 1))"},
        {"\n x \n", "expression(x)"},
        {"a +", "<null>"},
        {"a = 1", "<null>"}, // one expression: no assignment
        {"a; b", "<null>"},
        {"", "<null>"},
        {"'open", "<null>"},
        {"x\xc3\xa9", "<null>"}, // non-ASCII outside literals
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Node* tree = nullptr;
        ASSERT_NO_THROW(tree = generate_parse_tree(c.text));
        EXPECT_EQ(pxu::testing::kpsRender(tree), c.tree);
        if (tree != nullptr) {
            EXPECT_EQ(pxu::testing::kpsCheckTree(tree, c.text,
                                                 static_cast<std::uint32_t>(std::strlen(c.text))),
                      "");
        }
        delete_parse_tree(tree);
    }
    EXPECT_EQ(generate_parse_tree(nullptr), nullptr); // the empty text is no expression
}

TEST(ExprParserTrees, FlattenedNodeStepsIntoTheExpressionWrapperOnly) {
    Node* const tree = generate_parse_tree("a * b");
    ASSERT_NE(tree, nullptr);
    Node const* const inner = gmst_FlattenedNode(tree);
    EXPECT_EQ(inner, tree->child(0));
    EXPECT_EQ(inner->nonterminal_code(), 8u); // multiplicative_expression
    EXPECT_EQ(gmst_FlattenedNode(inner), inner);
    EXPECT_EQ(gmst_FlattenedNode(inner->child(0)), inner->child(0)); // a token
    delete_parse_tree(tree);

    // Hand-made nodes: every kind other than 0 counts as a non-terminal here; a token is
    // never stepped into, whatever its other words hold.
    Node children[1] = {};
    struct Case {
        std::uint32_t kind;
        std::uint32_t code;
        bool steps;
    };
    Case const cases[] = {{1, 21, true},  {2, 21, true},  {0, 21, false},
                          {1, 82, false}, {1, 20, false}, {1, 0, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        Node node{};
        node.kind = c.kind;
        node.u.nt.code = c.code; // in a token these are the text pointer's bytes
        if (c.kind != 0) {
            node.u.nt.child_count = 1;
            node.v.first_child = children;
        }
        EXPECT_EQ(gmst_FlattenedNode(&node), c.steps ? &children[0] : &node);
    }
}

TEST(ExprParserNames, NonTerminalNames) {
    struct Case {
        unsigned int code;
        char const* name;
    };
    Case const cases[] = {{21, "expression"},
                          {82, "field_reference"},
                          {84, "index_expression"},
                          {17, "top_level_list"},
                          {19, "top_level_input"},
                          {0, ""},
                          {25, ""},
                          {0xffffffffu, ""}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(pxuKParserNonTerminalName(c.code), c.name);
    }
}

TEST(ExprParserNames, TerminalNamesLoseOneTrailingLineFeed) {
    struct Case {
        unsigned int code;
        char const* name;
    };
    Case const cases[] = {
        {5, "=="},
        {17, "\\"},
        {33, "."},
        {38, ""}, // the line end's literal is one line feed
        {0, ""},  // an empty literal stays empty
        {40, "identifier"},
        {72, "%"},
        {73, "..."},
        {99, "invalid token"},
        {1000, ""},        // no such token
        {65536 + 5, "=="}, // the code is taken as a 16-bit number
        {65536 * 3 + 38, ""},
    };
    char const* const buffer = pxuKParserTerminalName(5);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.code);
        char const* const name = pxuKParserTerminalName(c.code);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(name, buffer); // one buffer, overwritten by each call
    }
    // Every 16-bit code: the literal itself, except for one trailing line feed.
    for (unsigned int code = 0; code <= 0xffffu; ++code) {
        std::string literal = LEXER_T<char>::tokenStringLiteral(static_cast<std::uint16_t>(code));
        if (!literal.empty() && literal.back() == '\n') {
            literal.pop_back();
        }
        ASSERT_EQ(pxuKParserTerminalName(code), literal) << code;
    }
}

TEST(ExprParserSearch, SpansOfTopLevelExpressions) {
    struct Case {
        char const* text;
        std::vector<std::int32_t> starts;
        std::vector<std::int32_t> lengths;
    };
    Case const cases[] = {
        {"", {}, {}},
        {"a", {0}, {1}},
        {" a , bb ; c\nd", {1, 5, 10, 12}, {1, 2, 1, 1}},
        {"x = [1, 2]; 'a;b'", {0, 12}, {10, 5}},
        {"% only a comment", {}, {}},
        {"'\xc3\xa9', b", {0, 6}, {4, 1}}, // offsets in bytes
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        kcNonTermStrs spans{};
        pxsvDiagnosticImpl* const d = pxuFindTopLevelExprInString(c.text, c.text, &spans);
        EXPECT_EQ(d, nullptr) << pxsvDiagnosticToString(d);
        pxsvDiscardDiagnostic(d);
        ASSERT_EQ(spans.count, static_cast<std::int32_t>(c.starts.size()));
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            EXPECT_EQ(spans.starts[i], c.starts[i]) << i;
            EXPECT_EQ(spans.lengths[i], c.lengths[i]) << i;
        }
        utFree(spans.starts);
        utFree(spans.lengths);
    }
}

TEST(ExprParserSearch, RefusedTextIsErrorInParserWithTheText) {
    struct Case {
        char const* text;
        char const* message;
    };
    Case const cases[] = {
        {"a +", "The expression parser could not read \"a +\"."},
        {"f(1, 2", "The expression parser could not read \"f(1, 2\"."},
        {"'\xc3\xa9' +", "The expression parser could not read \"'\xc3\xa9' +\"."},
        {"a\n)", "The expression parser could not read \"a\n)\"."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        kcNonTermStrs spans{};
        pxsvDiagnosticImpl* const d = pxuFindTopLevelExprInString(c.text, c.text, &spans);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(pxsvGetNumItemsInDiagnostic(d), 1);
        EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "px_utility:general:ErrorInParser");
        EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0), c.message);
        pxsvDiscardDiagnostic(d);
        utFree(spans.starts);
        utFree(spans.lengths);
    }
}

} // namespace
