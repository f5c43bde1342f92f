// Top-level expressions and structure references: the narrow and wide splitters, comments,
// parse errors, references by tree and by text, and the host-callable splitter through the
// dispatcher, with allocation failures.
#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include "support/fault_injection.hpp"
#include "support/kps_trees.hpp"
#include "support/vx_testing.hpp"

#include "kd/kd_dispatcher.hpp"
#include "kd/module_loader.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/korva_call.hpp"
#include "ut/ut_fault.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Node = _K_parse_tree_T<char>;
using Strings = std::vector<std::string>;
using WStrings = std::vector<std::wstring>;
using pxu::testing::kpsWiden;

// The name under which the dispatcher finds the function; both callSplit and the existence check
// in KorvaCallsItByName use it, so a rename has to match the module's registration.
constexpr char kSplitName[] = "px_utility_split_expressions";

// Lets one table of narrow expectations serve both splitters. Order and empty entries are kept, so
// a list compares equal after widening just when the wide splitter found the same pieces.
WStrings widen(Strings const& list) {
    WStrings out;
    for (std::string const& s : list) {
        out.push_back(kpsWiden(s));
    }
    return out;
}

// Takes over the diagnostic: the text is copied out first and the diagnostic is then discarded, so
// the caller must not touch d again. Null gives "", so comparing the result with "" both tests for
// success and prints the reason when a split fails.
std::string diagnosticText(pxsvDiagnosticImpl* d) {
    std::string text = d == nullptr ? std::string() : pxsvDiagnosticToString(d);
    pxsvDiscardDiagnostic(d);
    return text;
}

// Texts and their top-level expressions (ASCII, so both splitters must give the same list).
struct SplitCase {
    char const* text;
    // Expected pieces with the blanks around them, the separators and the comments removed. Text
    // inside a piece stays as written, including inner blanks and a continuation's line break.
    Strings expressions;
};

// The table is built on the first call and then shared by reference. An entry belongs here only if
// it is ASCII and is accepted, since the test demands an empty diagnostic from both splitters.
std::vector<SplitCase> const& splitCases() {
    static std::vector<SplitCase> const cases = {
        {"", {}},
        {"   ", {}},
        {"a", {"a"}},
        {"a, b", {"a", "b"}},
        {"a; b", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\rc", {"a", "b", "c"}},
        {"  a  ,  b  ", {"a", "b"}},
        {";;a;;\n\n", {"a"}},
        {"a,", {"a"}},
        {"f(a, b), c", {"f(a, b)", "c"}},
        {"[1, 2; 3 4], {a; b}", {"[1, 2; 3 4]", "{a; b}"}},
        {"[1\n2]; x", {"[1\n2]", "x"}},
        {"x = 1, y(2).z = [3; 4]", {"x = 1", "y(2).z = [3; 4]"}},
        {"[a, b] = deal(1, 2); [~, i] = max(v)", {"[a, b] = deal(1, 2)", "[~, i] = max(v)"}},
        {"'a,b'; \"c;d\"", {"'a,b'", "\"c;d\""}},
        {"'it''s; fine', 2", {"'it''s; fine'", "2"}},
        {"a'; b'", {"a'", "b'"}},
        {"[a 'x,y'], {'%', \"%\"}", {"[a 'x,y']", "{'%', \"%\"}"}},
        {"a % comment, b\nc", {"a", "c"}},
        {"%{\nblock; comment\n%}\nx", {"x"}},
        {"a ...\n + b, c", {"a ...\n + b", "c"}},
        {"@(x) x + 1, 2", {"@(x) x + 1", "2"}},
        {"s.a(1).b{2}', -c", {"s.a(1).b{2}'", "-c"}},
        {"1:2:10; a(:, end)", {"1:2:10", "a(:, end)"}},
        {"% nothing but a comment", {}},
    };
    return cases;
}

TEST(TopLevelSplit, NarrowAndWideGiveTheSameExpressions) {
    for (SplitCase const& c : splitCases()) {
        SCOPED_TRACE(c.text);
        // The old entry shows that a successful split replaces the list instead of appending to
        // it. For texts with no expressions it also shows that the list is cleared, not merely
        // left alone.
        Strings narrow{"stale"};
        EXPECT_EQ(diagnosticText(pxuParseTopLevelExpressions(c.text, narrow)), "");
        EXPECT_EQ(narrow, c.expressions);

        WStrings wide{L"stale"};
        EXPECT_EQ(diagnosticText(pxuParseTopLevelExpressions(kpsWiden(c.text), wide)), "");
        EXPECT_EQ(wide, widen(c.expressions));
    }
}

TEST(TopLevelSplit, OffsetsCountBytesNarrowAndUnitsWide) {
    // U+00E9 is two UTF-8 bytes and one UTF-16 unit; U+1D11E is four bytes and two units.
    Strings narrow;
    // Each splitter has to cut in its own unit. Here b starts at byte 14 of the narrow text but at
    // unit 11 of the wide one, so an offset carried over from the other encoding would cut the
    // pieces in the wrong place.
    ASSERT_EQ(pxuParseTopLevelExpressions("'\xc3\xa9', '\xf0\x9d\x84\x9e'; b", narrow), nullptr);
    EXPECT_EQ(narrow, (Strings{"'\xc3\xa9'", "'\xf0\x9d\x84\x9e'", "b"}));

    WStrings wide;
    // The surrogate pair is appended as two separate wchar_t values, so the text holds two units
    // whatever the width of wchar_t.
    ASSERT_EQ(pxuParseTopLevelExpressions(
                  std::wstring(L"'\u00e9', '") + wchar_t(0xd834) + wchar_t(0xdd1e) + L"'; b", wide),
              nullptr);
    EXPECT_EQ(wide,
              (WStrings{L"'\u00e9'", std::wstring(L"'") + wchar_t(0xd834) + wchar_t(0xdd1e) + L"'",
                        L"b"}));
}

// A null pointer is accepted as a text without expressions: the call succeeds and clears the list.
// That differs from a refused text, after which the narrow splitter keeps the old entries.
TEST(TopLevelSplit, NullNarrowTextIsEmpty) {
    Strings list{"x"};
    EXPECT_EQ(pxuParseTopLevelExpressions(nullptr, list), nullptr);
    EXPECT_TRUE(list.empty());
}

TEST(TopLevelSplit, WideTextEndsAtItsFirstNull) {
    std::wstring text = L"a, b";
    // The null has to be added as a single character, because appending a literal would stop at
    // it. The text behind it ends in an unmatched ')', so the split could not succeed if that part
    // were read.
    text += wchar_t(0);
    text += L", c)";
    WStrings list;
    EXPECT_EQ(pxuParseTopLevelExpressions(text, list), nullptr);
    EXPECT_EQ(list, (WStrings{L"a", L"b"}));
}

// The narrow splitter is all or nothing: its list changes only on success. The wide splitter
// differs and empties its expression list when it refuses a text, so callers cannot treat the two
// alike.
TEST(TopLevelSplit, RefusedNarrowTextLeavesTheListAsItWas) {
    for (char const* text : {"a +", "a,,b", "f(", "'open", "x = ", "a\n)"}) {
        SCOPED_TRACE(text);
        Strings list{"x"};
        pxsvDiagnosticImpl* const d = pxuParseTopLevelExpressions(text, list);
        ASSERT_NE(d, nullptr);
        // Whatever the fault, the narrow splitter reports this one identifier and quotes the whole
        // text, without a position. The wide splitter passes on the specific parser identifier and
        // the place.
        EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "px_utility:general:ErrorInParser");
        EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0),
                  std::string("The expression parser could not read \"") + text + "\".");
        pxsvDiscardDiagnostic(d);
        EXPECT_EQ(list, Strings{"x"});
    }
}

TEST(TopLevelSplit, RefusedWideTextNamesMessageOffsetAndFiveCharacters) {
    struct Case {
        char const* text;
        char const* id;
        // Lines and columns count from one, offsets from zero over the whole text. In "x\n  'open"
        // the quote is at offset 4 and its line starts at offset 2, so the column is 4 - 2 + 1 =
        // 3. The quoted text is cut at five characters or at the end of the text.
        char const* message;
    };
    Case const cases[] = {
        // A 10-character text with the fault at offset 3: five characters from there.
        {"abc)efghij", "korva:parser:UnexpectedToken",
         "Parse error at line 1, column 4: unexpected ')'. Text at offset 3: \")efgh\""},
        // At offset 9 one character is left, at offset 10 (the end) none.
        {"abcdefghi)", "korva:parser:UnexpectedToken",
         "Parse error at line 1, column 10: unexpected ')'. Text at offset 9: \")\""},
        {"abcdefghi+", "korva:parser:IncompleteExpression",
         "Parse error at line 1, column 11: the text ends before the expression is complete. "
         "Text at offset 10: \"\""},
        {"a,,b", "korva:parser:UnexpectedToken",
         "Parse error at line 1, column 3: unexpected ','. Text at offset 2: \",b\""},
        {"x\n  'open", "korva:parser:CharacterLiteralNotClosed",
         "Parse error at line 2, column 3: the character literal is not closed on its line. "
         "Text at offset 4: \"'open\""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        WStrings expressions{L"stale"};
        WStrings comments{L"stale"};
        pxsvDiagnosticImpl* const d =
            pxuParseTopLevelExpressions(kpsWiden(c.text), expressions, comments);
        ASSERT_NE(d, nullptr);
        // The fault is reported as a single item that holds both the parser's message and the
        // quoted text, so item 0 is the whole story.
        EXPECT_EQ(pxsvGetNumItemsInDiagnostic(d), 1);
        EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), c.id);
        EXPECT_EQ(pxsvGetDiagnosticItemMessage(d, 0), c.message);
        pxsvDiscardDiagnostic(d);
        EXPECT_TRUE(expressions.empty());
        // The old entry is dropped even when the text is refused. The list ends empty because
        // these texts contain no comments, not because a refusal throws comments away;
        // CommentsBeforeAFaultAreKept shows the difference.
        EXPECT_TRUE(comments.empty());
    }
}

TEST(TopLevelSplit, WideSplitKeepsTheCommentsInTextOrder) {
    struct Case {
        char const* text;
        Strings expressions;
        // A line comment runs from its '%' up to the line end, which is left out: "% crlf\r\n"
        // gives "% crlf". A block keeps its inner line ends and the blanks after its last "%}".
        // Separators within a comment do not split anything.
        Strings comments;
    };
    Case const cases[] = {
        {"a % one\nb % two", {"a", "b"}, {"% one", "% two"}},
        {"% only", {}, {"% only"}},
        {"x, % after a comma, y\nz", {"x", "z"}, {"% after a comma, y"}},
        {"%{\nblock; a, b\n%}\nx", {"x"}, {"%{\nblock; a, b\n%}"}},
        // Nested blocks: from the first '%' to the end of the last "%}" line.
        {"  %{\n %{\n %}\n  %}  \ny", {"y"}, {"%{\n %{\n %}\n  %}  "}},
        {"%{ not a block\nx", {"x"}, {"%{ not a block"}},
        // Continuations are reported too, but they are no comments.
        {"a ...\n + b ... more\n + c", {"a ...\n + b ... more\n + c"}, {}},
        // A '%' inside a literal starts no comment.
        {"'%x', \"%y\" % z", {"'%x'", "\"%y\""}, {"% z"}},
        {"a\r\n% crlf\r\nb", {"a", "b"}, {"% crlf"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        WStrings expressions;
        WStrings comments{L"stale"};
        EXPECT_EQ(
            diagnosticText(pxuParseTopLevelExpressions(kpsWiden(c.text), expressions, comments)),
            "");
        EXPECT_EQ(expressions, widen(c.expressions));
        EXPECT_EQ(comments, widen(c.comments));
    }
}

TEST(TopLevelSplit, CommentsBeforeAFaultAreKept) {
    WStrings expressions{L"stale"};
    WStrings comments;
    // The fault is the unfinished "a +" on the third line, so both comments have been passed by
    // the time the parser gives up.
    pxsvDiagnosticImpl* const d =
        pxuParseTopLevelExpressions(L"% first\nok % second\na +", expressions, comments);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(pxsvGetDiagnosticItemId(d, 0), "korva:parser:IncompleteExpression");
    pxsvDiscardDiagnostic(d);
    // The valid expression "ok" is not handed out either: after a fault the caller gets no partial
    // list of expressions, although it does get the comments.
    EXPECT_TRUE(expressions.empty());
    EXPECT_EQ(comments, (WStrings{L"% first", L"% second"}));
}

// Without a parser object nothing was searched: the split reports exhausted memory, it does
// not answer "no expressions".
TEST(TopLevelSplit, WideSplitWithoutParserObjectReportsOutOfMemory) {
    // The parser object is the first host allocation of a wide split.
    WStrings expressions{L"stale"};
    WStrings comments{L"stale"};
    // Armed after both lists have been filled, so the failure falls on the split and not on the
    // test's own setup.
    ut::fault::failNthAllocation(1);
    pxsvDiagnosticImpl* const d = pxuParseTopLevelExpressions(L"a, b % c", expressions, comments);
    // Disarmed before the results are checked, so that the checks themselves do not run with a
    // failure armed.
    EXPECT_TRUE(ut::fault::disarm());
    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d));
    EXPECT_TRUE(expressions.empty());
    EXPECT_TRUE(comments.empty());
    pxsvDiscardDiagnostic(d);
}

// Runs one accepted and one refused text, because a failed allocation may surface differently in
// each: the accepted text may only report exhausted memory, while the refused one may still report
// its own parse error.
TEST(TopLevelSplit, WideSplitUnderEveryAllocationFailure) {
    for (char const* text : {"a, b(1) % c\n[1 2; 3]", "a + % c\n"}) {
        SCOPED_TRACE(text);
        // Index 2 tells the two texts apart: it is a blank in "a, b(1) ..." and '+' in "a + ...".
        // A text added to the list has to keep to this convention.
        bool const refused = text[2] == '+';
        std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
            WStrings expressions;
            WStrings comments;
            // Widened outside withCxxFailures, so the C++ allocations of this conversion do not
            // count towards the armed failure; the split itself is what is under test.
            std::wstring const wide = kpsWiden(text);
            pxsvDiagnosticImpl* const d = pxu::testing::withCxxFailures(
                [&] { return pxuParseTopLevelExpressions(wide, expressions, comments); });
            if (d == nullptr) {
                // Success is only ever the whole answer: a failure never reads as "nothing".
                EXPECT_FALSE(refused);
                EXPECT_EQ(expressions, (WStrings{L"a", L"b(1)", L"[1 2; 3]"}));
                EXPECT_EQ(comments, (WStrings{L"% c"}));
            } else {
                std::string const id = pxsvGetDiagnosticItemId(d, 0);
                if (ut::fault::fired()) {
                    // With a failure fired, the refused text may report either error, depending on
                    // whether the parser reached the line end after '+' before memory ran out.
                    EXPECT_TRUE(pxsvIsOutOfMemoryDiagnostic(d) ||
                                (refused && id == "korva:parser:UnexpectedLineEnd"))
                        << id;
                } else {
                    EXPECT_TRUE(refused);
                    EXPECT_EQ(id, "korva:parser:UnexpectedLineEnd");
                }
                // Only the expressions are checked here. Comments found before the failure may
                // legitimately remain in their list.
                EXPECT_TRUE(expressions.empty());
            }
            pxsvDiscardDiagnostic(d);
        });
        // Guards against a loop that injected nothing, in which case the checks above would have
        // passed without testing any failure.
        EXPECT_GT(fired, 0u);
    }
}

TEST(TopLevelSplit, NarrowSplitUnderEveryAllocationFailure) {
    pxuTerminateKorvaExprParser(); // the first run opens the instance again
    std::size_t const fired = pxu::testing::forEachAllocationFailure([] {
        Strings list{"x"};
        pxsvDiagnosticImpl* d = nullptr;
        // The narrow splitter can report exhausted memory in two ways, as a returned diagnostic or
        // as a DiagnosticException. The test accepts both, and callers have to be ready for both.
        bool thrown = false;
        try {
            d = pxu::testing::withCxxFailures(
                [&] { return pxuParseTopLevelExpressions("a, [1 2]; 'c'", list); });
        } catch (pxsv::DiagnosticException const& e) {
            thrown = true;
            EXPECT_EQ(e.GetID(), "korva:services:OutOfMemory");
        }
        // Either kind of failure needs a fired allocation failure as its cause, since the text
        // itself is valid, and must leave the old entry in place. A run that reports success must
        // deliver the complete list.
        if (thrown || d != nullptr) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(list, Strings{"x"});
        } else {
            EXPECT_EQ(list, (Strings{"a", "[1 2]", "'c'"}));
        }
        pxsvDiscardDiagnostic(d);
        // Closing the shared instance after each run makes the next run open it again, so the
        // allocations of opening it are also among those made to fail.
        pxuTerminateKorvaExprParser();
    });
    EXPECT_GT(fired, 0u);
}

// Random texts of expressions joined by separators, comments and blank runs: both splitters
// find exactly the expressions, whatever surrounds them.
TEST(TopLevelSplit, RandomJoinsSplitBack) {
    // The seed is fixed and the generator's sequence is laid down by the C++ standard, so the raw
    // random numbers are the same in each run and a failing round can be reproduced.
    std::mt19937 rng(20240611);
    // Many pieces hold separators or '%' inside brackets or quotes, such as {'a;b', 2} and "s,%",
    // which must not split them or start a comment. Each piece must be a complete expression, as
    // it is also the expected result.
    char const* const pieces[] = {"a",          "b1",       "f(x, y)", "[1 2; 3 4]",
                                  "{'a;b', 2}", "s.t(1).u", "x = y'",  "@(q) q + 1",
                                  "\"s,%\"",    "-3.5e2",   "c{end}",  "m(:, 1)'",
                                  "[a 'b']",    "1 - -2",   "~flag",   "p.q.r"};
    // Each entry contains a comma, semicolon or line end outside a comment, so it really separates
    // two pieces. In " % note\n" the line end does that; in ", % x, y\n" the first comma does, and
    // the one in the comment must not count.
    char const* const separators[] = {", ",   ";",         "\n",     "; ",        " ,\t",
                                      "\r\n", " % note\n", ";;\n\n", ", % x, y\n"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        Strings expected;
        std::string text = rng() % 2 ? "" : " \n";
        // Gives 0 to 7 pieces. With 0 the text is empty, blank or just a comment, and the expected
        // list is empty.
        std::size_t const n = rng() % 8;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                text += separators[rng() % (sizeof separators / sizeof *separators)];
            }
            expected.push_back(pieces[rng() % (sizeof pieces / sizeof *pieces)]);
            text += expected.back();
        }
        // About a third of the texts end in a comment without a line end, so the end of the text
        // has to close a comment too.
        if (rng() % 3 == 0) {
            text += " % trailing";
        }
        Strings narrow;
        ASSERT_EQ(diagnosticText(pxuParseTopLevelExpressions(text.c_str(), narrow)), "") << text;
        EXPECT_EQ(narrow, expected) << text;
        WStrings wide;
        ASSERT_EQ(diagnosticText(pxuParseTopLevelExpressions(kpsWiden(text), wide)), "") << text;
        EXPECT_EQ(wide, widen(expected)) << text;
    }
}

TEST(StructReference, DirectReferenceByShape) {
    struct Case {
        char const* text;
        // True when the outermost step is a dot with a fixed name. The base may be any expression,
        // as in [1 2].a, and keywords count as names after the dot. An index, transpose or
        // operator outside the dot, or a dynamic field as in s.(n), makes it false.
        bool direct;
    };
    Case const cases[] = {
        {"s.a", true},       {"s.a.b", true},       {"s(1).b", true},  {"f(x, y).z", true},
        {"(s).a", true},     {"s{2}.a", true},      {"s.end", true},   {"s.if", true},
        {" s.a \n", true},   {"[1 2].a", true},     {"s", false},      {"s.(n)", false},
        {"s.a + 1", false},  {"s.a'", false},       {"s.a(1)", false}, {"-s.a", false},
        {"1.5", false},      {"s.", false},         {"", false},       {"s.a = 1", false},
        {"s.a; t.b", false}, {"s.\xc3\xa9", false}, {"'s.a'", false},  {"s. a", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pxuIsDirectStructReference(std::string(c.text)), c.direct);
        EXPECT_EQ(pxuIsDirectStructReference(ConvertStdStringToUString(c.text, true).str()),
                  c.direct);
    }
    // The wide form reads UTF-16: an unpaired surrogate is no identifier character.
    EXPECT_FALSE(pxuIsDirectStructReference(std::wstring(L"s.") + wchar_t(0xd800)));
    // Text after a null character is not read.
    EXPECT_TRUE(pxuIsDirectStructReference(std::string("s.a\0+", 5)));
}

TEST(StructReference, DirectReferenceTestLeavesNothingBehind) {
    pxuTerminateKorvaExprParser();
    std::size_t const fired = pxu::testing::forEachAllocationFailure([] {
        // Built before withCxxFailures starts, so a failed allocation can only hit the reference
        // test itself.
        std::string const text("s(1).field");
        bool const direct =
            pxu::testing::withCxxFailures([&] { return pxuIsDirectStructReference(text); });
        // A failure anywhere gives false (no tree); otherwise the answer is true.
        EXPECT_EQ(direct, !ut::fault::fired());
        pxuTerminateKorvaExprParser();
    });
    EXPECT_GT(fired, 0u);
}

TEST(StructReference, BaseAndFieldsOfParsedReferences) {
    struct Case {
        char const* text;
        // The leftmost identifier, or "" when the walk meets something that is not a plain
        // reference. Index steps are skipped: s{2}.a(3).b gives base s with fields a and b.
        char const* base;
        // Field names from left to right. When the walk is abandoned the list is empty, even if
        // some names had been valid: s.(n).a does not report a.
        Strings fields;
    };
    Case const cases[] = {
        {"s.a.b", "s", {"a", "b"}},
        {"s", "s", {}},
        {"s(1).a", "s", {"a"}},
        {"s{2}.a(3).b", "s", {"a", "b"}},
        {"s(1)(2).a", "s", {"a"}},
        {"f()", "f", {}},
        {"s.end.if", "s", {"end", "if"}},
        {"(s).a", "", {}},   // a parenthesized base is no identifier
        {"s.(n).a", "", {}}, // a dynamic field stops the walk
        {"s.a + 1", "", {}},
        {"s.a'", "", {}},
        {"1.5", "", {}},   // a number token
        {"'s'.a", "", {}}, // a literal base
        {"[s].a", "", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Node* const tree = generate_parse_tree(c.text);
        ASSERT_NE(tree, nullptr);
        Strings fields{"stale"};
        EXPECT_EQ(pxuGetTermIDForDeref(tree, fields), c.base);
        EXPECT_EQ(fields, c.fields);
        // The same from the node under the wrapper, except that a lone token is no reference.
        Node const* const inner = gmst_FlattenedNode(tree);
        // Refilled so that the second call also has to clear the list by itself.
        fields = {"stale"};
        // The wrapper matters for a lone name: the tree of "s" gives base s, but its bare token
        // gives "". For longer references both starting points give the same answer.
        EXPECT_EQ(pxuGetTermIDForDeref(inner, fields), inner->is_token() ? "" : c.base);
        EXPECT_EQ(fields, inner->is_token() ? Strings{} : c.fields);
        // The tree is deleted last because inner points into it.
        delete_parse_tree(tree);
    }
    Strings fields{"stale"};
    // A null tree counts as no reference: the base is empty and old fields are still cleared.
    EXPECT_EQ(pxuGetTermIDForDeref(nullptr, fields), "");
    EXPECT_TRUE(fields.empty());
}

// Hand-made trees: shapes the parser never builds.
class TreeMaker {
public:
    // The text pointer is stored as it is and not copied, so it must outlive the tree; the tests
    // pass literals. Null is allowed and is used to test tokens without text.
    Node* token(std::uint16_t code, char const* text) {
        Node& n = make();
        n.kind = 0;
        n.u.text = text;
        n.token_code = code;
        return &n;
    }
    // The children are copied into the new array, so a child must be finished before it is passed
    // in: later changes to the original do not reach the copy. The same node, such as dot, can
    // therefore serve under several parents.
    Node* nonterminal(std::uint32_t code, std::vector<Node*> const& children,
                      std::uint32_t kind = 1) {
        // Children lie one after another in one array.
        std::vector<Node>& array = arrays_.emplace_back(children.size());
        for (std::size_t i = 0; i < children.size(); ++i) {
            array[i] = *children[i];
        }
        Node& n = make();
        n.kind = kind;
        n.u.nt.code = code;
        n.u.nt.child_count = static_cast<std::uint32_t>(children.size());
        // A node without children gets a null pointer here, so code that walks the tree has to
        // look at child_count first.
        n.v.first_child = array.empty() ? nullptr : array.data();
        return &n;
    }

private:
    // Each node sits in a vector of its own, so the pointers already handed out stay valid when
    // nodes_ grows. A plain vector of nodes would move them.
    Node& make() { return nodes_.emplace_back(std::vector<Node>(1)).front(); }
    // Together with arrays_ this owns all nodes, so the trees live exactly as long as their
    // TreeMaker.
    std::vector<std::vector<Node>> nodes_;
    std::vector<std::vector<Node>> arrays_;
};

TEST(StructReference, BaseAndFieldsOfHandMadeTrees) {
    TreeMaker m;
    Node* const dot = m.token(33, ".");
    struct Case {
        char const* name;
        Node const* tree;
        // An empty base does not by itself mean that the walk failed: a name token with null text
        // also reads as "", and its field is still recorded, as the null text case shows.
        char const* base;
        Strings fields;
    };
    // 82 whose name is a non-terminal: no reference.
    Node* const badName =
        m.nonterminal(82, {m.token(40, "s"), dot, m.nonterminal(12, {m.token(40, "x")})});
    // The cases pin down the shape that is required: code 82 needs three children, a base that
    // leads to a token of code 40, and a token as the name. Code 84 passes the walk on to what it
    // indexes, but not when it has two children.
    Case const cases[] = {
        {"82 of kind 2 counts as a non-terminal",
         m.nonterminal(82, {m.token(40, "s"), dot, m.token(40, "a")}, 2),
         "s",
         {"a"}},
        {"84 is walked through",
         m.nonterminal(
             21, {m.nonterminal(84, {m.nonterminal(82, {m.token(40, "s"), dot, m.token(40, "a")}),
                                     m.token(27, "("), m.token(28, ")")})}),
         "s",
         {"a"}},
        {"82 with two children", m.nonterminal(82, {m.token(40, "s"), dot}), "", {}},
        {"84 with two children", m.nonterminal(84, {m.token(40, "s"), dot}), "", {}},
        {"a base token of another code",
         m.nonterminal(82, {m.token(41, "1"), dot, m.token(40, "a")}),
         "",
         {}},
        {"a field name that is a non-terminal", badName, "", {}},
        {"the field name's code is not checked",
         m.nonterminal(82, {m.token(40, "s"), dot, m.token(45, "kw")}),
         "s",
         {"kw"}},
        {"a token whose text is null",
         m.nonterminal(82, {m.token(40, nullptr), dot, m.token(40, nullptr)}),
         "",
         {""}},
        {"21 without children stops", m.nonterminal(21, {}), "", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Strings fields{"stale"};
        EXPECT_EQ(pxuGetTermIDForDeref(c.tree, fields), c.base);
        EXPECT_EQ(fields, c.fields);
    }
}

// This split works on characters, without the parser: cut at each '.', drop what follows a '(' in
// each piece, then trim. "a(x.y).b" is cut into "a(x", "y)" and "b", which become a, y) and b. An
// empty piece after the last dot is not added, so "a." gives just a.
TEST(StructReference, DottedSplitByTextRules) {
    struct Case {
        char const* text;
        // The list is extended, not replaced. Its content also decides about a text without a dot:
        // "abc" is added to a list that has entries, but leaves an empty list empty.
        Strings before;
        Strings after;
    };
    Case const cases[] = {
        {"a(1).b . c", {}, {"a", "b", "c"}},
        {"abc", {}, {}},
        {"abc", {"x"}, {"x", "abc"}},
        {"a..b", {}, {"a", "", "b"}},
        {"a.", {}, {"a"}},
        {".a", {}, {"", "a"}},
        {"", {}, {}},
        {"", {"x"}, {"x"}},
        {".", {}, {""}},
        {"a(x.y).b", {}, {"a", "y)", "b"}}, // a '.' inside parentheses splits too
        {"  s \t.\n f(2) ", {}, {"s", "f"}},
        {"s.a", {"p", "q"}, {"p", "q", "s", "a"}},
        {"f(1)", {"x"}, {"x", "f"}},
        {"(a).b", {}, {"", "b"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        Strings list = c.before;
        pxuSplitStructReferenceInIdentifiers(c.text, list);
        EXPECT_EQ(list, c.after);
    }
}

TEST(StructReference, DottedSplitRoundTrip) {
    std::mt19937 rng(7);
    for (int round = 0; round < 500; ++round) {
        Strings parts;
        std::string text;
        // Gives 2 to 7 names. A single name would break the round trip, because a text without a
        // dot adds nothing to an empty list.
        std::size_t const n = 2 + rng() % 6;
        for (std::size_t i = 0; i < n; ++i) {
            std::string name(1 + rng() % 6, 'a');
            for (char& ch : name) {
                ch = static_cast<char>('a' + rng() % 26);
            }
            parts.push_back(name);
            // Sometimes puts a blank before the dot, which trimming has to remove. The optional
            // index added below holds digits only, so it brings in no further dot.
            text += (i > 0 ? std::string(rng() % 2, ' ') + "." : std::string()) + name;
            if (rng() % 3 == 0) {
                text += "(" + std::to_string(rng() % 100) + ")";
            }
        }
        SCOPED_TRACE(text);
        Strings list;
        pxuSplitStructReferenceInIdentifiers(text, list);
        EXPECT_EQ(list, parts);
    }
}

// ---- The host-callable function and the function table.

struct CallResult {
    std::string error; // "" on success, else the diagnostic's first identifier
    // Owned by the caller, which has to wrap or free it. It stays null when the call fails or no
    // output was asked for.
    vxArray* out = nullptr;
};

// Calls the splitter by name through the dispatcher, so argument checks and error conversion are
// covered as well. The diagnostic is reduced to its first identifier and discarded here, leaving
// the caller nothing but the array to free.
CallResult callSplit(std::vector<vxArray const*> const& inputs, int nlhs = 1) {
    // Two slots, so that a call asking for two outputs has valid room for both. Only the first is
    // passed on to the caller.
    vxArray* outputs[2] = {nullptr, nullptr};
    CallResult r;
    // Only the host call counts towards an armed C++ allocation failure.
    pxsvDiagnosticImpl* const d = pxu::testing::withCxxFailures([&] {
        return pxsvFEVAL_NoThrow(nlhs, outputs, static_cast<int>(inputs.size()), inputs.data(),
                                 kSplitName, nlhs > 0, nullptr);
    });
    if (d != nullptr) {
        r.error = pxsvGetDiagnosticItemId(d, 0);
        pxsvDiscardDiagnostic(d);
    }
    r.out = outputs[0];
    return r;
}

// Reads the cells in element order, which for the n-by-1 results here is the order of the
// expressions in the text.
Strings cellTexts(vxArray const* cell) {
    Strings texts;
    for (std::size_t i = 0; i < cell->get_number_of_elements(); ++i) {
        texts.push_back(matrix::get_string(vxGetCell(cell, i)));
    }
    return texts;
}

class HostCallable : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the module so that the calls by name can be resolved. This runs before each
        // test, and a fatal failure here keeps the test body from running.
        ASSERT_EQ(kdLoadModuleFunctionTable("px_utility", QueryKVFcnTable_px_utility()), 1u);
        // The shared instance is open before the leak checks count anything.
        ASSERT_EQ(pxuInitKorvaExprParser(), nullptr);
    }
};

TEST_F(HostCallable, TableHoldsOneEntryAndANullWord) {
    kdModuleFcnTable const* const table = QueryKVFcnTable_px_utility();
    ASSERT_NE(table, nullptr);
    // Asking again must return the same table, so its address can be kept by whoever loaded it.
    EXPECT_EQ(QueryKVFcnTable_px_utility(), table);
    ASSERT_EQ(table->count, 1u);
    // The record's first word is the entry array; an entry is two 8-byte words.
    void const* first = nullptr;
    // Read as raw bytes and not through the fields, so the test fails if the order of the members
    // in the record changes.
    std::memcpy(&first, table, sizeof first);
    EXPECT_EQ(first, table->entries);
    // Starts as ones, so the zero expected in the second word must have come from the table and
    // not from the initial value.
    std::uintptr_t words[2] = {1, 1};
    std::memcpy(words, table->entries, sizeof words);
    EXPECT_EQ(words[0], reinterpret_cast<std::uintptr_t>(&pxuSplitTopLevelExpressionsFcn));
    EXPECT_EQ(words[1], 0u);
}

TEST_F(HostCallable, KorvaCallsItByName) {
    EXPECT_TRUE(kdDoesKorvaFcnOfTypeExist(kSplitName, kdBuiltinFunction));
    struct Case {
        char const* text;
        Strings expressions;
    };
    Case const cases[] = {
        {"a, b; c", {"a", "b", "c"}},
        {"x = [1, 2]; 'a;b' % c", {"x = [1, 2]", "'a;b'"}},
        {"f(1,\n2)", {}}, // refused below: a line end inside parentheses
        {"", {}},
        {"% nothing", {}},
        {"'\xc3\xa9t\xc3\xa9', \"\xe2\x82\xac\"", {"'\xc3\xa9t\xc3\xa9'", "\"\xe2\x82\xac\""}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        pxu::testing::ArrayLeakCheck const leaks;
        {
            // The inner block ends the lives of input and result before the leak check compares
            // the counts. Without it both arrays would still be alive at that point.
            matrix::unique_vxarray_ptr const input = matrix::create(c.text);
            CallResult const r = callSplit({input.get()});
            matrix::unique_vxarray_ptr const out(r.out);
            // A line end in the text is this loop's mark for a refused case. A new case such as
            // "a\nb", which splits normally, would wrongly be expected to fail here.
            if (std::strchr(c.text, '\n') != nullptr) {
                EXPECT_EQ(r.error, "px_utility:general:ErrorInParser");
                EXPECT_EQ(r.out, nullptr);
                continue;
            }
            ASSERT_EQ(r.error, "");
            ASSERT_NE(r.out, nullptr);
            EXPECT_EQ(vxGetClassID(r.out), vxCellClass);
            // The result is a column with one row per expression. With no expressions it is still
            // one column wide, so callers can rely on the second dimension.
            EXPECT_EQ(vxGetM(r.out), c.expressions.size());
            EXPECT_EQ(vxGetN(r.out), 1u);
            EXPECT_EQ(cellTexts(r.out), c.expressions);
        }
        EXPECT_TRUE(leaks.unchanged());
    }
}

TEST_F(HostCallable, ArgumentCountsAndClasses) {
    // Both inputs are made before the leak check in the loop starts, so they are part of its
    // starting count and may outlive it.
    matrix::unique_vxarray_ptr const a = matrix::create("a, b");
    matrix::unique_vxarray_ptr const number(vxCreateDoubleScalar(1));
    struct Case {
        char const* name;
        std::vector<vxArray const*> inputs;
        int nlhs;
        char const* error;
    };
    Case const cases[] = {
        {"two inputs", {a.get(), a.get()}, 1, "korva:vx:TooManyInputs"},
        {"no input", {}, 1, "korva:vx:NotEnoughInputs"},
        {"two outputs", {a.get()}, 2, "korva:vx:TooManyOutputs"},
        {"a number", {number.get()}, 1, "korva:vx:InvalidArgument"},
        {"no output asked for", {a.get()}, 0, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        pxu::testing::ArrayLeakCheck const leaks;
        CallResult const r = callSplit(c.inputs, c.nlhs);
        EXPECT_EQ(r.error, c.error);
        // Holds for the successful call without outputs too. The function fills its first slot
        // even then, as the next test shows, but the dispatcher hands nothing out, and the leak
        // check demands that no array stays behind.
        EXPECT_EQ(r.out, nullptr);
        EXPECT_TRUE(leaks.unchanged());
    }
}

TEST_F(HostCallable, WritesOutputOneEvenWithoutOutputs) {
    matrix::unique_vxarray_ptr const input = matrix::create("p; q");
    vxArray* outputs[1] = {nullptr};
    vxArray const* inputs[1] = {input.get()};
    // Called directly, without the dispatcher, so nothing else takes care of the result: the test
    // has to own the array that is written despite nlhs being 0.
    pxuSplitTopLevelExpressionsFcn(0, outputs, 1, inputs);
    matrix::unique_vxarray_ptr const out(outputs[0]);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(vxGetArrayScope(out.get()), vxScopeKept);
    EXPECT_EQ(cellTexts(out.get()), (Strings{"p", "q"}));
    // An empty result is a 0-by-1 cell array.
    matrix::unique_vxarray_ptr const blank = matrix::create("  ");
    inputs[0] = blank.get();
    // The slot still holds the first result, which out already owns. The function may overwrite
    // that pointer but must not free it, or the array would be released twice.
    pxuSplitTopLevelExpressionsFcn(1, outputs, 1, inputs);
    matrix::unique_vxarray_ptr const none(outputs[0]);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(vxGetClassID(none.get()), vxCellClass);
    EXPECT_EQ(vxGetM(none.get()), 0u);
    EXPECT_EQ(vxGetN(none.get()), 1u);
}

TEST_F(HostCallable, SplitFailureIsThrownAsTheHostError) {
    matrix::unique_vxarray_ptr const input = matrix::create("a +");
    vxArray* outputs[1] = {nullptr};
    vxArray const* inputs[1] = {input.get()};
    EXPECT_EQ(
        pxu::testing::hostErrorId([&] { pxuSplitTopLevelExpressionsFcn(1, outputs, 1, inputs); }),
        "px_utility:general:ErrorInParser");
    // The slot is still null after the error, so a caller that catches it has no half-made array
    // to free.
    EXPECT_EQ(outputs[0], nullptr);
}

TEST_F(HostCallable, EveryAllocationFailureIsReportedAndLeavesNothing) {
    matrix::unique_vxarray_ptr const input = matrix::create("a, [1 2]; 'x y', f(3)");
    // Closed first and again after each run, so each run also has to open the parser instance and
    // those allocations are failed in turn.
    pxuTerminateKorvaExprParser();
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        CallResult const r = callSplit({input.get()});
        matrix::unique_vxarray_ptr const out(r.out);
        if (ut::fault::fired()) {
            // A failure inside the narrow splitter may come out as its general parser error, so a
            // caller cannot conclude from that identifier alone that the text was wrong.
            EXPECT_TRUE(r.error == "korva:services:OutOfMemory" ||
                        r.error == "px_utility:general:ErrorInParser")
                << r.error;
            // Here a fired failure must always end in an error without a result, which is stricter
            // than the splitter tests, where a complete answer is accepted even after a failure.
            EXPECT_EQ(r.out, nullptr);
        } else {
            ASSERT_EQ(r.error, "");
            EXPECT_EQ(cellTexts(r.out), (Strings{"a", "[1 2]", "'x y'", "f(3)"}));
        }
        pxuTerminateKorvaExprParser();
    });
    EXPECT_GT(fired, 0u);
}

} // namespace
