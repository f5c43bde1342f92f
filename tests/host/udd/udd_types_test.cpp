// UDD data types: each type's values read and written, and converted to and from host arrays.
#include "pxsv/udd_services.hpp"
#include "support/udd_classes.hpp"
#include "udd/udd.hpp"
#include "vx/vx.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using matrix::unique_vxarray_ptr;
using pxu::testing::makeUddObject;
using pxu::testing::uddExceptionMessage;
using pxu::testing::UddHandle;
using pxu::testing::UddLeakCheck;
using pxu::testing::uddTestClasses;

UDDatabaseClient* internal() {
    return UDDatabaseClient::getInternalClient();
}

// A value of one of the one-word types, set through setE and compared after getE.
struct Word {
    enum Kind { kDouble, kByte, kInt32 } kind;
    double d = 0;
    unsigned char byte = 0;
    std::int32_t i = 0;
};

void const* pointerTo(Word const& w) {
    switch (w.kind) {
    case Word::kDouble:
        return &w.d;
    case Word::kByte:
        return &w.byte;
    case Word::kInt32:
        break;
    }
    return &w.i;
}

bool sameWord(Word const& w, void const* value) {
    switch (w.kind) {
    case Word::kDouble:
        return *static_cast<double const*>(value) == w.d;
    case Word::kByte:
        return *static_cast<unsigned char const*>(value) == w.byte;
    case Word::kInt32:
        break;
    }
    return *static_cast<std::int32_t const*>(value) == w.i;
}

TEST(UddTypes, NamesAndIntegerStorage) {
    struct Row {
        UDDataType* type;
        char const* name;
        bool integerStorage;
    };
    Row const rows[] = {
        {DoubleDataType::getType(), "double", false},
        {BooleanDataType::getType(), "bool", false},
        {OnOffBooleanType::getType(), "on/off", false},
        {IntDataType::getType(), "int", false},
        {&uddTestClasses().color, "Test.Color", true},
        {StringType::getType(), "string", false},
        {UDInterfaceType::getType(), "handle", false},
        {UDInterfaceVectorType::getType(), "handle vector", false},
        {UDArrayType::getType(), "array", false},
        {getPXSVBooleanType(), "svBoolean", false},
        {getPXSVIntType(), "svInt32", false},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.type->getName(), row.name);
        EXPECT_EQ(row.type->isIntegerStorage(), row.integerStorage);
    }
}

TEST(UddTypes, WordValuesRoundTripThroughPropertiesAndHostArrays) {
    struct Row {
        char const* property;
        Word value;
        vxClassID arrayClass;
        char const* text; // the array's text for character results
        double scalar;    // the array's scalar for numeric and logical results
    };
    Row const rows[] = {
        {"d", {Word::kDouble, -2.5}, vxDoubleClass, "", -2.5},
        {"b", {Word::kByte, 0, 1}, vxLogicalClass, "", 1},
        {"b", {Word::kByte, 0, 0}, vxLogicalClass, "", 0},
        {"oo", {Word::kByte, 0, 1}, vxCharClass, "on", 0},
        {"oo", {Word::kByte, 0, 0}, vxCharClass, "off", 0},
        {"i", {Word::kInt32, 0, 0, -2147483647 - 1}, vxInt32Class, "", -2147483648.0},
        {"e", {Word::kInt32, 0, 0, -3}, vxCharClass, "blue", 0},
        {"e", {Word::kInt32, 0, 0, 7}, vxCharClass, "7", 0},
        {"sb", {Word::kByte, 0, 1}, vxLogicalClass, "", 1},
        {"si", {Word::kInt32, 0, 0, 42}, vxInt32Class, "", 42},
    };
    UddLeakCheck const leaks;
    UddHandle object = makeUddObject(uddTestClasses().scalars);
    for (Row const& row : rows) {
        SCOPED_TRACE(std::string(row.property) + " " + std::to_string(row.scalar) + row.text);
        UDPropInfo* info = object->findProperty(row.property);
        UDDataType* type = info->getDataType(object.get());
        object->setE(internal(), info, pointerTo(row.value));
        UDErrorStatus status;
        void* v = object->getE(internal(), info, &status);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(sameWord(row.value, v));

        unique_vxarray_ptr a(uddtConvertToKorva(type, v));
        object->release(internal(), info, v);
        EXPECT_EQ(vxGetClassID(a.get()), row.arrayClass);
        if (row.arrayClass == vxCharClass) {
            EXPECT_EQ(vxArrayToStdString(a.get()), row.text);
        } else {
            EXPECT_EQ(vxGetScalar(a.get()), row.scalar);
        }
        if (std::strcmp(row.text, "7") != 0) { // a value without a literal does not come back
            void* back = uddtConvertFromKorva(type, a.get());
            EXPECT_TRUE(sameWord(row.value, back));
            type->freeValue(back);
        }
    }
    object.reset();
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddTypes, DefaultsAreZeroFalseOffTheFirstLiteralAndAbsent) {
    UddLeakCheck const leaks;
    {
        UddHandle object = makeUddObject(uddTestClasses().scalars);
        struct Row {
            char const* property;
            Word expected; // unused for the absent ones
            bool absent;
        };
        Row const rows[] = {
            {"d", {Word::kDouble, 0}, false},      {"b", {Word::kByte}, false},
            {"oo", {Word::kByte}, false},          {"i", {Word::kInt32}, false},
            {"e", {Word::kInt32, 0, 0, 1}, false}, {"s", {Word::kDouble}, true},
            {"sb", {Word::kByte}, false},          {"si", {Word::kInt32}, false},
            {"arr", {Word::kDouble}, true},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.property);
            UDPropInfo* info = object->findProperty(row.property);
            UDErrorStatus status;
            void* v = object->getE(internal(), info, &status);
            EXPECT_EQ(status.getNumberOfErrors(), 0);
            if (row.absent) {
                EXPECT_EQ(v, nullptr);
            } else {
                ASSERT_NE(v, nullptr);
                EXPECT_TRUE(sameWord(row.expected, v));
            }
            object->release(internal(), info, v);
        }
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddTypes, TextsAndArraysAreCopiedInAndOut) {
    UddLeakCheck const leaks;
    {
        UddHandle object = makeUddObject(uddTestClasses().scalars);
        UDPropInfo* s = object->findProperty("s");
        std::string text = "caf\xC3\xA9";
        object->setE(internal(), s, text.c_str());
        text[0] = 'X'; // the object keeps its own copy
        UDErrorStatus status;
        void* v = object->getE(internal(), s, &status);
        EXPECT_STREQ(static_cast<char*>(v), "caf\xC3\xA9");
        unique_vxarray_ptr a(uddtConvertToKorva(StringType::getType(), v));
        object->release(internal(), s, v);
        EXPECT_EQ(vxArrayToStdString(a.get()), "caf\xC3\xA9");
        unique_vxarray_ptr absent(uddtConvertToKorva(StringType::getType(), nullptr));
        EXPECT_EQ(vxGetClassID(absent.get()), vxCharClass);
        EXPECT_TRUE(vxIsEmpty(absent.get()));

        UDPropInfo* arr = object->findProperty("arr");
        unique_vxarray_ptr value(vxCreateDoubleMatrix(2, 3, vxReal));
        vxGetPr(value.get())[5] = 6.0;
        object->setE(internal(), arr, value.get());
        v = object->getE(internal(), arr, &status);
        unique_vxarray_ptr converted(uddtConvertToKorva(UDArrayType::getType(), v));
        object->release(internal(), arr, v);
        EXPECT_EQ(vxGetN(converted.get()), 3u);
        EXPECT_EQ(vxGetPr(converted.get())[5], 6.0);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddTypes, ObjectsBecomeOpaqueArraysThatHoldThem) {
    UddLeakCheck const leaks;
    {
        auto& node = uddTestClasses().node;
        UddHandle object = makeUddObject(node);
        UDObject* identity = object->getObject();
        unique_vxarray_ptr a(uddtConvertToKorva(UDInterfaceType::getType(), object.get()));
        EXPECT_EQ(vxGetClassID(a.get()), vxOpaqueClass);
        EXPECT_STREQ(vxGetClassName(a.get()), "Test.Node");
        EXPECT_EQ(vxGetM(a.get()) * vxGetN(a.get()), 1u);
        object.reset(); // the array holds the object now
        unique_vxarray_ptr shared(vxCreateSharedDataCopy(a.get()));
        a.reset();
        ASSERT_NE(udd::objectOfArray(shared.get()), nullptr);
        EXPECT_EQ(udd::objectOfArray(shared.get())->getObject(), identity);
        UddHandle back(static_cast<UDInterface*>(
            uddtConvertFromKorva(UDInterfaceType::getType(), shared.get())));
        EXPECT_EQ(back->getObject(), identity);

        unique_vxarray_ptr none(uddtConvertToKorva(UDInterfaceType::getType(), nullptr));
        EXPECT_EQ(vxGetClassID(none.get()), vxDoubleClass);
        EXPECT_TRUE(vxIsEmpty(none.get()));
        EXPECT_EQ(uddtConvertFromKorva(UDInterfaceType::getType(), none.get()), nullptr);
        EXPECT_EQ(udd::objectOfArray(none.get()), nullptr);

        Vector v;
        v.setSize(2);
        v.set(0, back.get());
        unique_vxarray_ptr cell(uddtConvertToKorva(UDInterfaceVectorType::getType(), &v));
        EXPECT_EQ(vxGetClassID(cell.get()), vxCellClass);
        EXPECT_EQ(vxGetN(cell.get()), 2u);
        EXPECT_EQ(udd::objectOfArray(vxGetCell(cell.get(), 0))->getObject(), identity);
        auto* vectorBack = static_cast<Vector*>(
            uddtConvertFromKorva(UDInterfaceVectorType::getType(), cell.get()));
        ASSERT_EQ(vectorBack->getSize(), 2);
        EXPECT_EQ(vectorBack->get(0)->getObject(), identity);
        EXPECT_EQ(vectorBack->get(1), nullptr);
        UDInterfaceVectorType::getType()->freeValue(vectorBack);
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddTypes, ArraysThatHoldNoValueOfTheTypeAreRefused) {
    UddLeakCheck const leaks;
    auto& color = uddTestClasses().color;
    unique_vxarray_ptr text(vxCreateString("purple"));
    unique_vxarray_ptr half(vxCreateDoubleScalar(0.5));
    unique_vxarray_ptr pair(vxCreateDoubleMatrix(1, 2, vxReal));
    unique_vxarray_ptr cell(vxCreateCellMatrix(1, 1));
    struct Row {
        UDDataType* type;
        vxArray const* a;
        char const* message;
    };
    Row const rows[] = {
        {DoubleDataType::getType(), text.get(),
         "A value of class char cannot be converted to the data type \"double\""},
        {DoubleDataType::getType(), pair.get(),
         "A value of class double cannot be converted to the data type \"double\""},
        {IntDataType::getType(), half.get(),
         "The value is not an integer in the range of the data type \"int\""},
        {OnOffBooleanType::getType(), text.get(), "\"purple\" is neither \"on\" nor \"off\""},
        {&color, text.get(), "\"purple\" is not a literal of the enumeration \"Test.Color\""},
        {&color, half.get(), "The value is not a literal of the enumeration \"Test.Color\""},
        {StringType::getType(), half.get(),
         "A value of class double cannot be converted to the data type \"string\""},
        {UDInterfaceType::getType(), text.get(), "A value of class char holds no UDD object"},
        {UDInterfaceVectorType::getType(), half.get(),
         "A value of class double cannot be converted to the data type \"handle vector\""},
        {nullptr, half.get(), "uddtConvertFromKorva: the data type and the array must not be null"},
        {DoubleDataType::getType(), nullptr,
         "uddtConvertFromKorva: the data type and the array must not be null"},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(uddExceptionMessage([&] { uddtConvertFromKorva(row.type, row.a); }), row.message);
    }
    EXPECT_EQ(uddExceptionMessage([&] { uddtConvertToKorva(nullptr, nullptr); }),
              "uddtConvertToKorva: the data type is null");
    EXPECT_EQ(
        uddExceptionMessage([&] { uddtConvertFromKorva(UDInterfaceType::getType(), cell.get()); }),
        "A value of class cell holds no UDD object");
    for (unique_vxarray_ptr* a : {&text, &half, &pair, &cell}) {
        a->reset();
    }
    EXPECT_TRUE(leaks.unchanged());
}

TEST(UddTypes, InterfaceTypeCanBeMadeUnavailable) {
    UDInterfaceType* type = UDInterfaceType::getType();
    ASSERT_NE(type, nullptr);
    udd::setInterfaceTypeAvailable(false);
    EXPECT_EQ(UDInterfaceType::getType(), nullptr);
    udd::setInterfaceTypeAvailable(true);
    EXPECT_EQ(UDInterfaceType::getType(), type);
}

TEST(UddTypes, VectorsGrowWithNullEntriesAndCheckTheirIndex) {
    UddLeakCheck const leaks;
    {
        Vector v;
        EXPECT_EQ(v.getSize(), 0);
        v.setSize(3);
        UddHandle object = makeUddObject(uddTestClasses().node);
        v.set(1, object.get());
        v.setSize(1);
        v.setSize(2);
        EXPECT_EQ(v.get(0), nullptr);
        EXPECT_EQ(v.get(1), nullptr); // grown again: the dropped entry is not back
        struct Row {
            int index;
            char const* message;
        };
        Row const rows[] = {
            {-1, "Vector::get: index -1 outside a vector of 2"},
            {2, "Vector::get: index 2 outside a vector of 2"},
        };
        for (Row const& row : rows) {
            SCOPED_TRACE(row.index);
            EXPECT_EQ(uddExceptionMessage([&] { v.get(row.index); }), row.message);
        }
        EXPECT_EQ(uddExceptionMessage([&] { v.set(2, nullptr); }),
                  "Vector::set: index 2 outside a vector of 2");
        EXPECT_EQ(uddExceptionMessage([&] { v.setSize(-1); }), "Vector::setSize: negative size -1");
        EXPECT_EQ(v.getSize(), 2);
    }
    EXPECT_TRUE(leaks.unchanged());
}

} // namespace
