// Block path objects: parsing and printing the plain form, comparisons under the block diagram
// case rule, and the copy and reference lists.
#include "px_utility/core_util/block_path_objects.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"

#include "pxsv/conversion.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pxu::feature::bdcase::FeatureFlagScopeGuard;
using Mode = pxu::feature::bdcase::flag;

// Expected and actual texts both go through this conversion before they are compared or traced, so
// a mismatch prints as readable narrow text instead of wide units.
std::string narrow(std::wstring const& w) {
    return ConvertUStringToStdString(w, true);
}

// Copies each name out of the path by index, so the result does not depend on the path's lifetime.
// The block diagram name is left out: "m/a" parsed with the flag gives {a}, without it {m, a}.
std::vector<std::wstring> blockNames(PXBlockPath const& p) {
    std::vector<std::wstring> names;
    for (std::size_t i = 0; i < p.getNumBlockNames(); ++i) {
        names.push_back(p.getBlockName(i).str());
    }
    return names;
}

// The constructors under test take a pointer and a count, so the converted names have to lie in
// one contiguous block that the caller keeps alive during the call.
std::vector<pxsvString> hostNames(std::vector<std::wstring> const& names) {
    return std::vector<pxsvString>(names.begin(), names.end());
}

// With the flag, the text up to the first slash is cut off as the block diagram name before
// escapes are looked at. In the rest a single slash ends a name and a double slash stands for one
// slash inside a name; printing doubles such slashes again.
TEST(BlockPath, ParseAndPrint) {
    struct Case {
        std::wstring text;
        // Second constructor argument. It decides how the text is read and is not derived from it,
        // so most texts can be read both ways.
        bool includes;
        // Stays empty when includes is false; getFullPath(true) then still prints the separator,
        // which gives "/m/a/b" for the names m, a, b.
        std::wstring blockDiagram;
        std::vector<std::wstring> names;
        std::wstring fullWith;    // getFullPath(true)
        std::wstring fullWithout; // getFullPath(false)
    };
    // Slashes pair up from the left: in "a///b" the first two give the slash in "a/" and the third
    // ends that name, leaving "b". A trailing single slash adds no empty name, while a leading one
    // does. A carriage return is read as a newline, so that row prints a text different from its
    // input.
    Case const cases[] = {
        {L"m/a/b", true, L"m", {L"a", L"b"}, L"m/a/b", L"a/b"},
        {L"m/a/b", false, L"", {L"m", L"a", L"b"}, L"/m/a/b", L"m/a/b"},
        {L"m/a//b/c", true, L"m", {L"a/b", L"c"}, L"m/a//b/c", L"a//b/c"},
        {L"m", true, L"m", {}, L"m", L""},
        {L"m", false, L"", {L"m"}, L"/m", L"m"},
        // The block diagram name ends at the first slash, escapes or not.
        {L"m//a", true, L"m", {L"", L"a"}, L"m//a", L"/a"},
        {L"m/a/", true, L"m", {L"a"}, L"m/a", L"a"},
        {L"m/a//", true, L"m", {L"a/"}, L"m/a//", L"a//"},
        {L"m/a///b", true, L"m", {L"a/", L"b"}, L"m/a///b", L"a///b"},
        {L"m/a\rb/c\r", true, L"m", {L"a\nb", L"c\n"}, L"m/a\nb/c\n", L"a\nb/c\n"},
        {L"m/", true, L"m", {}, L"m", L""},
        {L"/a", true, L"", {L"a"}, L"/a", L"a"},
        {L"/a", false, L"", {L"", L"a"}, L"//a", L"/a"},
        {L"", true, L"", {}, L"", L""},
        {L"", false, L"", {}, L"", L""},
        {L"/", false, L"", {L""}, L"/", L""},
        {L"//", false, L"", {L"/"}, L"///", L"//"},
        {L"a\\/b/c", true, L"a\\", {L"b", L"c"}, L"a\\/b/c", L"b/c"},
        {L"m/x  y/\u00e9\u2211",
         true,
         L"m",
         {L"x  y", L"\u00e9\u2211"},
         L"m/x  y/\u00e9\u2211",
         L"x  y/\u00e9\u2211"},
    };
    for (Case const& c : cases) {
        // The angle brackets make an empty text and blanks at either end visible in the failure
        // message.
        SCOPED_TRACE("<" + narrow(c.text) + ">" + (c.includes ? " with" : " without"));
        PXBlockPath const p(pxsvString(c.text), c.includes);
        // This reports the flag as it was passed, even when the name is empty, as for the empty
        // text read with true.
        EXPECT_EQ(p.includesBlockDiagramName(), c.includes);
        EXPECT_EQ(narrow(p.getBlockDiagramName().str()), narrow(c.blockDiagram));
        EXPECT_EQ(blockNames(p), c.names);
        EXPECT_EQ(narrow(p.getFullPath(true)), narrow(c.fullWith));
        EXPECT_EQ(narrow(p.getFullPath(false)), narrow(c.fullWithout));
    }
}

// Names passed as an array are taken as they are: a slash in "a/b" is part of the name and is
// doubled only on printing. The flag decides whether the first element becomes the block diagram
// name.
TEST(BlockPath, NameConstructors) {
    std::vector<pxsvString> const names = hostNames({L"m", L"a/b", L""});
    // The count of 2 stops before the empty third name, so the path prints as "top/m/a//b" with no
    // trailing slash.
    PXBlockPath const withName(pxsvString(L"top"), names.data(), 2);
    EXPECT_TRUE(withName.includesBlockDiagramName());
    EXPECT_EQ(withName.getBlockDiagramName(), pxsvString(L"top"));
    EXPECT_EQ(blockNames(withName), (std::vector<std::wstring>{L"m", L"a/b"}));
    EXPECT_EQ(withName.getFullPath(true), L"top/m/a//b");

    // The first of the three names moves into the block diagram name and two block names remain.
    // The empty last one shows only as the trailing slash of "m/a//b/", which parsing would not
    // turn back into a name.
    PXBlockPath const first(names.data(), 3, true);
    EXPECT_TRUE(first.includesBlockDiagramName());
    EXPECT_EQ(first.getBlockDiagramName(), pxsvString(L"m"));
    EXPECT_EQ(blockNames(first), (std::vector<std::wstring>{L"a/b", L""}));
    EXPECT_EQ(first.getFullPath(true), L"m/a//b/");

    PXBlockPath const all(names.data(), 3, false);
    EXPECT_FALSE(all.includesBlockDiagramName());
    EXPECT_TRUE(all.getBlockDiagramName().empty());
    EXPECT_EQ(blockNames(all), (std::vector<std::wstring>{L"m", L"a/b", L""}));

    // No names at all: nothing to read, whatever the flag asks.
    for (bool includes : {false, true}) {
        PXBlockPath const none(names.data(), 0, includes);
        EXPECT_EQ(none.includesBlockDiagramName(), includes);
        EXPECT_TRUE(none.getBlockDiagramName().empty());
        EXPECT_EQ(none.getNumBlockNames(), 0u);
        // With a null pointer the count of 5 must be ignored, otherwise the constructor would read
        // through null.
        PXBlockPath const null(nullptr, 5, includes);
        EXPECT_EQ(null.getNumBlockNames(), 0u);
    }
    // Giving a block diagram name sets the flag even if that name is empty, and the null array
    // with a count of 3 adds no block names.
    PXBlockPath const emptyName(pxsvString(), nullptr, 3);
    EXPECT_TRUE(emptyName.includesBlockDiagramName());
    EXPECT_EQ(emptyName.getFullPath(true), L"");

    PXBlockPath copy = withName;
    EXPECT_TRUE(copy.isEqual(withName));
    // Assignment has to replace the flag along with the names: copy held "top" and the flag
    // before, and has neither afterwards.
    copy = all;
    EXPECT_EQ(blockNames(copy), blockNames(all));
    EXPECT_FALSE(copy.includesBlockDiagramName());
}

// Names that print and parse back to themselves: not empty, not starting with a slash (a
// slash before one would double it), any other units; the block diagram name holds no slash.
TEST(BlockPath, PrintedPathsParseBack) {
    // The fixed seed gives the same engine sequence on each run, so a failing round can be
    // repeated.
    std::mt19937 rng(5);
    // There is no carriage return here, because parsing turns it into a newline and such a name
    // would not come back unchanged.
    wchar_t const alphabet[] = L"ab/ \t\n\\~|@.\u00e9\u2211";
    // The array has 13 units plus the terminating null, 14 in all. The upper bound is inclusive,
    // so 14 - 2 = 12 is the index of the last real unit.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet / sizeof alphabet[0] - 2);
    std::uniform_int_distribution<int> size(1, 6);
    for (int round = 0; round < 3000; ++round) {
        // A draw of 1 to 6 less one gives 0 to 5 names, so a path made of the block diagram name
        // alone is covered too.
        std::vector<std::wstring> names(static_cast<std::size_t>(size(rng)) - 1);
        for (std::wstring& name : names) {
            // Draws the whole name again while it starts with a slash. The names "a" and "/b"
            // would print as "a///b", which parses as "a/" and "b".
            do {
                name.assign(static_cast<std::size_t>(size(rng)), L'a');
                for (wchar_t& ch : name) {
                    ch = alphabet[pick(rng)];
                }
            } while (name[0] == L'/');
        }
        std::wstring model(static_cast<std::size_t>(size(rng)), L'm');
        // Puts an x in front when the draw happens to be a slash, so the name is a run of m or an
        // x followed by m. A slash must not get in, since parsing would end the name there.
        model[0] = alphabet[pick(rng)] == L'/' ? L'x' : model[0];
        std::vector<pxsvString> const host = hostNames(names);
        PXBlockPath const built(pxsvString(model), host.data(), host.size());
        std::wstring const text = built.getFullPath(true);
        SCOPED_TRACE("<" + narrow(text) + ">");
        PXBlockPath const parsed(pxsvString(text), true);
        EXPECT_EQ(parsed.getBlockDiagramName(), built.getBlockDiagramName());
        EXPECT_EQ(blockNames(parsed), names);
        EXPECT_TRUE(parsed.isEqual(built));
        // The text without the block diagram name has to be parsed with the flag off, or its first
        // block name would be taken for the block diagram name.
        PXBlockPath const inner(pxsvString(built.getFullPath(false)), false);
        EXPECT_EQ(blockNames(inner), names);
    }
}

// A result of zero means equal. Runs of white space count as one blank, a tab equals a space and
// blanks at the ends are ignored, but "ab" and "a b" differ, and so do "a" and "A".
TEST(BlockPath, CompareNames) {
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        bool equal;
    };
    Case const cases[] = {
        {L"a", L"a", true},      {L"", L"", true},     {L"a b", L"a  b", true},
        {L"a\tb", L"a b", true}, {L" a ", L"a", true}, {L"a", L"A", false},
        {L"ab", L"a b", false},  {L"a", L"", false},   {L"a/b", L"a/b", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.a) + " | " + narrow(c.b));
        EXPECT_EQ(PXBlockPath::compareNames(pxsvString(c.a), pxsvString(c.b)) == 0, c.equal);
    }
    // Block names follow that rule whatever the block diagram case mode says.
    FeatureFlagScopeGuard const on(Mode::on);
    EXPECT_TRUE(
        PXBlockPath(pxsvString(L"m/a  b"), true).isEqual(PXBlockPath(pxsvString(L"m/a b"), true)));
    EXPECT_FALSE(
        PXBlockPath(pxsvString(L"m/a"), true).isEqual(PXBlockPath(pxsvString(L"m/A"), true)));
}

std::string const kNameWarn = "px_utility:caseSensitiveBlockDiagramNames:NameWarn";

// If only one path carries a block diagram name, that name is ignored and the block names decide.
// If both do, the names are compared under the current mode, and then the block names.
TEST(BlockPath, EqualityUnderEachMode) {
    struct Case {
        wchar_t const* a;
        bool aIncludes;
        wchar_t const* b;
        bool bIncludes;
        // Off and warn both accept names that differ only in case, and warn also reports them; on
        // requires the same case.
        bool off, warn, on; // isEqual under each mode
        bool warned;        // a NameWarn in mode warn
    };
    // The pair "m/a/b" and "M/a/c" is unequal yet warns, because the block diagram names are
    // compared before the block names b and c. "m" against "n" is no match in any case, so it
    // stays silent.
    Case const cases[] = {
        {L"m/a", true, L"a", false, true, true, true, false},
        {L"a", false, L"m/a", true, true, true, true, false},
        {L"m/a", true, L"M/a", true, true, true, false, true},
        {L"m/a", true, L"m/a", true, true, true, true, false},
        {L"m/a", true, L"n/a", true, false, false, false, false},
        {L"m/a", false, L"M/a", false, false, false, false, false}, // m is a block name here
        {L"m/a", true, L"m/a/b", true, false, false, false, false},
        {L"m/a/b", true, L"M/a/c", true, false, false, false, true},
        {L"m", true, L"M", true, true, true, false, true},
        {L"", true, L"", true, true, true, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(narrow(c.a) + (c.aIncludes ? " (with)" : "") + " | " + narrow(c.b) +
                     (c.bIncludes ? " (with)" : ""));
        PXBlockPath const a(pxsvString(c.a), c.aIncludes);
        PXBlockPath const b(pxsvString(c.b), c.bIncludes);
        // The same two objects are compared under all three modes, so the mode has to be read at
        // the comparison and not kept from construction.
        for (auto [mode, expected] : {std::pair{Mode::off, c.off}, std::pair{Mode::warn, c.warn},
                                      std::pair{Mode::on, c.on}}) {
            SCOPED_TRACE(static_cast<int>(mode));
            FeatureFlagScopeGuard const guard(mode);
            // A new capture for each mode starts with no warnings, so the count below belongs to
            // this one comparison.
            pxu::testing::WarningCapture warnings;
            EXPECT_EQ(a.isEqual(b), expected);
            std::size_t const expectedWarnings = mode == Mode::warn && c.warned ? 1 : 0;
            // Has to stop the test on a mismatch, since the first warning is read by index below.
            ASSERT_EQ(warnings.warnings().size(), expectedWarnings);
            if (expectedWarnings == 1) {
                EXPECT_EQ(warnings.warnings()[0].first, kNameWarn);
            }
        }
    }
}

TEST(BlockPath, SameBlockDiagram) {
    PXBlockPath const with(pxsvString(L"m/a"), true);
    PXBlockPath const upper(pxsvString(L"M/b"), true);
    // Same text as the path above, but here m is a block name and the block diagram name is empty.
    PXBlockPath const without(pxsvString(L"m/a"), false);
    {
        FeatureFlagScopeGuard const off(Mode::off);
        EXPECT_TRUE(with.isSameBlockDiagram(upper));
        EXPECT_TRUE(with.isSameBlockDiagram(pxsvString(L"M")));
        // Either path without the flag: never the same, even for equal names.
        EXPECT_FALSE(with.isSameBlockDiagram(without));
        EXPECT_FALSE(without.isSameBlockDiagram(with));
        EXPECT_FALSE(without.isSameBlockDiagram(without));
        // Both names are empty here, and the answer is still false because the path lacks the
        // flag.
        EXPECT_FALSE(without.isSameBlockDiagram(pxsvString()));
        EXPECT_FALSE(with.isSameBlockDiagram(pxsvString(L"a")));
    }
    FeatureFlagScopeGuard const on(Mode::on);
    EXPECT_FALSE(with.isSameBlockDiagram(upper));
    EXPECT_FALSE(with.isSameBlockDiagram(pxsvString(L"M")));
    EXPECT_TRUE(with.isSameBlockDiagram(pxsvString(L"m")));
    EXPECT_TRUE(with.isSameBlockDiagram(with));
}

// ---- Lists ------------------------------------------------------------------------------------

std::vector<std::wstring> texts(PXBlockPathList const& list) {
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < list.getNumPaths(); ++i) {
        // Printing with the block diagram name lets a path without one show up in the comparison:
        // the block names x and y alone give "/x/y".
        out.push_back(list.getBlockPath(i).getFullPath(true));
    }
    return out;
}

TEST(BlockPathList, IsEmptyTellsThatPathsAreHeld) {
    PXBlockPathCopyList copies;
    PXBlockPathReferenceList references;
    EXPECT_FALSE(copies.isEmpty());
    EXPECT_FALSE(references.isEmpty());
    PXBlockPath const p(pxsvString(L"m/a"), true);
    copies.addBlockPath(p);
    references.addBlockPath(p);
    EXPECT_TRUE(copies.isEmpty());
    EXPECT_TRUE(references.isEmpty());
}

TEST(BlockPathList, CopyListAddsAndCopies) {
    std::vector<pxsvString> const names = hostNames({L"x", L"y"});
    PXBlockPathCopyList list;
    // Reserving must not create entries; the list below has exactly five paths, not eight.
    list.reserve(8);
    PXBlockPath const p(pxsvString(L"m/a"), true);
    list.addBlockPath(p);
    list.addBlockPath(p); // no duplicate check
    // The remaining three overloads take the same arguments as the path constructors and append
    // the path built from them.
    list.addBlockPath(pxsvString(L"top"), names.data(), 2);
    list.addBlockPath(pxsvString(L"n/b//c"), true);
    list.addBlockPath(names.data(), 2, false);
    std::vector<std::wstring> const expected = {L"m/a", L"m/a", L"top/x/y", L"n/b//c", L"/x/y"};
    EXPECT_EQ(texts(list), expected);
    EXPECT_FALSE(list.getBlockPath(4).includesBlockDiagramName());
    EXPECT_NE(&list.getBlockPath(0), &p); // a copy

    PXBlockPathCopyList const copy(list);
    EXPECT_EQ(texts(copy), expected);
    // The cast selects the constructor that takes a pointer to any list; null there means an empty
    // list.
    PXBlockPathCopyList const fromNull(static_cast<PXBlockPathList const*>(nullptr));
    EXPECT_EQ(fromNull.getNumPaths(), 0u);
    PXBlockPathCopyList const fromBase(static_cast<PXBlockPathList const*>(&list));
    EXPECT_EQ(texts(fromBase), expected);

    PXBlockPathCopyList assigned;
    // The old entry shows that assignment replaces the contents and does not append to them.
    assigned.addBlockPath(pxsvString(L"old/path"), true);
    assigned = list;
    EXPECT_EQ(texts(assigned), expected);
    // Going through the base type selects the assignment from any list. Clearing the target before
    // reading the source would empty both, as they are one object.
    PXBlockPathList const& base = assigned;
    assigned = base; // itself, through the base
    EXPECT_EQ(texts(assigned), expected);
    PXBlockPathCopyList const& self = assigned;
    assigned = self; // itself, as a copy list
    EXPECT_EQ(texts(assigned), expected);
    PXBlockPathCopyList fromEmpty;
    assigned = static_cast<PXBlockPathList const&>(fromEmpty);
    EXPECT_EQ(assigned.getNumPaths(), 0u);
}

// A reference list that points into the copy list being assigned from it.
TEST(BlockPathList, AssigningReferencesToTheirOwnPaths) {
    PXBlockPathCopyList copies;
    copies.addBlockPath(pxsvString(L"m/a"), true);
    copies.addBlockPath(pxsvString(L"m/b"), true);
    PXBlockPathReferenceList references;
    // Added in reverse order, so the expected result can only come from following the references
    // and not from leaving the list as it was.
    references.addBlockPath(copies.getBlockPath(1));
    references.addBlockPath(copies.getBlockPath(0));
    // The source reads paths that the target owns, so they must be copied before the old ones go.
    // The references are not used after this, because the paths they point to have been replaced.
    copies = references;
    EXPECT_EQ(texts(copies), (std::vector<std::wstring>{L"m/b", L"m/a"}));
}

// Assignment from any list goes through the target's own addBlockPath, once per path in
// index order, from a reference list into the target's own paths and from another copy list.
TEST(BlockPathList, AssignmentAddsThroughTheTargetsOverride) {
    struct CountingList : PXBlockPathCopyList {
        using PXBlockPathCopyList::addBlockPath;
        // Records the path before passing it to the base, which does the storing; a path missing
        // from added was stored without going through this override.
        void addBlockPath(PXBlockPath const& path) override {
            added.push_back(path.getFullPath(true));
            PXBlockPathCopyList::addBlockPath(path);
        }
        std::vector<std::wstring> added;
    };
    CountingList target;
    target.addBlockPath(pxsvString(L"m/a"), true);
    target.addBlockPath(pxsvString(L"m/b"), true);
    // Filled only after the target has both paths, since adding more could move them. For the same
    // reason its case comes first below: later assignments replace the paths it points to.
    PXBlockPathReferenceList intoItself;
    intoItself.addBlockPath(target.getBlockPath(1));
    intoItself.addBlockPath(target.getBlockPath(0));
    PXBlockPathCopyList other;
    other.addBlockPath(pxsvString(L"n/c"), true);
    struct Case {
        char const* what;
        PXBlockPathList const* source;
        std::vector<std::wstring> expected;
    };
    Case const cases[] = {
        {"references into the target", &intoItself, {L"m/b", L"m/a"}},
        {"another copy list", &other, {L"n/c"}},
        {"itself", &target, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> const before = texts(target);
        target.added.clear();
        // The cast is needed because the assignment operator of the derived struct hides those of
        // the base. The adds still reach the override, since addBlockPath is virtual.
        static_cast<PXBlockPathCopyList&>(target) = *c.source;
        EXPECT_EQ(target.added, c.expected);
        // An empty expected list marks self-assignment: nothing is added and the target keeps the
        // contents saved in before.
        EXPECT_EQ(texts(target), c.expected.empty() ? before : c.expected);
    }
}

// The list stores addresses only, so a and b have to outlive it. Copying or assigning it copies
// the addresses, while a copy list built from it makes its own path objects.
TEST(BlockPathList, ReferenceListHoldsAddresses) {
    PXBlockPath const a(pxsvString(L"m/a"), true);
    PXBlockPath const b(pxsvString(L"m/b"), true);
    PXBlockPathReferenceList list;
    list.addBlockPath(a);
    list.addBlockPath(b);
    list.addBlockPath(a);
    EXPECT_EQ(&list.getBlockPath(0), &a);
    EXPECT_EQ(&list.getBlockPath(1), &b);
    EXPECT_EQ(list.getNumPaths(), 3u);
    PXBlockPathReferenceList copy(list);
    EXPECT_EQ(&copy.getBlockPath(2), &a);
    PXBlockPathReferenceList assigned;
    assigned = list;
    EXPECT_EQ(&assigned.getBlockPath(1), &b);
    PXBlockPathCopyList const copies(&list);
    EXPECT_EQ(texts(copies), (std::vector<std::wstring>{L"m/a", L"m/b", L"m/a"}));
    EXPECT_NE(&copies.getBlockPath(0), &a);
}

// contains compares the probe with each element from the first: the copy list asks the probe
// (probe.isEqual(element)), the reference list asks the element, so a case-only match in mode
// warn names the two the other way round.
TEST(BlockPathList, Contains) {
    // Probe and stored differ only in the case of the block diagram name, while other has a
    // different block name as well.
    PXBlockPath const probe(pxsvString(L"Model/a"), true);
    PXBlockPath const stored(pxsvString(L"model/a"), true);
    PXBlockPath const other(pxsvString(L"model/b"), true);
    PXBlockPathCopyList copies;
    PXBlockPathReferenceList references;
    {
        FeatureFlagScopeGuard const warn(Mode::warn);
        EXPECT_FALSE(copies.contains(probe));
        EXPECT_FALSE(references.contains(probe));
    }
    // The non-matching path goes in first, so contains has to move past it to find the match.
    for (PXBlockPath const* p : {&other, &stored}) {
        copies.addBlockPath(*p);
        references.addBlockPath(*p);
    }
    FeatureFlagScopeGuard const warn(Mode::warn);
    pxu::testing::WarningCapture warnings;
    EXPECT_TRUE(copies.contains(probe));
    EXPECT_TRUE(references.contains(probe));
    // Block diagram names are compared first, so each element (model/b too) reports its
    // case-only match: two from each list.
    ASSERT_EQ(warnings.warnings().size(), 4u);
    // The copy list was searched first and gave warnings 0 and 1, the reference list 2 and 3. Both
    // elements carry the name "model", so the two texts from one list are the same.
    std::string const probeFirst = warnings.warnings()[0].second;
    std::string const storedFirst = warnings.warnings()[2].second;
    EXPECT_EQ(warnings.warnings()[1].second, probeFirst);
    EXPECT_EQ(warnings.warnings()[3].second, storedFirst);
    EXPECT_LT(probeFirst.find("Model"), probeFirst.find("model")) << probeFirst;
    EXPECT_LT(storedFirst.find("model"), storedFirst.find("Model")) << storedFirst;
    {
        // This inner guard replaces mode warn until the block ends; only the path with the same
        // case is found now.
        FeatureFlagScopeGuard const on(Mode::on);
        EXPECT_FALSE(copies.contains(probe));
        EXPECT_FALSE(references.contains(probe));
        EXPECT_TRUE(copies.contains(stored));
        EXPECT_TRUE(references.contains(stored));
    }
}

TEST(BlockPathList, ReserveBeyondTheMaximum) {
    PXBlockPathCopyList list;
    // Converting -1 gives the largest size_t value, a request that has to fail as a length error
    // before any memory is asked for.
    EXPECT_THROW(list.reserve(static_cast<std::size_t>(-1)), std::length_error);
    EXPECT_EQ(list.getNumPaths(), 0u);
}

// Parsing and adding under every host and C++ allocation failure: std::bad_alloc, nothing left
// behind, and a list keeps what it held.
TEST(BlockPathObjects, AllocationFailures) {
    using pxu::testing::withCxxFailures;
    // Contains an escaped slash, a blank and a carriage return, so the failures also hit the steps
    // that convert names: the block names are "sub system/x", "block" with a newline, and "last".
    pxsvString const text(L"model/sub system//x/block\r/last");
    std::vector<pxsvString> const names = hostNames({L"m", L"a", L"b"});
    PXBlockPathCopyList list;
    list.addBlockPath(pxsvString(L"kept/path"), true);
    struct Case {
        char const* what;
        std::function<void()> op;
    };
    Case const cases[] = {
        {"parse", [&] { PXBlockPath const p(text, true); }},
        {"print", [&] { (void)PXBlockPath(text, true).getFullPath(true); }},
        {"copy", [&] { PXBlockPath const p(PXBlockPath(names.data(), 3, true)); }},
        {"add parsed", [&] { list.addBlockPath(text, false); }},
        {"add names", [&] { list.addBlockPath(names.data(), 3, true); }},
        {"add copy", [&] { list.addBlockPath(PXBlockPath(text, true)); }},
        {"copy list", [&] { PXBlockPathCopyList const copy(list); }},
        {"assign into",
         [&] {
             // The source starts as a copy of the list, so after a successful assignment the kept
             // path is still first and one path follows it.
             PXBlockPathCopyList source(list);
             source.addBlockPath(text, true);
             list = static_cast<PXBlockPathList const&>(source);
         }},
        {"assign",
         [&] {
             PXBlockPathCopyList target;
             target.addBlockPath(text, true);
             target = static_cast<PXBlockPathList const&>(list);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        // The outer helper and withCxxFailures inject the failures, and the body runs once per
        // injected failure, so it must leave the list in the same state each time.
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            std::size_t const before = list.getNumPaths();
            try {
                withCxxFailures(c.op);
            } catch (std::bad_alloc const&) {
                // A bad_alloc counts only if an injected failure caused it; the list must then
                // have as many paths as before the operation.
                EXPECT_TRUE(ut::fault::fired());
                EXPECT_EQ(list.getNumPaths(), before);
                return;
            }
            // After a success, cuts the list back to its first path so that the next run starts
            // from the same state. This happens outside withCxxFailures.
            while (list.getNumPaths() > 1) {
                PXBlockPathCopyList shorter;
                shorter.addBlockPath(list.getBlockPath(0));
                list = shorter;
            }
        });
        // Zero runs would mean that no failure was tried and that the checks above proved nothing.
        EXPECT_GT(runs, 0u);
        EXPECT_EQ(texts(list), std::vector<std::wstring>{L"kept/path"});
    }
}

} // namespace
