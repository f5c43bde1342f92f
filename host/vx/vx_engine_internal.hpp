// vx engine internals: data blocks, the engine's record operations and the host error helper.
#pragma once

#include "vx/vx_array.hpp"
#include "vx/vx_object.hpp"
#include "vx/vx_scope.hpp"

#include <cstddef>
#include <cstdint>

struct Kfh_KORVA_fn {
    char* name = nullptr; // UTF-8, a host block
};

// The stored values of one or more records (see vx_array.hpp). Self-describing, so that it can
// be copied and freed without the records that share it.
struct vxDataBlock {
    std::size_t refs = 1; // records sharing the block
    std::uint32_t classId = 0;
    bool complex = false;
    bool sparse = false;
    std::size_t count = 0; // elements (product of the extents)
    void* real = nullptr;  // element data, or the vxArray* slot table of a container
    void* imag = nullptr;
    vxIndex* ir = nullptr;
    vxIndex* jc = nullptr;
    std::size_t nzmax = 0;     // sparse capacity
    std::size_t jcCount = 0;   // sparse: columns + 1
    std::size_t slotCount = 0; // containers: entries of the slot table
    std::size_t nfields = 0;
    char** fieldNames = nullptr; // nfields host blocks
    char* className = nullptr;   // objects
    Kfh_KORVA_fn function;       // function handles
    vx::OpaqueObject* opaque = nullptr;
};

// What a new array looks like (makeArray).
struct vxArraySpec {
    vxClassID classId = vxDoubleClass;
    bool complex = false;
    bool sparse = false;
    std::size_t ndim = 2;
    std::size_t const* dims = nullptr;
    std::size_t nzmax = 0;              // sparse
    std::size_t nfields = 0;            // structures and objects
    char const* const* names = nullptr; // field names (already checked)
    char const* text = nullptr;         // object class name or function name
    vx::OpaqueObject* opaque = nullptr;
};

// The engine: every operation that touches record internals. All functions that allocate
// throw std::bad_alloc and leave nothing behind when memory is exhausted. Walks over nested
// containers (copies, unsharing, cycle checks, destruction) keep their own work lists, so the
// nesting depth of a value never reaches the call stack.
struct vxArrayEngine {
    // What a copied container block holds: shared copies of the source's elements, or empty
    // slots (deepCopy fills them level by level).
    enum class Elements { kShare, kEmpty };

    // The class tests are inline: the per-element reads (vxGetScalar...) use them on every call.
    static bool isContainer(std::uint32_t c) noexcept {
        return c == vxCellClass || isFieldClass(c);
    }
    // Numeric: double, single and the integers.
    static bool isNumericClass(std::uint32_t c) noexcept {
        return c >= vxDoubleClass && c <= vxUint64Class;
    }
    // Numeric, logical or character: the classes whose elements are stored values.
    static bool hasElementData(std::uint32_t c) noexcept {
        return c == vxLogicalClass || c == vxCharClass || isNumericClass(c);
    }
    // Structures and objects: containers with named fields.
    static bool isFieldClass(std::uint32_t c) noexcept {
        return c == vxStructClass || c == vxObjectClass;
    }
    static std::size_t elementSize(std::uint32_t classId) noexcept;

    // A new array; on a host call's local list when onList and a call runs.
    static vxArray_tag* makeArray(vxArraySpec const& spec, bool onList);
    // New record over src's block (shared-data copy).
    static vxArray_tag* sharedCopy(vxArray_tag const* src, bool onList);
    // New record over a private copy of src's block and of every container below it.
    static vxArray_tag* deepCopy(vxArray_tag const* src, bool onList);
    // Gives r a private copy of its block when the block is shared (elements shared).
    static void unshareOwn(vxArray_tag* r);
    // unshareOwn for r and every element below it.
    static void unshareDeep(vxArray_tag* r);
    // Replaces r's real data by data (see vxSetData).
    static void replaceReal(vxArray_tag* r, void* data);
    // Drops one reference; frees records and blocks that lose their last one (iteratively).
    static void release(vxArray_tag const* r) noexcept;

    // Puts value (may be null) into slot of container a, destroying the old value; checks
    // value first (fn names the calling function in host errors). Copy on write.
    static void setSlot(vxArray_tag* a, std::size_t slot, vxArray_tag* value, char const* fn);

    // Local scope.
    static void linkLocal(vxArray_tag* r, vxHostCallFrame* frame) noexcept;
    static void unlinkLocal(vxArray_tag* r) noexcept;
    static vxArray_tag* frameHead(vxHostCallFrame const* frame) noexcept;

    // Record fields.
    static vxDataBlock* block(vxArray_tag const* r) noexcept { return r->data_; }
    static std::uint32_t classOf(vxArray_tag const* r) noexcept { return r->classId_; }
    static std::uint32_t kindOf(vxArray_tag const* r) noexcept { return r->kind_; }
    static void setKind(vxArray_tag* r, std::uint32_t kind) noexcept { r->kind_ = kind; }
    static int scopeOf(vxArray_tag const* r) noexcept { return r->scope_; }
    static std::size_t refsOf(vxArray_tag const* r) noexcept { return r->refs_; }
    static void addRef(vxArray_tag const* r) noexcept;
    // The engine owns every record; const only marks what callers may change.
    static vxArray_tag* mutableRecord(vxArray_tag const* r) noexcept;
    static std::size_t ndim(vxArray_tag const* r) noexcept { return r->ndim_; }
    static std::size_t const* dims(vxArray_tag const* r) noexcept { return r->dims_; }
    static void checkLayout() noexcept;

private:
    static vxArray_tag* newRecord(std::uint32_t classId, bool complex, bool sparse,
                                  std::size_t ndim, std::size_t const* dims);
    static vxDataBlock* newBlock();
    static vxDataBlock* copyBlock(vxDataBlock const* src, Elements elements, bool withReal);
    // New record of src's class and shape over a copy of its block with empty slots.
    static vxArray_tag* copyRecordEmpty(vxArray_tag const* src);
    static void releaseBlock(vxDataBlock* b) noexcept;
    static void dropRef(vxArray_tag* r, vxArray_tag*& pending) noexcept;
    static void drain(vxArray_tag* pending) noexcept;
    static void freeBlock(vxDataBlock* b, vxArray_tag*& pending) noexcept;
    static void freeRecord(vxArray_tag* r) noexcept;
    static void finish(vxArray_tag* r, bool onList) noexcept;
    static bool reaches(vxArray_tag const* from, vxArray_tag const* target);
};

namespace vx::detail {

// The innermost host call on this thread (null outside host calls).
vxHostCallFrame*& innermostFrame() noexcept;

// Host allocation that throws std::bad_alloc when memory is exhausted; 0 bytes gives null.
void* allocate(std::size_t bytes);
void* allocateZeroed(std::size_t count, std::size_t size);
char* duplicate(char const* text);
// count * size, throwing std::bad_alloc on overflow.
std::size_t product(std::size_t count, std::size_t size);

// Throws the host error "korva:vx:InvalidArgument" for function fn.
[[noreturn]] void throwInvalidArgument(char const* fn, char const* reason);

// Field and property names: 1..63 characters, ASCII letter then letters, digits or '_'.
bool isFieldName(char const* name) noexcept;
// Checks nfields names (count, each name, distinct); throws the host error for fn.
void checkFieldNames(int nfields, char const* const* names, char const* fn);
// Checks that ndim extents are given (dims may be null only when ndim is 0); throws the host
// error for fn.
void checkExtents(std::size_t ndim, std::size_t const* dims, char const* fn);

// Character arrays from text (1-by-n, 0-by-0 when empty); create-family rules.
vxArray_tag* createCharsFromUtf8(char const* text, std::size_t length);
vxArray_tag* createCharsFromWide(wchar_t const* text, std::size_t length);
// UTF-8 text of n UTF-16 units (unpaired surrogates become U+FFFD).
std::string unitsToUtf8(vxChar const* units, std::size_t n);

} // namespace vx::detail
