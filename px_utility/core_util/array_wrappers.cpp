// Array wrappers: owning value-semantic wrappers of host arrays, cells, vectors, structures and
// kcos objects.
#include "px_utility/core_util/array_wrappers.hpp"

#include "px_utility/core_util/errors.hpp"

#include "in/in_workspace.hpp"
#include "kcos/kcos_array.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/korva_call.hpp"
#include "pxsv/message_id.hpp"
#include "pxsv/vx_services.hpp"
#include "vx/vx_scope.hpp"

#include <stdexcept>
#include <utility>

namespace pxu {

namespace {

// A new shared-data copy of a with scope 0, owned by the caller; null a gives null. A copy the
// host cannot make raises the memory-limit report.
matrix::unique_vxarray_ptr sharedCopy(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    matrix::unique_vxarray_ptr copy(vxCreateSharedDataCopy(a));
    if (copy == nullptr) {
        MemoryLimitExceededException::throwException();
    }
    vxSetArrayScope(copy.get(), vxScopeKept);
    return copy;
}

matrix::unique_vxarray_ptr kept(vxArray* a) noexcept {
    vxSetArrayScope(a, vxScopeKept); // null is ignored
    return matrix::unique_vxarray_ptr(a);
}

vxArray const* held(vxArrayWrapper const* w) noexcept {
    return w == nullptr ? nullptr : w->getVxArray();
}

// Puts value into a container slot through set; the slot owns it afterwards. When set throws,
// value is destroyed on the way out.
template <class Set> void putInto(matrix::unique_vxarray_ptr value, Set&& set) {
    set(value.get());
    (void)value.release(); // the container holds it now
}

// Runs functionName with inputs and one output, which the caller owns; a diagnostic is raised
// as the host error.
matrix::unique_vxarray_ptr callKorva(char const* functionName,
                                     std::vector<vxArray const*> const& inputs) {
    vxArray* out = nullptr;
    pxsvDiagnosticImpl* d = pxsvFEVAL_NoThrow(1, &out, static_cast<int>(inputs.size()),
                                              inputs.data(), functionName, true, nullptr);
    if (d != nullptr) {
        pxsvThrowIExceptionFromDiagnostic(d, nullptr);
    }
    return matrix::unique_vxarray_ptr(out);
}

// Element 0 of the kcos object that w holds (the host error when it holds none).
kcos::COSInterfacePtr firstElement(vxKCOSWrapper const& w) {
    return omGetArrayElement(w.getVxArray(), 0);
}

} // namespace

// ---- vxArrayWrapper

vxArrayWrapper::vxArrayWrapper(vxArray* a) noexcept : array_(kept(a)) {}

vxArrayWrapper::vxArrayWrapper(vxArray* a, KeepScope) noexcept : array_(a) {}

vxArrayWrapper::vxArrayWrapper(boost::intrusive_ptr<vxArray_tag> const& a)
    : array_(sharedCopy(a.get())) {}

vxArrayWrapper::vxArrayWrapper(vxArrayWrapper const* source, int const* fieldNumbers,
                               std::uint64_t depth) {
    vxArray_tag const* reached = held(source);
    for (std::uint64_t step = 0; step < depth && reached != nullptr; ++step) {
        if (fieldNumbers == nullptr || fieldNumbers[step] < 0) {
            reached = nullptr;
            break;
        }
        reached =
            reached->get_struct_field_by_number(0, static_cast<std::size_t>(fieldNumbers[step]));
    }
    array_ = sharedCopy(reached);
}

vxArrayWrapper::vxArrayWrapper(vxArrayWrapper const& other) : array_(sharedCopy(other.array())) {}

vxArrayWrapper::vxArrayWrapper(vxArrayWrapper&& other) noexcept : array_(std::move(other.array_)) {}

vxArrayWrapper& vxArrayWrapper::operator=(vxArrayWrapper const& other) {
    if (array_.get() != other.array_.get()) {
        array_ = sharedCopy(other.array()); // the old array goes after the copy was made
    }
    return *this;
}

vxArrayWrapper& vxArrayWrapper::operator=(vxArrayWrapper&& other) noexcept {
    if (this != &other) {
        array_ = std::move(other.array_);
    }
    return *this;
}

vxArrayWrapper::~vxArrayWrapper() = default;

vxArray* vxArrayWrapper::getVxArraySharedCopy() const {
    return sharedCopy(array()).release();
}

void vxArrayWrapper::assignToWorkspace(inWorkSpace_tag* ws, char const* name) const {
    inAssignInDesiredWS(array(), name, ws);
}

void vxArrayWrapper::assignToWorkspace(inWorkSpace_tag* ws, std::wstring const& name) const {
    std::string const narrow = ConvertUStringToStdString(name, true);
    assignToWorkspace(ws, narrow.c_str());
}

void vxArrayWrapper::detach() noexcept {
    (void)array_.release(); // ownership went elsewhere
}

// ---- vxCellArrayWrapper

vxCellArrayWrapper::vxCellArrayWrapper(std::uint64_t ndim, std::uint64_t const* dims)
    : vxArrayWrapper(vxCreateCellArray(static_cast<std::size_t>(ndim), dims)) {}

vxCellArrayWrapper::~vxCellArrayWrapper() = default;

void vxCellArrayWrapper::setCell(std::uint64_t index, char const* text) {
    putInto(kept(pxsvCreateVxArrayFromChars(text)),
            [&](vxArray* value) { vxSetCell(array(), index, value); });
}

void vxCellArrayWrapper::setCell(std::uint64_t index, wchar_t const* text) {
    putInto(kept(pxsvCreateVxArrayFromChars(text)),
            [&](vxArray* value) { vxSetCell(array(), index, value); });
}

void vxCellArrayWrapper::setCell(std::uint64_t index, vxArrayWrapper const* value) {
    putInto(sharedCopy(held(value)), [&](vxArray* copy) { vxSetCell(array(), index, copy); });
}

// ---- vxDoubleVectorWrapper

vxDoubleVectorWrapper::vxDoubleVectorWrapper(std::uint64_t length, bool emptyAsZeroByZero)
    : vxArrayWrapper(vxCreateNumericMatrix(length == 0 && emptyAsZeroByZero ? 0 : 1,
                                           static_cast<std::size_t>(length), vxDoubleClass,
                                           vxReal)),
      length_(length) {}

vxDoubleVectorWrapper::~vxDoubleVectorWrapper() = default;

void vxDoubleVectorWrapper::setElement(std::uint64_t index, double value) {
    vxArray* a = array();
    // Assigned through a base-class reference, the wrapper may hold an array of another class,
    // whose data is no block of doubles (or, sparse, is shorter than its element count).
    if (a != nullptr && (vxGetClassID(a) != vxDoubleClass || vxIsSparse(a))) {
        pxsvDiagnosticImpl* d = pxsvCreateDiagnosticFromMessageID(korva::vx::InvalidArgument(
            "vxDoubleVectorWrapper::setElement", "the wrapper holds no full double array"));
        pxsvThrowIExceptionFromDiagnostic(d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic(),
                                          nullptr);
    }
    if (a == nullptr || index >= a->get_number_of_elements()) {
        throw std::out_of_range("vxDoubleVectorWrapper::setElement: index past the vector");
    }
    if (vxIsDataShared(a) && vxUnshareArray(a, 0) != 0) {
        MemoryLimitExceededException::throwException();
    }
    vxGetPr(a)[index] = value;
}

// ---- vxStructWrapper

vxStructWrapper::vxStructWrapper(std::vector<std::uint64_t> const& dims, int fieldCount,
                                 char const* const* fieldNames)
    : vxArrayWrapper(vxCreateStructArray(dims.size(), dims.data(), fieldCount, fieldNames)) {}

vxStructWrapper::vxStructWrapper(vxArray* a) noexcept : vxArrayWrapper(a) {}

vxStructWrapper::~vxStructWrapper() = default;

void vxStructWrapper::setField(int index, int fieldNumber, vxArrayWrapper const* value) {
    std::size_t const element = static_cast<std::size_t>(static_cast<std::int64_t>(index));
    putInto(sharedCopy(held(value)),
            [&](vxArray* copy) { vxSetFieldByNumber(array(), element, fieldNumber, copy); });
}

void vxStructWrapper::setField(int index, char const* fieldName, vxArrayWrapper const* value) {
    std::size_t const element = static_cast<std::size_t>(static_cast<std::int64_t>(index));
    putInto(sharedCopy(held(value)),
            [&](vxArray* copy) { vxSetField(array(), element, fieldName, copy); });
}

// ---- vxStructWithTimeWrapper

vxStructWithTimeWrapper::vxStructWithTimeWrapper(vxArray* a) noexcept
    : vxArrayWrapper(a, KeepScope{}) {}

vxStructWithTimeWrapper::~vxStructWithTimeWrapper() = default;

// ---- vxKCOSWrapper

vxKCOSWrapper::vxKCOSWrapper(char const* className) {
    callAndHold(className, {});
}

vxKCOSWrapper::~vxKCOSWrapper() = default;

void vxKCOSWrapper::callAndHold(char const* functionName,
                                std::vector<vxArray const*> const& inputs) {
    // Korva outputs have scope 0 already; the move destroys the array held before.
    static_cast<vxArrayWrapper&>(*this) = vxArrayWrapper(callKorva(functionName, inputs).release());
}

void vxKCOSWrapper::create(char const* functionName, unsigned int inputCount,
                           vxArrayWrapper const* const* inputs) {
    std::vector<vxArray const*> list;
    list.reserve(inputCount);
    for (unsigned int i = 0; i < inputCount; ++i) {
        list.push_back(held(inputs[i]));
    }
    callAndHold(functionName, list);
}

void vxKCOSWrapper::create(vxArrayWrapper const* other) {
    static_cast<vxArrayWrapper&>(*this) = vxArrayWrapper(sharedCopy(held(other)).release());
}

void vxKCOSWrapper::evalMemberFunction(char const* functionName, unsigned int argCount,
                                       vxArrayWrapper const* args) {
    std::vector<vxArray const*> list;
    list.reserve(std::size_t{argCount} + 1);
    list.push_back(getVxArray());
    for (unsigned int i = 0; i < argCount; ++i) {
        list.push_back(args[i].getVxArray());
    }
    callAndHold(functionName, list);
}

namespace {

// Sets property name of element 0 of object to value (the object copies what it keeps), or
// hands value to the setter member function when one is named.
void setProperty(vxKCOSWrapper& object, vxArray* a, char const* name, vxArrayWrapper const& value,
                 char const* setter) {
    if (setter != nullptr) {
        object.evalMemberFunction(setter, 1, &value);
    } else {
        vxSetPropertyShared(a, 0, name, value.getVxArray());
    }
}

std::size_t checkedCount(int count, void const* items, char const* fn) {
    if (count < 0 || (count > 0 && items == nullptr)) {
        throw std::invalid_argument(std::string(fn) + ": a negative count or no items");
    }
    return static_cast<std::size_t>(count);
}

} // namespace

void vxKCOSWrapper::setPropertyArray(char const* name, vxArrayWrapper const* value,
                                     char const* setter) {
    vxArrayWrapper const copy(sharedCopy(held(value)).release());
    setProperty(*this, array(), name, copy, setter);
}

void vxKCOSWrapper::setPropertyString(char const* name, char const* text, char const* setter) {
    vxArrayWrapper const value(vxCreateString(text));
    setProperty(*this, array(), name, value, setter);
}

void vxKCOSWrapper::setPropertyString(char const* name, std::wstring const& text,
                                      char const* setter) {
    vxArrayWrapper const value(matrix::to_korva(matrix::create(text)));
    setProperty(*this, array(), name, value, setter);
}

void vxKCOSWrapper::setPropertyDouble(char const* name, double const& value) {
    vxArrayWrapper const v(vxCreateDoubleScalar(value));
    vxSetPropertyShared(array(), 0, name, v.getVxArray());
}

void vxKCOSWrapper::setPropertyBoolean(char const* name, bool const& value) {
    vxArrayWrapper const v(vxCreateLogicalScalar(value));
    vxSetPropertyShared(array(), 0, name, v.getVxArray());
}

void vxKCOSWrapper::setPropertyArrayOfDoubles(char const* name, double const* values, int count) {
    std::size_t const n = checkedCount(count, values, "setPropertyArrayOfDoubles");
    vxArrayWrapper const v(vxCreateDoubleMatrix(1, n, vxReal));
    double* data = vxGetPr(const_cast<vxArray*>(v.getVxArray())); // ours alone, just made
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = values[i];
    }
    vxSetPropertyShared(array(), 0, name, v.getVxArray());
}

void vxKCOSWrapper::setPropertyCellArrayOfStrings(char const* name, char const* const* texts,
                                                  int count) {
    std::size_t const n = checkedCount(count, texts, "setPropertyCellArrayOfStrings");
    std::uint64_t const dims[1] = {n};
    vxCellArrayWrapper cell(1, dims);
    for (std::size_t i = 0; i < n; ++i) {
        cell.setCell(i, texts[i]);
    }
    vxSetPropertyShared(array(), 0, name, cell.getVxArray());
}

// ---- vxKCOSVectorWrapper

vxKCOSVectorWrapper::vxKCOSVectorWrapper(std::uint64_t length, char const* className)
    : vxArrayWrapper(
          omCreateKCOSMatrix(1, static_cast<std::size_t>(length), kcos::COSNameID(className))),
      length_(length) {}

vxKCOSVectorWrapper::~vxKCOSVectorWrapper() = default;

void vxKCOSVectorWrapper::setElement(std::uint64_t index, vxKCOSWrapper const& object) {
    omSetArrayElement(array(), static_cast<std::size_t>(index), firstElement(object));
}

// ---- vxKCOSArrayWrapper

namespace {

std::vector<std::uint64_t> stridesOf(std::vector<std::uint64_t> const& dims) {
    std::vector<std::uint64_t> strides(dims.size());
    std::uint64_t m = 1;
    for (std::size_t k = 0; k < dims.size(); ++k) {
        strides[k] = m;
        m *= dims[k];
    }
    return strides;
}

} // namespace

vxKCOSArrayWrapper::vxKCOSArrayWrapper(std::vector<std::uint64_t> const& dims,
                                       char const* className)
    : vxArrayWrapper(omCreateKCOSArray(dims.size(), dims.data(), kcos::COSNameID(className))),
      dims_(dims), strides_(stridesOf(dims)) {}

vxKCOSArrayWrapper& vxKCOSArrayWrapper::operator=(vxKCOSArrayWrapper const& other) {
    std::vector<std::uint64_t> dims = other.dims_;
    std::vector<std::uint64_t> strides = other.strides_;
    vxArrayWrapper::operator=(other);
    dims_.swap(dims);
    strides_.swap(strides);
    return *this;
}

vxKCOSArrayWrapper::~vxKCOSArrayWrapper() = default;

void vxKCOSArrayWrapper::setElement(std::vector<std::uint64_t> const& subscripts,
                                    vxKCOSWrapper const& object) {
    if (subscripts.size() < dims_.size()) {
        throw std::out_of_range("vxKCOSArrayWrapper::setElement: fewer subscripts than extents");
    }
    std::uint64_t linear = 0;
    for (std::size_t k = 0; k < dims_.size(); ++k) {
        if (subscripts[k] >= dims_[k]) {
            throw std::out_of_range("vxKCOSArrayWrapper::setElement: a subscript past its extent");
        }
        linear += subscripts[k] * strides_[k];
    }
    omSetArrayElement(array(), static_cast<std::size_t>(linear), firstElement(object));
}

} // namespace pxu
