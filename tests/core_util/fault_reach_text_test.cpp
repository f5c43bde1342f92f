// Text helpers that return what they make (trimming, splitting, names, versions, colour text)
// when each of their allocations fails, through the host allocator and the C++ allocator:
// std::bad_alloc and nothing left behind, or the whole result.
#include "px_utility/core_util/block_path_util.hpp"
#include "px_utility/core_util/literal_expr.hpp"
#include "px_utility/core_util/names.hpp"
#include "px_utility/core_util/plexa_version.hpp"
#include "px_utility/core_util/standard_colors.hpp"
#include "px_utility/core_util/string_utils.hpp"

#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "gui/gui_color.hpp"
#include "pxsv/ustring.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <list>
#include <new>
#include <string>
#include <utility>

namespace {

using pxu::BlockPathUtil;
using pxu::PlexaVersion;
using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// The texts are longer than a short string holds in place, so every result needs a block.
constexpr char kLongName[] = "a_name_longer_than_sixteen";
// The wide twin has the same 26 characters, for the overloads that take or return wide text.
constexpr wchar_t kLongWideName[] = L"a_name_longer_than_sixteen";

// Also handed to expectResultOrBadAlloc as its last argument where a call returns a pxsvString, so
// that the result can be compared with a std::wstring.
std::wstring wide(pxsvString const& s) {
    return s.c_str();
}

// The results differ in type (strings, pairs, a list, a bool), so a row holds a whole check
// instead of an expected value.
struct Case {
    char const* what;
    std::function<void()> check;
};

TEST(FaultReachText, EachAllocationFailureEndsInBadAlloc) {
    Case const cases[] = {
        {"pxuTrimStr",
         [] {
             // Blanks at both ends are covered: two spaces in front and a tab behind.
             expectResultOrBadAlloc([] { return pxuTrimStr(std::string("  ") + kLongName + "\t"); },
                                    std::string(kLongName));
         }},
        {"parseKORVAVectorExprString bracketed",
         [] {
             expectResultOrBadAlloc(
                 [] {
                     // The count and the text are returned as a pair, so both are compared. The
                     // quotes do not protect the comma: 'second, one' is split into two elements,
                     // and the blank after the comma is lost. The count of 5 matches the five
                     // lines that are not empty.
                     std::string out;
                     int const n = pxu::parseKORVAVectorExprString(
                         "[first_element_of_it 'second, one' [3 4]]", out);
                     // The count is taken in a statement of its own, so out is complete before it
                     // is moved into the pair.
                     return std::make_pair(n, std::move(out));
                 },
                 // The nested literal adds its two lines and, at its element's end, an empty one.
                 std::make_pair(5, std::string("first_element_of_it\n'second\none'\n3\n4\n\n")));
         }},
        {"parseKORVAVectorExprString plain",
         [] {
             expectResultOrBadAlloc(
                 [] {
                     // Text without brackets is one element: the count is 1 and the name is
                     // followed by a newline.
                     std::string out;
                     int const n = pxu::parseKORVAVectorExprString(kLongName, out);
                     return std::make_pair(n, std::move(out));
                 },
                 std::make_pair(1, std::string(kLongName) + "\n"));
         }},
        {"pxuCommaSeparatedStringToStringList",
         [] {
             expectResultOrBadAlloc(
                 [] {
                     // The input has three fields. The blank after the first name is trimmed, and
                     // the field holding just a blank is kept as an empty string, so positions in
                     // the list still match the commas.
                     std::list<std::string> out;
                     pxuCommaSeparatedStringToStringList(
                         std::string(kLongName) + " , ," + kLongName, out);
                     return out;
                 },
                 std::list<std::string>{kLongName, "", kLongName});
         }},
        {"pxGetValidKvName narrow",
         [] {
             expectResultOrBadAlloc(
                 [] { return pxGetValidKvName(std::string(" ") + kLongName + " "); },
                 std::string(kLongName));
         }},
        {"pxGetValidKvName wide",
         [] {
             expectResultOrBadAlloc(
                 [] { return pxGetValidKvName(std::wstring(L" ") + kLongWideName + L" "); },
                 std::wstring(kLongWideName));
         }},
        {"pxIsValidKvName wide",
         [] {
             expectResultOrBadAlloc(
                 [] {
                     // The leading tab is trimmed before the name is judged, so the answer is true
                     // and name receives the trimmed text.
                     std::wstring name;
                     bool const valid = pxIsValidKvName(std::wstring(L"\t") + kLongWideName, name);
                     return std::make_pair(valid, std::move(name));
                 },
                 std::make_pair(true, std::wstring(kLongWideName)));
         }},
        {"getStrippedKorvaName wide",
         [] {
             expectResultOrBadAlloc(
                 [] {
                     // The copy made by wide(out) belongs to the call as well, so its allocation
                     // is among those that fail.
                     pxsvString out;
                     bool const kept = BlockPathUtil::getStrippedKorvaName(
                         pxsvString(std::wstring(L"  ") + kLongWideName + L" "), out);
                     return std::make_pair(kept, wide(out));
                 },
                 std::make_pair(true, std::wstring(kLongWideName)));
         }},
        {"getModelFromPath narrow",
         [] {
             // The text before the first '/' is the model, and the remaining levels are dropped.
             expectResultOrBadAlloc(
                 [] { return BlockPathUtil::getModelFromPath("a_model_longer_than_sixteen/b/c"); },
                 std::string("a_model_longer_than_sixteen"));
         }},
        {"getModelFromPath wide",
         [] {
             expectResultOrBadAlloc(
                 [] { return BlockPathUtil::getModelFromPath(L"a_model_longer_than_sixteen/b"); },
                 std::wstring(L"a_model_longer_than_sixteen"), wide);
         }},
        {"PlexaVersion::fromString",
         [] {
             // The version is compared inside the call, so the expected value is just true and no
             // text of the version is needed.
             expectResultOrBadAlloc(
                 [] {
                     PlexaVersion const v = PlexaVersion::fromString(pxsvString(L"16.4.12"));
                     return v == PlexaVersion(16, 4, 12);
                 },
                 true);
         }},
        {"PlexaVersion::getString",
         [] {
             expectResultOrBadAlloc([] { return PlexaVersion(16, 4, 12).getString(); },
                                    std::wstring(L"16.4.12"), wide);
         }},
        {"PlexaVersion::getString_NoServicePack",
         [] {
             // The third number is left out: 16.4.12 gives "16.4".
             expectResultOrBadAlloc(
                 [] { return PlexaVersion(16, 4, 12).getString_NoServicePack(); },
                 std::wstring(L"16.4"), wide);
         }},
        {"pxuColorToString",
         [] {
             // The three parts are sums of powers of two, so they are held exactly and their six
             // printed decimals do not depend on rounding.
             Color_tag const rgb{0.25, 0.5, 0.125};
             expectResultOrBadAlloc([&] { return pxuColorToString(&rgb, false); },
                                    std::string("[0.250000, 0.500000, 0.125000]"));
         }},
    };
    for (Case const& c : cases) {
        // The trace names the row in every failure message, since the checks share this one call.
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// The narrow name check writes its buffer only when it answers true: a failed allocation leaves
// the buffer as it was.
TEST(FaultReachText, NarrowNameCheckLeavesTheBufferOnFailure) {
    // The body runs once per injected failure, so the buffer has to be declared and filled inside
    // it. Outside, text from one round could be mistaken for the next one's.
    std::size_t const failures = forEachAllocationFailure([] {
        char buffer[kPxuMaxKvNameLength + 1];
        // The fill leaves no terminator, so the buffer can be read as a string only after a
        // successful call. The expected name starts with 'a', so an 'x' in front shows that it was
        // not written.
        std::memset(buffer, 'x', sizeof buffer);
        try {
            bool const valid = withCxxFailures(
                [&] { return pxIsValidKvName("  a_name_longer_than_sixteen ", buffer); });
            // Arriving here with a fired failure would mean the helper had swallowed it and
            // answered anyway.
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_TRUE(valid);
            EXPECT_STREQ(buffer, kLongName);
        } catch (std::bad_alloc const&) {
            // The reverse check: std::bad_alloc may come only from the injected failure.
            EXPECT_TRUE(ut::fault::fired());
            EXPECT_EQ(buffer[0], 'x');
        }
    });
    // Without this the test would also pass if the call made no allocation at all.
    EXPECT_GT(failures, 0u);
}

} // namespace
