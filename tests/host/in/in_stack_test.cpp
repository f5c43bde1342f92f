// Call stack: frames pushed by guards come back newest first as a structure array.
#include "in/in_stack.hpp"

#include "support/fault_injection.hpp"
#include "support/vx_testing.hpp"

#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using pxu::testing::ArrayLeakCheck;

std::string fieldText(vxArray const* s, std::size_t i, char const* field) {
    return matrix::get_string(vxGetField(s, i, field));
}

TEST(CallStack, EmptyStackGivesNull) {
    EXPECT_EQ(in::stackDepth(), 0u);
    EXPECT_EQ(inGetKfunctionStack(0, true, true), nullptr);
}

TEST(CallStack, TwentyFiveFramesGiveTwentyFiveElementsNewestFirst) {
    ArrayLeakCheck leaks;
    {
        std::vector<std::unique_ptr<in::StackFrame>> frames;
        for (int i = 0; i < 25; ++i) {
            frames.push_back(std::make_unique<in::StackFrame>("/k/f" + std::to_string(i) + ".k",
                                                              "f" + std::to_string(i), 100 + i));
        }
        EXPECT_EQ(in::stackDepth(), 25u);
        matrix::unique_vxarray_ptr s(inGetKfunctionStack(0, true, true));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(vxGetClassID(s.get()), vxStructClass);
        EXPECT_EQ(s->get_number_of_elements(), 25u);
        EXPECT_EQ(vxGetM(s.get()), 25u);
        ASSERT_EQ(s->get_number_of_struct_fields(), 3);
        EXPECT_STREQ(vxGetFieldNameByNumber(s.get(), 0), "file");
        EXPECT_STREQ(vxGetFieldNameByNumber(s.get(), 1), "name");
        EXPECT_STREQ(vxGetFieldNameByNumber(s.get(), 2), "line");
        for (std::size_t i = 0; i < 25; ++i) {
            SCOPED_TRACE(i);
            int const frame = 24 - static_cast<int>(i);
            EXPECT_EQ(fieldText(s.get(), i, "file"), "/k/f" + std::to_string(frame) + ".k");
            EXPECT_EQ(fieldText(s.get(), i, "name"), "f" + std::to_string(frame));
            EXPECT_EQ(vxGetScalarInt(vxGetField(s.get(), i, "line")), 100 + frame);
        }
        // Skipping and leaving fields out.
        matrix::unique_vxarray_ptr some(inGetKfunctionStack(20, false, false));
        ASSERT_NE(some, nullptr);
        EXPECT_EQ(some->get_number_of_elements(), 5u);
        ASSERT_EQ(some->get_number_of_struct_fields(), 1);
        EXPECT_EQ(fieldText(some.get(), 0, "name"), "f4");
        EXPECT_EQ(inGetKfunctionStack(25, true, true), nullptr);
        EXPECT_EQ(inGetKfunctionStack(1000, true, true), nullptr);
        matrix::unique_vxarray_ptr all(inGetKfunctionStack(-3, true, false));
        EXPECT_EQ(all->get_number_of_elements(), 25u);
    }
    EXPECT_EQ(in::stackDepth(), 0u);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(CallStack, FramesMayEndInAnyOrder) {
    auto a = std::make_unique<in::StackFrame>("a.k", "a", 1);
    auto b = std::make_unique<in::StackFrame>("b.k", "b", 2);
    auto c = std::make_unique<in::StackFrame>("c.k", "c", 3);
    b.reset(); // the middle one
    matrix::unique_vxarray_ptr s(inGetKfunctionStack(0, true, true));
    ASSERT_EQ(s->get_number_of_elements(), 2u);
    EXPECT_EQ(fieldText(s.get(), 0, "name"), "c");
    EXPECT_EQ(fieldText(s.get(), 1, "name"), "a");
    c->setLine(33);
    a.reset(); // the oldest
    s.reset(inGetKfunctionStack(0, true, true));
    ASSERT_EQ(s->get_number_of_elements(), 1u);
    EXPECT_EQ(vxGetScalar(vxGetField(s.get(), 0, "line")), 33.0);
    c.reset();
    EXPECT_EQ(in::stackDepth(), 0u);
}

TEST(CallStack, InsideAHostCallTheArrayHasLocalScope) {
    in::StackFrame frame("", "script", 0);
    std::size_t const arrays = vx::liveArrayCount();
    {
        vx::HostCallScope call;
        vxArray* s = inGetKfunctionStack(0, true, true);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(vxGetArrayScope(s), vxScopeLocal);
        EXPECT_TRUE(vxIsEmpty(vxGetField(s, 0, "file")));
    }
    EXPECT_EQ(vx::liveArrayCount(), arrays) << "reclaimed with the call";
}

TEST(CallStack, AllocationFailuresThrowAndLeaveNothing) {
    in::StackFrame one("/one.k", "one", 1);
    in::StackFrame two("/two.k", "two", 2);
    std::size_t const failures = pxu::testing::forEachAllocationFailure([] {
        try {
            matrix::unique_vxarray_ptr s(inGetKfunctionStack(0, true, true));
            EXPECT_FALSE(ut::fault::fired());
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s->get_number_of_elements(), 2u);
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(failures, 0u);
}

} // namespace
