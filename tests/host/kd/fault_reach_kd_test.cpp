// The dispatcher's loading of the utility library's function table when each of its
// allocations fails, through the host allocator and the C++ allocator: std::bad_alloc with
// nothing left behind, or every function registered; a later load registers them all again.
#include "px_utility/core_util/top_level_expr.hpp"

#include "support/fault_reach.hpp"

#include "kd/kd_dispatcher.hpp"
#include "kd/module_loader.hpp"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

using pxu::testing::expectResultOrBadAlloc;

TEST(FaultReachKd, LoadingTheLibraryTable) {
    kdModuleFcnTable const* const table = QueryKVFcnTable_px_utility();
    ASSERT_NE(table, nullptr);
    expectResultOrBadAlloc([&] { return kdLoadModuleFunctionTable("px_utility", table); },
                           std::size_t{1});
    EXPECT_EQ(kdLoadModuleFunctionTable("px_utility", table), 1u);
}

} // namespace
