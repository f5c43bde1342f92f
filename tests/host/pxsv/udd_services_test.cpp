// Host services for UDD: diagnostics from UDD exceptions and the services' own data types.
#include "pxsv/diagnostic.hpp"
#include "pxsv/udd_services.hpp"
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "udd/udd.hpp"
#include "ut/ut_fault.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using pxu::testing::HeldDiagnostic;

TEST(PxsvUddServices, DiagnosticCarriesTheExceptionMessage) {
    struct Row {
        char const* message; // null: no exception
        char const* expected;
    };
    Row const rows[] = {
        {"Reading boom failed.", "Reading boom failed."},
        {"", ""},
        {"braces {0} stay", "braces {0} stay"},
        {nullptr, ""},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.expected);
        std::unique_ptr<Exception> e(row.message != nullptr ? new Exception(row.message) : nullptr);
        HeldDiagnostic const d(pxsvCreateDiagnosticFromUDDException(e.get()));
        ASSERT_EQ(pxsvGetNumItemsInDiagnostic(d.d), 1);
        EXPECT_EQ(d.id(), "korva:udd:Failure");
        EXPECT_EQ(d.message(), row.expected);
    }
}

TEST(PxsvUddServices, DiagnosticIsNullWhenMemoryIsExhausted) {
    Exception const e("message");
    std::size_t const failing = pxu::testing::forEachAllocationFailure([&] {
        pxsvDiagnosticImpl* d =
            pxu::testing::withCxxFailures([&] { return pxsvCreateDiagnosticFromUDDException(&e); });
        EXPECT_EQ(d == nullptr, ut::fault::fired());
        pxsvDiscardDiagnostic(d);
    });
    EXPECT_GT(failing, 0u);
}

TEST(PxsvUddServices, ServicesTypesAreTheirOwnAndHoldOneWord) {
    UDDataType* boolean = getPXSVBooleanType();
    UDDataType* integer = getPXSVIntType();
    EXPECT_EQ(getPXSVBooleanType(), boolean);
    EXPECT_EQ(getPXSVIntType(), integer);
    EXPECT_EQ(dynamic_cast<BooleanDataType*>(boolean), nullptr);
    EXPECT_EQ(dynamic_cast<OnOffBooleanType*>(boolean), nullptr);
    EXPECT_EQ(dynamic_cast<IntDataType*>(integer), nullptr);
    EXPECT_FALSE(integer->isIntegerStorage());
    void* b = boolean->createDefaultValue();
    void* i = integer->createDefaultValue();
    EXPECT_EQ(*static_cast<unsigned char*>(b), 0);
    EXPECT_EQ(*static_cast<std::int32_t*>(i), 0);
    boolean->freeValue(b);
    integer->freeValue(i);
}

} // namespace
