// Revision tags: rendering and advancing "%<AutoIncrement:N>" tags, replacing tag texts.
#include "px_utility/core_util/revision_tags.hpp"

#include "support/fault_injection.hpp"

#include "pxsv/conversion.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

using PXCoreProperties::replaceTag;
using PXCoreProperties::updateRevision;

// The spelling written into templates. The input may use another letter case, but
// %<autoincrement:5> comes out as %<AutoIncrement:5>.
std::wstring const kOpen = L"%<AutoIncrement:";
// Preset output values. They are not empty, so a test can tell an output left alone from one that
// was cleared.
std::wstring const kTemplateBefore = L"template before";
std::wstring const kRenderedBefore = L"rendered before";

std::wstring tag(std::wstring const& number) {
    return kOpen + number + L">";
}

std::string narrow(std::wstring const& w) {
    return ConvertUStringToStdString(w, true);
}

struct Outputs {
    std::wstring templateText;
    std::wstring rendered;
};

Outputs update(std::wstring const& text, bool increment) {
    pxsvString templ(kTemplateBefore);
    pxsvString rendered(kRenderedBefore);
    updateRevision(pxsvString(text), increment, templ, rendered);
    return {templ.str(), rendered.str()};
}

// An empty templateText in a row stands for refusal, and a refusal must leave both outputs alone,
// even when an earlier tag in the text was complete. A text without a tag is no refusal: it is
// copied to both outputs.
TEST(UpdateRevision, Table) {
    struct Case {
        char const* what;
        std::wstring text;
        bool increment;
        std::wstring templateText; // empty: both outputs untouched
        std::wstring rendered;
    };
    // Number texts of 127 characters pass and 128 are refused. Both rows only render, so the int
    // range, which limits advancing, plays no part.
    std::wstring const n127(127, L'1');
    // A number text runs from the opening to the first closing bracket, and only its leading
    // integer counts when advancing. In the nested row the outer number text is %<AutoIncrement:5,
    // which has no leading digits, reads as 0 and becomes 1; the second > stays as plain text,
    // giving 1>. Rendering alone converts nothing: it drops blanks but keeps a tab, and
    // 99999999999 passes through.
    Case const cases[] = {
        {"advances", L"1." + tag(L"33"), true, L"1." + tag(L"34"), L"1.34"},
        {"renders", L"1." + tag(L"33"), false, L"1." + tag(L"33"), L"1.33"},
        {"any letter case", L"v%<autoincrement:5>!", false, L"v" + tag(L"5") + L"!", L"v5!"},
        {"upper case", L"%<AUTOINCREMENT:5>", true, tag(L"6"), L"6"},
        {"blanks kept in the template", tag(L" 7 "), false, tag(L" 7 "), L"7"},
        {"blanks go when advancing", tag(L" 7 "), true, tag(L"8"), L"8"},
        {"only blanks are left out", tag(L"\t7"), false, tag(L"\t7"), L"\t7"},
        {"no digits read as 0", tag(L"x"), true, tag(L"1"), L"1"},
        {"empty number", tag(L""), true, tag(L"1"), L"1"},
        {"digits then text", tag(L"3abc"), true, tag(L"4"), L"4"},
        {"leading zeros", tag(L"007"), true, tag(L"8"), L"8"},
        {"sign", tag(L"+3"), true, tag(L"4"), L"4"},
        {"negative", tag(L"-5"), true, tag(L"-4"), L"-4"},
        {"non-ASCII number text", tag(L"\u00e97"), true, tag(L"1"), L"1"},
        {"two tags", L"a" + tag(L"1") + L"b" + tag(L"9") + L"c", true,
         L"a" + tag(L"2") + L"b" + tag(L"10") + L"c", L"a2b10c"},
        {"two tags rendered", L"a" + tag(L"1") + L"b" + tag(L"9") + L"c", false,
         L"a" + tag(L"1") + L"b" + tag(L"9") + L"c", L"a1b9c"},
        {"no tag", L"plain text", true, L"plain text", L"plain text"},
        {"opening cut short at the end", L"x%<AutoIncr", true, L"x%<AutoIncr", L"x%<AutoIncr"},
        {"tag inside the number", kOpen + tag(L"5") + L">", true, tag(L"1") + L">", L"1>"},
        {"127 characters", tag(n127), false, tag(n127), n127},
        {"no closing", L"a" + kOpen + L"12", true, L"", L""},
        {"128 characters", tag(std::wstring(128, L'1')), false, L"", L""},
        {"an earlier tag was complete", tag(L"1") + L" " + kOpen + L"2", false, L"", L""},
        {"largest number that advances", tag(L"2147483646"), true, tag(L"2147483647"),
         L"2147483647"},
        {"smallest number", tag(L"-2147483648"), true, tag(L"-2147483647"), L"-2147483647"},
        // A number whose successor does not fit an int is refused, leaving both outputs alone.
        {"successor too large", tag(L"2147483647"), true, L"", L""},
        {"number too large", tag(L"99999999999"), true, L"", L""},
        {"number too small", tag(L"-2147483649"), true, L"", L""},
        {"too large, but only rendered", tag(L"99999999999"), false, tag(L"99999999999"),
         L"99999999999"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": <" + narrow(c.text) + ">" +
                     (c.increment ? " advancing" : ""));
        Outputs const out = update(c.text, c.increment);
        if (c.templateText.empty()) {
            EXPECT_EQ(out.templateText, kTemplateBefore);
            EXPECT_EQ(out.rendered, kRenderedBefore);
        } else {
            EXPECT_EQ(narrow(out.templateText), narrow(c.templateText));
            EXPECT_EQ(narrow(out.rendered), narrow(c.rendered));
        }
    }
}

// Empty input is unlike plain text without a tag: nothing is copied, so the outputs keep their
// former values instead of becoming empty.
TEST(UpdateRevision, EmptyTextLeavesTheOutputs) {
    for (bool increment : {false, true}) {
        Outputs const out = update(L"", increment);
        EXPECT_EQ(out.templateText, kTemplateBefore);
        EXPECT_EQ(out.rendered, kRenderedBefore);
    }
}

TEST(UpdateRevision, ZeroUnitsInTheText) {
    // The explicit length 9 keeps the zero inside the string; the pointer alone would end it after
    // the 5. Advancing reads 5, stops at the zero and writes 6, dropping the rest of the number
    // text.
    std::wstring const text = kOpen + std::wstring(L"5\0 9>tail", 9);
    Outputs const out = update(text, true);
    EXPECT_EQ(out.templateText, tag(L"6") + L"tail");
    EXPECT_EQ(out.rendered, L"6tail");
    Outputs const rendered = update(text, false);
    EXPECT_EQ(rendered.templateText, text);
    // Rendering removes the blank but keeps the zero and the 9. In the literal the escape ends
    // before 9, which is no octal digit, so the seven characters are 5, zero, 9 and tail.
    EXPECT_EQ(rendered.rendered, std::wstring(L"5\09tail", 7));
}

TEST(UpdateRevision, OutputsMayBeTheInput) {
    pxsvString value(L"r" + tag(L"41"));
    pxsvString rendered;
    // value is input and template output at once, so the input must be used up or copied before an
    // output is written over it. The second call swaps the roles: value holds
    // r%<AutoIncrement:42>, receives the rendered r43, and the template goes to rendered.
    updateRevision(value, true, value, rendered);
    EXPECT_EQ(value.str(), L"r" + tag(L"42"));
    EXPECT_EQ(rendered.str(), L"r42");
    updateRevision(value, true, rendered, value);
    EXPECT_EQ(value.str(), L"r43");
    EXPECT_EQ(rendered.str(), L"r" + tag(L"43"));
}

// Many tags and a long text: each part of the text is looked at a bounded number of times.
TEST(UpdateRevision, ManyTags) {
    std::wstring text;
    std::wstring expected;
    for (int i = 0; i < 20000; ++i) {
        text += L"x" + tag(std::to_wstring(i));
        expected += L"x" + std::to_wstring(i + 1);
    }
    Outputs const out = update(text, true);
    EXPECT_EQ(out.rendered, expected);
}

// Either both outputs are written or neither is. Two tags in the text make the result build up
// over several steps, and a failure partway must not leave templ or rendered changed.
TEST(UpdateRevision, AllocationFailureLeavesTheOutputs) {
    std::wstring const text = L"rev " + tag(L"9") + L" of " + tag(L" 2 ");
    // Copies of values made here allocate nothing inside the runs.
    pxsvString const templateBefore(L"t");
    pxsvString const renderedBefore(L"r");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        pxsvString templ = templateBefore;
        pxsvString rendered = renderedBefore;
        try {
            pxsvString const input(text);
            pxu::testing::withCxxFailures([&] { updateRevision(input, true, templ, rendered); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(rendered.str(), L"rev 10 of 3");
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(templ.str(), L"t");
            EXPECT_EQ(rendered.str(), L"r");
        }
    });
    EXPECT_GT(fired, 0u);
}

// Matches are taken from left to right without overlap, and inserted text is not searched again:
// aaa with tag aa gives ba, and %t replaced by %t%t ends after one step. An empty tag text matches
// nowhere and returns the text as it is.
TEST(ReplaceTag, Table) {
    struct Case {
        std::wstring text;
        std::wstring tagText;
        std::wstring replacement;
        std::wstring expected;
    };
    Case const cases[] = {
        {L"a%Ta%t", L"%t", L"X", L"aXaX"},
        {L"a%t", L"%t", L"%t%t", L"a%t%t"},
        {L"", L"%t", L"X", L""},
        {L"abc", L"", L"X", L"abc"},
        {L"abc", L"x", L"X", L"abc"},
        {L"ab", L"abc", L"X", L"ab"},
        {L"aaaa", L"aa", L"b", L"bb"},
        {L"aaa", L"aa", L"b", L"ba"},
        {L"xxABCxxabc", L"abc", L"", L"xxxx"},
        {L"\u00c9t\u00e9", L"\u00e9", L"e", L"ete"}, // Latin-1 letters match without case
        {L"abc", L"abc", L"0123456789", L"0123456789"},
        {std::wstring(L"a\0b\0", 4), L"b", L"c", std::wstring(L"a\0c\0", 4)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("<" + narrow(c.text) + "> tag <" + narrow(c.tagText) + "> by <" +
                     narrow(c.replacement) + ">");
        pxsvString const result =
            replaceTag(pxsvString(c.text), pxsvString(c.tagText), pxsvString(c.replacement));
        EXPECT_EQ(result.str(), c.expected);
    }
}

// The result is returned by value, so a failure leaves no output half written; only the exception
// itself has to reach the caller.
TEST(ReplaceTag, AllocationFailurePropagates) {
    pxsvString const text(L"one %T two %t three %t");
    pxsvString const tagText(L"%t");
    pxsvString const replacement(L"[value]");
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxsvString const result = pxu::testing::withCxxFailures(
                [&] { return replaceTag(text, tagText, replacement); });
            // A run that returns normally must not have swallowed a fired failure.
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(result.str(), L"one [value] two [value] three [value]");
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(fired, 0u);
}

} // namespace
