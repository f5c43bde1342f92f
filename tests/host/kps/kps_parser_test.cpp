// Parse trees of the kps grammar: node codes per construct, element splitting in brackets,
// error positions, nesting limits, long texts, and narrow/wide agreement.
#include "kps_test_helpers.hpp"

#include "kps/kps_parser.hpp"
#include "support/kps_trees.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <pthread.h>
#include <string>
#include <vector>

using kpstest::expressionShape;
using kpstest::Outcome;
using kpstest::parseNarrow;
using kpstest::parseWide;

namespace {

// Short kps texts are parsed here and the rendered trees, node records, source spans and errors
// are compared with literal tables. Mode 1 takes one expression and mode 3 a list of statements;
// other modes serve just to provoke an error. Table tests mostly go through parseNarrow or
// expressionShape, which set up a parser, parse once and return plain strings. Tests that walk
// nodes themselves keep a ParserHandle alive while they read the tree, and call set_input before
// each parse. The later tests stress nesting depth, stack use and size, then hold the narrow and
// wide parsers against each other.
struct ShapeCase {
    char const* text;
    // The tree as kpsRender writes it with shortName's names, so operators and brackets show up as
    // token children between the operands.
    char const* shape;
};

// Nesting in the expected text is what pins precedence and associativity: the tighter operator
// sits deeper, and a left-associative chain leans left. "-a^b" must give unary(- pow(a ^ b)),
// while "-a*b" gives mul(unary(- a) * b), so prefix minus binds between power and multiplication.
TEST(KpsParser, ExpressionShapes) {
    // A name stands for a whole precedence level, not one operator: "1-2-3" renders as add(add(1 -
    // 2) - 3), and the token between the operands tells plus from minus. Parentheses keep a node
    // of their own, so "(a)" differs from "a".
    ShapeCase const cases[] = {
        {"a", "a"},
        {"1+2*3", "add(1 + mul(2 * 3))"},
        {"1-2-3", "add(add(1 - 2) - 3)"},
        {"a||b&&c|d&e==f", "oror(a || andand(b && or(c | and(d & cmp(e == f)))))"},
        {"a||b||c", "oror(oror(a || b) || c)"},
        {"a<b", "cmp(a < b)"},
        {"a<=b", "cmp(a <= b)"},
        {"a>b", "cmp(a > b)"},
        {"a>=b", "cmp(a >= b)"},
        {"a~=b", "cmp(a ~= b)"},
        {"a!=b", "cmp(a != b)"},
        {"a==b==c", "cmp(cmp(a == b) == c)"},
        {"1:2", "range(1 : 2)"},
        {"1:2:3", "range(1 : 2 : 3)"},
        {"1:2:3:4", "range(range(1 : 2 : 3) : 4)"},
        {"a+1:b-1", "range(add(a + 1) : add(b - 1))"},
        {"a:b==c", "cmp(range(a : b) == c)"},
        {"-a^b", "unary(- pow(a ^ b))"},
        {"-a*b", "mul(unary(- a) * b)"},
        {"a^-b", "pow(a ^ unary(- b))"},
        {"a^b^c", "pow(pow(a ^ b) ^ c)"},
        {"a.^-~b", "pow(a .^ unary(- unary(~ b)))"},
        {"a^b'", "pow(a ^ tr(b '))"},
        {"a'^2", "pow(tr(a ') ^ 2)"},
        {"-a'", "unary(- tr(a '))"},
        {"~a==b", "cmp(unary(~ a) == b)"},
        {"!a", "unary(! a)"},
        {"+-a", "unary(+ unary(- a))"},
        {"a.'", "tr(a .')"},
        {"a''", "tr(tr(a ') ')"},
        {"x.''", "tr(tr(x .') ')"},
        {"x.^2./y", "mul(pow(x .^ 2) ./ y)"},
        {"a\\b.\\c.*d/e", "mul(mul(mul(mul(a \\ b) .\\ c) .* d) / e)"},
        {"a.b", "field(a . b)"},
        {"s.a.b", "field(field(s . a) . b)"},
        {"s(1).b", "field(index(s ( 1 )) . b)"},
        {"s.end", "field(s . end)"},
        {"s.if", "field(s . if)"},
        {"s.(n)", "dynfield(s . ( n ))"},
        {"s.(n).m", "field(dynfield(s . ( n )) . m)"},
        {"c{1,2}", "index(c { 1 2 })"},
        {"a()", "index(a ( ))"},
        {"a(1)(2)", "index(index(a ( 1 )) ( 2 ))"},
        {"a(:)", "index(a ( : ))"},
        {"a(:,end)", "index(a ( : end ))"},
        {"a(end-1,:)", "index(a ( add(end - 1) : ))"},
        {"a(1:end)", "index(a ( range(1 : end) ))"},
        {"a(b(end))", "index(a ( index(b ( end )) ))"},
        {"a((end))", "index(a ( paren(( end )) ))"},
        {"a([1 end])", "index(a ( matrix([ row(1 end) ]) ))"},
        {"a(end')", "index(a ( tr(end ') ))"},
        {"(a)", "paren(( a ))"},
        {"(a)'", "tr(paren(( a )) ')"},
        {"[1 2;3 4]", "matrix([ row(1 2) row(3 4) ])"},
        {"[1,2\n3,4]", "matrix([ row(1 2) row(3 4) ])"},
        {"[]", "matrix([ ])"},
        {"[;1;;2;]", "matrix([ row(1) row(2) ])"},
        {"[1,]", "matrix([ row(1) ])"},
        {"[[1] [2]]", "matrix([ row(matrix([ row(1) ]) matrix([ row(2) ])) ])"},
        {"{1, 'a'}", "cell({ row(1 'a') })"},
        {"{}", "cell({ })"},
        {"{a{1} {2}}", "cell({ row(index(a { 1 }) cell({ row(2) })) })"},
        {"@sin", "handle(@ sin)"},
        {"@pkg.fn", "handle(@ pkg . fn)"},
        {"@(x,y) x+y", "anon(@ params(( x y )) add(x + y))"},
        {"@() 1", "anon(@ params(( )) 1)"},
        {"1 + @(x) x + 1", "add(1 + anon(@ params(( x )) add(x + 1)))"},
        {"f(@(x) x, 2)", "index(f ( anon(@ params(( x )) x) 2 ))"},
        {"1e3", "1e3"},
        {"1.5i", "1.5i"},
        {".5", ".5"},
        {"'it''s'", "'it''s'"},
        {"\"q\"\"\"", "\"q\"\"\""},
        {"\"s\"'", "tr(\"s\" ')"},
        {"1 + ... comment\n 2", "add(1 + 2)"},
        {"a % comment", "a"},
        {"\n a \n\n", "a"},
        {"%{\nblock\n%}\na", "a"},
        {"a(1,...\n2)", "index(a ( 1 2 ))"},
    };
    for (ShapeCase const& c : cases) {
        SCOPED_TRACE(c.text);
        // A failed parse comes back as "error:<identifier>@<pos>", so an unexpected refusal fails
        // this comparison and shows its cause, and the remaining rows still run.
        EXPECT_EQ(expressionShape(c.text), c.shape);
    }
}

// A comma keeps statements in one group, while a semicolon or a line end closes it: "a, b; c\nd"
// gives group(a b), group(c) and group(d). Separators and comments without a statement leave no
// empty group behind.
TEST(KpsParser, TopLevelShapes) {
    // A bracketed list turns into targets(...) only when an equals sign follows; "[a, b]" alone
    // stays a matrix. Assignment does not chain, so the row "x = y = 1" expects the word "error",
    // which the loop substitutes for a failed parse.
    ShapeCase const cases[] = {
        {"", "input(list())"},
        {";;\n\n% only a comment\n", "input(list())"},
        {"a", "input(list(group(a)))"},
        {"a, b; c\nd", "input(list(group(a b) group(c) group(d)))"},
        {"a,;b,", "input(list(group(a) group(b)))"},
        {"x = 1", "input(list(group(assign(x = 1))))"},
        {"x = y = 1", "error"},
        {"[a, b] = f(x)", "input(list(group(assign(targets([ row(a b) ]) = index(f ( x ))))))"},
        {"[a b] = f", "input(list(group(assign(targets([ row(a b) ]) = f))))"},
        {"[~, i] = max(v)", "input(list(group(assign(targets([ row(~ i) ]) = index(max ( v ))))))"},
        {"[a ~] = f", "input(list(group(assign(targets([ row(a ~) ]) = f))))"},
        {"s.a(2) = 3", "input(list(group(assign(index(field(s . a) ( 2 )) = 3))))"},
        {"s.(f){1} = 3", "input(list(group(assign(index(dynfield(s . ( f )) { 1 }) = 3))))"},
        {"[a(1), s.b] = deal(1, 2)",
         "input(list(group(assign(targets([ row(index(a ( 1 )) field(s . b)) ]) = "
         "index(deal ( 1 2 ))))))"},
        {"[a, b]", "input(list(group(matrix([ row(a b) ]))))"},
        {"f = @(x) x.^2;", "input(list(group(assign(f = anon(@ params(( x )) pow(x .^ 2))))))"},
        {"a ... joined\n+ b", "input(list(group(add(a + b))))"},
    };
    for (ShapeCase const& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome o = parseNarrow(c.text, 3);
        EXPECT_EQ(o.ok ? o.shape : std::string("error"), c.shape);
        // On a refused text the check is still its default empty string, so this line also holds
        // for the "error" row.
        EXPECT_EQ(o.check, "");
    }
}

// Token codes and kinds of the nodes other components read: 21 over 82 with the field
// name's identifier token (code 40) third; 84 with what is indexed first; 19 over 17.
TEST(KpsParser, CodesOtherComponentsRead) {
    // "s(1).end" is read as a field reference whose first child is the index node for "s(1)". That
    // puts both node kinds and a keyword used as a field name into one small tree.
    kpstest::ParserHandle<char> p;
    std::string const text = "s(1).end";
    p->set_input(text.data(), text.size(), "", 1);
    _K_parse_tree_T<char>* root = p->parse(1);
    // A fatal assertion is needed here because the following lines dereference the root.
    ASSERT_NE(root, nullptr);
    // Kind 1 marks a non-terminal and kind 0 a token. The kind decides whether nonterminal_code or
    // token_code is the field to read.
    EXPECT_EQ(root->kind, 1u);
    EXPECT_EQ(root->nonterminal_code(), 21u);
    ASSERT_EQ(root->child_count(), 1u);
    _K_parse_tree_T<char>* field = root->child(0);
    EXPECT_EQ(field->nonterminal_code(), 82u);
    ASSERT_EQ(field->child_count(), 3u);
    EXPECT_EQ(field->child(1)->token_code, kps::tok_dot);
    EXPECT_EQ(field->child(2)->kind, 0u);
    // After a dot, "end" carries the ordinary identifier code 40, so code that reads field names
    // needs no special case for keywords.
    EXPECT_EQ(field->child(2)->token_code, 40u);
    EXPECT_STREQ(field->child(2)->token_text(), "end");
    _K_parse_tree_T<char>* index = field->child(0);
    EXPECT_EQ(index->nonterminal_code(), 84u);
    // The four children are the indexed name, the opening bracket, the single argument and the
    // closing bracket. Each further argument adds a child, as commas are not kept in the tree.
    ASSERT_EQ(index->child_count(), 4u);
    EXPECT_EQ(index->child(0)->token_code, 40u);
    EXPECT_STREQ(index->child(0)->token_text(), "s");
    // Children lie at a 40-byte stride.
    EXPECT_EQ(reinterpret_cast<char*>(index->child(1)) - reinterpret_cast<char*>(index->child(0)),
              40);

    std::string const top = "a, b";
    // The same parser object takes a second text. Nodes of the first tree are not touched after
    // this point.
    p->set_input(top.data(), top.size(), "", 1);
    _K_parse_tree_T<char>* input = p->parse(3);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->nonterminal_code(), 19u);
    // Both statements share one group because a comma separates them, so the list has one child
    // and not two.
    ASSERT_EQ(input->child_count(), 1u);
    EXPECT_EQ(input->child(0)->nonterminal_code(), 17u);
    EXPECT_EQ(input->child(0)->kind, 1u);
}

// The node record read byte by byte at the fixed offsets.
TEST(KpsParser, NodeRecordLayout) {
    // The wide parser is used so that the offsets are checked for wchar_t nodes too; the test
    // before this one reads narrow nodes.
    kpstest::ParserHandle<wchar_t> p;
    std::wstring const text = L"ab.c";
    p->set_input(text.data(), text.size(), L"", 1);
    _K_parse_tree_T<wchar_t>* root = p->parse(1);
    ASSERT_NE(root, nullptr);
    // The root wraps the expression, so its first child is the field node for "ab.c", with the
    // children "ab", the dot and "c".
    auto const* bytes = reinterpret_cast<unsigned char const*>(root->child(0));
    std::uint32_t kind = 0, code = 0, count = 0;
    void* first = nullptr;
    // Copying with memcpy reads each field without relying on alignment or on a struct declaration
    // that could change along with the parser. The 8-byte copies assume 64-bit pointers.
    std::memcpy(&kind, bytes, 4);
    std::memcpy(&code, bytes + 8, 4);
    std::memcpy(&count, bytes + 12, 4);
    std::memcpy(&first, bytes + 16, 8);
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(code, 82u);
    EXPECT_EQ(count, 3u);
    // Children lie side by side, so the third one starts 2 * 40 = 80 bytes after the first.
    auto const* name = static_cast<unsigned char const*>(first) + 2 * 40;
    wchar_t const* text2 = nullptr;
    std::uint16_t tcode = 0;
    std::memcpy(&kind, name, 4);
    // Offset 8 holds the text pointer in a token but the code and child count in a non-terminal,
    // so a reader must look at the kind first.
    std::memcpy(&text2, name + 8, 8);
    std::memcpy(&tcode, name + 32, 2);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(tcode, 40u);
    // Building the string from the bare pointer needs the token text to be zero-terminated at the
    // end of the token, not merely to point into the source.
    EXPECT_EQ(std::wstring(text2), L"c");
}

// The elements of the first row of a matrix or cell text.
std::vector<std::string> elements(std::string const& text) {
    kpstest::ParserHandle<char> p;
    p->set_input(text.data(), text.size(), "", 1);
    _K_parse_tree_T<char>* root = p->parse(1);
    std::vector<std::string> out;
    if (root == nullptr) {
        // A refusal is returned as a one-element list, which lets the splitting table state an
        // expected error. In "[1 - % c\n]" the line end at offset 8 arrives where an operand is
        // due, hence "error@8".
        out.push_back("error@" + std::to_string(p->error_position()));
        return out;
    }
    _K_parse_tree_T<char>* m = root->child(0);
    // A bracket node with a row has at least three children: opening bracket, row, closing
    // bracket. "[]" has just the two brackets, and a lone name is a token without children to look
    // at.
    if (m->is_token() || m->child_count() < 3) {
        out.push_back("no row");
        return out;
    }
    _K_parse_tree_T<char>* row = m->child(1);
    for (std::uint32_t i = 0; i < row->child_count(); ++i) {
        std::uint32_t s = 0, e = 0;
        PARSER_T<char>::tree_span(row->child(i), s, e);
        // The span's end is exclusive, so its length is e - s, and the element comes back exactly
        // as written, inner spaces and continuations included.
        out.push_back(text.substr(s, e - s));
    }
    return out;
}

// Inside brackets a blank may separate elements. A sign with a blank before it and none after
// starts a new element: "[1 -2]" has two, while "[1 - 2]", "[1-2]" and "[1- 2]" have one. An
// operator with no prefix form never splits, so "[a *b]" is one product.
TEST(KpsParser, ElementSplittingInBrackets) {
    struct Case {
        char const* text;
        std::vector<std::string> elements;
    };
    // A continuation counts as a blank, so "[1 -...\n2]" stays one element and "[1 ...\n-2]"
    // splits. A quote attached to an operand transposes it, but after a blank it opens a text.
    // Parentheses switch the splitting off: "[f(1 -2)]" holds one element.
    Case const cases[] = {
        {"[1 -2]", {"1", "-2"}},
        {"[1 - 2]", {"1 - 2"}},
        {"[1 - -2]", {"1 - -2"}},
        {"[1-2]", {"1-2"}},
        {"[1- 2]", {"1- 2"}},
        {"[1 +2]", {"1", "+2"}},
        {"[a -b]", {"a", "-b"}},
        {"[a' b']", {"a'", "b'"}},
        {"[a' -b']", {"a'", "-b'"}},
        {"[a 'b']", {"a", "'b'"}},
        {"[a'']", {"a''"}},
        {"[a (1)]", {"a", "(1)"}},
        {"[a(1)]", {"a(1)"}},
        {"[a {1}]", {"a", "{1}"}},
        {"[a{1}]", {"a{1}"}},
        {"[a * b]", {"a * b"}},
        {"[a *b]", {"a *b"}},
        {"[a ~b]", {"a", "~b"}},
        {"[a ~= b]", {"a ~= b"}},
        {"[a @f]", {"a", "@f"}},
        {"[a [1]]", {"a", "[1]"}},
        {"[f(1 -2)]", {"f(1 -2)"}},
        {"[(1 -2)]", {"(1 -2)"}},
        {"[1 -...\n2]", {"1 -...\n2"}},
        {"[1 ...\n-2]", {"1", "-2"}},
        {"[1 - % c\n]", {"error@8"}},
        {"[\"a\" \"b\"]", {"\"a\"", "\"b\""}},
        {"[1, -2 3]", {"1", "-2", "3"}},
        {"[x.y z]", {"x.y", "z"}},
        {"[@(x) x +1]", {"@(x) x", "+1"}},
        {"{1 -2}", {"1", "-2"}},
        {"{a' 'x'}", {"a'", "'x'"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(elements(c.text), c.elements);
    }
}

TEST(KpsParser, ErrorPositions) {
    struct Case {
        char const* text;
        int mode;
        char const* key; // last part of the message identifier
        // Zero-based offset into the text. An error found at the end of the text has the text's
        // length as its position, as "1 +" gives 3.
        std::uint32_t position;
    };
    // A bad element of a target list is reported at itself, so "[a, 1] = f" gives 4, but a list of
    // the wrong form is reported at its start. Of nested block comments left open, the outer one
    // counts: in "a\n  %{\n%{\n%}\n" the one closer ends the inner comment, and the error lies at
    // 4.
    Case const cases[] = {
        {"", 1, "IncompleteExpression", 0},
        {"1 +", 1, "IncompleteExpression", 3},
        {"(1", 1, "IncompleteExpression", 2},
        {"1)", 1, "UnexpectedToken", 1},
        {"a b", 1, "UnexpectedToken", 2},
        {"1 2", 3, "UnexpectedToken", 2},
        {"a = 1", 1, "UnexpectedToken", 2},
        {"a;", 1, "UnexpectedToken", 1},
        {"'abc", 1, "CharacterLiteralNotClosed", 0},
        {"x = 'ab\ncd'", 3, "CharacterLiteralNotClosed", 4},
        {"\"abc", 1, "StringLiteralNotClosed", 0},
        {"1 = a", 3, "InvalidTarget", 0},
        {"[a, 1] = f", 3, "InvalidTarget", 4},
        {"[a; b] = f", 3, "InvalidTarget", 0},
        {"[] = f", 3, "InvalidTarget", 0},
        {"a(1) + b = 2", 3, "InvalidTarget", 0},
        {"(a) = 2", 3, "InvalidTarget", 0},
        {"a' = 2", 3, "InvalidTarget", 0},
        {"x #", 1, "InvalidCharacter", 2},
        {"x $ y", 1, "InvalidCharacter", 2},
        {"_a", 1, "InvalidCharacter", 0},
        {"a\xc3\xa9", 1, "InvalidCharacter", 1},
        {"2x", 1, "MalformedNumber", 0},
        {"1 + 1e", 1, "MalformedNumber", 4},
        {"3ii", 1, "MalformedNumber", 0},
        {"1.foo", 1, "MalformedNumber", 0},
        {"%{\nabc", 1, "BlockCommentNotClosed", 0},
        {"a\n  %{\n%{\n%}\n", 3, "BlockCommentNotClosed", 4},
        {"f(1,\n2)", 1, "UnexpectedLineEnd", 4},
        {"(1\n)", 1, "UnexpectedLineEnd", 2},
        {"1 +\n2", 3, "UnexpectedLineEnd", 3},
        {"[1,,2]", 1, "UnexpectedToken", 3},
        {"[,1]", 1, "UnexpectedToken", 1},
        {"a,,b", 3, "UnexpectedToken", 2},
        {",a", 3, "UnexpectedToken", 0},
        {"[~, a]", 1, "UnexpectedToken", 2},
        {"x = [~, a]", 3, "UnexpectedToken", 6},
        {"[~, a] = [~, b]", 3, "UnexpectedToken", 11},
        {"[a([~, 1])] = f", 3, "UnexpectedToken", 5},
        {"{~, a} = f", 3, "UnexpectedToken", 2},
        {"end", 1, "UnexpectedToken", 0},
        {"[end]", 1, "UnexpectedToken", 1},
        {"a(@() end)", 1, "UnexpectedToken", 6},
        {"if", 1, "UnexpectedToken", 0},
        {"x = while", 3, "UnexpectedToken", 4},
        {"a(1,)", 1, "UnexpectedToken", 4},
        {"a(,1)", 1, "UnexpectedToken", 2},
        {"@", 1, "IncompleteExpression", 1},
        {"@1", 1, "UnexpectedToken", 1},
        {"@(1) x", 1, "UnexpectedToken", 2},
        {"@(x,) x", 1, "UnexpectedToken", 4},
        {"a.1", 1, "UnexpectedToken", 1},
        {"a..b", 1, "UnexpectedToken", 2},
        {"(:)", 1, "UnexpectedToken", 1},
        {"a(:+1)", 1, "UnexpectedToken", 2},
        {"a{1]", 1, "UnexpectedToken", 3},
        {"a\n+ )", 3, "UnexpectedToken", 4},
        {"a", 2, "InvalidParseMode", 0},
        {"a", 0, "InvalidParseMode", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome o = parseNarrow(c.text, c.mode);
        // If a text is accepted by mistake, the streamed shape shows how it was read. The
        // assertion also ends the test, so later rows do not run after such a failure.
        ASSERT_FALSE(o.ok) << o.shape;
        EXPECT_EQ(o.identifier, std::string("korva:parser:") + c.key);
        EXPECT_EQ(o.position, c.position);
    }
}

// Lines and columns count from 1 while error positions count from 0. For "x = 1 +" the error
// offset is 7, the length of the text, and the message says column 8.
TEST(KpsParser, ErrorMessagesNameLineAndColumn) {
    struct Case {
        char const* text;
        char const* message;
    };
    Case const cases[] = {
        {"a\n+ )", "Parse error at line 2, column 3: unexpected ')'."},
        {"a\r\nb c", "Parse error at line 2, column 3: unexpected 'c'."},
        {"a\rb c", "Parse error at line 2, column 3: unexpected 'c'."},
        {"x = 1 +", "Parse error at line 1, column 8: the text ends before the expression is "
                    "complete."},
        {"x = a #", "Parse error at line 1, column 7: invalid character '#'."},
        {"x = \x01", "Parse error at line 1, column 5: invalid character U+0001."},
        {"x = \xc3\xa9", "Parse error at line 1, column 5: invalid character U+00E9."},
        {"x = \xff", "Parse error at line 1, column 5: invalid character 0xFF."},
        {"y = 12abc", "Parse error at line 1, column 5: malformed number '12abc'."},
        {"x = 1 abcdefghijklmnopqrstuvwxyzabcdefghij",
         "Parse error at line 1, column 7: unexpected 'abcdefghijklmnopqrstuvwxyzabcdef...'."},
        {"1 = 2", "Parse error at line 1, column 1: only names, indexed or field references and "
                  "lists of them can be assigned to."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Outcome o = parseNarrow(c.text, 3);
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.message, c.message);
    }
}

TEST(KpsParser, WideInvalidCharactersAreNamedWhole) {
    struct Case {
        std::vector<std::uint32_t> units; // after "x = "
        char const* named;
    };
    // In the first row the pair decodes as 0x10000 + (0 << 10) + 0x2C = 0x1002C. The third row
    // reaches the same name from a single unit, so both ways of holding a character must be
    // recognised.
    Case const cases[] = {
        {{0xD800, 0xDC2C}, "U+1002C"},  // a surrogate pair, decoded
        {{0xDBFF, 0xDFFF}, "U+10FFFF"}, // the last code point
        {{0x1002C}, "U+1002C"},         // a unit that holds the whole code point
        {{0x10FFFF}, "U+10FFFF"},       // the same, the last one
        {{0x110000}, "0x110000"},       // beyond Unicode: the unit's whole value
        {{0xFFFFFFFF}, "0xFFFFFFFF"},   // the same, the largest
        {{0xD800}, "0xD800"},           // a lone high surrogate at the end
        {{0xD800, 'a'}, "0xD800"},      // a lone high surrogate before a letter
        {{0xDC2C}, "0xDC2C"},           // a lone low surrogate
        {{0x00E9}, "U+00E9"},           // a two-byte character
        {{0xFFFF}, "U+FFFF"},           // the last unit of one unit
        {{'#'}, "'#'"},                 // printable ASCII
    };
    for (Case const& c : cases) {
        std::wstring text = L"x = ";
        for (std::uint32_t u : c.units) {
            // Values above 0xFFFF survive this cast only where wchar_t has 32 bits, as on Linux.
            // 0xFFFFFFFF may turn negative there, yet the message has to print it as unsigned.
            text += static_cast<wchar_t>(u);
        }
        SCOPED_TRACE(c.named);
        // parseWide starts from a narrow string, so the units built above go straight to
        // parseText.
        Outcome const o = kpstest::parseText<wchar_t>(text, 3);
        ASSERT_FALSE(o.ok);
        EXPECT_EQ(o.identifier, "korva:parser:InvalidCharacter");
        // The bad character follows the four units of "x = ", which puts it at offset 4 and column
        // 5 in every row, however many units it takes.
        EXPECT_EQ(o.message, std::string("Parse error at line 1, column 5: invalid character ") +
                                 c.named + ".");
    }
}

std::string repeat(std::string const& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += s;
    }
    return out;
}

// 256 levels parse, the 257th is refused cleanly at the token that opens it, for every kind
// of level.
TEST(KpsParser, DeepNestingRefusedCleanly) {
    struct Case {
        char const* open;
        char const* inner;
        char const* close;
    };
    // Each copy of the opening text adds exactly one level, whether it is a bracket, a prefix
    // operator or a function header. Prefix forms have an empty closing text, and repeating that
    // yields an empty string.
    Case const cases[] = {
        {"(", "1", ")"}, {"[", "1", "]"}, {"{", "1", "}"},   {"a(", "1", ")"},  {"c{", "1", "}"},
        {"-", "1", ""},  {"~", "1", ""},  {"@() ", "1", ""}, {"s.(", "n", ")"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.open);
        std::string const open = c.open;
        // This is the last accepted depth. Testing 256 and 257 side by side fixes the limit from
        // both ends, so a change of one in either direction is caught.
        std::string const ok = repeat(open, 256) + c.inner + repeat(c.close, 256);
        Outcome good = parseNarrow(ok, 1);
        EXPECT_TRUE(good.ok) << good.message;
        EXPECT_EQ(good.check, "");
        std::string const bad = repeat(open, 257) + c.inner + repeat(c.close, 257);
        Outcome refused = parseNarrow(bad, 1);
        ASSERT_FALSE(refused.ok);
        EXPECT_EQ(refused.identifier, "korva:parser:NestingTooDeep");
        // The level that is one too many opens with the 257th copy of the opening text; its
        // nesting token is the copy's last opening character (or the prefix operator).
        std::size_t const copy = 256 * open.size();
        // The test accepts any offset within the extra copy, because the token that counts differs
        // by row. For "s.(" the copy covers offsets 768 to 770.
        EXPECT_GE(refused.position, copy);
        EXPECT_LT(refused.position, copy + open.size());
        EXPECT_NE(refused.message.find("more than 256 levels"), std::string::npos);
    }
    // A huge nesting is refused as early, without exhausting the stack.
    Outcome huge = parseNarrow(repeat("(", 1 << 20), 1);
    EXPECT_EQ(huge.identifier, "korva:parser:NestingTooDeep");
    // With one character per level, the 257th parenthesis has offset 256. A position this early in
    // a text of 1,048,576 parentheses shows that the parser stops at the limit and does not
    // descend first.
    EXPECT_EQ(huge.position, 256u);
}

// The deepest text the parser accepts, with the most stack per level (operators of every
// binding ahead of each parenthesis), fits a 2 MiB thread stack even with sanitizers.
TEST(KpsParser, DeepestTextFitsASmallStack) {
    // The text and the result are static so that the lambda below can use them without a capture;
    // only a captureless lambda converts to the function pointer that pthread_create takes.
    static std::string const deepest =
        repeat("a||a&&a|a&a==a:a+a*a^(", 256) + "1" + repeat(")", 256);
    static bool parsed = false;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    // 2u << 20 is 2,097,152 bytes. The limit applies to the new thread only, which is why the
    // parse does not run on the test's own thread.
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 2u << 20), 0);
    pthread_t thread;
    auto run = [](void*) -> void* {
        Outcome o = parseNarrow(deepest, 1);
        // The thread only stores its result, and the test checks it after the join. The join also
        // orders this write before that read.
        parsed = o.ok;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, nullptr), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(parsed);
}

// Flat texts of 1 MB parse (and check) without recursion trouble; so do long postfix chains,
// whose trees are deep.
TEST(KpsParser, LongInputsParse) {
    // The divisors below are the lengths of the repeated pieces, so each text comes out at about 1
    // MiB: "(1)" has three characters and is repeated mb / 3 times.
    std::size_t const mb = 1u << 20;
    struct Case {
        std::string text;
        int mode;
    };
    std::vector<Case> cases;
    cases.push_back({"1" + repeat("+1", mb / 2), 1});
    cases.push_back({"[" + repeat("1 ", mb / 2) + "]", 1});
    cases.push_back({"{" + repeat("'a';", mb / 4) + "}", 1});
    // Postfix chains are not counted as nesting. This tree is 524,288 field nodes deep, far beyond
    // the 256-level limit, and still has to be accepted; the index and transpose rows below do the
    // same.
    cases.push_back({"s" + repeat(".f", mb / 2), 1});
    cases.push_back({"a" + repeat("(1)", mb / 3), 1});
    cases.push_back({"x" + repeat("'", mb), 1});
    cases.push_back({repeat("x=1;", mb / 4), 3});
    cases.push_back({repeat("% comment line\n", mb / 15) + "a", 3});
    cases.push_back({"a" + repeat(" ...\n", mb / 5) + "+b", 3});
    cases.push_back({"'" + std::string(mb, 'q') + "'", 1});
    for (Case const& c : cases) {
        // Only the first 12 characters go into the trace, since a failure would otherwise print
        // the whole megabyte.
        SCOPED_TRACE(c.text.substr(0, 12));
        // The parser is driven directly, as parseNarrow would also render every one of these huge
        // trees to a string.
        kpstest::ParserHandle<char> p;
        p->set_input(c.text.data(), c.text.size(), "", 1);
        _K_parse_tree_T<char>* t = p->parse(c.mode);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(pxu::testing::kpsCheckTree(t, c.text.data(), p->input_length()), "");
        // In mode 1 the root must reach the end of the text. In mode 3 the value is compared with
        // itself, so the end is left open there.
        EXPECT_EQ(t->end, c.mode == 1 ? c.text.size() : t->end);
    }
}

// Texts used to compare the narrow and wide parsers: every shape and error case above.
std::vector<std::string> sampleTexts() {
    // The list mixes texts that parse with texts that fail, and comments with all three line-end
    // forms, because trees and error reports are both compared.
    return {"a",
            "1+2*3",
            "s(1).b",
            "c{1,2}'",
            "[1 -2; a' 'x']",
            "{a{1} {2}}",
            "@(x) x + 1",
            "[~, i] = f",
            "x = 1, y; z",
            "a % c\n b",
            "%{\nb\n%}\nc",
            "1 +",
            "a b",
            "'abc",
            "x #",
            "2x",
            "[a, 1] = f",
            "f(1,\n2)",
            "a ...\n+ b",
            "\"s\"\"t\"",
            "a(:, end)",
            "s.(n).m{2}(3)",
            "1:2:3:4",
            "",
            "\n\n",
            "x = [~, a]",
            "1 = 2",
            "a.^-b'",
            "%{\nopen",
            "a\r\nb\rc"};
}

TEST(KpsParser, WideAgreesWithNarrowOnAscii) {
    for (std::string const& text : sampleTexts()) {
        // Each text runs in both modes, which doubles as error coverage: "x = 1, y; z" is a
        // statement list in mode 3 but stops at the equals sign in mode 1.
        for (int mode : {1, 3}) {
            SCOPED_TRACE(text + " mode " + std::to_string(mode));
            kpstest::ParserHandle<char> n;
            kpstest::ParserHandle<wchar_t> w;
            std::wstring const wide = pxu::testing::kpsWiden(text);
            n->set_input(text.data(), text.size(), "", 1);
            w->set_input(wide.data(), wide.size(), L"", 1);
            _K_parse_tree_T<char>* a = n->parse(mode);
            _K_parse_tree_T<wchar_t>* b = w->parse(mode);
            // Either result may be null, as for "1 +", so no assertion stands before this
            // comparison.
            EXPECT_TRUE(pxu::testing::kpsSameTree(a, b));
            // The samples are ASCII, where one byte corresponds to one wide unit, so offsets and
            // columns can be compared without conversion. Text beyond ASCII would shift them.
            EXPECT_EQ(n->error_position(), w->error_position());
            EXPECT_EQ(n->error_line(), w->error_line());
            EXPECT_EQ(n->error_column(), w->error_column());
            std::string nm;
            std::wstring wm;
            char nid[64];
            char wid[64];
            n->error_message(nm, nid, sizeof nid);
            w->error_message(wm, wid, sizeof wid);
            // The message has the parser's own character type and must be widened first, while the
            // identifier is narrow in both parsers and compares directly.
            EXPECT_EQ(pxu::testing::kpsWiden(nm), wm);
            EXPECT_STREQ(nid, wid);
        }
    }
}

// Spans of mode-3 statements lie in order inside the text and cover exactly the statements.
TEST(KpsParser, TopLevelSpansInOrder) {
    std::string const text = "  1, [2 3]; x = 4 % c\n f(a, b) ...\n + 1,\n%{\n%}\n'q' ";
    kpstest::ParserHandle<char> p;
    p->set_input(text.data(), text.size(), "", 1);
    _K_parse_tree_T<char>* root = p->parse(3);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> got;
    std::uint32_t last = 0;
    // The input node holds one list, the list holds groups and the groups hold statements, hence
    // the two loops.
    _K_parse_tree_T<char>* list = root->child(0);
    for (std::uint32_t g = 0; g < list->child_count(); ++g) {
        _K_parse_tree_T<char>* group = list->child(g);
        for (std::uint32_t i = 0; i < group->child_count(); ++i) {
            std::uint32_t s = 0, e = 0;
            PARSER_T<char>::tree_span(group->child(i), s, e);
            // The previous statement's end is the lower bound for the next start, and it carries
            // over from group to group, so an overlap between groups is caught too.
            EXPECT_LE(last, s);
            EXPECT_LE(s, e);
            EXPECT_LE(e, text.size());
            last = e;
            got.push_back(text.substr(s, e - s));
        }
    }
    // Separators, comments and the blanks around a statement belong to no span. A continuation
    // inside a statement does, which is why the fourth entry keeps its dots and line break.
    EXPECT_EQ(got, (std::vector<std::string>{"1", "[2 3]", "x = 4", "f(a, b) ...\n + 1", "'q'"}));
}

} // namespace
