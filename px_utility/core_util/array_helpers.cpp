// Array helpers: guarded ("Safe") host array creation, unsharing, conversions and host calls.
#include "px_utility/core_util/array_helpers.hpp"

#include "fl/except.hpp"
#include "gui/gui_strings.hpp"
#include "in/in_workspace.hpp"
#include "pxsv/diagnostic.hpp"
#include "pxsv/korva_call.hpp"
#include "pxsv/message_id.hpp"
#include "sv/io.hpp"
#include "ut/ut_alloc.hpp"
#include "ut/ut_print.hpp"
#include "vx/vx_scope.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// Runs one host creation: a standard exception becomes null, a result gets scope 0.
template <class Create> vxArray* guarded(Create&& create) {
    try {
        vxArray* a = create();
        vxSetArrayScope(a, vxScopeKept);
        return a;
    } catch (std::exception const&) {
        return nullptr;
    }
}

bool negative(int a, int b = 0, int c = 0) noexcept {
    return a < 0 || b < 0 || c < 0;
}

std::size_t extent(int value) noexcept {
    return static_cast<std::size_t>(value); // callers have refused negative values
}

vxComplexity complexityOf(int complexFlag) noexcept {
    return complexFlag != 0 ? vxComplex : vxReal;
}

// Classes whose data is a plain block of elements (numeric, logical, character).
bool holdsPlainData(vxArray const* a) noexcept {
    vxClassID const c = vxGetClassID(a);
    bool const plain =
        c == vxLogicalClass || c == vxCharClass || (c >= vxDoubleClass && c <= vxUint64Class);
    return plain && !vxIsSparse(a);
}

pxsvDiagnosticImpl* invalidConversion(char const* reason) {
    pxsvDiagnosticImpl* d = pxsvCreateDiagnosticFromMessageID(
        korva::vx::InvalidArgument("ConvertVxArrayToVoidPtr", reason));
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

} // namespace

namespace pxu {

// ---- guarded creators

vxArray* VxArrayUtil::SafeCopyMatrix(vxArray* a) {
    return guarded([a] { return vxCreateSharedCopyNotOnArrayList(a); });
}

vxArray* VxArrayUtil::vxSafeCopyMatrix(vxArray const* a) {
    return guarded([a] { return vxCreateSharedCopyNotOnArrayList(a); });
}

vxArray* VxArrayUtil::SafeCreateSharedCopy(vxArray const* a) {
    return guarded([a] { return vxCreateSharedDataCopy(a); });
}

vxArray* VxArrayUtil::SafeDuplicateArray(vxArray const* a) {
    return guarded([a] { return vxDuplicateArray(a); });
}

vxArray* VxArrayUtil::SafeCreateCellArray(int rows, int columns) {
    return vxSafeCreateCellMatrix(rows, columns);
}

vxArray* VxArrayUtil::SafeCreateDoubleMatrix(int rows, int columns, vxComplexity complexity) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    return guarded([&] { return vxCreateDoubleMatrix(extent(rows), extent(columns), complexity); });
}

vxArray* VxArrayUtil::SafeCreateScalarDouble(double value) {
    return guarded([value] { return vxCreateDoubleScalar(value); });
}

vxArray* VxArrayUtil::SafeCreateString(char const* text) {
    return guarded([text] { return vxCreateString(text); });
}

vxArray* VxArrayUtil::SafeCreateStructMatrix(int rows, int columns, int fieldCount,
                                             char const* const* fieldNames) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    return SafeCreateStructMatrix(static_cast<std::uint64_t>(rows),
                                  static_cast<std::uint64_t>(columns), fieldCount, fieldNames);
}

vxArray* VxArrayUtil::SafeCreateStructMatrix(std::uint64_t rows, std::uint64_t columns,
                                             int fieldCount, char const* const* fieldNames) {
    return guarded([&] {
        return vxCreateStructMatrix(static_cast<std::size_t>(rows),
                                    static_cast<std::size_t>(columns), fieldCount, fieldNames);
    });
}

// ---- unsharing

pxsvDiagnosticImpl* VxArrayUtil::SafeUnshareArray(vxArray* a) {
    try {
        if (vxUnshareArray(a, 0) == 0) {
            vxSetArrayScope(a, vxScopeKept);
            return nullptr;
        }
    } catch (std::exception const&) {
    }
    return pxsvCreateOutOfMemoryDiagnostic();
}

boost::intrusive_ptr<vxArray_tag const>
VxArrayUtil::SafeUnshare(boost::intrusive_ptr<vxArray_tag const>& a) {
    vxArray* unshared = vxUnshareEx(a.detach()); // takes the reference over
    vxSetArrayScope(unshared, vxScopeKept);
    return boost::intrusive_ptr<vxArray_tag const>(unshared, false);
}

// ---- conversions

pxsvDiagnosticImpl* VxArrayUtil::ConvertVxArrayToVoidPtr(vxArray** array, void** result,
                                                         int elementSize, int count) {
    if (result != nullptr) {
        *result = nullptr;
    }
    if (array == nullptr || *array == nullptr || result == nullptr) {
        return invalidConversion("no array or no result place");
    }
    vxArray* const a = *array;
    if (!holdsPlainData(a)) {
        return invalidConversion("the array holds no full numeric, logical or character data");
    }
    if (vxGetArrayKind(a) == vxKindElement) {
        return invalidConversion("the array is held by a container");
    }
    if (negative(elementSize, count)) {
        return invalidConversion("negative element size or count");
    }
    // Both counts are below 2^31, so the products fit.
    std::size_t const wanted = extent(count) * extent(elementSize);
    std::size_t const held = a->get_number_of_elements() * vxGetElementSize(a);
    if (wanted > held) {
        return invalidConversion("the array holds fewer elements than asked for");
    }
    auto const* real = static_cast<unsigned char const*>(vxGetData(static_cast<vxArray const*>(a)));
    std::size_t const size = extent(elementSize);
    if (vxIsComplex(a)) {
        auto* out = static_cast<unsigned char*>(vxCallocEx(2 * extent(count), size));
        if (out == nullptr) {
            return pxsvCreateOutOfMemoryDiagnostic();
        }
        auto const* imag =
            static_cast<unsigned char const*>(vxGetImagData(static_cast<vxArray const*>(a)));
        for (std::size_t i = 0; i < extent(count); ++i) {
            std::memcpy(out + 2 * i * size, real + i * size, size);
            std::memcpy(out + (2 * i + 1) * size, imag + i * size, size);
        }
        *result = out;
    } else if (vxGetReferenceCount(a) > 1) {
        // Other holders keep using this very record: its data stays, the caller gets a copy.
        void* out = vxCallocEx(extent(count), size);
        if (out == nullptr) {
            return pxsvCreateOutOfMemoryDiagnostic();
        }
        if (wanted != 0) {
            std::memcpy(out, real, wanted);
        }
        *result = out;
    } else {
        if (vxIsDataShared(a)) {
            if (pxsvDiagnosticImpl* d = SafeUnshareArray(a)) {
                return d;
            }
        }
        void* data = vxGetData(a);
        try {
            vxSetData(a, nullptr); // the array lets go of its data: destroying it keeps it
        } catch (std::exception const&) {
            return pxsvCreateOutOfMemoryDiagnostic();
        }
        *result = data;
    }
    vxDestroyArray(a);
    *array = nullptr;
    return nullptr;
}

NStrings* VxArrayUtil::SafeDelimitedStringToNStringsUtil(char const* text, char const* delimiters) {
    try {
        return delimited_string_to_NStrings(text, delimiters, nullptr);
    } catch (std::exception const&) {
        return nullptr;
    }
}

char* VxArrayUtil::SafeNStringsToDelimitedStringUtil(NStrings const* list, char const* delimiter) {
    std::size_t const n = (list == nullptr || list->count <= 0 || list->strings == nullptr)
                              ? 0
                              : static_cast<std::size_t>(list->count);
    std::size_t const k = utStrlen(delimiter);
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    std::size_t size = 1;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t const piece = utStrlen(list->strings[i]);
        if (piece > kMax - size || k > kMax - size - piece) {
            return nullptr; // no such block could be had
        }
        size += piece + k;
    }
    auto* out = static_cast<char*>(utMalloc(size));
    if (out == nullptr) {
        return nullptr;
    }
    char* end = out;
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t const piece = utStrlen(list->strings[i]);
        if (piece != 0) {
            std::memcpy(end, list->strings[i], piece);
        }
        end += piece;
        if (k != 0 && i + 1 < n) { // no delimiter after the last string
            std::memcpy(end, delimiter, k);
            end += k;
        }
    }
    *end = '\0';
    return out;
}

void utFreeArrayOfStrings(char*** array, int count) {
    if (array == nullptr) {
        return;
    }
    char** strings = *array;
    if (strings != nullptr) {
        for (int i = 0; i < count; ++i) {
            std::free(strings[i]); // null entries are ignored by free
            strings[i] = nullptr;
        }
        std::free(strings);
    }
    *array = nullptr;
}

} // namespace pxu

// ---- guarded creators outside the class

vxArray* vxSafeCreateCellMatrix(int rows, int columns) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    return guarded([&] { return vxCreateCellMatrix(extent(rows), extent(columns)); });
}

vxArray* vxSafeCreateEmptyCopy(vxArray const* a) {
    return guarded([a] { return vxCreateEmptyCopy(a); });
}

vxArray* vxSafeCreateLogicalMatrix(int rows, int columns) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    return guarded([&] { return vxCreateLogicalMatrix(extent(rows), extent(columns)); });
}

vxArray* vxSafeCreateLogicalScalar(bool value) {
    return guarded([value] { return vxCreateLogicalScalar(value); });
}

vxArray* vxSafeCreateNumericMatrix(int rows, int columns, vxClassID classId, int complexFlag) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    return guarded([&] {
        return vxCreateNumericMatrix(extent(rows), extent(columns), classId,
                                     complexityOf(complexFlag));
    });
}

vxArray* vxSafeCreateNumericArray(int ndim, int const* dims, vxClassID classId, int complexFlag) {
    if (ndim < 0 || (ndim > 0 && dims == nullptr)) {
        return nullptr;
    }
    for (int i = 0; i < ndim; ++i) {
        if (dims[i] < 0) {
            return nullptr;
        }
    }
    return guarded([&] {
        std::vector<std::size_t> const extents(dims, dims + ndim); // the host takes size_t extents
        return vxCreateNumericArray(extents.size(), extents.data(), classId,
                                    complexityOf(complexFlag));
    });
}

vxArray* vxSafeCreateSparse(int rows, int columns, int nzmax, vxComplexity complexity) {
    if (negative(rows, columns, nzmax)) {
        return nullptr;
    }
    return guarded(
        [&] { return vxCreateSparse(extent(rows), extent(columns), extent(nzmax), complexity); });
}

vxArray* vxSafeCreate2DMatrix(int rows, int columns, int complexFlag) {
    if (negative(rows, columns)) {
        return nullptr;
    }
    vxArray* a = vxFastZeros(complexFlag, extent(rows), extent(columns));
    vxSetArrayScope(a, vxScopeKept);
    return a;
}

vxArray* vxSafeUnshareShallow(vxArray* a) {
    try {
        return vxUnshareShallowEx(a);
    } catch (std::exception const&) {
        return nullptr;
    }
}

// ---- host calls

pxsvDiagnosticImpl* inSafeAssignInCurrentWS(vxArray* a, char const* name) {
    pxsvDiagnosticImpl* d = nullptr;
    try {
        inAssignInWS(a, name, inCurrentWS);
        return nullptr;
    } catch (fl::except::IException const& e) {
        d = pxsvCreateDiagnosticFromIException(e, true);
    } catch (std::bad_alloc const&) {
    }
    return d != nullptr ? d : pxsvCreateOutOfMemoryDiagnostic();
}

char const* ioSafeExpandFileName(char const* name, char* buffer) {
    try {
        return ioExpandFileName(name, buffer);
    } catch (std::exception const&) {
        return nullptr;
    }
}

pxsvDiagnosticImpl* vxSafeCallInFeval(int outputCount, vxArray** outputs, int inputCount,
                                      vxArray const* const* inputs) {
    return pxsvInFullFevalFcn_NoThrow(outputCount, outputs, inputCount, inputs, true);
}

int pxPrintf(char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    // Kept to tell, after a failed print, a format that fails from a text that found no memory.
    std::va_list measure;
    va_copy(measure, args);
    int count = 0;
    int length = 0;
    try {
        count = utVprintf(format, args);
        if (count < 0) {
            length = std::vsnprintf(nullptr, 0, format, measure);
        }
    } catch (...) {
        va_end(measure);
        va_end(args);
        throw;
    }
    va_end(measure);
    va_end(args);
    if (count < 0) {
        if (length >= 0) {
            throw fl::except::bad_alloc();
        }
        throw std::runtime_error("pxPrintf: the text cannot be formatted");
    }
    ioFlush();
    return count;
}
