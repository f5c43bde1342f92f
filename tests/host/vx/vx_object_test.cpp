// Function-handle, opaque and class-object arrays and their properties.
#include "support/vx_testing.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

namespace {

using pxu::testing::ArrayLeakCheck;
using pxu::testing::hostErrorId;
using pxu::testing::RecordingObject;

constexpr char const* kInvalid = "korva:vx:InvalidArgument";

TEST(VxObject, FunctionHandlesNameTheirFunction) {
    ArrayLeakCheck const leaks;
    vxArray* f = vxCreateFunctionHandle("pkg.f\xC3\xA9");
    Kfh_KORVA_fn const* h = vxGetFunctionHandle(f);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(vxFunctionHandleName(h), "pkg.f\xC3\xA9");
    EXPECT_EQ(vxFunctionHandleToUString(h), (std::wstring{L'p', L'k', L'g', L'.', L'f', 0xE9}));
    vxArray* shared = vxCreateSharedDataCopy(f);
    EXPECT_EQ(vxGetFunctionHandle(shared), h);
    vxArray* deep = vxCreateDeepCopy(f);
    EXPECT_NE(vxGetFunctionHandle(deep), h);
    EXPECT_EQ(vxFunctionHandleName(vxGetFunctionHandle(deep)), "pkg.f\xC3\xA9");
    vxArray* d = vxCreateDoubleScalar(1);
    EXPECT_EQ(vxGetFunctionHandle(d), nullptr);
    EXPECT_EQ(vxFunctionHandleToUString(nullptr), L"");
    EXPECT_EQ(vxFunctionHandleName(nullptr), "");
    for (vxArray* a : {d, deep, shared, f}) {
        vxDestroyArray(a);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxObject, OpaqueArraysReferToOneObject) {
    ArrayLeakCheck const leaks;
    auto* object = new RecordingObject;
    std::size_t const dims[] = {1, 3};
    vxArray* a = vxCreateOpaqueArray(2, dims, object);
    EXPECT_EQ(object->referenceCount(), 2u);
    EXPECT_EQ(vxGetOpaqueObject(a), object);
    EXPECT_EQ(vxGetN(a), 3u);
    vxArray* deep = vxCreateDeepCopy(a); // reference semantics: the same object
    EXPECT_EQ(vxGetOpaqueObject(deep), object);
    EXPECT_EQ(object->referenceCount(), 3u);

    vxArray* value = vxCreateDoubleScalar(7);
    vxSetPropertyShared(a, 2, "P", value);
    vxDestroyArray(value); // the object keeps a copy of its own
    vxArray* read = vxGetPropertyShared(deep, 2, "P");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(vxGetScalar(read), 7.0);
    vxDestroyArray(read);
    EXPECT_EQ(vxGetPropertyShared(a, 0, "P"), nullptr);
    EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(a, 0, "Missing", nullptr); }), kInvalid);

    vxDestroyArray(deep);
    vxDestroyArray(a);
    EXPECT_EQ(object->referenceCount(), 1u);
    object->release();
    EXPECT_EQ(RecordingObject::live, 0);
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxObject, OpaqueObjectPtrReleasesOnlyItsOwnReference) {
    ArrayLeakCheck const leaks;
    std::size_t const dims[] = {1, 1};
    vxArray* a = nullptr;
    {
        vx::OpaqueObjectPtr<RecordingObject> object(new RecordingObject);
        a = vxCreateOpaqueArray(2, dims, object.get());
        EXPECT_EQ(object->referenceCount(), 2u);
    }
    // The array's reference keeps the object alive after the holder went.
    ASSERT_EQ(RecordingObject::live, 1);
    EXPECT_EQ(vxGetOpaqueObject(a)->referenceCount(), 1u);
    vxDestroyArray(a);
    EXPECT_EQ(RecordingObject::live, 0);
    {
        vx::OpaqueObjectPtr<RecordingObject> alone(new RecordingObject);
        EXPECT_EQ(RecordingObject::live, 1);
    }
    EXPECT_EQ(RecordingObject::live, 0); // the only reference went with the holder
    EXPECT_TRUE(leaks.unchanged());
}

TEST(VxObject, ClassObjectsKeepPropertiesAsValueSlots) {
    ArrayLeakCheck const leaks;
    char const* props[] = {"Name", "Size"};
    std::size_t const dims[] = {2, 1};
    vxArray* o = vxCreateObjectArray("pkg.Thing", 2, dims, 2, props);
    EXPECT_STREQ(vxGetClassName(o), "pkg.Thing");
    EXPECT_EQ(o->get_number_of_struct_fields(), 2);

    vxArray* name = vxCreateString("first");
    vxSetPropertyShared(o, 1, "Name", name);
    // The object shares the value's data; the caller still owns its value.
    EXPECT_TRUE(vxIsDataShared(name));
    EXPECT_EQ(vxGetArrayKind(name), vxKindTemporary);
    vxDestroyArray(name);
    EXPECT_EQ(vxArrayToStdString(o->get_struct_field_by_number(1, 0)), "first");

    vxArray* read = vxGetPropertyShared(o, 1, "Name");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(vxArrayToStdString(read), "first");
    EXPECT_TRUE(vxIsDataShared(read));
    vxDestroyArray(read);
    EXPECT_EQ(vxGetPropertyShared(o, 0, "Name"), nullptr); // unset
    EXPECT_EQ(vxGetPropertyShared(o, 1, "Nope"), nullptr);
    EXPECT_EQ(vxGetPropertyShared(o, 5, "Name"), nullptr);

    vxArray* copy = vxCreateSharedDataCopy(o);
    vxSetPropertyShared(copy, 1, "Name", nullptr); // copy on write: o keeps its value
    EXPECT_EQ(vxGetField(copy, 1, "Name"), nullptr);
    EXPECT_NE(vxGetField(o, 1, "Name"), nullptr);

    vxArray* v = vxCreateDoubleScalar(1);
    EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(o, 0, "Nope", v); }), kInvalid);
    EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(o, 2, "Size", v); }), kInvalid);
    EXPECT_EQ(hostErrorId([&] { vxSetPropertyShared(v, 0, "Size", v); }), kInvalid);
    // An object set into its own property holds its earlier value: no cycle.
    vxSetPropertyShared(o, 0, "Size", o);
    vxArray const* earlier = vxGetField(o, 0, "Size");
    ASSERT_NE(earlier, nullptr);
    EXPECT_EQ(vxGetClassID(earlier), vxObjectClass);
    EXPECT_EQ(vxGetField(earlier, 0, "Size"), nullptr);
    EXPECT_EQ(vxArrayToStdString(vxGetField(earlier, 1, "Name")), "first");
    EXPECT_EQ(vxGetPropertyShared(v, 0, "Size"), nullptr);
    // A structure is not an object, even though it stores the same slots.
    EXPECT_EQ(hostErrorId([&] { vxAddField(o, "More"); }), kInvalid);
    for (vxArray* a : {v, copy, o}) {
        vxDestroyArray(a);
    }
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
