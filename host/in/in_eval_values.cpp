// in eval values: handles, shapes, classes, conversions and element copies of the evaluator.
#include "in/in_eval.hpp"
#include "in/in_eval_internal.hpp"

#include "vx/vx_matrix.hpp"
#include "vx/vx_object.hpp"
#include "vx/vx_scope.hpp"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

namespace in::eval {

namespace {
// Relaxed loads and exchanges are enough here, because the limit is a single independent number
// and no other memory is published through it.
std::atomic<std::size_t> gElementLimit{kMaxEvalElements};
} // namespace

// Takes over the reference that a create call returned: false tells the handle not to add one, so
// the count stays right when the handle drops it. A null result of a create call becomes
// std::bad_alloc here, which is why the creators in this code pass their results through this
// function unchecked.
ArrayPtr adopt(vxArray* a) {
    if (a == nullptr) {
        throw std::bad_alloc();
    }
    vxSetArrayScope(a, vxScopeKept);
    return ArrayPtr(a, false);
}

// Adds a reference of its own, unlike adopt, so the array's other holder keeps its claim. The
// const_cast serves the counting handle only; it is no licence to change the elements.
ArrayPtr share(vxArray const* a) {
    return ArrayPtr(const_cast<vxArray*>(a));
}

// Turns a handle into a raw pointer that a cell or field slot can own. The array itself is handed
// over only if this handle is its sole holder and it is still a temporary. Otherwise the slot gets
// a shared-data copy, so a workspace record, which is marked vxKindVariable, is not taken even
// when its count has dropped to 1.
vxArray* slotValue(ArrayPtr v) {
    if (vxGetReferenceCount(v.get()) == 1 && vxGetArrayKind(v.get()) == vxKindTemporary) {
        return v.detach();
    }
    vxArray* const copy = vxCreateSharedDataCopy(v.get());
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    vxSetArrayScope(copy, vxScopeKept);
    return copy;
}

ArrayPtr privateCopy(vxArray const* a) {
    return adopt(vxCreateSharedDataCopy(a));
}

// ---- Shapes

Dims dimsOf(vxArray const* a) {
    std::size_t const n = vxGetNumberOfDimensions(a);
    std::size_t const* d = vxGetDimensions(a);
    if (a == nullptr || d == nullptr || n < 2) {
        return Dims{0, 0};
    }
    return Dims(d, d + n);
}

// Multiplies the extents without overflow by testing against limit / e before each product. With a
// limit of 100, 20x10 first gives 20, then 20 > 100 / 10 marks it too large.
std::size_t checkedCount(Dims const& dims) {
    std::size_t const limit = maxEvalElements();
    std::size_t count = 1;
    bool tooLarge = false;
    for (std::size_t e : dims) {
        // A zero extent makes the array empty whatever the others are. That is why the loop only
        // notes an excess and goes on: a huge extent followed by 0 still returns 0 and does not
        // fail.
        if (e == 0) {
            return 0;
        }
        if (e > limit || count > limit / e) {
            tooLarge = true;
        } else {
            count *= e;
        }
    }
    if (tooLarge || count > limit) {
        fail(korva::in::ArrayTooLarge(sizeText(dims), limit));
    }
    return count;
}

// Joins the extents for error texts, so {2, 3, 4} gives "2x3x4".
std::string sizeText(Dims const& dims) {
    std::string out;
    for (std::size_t i = 0; i < dims.size(); ++i) {
        if (i > 0) {
            out += 'x';
        }
        out += std::to_string(dims[i]);
    }
    return out;
}

std::string sizeText(vxArray const* a) {
    return sizeText(dimsOf(a));
}

void normalize(Dims& dims) {
    // Only trailing ones beyond the second dimension go: {3, 1, 1} becomes {3, 1}, while {1, 1, 5}
    // stays as it is.
    while (dims.size() > 2 && dims.back() == 1) {
        dims.pop_back();
    }
    // A single extent gets a 1 appended, so {4} becomes 4x1.
    while (dims.size() < 2) {
        dims.push_back(dims.empty() ? 0 : 1);
    }
}

// ---- Classes

bool isIntegerClass(vxClassID c) noexcept {
    return c >= vxInt8Class && c <= vxUint64Class;
}

bool isNumericClass(vxClassID c) noexcept {
    return c >= vxDoubleClass && c <= vxUint64Class;
}

bool isDataClass(vxClassID c) noexcept {
    return isNumericClass(c) || c == vxLogicalClass || c == vxCharClass;
}

namespace {

struct ClassName {
    vxClassID id;
    char const* name;
};
// Serves both directions, id to name and name to id. Object and opaque classes have no row, so
// className answers "unknown" for them; code that holds an array of such a class asks
// vxGetClassName instead.
constexpr ClassName kClassNames[] = {
    {vxCellClass, "cell"},     {vxStructClass, "struct"}, {vxLogicalClass, "logical"},
    {vxCharClass, "char"},     {vxDoubleClass, "double"}, {vxSingleClass, "single"},
    {vxInt8Class, "int8"},     {vxUint8Class, "uint8"},   {vxInt16Class, "int16"},
    {vxUint16Class, "uint16"}, {vxInt32Class, "int32"},   {vxUint32Class, "uint32"},
    {vxInt64Class, "int64"},   {vxUint64Class, "uint64"}, {vxFunctionClass, "function_handle"},
};

} // namespace

char const* className(vxClassID c) noexcept {
    for (ClassName const& n : kClassNames) {
        if (n.id == c) {
            return n.name;
        }
    }
    return "unknown";
}

// The match is exact, including case. Text without a row in the table gives vxUnknownClass, so the
// caller has to test for it.
vxClassID classFromName(std::string_view text) noexcept {
    for (ClassName const& n : kClassNames) {
        if (text == n.name) {
            return n.id;
        }
    }
    return vxUnknownClass;
}

// Gate for code that reads elements as one plain real value per index. The class is tested first,
// so a cell or structure is reported as an undefined operator, and op serves only as the name in
// that message.
void requireData(vxArray const* a, char const* op) {
    if (!isDataClass(vxGetClassID(a))) {
        fail(korva::in::UndefinedOperator(op, vxGetClassName(a)));
    }
    if (vxIsSparse(a)) {
        fail(korva::in::Unsupported("sparse arrays"));
    }
    if (vxIsComplex(a)) {
        fail(korva::in::Unsupported("complex values"));
    }
}

// ---- Element access

namespace {

// Every class is read through double, which holds integers exactly only up to 2^53. An int64 of
// 9007199254740993 reads as 9007199254740992, so values that must survive bit for bit need the
// byte copy of ElementCopier.
template <class T> double readAs(void const* data, std::size_t k) noexcept {
    return static_cast<double>(static_cast<T const*>(data)[k]);
}

// Rounds halves away from zero and saturates: for int8, 2.5 stores 3, 300 stores 127 and -200
// stores -128. NaN stores 0. The range tests must come before the cast, since casting an
// out-of-range double to an integer is undefined.
template <class T> void writeInteger(void* data, std::size_t k, double v) noexcept {
    T out;
    if (std::isnan(v)) {
        out = 0;
    } else {
        double const r = std::round(v);
        // The limits as doubles: max() rounds up to a power of two, so >= saturates exactly.
        constexpr double lo = static_cast<double>(std::numeric_limits<T>::min());
        constexpr double hi = static_cast<double>(std::numeric_limits<T>::max());
        if (r >= hi) {
            out = std::numeric_limits<T>::max();
        } else if (r <= lo) {
            out = std::numeric_limits<T>::min();
        } else {
            out = static_cast<T>(r);
        }
    }
    static_cast<T*>(data)[k] = out;
}

void writeDouble(void* data, std::size_t k, double v) noexcept {
    static_cast<double*>(data)[k] = v;
}

// Magnitudes beyond FLT_MAX become infinities explicitly, because a cast of a double outside the
// range of float is undefined. What reaches the cast is in range and is only rounded to float
// precision.
void writeSingle(void* data, std::size_t k, double v) noexcept {
    float out;
    if (std::isnan(v)) {
        out = std::numeric_limits<float>::quiet_NaN();
    } else if (v > static_cast<double>(FLT_MAX)) {
        out = std::numeric_limits<float>::infinity();
    } else if (v < -static_cast<double>(FLT_MAX)) {
        out = -std::numeric_limits<float>::infinity();
    } else {
        out = static_cast<float>(v);
    }
    static_cast<float*>(data)[k] = out;
}

// NaN compares unequal to 0 and would be stored as true. ElementCopier::copy therefore fails on
// NaN before it calls this writer; storeDouble makes no such test.
void writeLogical(void* data, std::size_t k, double v) noexcept {
    static_cast<vxLogical*>(data)[k] = v != 0;
}

// Rounds and clamps to 0..65535, so -3 stores 0 and 70000 stores 65535. NaN is replaced by 0
// first, as it would pass both comparisons and reach the cast.
void writeChar(void* data, std::size_t k, double v) noexcept {
    double const r = std::isnan(v) ? 0.0 : std::round(v);
    static_cast<vxChar*>(data)[k] = r <= 0         ? vxChar{0}
                                    : r >= 65535.0 ? vxChar{65535}
                                                   : static_cast<vxChar>(r);
}

using ReadFn = double (*)(void const*, std::size_t) noexcept;
using WriteFn = void (*)(void*, std::size_t, double) noexcept;

// Null means the class has no numeric elements. Reader replaces it with readNothing. A class added
// here needs its partner in writerFor and a place in isDataClass.
ReadFn readerFor(vxClassID c) noexcept {
    switch (c) {
    case vxDoubleClass:
        return &readAs<double>;
    case vxSingleClass:
        return &readAs<float>;
    case vxInt8Class:
        return &readAs<std::int8_t>;
    case vxUint8Class:
        return &readAs<std::uint8_t>;
    case vxInt16Class:
        return &readAs<std::int16_t>;
    case vxUint16Class:
        return &readAs<std::uint16_t>;
    case vxInt32Class:
        return &readAs<std::int32_t>;
    case vxUint32Class:
        return &readAs<std::uint32_t>;
    case vxInt64Class:
        return &readAs<std::int64_t>;
    case vxUint64Class:
        return &readAs<std::uint64_t>;
    case vxLogicalClass:
        return &readAs<std::uint8_t>; // one byte, 0 or 1
    case vxCharClass:
        return &readAs<vxChar>;
    default:
        return nullptr;
    }
}

WriteFn writerFor(vxClassID c) noexcept {
    switch (c) {
    case vxDoubleClass:
        return &writeDouble;
    case vxSingleClass:
        return &writeSingle;
    case vxInt8Class:
        return &writeInteger<std::int8_t>;
    case vxUint8Class:
        return &writeInteger<std::uint8_t>;
    case vxInt16Class:
        return &writeInteger<std::int16_t>;
    case vxUint16Class:
        return &writeInteger<std::uint16_t>;
    case vxInt32Class:
        return &writeInteger<std::int32_t>;
    case vxUint32Class:
        return &writeInteger<std::uint32_t>;
    case vxInt64Class:
        return &writeInteger<std::int64_t>;
    case vxUint64Class:
        return &writeInteger<std::uint64_t>;
    case vxLogicalClass:
        return &writeLogical;
    case vxCharClass:
        return &writeChar;
    default:
        return nullptr;
    }
}

// The vector holds the pointers the library returned, not copies of the texts, so use it while the
// array still lives and keeps its fields.
std::vector<char const*> fieldNames(vxArray const* a) {
    std::vector<char const*> names;
    int const n = a->get_number_of_struct_fields();
    names.reserve(static_cast<std::size_t>(n));
    for (int f = 0; f < n; ++f) {
        names.push_back(vxGetFieldNameByNumber(a, f));
    }
    return names;
}

} // namespace

namespace {
// Stand in for a missing accessor, so that Reader and Writer can call through their pointer
// without testing it for each element.
double readNothing(void const*, std::size_t) noexcept {
    return 0.0;
}
void writeNothing(void*, std::size_t, double) noexcept {}
} // namespace

// Chooses the class's read function once, and each read is then a single indirect call. An array
// of another class, or one without data, reads as 0.0 at every index. The index is not checked
// against the element count.
Reader::Reader(vxArray const* a) noexcept : read_(readerFor(vxGetClassID(a))), data_(vxGetData(a)) {
    if (read_ == nullptr || data_ == nullptr) {
        read_ = &readNothing;
    }
}

Writer::Writer(vxArray* a) noexcept : write_(writerFor(vxGetClassID(a))), data_(vxGetData(a)) {
    if (write_ == nullptr || data_ == nullptr) {
        write_ = &writeNothing;
    }
}

// Chooses the read function anew on each call, so a loop over many elements does better with one
// Reader. storeDouble relates to Writer in the same way.
double elementAsDouble(vxArray const* a, std::size_t k) noexcept {
    Reader const read(a);
    return read(k);
}

void storeDouble(vxArray* a, std::size_t k, double v) noexcept {
    Writer const write(a);
    write(k, v);
}

// The count check runs before any allocation, so an excessive size fails with a message that names
// it and not with exhausted memory. Structures start without fields; makeLike is the way to keep a
// field list.
ArrayPtr makeArray(vxClassID c, Dims const& dims) {
    (void)checkedCount(dims);
    if (isDataClass(c)) {
        return adopt(vxCreateNumericArray(dims.size(), dims.data(), c, vxReal));
    }
    if (c == vxCellClass) {
        return adopt(vxCreateCellArray(dims.size(), dims.data()));
    }
    if (c == vxStructClass) {
        return adopt(vxCreateStructArray(dims.size(), dims.data(), 0, nullptr));
    }
    fail(korva::in::Unsupported(std::string("arrays of class ") + className(c)));
}

// Makes an array of the class of like with new dimensions. Structures and objects also take over
// its field names in the same order; no element values are copied. Cells and plain data pass on to
// makeArray.
ArrayPtr makeLike(vxArray const* like, Dims const& dims) {
    vxClassID const c = vxGetClassID(like);
    // This branch never reaches makeArray, so it has to check the element count itself.
    if (c == vxStructClass || c == vxObjectClass) {
        (void)checkedCount(dims);
        std::vector<char const*> const names = fieldNames(like);
        int const n = static_cast<int>(names.size());
        if (c == vxStructClass) {
            return adopt(vxCreateStructArray(dims.size(), dims.data(), n, names.data()));
        }
        return adopt(
            vxCreateObjectArray(vxGetClassName(like), dims.size(), dims.data(), n, names.data()));
    }
    if (isDataClass(c)) {
        requireData(like, "()"); // refuses sparse and complex arrays
    }
    if (c == vxFunctionClass || c == vxOpaqueClass) {
        fail(korva::in::Unsupported(std::string("arrays of several values of class ") +
                                    vxGetClassName(like)));
    }
    return makeArray(c, dims);
}

ArrayPtr doubleScalar(double v) {
    return adopt(vxCreateDoubleScalar(v));
}

ArrayPtr logicalScalar(bool v) {
    return adopt(vxCreateLogicalScalar(v));
}

ArrayPtr charRow(std::string const& utf8) {
    return adopt(matrix::to_korva(matrix::create(utf8)));
}

// Accepts a char row or an empty two-dimensional char array. On false, out keeps its former
// content, and a char matrix of several rows is refused rather than flattened.
bool textOf(vxArray const* a, std::string& out) {
    if (vxGetClassID(a) != vxCharClass || vxGetNumberOfDimensions(a) != 2 ||
        (vxGetM(a) != 1 && !vxIsEmpty(a))) {
        return false;
    }
    out = vxArrayToStdString(a);
    return true;
}

// Tests the class before requireData does, so that a cell or structure is reported as a bad
// conversion and not as an undefined operator. A target that is not a data class, such as cell,
// fails in the ElementCopier constructor.
ArrayPtr convert(vxArray const* a, vxClassID c) {
    vxClassID const from = vxGetClassID(a);
    if (!isDataClass(from)) {
        fail(korva::in::BadConversion(vxGetClassName(a), className(c)));
    }
    requireData(a, className(c));
    ArrayPtr out = makeArray(c, dimsOf(a));
    ElementCopier copier(out.get(), a);
    std::size_t const n = vxGetNumNonZeroEl(a);
    for (std::size_t k = 0; k < n; ++k) {
        copier.copy(k, k);
    }
    return out;
}

// ---- Element copies

ElementCopier::ElementCopier(vxArray* target, vxArray const* source)
    : target_(target), source_(source), read_(source), write_(target) {
    // The classes are compared once here, and copy then only switches on the mode. Unsuitable
    // pairs fail before an element has been written. For cells and structures, read_ and write_
    // end up as the do-nothing functions and stay unused.
    vxClassID const t = vxGetClassID(target);
    vxClassID const s = vxGetClassID(source);
    if (isDataClass(t) && isDataClass(s)) {
        requireData(source, "=");
        // Equal classes are copied as bytes, which keeps large 64-bit integers exact; different
        // classes go through double, with the rounding and saturation of the writers.
        mode_ = t == s ? Mode::bytes : Mode::convert;
        elementSize_ = vxGetElementSize(target);
        toLogical_ = t == vxLogicalClass;
        return;
    }
    if (t == vxCellClass && s == vxCellClass) {
        mode_ = Mode::cell;
        return;
    }
    // Two objects match only if their class names are equal, as the class id alone is the same for
    // all of them.
    bool const fieldClasses = (t == vxStructClass && s == vxStructClass) ||
                              (t == vxObjectClass && s == vxObjectClass &&
                               std::strcmp(vxGetClassName(target), vxGetClassName(source)) == 0);
    if (!fieldClasses) {
        fail(korva::in::BadConversion(vxGetClassName(source), vxGetClassName(target)));
    }
    mode_ = Mode::fields;
    int const n = source->get_number_of_struct_fields();
    // Equal counts, together with every source name being found in the target, mean that both
    // sides have the same set of fields.
    if (n != target->get_number_of_struct_fields()) {
        fail(korva::in::DissimilarStructures());
    }
    fieldMap_.reserve(static_cast<std::size_t>(n));
    for (int f = 0; f < n; ++f) {
        // Fields pair by name, not by position: source fields a, b and target fields b, a give the
        // map {1, 0}.
        int const to = vxGetFieldNumber(target, vxGetFieldNameByNumber(source, f));
        if (to < 0) {
            fail(korva::in::DissimilarStructures());
        }
        fieldMap_.push_back(to);
    }
}

void ElementCopier::copy(std::size_t targetIndex, std::size_t sourceIndex) {
    switch (mode_) {
    case Mode::bytes:
        // Neither index is checked here; the caller keeps both within their arrays.
        std::memcpy(static_cast<char*>(vxGetData(target_)) + targetIndex * elementSize_,
                    static_cast<char const*>(vxGetData(source_)) + sourceIndex * elementSize_,
                    elementSize_);
        return;
    case Mode::convert: {
        double const v = read_(sourceIndex);
        if (toLogical_ && std::isnan(v)) {
            fail(korva::in::NaNToLogical());
        }
        write_(targetIndex, v);
        return;
    }
    case Mode::cell: {
        vxArray const* e = vxGetCell(source_, sourceIndex);
        // The reference added by share keeps slotValue from detaching an element that the source
        // still holds, so the target gets a shared-data copy. A null source element gives an empty
        // handle, and setCell then stores null.
        setCell(target_, targetIndex, share(e));
        return;
    }
    case Mode::fields:
        for (std::size_t f = 0; f < fieldMap_.size(); ++f) {
            // An empty source slot empties the target slot too.
            vxArray const* e = source_->get_struct_field_by_number(sourceIndex, f);
            // Owns the value until the slot has it, so an exception from the store frees it.
            // Releasing earlier would leak it, and not releasing would destroy it under the
            // target.
            matrix::unique_vxarray_ptr v(e != nullptr ? slotValue(share(e)) : nullptr);
            vxSetFieldByNumber(target_, targetIndex, fieldMap_[f], v.get());
            (void)v.release(); // the target holds it now
        }
        return;
    }
}

// An empty handle stores a null slot. Passing a handle by std::move lets slotValue reuse a
// temporary without a copy, while a caller that keeps its own handle raises the count and causes
// one.
void setCell(vxArray* c, std::size_t index, ArrayPtr v) {
    matrix::unique_vxarray_ptr value(v ? slotValue(std::move(v)) : nullptr);
    vxSetCell(c, index, value.get());
    (void)value.release(); // the cell holds it now
}

// Takes 1 to 63 characters, an ASCII letter first and then letters, digits or underscores: "x_1"
// passes, while "_x" and "1a" fail. The explicit ranges keep the result independent of the locale.
void checkFieldName(std::string const& name) {
    bool ok = !name.empty() && name.size() <= 63 &&
              ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    for (char ch : name) {
        ok = ok && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                    (ch >= '0' && ch <= '9') || ch == '_');
    }
    if (!ok) {
        fail(korva::in::InvalidFieldName(name));
    }
}

void setField(vxArray* s, std::size_t index, std::string const& name, ArrayPtr v) {
    // Checked before anything else, so a bad name leaves the structure without a new field.
    checkFieldName(name);
    if (vxGetFieldNumber(s, name.c_str()) < 0) {
        // Only a structure gains a missing field on assignment; an object keeps the fields it has,
        // and an unknown name is an error.
        if (vxGetClassID(s) != vxStructClass) {
            fail(korva::in::NoSuchField(name));
        }
        (void)vxAddField(s, name.c_str());
    }
    matrix::unique_vxarray_ptr value(v ? slotValue(std::move(v)) : nullptr);
    vxSetField(s, index, name.c_str(), value.get());
    (void)value.release(); // the structure holds it now
}

} // namespace in::eval

namespace in {

std::size_t maxEvalElements() noexcept {
    return eval::gElementLimit.load(std::memory_order_relaxed);
}

std::size_t setMaxEvalElements(std::size_t limit) noexcept {
    // Zero selects the default limit again. The previous limit is returned, so a caller can put it
    // back afterwards.
    return eval::gElementLimit.exchange(limit != 0 ? limit : kMaxEvalElements,
                                        std::memory_order_relaxed);
}

} // namespace in
