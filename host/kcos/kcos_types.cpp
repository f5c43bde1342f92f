// kcos types: the repository and its built-in conversions.
#include "kcos/kcos_types.hpp"

#include "kcos/kcos_array.hpp"
#include "kcos/kcos_internal.hpp"
#include "pxsv/message_id.hpp"

#include <cmath>
#include <limits>
#include <string>

namespace kcos {

// Turns kcos values into host arrays and back, and keeps the process-wide tables of types and
// conversions. In each conversion, convert builds an array from a value and toValue builds a value
// from an array, with BadValue for one that does not fit. The repository registers the built-in
// conversions when it is first made; registerClassType adds one per class, and conversionFromAny
// finds the one for a property's type. One lock guards the tables, which are keyed by the
// addresses of interned names.
COSConversion::~COSConversion() = default;

namespace {

using detail::throwError;

[[noreturn]] void badValue(vxArray const* a, COSNameID type) {
    throwError(korva::kcos::BadValue(vxGetClassName(a), type.str()));
}

bool isNumberLike(vxArray const* a) noexcept {
    vxClassID const c = vxGetClassID(a);
    // The range test relies on the numeric class ids lying side by side from double to uint64;
    // logical is tested on its own.
    return c == vxLogicalClass || (c >= vxDoubleClass && c <= vxUint64Class);
}

bool isEmptyArray(vxArray const* a) noexcept {
    return a != nullptr && a->get_number_of_elements() == 0;
}

// A number or flag given as one numeric or logical element.
double scalarOf(vxArray const* a, COSNameID type) {
    // Callers turn arrays without elements into the empty value first, so a wrong count here means
    // several elements, such as a 1-by-3 double.
    if (!isNumberLike(a) || a->get_number_of_elements() != 1) {
        badValue(a, type);
    }
    return vxGetScalar(a);
}

vxArray* int32Scalar(std::int32_t value) {
    vxArray* a = vxCreateNumericMatrix(1, 1, vxInt32Class, vxReal);
    *static_cast<std::int32_t*>(vxGetData(a)) = value;
    return a;
}

// The array every built-in conversion gives for value.
vxArray* naturalArray(COSValue const& value) {
    // The kind of the value picks the array, not the type the conversion is registered for: a text
    // value given to DoubleConversion still becomes a character array.
    switch (value.kind()) {
    case COSValue::Kind::kEmpty:
        return vxCreateDoubleMatrix(0, 0, vxReal);
    case COSValue::Kind::kDouble:
        return vxCreateDoubleScalar(value.number());
    case COSValue::Kind::kLogical:
        return vxCreateLogicalScalar(value.logical());
    case COSValue::Kind::kInt32:
        return int32Scalar(value.int32());
    case COSValue::Kind::kText:
        return vxCreateString(value.text().c_str());
    case COSValue::Kind::kObjects: {
        // The list carries no class of its own, so the first non-null entry that has one supplies
        // it: {null, x, y} gives an array of x's class. A list without such an entry becomes a
        // 0-by-0 double.
        for (COSInterfacePtr const& o : value.objects()) {
            if (o != nullptr && o->getClass() != nullptr) {
                return detail::objectsToArray(*o->getClass(), value.objects());
            }
        }
        return vxCreateDoubleMatrix(0, 0, vxReal);
    }
    case COSValue::Kind::kArray:
        return vxCreateDeepCopy(value.array());
    }
    return nullptr;
}

class AnyConversion : public COSConversion {
public:
    vxArray* convert(COSValue const& value) const override { return naturalArray(value); }
    COSValue toValue(vxArray const* a) const override { return COSValue::ofArray(a); }
};

class DoubleConversion : public COSConversion {
public:
    vxArray* convert(COSValue const& value) const override { return naturalArray(value); }
    COSValue toValue(vxArray const* a) const override {
        if (isEmptyArray(a)) {
            return COSValue();
        }
        return COSValue::ofDouble(scalarOf(a, COSNameID("double")));
    }
};

class LogicalConversion : public COSConversion {
public:
    vxArray* convert(COSValue const& value) const override { return naturalArray(value); }
    COSValue toValue(vxArray const* a) const override {
        if (isEmptyArray(a)) {
            return COSValue();
        }
        // Any nonzero number counts as true: 0.5 does, and so does NaN, since it compares unequal
        // to 0.0.
        return COSValue::ofLogical(scalarOf(a, COSNameID("logical")) != 0.0);
    }
};

class Int32Conversion : public COSConversion {
public:
    vxArray* convert(COSValue const& value) const override { return naturalArray(value); }
    COSValue toValue(vxArray const* a) const override {
        if (isEmptyArray(a)) {
            return COSValue();
        }
        double const d = scalarOf(a, COSNameID("int32"));
        // The negated range test also refuses NaN, which fails both comparisons. It must come
        // before the cast, which is undefined for a double outside the int32 range: 2147483647
        // passes, 2147483648 does not.
        if (!(d >= std::numeric_limits<std::int32_t>::min() &&
              d <= std::numeric_limits<std::int32_t>::max())) {
            badValue(a, COSNameID("int32"));
        }
        // The cast drops a fraction toward zero: 2.7 becomes 2 and -2.7 becomes -2.
        return COSValue::ofInt32(static_cast<std::int32_t>(d));
    }
};

class StringConversion : public COSConversion {
public:
    vxArray* convert(COSValue const& value) const override { return naturalArray(value); }
    COSValue toValue(vxArray const* a) const override {
        // Characters are tested first, so an empty character array becomes empty text and not the
        // empty value.
        if (vxGetClassID(a) != vxCharClass) {
            if (isEmptyArray(a)) {
                return COSValue();
            }
            badValue(a, COSNameID("string"));
        }
        return COSValue::ofText(vxArrayToStdString(a));
    }
};

// Objects of one class: a 1-by-n kcos array of that class.
class ClassConversion : public COSConversion {
public:
    explicit ClassConversion(COSClass const& cls) noexcept : class_(cls) {}
    vxArray* convert(COSValue const& value) const override {
        // The class is known here, so a list of only null entries still goes to objectsToArray,
        // where naturalArray would give a double.
        if (value.kind() == COSValue::Kind::kObjects) {
            return detail::objectsToArray(class_, value.objects());
        }
        if (value.kind() == COSValue::Kind::kEmpty) {
            return omCreateKCOSMatrix(0, 0, class_.getName());
        }
        return naturalArray(value);
    }
    COSValue toValue(vxArray const* a) const override {
        if (isEmptyArray(a)) {
            return COSValue();
        }
        COSClass const* cls = omGetKCOSClass(a);
        if (cls == nullptr || !cls->isA(class_.getName())) {
            badValue(a, class_.getName());
        }
        return COSValue::ofObjects(detail::arrayToObjects(a));
    }

private:
    // Only a reference: the class must live as long as the repository, which is never destroyed.
    COSClass const& class_;
};

// Equal texts share one interned address, so a pair of addresses identifies a pair of names
// without comparing text.
std::pair<void const*, void const*> key(COSNameID from, COSNameID to) noexcept {
    return {from.identity(), to.identity()};
}

} // namespace

// Runs while getRepository initializes its static, so nothing called from here may call
// getRepository again.
COSTypeRepository::COSTypeRepository() {
    COSNameID const any = anyTypeName();
    registerConversion(any, any, std::make_unique<AnyConversion>());
    registerConversion(any, COSNameID("double"), std::make_unique<DoubleConversion>());
    registerConversion(any, COSNameID("logical"), std::make_unique<LogicalConversion>());
    registerConversion(any, COSNameID("int32"), std::make_unique<Int32Conversion>());
    registerConversion(any, COSNameID("string"), std::make_unique<StringConversion>());
}

COSTypeRepository& COSTypeRepository::getRepository() {
    // Never destroyed: classes and properties of static objects keep pointers into it.
    static COSTypeRepository* const instance = new COSTypeRepository;
    return *instance;
}

COSDataTypePtr COSTypeRepository::getType(COSNameID id) {
    std::lock_guard<std::mutex> guard(lock_);
    auto& slot = types_[id.identity()];
    // A new entry starts null. If making the type throws, the null slot stays and the next call
    // fills it.
    if (slot == nullptr) {
        slot = std::make_unique<COSDataType>(id);
    }
    return COSDataTypePtr(slot.get());
}

COSConversion const* COSTypeRepository::getConversion(COSNameID from, COSNameID to) const {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = conversions_.find(key(from, to));
    // The pointer is used after the lock is released; that works because registerConversion moves
    // a replaced conversion to replaced_ and does not delete it.
    return it == conversions_.end() ? nullptr : it->second.get();
}

void COSTypeRepository::registerConversion(COSNameID from, COSNameID to,
                                           std::unique_ptr<COSConversion> conversion) {
    std::lock_guard<std::mutex> guard(lock_);
    // Room is made before the table changes, so a failed allocation leaves the old conversion in
    // place and the push_back below cannot throw.
    replaced_.reserve(replaced_.size() + 1);
    auto& slot = conversions_[key(from, to)];
    if (slot != nullptr) {
        replaced_.push_back(std::move(slot));
    }
    slot = std::move(conversion);
}

COSConversion const& detail::conversionFromAny(COSPropInfo const& prop) {
    COSNameID const type = prop.getDataType().getID();
    COSConversion const* conversion =
        COSTypeRepository::getRepository().getConversion(anyTypeName(), type);
    if (conversion == nullptr) {
        throwError(korva::kcos::NoConversion(type.str()));
    }
    return *conversion;
}

void detail::registerClassType(COSClass const& cls) {
    COSTypeRepository& repository = COSTypeRepository::getRepository();
    (void)repository.getType(cls.getName());
    repository.registerConversion(anyTypeName(), cls.getName(),
                                  std::make_unique<ClassConversion>(cls));
}

} // namespace kcos
