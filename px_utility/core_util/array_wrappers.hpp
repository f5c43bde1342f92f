/// Array wrappers: owning value-semantic wrappers of host arrays, cells, vectors, structures and
/// @file
// kcos objects.
#pragma once

#include "px_utility/pxu_export.h"

#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"

#include <boost/intrusive_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct inWorkSpace_tag;

namespace pxu {

/// Owns at most one host array: the wrapper alone destroys it (when destroyed, assigned over or
/// moved from). Copies hold shared-data copies of the array (the host shares the data; each copy
/// is destroyed on its own), moves hand the array over and leave the source empty. Every array
/// a wrapper holds has variable scope 0, so a wrapper may outlive the host call it was made in.
/// A shared-data copy that the host cannot make (exhausted memory) raises the memory-limit
/// report (MemoryLimitExceededException::throwException). Copying an empty wrapper gives an
/// empty wrapper. Host errors and std::bad_alloc from the host calls pass through unchanged;
/// an operation that throws leaves the wrapper as it was.
class PXU_EXPORT vxArrayWrapper {
public:
    vxArrayWrapper() noexcept = default;
    /// Adopts a (null: empty); a gets scope 0. The wrapper now destroys a.
    explicit vxArrayWrapper(vxArray* a) noexcept;
    /// Holds a shared-data copy of what a points to (null: empty); a keeps its reference.
    explicit vxArrayWrapper(boost::intrusive_ptr<vxArray_tag> const& a);
    /// Descends depth times from source's array, each step to field fieldNumbers[step] of
    /// element 0 of the structure reached, and holds a shared-data copy of the array reached
    /// (depth 0: of source's array). An empty source, a missing field or an empty field on the
    /// way gives an empty wrapper.
    vxArrayWrapper(vxArrayWrapper const* source, int const* fieldNumbers, std::uint64_t depth);
    vxArrayWrapper(vxArrayWrapper const& other);
    vxArrayWrapper(vxArrayWrapper&& other) noexcept;
    /// Holding the very array of other already: nothing changes. Otherwise holds a shared-data
    /// copy of other's array (empty when other is empty), destroying the array held before.
    vxArrayWrapper& operator=(vxArrayWrapper const& other);
    vxArrayWrapper& operator=(vxArrayWrapper&& other) noexcept;
    virtual ~vxArrayWrapper();

    /// The held array (null when empty); it stays the wrapper's.
    vxArray const* getVxArray() const noexcept { return array_.get(); }
    /// A new shared-data copy of the held array that the caller owns and destroys; null when
    /// the wrapper is empty.
    vxArray* getVxArraySharedCopy() const;
    bool empty() const noexcept { return array_ == nullptr; }

    /// Assigns the held array to variable name of ws (null: the current workspace), which
    /// keeps a shared-data copy; the wrapper keeps its array. An empty wrapper or an invalid
    /// name throws the host error.
    void assignToWorkspace(inWorkSpace_tag* ws, char const* name) const;
    void assignToWorkspace(inWorkSpace_tag* ws, std::wstring const& name) const;

protected:
    /// Adopts a as the constructor does, but leaves its scope alone.
    struct KeepScope {};
    vxArrayWrapper(vxArray* a, KeepScope) noexcept;

    /// Forgets the held array without destroying it (its owner is now whoever took it).
    void detach() noexcept;
    /// The held array for in-place work by the subclasses.
    vxArray* array() const noexcept { return array_.get(); }

private:
    matrix::unique_vxarray_ptr array_;
};

/// A cell array.
class PXU_EXPORT vxCellArrayWrapper : public vxArrayWrapper {
public:
    /// A new cell array of ndim extents at dims (its cells empty).
    vxCellArrayWrapper(std::uint64_t ndim, std::uint64_t const* dims);
    vxCellArrayWrapper(vxCellArrayWrapper const& other) = default;
    vxCellArrayWrapper(vxCellArrayWrapper&& other) noexcept = default;
    vxCellArrayWrapper& operator=(vxCellArrayWrapper const& other) = default;
    vxCellArrayWrapper& operator=(vxCellArrayWrapper&& other) noexcept = default;
    ~vxCellArrayWrapper() override;

    /// Puts a character array of the text (UTF-8, or UTF-16 units; null: empty text) into cell
    /// index (zero-based, linear), replacing what the cell held.
    void setCell(std::uint64_t index, char const* text);
    void setCell(std::uint64_t index, wchar_t const* text);
    /// Puts a shared-data copy of value's array into the cell; an empty or null value empties
    /// the cell.
    void setCell(std::uint64_t index, vxArrayWrapper const* value);
};

/// A real double row vector of the length given at construction.
class PXU_EXPORT vxDoubleVectorWrapper : public vxArrayWrapper {
public:
    /// 1-by-length zeros; with length 0 and emptyAsZeroByZero, 0-by-0.
    vxDoubleVectorWrapper(std::uint64_t length, bool emptyAsZeroByZero);
    vxDoubleVectorWrapper(vxDoubleVectorWrapper const& other) = default;
    vxDoubleVectorWrapper(vxDoubleVectorWrapper&& other) noexcept = default;
    /// Takes other's length also when both hold the very same array.
    vxDoubleVectorWrapper& operator=(vxDoubleVectorWrapper const& other) = default;
    vxDoubleVectorWrapper& operator=(vxDoubleVectorWrapper&& other) noexcept = default;
    ~vxDoubleVectorWrapper() override;

    /// Writes value at index (zero-based). When the data is shared with copies handed out
    /// before, the vector first gets data of its own, so the copies keep their values. An index
    /// at or past the element count throws std::out_of_range; exhausted memory while unsharing
    /// raises the memory-limit report. A wrapper holding an array that is not a full double array
    /// (assigned another class through a base-class reference) throws the host error
    /// korva:vx:InvalidArgument and writes nothing.
    void setElement(std::uint64_t index, double value);
    std::uint64_t length() const noexcept { return length_; }

private:
    std::uint64_t length_ = 0;
};

/// A structure array.
class PXU_EXPORT vxStructWrapper : public vxArrayWrapper {
public:
    /// A new structure array of those extents with fieldCount fields named
    /// fieldNames[0..fieldCount-1] (every field of every element empty).
    vxStructWrapper(std::vector<std::uint64_t> const& dims, int fieldCount,
                    char const* const* fieldNames);
    /// Adopts a as vxArrayWrapper(vxArray*) does.
    explicit vxStructWrapper(vxArray* a) noexcept;
    vxStructWrapper(vxStructWrapper const& other) = default;
    vxStructWrapper(vxStructWrapper&& other) noexcept = default;
    vxStructWrapper& operator=(vxStructWrapper const& other) = default;
    vxStructWrapper& operator=(vxStructWrapper&& other) noexcept = default;
    ~vxStructWrapper() override;

    /// Stores a shared-data copy of value's array in field fieldNumber (zero-based) or the named
    /// field of element index; an empty or null value empties the field. A field or element
    /// that does not exist throws the host error.
    void setField(int index, int fieldNumber, vxArrayWrapper const* value);
    void setField(int index, char const* fieldName, vxArrayWrapper const* value);
};

/// A structure array adopted as it is.
class PXU_EXPORT vxStructWithTimeWrapper : public vxArrayWrapper {
public:
    /// Adopts a without changing its variable scope. Trap: an array in local scope is still
    /// destroyed by its host call; such a wrapper must end (or be copied) before the call does.
    explicit vxStructWithTimeWrapper(vxArray* a) noexcept;
    vxStructWithTimeWrapper(vxStructWithTimeWrapper const& other) = default;
    vxStructWithTimeWrapper(vxStructWithTimeWrapper&& other) noexcept = default;
    vxStructWithTimeWrapper& operator=(vxStructWithTimeWrapper const& other) = default;
    vxStructWithTimeWrapper& operator=(vxStructWithTimeWrapper&& other) noexcept = default;
    ~vxStructWithTimeWrapper() override;
};

/// One kcos object (a 1-by-1 kcos array, or what a Korva function returned). The Korva calls
/// below run through the dispatcher with one output; a call that fails raises the host error
/// from its diagnostic (pxsvThrowIExceptionFromDiagnostic) and leaves the wrapper as it was.
class PXU_EXPORT vxKCOSWrapper : public vxArrayWrapper {
public:
    /// Empty.
    vxKCOSWrapper() noexcept = default;
    /// Holds what the Korva function className (a class's constructor) returns for no inputs.
    explicit vxKCOSWrapper(char const* className);
    vxKCOSWrapper(vxKCOSWrapper const& other) = default;
    vxKCOSWrapper(vxKCOSWrapper&& other) noexcept = default;
    vxKCOSWrapper& operator=(vxKCOSWrapper const& other) = default;
    vxKCOSWrapper& operator=(vxKCOSWrapper&& other) noexcept = default;
    ~vxKCOSWrapper() override;

    /// Holds what functionName returns for the arrays of inputs[0..inputCount-1] (every one
    /// must hold an array; an empty one fails the call). The array held before is destroyed
    /// once the call succeeded.
    void create(char const* functionName, unsigned int inputCount,
                vxArrayWrapper const* const* inputs);
    /// Holds a shared-data copy of other's array (empty when other is empty or null),
    /// destroying the array held before.
    void create(vxArrayWrapper const* other);
    /// Calls functionName(held object, args[0], ..., args[argCount-1]) (args: argCount
    /// contiguous wrappers); its output replaces the held object, which is destroyed.
    void evalMemberFunction(char const* functionName, unsigned int argCount,
                            vxArrayWrapper const* args);

    /// Property setters. With a setter name the value goes to that member function instead
    /// (evalMemberFunction(setter, value): its result replaces the held object; the property
    /// name is not used); otherwise property name of element 0 of the held object is set to
    /// a shared-data copy of the value (vxSetPropertyShared). The value arrays made here are
    /// destroyed before the call returns, also when it throws.
    /// The value is a shared-data copy of value's array (an empty or null value: none).
    void setPropertyArray(char const* name, vxArrayWrapper const* value, char const* setter);
    /// The value is a character array of the text (UTF-8, or UTF-16 units).
    void setPropertyString(char const* name, char const* text, char const* setter);
    void setPropertyString(char const* name, std::wstring const& text, char const* setter);
    /// A double or logical scalar, set directly.
    void setPropertyDouble(char const* name, double const& value);
    void setPropertyBoolean(char const* name, bool const& value);
    /// A 1-by-count double row of values[0..count-1], set directly. A negative count, or a
    /// null values with a positive count, throws std::invalid_argument.
    void setPropertyArrayOfDoubles(char const* name, double const* values, int count);
    /// A count-by-1 cell array whose cell i holds a character array of texts[i] (UTF-8; null:
    /// empty text), set directly. A negative count, or a null texts with a positive count,
    /// throws std::invalid_argument.
    void setPropertyCellArrayOfStrings(char const* name, char const* const* texts, int count);

private:
    /// Runs functionName with inputs and takes its output as the held object.
    void callAndHold(char const* functionName, std::vector<vxArray const*> const& inputs);
};

/// A 1-by-n kcos array of one class. Its elements live in a kcos element table that every
/// shared-data copy refers to (kcos arrays are reference objects): setting an element is seen
/// through the copies handed out before.
class PXU_EXPORT vxKCOSVectorWrapper : public vxArrayWrapper {
public:
    /// 1-by-length, every element empty. An unknown class raises the host error.
    vxKCOSVectorWrapper(std::uint64_t length, char const* className);
    vxKCOSVectorWrapper(vxKCOSVectorWrapper const& other) = default;
    vxKCOSVectorWrapper(vxKCOSVectorWrapper&& other) noexcept = default;
    vxKCOSVectorWrapper& operator=(vxKCOSVectorWrapper const& other) = default;
    vxKCOSVectorWrapper& operator=(vxKCOSVectorWrapper&& other) noexcept = default;
    ~vxKCOSVectorWrapper() override;

    /// Stores element 0 of object's array at index (zero-based). The host error when index is
    /// past the vector, object holds no kcos object or one of another class.
    void setElement(std::uint64_t index, vxKCOSWrapper const& object);
    std::uint64_t length() const noexcept { return length_; }

private:
    std::uint64_t length_ = 0;
};

/// An N-dimensional kcos array of one class (reference elements as vxKCOSVectorWrapper).
class PXU_EXPORT vxKCOSArrayWrapper : public vxArrayWrapper {
public:
    /// Every element empty; strides are the column-major multipliers of dims (strides[0] = 1,
    /// strides[k] = dims[0] * ... * dims[k-1]). An unknown class raises the host error.
    vxKCOSArrayWrapper(std::vector<std::uint64_t> const& dims, char const* className);
    vxKCOSArrayWrapper(vxKCOSArrayWrapper const& other) = default;
    vxKCOSArrayWrapper(vxKCOSArrayWrapper&& other) noexcept = default;
    /// Leaves this wrapper as it was when a copy cannot be made.
    vxKCOSArrayWrapper& operator=(vxKCOSArrayWrapper const& other);
    vxKCOSArrayWrapper& operator=(vxKCOSArrayWrapper&& other) noexcept = default;
    ~vxKCOSArrayWrapper() override;

    /// Stores element 0 of object's array at the element of the zero-based subscripts (the
    /// first dims().size() entries are used). Fewer subscripts than extents, or a subscript at
    /// or past its extent, throws std::out_of_range; otherwise as vxKCOSVectorWrapper.
    void setElement(std::vector<std::uint64_t> const& subscripts, vxKCOSWrapper const& object);
    std::vector<std::uint64_t> const& dims() const noexcept { return dims_; }
    std::vector<std::uint64_t> const& strides() const noexcept { return strides_; }

private:
    std::vector<std::uint64_t> dims_;
    std::vector<std::uint64_t> strides_;
};

} // namespace pxu
