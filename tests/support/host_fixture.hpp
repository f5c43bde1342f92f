// Test support: the host set-up shared by the tests of workspaces, the dispatcher and calls.
#pragma once

#include <gtest/gtest.h>

struct inWorkSpace_tag;

namespace pxu::testing {

// Makes what the host makes on first use (the base and global workspaces, the dispatcher)
// before any test takes its leak snapshot. Register it once per test program at namespace
// scope: `::testing::AddGlobalTestEnvironment(new pxu::testing::HostWarmUp)` (GoogleTest owns
// and deletes it).
class HostWarmUp : public ::testing::Environment {
public:
    void SetUp() override;
};

// A workspace made for the test (in::createWorkspace, "temp" unless named) and destroyed with
// this object. Not copyable: one owner, one destruction.
struct TempWorkspace {
    explicit TempWorkspace(char const* name = "temp");
    ~TempWorkspace();
    TempWorkspace(TempWorkspace const&) = delete;
    TempWorkspace& operator=(TempWorkspace const&) = delete;

    inWorkSpace_tag* const ws;
};

} // namespace pxu::testing
