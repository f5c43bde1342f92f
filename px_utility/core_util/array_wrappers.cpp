// Array wrappers: owning value-semantic wrappers of host arrays, cells, vectors and structures.
#include "px_utility/core_util/array_wrappers.hpp"

#include "px_utility/core_util/errors.hpp"

#include "in/in_workspace.hpp"
#include "pxsv/conversion.hpp"
#include "pxsv/diagnostic.hpp"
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

} // namespace pxu
