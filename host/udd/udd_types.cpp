// udd data types: the built-in types, enumerations and their value conversions.
#include "udd/udd_types.hpp"

#include "udd/udd_convert.hpp"
#include "udd/udd_exception.hpp"
#include "udd/udd_held_object.hpp"
#include "udd/udd_internal.hpp"
#include "udd/udd_object.hpp"
#include "udd/udd_vector.hpp"

#include "ut/ut_alloc.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_object.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

using udd::detail::fail;

namespace {

bool isRealScalar(vxArray const* a) noexcept {
    vxClassID const c = vxGetClassID(a);
    bool const numeric = c == vxLogicalClass || (c >= vxDoubleClass && c <= vxUint64Class);
    return numeric && !vxIsComplex(a) && a->get_number_of_elements() == 1;
}

// Throws a new Exception saying that a cannot be converted to type.
[[noreturn]] void notConvertible(UDDataType const& type, vxArray const* a) {
    fail(std::string("A value of class ") + vxGetClassName(a) +
         " cannot be converted to the data type \"" + type.getName() + "\"");
}

// The value of a real numeric or logical scalar; a new Exception for any other array.
double realScalar(UDDataType const& type, vxArray const* a) {
    if (!isRealScalar(a)) {
        notConvertible(type, a);
    }
    return vxGetScalar(a);
}

std::atomic<bool> interfaceTypeAvailable{true};

} // namespace

UDDataType::UDDataType(std::string name) : name_(std::move(name)) {}

UDDataType::~UDDataType() = default;

bool UDDataType::isIntegerStorage() const noexcept {
    return false;
}

// ---- one-byte and int32 values

namespace udd {

unsigned char* newByteValue(unsigned char value) {
    auto* v = static_cast<unsigned char*>(utMallocWithCheck(sizeof value));
    *v = value;
    return v;
}

std::int32_t* newInt32Value(std::int32_t value) {
    auto* v = static_cast<std::int32_t*>(utMallocWithCheck(sizeof value));
    *v = value;
    return v;
}

void* ByteValueType::createDefaultValue() const {
    return newByteValue(0);
}

void* ByteValueType::copyValue(void const* value) const {
    return newByteValue(value != nullptr ? *static_cast<unsigned char const*>(value) : 0);
}

void ByteValueType::freeValue(void* value) const noexcept {
    detail::deallocate(value);
}

void* Int32ValueType::createDefaultValue() const {
    return newInt32Value(0);
}

void* Int32ValueType::copyValue(void const* value) const {
    return newInt32Value(value != nullptr ? *static_cast<std::int32_t const*>(value) : 0);
}

void Int32ValueType::freeValue(void* value) const noexcept {
    detail::deallocate(value);
}

void setInterfaceTypeAvailable(bool available) noexcept {
    interfaceTypeAvailable.store(available, std::memory_order_relaxed);
}

} // namespace udd

// ---- double

DoubleDataType::DoubleDataType() : UDDataType("double") {}

DoubleDataType* DoubleDataType::getType() noexcept {
    static DoubleDataType type;
    return &type;
}

void* DoubleDataType::createDefaultValue() const {
    return copyValue(nullptr);
}

void* DoubleDataType::copyValue(void const* value) const {
    auto* v = static_cast<double*>(utMallocWithCheck(sizeof(double)));
    *v = value != nullptr ? *static_cast<double const*>(value) : 0.0;
    return v;
}

void DoubleDataType::freeValue(void* value) const noexcept {
    udd::detail::deallocate(value);
}

vxArray* DoubleDataType::toKorva(void const* value) const {
    return vxCreateDoubleScalar(value != nullptr ? *static_cast<double const*>(value) : 0.0);
}

void* DoubleDataType::fromKorva(vxArray const* a) const {
    double const d = realScalar(*this, a);
    return copyValue(&d);
}

// ---- booleans

BooleanDataType::BooleanDataType() : ByteValueType("bool") {}

BooleanDataType* BooleanDataType::getType() noexcept {
    static BooleanDataType type;
    return &type;
}

vxArray* BooleanDataType::toKorva(void const* value) const {
    return vxCreateLogicalScalar(value != nullptr &&
                                 *static_cast<unsigned char const*>(value) != 0);
}

void* BooleanDataType::fromKorva(vxArray const* a) const {
    return udd::newByteValue(realScalar(*this, a) != 0.0 ? 1 : 0);
}

OnOffBooleanType::OnOffBooleanType() : ByteValueType("on/off") {}

OnOffBooleanType* OnOffBooleanType::getType() noexcept {
    static OnOffBooleanType type;
    return &type;
}

vxArray* OnOffBooleanType::toKorva(void const* value) const {
    bool const on = value != nullptr && *static_cast<unsigned char const*>(value) != 0;
    return vxCreateString(on ? "on" : "off");
}

void* OnOffBooleanType::fromKorva(vxArray const* a) const {
    if (vxGetClassID(a) == vxCharClass) {
        std::string const text = vxArrayToStdString(a);
        if (text == "on" || text == "off") {
            return udd::newByteValue(text == "on" ? 1 : 0);
        }
        fail("\"" + text + "\" is neither \"on\" nor \"off\"");
    }
    return udd::newByteValue(realScalar(*this, a) != 0.0 ? 1 : 0);
}

// ---- integers and enumerations

IntDataType::IntDataType() : Int32ValueType("int") {}

IntDataType* IntDataType::getType() noexcept {
    static IntDataType type;
    return &type;
}

vxArray* IntDataType::toKorva(void const* value) const {
    vxArray* a = vxCreateNumericMatrix(1, 1, vxInt32Class, vxReal);
    *static_cast<std::int32_t*>(vxGetData(a)) =
        value != nullptr ? *static_cast<std::int32_t const*>(value) : 0;
    return a;
}

void* IntDataType::fromKorva(vxArray const* a) const {
    double const d = realScalar(*this, a);
    bool const fits = d == std::floor(d) && d >= std::numeric_limits<std::int32_t>::min() &&
                      d <= std::numeric_limits<std::int32_t>::max();
    if (!fits) {
        fail("The value is not an integer in the range of the data type \"int\"");
    }
    return udd::newInt32Value(static_cast<std::int32_t>(d));
}

UDEnumType::UDEnumType(std::string name, std::vector<Literal> literals)
    : Int32ValueType(std::move(name)), literals_(std::move(literals)) {}

bool UDEnumType::isIntegerStorage() const noexcept {
    return true;
}

void* UDEnumType::createDefaultValue() const {
    return udd::newInt32Value(literals_.empty() ? 0 : literals_.front().second);
}

vxArray* UDEnumType::toKorva(void const* value) const {
    std::int32_t const v = value != nullptr ? *static_cast<std::int32_t const*>(value) : 0;
    for (Literal const& literal : literals_) {
        if (literal.second == v) {
            return vxCreateString(literal.first.c_str());
        }
    }
    return vxCreateString(std::to_string(v).c_str());
}

void* UDEnumType::fromKorva(vxArray const* a) const {
    if (vxGetClassID(a) == vxCharClass) {
        std::string const text = vxArrayToStdString(a);
        for (Literal const& literal : literals_) {
            if (literal.first == text) {
                return udd::newInt32Value(literal.second);
            }
        }
        fail("\"" + text + "\" is not a literal of the enumeration \"" + getName() + "\"");
    }
    double const d = realScalar(*this, a);
    for (Literal const& literal : literals_) {
        if (literal.second == d) {
            return udd::newInt32Value(literal.second);
        }
    }
    fail("The value is not a literal of the enumeration \"" + std::string(getName()) + "\"");
}

// ---- strings

StringType::StringType() : UDDataType("string") {}

StringType* StringType::getType() noexcept {
    static StringType type;
    return &type;
}

void* StringType::createDefaultValue() const {
    return nullptr;
}

void* StringType::copyValue(void const* value) const {
    return value != nullptr ? udd::detail::duplicate(static_cast<char const*>(value)) : nullptr;
}

void StringType::freeValue(void* value) const noexcept {
    udd::detail::deallocate(value);
}

vxArray* StringType::toKorva(void const* value) const {
    return vxCreateString(static_cast<char const*>(value));
}

void* StringType::fromKorva(vxArray const* a) const {
    if (vxGetClassID(a) != vxCharClass) {
        notConvertible(*this, a);
    }
    return udd::detail::duplicate(vxArrayToStdString(a).c_str());
}

// ---- objects

UDInterfaceType::UDInterfaceType() : UDDataType("handle") {}

UDInterfaceType* UDInterfaceType::getType() noexcept {
    static UDInterfaceType type;
    return interfaceTypeAvailable.load(std::memory_order_relaxed) ? &type : nullptr;
}

void* UDInterfaceType::createDefaultValue() const {
    return nullptr;
}

void* UDInterfaceType::copyValue(void const* value) const {
    return value != nullptr ? static_cast<UDInterface const*>(value)->getReference() : nullptr;
}

void UDInterfaceType::freeValue(void* value) const noexcept {
    delete static_cast<UDInterface*>(value);
}

vxArray* UDInterfaceType::toKorva(void const* value) const {
    if (value == nullptr) {
        return vxCreateDoubleMatrix(0, 0, vxReal);
    }
    return udd::arrayHoldingObject(*static_cast<UDInterface const*>(value));
}

void* UDInterfaceType::fromKorva(vxArray const* a) const {
    if (UDInterface* held = udd::objectOfArray(a)) {
        return held->getReference();
    }
    if (vxGetClassID(a) != vxOpaqueClass && vxIsEmpty(a)) {
        return nullptr;
    }
    fail(std::string("A value of class ") + vxGetClassName(a) + " holds no UDD object");
}

UDInterfaceVectorType::UDInterfaceVectorType() : UDDataType("handle vector") {}

UDInterfaceVectorType* UDInterfaceVectorType::getType() noexcept {
    static UDInterfaceVectorType type;
    return &type;
}

void* UDInterfaceVectorType::createDefaultValue() const {
    return nullptr;
}

void* UDInterfaceVectorType::copyValue(void const* value) const {
    if (value == nullptr) {
        return nullptr;
    }
    auto const* source = static_cast<Vector const*>(value);
    auto* copy = new Vector;
    try {
        copy->setSize(source->getSize());
        for (int i = 0; i < source->getSize(); ++i) {
            UDInterface* entry = source->get(i);
            copy->set(i, entry != nullptr ? entry->getReference() : nullptr);
        }
    } catch (...) {
        freeValue(copy);
        throw;
    }
    return copy;
}

void UDInterfaceVectorType::freeValue(void* value) const noexcept {
    auto* v = static_cast<Vector*>(value);
    if (v == nullptr) {
        return;
    }
    for (int i = 0; i < v->getSize(); ++i) {
        delete v->get(i);
    }
    delete v;
}

vxArray* UDInterfaceVectorType::toKorva(void const* value) const {
    auto const* v = static_cast<Vector const*>(value);
    std::size_t const n = v != nullptr ? static_cast<std::size_t>(v->getSize()) : 0;
    matrix::unique_vxarray_ptr cell(vxCreateCellMatrix(v != nullptr ? 1 : 0, n));
    UDInterfaceType* element = UDInterfaceType::getType();
    for (std::size_t i = 0; i < n; ++i) {
        matrix::unique_vxarray_ptr item(uddtConvertToKorva(element, v->get(static_cast<int>(i))));
        vxSetCell(cell.get(), i, item.get());
        (void)item.release(); // the cell holds it now
    }
    return matrix::to_korva(std::move(cell));
}

void* UDInterfaceVectorType::fromKorva(vxArray const* a) const {
    if (vxGetClassID(a) != vxCellClass) {
        notConvertible(*this, a);
    }
    std::size_t const n = a->get_number_of_elements();
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        fail("The cell array has too many elements for a vector");
    }
    UDInterfaceType* element = UDInterfaceType::getType();
    auto* v = new Vector;
    try {
        v->setSize(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            vxArray const* item = vxGetCell(a, i);
            if (item != nullptr) {
                v->set(static_cast<int>(i), static_cast<UDInterface*>(element->fromKorva(item)));
            }
        }
    } catch (...) {
        freeValue(v);
        throw;
    }
    return v;
}

// ---- host arrays

UDArrayType::UDArrayType() : UDDataType("array") {}

UDArrayType* UDArrayType::getType() noexcept {
    static UDArrayType type;
    return &type;
}

void* UDArrayType::createDefaultValue() const {
    return nullptr;
}

void* UDArrayType::copyValue(void const* value) const {
    return value != nullptr ? vxCreateSharedDataCopy(static_cast<vxArray const*>(value)) : nullptr;
}

void UDArrayType::freeValue(void* value) const noexcept {
    if (value != nullptr) {
        vxDestroyArray(static_cast<vxArray const*>(value));
    }
}

vxArray* UDArrayType::toKorva(void const* value) const {
    return value != nullptr ? vxCreateSharedDataCopy(static_cast<vxArray const*>(value))
                            : vxCreateDoubleMatrix(0, 0, vxReal);
}

void* UDArrayType::fromKorva(vxArray const* a) const {
    return vxCreateSharedDataCopy(a);
}
