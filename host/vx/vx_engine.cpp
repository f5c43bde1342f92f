// vx engine: records and data blocks, sharing, copies, destruction and the host calls' local
// lists, with the allocation and name helpers the vx files share.
#include "vx/vx_engine_internal.hpp"

#include "ut/ut_alloc.hpp"
#include "vx/vx_names.hpp"

#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

std::atomic<std::size_t> gLiveArrays{0};
std::atomic<std::size_t> gLiveBlocks{0};

// Frees a record that a failed creation left half built.
struct RecordGuard {
    vxArray_tag* record;
    ~RecordGuard() {
        if (record != nullptr) {
            vxArrayEngine::release(record);
        }
    }
};

} // namespace

// ---- helpers shared by the vx files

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

vxHostCallFrame*& innermostFrame() noexcept {
    thread_local vxHostCallFrame* innermost = nullptr;
    return innermost;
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

vxArray_tag* vxArrayEngine::mutableRecord(vxArray_tag const* a) noexcept {
    // The engine owns every record; const only marks what callers may change.
    return const_cast<vxArray_tag*>(a);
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

namespace vx {

std::size_t liveArrayCount() noexcept {
    return gLiveArrays.load();
}

std::size_t liveDataBlockCount() noexcept {
    return gLiveBlocks.load();
}

} // namespace vx
