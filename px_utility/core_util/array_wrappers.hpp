// Array wrappers: owning value-semantic wrappers of host arrays, cells, vectors and structures.
#pragma once

#include "px_utility/pxu_export.h"

#include "vx/vx_array.hpp"
#include "vx/vx_matrix.hpp"

#include <boost/intrusive_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct inWorkSpace_tag;

namespace pxu {

// Owns at most one host array: the wrapper alone destroys it (when destroyed, assigned over or
// moved from). Copies hold shared-data copies of the array (the host shares the data; each copy
// is destroyed on its own), moves hand the array over and leave the source empty. Every array
// a wrapper holds has variable scope 0, so a wrapper may outlive the host call it was made in.
// A shared-data copy that the host cannot make (exhausted memory) raises the memory-limit
// report (MemoryLimitExceededException::throwException). Copying an empty wrapper gives an
// empty wrapper. Host errors and std::bad_alloc from the host calls pass through unchanged;
// an operation that throws leaves the wrapper as it was.
class PXU_EXPORT vxArrayWrapper {
public:
    vxArrayWrapper() noexcept = default;
    // Adopts a (null: empty); a gets scope 0. The wrapper now destroys a.
    explicit vxArrayWrapper(vxArray* a) noexcept;
    // Holds a shared-data copy of what a points to (null: empty); a keeps its reference.
    explicit vxArrayWrapper(boost::intrusive_ptr<vxArray_tag> const& a);
    // Descends depth times from source's array, each step to field fieldNumbers[step] of
    // element 0 of the structure reached, and holds a shared-data copy of the array reached
    // (depth 0: of source's array). An empty source, a missing field or an empty field on the
    // way gives an empty wrapper.
    vxArrayWrapper(vxArrayWrapper const* source, int const* fieldNumbers, std::uint64_t depth);
    vxArrayWrapper(vxArrayWrapper const& other);
    vxArrayWrapper(vxArrayWrapper&& other) noexcept;
    // Holding the very array of other already: nothing changes. Otherwise holds a shared-data
    // copy of other's array (empty when other is empty), destroying the array held before.
    vxArrayWrapper& operator=(vxArrayWrapper const& other);
    vxArrayWrapper& operator=(vxArrayWrapper&& other) noexcept;
    virtual ~vxArrayWrapper();

    // The held array (null when empty); it stays the wrapper's.
    vxArray const* getVxArray() const noexcept { return array_.get(); }
    // A new shared-data copy of the held array that the caller owns and destroys; null when
    // the wrapper is empty.
    vxArray* getVxArraySharedCopy() const;
    bool empty() const noexcept { return array_ == nullptr; }

    // Assigns the held array to variable name of ws (null: the current workspace), which
    // keeps a shared-data copy; the wrapper keeps its array. An empty wrapper or an invalid
    // name throws the host error.
    void assignToWorkspace(inWorkSpace_tag* ws, char const* name) const;
    void assignToWorkspace(inWorkSpace_tag* ws, std::wstring const& name) const;

protected:
    // Adopts a as the constructor does, but leaves its scope alone.
    struct KeepScope {};
    vxArrayWrapper(vxArray* a, KeepScope) noexcept;

    // Forgets the held array without destroying it (its owner is now whoever took it).
    void detach() noexcept;
    // The held array for in-place work by the subclasses.
    vxArray* array() const noexcept { return array_.get(); }

private:
    matrix::unique_vxarray_ptr array_;
};

// A cell array.
class PXU_EXPORT vxCellArrayWrapper : public vxArrayWrapper {
public:
    // A new cell array of ndim extents at dims (its cells empty).
    vxCellArrayWrapper(std::uint64_t ndim, std::uint64_t const* dims);
    vxCellArrayWrapper(vxCellArrayWrapper const& other) = default;
    vxCellArrayWrapper(vxCellArrayWrapper&& other) noexcept = default;
    vxCellArrayWrapper& operator=(vxCellArrayWrapper const& other) = default;
    vxCellArrayWrapper& operator=(vxCellArrayWrapper&& other) noexcept = default;
    ~vxCellArrayWrapper() override;

    // Puts a character array of the text (UTF-8, or UTF-16 units; null: empty text) into cell
    // index (zero-based, linear), replacing what the cell held.
    void setCell(std::uint64_t index, char const* text);
    void setCell(std::uint64_t index, wchar_t const* text);
    // Puts a shared-data copy of value's array into the cell; an empty or null value empties
    // the cell.
    void setCell(std::uint64_t index, vxArrayWrapper const* value);
};

// A real double row vector of the length given at construction.
class PXU_EXPORT vxDoubleVectorWrapper : public vxArrayWrapper {
public:
    // 1-by-length zeros; with length 0 and emptyAsZeroByZero, 0-by-0.
    vxDoubleVectorWrapper(std::uint64_t length, bool emptyAsZeroByZero);
    vxDoubleVectorWrapper(vxDoubleVectorWrapper const& other) = default;
    vxDoubleVectorWrapper(vxDoubleVectorWrapper&& other) noexcept = default;
    // Takes other's length also when both hold the very same array.
    vxDoubleVectorWrapper& operator=(vxDoubleVectorWrapper const& other) = default;
    vxDoubleVectorWrapper& operator=(vxDoubleVectorWrapper&& other) noexcept = default;
    ~vxDoubleVectorWrapper() override;

    // Writes value at index (zero-based). When the data is shared with copies handed out
    // before, the vector first gets data of its own, so the copies keep their values. An index
    // at or past the element count throws std::out_of_range; exhausted memory while unsharing
    // raises the memory-limit report. A wrapper holding an array that is not a full double array
    // (assigned another class through a base-class reference) throws the host error
    // korva:vx:InvalidArgument and writes nothing.
    void setElement(std::uint64_t index, double value);
    std::uint64_t length() const noexcept { return length_; }

private:
    std::uint64_t length_ = 0;
};

// A structure array.
class PXU_EXPORT vxStructWrapper : public vxArrayWrapper {
public:
    // A new structure array of those extents with fieldCount fields named
    // fieldNames[0..fieldCount-1] (every field of every element empty).
    vxStructWrapper(std::vector<std::uint64_t> const& dims, int fieldCount,
                    char const* const* fieldNames);
    // Adopts a as vxArrayWrapper(vxArray*) does.
    explicit vxStructWrapper(vxArray* a) noexcept;
    vxStructWrapper(vxStructWrapper const& other) = default;
    vxStructWrapper(vxStructWrapper&& other) noexcept = default;
    vxStructWrapper& operator=(vxStructWrapper const& other) = default;
    vxStructWrapper& operator=(vxStructWrapper&& other) noexcept = default;
    ~vxStructWrapper() override;

    // Stores a shared-data copy of value's array in field fieldNumber (zero-based) or the named
    // field of element index; an empty or null value empties the field. A field or element
    // that does not exist throws the host error.
    void setField(int index, int fieldNumber, vxArrayWrapper const* value);
    void setField(int index, char const* fieldName, vxArrayWrapper const* value);
};

// A structure array adopted as it is.
class PXU_EXPORT vxStructWithTimeWrapper : public vxArrayWrapper {
public:
    // Adopts a without changing its variable scope. Trap: an array in local scope is still
    // destroyed by its host call; such a wrapper must end (or be copied) before the call does.
    explicit vxStructWithTimeWrapper(vxArray* a) noexcept;
    vxStructWithTimeWrapper(vxStructWithTimeWrapper const& other) = default;
    vxStructWithTimeWrapper(vxStructWithTimeWrapper&& other) noexcept = default;
    vxStructWithTimeWrapper& operator=(vxStructWithTimeWrapper const& other) = default;
    vxStructWithTimeWrapper& operator=(vxStructWithTimeWrapper&& other) noexcept = default;
    ~vxStructWithTimeWrapper() override;
};

} // namespace pxu
