// Case rules of block diagram names: the mode and its invalid values, equality, ordering, the
// name and path checks with their warnings and log lines, the scope guard and the cache update.
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"

#include "fl/i18n.hpp"
#include "fl/log.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/wide_text.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace bdcase = pxu::feature::bdcase;
using bdcase::flag;
using Warning = pxu::testing::WarningCapture::Warning;
using Warnings = std::vector<Warning>;

// A log line as (level, text).
using Line = std::pair<unsigned, std::string>;
using Lines = std::vector<Line>;

// The name serves both to set the level mask and to filter captured lines, so it has to equal the
// name under which the feature logs.
char const kLogger[] = "pxu::feature::bdcase";
// The setter's signature as the compiler writes it (__PRETTY_FUNCTION__).
#if defined(__clang__)
char const kSetter[] = "void pxu::feature::bdcase::featureFlag(pxu::feature::bdcase::flag)";
#else
// Here the parameter type is written without its namespaces. The tests compare whole log lines, so
// the two spellings cannot be interchanged.
char const kSetter[] = "void pxu::feature::bdcase::featureFlag(flag)";
#endif

// A value outside the three enumerators passes through the switch and gets a label of its own,
// which keeps trace messages readable.
std::string modeName(flag mode) {
    switch (mode) {
    case flag::off:
        return "off";
    case flag::warn:
        return "warn";
    case flag::on:
        return "on";
    }
    return "invalid";
}

// The modes stand in the order of their stored values 0, 1 and 2.
constexpr flag kModes[] = {flag::off, flag::warn, flag::on};

// The texts as the catalogue renders the three warnings.
Warning nameWarn(std::string const& a, std::string const& b) {
    // The pair is the warning's identifier and its text. The names appear in the order of the
    // arguments, so swapping them gives a different expected warning.
    return {"px_utility:caseSensitiveBlockDiagramNames:NameWarn",
            "The block diagram names \"" + a + "\" and \"" + b +
                "\" differ only in case; they are treated as the same name."};
}
// The first path contributes just its stem, while the second appears in full and with its stem.
// That is why there is no parameter for the whole first path.
Warning pathWarn(std::string const& stemA, std::string const& stemB, std::string const& b) {
    return {"px_utility:caseSensitiveBlockDiagramNames:PathWarn",
            "The file \"" + b + "\" is named \"" + stemB +
                "\", which matches the block diagram name \"" + stemA +
                "\" only when case is ignored."};
}
// The number is passed as text, so a test can spell out the expected digits and sign, as for
// INT_MIN.
Warning invalidFlag(std::string const& value) {
    return {"px_utility:caseSensitiveBlockDiagramNames:InvalidFlag",
            "The value " + value +
                " of the feature switch caseSensitiveBlockDiagramNames is not a valid mode (0, 1 "
                "or 2); block diagram names are now compared without regard to case."};
}

// The setter's lines for a change from the stored value old to mode.
Lines setterLines(int old, flag mode) {
    // Level 32 marks the entry into the scope and 64 the exit; the two level 8 lines between them
    // are indented by two spaces. The old value is an int because it may be no valid mode:
    // setterLines(7, flag::off) expects "Old Value = 7" and "New Value = 0".
    return {{32, kSetter},
            {8, "  Flag Changed. Old Value = " + std::to_string(old)},
            {8, "  Flag Changed. New Value = " + std::to_string(static_cast<int>(mode))},
            {64, kSetter}};
}

// The left operand is taken by value and extended, so shared pieces such as notWarn and warn stay
// unchanged when a table row adds lines to them.
Lines operator+(Lines a, Lines const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every test starts in mode warn with every level of the logger enabled, and with empty
// captures; the switch is back at its default afterwards.
class BdCase : public ::testing::Test {
protected:
    // The captures are cleared last, so whatever the two settings before them may have produced
    // does not count as output of the test.
    void SetUp() override {
        fl::log::set_level_mask(kLogger, fl::log::all_levels);
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(1);
        log_.clear();
        warnings_.clear();
    }
    // The switch and the level mask are global and outlive the fixture, so both have to be put
    // back for tests that do not use it.
    void TearDown() override {
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(1);
        fl::log::set_level_mask(kLogger, 0);
    }

    // Sets the switch without a log line.
    static void setMode(flag mode) {
        // Writing the switch directly bypasses the feature's setter, whose four lines would
        // otherwise mix with those of the operation under test.
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(static_cast<int>(mode));
    }

    // The lines of this feature's logger since the last call, and forgets them.
    Lines takeLines() {
        Lines lines;
        for (fl::log::line const& l : log_.lines()) {
            // Lines of other loggers are skipped here, but the clear below discards them as well.
            if (l.logger == kLogger) {
                lines.emplace_back(l.level, l.text);
            }
        }
        log_.clear();
        return lines;
    }
    Warnings takeWarnings() {
        // Taking also clears, so each check sees what came since the previous one. A warning left
        // over from one table row would fail the next row.
        Warnings w = warnings_.warnings();
        warnings_.clear();
        return w;
    }

    // The test framework makes a new fixture object for every test, so the captures are not shared
    // between tests.
    pxu::testing::LogCapture log_;
    pxu::testing::WarningCapture warnings_;
};

TEST_F(BdCase, SwitchIsRegisteredWithItsRecord) {
    PxFeature const& f = *PXFEAT_caseSensitiveBlockDiagramNames;
    EXPECT_EQ(f.name(), "caseSensitiveBlockDiagramNames");
    EXPECT_EQ(f.description(), "Makes the comparison of block diagram names case sensitive");
    EXPECT_EQ(f.sourceFile(), "px_utility\\feature\\casesensitiveblockdiagramnames");
    EXPECT_EQ(f.category(), "Plexa Internal Architecture [Graphical classes]");
    EXPECT_EQ(f.number(), 1185489);
    // The default 1 is the mode warn, the same value that SetUp and TearDown store.
    EXPECT_EQ(f.defaultValue(), 1);
    // Comparing addresses shows that the registry returns this very switch and not a second one
    // with equal fields.
    EXPECT_EQ(pxfeature::findFeature("caseSensitiveBlockDiagramNames"), &f);
}

TEST_F(BdCase, ReadingTheModeReadsTheSwitchEveryTime) {
    struct Case {
        int stored;
        flag mode;
    };
    for (Case const c : {Case{0, flag::off}, Case{1, flag::warn}, Case{2, flag::on}}) {
        SCOPED_TRACE(c.stored);
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(c.stored);
        // The count is taken after the switch is set and grows by exactly two for two calls. A
        // mode remembered between calls would leave it behind.
        std::size_t const reads = PXFEAT_caseSensitiveBlockDiagramNames->readCount();
        EXPECT_EQ(bdcase::featureFlag(), c.mode);
        EXPECT_EQ(bdcase::featureFlag(), c.mode);
        EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->readCount(), reads + 2);
    }
    // Reading a valid mode is silent. Stray lines here would also disturb the exact line
    // comparisons of the other tests.
    EXPECT_EQ(takeLines(), Lines{});
    EXPECT_EQ(takeWarnings(), Warnings{});
}

TEST_F(BdCase, SettingTheModeLogsOldAndNewValueInATracedScope) {
    bdcase::featureFlag(flag::on);
    EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->peekValue(), 2);
    // The old value is 1 because SetUp left the switch at warn.
    EXPECT_EQ(takeLines(), setterLines(1, flag::on));
    bdcase::featureFlag(flag::on); // no change, same lines
    EXPECT_EQ(takeLines(), setterLines(2, flag::on));
    bdcase::featureFlag(flag::off);
    EXPECT_EQ(bdcase::featureFlag(), flag::off);
    // The old value is 2: the repeated setting above left the switch at on, and the read in
    // between adds no line.
    EXPECT_EQ(takeLines(), setterLines(2, flag::off));
    EXPECT_EQ(takeWarnings(), Warnings{});
}

TEST_F(BdCase, InvalidValuesAreTurnedOffOnceWithOneWarning) {
    struct Case {
        int stored;
        std::string text;
    };
    // The values 3 and -1 lie directly outside the valid range 0 to 2, and the two limits of int
    // check that the number is written out completely.
    for (Case const& c : {Case{7, "7"}, Case{3, "3"}, Case{-1, "-1"}, Case{INT_MIN, "-2147483648"},
                          Case{INT_MAX, "2147483647"}}) {
        SCOPED_TRACE(c.stored);
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(c.stored);
        EXPECT_EQ(bdcase::featureFlag(), flag::off);
        // The correction is stored and not just returned, which is what keeps the next read quiet.
        EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->peekValue(), 0);
        EXPECT_EQ(takeWarnings(), Warnings{invalidFlag(c.text)});
        // The setter does the turning off, so its four lines come first and still show the invalid
        // number as the old value. The failure line follows without indentation, because the
        // setter's scope has ended by then.
        Lines const expected = setterLines(c.stored, flag::off) +
                               Lines{{8, "Failed to convert integer " + c.text +
                                             " to a valid feature flag. Turning off feature."}};
        EXPECT_EQ(takeLines(), expected);
        // The next read is quiet.
        EXPECT_EQ(bdcase::featureFlag(), flag::off);
        EXPECT_EQ(takeWarnings(), Warnings{});
        EXPECT_EQ(takeLines(), Lines{});
    }
}

TEST_F(BdCase, EveryOperationTurnsAnInvalidValueOff) {
    pxsvString const a(L"engine");
    pxsvString const b(L"Engine");
    fl::filesystem::path const p(L"a\\Model.x");
    struct Case {
        char const* name;
        std::function<void()> op;
    };
    // The cache starts at warn so that the switch to off counts as a change and updateCaches
    // returns true.
    bdcase::flag cached = flag::warn;
    // The expected results are those of mode off: engine equals Engine, neither of x and X sorts
    // before the other, and paths are looked up without regard to case.
    std::vector<Case> const cases = {
        {"featureFlag", [] { bdcase::featureFlag(); }},
        {"isEqual", [&] { EXPECT_TRUE(bdcase::isEqual(a, b)); }},
        {"checkCaseMatch names", [&] { bdcase::checkCaseMatch(a, b); }},
        {"checkCaseMatch paths", [&] { bdcase::checkCaseMatch(p, p); }},
        {"compare", [] { EXPECT_FALSE(bdcase::BlockDiagramNameCompare()(L"x", L"X")); }},
        {"kPathCaseSensitivityFlag",
         [] { EXPECT_EQ(bdcase::kPathCaseSensitivityFlag(), kpCaseInsensitive); }},
        {"updateCaches", [&] { EXPECT_TRUE(bdcase::updateCaches(cached)); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The invalid value is stored anew for every case, because the operation before it has
        // already replaced it with 0.
        PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(9);
        c.op();
        EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->peekValue(), 0);
        // There is exactly one warning even though engine and Engine differ in case, since the
        // mode is already off when the names are compared.
        EXPECT_EQ(takeWarnings(), Warnings{invalidFlag("9")});
        // The lines are dropped unchecked here; the test above covers their text.
        takeLines();
    }
    EXPECT_EQ(cached, flag::off);
}

TEST_F(BdCase, IsEqualByMode) {
    pxsvString const engine(L"engine");
    pxsvString const Engine(L"Engine");
    pxsvString const empty;
    pxsvString const latin(L"\u00C4rger"); // Ärger
    // Warnings and log lines carry the names in UTF-8, so the rows expect U+00C4 as the bytes C3
    // 84 and U+00E4 as C3 A4. The pair also shows that ignoring case reaches beyond ASCII.
    pxsvString const latinLower(L"\u00E4rger");
    struct Case {
        pxsvString a, b;
        flag mode;
        bool equal;
        Warnings warnings;
        Lines lines;
    };
    // These three lines appear when isEqual meets names that match only without regard to case in
    // mode warn. The last one has level 256, the others level 4.
    auto const warned = [](std::string const& a, std::string const& b) {
        return Lines{{4, "Case sensitivity: true"},
                     {4, "Name check: Found case-insensitive match for " + a + " : " + b},
                     {256, "Name check: Not found case-sensitive match"}};
    };
    // In modes off and on isEqual writes nothing, whatever the names. In mode warn it is equally
    // silent for identical and for wholly different names, unlike checkCaseMatch, which writes a
    // line on every call with a valid mode.
    std::vector<Case> const cases = {
        {engine, Engine, flag::off, true, {}, {}},
        {engine,
         Engine,
         flag::warn,
         true,
         {nameWarn("engine", "Engine")},
         warned("engine", "Engine")},
        {engine, Engine, flag::on, false, {}, {}},
        {Engine,
         engine,
         flag::warn,
         true,
         {nameWarn("Engine", "engine")},
         warned("Engine", "engine")},
        {latin,
         latinLower,
         flag::warn,
         true,
         {nameWarn("\xC3\x84rger", "\xC3\xA4rger")},
         warned("\xC3\x84rger", "\xC3\xA4rger")},
        {latin, latinLower, flag::on, false, {}, {}},
        // The same text is the same handle: equal, never reported.
        {engine, pxsvString(L"engine"), flag::off, true, {}, {}},
        {engine, pxsvString(L"engine"), flag::warn, true, {}, {}},
        {engine, pxsvString(L"engine"), flag::on, true, {}, {}},
        {empty, pxsvString(L""), flag::warn, true, {}, {}},
        // Different names in every mode, never reported.
        {pxsvString(L"a"), pxsvString(L"b"), flag::off, false, {}, {}},
        {pxsvString(L"a"), pxsvString(L"b"), flag::warn, false, {}, {}},
        {pxsvString(L"a"), pxsvString(L"b"), flag::on, false, {}, {}},
        {engine, pxsvString(L"Engines"), flag::warn, false, {}, {}},
        {empty, engine, flag::warn, false, {}, {}},
        {engine, empty, flag::warn, false, {}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.a.get_converted_lcp_str() + " / " + c.b.get_converted_lcp_str() + " in " +
                     modeName(c.mode));
        setMode(c.mode);
        // Mode warn gives the same answer as mode off and adds the report; the answer itself
        // changes only in mode on.
        EXPECT_EQ(bdcase::isEqual(c.a, c.b), c.equal);
        EXPECT_EQ(takeWarnings(), c.warnings);
        EXPECT_EQ(takeLines(), c.lines);
    }
}

TEST_F(BdCase, NameCheckByMode) {
    pxsvString const engine(L"engine");
    struct Case {
        pxsvString a, b;
        flag mode;
        Warnings warnings;
        Lines lines;
    };
    // The word true in this line stands for mode warn alone. Modes off and on both write false and
    // end the check there, without looking for a match.
    Lines const notWarn{{4, "Case sensitivity: false"}};
    Lines const warn{{4, "Case sensitivity: true"}};
    // In mode warn a call has four outcomes: a case-insensitive match with a warning, an exact
    // match with one further line, a different name with no further line, and an empty second name
    // that ends the check, even when the first name is empty too.
    std::vector<Case> const cases = {
        {engine, pxsvString(L"ENGINE"), flag::off, {}, notWarn},
        {engine, pxsvString(L"ENGINE"), flag::on, {}, notWarn},
        {engine,
         pxsvString(L"ENGINE"),
         flag::warn,
         {nameWarn("engine", "ENGINE")},
         warn + Lines{{4, "Name check: Found case-insensitive match for engine : ENGINE"},
                      {256, "Name check: Not found case-sensitive match"}}},
        {engine,
         engine,
         flag::warn,
         {},
         warn + Lines{{4, "Name check: Found case-sensitive match for engine"}}},
        // An empty second name ends the check in every mode.
        {engine, pxsvString(), flag::off, {}, notWarn},
        {engine, pxsvString(), flag::warn, {}, warn},
        {pxsvString(), pxsvString(), flag::warn, {}, warn},
        {engine, pxsvString(), flag::on, {}, notWarn},
        {engine, pxsvString(L"engine2"), flag::warn, {}, warn},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.a.get_converted_lcp_str() + " / " + c.b.get_converted_lcp_str() + " in " +
                     modeName(c.mode));
        setMode(c.mode);
        bdcase::checkCaseMatch(c.a, c.b);
        EXPECT_EQ(takeWarnings(), c.warnings);
        EXPECT_EQ(takeLines(), c.lines);
    }
}

TEST_F(BdCase, PathCheckComparesOnlyTheStems) {
    struct Case {
        // The paths are kept as wide strings so that the trace message can show them as written;
        // they become path objects at the call.
        std::wstring a, b;
        flag mode;
        Warnings warnings;
        Lines lines;
    };
    Lines const warn{{4, "Case sensitivity: true"}};
    std::vector<Case> const cases = {
        {L"C:\\x\\Model.abc",
         L"D:\\y\\model.xyz",
         flag::warn,
         {pathWarn("Model", "model", "D:\\y\\model.xyz")},
         warn + Lines{{4, "Path check: Found case-insensitive match for C:\\x\\Model.abc : "
                          "D:\\y\\model.xyz"},
                      {256, "Path check: Not found case-sensitive match"}}},
        {L"C:\\x\\model.abc",
         L"D:\\y\\model.xyz",
         flag::warn,
         {},
         warn + Lines{{4, "Path check: Found case-sensitive match for D:\\y\\model.xyz"}}},
        {L"model",
         L"/a/b/MODEL",
         flag::warn,
         {pathWarn("model", "MODEL", "/a/b/MODEL")},
         warn + Lines{{4, "Path check: Found case-insensitive match for model : /a/b/MODEL"},
                      {256, "Path check: Not found case-sensitive match"}}},
        // Only the last extension goes: the stems "m.tar" and "M.TAR" differ in case only.
        {L"m.tar.gz",
         L"M.TAR.x",
         flag::warn,
         {pathWarn("m.tar", "M.TAR", "M.TAR.x")},
         warn + Lines{{4, "Path check: Found case-insensitive match for m.tar.gz : M.TAR.x"},
                      {256, "Path check: Not found case-sensitive match"}}},
        {L"C:\\x\\Model.abc", L"D:\\y\\model2.abc", flag::warn, {}, warn},
        {L"C:\\x\\Model.abc", L"D:\\y\\model.xyz", flag::off, {}, {{4, "Case sensitivity: false"}}},
        {L"C:\\x\\Model.abc", L"D:\\y\\model.xyz", flag::on, {}, {{4, "Case sensitivity: false"}}},
        {L"C:\\x\\Model.abc", L"", flag::warn, {}, warn},
        // A path ending in a separator has an empty stem, which only an empty stem matches.
        {L"a\\",
         L"b\\",
         flag::warn,
         {},
         warn + Lines{{4, "Path check: Found case-sensitive match for b\\"}}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(fl::i18n::to_string(c.a) + " / " + fl::i18n::to_string(c.b) + " in " +
                     modeName(c.mode));
        setMode(c.mode);
        bdcase::checkCaseMatch(fl::filesystem::path(c.a), fl::filesystem::path(c.b));
        EXPECT_EQ(takeWarnings(), c.warnings);
        EXPECT_EQ(takeLines(), c.lines);
    }
}

TEST_F(BdCase, OrderingIsAStrictWeakOrderUnderEachMode) {
    // The list mixes case variants, prefixes, the empty name and non-ASCII letters. The underscore
    // lies between Z and a in character order, so a comparison that folds case inconsistently
    // would show up with _x as a broken order.
    std::vector<std::wstring> const names = {L"",    L"a",   L"A",  L"abc", L"ABC",    L"Abc",
                                             L"abd", L"b",   L"B",  L"_x",  L"\u00C4", L"\u00E4",
                                             L"ab",  L"abC", L"z0", L"Z"};
    // One comparer serves all modes. It follows the switch at the time of each call, so a
    // container sorted with it depends on the mode staying the same.
    bdcase::BlockDiagramNameCompare const less;
    for (flag const mode : kModes) {
        SCOPED_TRACE(modeName(mode));
        setMode(mode);
        for (std::wstring const& a : names) {
            // A name is not less than itself; otherwise an ordered container could not recognise a
            // key it already holds.
            EXPECT_FALSE(less(a.c_str(), a.c_str()));
            for (std::wstring const& b : names) {
                std::wstring const bCopy = b; // another pointer to the same text
                bool const ab = less(a.c_str(), bCopy.c_str());
                bool const ba = less(bCopy.c_str(), a.c_str());
                EXPECT_FALSE(ab && ba);
                // Two names are equivalent when neither sorts before the other, and this is how an
                // ordered container decides that two keys are the same.
                bool const equivalent = !ab && !ba;
                // In mode on equivalence must mean identical text, in off and warn equality
                // without regard to case. For abc and Abc this gives false in mode on and true in
                // the other two.
                bool const sameText =
                    mode == flag::on ? a == b : pxsvStrcmpi(a.c_str(), b.c_str()) == 0;
                EXPECT_EQ(equivalent, sameText)
                    << fl::i18n::to_string(a) << " " << fl::i18n::to_string(b);
                // The innermost loop checks transitivity over all 16 * 16 * 16 = 4096 triples in
                // each mode. The second comparison runs only when a already sorts before b.
                for (std::wstring const& c : names) {
                    if (ab && less(b.c_str(), c.c_str())) {
                        EXPECT_TRUE(less(a.c_str(), c.c_str()));
                    }
                }
            }
        }
    }
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        flag mode;
        bool less;
    };
    // Mode decides abc against ABD: folded, c comes before d and the answer is true; exact, the
    // first letters decide and it is false. Null pointers are accepted on both sides: null sorts
    // before "a", and an empty name is not less than null.
    for (Case const c :
         {Case{L"ABC", L"abc", flag::on, true}, Case{L"abc", L"ABC", flag::on, false},
          Case{L"ABC", L"abc", flag::off, false}, Case{L"abc", L"ABC", flag::off, false},
          Case{L"ABC", L"abc", flag::warn, false}, Case{L"abc", L"ABD", flag::off, true},
          Case{L"abc", L"ABD", flag::on, false}, // 'a' sorts after 'A'
          Case{nullptr, L"a", flag::on, true}, Case{L"", nullptr, flag::off, false}}) {
        SCOPED_TRACE(modeName(c.mode));
        setMode(c.mode);
        EXPECT_EQ(less(c.a, c.b), c.less);
    }
    EXPECT_EQ(takeWarnings(), Warnings{}); // ordering never reports
    EXPECT_EQ(takeLines(), Lines{});
}

TEST_F(BdCase, PathLookupSensitivity) {
    EXPECT_EQ(bdcase::kPathCaseSensitivityFlag(), kpCaseInsensitive); // the default mode
    struct Case {
        flag mode;
        kpCaseSensitivity sensitivity;
    };
    for (Case const c : {Case{flag::off, kpCaseInsensitive}, Case{flag::warn, kpCaseInsensitive},
                         Case{flag::on, kpCaseSensitive}}) {
        SCOPED_TRACE(modeName(c.mode));
        setMode(c.mode);
        EXPECT_EQ(bdcase::kPathCaseSensitivityFlag(), c.sensitivity);
        // The numbers are fixed as well: sensitive is 0 and insensitive is 1, the reverse of what
        // a truth value named after sensitivity would give.
        EXPECT_EQ(static_cast<int>(bdcase::kPathCaseSensitivityFlag()), c.mode == flag::on ? 0 : 1);
    }
}

TEST_F(BdCase, UpdateCachesReportsAChangeOnce) {
    flag cached = flag::warn;
    setMode(flag::on);
    // The caller's copy of the mode is passed by reference and updated during the call, so the
    // second call finds nothing to change. A caller has to act on the first true, as it is not
    // repeated.
    EXPECT_TRUE(bdcase::updateCaches(cached));
    EXPECT_EQ(cached, flag::on);
    EXPECT_FALSE(bdcase::updateCaches(cached));
    EXPECT_EQ(cached, flag::on);
    // Each call writes one line with its own answer, also when nothing changed.
    EXPECT_EQ(takeLines(), (Lines{{8, "Update caches: true"}, {8, "Update caches: false"}}));
    // All nine pairs are tried. The result is true for the six that differ and false for the three
    // where the mode stays the same, and the cache ends at the current mode in either case.
    for (flag const was : kModes) {
        for (flag const now : kModes) {
            SCOPED_TRACE(modeName(was) + " -> " + modeName(now));
            cached = was;
            setMode(now);
            EXPECT_EQ(bdcase::updateCaches(cached), was != now);
            EXPECT_EQ(cached, now);
        }
    }
}

TEST_F(BdCase, ScopeGuardsNestAndRestore) {
    for (flag const before : kModes) {
        SCOPED_TRACE(modeName(before));
        setMode(before);
        // The comparison at the end covers every line from here on, so the capture has to start
        // empty.
        takeLines();
        {
            bdcase::FeatureFlagScopeGuard const outer; // off
            EXPECT_EQ(bdcase::featureFlag(), flag::off);
            {
                // The inner guard saves off, the mode set by the outer one, and not the mode from
                // before both. Guards must therefore end in the reverse order of their creation,
                // which nested blocks ensure.
                bdcase::FeatureFlagScopeGuard const inner(flag::on);
                EXPECT_EQ(bdcase::featureFlag(), flag::on);
            }
            EXPECT_EQ(bdcase::featureFlag(), flag::off);
        }
        EXPECT_EQ(bdcase::featureFlag(), before);
        int const b = static_cast<int>(before);
        // With warn as the starting mode the switch goes 1, 0, 2, 0, 1. A guard calls the setter
        // first and writes its own line afterwards, both when made and when destroyed; the
        // destroyed line names the restored mode. Starting from off still gives the setter's
        // lines, with 0 as old and new value.
        Lines const expected =
            setterLines(b, flag::off) +
            Lines{{8, "Feature flag scope guard constructed. Flag = 0"}} +
            setterLines(0, flag::on) +
            Lines{{8, "Feature flag scope guard constructed. Flag = 2"}} +
            setterLines(2, flag::off) + Lines{{8, "Feature flag scope guard destroyed. Flag = 0"}} +
            setterLines(0, before) +
            Lines{{8, "Feature flag scope guard destroyed. Flag = " + std::to_string(b)}};
        EXPECT_EQ(takeLines(), expected);
    }
}

TEST_F(BdCase, ScopeGuardRestoresWhenLeftByAnException) {
    // The mode on differs from the guard's warn and from the default, so the final check can tell
    // a real restore from either of them.
    setMode(flag::on);
    EXPECT_THROW(
        {
            bdcase::FeatureFlagScopeGuard const guard(flag::warn);
            EXPECT_EQ(bdcase::featureFlag(), flag::warn);
            throw std::runtime_error("leaves the scope");
        },
        std::runtime_error);
    EXPECT_EQ(bdcase::featureFlag(), flag::on);
}

TEST_F(BdCase, ScopeGuardSavesAnInvalidValueAsOff) {
    // The guard reads the mode before it sets its own. That read turns 5 into off with a warning,
    // so 0 is the value saved.
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(5);
    {
        bdcase::FeatureFlagScopeGuard const guard(flag::on);
        EXPECT_EQ(takeWarnings(), Warnings{invalidFlag("5")});
    }
    // The destructor brings back the corrected 0. Restoring the original 5 would make the next
    // read warn a second time.
    EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->peekValue(), 0);
}

TEST_F(BdCase, LevelMaskSelectsTheLines) {
    pxsvString const a(L"engine");
    pxsvString const b(L"Engine");
    // One run gives seven lines: four from the setter and three from isEqual. The setter is called
    // with the mode already in force, so every run produces the same text.
    auto const run = [&] {
        setMode(flag::warn);
        bdcase::featureFlag(flag::warn);
        EXPECT_TRUE(bdcase::isEqual(a, b));
    };
    run();
    // The full output, taken with all levels enabled, is the reference from which the expectation
    // for each mask is filtered.
    Lines const all = takeLines();
    ASSERT_EQ(all.size(), 7u);
    takeWarnings();
    // The masks cover nothing, single levels and combinations. Bit 0x8000 belongs to none of the
    // seven lines, so it must give the same empty result as 0.
    for (unsigned const mask : {0u, 4u, 8u, 32u, 64u, 256u, 4u | 256u, 32u | 64u, 0x8000u}) {
        SCOPED_TRACE(mask);
        fl::log::set_level_mask(kLogger, mask);
        run();
        Lines expected;
        // A level is a single bit, so a line is kept when its bit is set in the mask. Mask 260
        // keeps the lines of levels 4 and 256.
        std::copy_if(all.begin(), all.end(), std::back_inserter(expected),
                     [&](Line const& l) { return (l.first & mask) != 0; });
        // Without the entry line the setter's scope does not indent.
        if ((mask & 32u) == 0) {
            for (Line& l : expected) {
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a leading indentation. Among these masks it takes effect for 8, which keeps
                // the two "Flag Changed" lines but drops the entry line.
                if (l.second.rfind("  ", 0) == 0) {
                    l.second.erase(0, 2);
                }
            }
        }
        EXPECT_EQ(takeLines(), expected);
        // The warning does not depend on the log.
        EXPECT_EQ(takeWarnings(), Warnings{nameWarn("engine", "Engine")});
    }
}

TEST_F(BdCase, WarningWithoutMemoryIsReportedAsOutOfMemory) {
    pxsvString const a(L"engine");
    pxsvString const b(L"Engine");
    fl::filesystem::path const pa(L"x/Model.a");
    fl::filesystem::path const pb(L"y/model.b");
    // Logging is turned off so that the failing allocations concern the warning and not the log
    // lines.
    fl::log::set_level_mask(kLogger, 0);
    struct Case {
        char const* name;
        std::function<void()> op;
        Warning warning;
    };
    std::vector<Case> const cases = {
        {"isEqual", [&] { EXPECT_TRUE(bdcase::isEqual(a, b)); }, nameWarn("engine", "Engine")},
        {"paths", [&] { bdcase::checkCaseMatch(pa, pb); }, pathWarn("Model", "model", "y/model.b")},
        {"invalid value",
         [&] {
             PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(4);
             EXPECT_EQ(bdcase::featureFlag(), flag::off);
             // Reading the invalid 4 left the switch at 0, so it is put back to warn, the mode in
             // which the fixture starts.
             setMode(flag::warn);
         },
         invalidFlag("4")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            c.op();
            Warnings const w = takeWarnings();
            // There is one warning whether or not memory ran out: the failure replaces the warning
            // and neither drops it nor adds a second. The assertion also protects the access to
            // w[0], and on a mismatch it leaves just this run.
            ASSERT_EQ(w.size(), 1u);
            // The operations check their own results inside op, so isEqual must still answer true
            // when its warning could not be built.
            if (ut::fault::fired()) {
                EXPECT_EQ(w[0].first, "korva:services:OutOfMemory");
            } else {
                EXPECT_EQ(w[0], c.warning);
            }
        });
        EXPECT_GT(runs, 0u);
    }
}

// With the C++ allocator failing (the logger's lines, the warning's identifier), an operation
// either completes as usual or throws std::bad_alloc; the mode is never left changed by a failed
// guard, and a later call logs without stray indentation.
TEST_F(BdCase, CxxAllocationFailuresPassThroughAndLeaveTheModeSound) {
    pxsvString const a(L"engine");
    pxsvString const b(L"Engine");
    struct Case {
        char const* name;
        std::function<void()> op; // runs in mode warn
        int modeAfter;            // when op completed
    };
    // The mode expected after a completed run follows from the case: the setter leaves 2, a guard
    // goes back to 1, and reading the invalid 6 leaves 0.
    std::vector<Case> const cases = {
        {"isEqual", [&] { EXPECT_TRUE(bdcase::isEqual(a, b)); }, 1},
        {"setter", [] { bdcase::featureFlag(flag::on); }, 2},
        {"guard",
         [] {
             bdcase::FeatureFlagScopeGuard const guard(flag::on);
             EXPECT_EQ(bdcase::featureFlag(), flag::on);
         },
         1},
        {"invalid value",
         [] {
             PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(6);
             EXPECT_EQ(bdcase::featureFlag(), flag::off);
         },
         0},
        {"default guard",
         [] {
             bdcase::FeatureFlagScopeGuard const guard;
             EXPECT_EQ(bdcase::featureFlag(), flag::off);
         },
         1},
        {"paths",
         [] {
             bdcase::checkCaseMatch(fl::filesystem::path(L"x/Model.a"),
                                    fl::filesystem::path(L"y/model.b"));
         },
         1},
        {"compare, invalid value",
         [] {
             PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(6);
             EXPECT_FALSE(bdcase::BlockDiagramNameCompare()(L"x", L"X"));
         },
         0},
        {"path sensitivity, invalid value",
         [] {
             PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(6);
             EXPECT_EQ(bdcase::kPathCaseSensitivityFlag(), kpCaseInsensitive);
         },
         0},
        {"cache update, invalid value",
         [] {
             PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(6);
             flag cached = flag::warn;
             EXPECT_TRUE(bdcase::updateCaches(cached));
             EXPECT_EQ(cached, flag::off);
         },
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t const runs = pxu::testing::forEachAllocationFailure([&] {
            // Every run starts from warn again, because the previous one may have left 0 or 2
            // behind.
            setMode(flag::warn);
            bool threw = false;
            try {
                // Just the operation runs with the C++ allocator failing; collecting and comparing
                // the results afterwards allocates normally.
                pxu::testing::withCxxFailures(c.op);
            } catch (std::bad_alloc const&) {
                threw = true;
            }
            int const mode = PXFEAT_caseSensitiveBlockDiagramNames->peekValue();
            if (!threw) {
                EXPECT_EQ(mode, c.modeAfter);
            } else if (std::string(c.name) == "guard") {
                EXPECT_EQ(mode, 1); // a guard that failed restored what it found
            }
            // A run cut short may have left some of its lines and warnings, which must not mix
            // with the lines compared next.
            takeWarnings();
            takeLines();
            // The setter's scope always gives its indentation back.
            setMode(flag::warn);
            bdcase::featureFlag(flag::warn);
            // An indentation level left open by a failed run would put extra spaces before these
            // lines. The old value is 1 because the switch was just set to warn.
            EXPECT_EQ(takeLines(), setterLines(1, flag::warn));
        });
        EXPECT_GT(runs, 0u);
    }
}

// A setter left by an exception (here: the log's sink fails on the "New Value" line) writes
// its exit line with " [throw]"; the value is stored already.
TEST(BdCaseSetter, ExitLineMarksAThrow) {
    // This test does without the fixture, so it sets the level mask itself and has to restore the
    // mask, the sink and the switch before it ends. It expects the switch at its default 1 on
    // entry.
    fl::log::set_level_mask(kLogger, fl::log::all_levels);
    std::vector<std::string> seen;
    // The sink refers to the local vector seen, so the previous sink must be back in place before
    // the test returns.
    fl::log::line_sink const previous = fl::log::set_line_sink([&](fl::log::line const& l) {
        // The throw comes before the line is recorded, which is why the "New Value" line is absent
        // from seen.
        if (l.text.find("New Value") != std::string::npos) {
            throw std::runtime_error("sink failed");
        }
        seen.push_back(std::to_string(l.level) + " " + l.text);
    });
    EXPECT_THROW(bdcase::featureFlag(flag::on), std::runtime_error);
    fl::log::set_line_sink(previous);
    fl::log::set_level_mask(kLogger, 0);
    // The new value is in the switch although its line could not be written: an exception from the
    // setter does not mean that the mode is unchanged.
    EXPECT_EQ(PXFEAT_caseSensitiveBlockDiagramNames->peekValue(), 2);
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(1);
    // Each entry is the level, one space and the text, so the "Old Value" line shows three spaces:
    // the separator and the two of the indentation. The exit line is unindented again in spite of
    // the exception.
    EXPECT_EQ(seen, (std::vector<std::string>{"32 " + std::string(kSetter),
                                              "8   Flag Changed. Old Value = 1",
                                              "64 " + std::string(kSetter) + " [throw]"}));
}

TEST_F(BdCase, ConvertStringGivesTheSameHostString) {
    // The non-ASCII letter would expose a conversion that went through a narrow encoding and lost
    // characters.
    pxsvString const s(L"Sub\u00E9");
    EXPECT_EQ(bdcase::detail::convertString(s), s);
    EXPECT_EQ(bdcase::detail::convertString(std::wstring(L"Sub\u00E9")), s);
    EXPECT_EQ(bdcase::detail::convertString(L"Sub\u00E9"), s);
    // The cast gives the null pointer the type of a wide string, so the call selects that form of
    // convertString. Null gives an empty string, the same as empty text does.
    EXPECT_TRUE(bdcase::detail::convertString(static_cast<wchar_t const*>(nullptr)).empty());
    EXPECT_TRUE(bdcase::detail::convertString(std::wstring()).empty());
}

// The first use of the logger may come from several threads at once (a ThreadSanitizer build
// checks that it is made once and used safely).
TEST(BdCaseThreads, FirstUseFromSeveralThreads) {
    fl::log::set_level_mask(kLogger, fl::log::all_levels);
    pxu::testing::LogCapture log;
    // The mode is set before the threads start and is valid, so the threads merely read the
    // switch. An invalid value would make them write it too.
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(2);
    pxsvString const a(L"engine");
    pxsvString const b(L"Engine");
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // In mode on this call writes one line and stops, while isEqual below writes none, so
            // eight threads leave exactly eight lines.
            bdcase::checkCaseMatch(a, b);
            EXPECT_FALSE(bdcase::isEqual(a, b));
        });
    }
    for (std::thread& t : threads) {
        // All threads are joined before the switch changes and the log is read. The lambdas use a
        // and b by reference, so the threads must also end before these go out of scope.
        t.join();
    }
    PXFEAT_caseSensitiveBlockDiagramNames->setFeatValFromC(1);
    fl::log::set_level_mask(kLogger, 0);
    // The eight lines are identical, so the comparison does not depend on the order in which the
    // threads ran, yet a lost or garbled line would still show.
    EXPECT_EQ(log.texts(kLogger), std::vector<std::string>(kThreads, "Case sensitivity: false"));
}

} // namespace
