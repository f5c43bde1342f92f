// kcos arrays: creation, element access, external forms, enumeration names, properties
// through the array API, conversions, constructors and methods through the dispatcher.
#include "support/diagnostics.hpp"
#include "support/fault_injection.hpp"
#include "support/kcos_classes.hpp"
#include "support/vx_testing.hpp"

#include "kcos/kcos.hpp"
#include "pxsv/korva_call.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kcos::COSInterfacePtr;
using kcos::COSNameID;
using kcos::COSValue;
using matrix::unique_vxarray_ptr;
using pxu::testing::HeldDiagnostic;
using pxu::testing::hostErrorId;
using pxu::testing::KcosLeakCheck;
using pxu::testing::kcosTestClasses;
using pxu::testing::makeKcosArray;
using pxu::testing::makeKcosObject;
using pxu::testing::setKcosValue;

TEST(KcosArray, CreatedArraysAreOpaqueWithEmptySlots) {
    KcosLeakCheck const leaks;
    COSNameID const node = kcosTestClasses().node.getName();
    {
        std::size_t const dims[] = {2, 3, 4};
        unique_vxarray_ptr const a(omCreateKCOSArray(3, dims, node));
        unique_vxarray_ptr const m(omCreateKCOSMatrix(2, 5, node));
        unique_vxarray_ptr const empty(omCreateKCOSMatrix(0, 0, node));
        struct Case {
            vxArray const* a;
            std::size_t elements;
            std::size_t ndim;
        };
        Case const cases[] = {{a.get(), 24, 3}, {m.get(), 10, 2}, {empty.get(), 0, 2}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.elements);
            EXPECT_TRUE(omIsKCOS(c.a));
            EXPECT_EQ(vxGetClassID(c.a), vxOpaqueClass);
            EXPECT_STREQ(vxGetClassName(c.a), "test.kcos.Node");
            EXPECT_EQ(omGetKCOSClass(c.a), &kcosTestClasses().node);
            EXPECT_EQ(c.a->get_number_of_elements(), c.elements);
            EXPECT_EQ(vxGetNumberOfDimensions(c.a), c.ndim);
            EXPECT_EQ(omGetNumberOfElementsInUnderlyingArray(c.a), c.elements);
            for (std::size_t i = 0; i < c.elements; ++i) {
                EXPECT_EQ(omGetArrayElement(c.a, i), nullptr);
            }
            EXPECT_EQ(hostErrorId([&] { omGetArrayElement(c.a, c.elements); }),
                      "korva:kcos:IndexOutOfRange");
        }
        EXPECT_EQ(hostErrorId([&] { omCreateKCOSMatrix(1, 1, COSNameID("test.kcos.Nothing")); }),
                  "korva:kcos:UnknownClass");
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, OtherArraysAreNotKcos) {
    KcosLeakCheck const leaks;
    {
        unique_vxarray_ptr const d(vxCreateDoubleScalar(1));
        std::size_t const dims[] = {1, 1};
        unique_vxarray_ptr const opaque(
            vxCreateOpaqueArray(2, dims, new pxu::testing::RecordingObject));
        vxGetOpaqueObject(opaque.get())->release(); // the array holds it alone
        for (vxArray* a : {d.get(), opaque.get(), static_cast<vxArray*>(nullptr)}) {
            SCOPED_TRACE(vxGetClassName(a));
            EXPECT_FALSE(omIsKCOS(a));
            EXPECT_EQ(omGetKCOSClass(a), nullptr);
            EXPECT_EQ(hostErrorId([&] { omGetArrayElement(a, 0); }), "korva:kcos:NotKCOS");
            EXPECT_EQ(hostErrorId([&] { omSetArrayElement(a, 0, nullptr); }), "korva:kcos:NotKCOS");
            EXPECT_EQ(hostErrorId([&] { omGetNumberOfElementsInUnderlyingArray(a); }),
                      "korva:kcos:NotKCOS");
            EXPECT_EQ(hostErrorId([&] { kcosConvertArrayToExternal(a); }), "korva:kcos:NotKCOS");
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, SlotsHoldReferencesOfTheArraysClass) {
    KcosLeakCheck const leaks;
    {
        auto const& c = kcosTestClasses();
        unique_vxarray_ptr const base(omCreateKCOSMatrix(1, 2, c.valueBase.getName()));
        COSInterfacePtr const gain = makeKcosObject(c.gain);   // derived: fits
        COSInterfacePtr const other = makeKcosObject(c.loose); // another class
        omSetArrayElement(base.get(), 1, gain);
        EXPECT_EQ(gain->referenceCount(), 2u);
        EXPECT_EQ(omGetArrayElement(base.get(), 1), gain);
        EXPECT_EQ(hostErrorId([&] { omSetArrayElement(base.get(), 0, other); }),
                  "korva:kcos:WrongClass");
        EXPECT_EQ(omGetArrayElement(base.get(), 0), nullptr);

        // Shared and deep copies refer to one table; the external form has its own.
        unique_vxarray_ptr const shared(vxCreateSharedDataCopy(base.get()));
        unique_vxarray_ptr const external(kcosConvertArrayToExternal(base.get()));
        EXPECT_TRUE(omIsKCOS(external.get()));
        EXPECT_EQ(vxGetN(external.get()), 2u);
        EXPECT_EQ(omGetArrayElement(external.get(), 1), gain);
        omSetArrayElement(base.get(), 1, nullptr);
        EXPECT_EQ(omGetArrayElement(shared.get(), 1), nullptr);
        EXPECT_EQ(omGetArrayElement(external.get(), 1), gain);
        EXPECT_EQ(gain->referenceCount(), 2u); // ours and the external table's
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, EnumerationElementNamesFollowTheSlots) {
    KcosLeakCheck const leaks;
    {
        kcos::COSClass const& color = kcosTestClasses().color;
        unique_vxarray_ptr const a(
            makeKcosArray(color, {color.member(2), nullptr, color.member(0), color.member(2)}));
        std::vector<std::string> names;
        for (std::size_t j = 0; j < omGetNumberOfElementsInUnderlyingArray(a.get()); ++j) {
            names.push_back(color.getEnumerationElementName(a.get(), j));
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Blue", "", "Red", "Blue"}));
        EXPECT_EQ(hostErrorId([&] { color.getEnumerationElementName(a.get(), 4); }),
                  "korva:kcos:IndexOutOfRange");
        EXPECT_EQ(color.memberCount(), 3u);
        EXPECT_STREQ(color.memberNameAt(1), "Green");
        EXPECT_EQ(color.member(3), nullptr);
        EXPECT_EQ(color.member(1)->getClass(), &color);
    }
    EXPECT_TRUE(leaks.unchanged());
}

// What each built-in conversion from "any" gives: class and first element as a double.
TEST(KcosArray, ConversionsTurnValuesIntoNewArrays) {
    KcosLeakCheck const leaks;
    {
        unique_vxarray_ptr const held(vxCreateDoubleMatrix(2, 2, vxReal));
        vxGetPr(held.get())[0] = 8.0;
        COSInterfacePtr const node = makeKcosObject(kcosTestClasses().node);
        struct Case {
            char const* type;
            COSValue value;
            vxClassID classId;
            std::size_t elements;
            double first;
        };
        Case const cases[] = {
            {"double", COSValue::ofDouble(2.5), vxDoubleClass, 1, 2.5},
            {"logical", COSValue::ofLogical(true), vxLogicalClass, 1, 1.0},
            {"int32", COSValue::ofInt32(-4), vxInt32Class, 1, -4.0},
            {"string", COSValue::ofText("ab"), vxCharClass, 2, 'a'},
            {"double", COSValue(), vxDoubleClass, 0, 0.0},
            {"any", COSValue::ofArray(held.get()), vxDoubleClass, 4, 8.0},
            {"any", COSValue::ofDouble(1.0), vxDoubleClass, 1, 1.0},
            {"test.kcos.Node", COSValue::ofObjects({node, nullptr}), vxOpaqueClass, 2, 0.0},
            {"test.kcos.Node", COSValue(), vxOpaqueClass, 0, 0.0},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.type);
            kcos::COSConversion const* conversion =
                kcos::COSTypeRepository::getRepository().getConversion(kcos::anyTypeName(),
                                                                       COSNameID(c.type));
            ASSERT_NE(conversion, nullptr);
            unique_vxarray_ptr const a(conversion->convert(c.value));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(vxGetClassID(a.get()), c.classId);
            EXPECT_EQ(a->get_number_of_elements(), c.elements);
            if (c.classId == vxOpaqueClass) {
                if (c.elements > 0) {
                    EXPECT_EQ(omGetArrayElement(a.get(), 0), node);
                }
            } else {
                EXPECT_EQ(vxGetScalar(a.get()), c.first);
            }
            // And back (the "any" conversion gives back the array itself).
            COSValue const back = conversion->toValue(a.get());
            if (c.type != std::string("any")) {
                EXPECT_EQ(back.kind(), c.value.kind());
                EXPECT_EQ(back.number(), c.value.number());
                EXPECT_EQ(back.text(), c.value.text());
                EXPECT_EQ(back.objects(), c.value.objects());
            }
        }
        EXPECT_NE(vxGetPr(held.get()), nullptr); // the "any" copy is deep: held is its own
        auto& repository = kcos::COSTypeRepository::getRepository();
        EXPECT_EQ(
            repository.getConversion(kcos::anyTypeName(), COSNameID("test.kcos.Unconvertible")),
            nullptr);
        kcos::COSConversion const* noArray =
            repository.getConversion(kcos::anyTypeName(), COSNameID("test.kcos.NoArray"));
        ASSERT_NE(noArray, nullptr);
        EXPECT_EQ(noArray->convert(COSValue::ofDouble(1)), nullptr);
        struct Bad {
            char const* type;
            vxArray* a;
        };
        Bad const bad[] = {
            {"double", vxCreateString("x")},
            {"logical", vxCreateDoubleMatrix(1, 2, vxReal)},
            {"int32", vxCreateDoubleScalar(3e10)},
            {"string", vxCreateDoubleScalar(1)},
            {"test.kcos.Node", omCreateKCOSMatrix(1, 1, COSNameID("test.kcos.Loose"))}};
        for (Bad const& b : bad) {
            SCOPED_TRACE(b.type);
            EXPECT_EQ(
                hostErrorId([&] {
                    repository.getConversion(kcos::anyTypeName(), COSNameID(b.type))->toValue(b.a);
                }),
                "korva:kcos:BadValue");
            vxDestroyArray(b.a);
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, PropertiesReadAndWriteThroughTheArrayApi) {
    KcosLeakCheck const leaks;
    {
        COSInterfacePtr const signal = makeKcosObject(kcosTestClasses().signal);
        unique_vxarray_ptr const a(makeKcosArray(kcosTestClasses().signal, {signal, nullptr}));
        unique_vxarray_ptr const gain(vxGetPropertyShared(a.get(), 0, "Gain"));
        ASSERT_NE(gain, nullptr);
        EXPECT_EQ(vxGetScalar(gain.get()), 1.5);
        EXPECT_EQ(vxGetPropertyShared(a.get(), 0, "Nothing"), nullptr);
        EXPECT_EQ(vxGetPropertyShared(a.get(), 1, "Gain"), nullptr); // empty slot
        EXPECT_EQ(vxGetPropertyShared(a.get(), 2, "Gain"), nullptr); // past the table

        unique_vxarray_ptr const label(vxCreateString("new"));
        vxSetPropertyShared(a.get(), 0, "Label", label.get());
        unique_vxarray_ptr const read(vxGetPropertyShared(a.get(), 0, "Label"));
        EXPECT_EQ(vxArrayToStdString(read.get()), "new");
        EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(a.get(), 0, "Gain", label.get()); }),
                  "korva:kcos:BadValue");
        EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(a.get(), 0, "Nothing", label.get()); }),
                  "korva:vx:InvalidArgument");
        EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(a.get(), 5, "Gain", label.get()); }),
                  "korva:kcos:IndexOutOfRange");

        // A read that fails passes its error on and hands out nothing.
        COSInterfacePtr const odd = makeKcosObject(kcosTestClasses().odd);
        unique_vxarray_ptr const o(makeKcosArray(kcosTestClasses().odd, {odd}));
        EXPECT_EQ(hostErrorId([&] { vxGetPropertyShared(o.get(), 0, "Failing"); }),
                  "test:kcos:ReadFailed");
        EXPECT_EQ(vxGetPropertyShared(o.get(), 0, "NoArray"), nullptr);
        EXPECT_EQ(hostErrorId([&] { vxGetPropertyShared(o.get(), 0, "Unconvertible"); }),
                  "korva:kcos:NoConversion");
        EXPECT_EQ(kcos::liveValueCount(), leaks.values);
    }
    EXPECT_TRUE(leaks.unchanged());
}

// Calls name with the inputs and one output; the diagnostic (null on success) is the caller's.
pxsvDiagnosticImpl* call(char const* name, std::vector<vxArray const*> const& inputs,
                         unique_vxarray_ptr& out) {
    vxArray* result = nullptr;
    pxsvDiagnosticImpl* d = pxsvFEVAL_NoThrow(1, &result, static_cast<int>(inputs.size()),
                                              inputs.data(), name, true, nullptr);
    out.reset(result);
    return d;
}

TEST(KcosArray, ConstructorsRunThroughTheDispatcher) {
    KcosLeakCheck const leaks;
    {
        unique_vxarray_ptr const gainName(vxCreateString("Gain"));
        unique_vxarray_ptr const labelName(vxCreateString("Label"));
        unique_vxarray_ptr const two(vxCreateDoubleScalar(2));
        unique_vxarray_ptr const text(vxCreateString("made"));
        unique_vxarray_ptr const blue(vxCreateString("Blue"));
        unique_vxarray_ptr const purple(vxCreateString("Purple"));
        unique_vxarray_ptr out;
        {
            HeldDiagnostic const d(call(
                "test.kcos.Signal", {gainName.get(), two.get(), labelName.get(), text.get()}, out));
            ASSERT_EQ(d.d, nullptr) << d.message();
            ASSERT_TRUE(omIsKCOS(out.get()));
            unique_vxarray_ptr const gain(vxGetPropertyShared(out.get(), 0, "Gain"));
            unique_vxarray_ptr const label(vxGetPropertyShared(out.get(), 0, "Label"));
            EXPECT_EQ(vxGetScalar(gain.get()), 2.0);
            EXPECT_EQ(vxArrayToStdString(label.get()), "made");
        }
        {
            HeldDiagnostic const d(call("test.kcos.Color", {blue.get()}, out));
            ASSERT_EQ(d.d, nullptr) << d.message();
            EXPECT_EQ(omGetArrayElement(out.get(), 0), kcosTestClasses().color.member(2));
        }
        struct Bad {
            char const* name;
            std::vector<vxArray const*> inputs;
            char const* id;
        };
        Bad const bad[] = {
            {"test.kcos.Signal", {gainName.get()}, "korva:kcos:BadConstructorArguments"},
            {"test.kcos.Signal", {two.get(), two.get()}, "korva:kcos:BadConstructorArguments"},
            {"test.kcos.Signal", {blue.get(), two.get()}, "korva:kcos:NoSuchProperty"},
            {"test.kcos.Signal", {gainName.get(), text.get()}, "korva:kcos:BadValue"},
            {"test.kcos.Color", {purple.get()}, "korva:kcos:NoSuchMember"},
        };
        for (Bad const& b : bad) {
            SCOPED_TRACE(b.id);
            HeldDiagnostic const d(call(b.name, b.inputs, out));
            EXPECT_EQ(d.id(), b.id);
            EXPECT_EQ(out, nullptr);
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, MethodsRunForTheirClassOnly) {
    KcosLeakCheck const leaks;
    {
        COSInterfacePtr const gain = makeKcosObject(kcosTestClasses().gain);
        unique_vxarray_ptr const a(makeKcosArray(kcosTestClasses().gain, {gain}));
        unique_vxarray_ptr const seven(vxCreateDoubleScalar(7));
        unique_vxarray_ptr out;
        {
            HeldDiagnostic const d(call("setGain", {a.get(), seven.get()}, out));
            ASSERT_EQ(d.d, nullptr) << d.message();
            EXPECT_EQ(omGetArrayElement(out.get(), 0), gain);
            unique_vxarray_ptr const read(vxGetPropertyShared(a.get(), 0, "Gain"));
            EXPECT_EQ(vxGetScalar(read.get()), 7.0);
        }
        COSInterfacePtr const loose = makeKcosObject(kcosTestClasses().loose);
        unique_vxarray_ptr const other(makeKcosArray(kcosTestClasses().loose, {loose}));
        struct Bad {
            char const* name;
            std::vector<vxArray const*> inputs;
            char const* id;
        };
        Bad const bad[] = {
            {"failGain", {a.get()}, "test:kcos:MethodFailed"},
            {"setGain", {other.get(), seven.get()}, "korva:kcos:NoSuchMethod"},
            {"setGain", {seven.get(), seven.get()}, "korva:kcos:NoSuchMethod"},
            {"setGain", {}, "korva:kcos:NoSuchMethod"},
        };
        for (Bad const& b : bad) {
            SCOPED_TRACE(b.name);
            HeldDiagnostic const d(call(b.name, b.inputs, out));
            EXPECT_EQ(d.id(), b.id);
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(KcosArray, AllocationFailuresLeaveNothingBehind) {
    pxu::testing::registerKcosLiveCounters();
    auto const& c = kcosTestClasses();
    std::size_t const fired = pxu::testing::forEachAllocationFailure([&] {
        try {
            pxu::testing::withCxxFailures([&] {
                COSInterfacePtr const signal = makeKcosObject(c.signal);
                unique_vxarray_ptr const a(makeKcosArray(c.signal, {signal, nullptr}));
                unique_vxarray_ptr const external(kcosConvertArrayToExternal(a.get()));
                unique_vxarray_ptr const label(vxGetPropertyShared(external.get(), 0, "Label"));
                vxSetPropertyShared(a.get(), 0, "Data", label.get());
                unique_vxarray_ptr const data(vxGetPropertyShared(a.get(), 0, "Data"));
                std::size_t const dims[] = {2, 2, 2};
                unique_vxarray_ptr const cube(omCreateKCOSArray(3, dims, c.node.getName()));
            });
            EXPECT_FALSE(ut::fault::fired());
        } catch (std::bad_alloc const&) {
            EXPECT_TRUE(ut::fault::fired());
        }
    });
    EXPECT_GT(fired, 10u);
}

} // namespace
