// Block path objects when each of their allocations fails, through the host allocator and the
// C++ allocator: construction, copies, comparison (with its case warning) and the lists; and
// the move operations, which allocate nothing and hand the storage over.
#include "px_utility/core_util/block_path_objects.hpp"
#include "px_utility/feature/casesensitiveblockdiagramnames.hpp"

#include "support/capture.hpp"
#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "pxsv/ustring.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using pxu::feature::bdcase::FeatureFlagScopeGuard;
using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;
using Mode = pxu::feature::bdcase::flag;

// The names are longer than a short string holds in place, so every copy needs a block.
pxsvString const kModel(L"a_model_with_a_long_name");
// The first entry is the model's own name, so kNames.data() with 3 gives the whole path and
// kNames.data() + 1 with 2 gives the names below the model. The last name holds a slash, to
// exercise the escaping.
std::vector<pxsvString> const kNames = {kModel, pxsvString(L"a_subsystem_of_it"),
                                        pxsvString(L"a_block/with a slash")};
// A single slash separates names and a doubled one stands for a slash inside a name, so this text
// splits into the three entries of kNames: the last is "a_block/with a slash", not two names.
pxsvString const kText(L"a_model_with_a_long_name/a_subsystem_of_it/a_block//with a slash");
// Built from kText, so it must stay below it: constants in one source file are initialised in the
// order of their definition.
std::wstring const kFull = kText.str();

// The text form of a path with the flag that tells whether it includes its model's name.
std::pair<bool, std::wstring> form(PXBlockPath const& p) {
    return {p.includesBlockDiagramName(), p.getFullPath(true)};
}

// Takes the list type that both the copy list and the reference list can be passed as, so one
// function takes the snapshot of either. The texts keep the order of the list, and an empty list
// gives an empty vector.
std::vector<std::wstring> texts(PXBlockPathList const& list) {
    std::vector<std::wstring> out;
    for (std::size_t i = 0; i < list.getNumPaths(); ++i) {
        out.push_back(list.getBlockPath(i).getFullPath(true));
    }
    return out;
}

// The results under test differ in type, so a case wraps its whole check, expected value included,
// in a function without arguments.
struct Case {
    char const* what;
    std::function<void()> check;
};

// The range is half-open, which lets arrays of different lengths share the loop. The trace ends
// with each turn, so a failed expectation carries only the label of its own case.
void walk(Case const* begin, Case const* end) {
    for (Case const* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->what);
        c->check();
    }
}

TEST(FaultReachBlockPath, MakingAndCopyingPaths) {
    // Built before the checks start, so the "copy" case exercises the copy alone and not the
    // parsing of the text.
    PXBlockPath const source(kText, true);
    Case const cases[] = {
        {"names with the model's name",
         [] {
             // The model is passed apart from the two names below it, and the result must still
             // equal the path made from the full text, with the flag set.
             expectResultOrBadAlloc([] { return PXBlockPath(kModel, kNames.data() + 1, 2); },
                                    std::pair{true, kFull}, form);
         }},
        {"text",
         [] {
             expectResultOrBadAlloc([] { return PXBlockPath(kText, true); }, std::pair{true, kFull},
                                    form);
         }},
        {"names",
         [] {
             // Here the model is the first of the three names, and the true flag says so.
             expectResultOrBadAlloc([] { return PXBlockPath(kNames.data(), 3, true); },
                                    std::pair{true, kFull}, form);
         }},
        {"copy",
         [&] { expectResultOrBadAlloc([&] { return PXBlockPath(source); }, form(source), form); }},
    };
    walk(std::begin(cases), std::end(cases));
}

// A path assigned under failure is either the copy or left as it was, never a mix of both.
TEST(FaultReachBlockPath, FailedAssignmentLeavesThePath) {
    PXBlockPath const source(kText, true);
    // Differs from source in its names and their number, so a half-assigned target would match
    // neither form.
    PXBlockPath const old(pxsvString(L"old/x"), true);
    std::size_t const failures = forEachAllocationFailure([&] {
        // Made anew in every run, since a run that succeeds changes it.
        PXBlockPath target(old);
        try {
            // Only the assignment is wrapped; form builds strings of its own, and those belong to
            // the checks, not to the operation under test.
            withCxxFailures([&] { target = source; });
            // A normal return must mean that no allocation failed: a failure that was swallowed
            // would show here.
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(form(target), form(source));
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(form(target), form(old));
        }
    });
    // Without this the test would pass even if no allocation had been made to fail.
    EXPECT_GT(failures, 0u);
}

// In mode warn a model name that differs in case only is equal and reported: a failed
// allocation either throws std::bad_alloc or reports the out-of-memory diagnostic in place of
// the warning, and the answer stays true.
TEST(FaultReachBlockPath, ComparingInModeWarn) {
    PXBlockPath const path(kText, true);
    // Only the model's name changes case. The adjacent literals join into one text, so the names
    // below the model are spelled exactly as in path.
    PXBlockPath const upper(pxsvString(L"A_MODEL_WITH_A_LONG_NAME/a_subsystem_of_it/a_block//with "
                                       L"a slash"),
                            true);
    PXBlockPathCopyList copies;
    copies.addBlockPath(path);
    PXBlockPathReferenceList references;
    // This list refers to path itself instead of copying it, so path has to outlive the list.
    references.addBlockPath(path);
    // Unlike Case, the call hands its answer back, because the loop checks the answer and the
    // reported warning together.
    struct Compare {
        char const* what;
        std::function<bool()> call;
    };
    Compare const cases[] = {
        {"isEqual", [&] { return path.isEqual(upper); }},
        {"isSameBlockDiagram path", [&] { return path.isSameBlockDiagram(upper); }},
        {"isSameBlockDiagram name",
         [&] { return path.isSameBlockDiagram(pxsvString(L"A_MODEL_WITH_A_LONG_NAME")); }},
        {"copy list contains", [&] { return copies.contains(upper); }},
        {"reference list contains", [&] { return references.contains(upper); }},
    };
    // Has to be a named object: a temporary would end at the semicolon, before the comparisons
    // run.
    FeatureFlagScopeGuard const warn(Mode::warn);
    for (Compare const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            // A new capture in each run keeps the count below at one, whatever earlier runs
            // reported.
            pxu::testing::WarningCapture warnings;
            try {
                EXPECT_TRUE(withCxxFailures(c.call));
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                // Leaves only this run of the lambda; the next allocation is still tried. After a
                // throw no warning is expected, so the checks below do not apply.
                return;
            }
            // The assertion leaves the lambda when the count is wrong, which keeps the index below
            // within bounds.
            ASSERT_EQ(warnings.warnings().size(), 1u);
            EXPECT_EQ(warnings.warnings()[0].first,
                      ut::fault::fired() ? "korva:services:OutOfMemory"
                                         : "px_utility:caseSensitiveBlockDiagramNames:NameWarn");
        });
        EXPECT_GT(failures, 0u);
    }
}

// Adding to a list under failure: the list then holds what it held.
TEST(FaultReachBlockPath, AddingToLists) {
    PXBlockPath const path(kText, true);
    PXBlockPathCopyList base;
    base.addBlockPath(pxsvString(L"kept/path"), true);
    std::vector<std::wstring> const kept = texts(base);
    // The expected list after success: the kept path first, then the new one, as additions go to
    // the end.
    std::vector<std::wstring> added = kept;
    added.push_back(kFull);
    struct Add {
        char const* what;
        std::function<void(PXBlockPathCopyList&)> call;
    };
    // Every case adds the same path by another route, so one expected list serves them all.
    Add const cases[] = {
        {"path", [&](PXBlockPathCopyList& l) { l.addBlockPath(path); }},
        {"model and names",
         [](PXBlockPathCopyList& l) { l.addBlockPath(kModel, kNames.data() + 1, 2); }},
        {"text", [](PXBlockPathCopyList& l) { l.addBlockPath(kText, true); }},
        {"names", [](PXBlockPathCopyList& l) { l.addBlockPath(kNames.data(), 3, true); }},
        {"reserved, then the path",
         [&](PXBlockPathCopyList& l) {
             // Either the reservation or the addition may fail; in both cases the list must still
             // show just the kept path.
             l.reserve(8);
             l.addBlockPath(path);
         }},
    };
    for (Add const& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t const failures = forEachAllocationFailure([&] {
            PXBlockPathCopyList list(base);
            try {
                withCxxFailures([&] { c.call(list); });
                EXPECT_FALSE(ut::fault::fired());
                EXPECT_EQ(texts(list), added);
            } catch (std::bad_alloc const&) {
                EXPECT_TRUE(ut::fault::fired());
                EXPECT_EQ(texts(list), kept);
            }
        });
        EXPECT_GT(failures, 0u);
    }
    SCOPED_TRACE("reference list");
    // Checked apart from the cases above because this list starts empty and stores the address of
    // path, so success is judged by identity, not by text.
    std::size_t const failures = forEachAllocationFailure([&] {
        PXBlockPathReferenceList list;
        try {
            withCxxFailures([&] { list.addBlockPath(path); });
            EXPECT_FALSE(ut::fault::fired());
            ASSERT_EQ(list.getNumPaths(), 1u);
            EXPECT_EQ(&list.getBlockPath(0), &path);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(list.getNumPaths(), 0u);
        }
    });
    EXPECT_GT(failures, 0u);
}

TEST(FaultReachBlockPath, CopyingLists) {
    PXBlockPath const path(kText, true);
    PXBlockPathCopyList copies;
    copies.addBlockPath(path);
    copies.addBlockPath(pxsvString(L"other_model_named_at_length/x"), true);
    PXBlockPathReferenceList references;
    references.addBlockPath(path);
    // Refers to the path object owned by copies, so copies must stay alive and keep that object
    // while references is in use.
    references.addBlockPath(copies.getBlockPath(1));
    // Both lists hold the same two paths in the same order, so this serves as the expected value
    // for every case below.
    std::vector<std::wstring> const expected = texts(copies);
    auto const asTexts = [](auto const& list) { return texts(list); };
    Case const cases[] = {
        {"copy list copy",
         [&] {
             expectResultOrBadAlloc([&] { return PXBlockPathCopyList(copies); }, expected, asTexts);
         }},
        {"copy list from a reference list",
         [&] {
             expectResultOrBadAlloc([&] { return PXBlockPathCopyList(&references); }, expected,
                                    asTexts);
         }},
        {"copy list assigned",
         [&] {
             expectResultOrBadAlloc(
                 [&] {
                     // The target is made inside the callable so that each attempt starts from an
                     // empty list.
                     PXBlockPathCopyList target;
                     target = copies;
                     return target;
                 },
                 expected, asTexts);
         }},
        {"reference list copy",
         [&] {
             expectResultOrBadAlloc([&] { return PXBlockPathReferenceList(references); }, expected,
                                    asTexts);
         }},
        {"reference list assigned",
         [&] {
             expectResultOrBadAlloc(
                 [&] {
                     // The assigned list refers to the same path objects as references does; path
                     // and copies outlive it, so its texts can still be read after the return.
                     PXBlockPathReferenceList target;
                     target = references;
                     return target;
                 },
                 expected, asTexts);
         }},
    };
    walk(std::begin(cases), std::end(cases));
}

// Moving a path or a copy list takes the source's storage over: no allocation, the same
// interned names (and, for a list, the same path objects), an emptied source, and the target's
// old contents released.
TEST(FaultReachBlockPath, MovesHandTheStorageOver) {
    // Standard containers such as std::vector move elements on growth only if the move cannot
    // throw; otherwise they copy them when they can, and copying a path allocates.
    static_assert(std::is_nothrow_move_constructible_v<PXBlockPath>);
    static_assert(std::is_nothrow_move_assignable_v<PXBlockPath>);
    static_assert(std::is_nothrow_move_constructible_v<PXBlockPathCopyList>);
    static_assert(std::is_nothrow_move_assignable_v<PXBlockPathCopyList>);
    {
        SCOPED_TRACE("path");
        PXBlockPath source(kText, true);
        // Taken before the move, as the source is empty afterwards. An equal handle later shows
        // the same interned name, not merely an equal text.
        void const* const name = source.getBlockName(0).handle();
        std::size_t const live = ut::fault::liveAllocations();
        PXBlockPath moved(std::move(source));
        EXPECT_EQ(ut::fault::liveAllocations(), live);
        EXPECT_EQ(form(moved), std::pair(true, kFull));
        EXPECT_EQ(moved.getBlockName(0).handle(), name);
        EXPECT_EQ(source.getNumBlockNames(), 0u); // NOLINT(bugprone-use-after-move)

        PXBlockPath target(pxsvString(L"a_model_only_this_path_names/a_block_only_it_names"), true);
        // Counted once target exists, so its two names are included. No other path holds them, so
        // replacing them must lower the count by exactly two.
        std::size_t const interned = pxsv::internedStringCount();
        target = std::move(moved);
        EXPECT_EQ(form(target), std::pair(true, kFull));
        EXPECT_EQ(target.getBlockName(0).handle(), name);
        EXPECT_EQ(pxsv::internedStringCount(), interned - 2); // its own two names went
    }
    {
        SCOPED_TRACE("copy list");
        PXBlockPathCopyList source;
        source.addBlockPath(kText, true);
        source.addBlockPath(pxsvString(L"m/b"), true);
        // The address of the path object itself: it stays the same through both moves only if the
        // list hands its objects over rather than rebuilding them.
        PXBlockPath const* const first = &source.getBlockPath(0);
        std::size_t const live = ut::fault::liveAllocations();
        PXBlockPathCopyList moved(std::move(source));
        EXPECT_EQ(ut::fault::liveAllocations(), live);
        EXPECT_EQ(&moved.getBlockPath(0), first);
        EXPECT_EQ(source.getNumPaths(), 0u); // NOLINT(bugprone-use-after-move)

        PXBlockPathCopyList target;
        target.addBlockPath(pxsvString(L"a_model_only_this_list_names/a_block_only_it_names"),
                            true);
        // The block name also occurs in the path part above, but that part has ended and released
        // it, so here both names again belong to target alone and the count must fall by two.
        std::size_t const interned = pxsv::internedStringCount();
        target = std::move(moved);
        EXPECT_EQ(&target.getBlockPath(0), first);
        EXPECT_EQ(texts(target), (std::vector<std::wstring>{kFull, L"m/b"}));
        EXPECT_EQ(pxsv::internedStringCount(), interned - 2);
    }
}

} // namespace
