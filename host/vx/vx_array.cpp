// vx arrays: the public operations on host arrays (create, copy, destroy, read and write)
// over the engine.
#include "vx/vx_array.hpp"

#include "ut/ut_alloc.hpp"
#include "vx/vx_engine_internal.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

std::atomic<int> gErrorMode{vxErrorModeDefault};

std::size_t saturatingProduct(std::size_t const* dims, std::size_t from, std::size_t to) noexcept {
    std::size_t p = 1;
    for (std::size_t i = from; i < to; ++i) {
        if (dims[i] == 0) {
            return 0;
        }
        if (p > std::numeric_limits<std::size_t>::max() / dims[i]) {
            p = std::numeric_limits<std::size_t>::max();
        } else {
            p *= dims[i];
        }
    }
    return p;
}

double readAsDouble(void const* data, std::uint32_t c, std::size_t i) noexcept {
    switch (c) {
    case vxLogicalClass:
        return static_cast<std::uint8_t const*>(data)[i] != 0 ? 1.0 : 0.0;
    case vxCharClass:
        return static_cast<vxChar const*>(data)[i];
    case vxDoubleClass:
        return static_cast<double const*>(data)[i];
    case vxSingleClass:
        return static_cast<float const*>(data)[i];
    case vxInt8Class:
        return static_cast<std::int8_t const*>(data)[i];
    case vxUint8Class:
        return static_cast<std::uint8_t const*>(data)[i];
    case vxInt16Class:
        return static_cast<std::int16_t const*>(data)[i];
    case vxUint16Class:
        return static_cast<std::uint16_t const*>(data)[i];
    case vxInt32Class:
        return static_cast<std::int32_t const*>(data)[i];
    case vxUint32Class:
        return static_cast<std::uint32_t const*>(data)[i];
    case vxInt64Class:
        return static_cast<double>(static_cast<std::int64_t const*>(data)[i]);
    case vxUint64Class:
        return static_cast<double>(static_cast<std::uint64_t const*>(data)[i]);
    default:
        return 0.0;
    }
}

// Linear index of element 0 in the stored data, or false when it is not stored (sparse).
bool firstStored(vxDataBlock const* b) noexcept {
    if (b->real == nullptr || b->count == 0) {
        return false;
    }
    if (b->sparse) {
        return b->jc != nullptr && b->jcCount >= 2 && b->jc[1] > 0 && b->ir[0] == 0;
    }
    return true;
}

} // namespace

using vx::detail::allocateZeroed;
using vx::detail::duplicate;
using vx::detail::product;
using vx::detail::throwInvalidArgument;

// ---- the record's members

std::size_t vxArray_tag::get_number_of_elements() const noexcept {
    return data_->count;
}

int vxArray_tag::get_number_of_struct_fields() const noexcept {
    return vxArrayEngine::isFieldClass(classId_) ? static_cast<int>(data_->nfields) : 0;
}

vxArray_tag const* vxArray_tag::get_struct_field_by_number(std::size_t index,
                                                           std::size_t field) const noexcept {
    vxDataBlock const* b = data_;
    if (!vxArrayEngine::isFieldClass(classId_) || index >= b->count || field >= b->nfields ||
        b->real == nullptr) {
        return nullptr;
    }
    return static_cast<vxArray_tag* const*>(b->real)[index * b->nfields + field];
}

vxArray_tag* vxArray_tag::get_struct_field_by_number(std::size_t index,
                                                     std::size_t field) noexcept {
    return vxArrayEngine::mutableRecord(
        std::as_const(*this).get_struct_field_by_number(index, field));
}

// ---- create

namespace {

vxArray* createNumeric(std::size_t ndim, std::size_t const* dims, vxClassID classId,
                       vxComplexity complexity, char const* fn) {
    vx::detail::checkExtents(ndim, dims, fn);
    auto const c = static_cast<std::uint32_t>(classId);
    if (!vxArrayEngine::hasElementData(c) && c != vxVoidClass) {
        throwInvalidArgument(fn, "the class is not numeric, logical, character or void");
    }
    bool const complex = complexity != vxReal;
    if (complex && !vxArrayEngine::isNumericClass(c)) {
        throwInvalidArgument(fn, "only numeric classes hold complex data");
    }
    vxArraySpec spec;
    spec.classId = classId;
    spec.complex = complex;
    spec.ndim = ndim;
    spec.dims = dims;
    return vxArrayEngine::makeArray(spec, true);
}

vxArray* createFields(vxClassID classId, std::size_t ndim, std::size_t const* dims, int nfields,
                      char const* const* names, char const* text, char const* fn) {
    vx::detail::checkExtents(ndim, dims, fn);
    vx::detail::checkFieldNames(nfields, names, fn);
    vxArraySpec spec;
    spec.classId = classId;
    spec.ndim = ndim;
    spec.dims = dims;
    spec.nfields = static_cast<std::size_t>(nfields);
    spec.names = names;
    spec.text = text;
    return vxArrayEngine::makeArray(spec, true);
}

vxArray* createSparse(std::size_t m, std::size_t n, std::size_t nzmax, vxClassID classId,
                      bool complex) {
    std::size_t const dims[2] = {m, n};
    vxArraySpec spec;
    spec.classId = classId;
    spec.complex = complex;
    spec.sparse = true;
    spec.dims = dims;
    spec.nzmax = nzmax;
    return vxArrayEngine::makeArray(spec, true);
}

} // namespace

vxArray* vxCreateDoubleScalar(double value) {
    vxArray* a = vxCreateDoubleMatrix(1, 1, vxReal);
    *static_cast<double*>(vxArrayEngine::block(a)->real) = value;
    return a;
}

vxArray* vxCreateDoubleMatrix(std::size_t m, std::size_t n, vxComplexity complexity) {
    return vxCreateNumericMatrix(m, n, vxDoubleClass, complexity);
}

vxArray* vxCreateNumericMatrix(std::size_t m, std::size_t n, vxClassID classId,
                               vxComplexity complexity) {
    std::size_t const dims[2] = {m, n};
    return createNumeric(2, dims, classId, complexity, "vxCreateNumericMatrix");
}

vxArray* vxCreateNumericArray(std::size_t ndim, std::size_t const* dims, vxClassID classId,
                              vxComplexity complexity) {
    return createNumeric(ndim, dims, classId, complexity, "vxCreateNumericArray");
}

vxArray* vxCreateLogicalScalar(bool value) {
    vxArray* a = vxCreateLogicalMatrix(1, 1);
    *static_cast<std::uint8_t*>(vxArrayEngine::block(a)->real) = value ? 1 : 0;
    return a;
}

vxArray* vxCreateLogicalMatrix(std::size_t m, std::size_t n) {
    return vxCreateNumericMatrix(m, n, vxLogicalClass, vxReal);
}

vxArray* vxCreateStructMatrix(std::size_t m, std::size_t n, int nfields, char const* const* names) {
    std::size_t const dims[2] = {m, n};
    return createFields(vxStructClass, 2, dims, nfields, names, nullptr, "vxCreateStructMatrix");
}

vxArray* vxCreateStructArray(std::size_t ndim, std::size_t const* dims, int nfields,
                             char const* const* names) {
    return createFields(vxStructClass, ndim, dims, nfields, names, nullptr, "vxCreateStructArray");
}

vxArray* vxCreateObjectArray(char const* className, std::size_t ndim, std::size_t const* dims,
                             int nprops, char const* const* names) {
    if (className == nullptr || className[0] == '\0') {
        throwInvalidArgument("vxCreateObjectArray", "the class name is empty");
    }
    return createFields(vxObjectClass, ndim, dims, nprops, names, className, "vxCreateObjectArray");
}

vxArray* vxCreateCellMatrix(std::size_t m, std::size_t n) {
    std::size_t const dims[2] = {m, n};
    return vxCreateCellArray(2, dims);
}

vxArray* vxCreateCellArray(std::size_t ndim, std::size_t const* dims) {
    vx::detail::checkExtents(ndim, dims, "vxCreateCellArray");
    vxArraySpec spec;
    spec.classId = vxCellClass;
    spec.ndim = ndim;
    spec.dims = dims;
    return vxArrayEngine::makeArray(spec, true);
}

vxArray* vxCreateSparse(std::size_t m, std::size_t n, std::size_t nzmax, vxComplexity complexity) {
    return createSparse(m, n, nzmax, vxDoubleClass, complexity != vxReal);
}

vxArray* vxCreateSparseLogicalMatrix(std::size_t m, std::size_t n, std::size_t nzmax) {
    return createSparse(m, n, nzmax, vxLogicalClass, false);
}

vxArray* vxCreateEmptyCopy(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    std::size_t const dims[2] = {0, 0};
    vxArraySpec spec;
    spec.classId = static_cast<vxClassID>(vxArrayEngine::classOf(a));
    spec.complex = b->complex;
    spec.sparse = b->sparse;
    spec.dims = dims;
    spec.nzmax = 1;
    spec.nfields = b->nfields;
    spec.names = b->fieldNames;
    spec.text = b->className != nullptr ? b->className : b->function.name;
    spec.opaque = b->opaque;
    return vxArrayEngine::makeArray(spec, true);
}

vxArray* vxFastZeros(int complexFlag, std::size_t m, std::size_t n) {
    return vxCreateDoubleMatrix(m, n, complexFlag != 0 ? vxComplex : vxReal);
}

// ---- copies

vxArray* vxCreateSharedDataCopy(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    try {
        return vxArrayEngine::sharedCopy(a, true);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

vxArray* vxCreateSharedCopyNotOnArrayList(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    try {
        return vxArrayEngine::sharedCopy(a, false);
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

vxArray* vxCreateDeepCopy(vxArray const* a) {
    return a == nullptr ? nullptr : vxArrayEngine::deepCopy(a, true);
}

vxArray* vxDuplicateArray(vxArray const* a) {
    return vxCreateDeepCopy(a);
}

vxArray* vxUnshareEx(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    vxArray* r = vxArrayEngine::mutableRecord(a);
    try {
        if (vxArrayEngine::refsOf(r) == 1) {
            vxArrayEngine::unshareDeep(r);
            return r;
        }
        vxArray* copy = vxArrayEngine::deepCopy(r, true);
        vxArrayEngine::release(r);
        return copy;
    } catch (...) {
        vxArrayEngine::release(r);
        throw;
    }
}

vxArray* vxUnshareShallowEx(vxArray* a) {
    if (a != nullptr) {
        vxArrayEngine::unshareOwn(a);
    }
    return a;
}

int vxUnshareArray(vxArray* a, int level) {
    if (a == nullptr) {
        return 0;
    }
    try {
        if (level == 0) {
            vxArrayEngine::unshareDeep(a);
        } else {
            vxArrayEngine::unshareOwn(a);
        }
        return 0;
    } catch (std::bad_alloc const&) {
        return 1;
    }
}

bool vxIsDataShared(vxArray const* a) {
    return a != nullptr && vxArrayEngine::block(a)->refs > 1;
}

// ---- destroy and references

void vxDestroyArray(vxArray const* a) {
    if (a != nullptr) {
        vxArrayEngine::release(a);
    }
}

void intrusive_ptr_add_ref(vxArray const* a) noexcept {
    vxArrayEngine::addRef(a);
}

void intrusive_ptr_release(vxArray const* a) noexcept {
    vxArrayEngine::release(a);
}

std::size_t vxGetReferenceCount(vxArray const* a) {
    return a == nullptr ? 0 : vxArrayEngine::refsOf(a);
}

// ---- read

vxClassID vxGetClassID(vxArray const* a) {
    return a == nullptr ? vxUnknownClass : static_cast<vxClassID>(vxArrayEngine::classOf(a));
}

char const* vxGetClassName(vxArray const* a) {
    static char const* const kNames[] = {"unknown", "cell",           "struct", "logical", "char",
                                         "void",    "double",         "single", "int8",    "uint8",
                                         "int16",   "uint16",         "int32",  "uint32",  "int64",
                                         "uint64",  "function_handle"};
    std::uint32_t const c = a == nullptr ? 0 : vxArrayEngine::classOf(a);
    if (c < sizeof kNames / sizeof kNames[0]) {
        return kNames[c];
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (c == vxOpaqueClass) {
        return b->opaque != nullptr ? b->opaque->className() : "opaque";
    }
    if (c == vxObjectClass) {
        return b->className;
    }
    return kNames[0];
}

bool vxIsComplex(vxArray const* a) {
    return a != nullptr && vxArrayEngine::block(a)->complex;
}

bool vxIsSparse(vxArray const* a) {
    return a != nullptr && vxArrayEngine::block(a)->sparse;
}

bool vxIsEmpty(vxArray const* a) {
    return a == nullptr || vxArrayEngine::block(a)->count == 0;
}

std::size_t vxGetM(vxArray const* a) {
    return a == nullptr ? 0 : vxArrayEngine::dims(a)[0];
}

std::size_t vxGetN(vxArray const* a) {
    return a == nullptr ? 0 : saturatingProduct(vxArrayEngine::dims(a), 1, vxArrayEngine::ndim(a));
}

std::size_t vxGetNumberOfDimensions(vxArray const* a) {
    return a == nullptr ? 2 : vxArrayEngine::ndim(a);
}

std::size_t const* vxGetDimensions(vxArray const* a) {
    static std::size_t const kEmpty[2] = {0, 0};
    return a == nullptr ? kEmpty : vxArrayEngine::dims(a);
}

std::size_t vxGetElementSize(vxArray const* a) {
    return a == nullptr ? 0 : vxArrayEngine::elementSize(vxArrayEngine::classOf(a));
}

std::size_t vxGetNumNonZeroEl(vxArray const* a) {
    if (a == nullptr) {
        return 0;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (b->sparse) {
        return b->jc == nullptr ? 0 : b->jc[b->jcCount - 1];
    }
    return b->count;
}

std::size_t vxGetNzmax(vxArray const* a) {
    if (a == nullptr) {
        return 0;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    return b->sparse ? b->nzmax : b->count;
}

double vxGetScalar(vxArray const* a) {
    if (a == nullptr) {
        return 0.0;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (!vxArrayEngine::hasElementData(b->classId) || !firstStored(b)) {
        return 0.0;
    }
    return readAsDouble(b->real, b->classId, 0);
}

std::int64_t vxGetScalarInt(vxArray const* a) {
    if (a == nullptr) {
        return 0;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (!vxArrayEngine::hasElementData(b->classId) || !firstStored(b)) {
        return 0;
    }
    if (b->classId == vxInt64Class) {
        return *static_cast<std::int64_t const*>(b->real);
    }
    if (b->classId == vxUint64Class) {
        std::uint64_t const v = *static_cast<std::uint64_t const*>(b->real);
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return v > kMax ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(v);
    }
    double const d = readAsDouble(b->real, b->classId, 0);
    if (std::isnan(d)) {
        return 0;
    }
    // 2^63 is exact as a double; every double below it converts without overflow.
    constexpr double kLimit = 9223372036854775808.0;
    if (d >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (d <= -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(d);
}

void const* vxGetData(vxArray const* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->real;
}

void* vxGetData(vxArray* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->real;
}

void const* vxGetImagData(vxArray const* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->imag;
}

void* vxGetImagData(vxArray* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->imag;
}

double const* vxGetPr(vxArray const* a) {
    return vxGetClassID(a) == vxDoubleClass ? static_cast<double const*>(vxGetData(a)) : nullptr;
}

double* vxGetPr(vxArray* a) {
    return vxGetClassID(a) == vxDoubleClass ? static_cast<double*>(vxGetData(a)) : nullptr;
}

double const* vxGetPi(vxArray const* a) {
    return vxGetClassID(a) == vxDoubleClass ? static_cast<double const*>(vxGetImagData(a))
                                            : nullptr;
}

double* vxGetPi(vxArray* a) {
    return vxGetClassID(a) == vxDoubleClass ? static_cast<double*>(vxGetImagData(a)) : nullptr;
}

vxIndex const* vxGetIr(vxArray const* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->ir;
}

vxIndex* vxGetIr(vxArray* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->ir;
}

vxIndex const* vxGetJc(vxArray const* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->jc;
}

vxIndex* vxGetJc(vxArray* a) {
    return a == nullptr ? nullptr : vxArrayEngine::block(a)->jc;
}

vxArray const* vxGetCell(vxArray const* a, std::size_t index) {
    if (vxGetClassID(a) != vxCellClass) {
        return nullptr;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    return index < b->slotCount ? static_cast<vxArray* const*>(b->real)[index] : nullptr;
}

vxArray* vxGetCell(vxArray* a, std::size_t index) {
    return vxArrayEngine::mutableRecord(vxGetCell(static_cast<vxArray const*>(a), index));
}

int vxGetFieldNumber(vxArray const* a, char const* name) {
    if (a == nullptr || name == nullptr ||
        !vxArrayEngine::isFieldClass(vxArrayEngine::classOf(a))) {
        return -1;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    for (std::size_t i = 0; i < b->nfields; ++i) {
        if (std::strcmp(b->fieldNames[i], name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

char const* vxGetFieldNameByNumber(vxArray const* a, int n) {
    if (a == nullptr || n < 0 || !vxArrayEngine::isFieldClass(vxArrayEngine::classOf(a))) {
        return nullptr;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    return static_cast<std::size_t>(n) < b->nfields ? b->fieldNames[n] : nullptr;
}

vxArray const* vxGetField(vxArray const* a, std::size_t index, char const* name) {
    int const field = vxGetFieldNumber(a, name);
    return field < 0 ? nullptr
                     : a->get_struct_field_by_number(index, static_cast<std::size_t>(field));
}

vxArray* vxGetField(vxArray* a, std::size_t index, char const* name) {
    return vxArrayEngine::mutableRecord(vxGetField(static_cast<vxArray const*>(a), index, name));
}

// ---- write

namespace {

void requireArray(vxArray const* a, char const* fn) {
    if (a == nullptr) {
        throwInvalidArgument(fn, "the array is null");
    }
}

// Slot of (index, field) in a structure or object array, or a host error.
std::size_t fieldSlot(vxArray const* a, std::size_t index, int field, char const* fn) {
    requireArray(a, fn);
    if (!vxArrayEngine::isFieldClass(vxArrayEngine::classOf(a))) {
        throwInvalidArgument(fn, "the array is not a structure or object array");
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (field < 0 || static_cast<std::size_t>(field) >= b->nfields) {
        throwInvalidArgument(fn, "no such field");
    }
    if (index >= b->count) {
        throwInvalidArgument(fn, "the element index is out of range");
    }
    return index * b->nfields + static_cast<std::size_t>(field);
}

} // namespace

void vxSetCell(vxArray* a, std::size_t index, vxArray* value) {
    char const* const fn = "vxSetCell";
    requireArray(a, fn);
    if (vxArrayEngine::classOf(a) != vxCellClass) {
        throwInvalidArgument(fn, "the array is not a cell array");
    }
    if (index >= vxArrayEngine::block(a)->count) {
        throwInvalidArgument(fn, "the element index is out of range");
    }
    vxArrayEngine::setSlot(a, index, value, fn);
}

void vxSetFieldByNumber(vxArray* a, std::size_t index, int field, vxArray* value) {
    char const* const fn = "vxSetFieldByNumber";
    vxArrayEngine::setSlot(a, fieldSlot(a, index, field, fn), value, fn);
}

void vxSetField(vxArray* a, std::size_t index, char const* name, vxArray* value) {
    char const* const fn = "vxSetField";
    vxArrayEngine::setSlot(a, fieldSlot(a, index, vxGetFieldNumber(a, name), fn), value, fn);
}

int vxAddField(vxArray* a, char const* name) {
    char const* const fn = "vxAddField";
    requireArray(a, fn);
    if (vxArrayEngine::classOf(a) != vxStructClass) {
        throwInvalidArgument(fn, "the array is not a structure array");
    }
    if (!vx::detail::isFieldName(name)) {
        throwInvalidArgument(fn, "the field name is not a valid name");
    }
    if (vxGetFieldNumber(a, name) >= 0) {
        throwInvalidArgument(fn, "the field exists already");
    }
    vxDataBlock* old = vxArrayEngine::block(a);
    if (old->nfields >= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throwInvalidArgument(fn, "too many fields");
    }
    vxArrayEngine::unshareOwn(a);
    vxDataBlock* b = vxArrayEngine::block(a);
    std::size_t const nf = b->nfields;
    std::size_t const slots = product(b->count, nf + 1);
    char* copy = duplicate(name);
    vxArray** table = nullptr;
    try {
        table = static_cast<vxArray**>(allocateZeroed(slots, sizeof(vxArray*)));
        void* names = utRealloc(b->fieldNames, (nf + 1) * sizeof(char*));
        if (names == nullptr) {
            throw std::bad_alloc();
        }
        b->fieldNames = static_cast<char**>(names);
    } catch (...) {
        utFree(table);
        utFree(copy);
        throw;
    }
    auto** from = static_cast<vxArray**>(b->real);
    for (std::size_t i = 0; i < b->count; ++i) {
        for (std::size_t f = 0; f < nf; ++f) {
            table[i * (nf + 1) + f] = from[i * nf + f];
        }
    }
    utFree(b->real);
    b->real = table;
    b->slotCount = slots;
    b->fieldNames[nf] = copy;
    b->nfields = nf + 1;
    return static_cast<int>(nf);
}

void vxSetData(vxArray* a, void* data) {
    char const* const fn = "vxSetData";
    requireArray(a, fn);
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (!vxArrayEngine::hasElementData(b->classId) || b->sparse) {
        throwInvalidArgument(fn, "the array holds no full numeric, logical or character data");
    }
    vxArrayEngine::replaceReal(a, data);
}

void* vxCallocEx(std::size_t n, std::size_t size) {
    if (size != 0 && n > std::numeric_limits<std::size_t>::max() / size) {
        return nullptr;
    }
    return utCalloc(n, size);
}

// ---- error mode, kind word, live counts

vxErrorMode vxSetErrorMode(vxErrorMode mode) {
    return static_cast<vxErrorMode>(gErrorMode.exchange(mode));
}

vxErrorMode vxGetErrorMode() {
    return static_cast<vxErrorMode>(gErrorMode.load());
}

std::uint32_t vxGetArrayKind(vxArray const* a) {
    if (a == nullptr) {
        return 0;
    }
    std::uint32_t kind = 0;
    std::memcpy(&kind, reinterpret_cast<unsigned char const*>(a) + vxKindWordOffset, sizeof kind);
    return kind;
}

void vxSetArrayKind(vxArray* a, vxArrayKind kind) {
    if (a == nullptr) {
        return;
    }
    if (kind != vxKindTemporary) {
        vxArrayEngine::unlinkLocal(a);
    }
    vxArrayEngine::setKind(a, kind);
}
