/// Array helpers: guarded ("Safe") host array creation, unsharing, conversions and host calls.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "vx/vx_array.hpp"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>

struct pxsvDiagnosticImpl;
struct inWorkSpace_tag;
struct NStrings;

// The guarded creators below each call one host operation. A standard exception it throws
// (exhausted memory, std::bad_alloc) is swallowed and the result is null, leaving nothing
// behind; the caller reports out-of-memory itself. Other exceptions (host errors for invalid
// arguments, such as a bad field name) pass through. A non-null result has variable scope 0
// and belongs to the caller, who destroys it (vxDestroyArray) or hands it on. A negative row,
// column, dimension or capacity count is refused with a null result (the host would read it as
// a huge unsigned extent).

namespace pxu {

class PXU_EXPORT VxArrayUtil {
public:
    VxArrayUtil() = delete;

    /// Shared-data copies that never go on a host call's list of local arrays.
    static vxArray* SafeCopyMatrix(vxArray* a);
    static vxArray* vxSafeCopyMatrix(vxArray const* a);
    /// A shared-data copy.
    static vxArray* SafeCreateSharedCopy(vxArray const* a);
    /// A full copy, independent of a at every level.
    static vxArray* SafeDuplicateArray(vxArray const* a);
    static vxArray* SafeCreateCellArray(int rows, int columns);
    static vxArray* SafeCreateDoubleMatrix(int rows, int columns, vxComplexity complexity);
    static vxArray* SafeCreateScalarDouble(double value);
    /// A character array of UTF-8 text (null or empty text: 0-by-0).
    static vxArray* SafeCreateString(char const* text);
    /// Structure arrays with fieldCount fields named fieldNames[0..fieldCount-1].
    static vxArray* SafeCreateStructMatrix(int rows, int columns, int fieldCount,
                                           char const* const* fieldNames);
    static vxArray* SafeCreateStructMatrix(std::uint64_t rows, std::uint64_t columns,
                                           int fieldCount, char const* const* fieldNames);

    /// Unshares a in place at every level (vxUnshareArray, level 0). Null on success (a then
    /// has scope 0); otherwise a new out-of-memory diagnostic the caller owns, and a keeps its
    /// value and its owner. Never throws.
    static pxsvDiagnosticImpl* SafeUnshareArray(vxArray* a);
    /// Takes over the reference in a (a becomes null) and returns one to an array with the same
    /// value whose data is shared with nothing (a itself when its reference was the only one),
    /// with scope 0. Null gives null. Exhausted memory throws std::bad_alloc; the taken
    /// reference is then released.
    static boost::intrusive_ptr<vxArray_tag const>
    SafeUnshare(boost::intrusive_ptr<vxArray_tag const>& a);

    /// Hands the data of *array (count elements of elementSize bytes in each data part) to the
    /// caller as one host block in *result and consumes the array: on success *array is
    /// destroyed and set to null and null is returned; the caller frees *result with utFree
    /// (null for an array without elements). Real data is taken over as it is (unshared first
    /// when shared); complex data is copied interleaved: real 0, imaginary 0, real 1, ... On
    /// failure *result is null and *array is left as it was: exhausted memory gives a new
    /// out-of-memory diagnostic; an array that is null, sparse, not numeric, logical or
    /// character, or holds fewer than count x elementSize bytes per part (also negative
    /// counts) gives korva:vx:InvalidArgument. Never throws.
    static pxsvDiagnosticImpl* ConvertVxArrayToVoidPtr(vxArray** array, void** result,
                                                       int elementSize, int count);

    /// Splits text at any byte of delimiters into a new list (runs of delimiters give no empty
    /// texts). The caller frees the list with free_NStrings. Exhausted memory gives null.
    static NStrings* SafeDelimitedStringToNStringsUtil(char const* text, char const* delimiters);
    /// The list's strings joined with delimiter between them (none after the last): a new host
    /// block the caller frees with utFree; the empty list (or null) gives the empty text. Null
    /// strings count as empty, a null delimiter as "". Exhausted memory gives null.
    static char* SafeNStringsToDelimitedStringUtil(NStrings const* list, char const* delimiter);
};

/// Frees the first count strings of *array (null entries skipped) with the C runtime's free,
/// setting each entry to null, then the array itself, and sets *array to null. A count below 1
/// frees only the array. A null *array is only set to null; a null array does nothing.
PXU_EXPORT void utFreeArrayOfStrings(char*** array, int count);

} // namespace pxu

/// Guarded creators (see above).
PXU_EXPORT vxArray* vxSafeCreateCellMatrix(int rows, int columns);
PXU_EXPORT vxArray* vxSafeCreateEmptyCopy(vxArray const* a);
PXU_EXPORT vxArray* vxSafeCreateLogicalMatrix(int rows, int columns);
PXU_EXPORT vxArray* vxSafeCreateLogicalScalar(bool value);
/// complexFlag non-zero: complex data.
PXU_EXPORT vxArray* vxSafeCreateNumericMatrix(int rows, int columns, vxClassID classId,
                                              int complexFlag);
/// ndim extents at dims (dims may be null when ndim is 0).
PXU_EXPORT vxArray* vxSafeCreateNumericArray(int ndim, int const* dims, vxClassID classId,
                                             int complexFlag);
PXU_EXPORT vxArray* vxSafeCreateSparse(int rows, int columns, int nzmax, vxComplexity complexity);

/// A rows-by-columns double matrix of zeros, complex when complexFlag is non-zero, with scope 0.
/// Unlike the guarded creators nothing is caught: exhausted memory throws std::bad_alloc.
/// Negative extents give null.
PXU_EXPORT vxArray* vxSafeCreate2DMatrix(int rows, int columns, int complexFlag);
/// Makes a's own storage unshared in place and returns a; exhausted memory gives null and a is
/// unchanged (still the caller's). The scope is not changed.
PXU_EXPORT vxArray* vxSafeUnshareShallow(vxArray* a);

/// Assigns a shared-data copy of a to the variable name of the current workspace (the caller
/// keeps a). Null on success, else the host's error as a diagnostic the caller owns.
PXU_EXPORT pxsvDiagnosticImpl* inSafeAssignInCurrentWS(vxArray* a, char const* name);
/// The expanded file name written into buffer (kIoMaxFileName bytes), or null when the
/// expansion fails (buffer then unchanged).
PXU_EXPORT char const* ioSafeExpandFileName(char const* name, char* buffer);
/// Calls the function that inputs[0] names with the other inputs, requiring every output:
/// null on success (outputs[0..outputCount-1] then hold new arrays the caller owns), else a
/// diagnostic the caller owns. Never throws.
PXU_EXPORT pxsvDiagnosticImpl* vxSafeCallInFeval(int outputCount, vxArray** outputs, int inputCount,
                                                 vxArray const* const* inputs);
/// printf through the host's print function, then flushes the command window output; returns
/// the count printed. Output that cannot be made is never dropped: the exceptions of the print
/// (its sink's) and of the flush pass through, a text that finds no memory throws
/// fl::except::bad_alloc and a format that fails std::runtime_error (nothing printed then).
PXU_EXPORT int pxPrintf(char const* format, ...) __attribute__((format(printf, 1, 2)));
