// Parser objects: the places of their virtual operations, input, errors, the comment
// callback, life cycle, and allocation failures.
#include "kps/kps_parser.hpp"
#include "support/fault_injection.hpp"
#include "support/kps_trees.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_context.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using WParser = PARSER_T<wchar_t>;
using WTree = _K_parse_tree_T<wchar_t>;

// The address of the operation at a place (from 1) of the object's virtual table.
void* place(WParser* p, int n) {
    void** table = *reinterpret_cast<void***>(p);
    return table[n - 1];
}

// The place a pointer to a virtual member names (the platform's representation: one more
// than the byte offset into the table).
template <class M> std::ptrdiff_t placeOf(M member) {
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep{};
    static_assert(sizeof(member) == sizeof(rep));
    std::memcpy(&rep, &member, sizeof rep);
    return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*)) + 1;
}

TEST(KpsParserObject, OperationsKeepTheirPlaces) {
    EXPECT_EQ(placeOf(&WParser::destroy), 1);
    EXPECT_EQ(placeOf(&WParser::parse), 2);
    EXPECT_EQ(placeOf(&WParser::tree), 3);
    EXPECT_EQ(placeOf(&WParser::clear), 4);
    EXPECT_EQ(placeOf(&WParser::error_line), 5);
    EXPECT_EQ(placeOf(&WParser::error_column), 6);
    EXPECT_EQ(placeOf(&WParser::set_input), 7);
    EXPECT_EQ(placeOf(&WParser::input_length), 8);
    EXPECT_EQ(placeOf(&WParser::error_position), 9);
    EXPECT_EQ(placeOf(&WParser::error_message), 10);
}

// A caller that knows only the places: input through 7, parse through 2, error through 9 and
// 10, end through 1.
TEST(KpsParserObject, CalledByPlace) {
    WParser* p = WParser::create(utGetMemoryContext(), utGetWarningContext());
    ASSERT_NE(p, nullptr);
    using SetInput = void (*)(WParser*, wchar_t const*, std::size_t, std::wstring const&, int);
    using Parse = WTree* (*)(WParser*, int);
    using Position = std::uint32_t (*)(WParser*);
    using Message = void (*)(WParser*, std::wstring&, char*, std::size_t);
    using Destroy = void (*)(WParser*, unsigned int);
    std::wstring const text = L"a, b; (c";
    std::wstring const empty;
    reinterpret_cast<SetInput>(place(p, 7))(p, text.data(), text.size(), empty, 1);
    EXPECT_EQ(reinterpret_cast<Parse>(place(p, 2))(p, 3), nullptr);
    EXPECT_EQ(reinterpret_cast<Position>(place(p, 9))(p), 8u);
    std::wstring message;
    char id[2048];
    reinterpret_cast<Message>(place(p, 10))(p, message, id, sizeof id);
    EXPECT_STREQ(id, "korva:parser:IncompleteExpression");
    EXPECT_EQ(message,
              L"Parse error at line 1, column 9: the text ends before the expression is complete.");
    std::wstring const good = L"a, b; c";
    reinterpret_cast<SetInput>(place(p, 7))(p, good.data(), good.size(), empty, 1);
    WTree* t = reinterpret_cast<Parse>(place(p, 2))(p, 3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->nonterminal_code(), 19u);
    EXPECT_EQ(p->tree(), t);
    reinterpret_cast<Destroy>(place(p, 1))(p, 1);
}

struct Comments {
    std::wstring const* text;
    std::vector<std::wstring> found;
    std::vector<std::uint16_t> codes;
};

void onComment(void* user, wchar_t const* token, std::uint32_t count, std::uint16_t code,
               std::uint32_t position) {
    auto* c = static_cast<Comments*>(user);
    EXPECT_EQ(token, c->text->data() + position);
    c->found.push_back(c->text->substr(position, count));
    c->codes.push_back(code);
}

TEST(KpsParserObject, CommentCallbackSeesCommentsInOrder) {
    std::wstring const text = L"a % one\n%{\nblock\n%}\nb ... two\n+ c, 'x%y' % three";
    Comments c{&text, {}, {}};
    WParser* p = WParser::create(nullptr, nullptr);
    p->lexer().set_comment_fcn(&onComment, &c);
    p->set_input(text.data(), text.size(), L"", 1);
    ASSERT_NE(p->parse(3), nullptr);
    EXPECT_EQ(c.found,
              (std::vector<std::wstring>{L"% one", L"%{\nblock\n%}", L"... two", L"% three"}));
    EXPECT_EQ(c.codes, (std::vector<std::uint16_t>{72, 72, 73, 72}));
    // Comments before a fault are reported; the parse stops there.
    c.found.clear();
    c.codes.clear();
    std::wstring const bad = L"a % one\n) % two";
    c.text = &bad;
    p->set_input(bad.data(), bad.size(), L"", 1);
    EXPECT_EQ(p->parse(3), nullptr);
    EXPECT_EQ(c.found, std::vector<std::wstring>{L"% one"});
    p->destroy(1);
}

TEST(KpsParserObject, SourceNameAndFirstLineInMessages) {
    WParser* p = WParser::create(nullptr, nullptr);
    std::wstring const text = L"x = 1\ny = )";
    p->set_input(text.data(), text.size(), L"block \u00e9", 10);
    EXPECT_EQ(p->parse(3), nullptr);
    EXPECT_EQ(p->error_position(), 10u);
    EXPECT_EQ(p->error_line(), 11u);
    EXPECT_EQ(p->error_column(), 5u);
    std::wstring message;
    char id[16];
    p->error_message(message, id, sizeof id);
    EXPECT_EQ(message, L"block \u00e9: Parse error at line 11, column 5: unexpected ')'.");
    EXPECT_STREQ(id, "korva:parser:Un"); // cut to the buffer
    p->error_message(message, nullptr, 0);
    EXPECT_FALSE(message.empty());
    // clear() drops the error; a good parse has none either.
    p->clear();
    p->error_message(message, id, sizeof id);
    EXPECT_EQ(message, L"");
    EXPECT_STREQ(id, "");
    EXPECT_EQ(p->error_line(), 0u);
    p->destroy(1);
}

TEST(KpsParserObject, InputAndTreeLifetime) {
    WParser* p = WParser::create(nullptr, nullptr);
    // No input: the empty text.
    WTree* t = p->parse(3);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->child(0)->child_count(), 0u);
    // The input ends at its first null.
    std::wstring const text(L"a\0b", 3);
    p->set_input(text.data(), text.size(), L"", 1);
    EXPECT_EQ(p->tree(), nullptr); // new input drops the old tree
    EXPECT_EQ(p->input_length(), 1u);
    t = p->parse(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->end, 1u);
    // Parsing again gives an equal tree; the trees of the texts outlive the texts.
    WTree* again = p->parse(1);
    EXPECT_EQ(pxu::testing::kpsRender(again), "expression(a)");
    std::uint32_t s = 7, e = 7;
    WParser::tree_span(nullptr, s, e);
    EXPECT_EQ(s, 0u);
    EXPECT_EQ(e, 0u);
    WParser::tree_span(again, s, e);
    EXPECT_EQ(e, 1u);
    EXPECT_EQ(p->memory_context(), nullptr);
    p->destroy(1);
    // destroy(0) leaves the memory to its owner.
    std::size_t const live = ut::fault::liveAllocations();
    WParser* q = WParser::create(utGetMemoryContext(), utGetWarningContext());
    EXPECT_EQ(q->memory_context(), utGetMemoryContext());
    EXPECT_EQ(q->warning_context(), utGetWarningContext());
    std::wstring const x = L"[1 2]";
    q->set_input(x.data(), x.size(), L"name", 1);
    ASSERT_NE(q->parse(1), nullptr);
    q->destroy(0);
    EXPECT_EQ(ut::fault::liveAllocations(), live + 1);
    utFree(q);
    EXPECT_EQ(ut::fault::liveAllocations(), live);
}

// Creating, parsing and reporting may meet an allocation failure at any point: create gives
// null, or parse gives no tree and the out-of-memory message; nothing is left behind.
TEST(KpsParserObject, AllocationFailures) {
    std::wstring text = L"x = [1 -2; a' 'q'], s.f{3}(end) = @(v) v.^2 + 1 % c\n";
    for (int i = 0; i < 5; ++i) {
        text += text;
    }
    std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
        WParser* p = WParser::create(utGetMemoryContext(), utGetWarningContext());
        if (p == nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            return;
        }
        p->set_input(text.data(), text.size(), L"source", 1);
        WTree* t = p->parse(3);
        if (t == nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            std::wstring message;
            char id[2048];
            p->error_message(message, id, sizeof id);
            EXPECT_STREQ(id, "korva:services:OutOfMemory");
            // The source name is lost when its own copy was the allocation that failed.
            std::wstring const oom = L"Out of memory. Type \"help memory\" for your options.";
            EXPECT_TRUE(message == L"source: " + oom || message == oom);
        } else {
            EXPECT_EQ(t->child(0)->child_count(), 32u);
        }
        p->destroy(1);
    });
    EXPECT_GT(runs, 10u);
}

} // namespace
