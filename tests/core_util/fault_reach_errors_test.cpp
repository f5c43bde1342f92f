// The user exception, the Korva stack text and the transpose report when each of their allocations
// fails, through the host allocator and the C++ allocator: the user exception's members and the
// Korva stack text give std::bad_alloc or their whole result, and the transpose report is always
// thrown, never std::bad_alloc.
#include "px_utility/core_util/errors.hpp"

#include "support/capture.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "in/in_stack.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// Longer than a short string holds in place, so every copy needs a block.
std::string const kId = "my_component:its_area:SomethingWentWrong";
std::string const kMessage = "the operation could not be completed as asked";

std::pair<std::string, std::string> fields(SimpleUserException const& e) {
    return {e.GetID(), e.what()};
}

TEST(FaultReachErrors, UserException) {
    SimpleUserException const source(kId, kMessage);
    auto const expected = std::pair{kId, kMessage};
    struct Case {
        char const* what;
        std::function<void()> check;
    };
    Case const cases[] = {
        {"construct",
         [&] {
             expectResultOrBadAlloc([] { return SimpleUserException(kId, kMessage); }, expected,
                                    fields);
         }},
        {"copy",
         [&] {
             expectResultOrBadAlloc([&] { return SimpleUserException(source); }, expected, fields);
         }},
        {"clone",
         [&] {
             expectResultOrBadAlloc(
                 [&] { return source.clone(); }, expected,
                 [](boost::exception_detail::clone_base const* copy) {
                     std::unique_ptr<boost::exception_detail::clone_base const> const owned(copy);
                     auto const* e = dynamic_cast<SimpleUserException const*>(copy);
                     return e != nullptr ? fields(*e) : std::pair<std::string, std::string>();
                 });
         }},
        {"GetID", [&] { expectResultOrBadAlloc([&] { return source.GetID(); }, kId); }},
        {"GetUnicodeMessageTxt",
         [&] {
             expectResultOrBadAlloc([&] { return source.GetUnicodeMessageTxt(); },
                                    std::wstring(kMessage.begin(), kMessage.end()));
         }},
        {"rethrow",
         [&] {
             expectResultOrBadAlloc(
                 [&] {
                     try {
                         source.rethrow();
                     } catch (SimpleUserException const& e) {
                         return fields(e);
                     }
                     return std::pair<std::string, std::string>();
                 },
                 expected);
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

// The Korva stack text either comes whole or ends in std::bad_alloc, never cut short.
TEST(FaultReachErrors, KorvaStackText) {
    std::vector<std::unique_ptr<in::StackFrame>> frames;
    for (int i = 0; i < 3; ++i) {
        frames.push_back(std::make_unique<in::StackFrame>("/models/a_file_of_the_model" +
                                                              std::to_string(i) + ".k",
                                                          "fn" + std::to_string(i), 100 + i));
    }
    auto const korva = [] { return getDebugKStack(); };
    expectResultOrBadAlloc(korva, korva());
}

// The native stack text either comes whole (its heading first) or ends in std::bad_alloc.
TEST(FaultReachErrors, NativeStackText) {
    std::size_t const failures = forEachAllocationFailure([] {
        try {
            std::string const text = withCxxFailures([] { return getDebugNativeStack(); });
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_EQ(text.rfind("\nNATIVE stack:\n", 0), 0u) << text;
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);
}

// A fatal report is always the host exception: the fatal error, or, memory being short, the
// shared out-of-memory report; never std::bad_alloc.
TEST(FaultReachErrors, FatalReport) {
    pxu::testing::OutputCapture output;
    px_utility::general::TooManyOutputArgs const message;
    std::size_t const failures = forEachAllocationFailure([&] {
        pxu::testing::DiagnosticItems const items =
            pxu::testing::thrownItems([&] { withCxxFailures([&] { pxFatal(message); }); });
        ASSERT_FALSE(items.empty());
        std::string const& first = items.front().first;
        if (ut::fault::fired()) {
            EXPECT_TRUE(first == "Plexa:utility:Fatal" || first == "korva:services:OutOfMemory")
                << first;
        } else {
            EXPECT_EQ(first, "Plexa:utility:Fatal");
        }
    });
    EXPECT_GT(failures, 0u);
}

// Whatever fails, the report of the cause is thrown as the host exception: the cause with the
// prepared transpose item, or, memory being short, the prepared or shared report alone.
TEST(FaultReachErrors, TransposeReportWithACause) {
    SimpleUserException const cause("my:cause:Id", "went wrong");
    pxu::MemoryLimitExceededException::uninitialize();
    std::size_t const failures = forEachAllocationFailure([&] {
        pxu::MemoryLimitExceededException::initialize();
        bool const prepared = !ut::fault::fired();
        pxu::testing::DiagnosticItems const items = pxu::testing::thrownItems(
            [&] { withCxxFailures([&] { pxu::TransposeException::throwException(cause); }); });
        ASSERT_FALSE(items.empty());
        std::string const& first = items.front().first;
        if (!ut::fault::fired()) {
            EXPECT_EQ(items, (pxu::testing::DiagnosticItems{
                                 {"my:cause:Id", "went wrong"},
                                 {"px_utility:general:LoggingTransposeErr",
                                  "Out of memory: there is not enough memory to transpose the "
                                  "logged data."}}));
        } else if (prepared && first != "my:cause:Id") {
            EXPECT_EQ(first, "px_utility:general:LoggingTransposeErr");
        } else {
            EXPECT_TRUE(first == "my:cause:Id" ||
                        first == "px_utility:general:LoggingTransposeErr" ||
                        first == "px_utility:general:LoggingExceededMemoryLimitErr" ||
                        first == "korva:services:OutOfMemory")
                << first;
        }
        pxu::MemoryLimitExceededException::uninitialize();
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
