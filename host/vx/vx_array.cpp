// vx arrays: records, data blocks, sharing, copies and element access.
#include "vx/vx_array.hpp"

#include "ut/ut_alloc.hpp"
#include "vx/vx_engine_internal.hpp"
#include "vx/vx_names.hpp"
#include "vx/vx_scope.hpp"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

std::atomic<std::size_t> gLiveArrays{0};
std::atomic<std::size_t> gLiveBlocks{0};
std::atomic<int> gErrorMode{vxErrorModeDefault};

bool isNumericClass(std::uint32_t c) noexcept {
    return c >= vxDoubleClass && c <= vxUint64Class;
}

bool hasElementData(std::uint32_t c) noexcept {
    return c == vxLogicalClass || c == vxCharClass || isNumericClass(c);
}

bool isFieldClass(std::uint32_t c) noexcept {
    return c == vxStructClass || c == vxObjectClass;
}

vxArray_tag* mutableRecord(vxArray_tag const* a) noexcept {
    // The engine owns every record; const only marks what callers may change.
    return const_cast<vxArray_tag*>(a);
}

// Frees a record that a failed creation left half built.
struct RecordGuard {
    vxArray_tag* record;
    ~RecordGuard() {
        if (record != nullptr) {
            vxArrayEngine::release(record);
        }
    }
};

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

// ---- helpers shared by the engine's files

namespace vx::detail {

void* allocate(std::size_t bytes) {
    if (bytes == 0) {
        return nullptr;
    }
    void* p = utMalloc(bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

std::size_t product(std::size_t count, std::size_t size) {
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
        throw std::bad_alloc();
    }
    return count * size;
}

void* allocateZeroed(std::size_t count, std::size_t size) {
    std::size_t const bytes = product(count, size);
    if (bytes == 0) {
        return nullptr;
    }
    void* p = utCalloc(count, size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

char* duplicate(char const* text) {
    std::size_t const n = std::strlen(text) + 1;
    auto* p = static_cast<char*>(allocate(n));
    std::memcpy(p, text, n);
    return p;
}

bool isFieldName(char const* name) noexcept {
    if (name == nullptr) {
        return false;
    }
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(name[0])) {
        return false;
    }
    std::size_t n = 1;
    for (; name[n] != '\0'; ++n) {
        char const c = name[n];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') {
            return false;
        }
        if (n >= vx::kMaxNameLength) {
            return false;
        }
    }
    return true;
}

void checkFieldNames(int nfields, char const* const* names, char const* fn) {
    if (nfields < 0) {
        throwInvalidArgument(fn, "the field count is negative");
    }
    if (nfields > 0 && names == nullptr) {
        throwInvalidArgument(fn, "the field names are missing");
    }
    auto const n = static_cast<std::size_t>(nfields);
    for (std::size_t i = 0; i < n; ++i) {
        if (!isFieldName(names[i])) {
            throwInvalidArgument(fn, "a field name is not a valid name");
        }
    }
    bool duplicate = false;
    if (n <= 32) {
        for (std::size_t i = 0; i < n && !duplicate; ++i) {
            for (std::size_t j = i + 1; j < n; ++j) {
                if (std::strcmp(names[i], names[j]) == 0) {
                    duplicate = true;
                    break;
                }
            }
        }
    } else {
        std::unordered_set<std::string_view> seen;
        seen.reserve(n);
        for (std::size_t i = 0; i < n && !duplicate; ++i) {
            duplicate = !seen.insert(names[i]).second;
        }
    }
    if (duplicate) {
        throwInvalidArgument(fn, "a field name occurs twice");
    }
}

void checkExtents(std::size_t ndim, std::size_t const* dims, char const* fn) {
    if (ndim > 0 && dims == nullptr) {
        throwInvalidArgument(fn, "the extents are missing");
    }
}

} // namespace vx::detail

using vx::detail::allocate;
using vx::detail::allocateZeroed;
using vx::detail::duplicate;
using vx::detail::product;
using vx::detail::throwInvalidArgument;

// ---- the engine

void vxArrayEngine::checkLayout() noexcept {
    static_assert(offsetof(vxArray_tag, kind_) == vxKindWordOffset,
                  "the kind word sits 12 bytes into the record");
    static_assert(sizeof(vxArray_tag::kind_) == 4, "the kind word is 32 bits");
}

bool vxArrayEngine::isContainer(std::uint32_t c) noexcept {
    return c == vxCellClass || isFieldClass(c);
}

std::size_t vxArrayEngine::elementSize(std::uint32_t c) noexcept {
    switch (c) {
    case vxCellClass:
    case vxStructClass:
    case vxObjectClass:
        return sizeof(vxArray_tag*);
    case vxLogicalClass:
    case vxInt8Class:
    case vxUint8Class:
        return 1;
    case vxCharClass:
    case vxInt16Class:
    case vxUint16Class:
        return 2;
    case vxSingleClass:
    case vxInt32Class:
    case vxUint32Class:
        return 4;
    case vxDoubleClass:
    case vxInt64Class:
    case vxUint64Class:
        return 8;
    default:
        return 0;
    }
}

vxArray_tag* vxArrayEngine::newRecord(std::uint32_t classId, bool complex, bool sparse,
                                      std::size_t ndim, std::size_t const* dims) {
    std::size_t used = ndim;
    while (used > 2 && dims[used - 1] == 1) {
        --used;
    }
    std::size_t const stored = used < 2 ? 2 : used;
    auto* r = new (allocate(sizeof(vxArray_tag))) vxArray_tag();
    ++gLiveArrays;
    r->classId_ = classId;
    r->flags_ = (complex ? 1u : 0u) | (sparse ? 2u : 0u);
    r->ndim_ = stored;
    if (stored > 2) {
        r->dims_ = static_cast<std::size_t*>(utMalloc(stored * sizeof(std::size_t)));
        if (r->dims_ == nullptr) {
            freeRecord(r);
            throw std::bad_alloc();
        }
    } else {
        r->dims_ = r->inlineDims_;
    }
    if (ndim == 0) {
        r->dims_[0] = 0;
        r->dims_[1] = 0;
    } else if (ndim == 1) {
        r->dims_[0] = dims[0];
        r->dims_[1] = 1;
    } else {
        std::memcpy(r->dims_, dims, stored * sizeof(std::size_t));
    }
    return r;
}

vxDataBlock* vxArrayEngine::newBlock() {
    auto* b = new (allocate(sizeof(vxDataBlock))) vxDataBlock();
    ++gLiveBlocks;
    return b;
}

void vxArrayEngine::freeRecord(vxArray_tag* r) noexcept {
    if (r->dims_ != r->inlineDims_) {
        utFree(r->dims_);
    }
    r->~vxArray_tag();
    utFree(r);
    --gLiveArrays;
}

void vxArrayEngine::dropRef(vxArray_tag* r, vxArray_tag*& pending) noexcept {
    if (--r->refs_ == 0) {
        unlinkLocal(r);
        r->next_ = pending;
        pending = r;
    }
}

void vxArrayEngine::freeBlock(vxDataBlock* b, vxArray_tag*& pending) noexcept {
    if (isContainer(b->classId) && b->real != nullptr) {
        auto** slots = static_cast<vxArray_tag**>(b->real);
        for (std::size_t i = 0; i < b->slotCount; ++i) {
            if (slots[i] != nullptr) {
                dropRef(slots[i], pending);
            }
        }
    }
    utFree(b->real);
    utFree(b->imag);
    utFree(b->ir);
    utFree(b->jc);
    if (b->fieldNames != nullptr) {
        for (std::size_t i = 0; i < b->nfields; ++i) {
            utFree(b->fieldNames[i]);
        }
        utFree(b->fieldNames);
    }
    utFree(b->className);
    utFree(b->function.name);
    if (b->opaque != nullptr) {
        b->opaque->release();
    }
    b->~vxDataBlock();
    utFree(b);
    --gLiveBlocks;
}

void vxArrayEngine::drain(vxArray_tag* pending) noexcept {
    while (pending != nullptr) {
        vxArray_tag* r = pending;
        pending = r->next_;
        vxDataBlock* b = r->data_;
        freeRecord(r);
        if (b != nullptr && --b->refs == 0) {
            freeBlock(b, pending);
        }
    }
}

void vxArrayEngine::release(vxArray_tag const* a) noexcept {
    vxArray_tag* pending = nullptr;
    dropRef(mutableRecord(a), pending);
    drain(pending);
}

void vxArrayEngine::releaseBlock(vxDataBlock* b) noexcept {
    vxArray_tag* pending = nullptr;
    if (--b->refs == 0) {
        freeBlock(b, pending);
    }
    drain(pending);
}

void vxArrayEngine::addRef(vxArray_tag const* r) noexcept {
    ++mutableRecord(r)->refs_;
}

void vxArrayEngine::finish(vxArray_tag* r, bool onList) noexcept {
    r->kind_ = vxKindTemporary;
    if (onList) {
        if (vxHostCallFrame* frame = vx::detail::innermostFrame()) {
            linkLocal(r, frame);
        }
    }
}

vxArray_tag* vxArrayEngine::makeArray(vxArraySpec const& spec, bool onList) {
    auto const c = static_cast<std::uint32_t>(spec.classId);
    std::size_t count = 1;
    for (std::size_t i = 0; i < spec.ndim; ++i) {
        count = product(count, spec.dims[i]);
    }
    if (spec.ndim == 0) {
        count = 0;
    }
    RecordGuard guard{newRecord(c, spec.complex, spec.sparse, spec.ndim, spec.dims)};
    vxArray_tag* r = guard.record;
    vxDataBlock* b = newBlock();
    r->data_ = b;
    b->classId = c;
    b->complex = spec.complex;
    b->sparse = spec.sparse;
    b->count = count;
    std::size_t const es = elementSize(c);
    if (spec.sparse) {
        std::size_t const columns = r->dims_[1];
        b->nzmax = spec.nzmax == 0 ? 1 : spec.nzmax;
        b->real = allocateZeroed(b->nzmax, es);
        if (spec.complex) {
            b->imag = allocateZeroed(b->nzmax, es);
        }
        b->ir = static_cast<vxIndex*>(allocateZeroed(b->nzmax, sizeof(vxIndex)));
        if (columns == std::numeric_limits<std::size_t>::max()) {
            throw std::bad_alloc();
        }
        b->jcCount = columns + 1;
        b->jc = static_cast<vxIndex*>(allocateZeroed(b->jcCount, sizeof(vxIndex)));
    } else if (isContainer(c)) {
        b->slotCount = c == vxCellClass ? count : product(count, spec.nfields);
        b->real = allocateZeroed(b->slotCount, sizeof(vxArray_tag*));
        if (isFieldClass(c) && spec.nfields > 0) {
            b->fieldNames = static_cast<char**>(allocateZeroed(spec.nfields, sizeof(char*)));
            b->nfields = spec.nfields;
            for (std::size_t i = 0; i < spec.nfields; ++i) {
                b->fieldNames[i] = duplicate(spec.names[i]);
            }
        }
        if (c == vxObjectClass) {
            b->className = duplicate(spec.text);
        }
    } else if (hasElementData(c)) {
        b->real = allocateZeroed(count, es);
        if (spec.complex) {
            b->imag = allocateZeroed(count, es);
        }
    } else if (c == vxFunctionClass) {
        b->function.name = duplicate(spec.text);
    } else if (c == vxOpaqueClass) {
        b->opaque = spec.opaque;
        b->opaque->addRef();
    }
    guard.record = nullptr;
    finish(r, onList);
    return r;
}

vxDataBlock* vxArrayEngine::copyBlock(vxDataBlock const* src, Elements elements, bool withReal) {
    vxDataBlock* b = newBlock();
    struct BlockGuard {
        vxDataBlock* block;
        ~BlockGuard() {
            if (block != nullptr) {
                vxArrayEngine::releaseBlock(block);
            }
        }
    } guard{b};
    b->classId = src->classId;
    b->complex = src->complex;
    b->sparse = src->sparse;
    b->count = src->count;
    b->nzmax = src->nzmax;
    b->jcCount = src->jcCount;
    std::size_t const es = elementSize(src->classId);
    if (isContainer(src->classId)) {
        b->slotCount = src->slotCount;
        b->real = allocateZeroed(src->slotCount, sizeof(vxArray_tag*));
        if (elements == Elements::kShare) {
            auto* const* from = static_cast<vxArray_tag* const*>(src->real);
            auto** to = static_cast<vxArray_tag**>(b->real);
            for (std::size_t i = 0; i < src->slotCount; ++i) {
                if (from[i] != nullptr) {
                    vxArray_tag* e = sharedCopy(from[i], false);
                    e->kind_ = vxKindElement;
                    to[i] = e;
                }
            }
        }
    } else {
        std::size_t const bytes = product(src->sparse ? src->nzmax : src->count, es);
        if (withReal && src->real != nullptr && bytes != 0) {
            b->real = allocate(bytes);
            std::memcpy(b->real, src->real, bytes);
        }
        if (src->imag != nullptr && bytes != 0) {
            b->imag = allocate(bytes);
            std::memcpy(b->imag, src->imag, bytes);
        }
        if (src->ir != nullptr) {
            b->ir = static_cast<vxIndex*>(allocate(product(src->nzmax, sizeof(vxIndex))));
            std::memcpy(b->ir, src->ir, src->nzmax * sizeof(vxIndex));
        }
        if (src->jc != nullptr) {
            b->jc = static_cast<vxIndex*>(allocate(product(src->jcCount, sizeof(vxIndex))));
            std::memcpy(b->jc, src->jc, src->jcCount * sizeof(vxIndex));
        }
    }
    if (src->nfields > 0) {
        b->fieldNames = static_cast<char**>(allocateZeroed(src->nfields, sizeof(char*)));
        b->nfields = src->nfields;
        for (std::size_t i = 0; i < src->nfields; ++i) {
            b->fieldNames[i] = duplicate(src->fieldNames[i]);
        }
    }
    if (src->className != nullptr) {
        b->className = duplicate(src->className);
    }
    if (src->function.name != nullptr) {
        b->function.name = duplicate(src->function.name);
    }
    if (src->opaque != nullptr) {
        b->opaque = src->opaque;
        b->opaque->addRef();
    }
    guard.block = nullptr;
    return b;
}

vxArray_tag* vxArrayEngine::sharedCopy(vxArray_tag const* src, bool onList) {
    vxArray_tag* r = newRecord(src->classId_, (src->flags_ & 1u) != 0, (src->flags_ & 2u) != 0,
                               src->ndim_, src->dims_);
    r->data_ = src->data_;
    ++r->data_->refs;
    finish(r, onList);
    return r;
}

vxArray_tag* vxArrayEngine::copyRecordEmpty(vxArray_tag const* src) {
    RecordGuard guard{newRecord(src->classId_, (src->flags_ & 1u) != 0, (src->flags_ & 2u) != 0,
                                src->ndim_, src->dims_)};
    guard.record->data_ = copyBlock(src->data_, Elements::kEmpty, true);
    vxArray_tag* r = guard.record;
    guard.record = nullptr;
    return r;
}

vxArray_tag* vxArrayEngine::deepCopy(vxArray_tag const* src, bool onList) {
    // Level by level: each container copy starts with empty slots and goes on the work list
    // with its source; filling its slots puts the containers among them on the list. A copy
    // that fails half-way is a whole value with some slots still empty, so releasing the root
    // frees all of it.
    RecordGuard guard{copyRecordEmpty(src)};
    struct Fill {
        vxDataBlock const* from;
        vxDataBlock* to;
    };
    std::vector<Fill> work;
    if (isContainer(src->classId_)) {
        work.push_back({src->data_, guard.record->data_});
    }
    while (!work.empty()) {
        Fill const fill = work.back();
        work.pop_back();
        auto* const* from = static_cast<vxArray_tag* const*>(fill.from->real);
        auto** to = static_cast<vxArray_tag**>(fill.to->real);
        for (std::size_t i = 0; i < fill.from->slotCount; ++i) {
            if (from[i] == nullptr) {
                continue;
            }
            vxArray_tag* e = copyRecordEmpty(from[i]);
            e->kind_ = vxKindElement;
            to[i] = e;
            if (isContainer(e->classId_)) {
                work.push_back({from[i]->data_, e->data_});
            }
        }
    }
    vxArray_tag* r = guard.record;
    guard.record = nullptr;
    finish(r, onList);
    return r;
}

void vxArrayEngine::unshareOwn(vxArray_tag* r) {
    if (r->data_->refs > 1) {
        vxDataBlock* b = copyBlock(r->data_, Elements::kShare, true);
        --r->data_->refs;
        r->data_ = b;
    }
}

void vxArrayEngine::unshareDeep(vxArray_tag* r) {
    std::vector<vxArray_tag*> work{r};
    while (!work.empty()) {
        vxArray_tag* const a = work.back();
        work.pop_back();
        unshareOwn(a);
        vxDataBlock* b = a->data_;
        if (isContainer(b->classId) && b->real != nullptr) {
            auto** slots = static_cast<vxArray_tag**>(b->real);
            for (std::size_t i = 0; i < b->slotCount; ++i) {
                if (slots[i] != nullptr) {
                    work.push_back(slots[i]);
                }
            }
        }
    }
}

void vxArrayEngine::replaceReal(vxArray_tag* r, void* data) {
    if (r->data_->refs > 1) {
        vxDataBlock* b = copyBlock(r->data_, Elements::kShare, false);
        --r->data_->refs;
        r->data_ = b;
    }
    r->data_->real = data;
}

bool vxArrayEngine::reaches(vxArray_tag const* from, vxArray_tag const* target) {
    if (!isContainer(from->classId_)) {
        return false;
    }
    std::vector<vxArray_tag const*> stack{from};
    std::unordered_set<vxDataBlock const*> seen;
    while (!stack.empty()) {
        vxArray_tag const* r = stack.back();
        stack.pop_back();
        if (r == target) {
            return true;
        }
        // Every record sits in at most one slot, so only a block that records share can be
        // reached twice: those are walked once, the rest need no bookkeeping.
        vxDataBlock const* b = r->data_;
        if (!isContainer(b->classId) || b->real == nullptr ||
            (b->refs > 1 && !seen.insert(b).second)) {
            continue;
        }
        auto* const* slots = static_cast<vxArray_tag* const*>(b->real);
        for (std::size_t i = 0; i < b->slotCount; ++i) {
            if (slots[i] != nullptr) {
                stack.push_back(slots[i]);
            }
        }
    }
    return false;
}

void vxArrayEngine::setSlot(vxArray_tag* a, std::size_t slot, vxArray_tag* value, char const* fn) {
    if (value != nullptr) {
        if (value == a) {
            throwInvalidArgument(fn, "an array cannot hold itself");
        }
        if (value->kind_ != vxKindTemporary) {
            throwInvalidArgument(fn, "the value is held by a container or a workspace");
        }
        // Only a container that is itself held can lie inside the value; one held by nothing
        // cannot, so the walk (linear in the value) is skipped and nesting stays linear.
        if (a->kind_ == vxKindElement && reaches(value, a)) {
            throwInvalidArgument(fn, "the value holds the container");
        }
    }
    unshareOwn(a);
    auto** slots = static_cast<vxArray_tag**>(a->data_->real);
    vxArray_tag* old = slots[slot];
    if (value != nullptr) {
        unlinkLocal(value);
        value->kind_ = vxKindElement;
    }
    slots[slot] = value;
    if (old != nullptr) {
        release(old);
    }
}

void vxArrayEngine::linkLocal(vxArray_tag* r, vxHostCallFrame* frame) noexcept {
    if (r->call_ == frame) {
        return;
    }
    unlinkLocal(r);
    r->prev_ = nullptr;
    r->next_ = frame->head;
    if (frame->head != nullptr) {
        frame->head->prev_ = r;
    }
    frame->head = r;
    ++frame->count;
    r->call_ = frame;
    r->scope_ = vxScopeLocal;
}

void vxArrayEngine::unlinkLocal(vxArray_tag* r) noexcept {
    if (r->call_ == nullptr) {
        return;
    }
    if (r->prev_ != nullptr) {
        r->prev_->next_ = r->next_;
    } else {
        r->call_->head = r->next_;
    }
    if (r->next_ != nullptr) {
        r->next_->prev_ = r->prev_;
    }
    --r->call_->count;
    r->call_ = nullptr;
    r->prev_ = nullptr;
    r->next_ = nullptr;
    r->scope_ = vxScopeKept;
}

vxArray_tag* vxArrayEngine::frameHead(vxHostCallFrame const* frame) noexcept {
    return frame->head;
}

// ---- the record's members

std::size_t vxArray_tag::get_number_of_elements() const noexcept {
    return data_->count;
}

int vxArray_tag::get_number_of_struct_fields() const noexcept {
    return isFieldClass(classId_) ? static_cast<int>(data_->nfields) : 0;
}

vxArray_tag const* vxArray_tag::get_struct_field_by_number(std::size_t index,
                                                           std::size_t field) const noexcept {
    vxDataBlock const* b = data_;
    if (!isFieldClass(classId_) || index >= b->count || field >= b->nfields || b->real == nullptr) {
        return nullptr;
    }
    return static_cast<vxArray_tag* const*>(b->real)[index * b->nfields + field];
}

vxArray_tag* vxArray_tag::get_struct_field_by_number(std::size_t index,
                                                     std::size_t field) noexcept {
    return mutableRecord(std::as_const(*this).get_struct_field_by_number(index, field));
}

// ---- create

namespace {

vxArray* createNumeric(std::size_t ndim, std::size_t const* dims, vxClassID classId,
                       vxComplexity complexity, char const* fn) {
    vx::detail::checkExtents(ndim, dims, fn);
    auto const c = static_cast<std::uint32_t>(classId);
    if (!hasElementData(c) && c != vxVoidClass) {
        throwInvalidArgument(fn, "the class is not numeric, logical, character or void");
    }
    bool const complex = complexity != vxReal;
    if (complex && !isNumericClass(c)) {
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
    vxArray* r = mutableRecord(a);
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
    if (!hasElementData(b->classId) || !firstStored(b)) {
        return 0.0;
    }
    return readAsDouble(b->real, b->classId, 0);
}

std::int64_t vxGetScalarInt(vxArray const* a) {
    if (a == nullptr) {
        return 0;
    }
    vxDataBlock const* b = vxArrayEngine::block(a);
    if (!hasElementData(b->classId) || !firstStored(b)) {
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
    return mutableRecord(vxGetCell(static_cast<vxArray const*>(a), index));
}

int vxGetFieldNumber(vxArray const* a, char const* name) {
    if (a == nullptr || name == nullptr || !isFieldClass(vxArrayEngine::classOf(a))) {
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
    if (a == nullptr || n < 0 || !isFieldClass(vxArrayEngine::classOf(a))) {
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
    return mutableRecord(vxGetField(static_cast<vxArray const*>(a), index, name));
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
    if (!isFieldClass(vxArrayEngine::classOf(a))) {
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
    if (!hasElementData(b->classId) || b->sparse) {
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

namespace vx {

std::size_t liveArrayCount() noexcept {
    return gLiveArrays.load();
}

std::size_t liveDataBlockCount() noexcept {
    return gLiveBlocks.load();
}

} // namespace vx
