// kp path lookup: name matching under each case sensitivity.
#include "kp/kp_lookup.hpp"

#include <gtest/gtest.h>

namespace {

TEST(KpLookup, NamesMatchBySensitivity) {
    // One pair of names with the expected answer for each sensitivity. A null name counts as the
    // empty one.
    struct Case {
        wchar_t const* a;
        wchar_t const* b;
        bool sensitive;
        bool insensitive;
    };
    for (Case const c :
         {Case{L"model", L"model", true, true}, Case{L"Model", L"model", false, true},
          Case{L"\u00C9t\u00E9", L"\u00E9T\u00C9", false, true},
          Case{L"model", L"model2", false, false}, Case{nullptr, L"", true, true},
          Case{L"", L"a", false, false}}) {
        // The trace prints b because a is null in one case.
        SCOPED_TRACE(testing::PrintToString(c.b));
        EXPECT_EQ(kpNamesMatch(c.a, c.b, kpCaseSensitive), c.sensitive);
        EXPECT_EQ(kpNamesMatch(c.a, c.b, kpCaseInsensitive), c.insensitive);
        // The value 7 is neither named sensitivity and compares like the case-insensitive one.
        EXPECT_EQ(kpNamesMatch(c.a, c.b, static_cast<kpCaseSensitivity>(7)), c.insensitive);
    }
    EXPECT_EQ(static_cast<int>(kpCaseSensitive), 0);
    EXPECT_EQ(static_cast<int>(kpCaseInsensitive), 1);
}

} // namespace
