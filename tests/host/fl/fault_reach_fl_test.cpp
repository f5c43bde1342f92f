// The foundation library's allocating entry points when each of their allocations fails,
// through the host allocator and the C++ allocator: std::bad_alloc with nothing left behind,
// or the whole result (a stack trace never comes back short).
#include "fl/except.hpp"
#include "fl/stacktrace.hpp"

#include "support/fault_injection.hpp"
#include "support/fault_reach.hpp"

#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <new>
#include <sstream>
#include <string>

namespace {

using pxu::testing::expectResultOrBadAlloc;
using pxu::testing::forEachAllocationFailure;
using pxu::testing::withCxxFailures;

// Longer than a short string holds in place.
struct LongUserException : fl::except::IUserException {
    std::string GetID() const override { return "my_component:its_area:AnIdentifier"; }
    std::wstring GetUnicodeMessageTxt() const override {
        return L"a message longer than a short string";
    }
    boost::exception_detail::clone_base const* clone() const override {
        return new LongUserException(*this);
    }
    void rethrow() const override { throw *this; }
    char const* what() const noexcept override { return "a message longer than a short string"; }
};

// Under failure a trace is whole or std::bad_alloc: all its frames, one line each in both
// texts.
std::string traceText(bool resolve) {
    fl::diag::stacktrace_base const trace(8, 0, resolve);
    std::ostringstream out;
    out.exceptions(std::ios::badbit);
    trace.format(out);
    std::string const text = out.str();
    return std::to_string(trace.size()) + " frames, " +
           std::to_string(std::count(text.begin(), text.end(), '\n')) + " lines" +
           (text == trace.to_string() ? "" : ", texts differ");
}

TEST(FaultReachFl, StackTraceIsWholeOrBadAlloc) {
    for (bool const resolve : {false, true}) {
        SCOPED_TRACE(resolve);
        expectResultOrBadAlloc([&] { return traceText(resolve); },
                               std::string("8 frames, 8 lines"));
    }
}

TEST(FaultReachFl, ExceptionTexts) {
    LongUserException const e;
    expectResultOrBadAlloc(
        [&] { return e.ToUstringImpl(); },
        std::wstring(L"my_component:its_area:AnIdentifier: a message longer than a short string"));
    fl::except::bad_alloc const exhausted;
    std::size_t const failures = forEachAllocationFailure([&] {
        try {
            std::unique_ptr<boost::exception_detail::clone_base const> const copy(
                withCxxFailures([&] { return exhausted.clone(); }));
            EXPECT_FALSE(ut::fault::fired());
            EXPECT_NE(dynamic_cast<fl::except::bad_alloc const*>(copy.get()), nullptr);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
