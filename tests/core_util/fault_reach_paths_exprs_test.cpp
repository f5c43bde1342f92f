// Block path text helpers and expression helpers when each of their allocations fails, through
// the host allocator and the C++ allocator: std::bad_alloc or the documented failure value
// (the out-of-memory diagnostic, empty or null text, no answer) and nothing left behind, or the
// whole result.
#include "px_utility/core_util/block_path_util.hpp"
#include "px_utility/core_util/expr_parser.hpp"
#include "px_utility/core_util/field_name_util.hpp"
#include "px_utility/core_util/plexa_version.hpp"
#include "px_utility/core_util/top_level_expr.hpp"

#include "support/block_path_peer.hpp"
#include "support/fault_reach.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/ustring.hpp"
#include "ut/ut_alloc.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::BlockPathUtil;
using pxu::PlexaVersion;
using pxu::testing::expectResultOrFailure;
using Peer = pxu::BlockPathUtilPeer;

// One text stands for three forms of failure: the out-of-memory diagnostic, an empty wide name and
// a null narrow name. The cases can then compare plain strings.
constexpr char kOutOfMemory[] = "out of memory";

// Each wchar_t is cut to one char with no conversion, so a unit outside ASCII would lose bits and
// compare wrongly.
std::string narrow(std::wstring const& s) {
    return std::string(s.begin(), s.end()); // the texts here are ASCII
}

// The text is copied twice, first wide and then narrow. When this runs inside a case's call, those
// copies are allocations of that call too, and a failure in them shows as std::bad_alloc.
std::string narrow(pxsvString const& s) {
    return narrow(std::wstring(s.c_str()));
}

// A diagnostic given back: kOutOfMemory for the out-of-memory one, else its text; released.
std::string reportOf(pxsvDiagnosticImpl* d) {
    // Null has to be ruled out before the diagnostic is inspected. The text is copied into report
    // here because the diagnostic it comes from is discarded on the next line. Null gives "none",
    // which the callers take as success.
    std::string const report = d == nullptr                     ? "none"
                               : pxsvIsOutOfMemoryDiagnostic(d) ? kOutOfMemory
                                                                : pxsvDiagnosticToString(d);
    pxsvDiscardDiagnostic(d);
    return report;
}

// A host text given back, released also when copying it fails.
std::string hostText(char* text) {
    // Ownership is taken before the copy, so a std::bad_alloc from building the returned string
    // still frees the block on unwinding. The returned string is complete before owned is
    // destroyed. unique_ptr does not call its deleter for null, so a null text needs no branch
    // here.
    std::unique_ptr<char, void (*)(void*)> const owned(text, &utFree);
    return text == nullptr ? "<null>" : text;
}

// A row compares rendered text, so calls with quite different results share one table. Most calls
// capture locals of their test by reference, so a row must not outlive the test body that made it.
struct Case {
    char const* what;
    // The call's result without a failure.
    char const* whole;
    // The call, its result rendered as text.
    std::function<std::string()> call;
    // What the call gives when an allocation fails, other than std::bad_alloc (null: nothing).
    char const* failed;
};

// Each call once per allocation it makes: when the failure fired, std::bad_alloc or c.failed;
// otherwise the whole result (also without any failure armed).
void walk(Case const* begin, Case const* end) {
    for (Case const* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        // A run with no failure armed comes first. A wrong result here ends the walk, and the
        // remaining cases are skipped, because a fatal assertion returns from this function.
        ASSERT_EQ(c->call(), c->whole);
        // The list stays empty for a null c->failed, which leaves std::bad_alloc as the one
        // accepted way to fail.
        std::vector<std::string> failed;
        if (c->failed != nullptr) {
            failed.emplace_back(c->failed);
        }
        expectResultOrFailure(c->call, std::string(c->whole), failed);
    }
}

// The inputs are built before the cases run, so their own allocations are not among those made to
// fail. The calls hold references to them.
TEST(FaultReachPathsExprs, BlockPathText) {
    // The '|' in this name is the same character that joins the parts, so encoding has to mark it:
    // "...name|x" becomes "...name~|x", and the bare '|' after it is the real separator.
    pxsvString const first(L"a_model_with_a_long_name|x");
    pxsvString const second(L"a_referenced_model_name");
    // The slash inside this part is expected to come through encodePath unescaped, giving
    // ".../a_subsystem/of_it".
    pxsvString const third(L"a_subsystem/of_it");
    // This text holds both kinds of bar: "~|" belongs to the first name, and the bare '|' ends it.
    // The '/' then parts the second name from the third.
    pxsvString const encoded(L"a_model_with_a_long_name~|x|a_referenced_model_name/a_subsystem");
    // The newline sits inside the last block name, so it separates the helpers that keep it from
    // replaceNewlineChars, which turns it into a space.
    std::wstring const path = L"a_model_with_a_long_name/a_subsystem/a_block\nwith a newline";
    Case const cases[] = {
        {"encodePath", "a_model_with_a_long_name~|x|a_referenced_model_name/a_subsystem/of_it",
         [&] {
             pxsvString out;
             BlockPathUtil::encodePath(first, second, third, out, BlockPathUtil::BarSeparator);
             return narrow(out);
         },
         nullptr},
        {"decodePath", "a_model_with_a_long_name|x a_referenced_model_name a_subsystem",
         [&] {
             // The three parts are joined with single spaces, so an empty part would show up as
             // two spaces in a row.
             pxsvString f, s, t;
             BlockPathUtil::decodePath(encoded, false, f, s, t, nullptr);
             return narrow(f) + " " + narrow(s) + " " + narrow(t);
         },
         nullptr},
        {"decodePath, whole remainder",
         "a_model_with_a_long_name|x  a_referenced_model_name/a_subsystem",
         [&] {
             // With true, the text after the bare '|' is not split at its '/': it all goes to the
             // third part and the second stays empty. That is why the expected text has two spaces
             // after "|x".
             pxsvString f, s, t;
             BlockPathUtil::decodePath(encoded, true, f, s, t, nullptr);
             return narrow(f) + " " + narrow(s) + " " + narrow(t);
         },
         nullptr},
        {"encodedToNormalPath", "a_model_with_a_long_name|x/a_subsystem",
         [&] {
             // The middle part is left out: the first name is unescaped and joined to
             // "a_subsystem" with '/', and "a_referenced_model_name" does not appear.
             pxsvString out;
             BlockPathUtil::encodedToNormalPath(encoded, out);
             return narrow(out);
         },
         nullptr},
        {"escapePathSeparators", "a_model_with_a_long_name~|x",
         [&] {
             pxsvString out;
             Peer::escapePathSeparators(first, out);
             return narrow(out);
         },
         nullptr},
        {"unescapePathSeparators", "a_model_with_a_long_name|x|a_referenced_model_name/a_subsystem",
         [&] {
             // Only the tilde goes. The unescaped bar and the separating bar look the same
             // afterwards, so the result can no longer be split into its parts.
             pxsvString out;
             Peer::unescapePathSeparators(encoded, out);
             return narrow(out);
         },
         nullptr},
        {"createDecodedString", "a_model_with_a_long_name|x|a_referenced_model_name/a_subsystem",
         [&] {
             // For this input the result equals that of unescapePathSeparators.
             pxsvString out;
             Peer::createDecodedString(encoded, out);
             return narrow(out);
         },
         nullptr},
        {"getModelFromUPath", "a_model_with_a_long_name",
         [&] { return narrow(BlockPathUtil::getModelFromUPath(path.c_str())); }, nullptr},
        {"stripModelNameFromPath wide", "a_subsystem/a_block\nwith a newline",
         [&] { return narrow(BlockPathUtil::stripModelNameFromPath(path.c_str())); }, nullptr},
        {"getBlockNameFromPath wide", "a_block\nwith a newline",
         [&] { return narrow(BlockPathUtil::getBlockNameFromPath(path)); }, nullptr},
        {"replaceNewlineChars wide", "a_model_with_a_long_name/a_subsystem/a_block with a newline",
         [&] { return narrow(BlockPathUtil::replaceNewlineChars(path)); }, nullptr},
        {"replaceNewlineChars narrow",
         "a_model_with_a_long_name/a_subsystem/a_block with a newline",
         [&] { return BlockPathUtil::replaceNewlineChars(narrow(path)); }, nullptr},
        {"GetBlockFullPathWithEscaping",
         "\"a_model_with_a_long_name/a_subsystem/a_block\nwith a newline|\"",
         [&] {
             // The expected text is wrapped in double quotes, has a '|' just before the closing
             // quote and keeps the newline as it is.
             std::string out;
             BlockPathUtil::GetBlockFullPathWithEscaping(path, out, true);
             return out;
         },
         nullptr},
        {"WriteHiddenBlockName wide", "TmpConversionAtGainInport2",
         [] {
             // This overload reports exhausted memory as an empty name, which is mapped to
             // kOutOfMemory. The last argument picks the word before the number: true gives
             // "Inport2" here, false gives "Outport2" in the next case.
             std::wstring const name = WriteHiddenBlockName(L"Conversion", L"Gain", 2, true);
             return name.empty() ? kOutOfMemory : narrow(name);
         },
         kOutOfMemory},
        {"WriteHiddenBlockName narrow", "TmpConversionAtGainOutport2",
         [] {
             // Null is tested before hostText, which would render it as "<null>" and match neither
             // accepted result. Otherwise hostText copies the name and frees the host block.
             char* const name = WriteHiddenBlockName("Conversion", "Gain", 2, false);
             return name == nullptr ? kOutOfMemory : hostText(name);
         },
         kOutOfMemory},
    };
    walk(std::begin(cases), std::end(cases));
}

TEST(FaultReachPathsExprs, ExpressionsNamesAndVersions) {
    // The tree is parsed once, outside the walk, so failures of the parse itself are not exercised
    // by the case that uses it. The deleter releases it when the test ends.
    std::unique_ptr<_K_parse_tree_T<char>, void (*)(_K_parse_tree_T<char>*)> const tree(
        generate_parse_tree("a_structure(2).a_field_name.a_sub_field"), &delete_parse_tree);
    // This has to be fatal, since a case below passes the tree on.
    ASSERT_NE(tree, nullptr);
    Case const cases[] = {
        {"pxuParseTopLevelExpressions wide", "first_value = 1;second_value(2).field;% a comment;",
         [] {
             // Expressions are listed first and comments after them, each closed by ';'. The
             // comment leaves its expression together with the blank before it, so "first_value =
             // 1 % a comment" gives "first_value = 1" and "% a comment".
             std::vector<std::wstring> expressions, comments;
             std::string const report = reportOf(pxuParseTopLevelExpressions(
                 L"first_value = 1 % a comment\nsecond_value(2).field", expressions, comments));
             // The report itself becomes the result. Only the out-of-memory one matches the case's
             // failed value, so any other diagnostic fails the test and shows its text. The
             // vectors are not looked at in that case.
             if (report != "none") {
                 return report;
             }
             std::string out;
             for (std::wstring const& e : expressions) {
                 out += narrow(e) + ";";
             }
             for (std::wstring const& c : comments) {
                 out += narrow(c) + ";";
             }
             return out;
         },
         kOutOfMemory},
        {"pxuParseTopLevelExpressions wide, no comments", "first_value = 1;second_value(2).field;",
         [] {
             // Without a vector for comments the comment is dropped, and the expressions are the
             // same as in the case above.
             std::vector<std::wstring> expressions;
             std::string const report = reportOf(pxuParseTopLevelExpressions(
                 L"first_value = 1 % a comment\nsecond_value(2).field", expressions));
             if (report != "none") {
                 return report;
             }
             std::string out;
             for (std::wstring const& e : expressions) {
                 out += narrow(e) + ";";
             }
             return out;
         },
         kOutOfMemory},
        {"pxuGetTermIDForDeref", "a_structure;a_field_name;a_sub_field;",
         [&] {
             // The first name is the return value and the names after it go into fields. The index
             // "(2)" appears in neither.
             std::vector<std::string> fields;
             std::string out = pxuGetTermIDForDeref(tree.get(), fields) + ";";
             for (std::string const& f : fields) {
                 out += f + ";";
             }
             return out;
         },
         nullptr},
        {"pxuIsDirectStructReference narrow", "1",
         [] {
             // The answer is rendered as "1" or "0". A failure while the argument string is built
             // throws, whereas one inside the call may come back as "0", so both are accepted.
             return std::to_string(pxuIsDirectStructReference(std::string("a_structure(1).field")));
         },
         "0"}, // no tree came back: no direct reference
        {"pxuIsDirectStructReference wide", "1",
         [] {
             return std::to_string(
                 pxuIsDirectStructReference(std::wstring(L"a_structure(1).a_field_name")));
         },
         "0"},
        {"pxuSplitStructReferenceInIdentifiers", "a_structure;a_field_name;a_sub_field;",
         [] {
             // The index and the blanks around the second '.' are dropped, which leaves three bare
             // identifiers.
             std::vector<std::string> ids;
             pxuSplitStructReferenceInIdentifiers("a_structure(1).a_field_name . a_sub_field", ids);
             std::string out;
             for (std::string const& id : ids) {
                 out += id + ";";
             }
             return out;
         },
         nullptr},
        {"getUniqueMangledNames",
         "sig_1_a_name_with_spaces_1;sig_1_a_name_with_spaces_2;a_valid_name_that_is_long;",
         [] {
             // The list is rewritten in place, so each call starts from a new one. "1 a name with
             // spaces" starts with a digit and becomes "sig_1_a_name_with_spaces". Occurring
             // twice, it is then numbered _1 and _2, while the valid unique name stays.
             std::vector<std::string> names = {"1 a name with spaces", "1 a name with spaces",
                                               "a_valid_name_that_is_long"};
             pxu::KVStructFieldNameUtil::getUniqueMangledNames(names, "sig");
             std::string out;
             for (std::string const& n : names) {
                 out += n + ";";
             }
             return out;
         },
         nullptr},
        {"PlexaVersion::fromString", "12.3.4",
         [] {
             // Reading stops after "12.3.4" and the words behind it are ignored. Turning the
             // version back into text checks all three numbers at once.
             return narrow(
                 PlexaVersion::fromString(pxsvString(L"12.3.4 and a text after the numbers"))
                     .getString());
         },
         nullptr},
    };
    walk(std::begin(cases), std::end(cases));
}

} // namespace
