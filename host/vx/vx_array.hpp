/// vx arrays: the host's N-dimensional array engine (classes, sharing, copies, element access).
/// @file
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

// How the engine works
// --------------------
// An array is a record (vxArray_tag, handle vxArray*) and a data block. The record holds the
// class, the complexity and sparsity flags, the sizes, the variable scope, the kind word and
// the count of references to the record. The data block holds the stored values: real and
// imaginary data (held apart, never interleaved), the row indices and column starts of a
// sparse array, the element slots of cell, structure and object arrays, field names, the
// class name of an object, the function name of a function handle, the payload of an opaque
// array. Every byte of records, sizes and data comes from the host allocator (utMalloc and
// friends), so the allocator's fault injection reaches all of it.
//
// Classes (vxClassID, the host's numbering):
//   0 unknown, 1 cell, 2 structure, 3 logical, 4 character, 5 void, 6 double, 7 single,
//   8 int8, 9 uint8, 10 int16, 11 uint16, 12 int32, 13 uint32, 14 int64, 15 uint64,
//   16 function handle, 17 opaque, 18 object (a structure-like class object).
// Storage per class (vxGetData gives the real part, vxGetImagData the imaginary part):
//   numeric     element size of the C type (double 8, single 4, intN N/8); complex arrays of
//               the numeric classes 6..15 have an imaginary block of the same size;
//   logical     one byte per element, 0 or 1 (vxLogical);
//   character   UTF-16 code units, two bytes each (vxChar); text is held in column order;
//   cell        one vxArray* slot per element, null for an empty slot;
//   structure   element count x field count vxArray* slots, element by element, fields in
//               field order within an element (slot = index * fieldCount + field);
//   object      like a structure (properties are the fields) plus a class name;
//   function handle, opaque, void: no element data (element size 0).
// Sparse arrays (double or logical, two dimensions) are compressed-column: nzmax stored
// values, nzmax row indices (vxIndex, 8 bytes each) and columns + 1 column starts; column j's
// values sit at [jc[j], jc[j+1]) with ascending row indices; jc[columns] is the stored count.
// A zero-element array has null data pointers.
//
// Sizes: every array has at least two dimensions. Trailing singleton dimensions beyond the
// second are dropped; one given extent n means n-by-1, no extent means 0-by-0.
//
// Sharing: a shared-data copy (vxCreateSharedDataCopy) is a new record over the same data
// block; the block counts the records that share it. Writes through data pointers are seen by
// every sharer, so unshare first (vxUnshareArray and friends) before writing in place. The
// element-setting calls (vxSetCell, vxSetField..., vxAddField, vxSetData, vxSetPropertyShared)
// unshare the written array's own storage first (copy on write), so other sharers keep their
// values. Unsharing never changes values, only who owns the storage. Elements reached through
// a shared container (vxGetCell, vxGetField) are shared too: unshare the container at every
// level (vxUnshareArray level 0) before changing such an element in place.
//
// References: a record starts with one reference, its owner's. intrusive_ptr_add_ref adds one
// (boost::intrusive_ptr<vxArray_tag> and <vxArray_tag const> work); vxDestroyArray and
// intrusive_ptr_release drop one; the record, and with its last sharer the data block, is
// freed when the last reference goes. A container (cell, structure, object) holds one
// reference to each element it holds.
//
// Threads: records and blocks are not locked; an array and the arrays sharing its data are
// used from one thread at a time. The live counters and the error mode are process-wide.
//
// Kind word: 32 bits at byte offset 12 of the record, read by code that decides whether an
// array handed to it is its own to change (vxArrayKind below). Scopes: vx_scope.hpp.

/// The record of one host array. Read and change it only through the functions below; the
/// layout is fixed only for the kind word at byte offset 12 (vxKindWordOffset).
struct vxArray_tag;
/// Engine-private parts of a record (defined by the engine).
struct vxDataBlock;
struct vxHostCallFrame;
/// The host's array type: vxArray* is the array handle.
typedef vxArray_tag vxArray;

/// Class identifiers as the host numbers them.
enum vxClassID : int {
    vxUnknownClass = 0,
    vxCellClass = 1,
    vxStructClass = 2,
    vxLogicalClass = 3,
    vxCharClass = 4,
    vxVoidClass = 5,
    vxDoubleClass = 6,
    vxSingleClass = 7,
    vxInt8Class = 8,
    vxUint8Class = 9,
    vxInt16Class = 10,
    vxUint16Class = 11,
    vxInt32Class = 12,
    vxUint32Class = 13,
    vxInt64Class = 14,
    vxUint64Class = 15,
    vxFunctionClass = 16,
    vxOpaqueClass = 17,
    vxObjectClass = 18,
};

/// Complexity of numeric data. Any value other than vxReal counts as complex.
enum vxComplexity : int { vxReal = 0, vxComplex = 1 };

/// The kind word (byte offset 12). Every array made by the create and copy families is
/// vxKindTemporary: a record its receiver owns alone and may therefore unshare in place (its
/// data may still be shared with other records). An array put into a cell, structure or
/// object slot becomes vxKindElement (the container owns it). A component that keeps arrays on
/// behalf of others (the workspaces keep their variables) marks them vxKindVariable while it
/// holds them. Code given an array that is not vxKindTemporary makes its own copy instead of
/// changing the array.
enum vxArrayKind : std::uint32_t {
    vxKindElement = 1,
    vxKindVariable = 2,
    vxKindTemporary = 4,
};
inline constexpr std::size_t vxKindWordOffset = 12;

/// Element types of the storage described above.
using vxChar = std::uint16_t;
using vxLogical = bool;
using vxIndex = std::size_t;

// ---- Create. Each returns a new array (kind vxKindTemporary, one reference, the caller's).
// Inside a host call (vx::HostCallScope) the new array has local scope and is destroyed when
// the call ends unless it is handed over first (vxSetArrayScope with 0, or put into a
// container). Numeric, logical and character data, and all slots, start zeroed / empty.
// Memory exhausted or a size that overflows: throws std::bad_alloc and leaves nothing behind.
// Invalid arguments (a class the function does not make, a bad field name...): throws the
// host error (pxsv::DiagnosticException, identifier "korva:vx:InvalidArgument").

vxArray* vxCreateDoubleScalar(double value);
vxArray* vxCreateDoubleMatrix(std::size_t m, std::size_t n, vxComplexity complexity);
/// classId: logical, character, void or one of the ten numeric classes; complex data only for
/// the numeric classes.
vxArray* vxCreateNumericMatrix(std::size_t m, std::size_t n, vxClassID classId,
                               vxComplexity complexity);
/// ndim extents at dims (dims may be null when ndim is 0).
vxArray* vxCreateNumericArray(std::size_t ndim, std::size_t const* dims, vxClassID classId,
                              vxComplexity complexity);
vxArray* vxCreateLogicalScalar(bool value);
vxArray* vxCreateLogicalMatrix(std::size_t m, std::size_t n);
/// A 1-by-n character array of the UTF-16 form of zero-terminated UTF-8 text (n units; a byte
/// that starts no well-formed sequence becomes the character of that value). Empty or null
/// text gives a 0-by-0 character array.
vxArray* vxCreateString(char const* text);
/// The same from zero-terminated UTF-16 text (one unit per wchar_t; a wchar_t above U+FFFF is
/// stored as its surrogate pair, one that is no code point as U+FFFD).
vxArray* vxCreateString_UTF16(wchar_t const* text);
/// Structure arrays with nfields fields named names[0..nfields-1]. A field name is 1 to 63
/// characters, an ASCII letter then letters, digits or '_'; names are distinct
/// (case-sensitive). Otherwise, or for a negative nfields, the host error is thrown.
vxArray* vxCreateStructMatrix(std::size_t m, std::size_t n, int nfields, char const* const* names);
vxArray* vxCreateStructArray(std::size_t ndim, std::size_t const* dims, int nfields,
                             char const* const* names);
vxArray* vxCreateCellMatrix(std::size_t m, std::size_t n);
vxArray* vxCreateCellArray(std::size_t ndim, std::size_t const* dims);
/// Sparse double m-by-n with room for nzmax stored values (0 is taken as 1); no value stored.
vxArray* vxCreateSparse(std::size_t m, std::size_t n, std::size_t nzmax, vxComplexity complexity);
vxArray* vxCreateSparseLogicalMatrix(std::size_t m, std::size_t n, std::size_t nzmax);
/// A 0-by-0 array like a: same class, complexity and sparsity, the same field names (structure,
/// object) and class name (object); an opaque array keeps its payload, a function handle its
/// function. Null a gives null.
vxArray* vxCreateEmptyCopy(vxArray const* a);
/// An m-by-n double matrix of zeros; complexFlag non-zero makes it complex.
vxArray* vxFastZeros(int complexFlag, std::size_t m, std::size_t n);

// ---- Copies. Each result is a new record the caller owns (kind vxKindTemporary).

/// A new record sharing a's data block; it has local scope inside a host call like a created
/// array. Null when a is null or memory is exhausted (never throws).
vxArray* vxCreateSharedDataCopy(vxArray const* a);
/// As vxCreateSharedDataCopy, but never put on the host call's local list: scope 0 always.
vxArray* vxCreateSharedCopyNotOnArrayList(vxArray const* a);
/// A copy independent of a at every level (nested cells, structures and objects copied too;
/// an opaque payload is a reference object and stays shared). Null a gives null. Memory
/// exhausted: throws std::bad_alloc, nothing left behind.
vxArray* vxCreateDeepCopy(vxArray const* a);
/// The same full copy as vxCreateDeepCopy.
vxArray* vxDuplicateArray(vxArray const* a);
/// Takes over one reference to a (null gives null) and returns one reference to an
/// array with the same value whose storage is shared with nothing, at any level: a itself,
/// unshared in place, when that reference was its only one, else a deep copy (a's reference
/// is then released). On std::bad_alloc the taken reference is released as well.
vxArray* vxUnshareEx(vxArray const* a);
/// Makes a's own storage unshared in place (the elements of a container may stay shared with
/// other arrays) and returns a. Memory exhausted: throws std::bad_alloc, a unchanged.
vxArray* vxUnshareShallowEx(vxArray* a);
/// Unshares a in place: level 0 at every level, any other level only a's own storage. Returns 0
/// on success, 1 when memory is exhausted (a keeps its value; nothing leaks). Never throws.
int vxUnshareArray(vxArray* a, int level);
/// Whether a's data block is shared with another record.
bool vxIsDataShared(vxArray const* a);

// ---- Destroy. Drops the caller's reference; the array is freed when it was the last (its
// elements are released with it). Null is ignored. Never destroy an array a container holds
// (vxGetCell, vxGetField results): the container owns it.
void vxDestroyArray(vxArray const* a);
/// Counted handles: add or drop one reference (release at zero frees, as vxDestroyArray).
void intrusive_ptr_add_ref(vxArray const* a) noexcept;
void intrusive_ptr_release(vxArray const* a) noexcept;
/// Number of references to the record (for tests and diagnostics).
std::size_t vxGetReferenceCount(vxArray const* a);

// ---- Read. These never throw. A null array reads as an empty unknown-class array.
vxClassID vxGetClassID(vxArray const* a);
/// Class text: "cell", "struct", "logical", "char", "void", "double", "single", "int8",
/// "uint8", "int16", "uint16", "int32", "uint32", "int64", "uint64", "function_handle",
/// "opaque" (an opaque array: its payload's class name), an object's own class name,
/// "unknown". Valid while a lives.
char const* vxGetClassName(vxArray const* a);
bool vxIsComplex(vxArray const* a);
bool vxIsSparse(vxArray const* a);
bool vxIsEmpty(vxArray const* a);
/// Rows; columns as the product of every extent after the first.
std::size_t vxGetM(vxArray const* a);
std::size_t vxGetN(vxArray const* a);
std::size_t vxGetNumberOfDimensions(vxArray const* a);
/// The extents (vxGetNumberOfDimensions of them); valid while a lives and keeps its shape.
std::size_t const* vxGetDimensions(vxArray const* a);
/// Bytes per stored element (see the storage list above).
std::size_t vxGetElementSize(vxArray const* a);
/// Stored elements: jc[columns] for a sparse array, the element count otherwise.
std::size_t vxGetNumNonZeroEl(vxArray const* a);
/// Capacity of a sparse array (its row-index and value entries); the element count otherwise.
std::size_t vxGetNzmax(vxArray const* a);
/// Element 0 (row 0, column 0) of a numeric, logical or character array as a double (the real
/// part); 0 for an empty or non-numeric array, and for an unstored sparse element.
double vxGetScalar(vxArray const* a);
/// The same as an integer: truncated toward zero, saturated at the int64 limits, NaN gives 0;
/// int64 and uint64 data are read exactly (uint64 saturates).
std::int64_t vxGetScalarInt(vxArray const* a);

/// Data pointers (null when the array has no such part). For cell, structure and object arrays
/// vxGetData gives the element slot table (vxArray* entries, see above): read it, set slots
/// only through vxSetCell / vxSetField...
void* vxGetData(vxArray* a);
void const* vxGetData(vxArray const* a);
void* vxGetImagData(vxArray* a);
void const* vxGetImagData(vxArray const* a);
/// Typed double data: null unless a is of the double class.
double* vxGetPr(vxArray* a);
double const* vxGetPr(vxArray const* a);
double* vxGetPi(vxArray* a);
double const* vxGetPi(vxArray const* a);
/// Sparse index arrays: null unless a is sparse.
vxIndex* vxGetIr(vxArray* a);
vxIndex const* vxGetIr(vxArray const* a);
vxIndex* vxGetJc(vxArray* a);
vxIndex const* vxGetJc(vxArray const* a);

/// Element i of a cell array; null for an empty slot, an index out of range or another class.
/// The cell keeps the element.
vxArray* vxGetCell(vxArray* a, std::size_t index);
vxArray const* vxGetCell(vxArray const* a, std::size_t index);
/// Field value of element index of a structure or object array; null when the field is absent,
/// the slot empty or the index out of range. The array keeps the value.
vxArray* vxGetField(vxArray* a, std::size_t index, char const* name);
vxArray const* vxGetField(vxArray const* a, std::size_t index, char const* name);
/// Field name n (0-based) of a structure or object array, null out of range; valid while a
/// lives and its fields are unchanged.
char const* vxGetFieldNameByNumber(vxArray const* a, int n);
/// Number of the named field (case-sensitive), -1 when absent.
int vxGetFieldNumber(vxArray const* a, char const* name);
/// The text of a character array as UTF-8 (all units in storage order; an unpaired surrogate
/// becomes U+FFFD; zero units are kept). Any other array gives the empty text. May throw
/// std::bad_alloc.
std::string vxArrayToStdString(vxArray const* a);

// ---- Write. The container (or array) is unshared first (copy on write). On success the
// container takes over value: it leaves any local scope, gets scope 0 and kind
// vxKindElement, and the previous slot value is destroyed. On any exception the caller still
// owns value and nothing changed. Host error when the container is of another class, the
// index or field is out of range, or value is the container itself, is held by another
// container, or holds the container; std::bad_alloc when the copy on write fails.
void vxSetCell(vxArray* a, std::size_t index, vxArray* value);
void vxSetField(vxArray* a, std::size_t index, char const* name, vxArray* value);
void vxSetFieldByNumber(vxArray* a, std::size_t index, int field, vxArray* value);
/// Appends a field (empty in every element) and returns its number. Host error for an invalid
/// or existing name or a non-structure; std::bad_alloc when memory is exhausted.
int vxAddField(vxArray* a, char const* name);
/// Replaces the real data of a numeric, logical or character array with data, a host block
/// (vxCallocEx / utMalloc) of at least element count x element size bytes that the array
/// takes over; null detaches it. The previous real data is NOT freed: it becomes the caller's
/// (take it with vxGetData first and free it with utFree), except when a shared its data:
/// then a first gets storage of its own and the previous data stays with the other sharers.
/// Host error for other classes and sparse arrays; std::bad_alloc when unsharing fails.
void vxSetData(vxArray* a, void* data);
/// Zeroed host block of n elements of size bytes for vxSetData; null when memory is exhausted
/// or n x size overflows. Freed with utFree unless handed to an array.
void* vxCallocEx(std::size_t n, std::size_t size);

// ---- Error mode: a process-wide value that the interpreter and dispatcher read; bits set
// select the error categories that are trapped and returned as diagnostics instead of being
// shown to the user (vxErrorModeTrapAll: every category). The array engine only keeps it.
enum vxErrorMode : int { vxErrorModeDefault = 0, vxErrorModeTrapAll = -1 };
/// Sets the mode and returns the previous one.
vxErrorMode vxSetErrorMode(vxErrorMode mode);
vxErrorMode vxGetErrorMode();

// ---- The kind word (see vxArrayKind). vxGetArrayKind reads the word at byte offset 12.
std::uint32_t vxGetArrayKind(vxArray const* a);
/// For components that hold arrays for others (workspaces: vxKindVariable while held,
/// vxKindTemporary when handed out again). The containers set vxKindElement themselves.
void vxSetArrayKind(vxArray* a, vxArrayKind kind);

namespace vx {

/// Counted owning handle of a host array.
using ArrayPtr = boost::intrusive_ptr<vxArray_tag>;

/// Live records and live data blocks in the process (for leak checks in tests).
std::size_t liveArrayCount() noexcept;
std::size_t liveDataBlockCount() noexcept;

} // namespace vx

/// The record. Its members are the engine's; only the kind word's place is fixed.
struct vxArray_tag {
    /// Element count: the product of the extents.
    std::size_t get_number_of_elements() const noexcept;
    /// Field count of a structure or object array, 0 for other classes.
    int get_number_of_struct_fields() const noexcept;
    /// Value of field number field of element index (structure or object arrays); null for an
    /// empty slot, out of range or another class. The array keeps the value.
    vxArray_tag* get_struct_field_by_number(std::size_t index, std::size_t field) noexcept;
    vxArray_tag const* get_struct_field_by_number(std::size_t index,
                                                  std::size_t field) const noexcept;

    vxArray_tag(vxArray_tag const&) = delete;
    vxArray_tag& operator=(vxArray_tag const&) = delete;

private:
    friend struct vxArrayEngine;
    vxArray_tag() = default;
    ~vxArray_tag() = default;

    std::uint32_t classId_ = 0; ///< vxClassID
    std::int32_t scope_ = 0;    ///< variable scope (vx_scope.hpp)
    std::uint32_t flags_ = 0;   ///< complex, sparse
    std::uint32_t kind_ = 0;    ///< the kind word, byte offset 12
    std::size_t refs_ = 1;      ///< references to this record
    vxDataBlock* data_ = nullptr;
    std::size_t ndim_ = 2;
    std::size_t* dims_ = nullptr; ///< inlineDims_ or a host block
    std::size_t inlineDims_[2] = {0, 0};
    /// Local scope: the host call whose list holds this record, and the list links.
    vxHostCallFrame* call_ = nullptr;
    vxArray_tag* prev_ = nullptr;
    vxArray_tag* next_ = nullptr;
};
