// kcos values: construction and copies.
#include "kcos/kcos_value.hpp"

#include "ut/ut_alloc.hpp"
#include "vx/vx_scope.hpp"

#include <new>
#include <utility>

namespace kcos {

namespace {

// Builds kcos values of each kind, copies them, and puts those made with new in host blocks. The
// factories start from the empty value and fill only the field their kind uses. Host arrays pass
// through a shared copy, both in ofArray and when a value is copied, so each value owns an array
// of its own.
matrix::unique_vxarray_ptr sharedCopy(vxArray const* a) {
    if (a == nullptr) {
        return nullptr;
    }
    matrix::unique_vxarray_ptr copy(vxCreateSharedCopyNotOnArrayList(a));
    if (copy == nullptr) {
        throw std::bad_alloc();
    }
    return copy;
}

} // namespace

COSValue COSValue::ofDouble(double value) noexcept {
    COSValue v;
    v.kind_ = Kind::kDouble;
    v.number_ = value;
    return v;
}

COSValue COSValue::ofLogical(bool value) noexcept {
    COSValue v;
    v.kind_ = Kind::kLogical;
    v.number_ = value ? 1.0 : 0.0;
    return v;
}

COSValue COSValue::ofInt32(std::int32_t value) noexcept {
    COSValue v;
    v.kind_ = Kind::kInt32;
    // A double holds every int32 exactly, so the cast back in int32() loses nothing.
    v.number_ = value;
    return v;
}

COSValue COSValue::ofText(std::string text) {
    COSValue v;
    v.kind_ = Kind::kText;
    v.text_ = std::move(text);
    return v;
}

COSValue COSValue::ofObjects(std::vector<COSInterfacePtr> objects) noexcept {
    COSValue v;
    v.kind_ = Kind::kObjects;
    v.objects_ = std::move(objects);
    return v;
}

COSValue COSValue::ofArray(vxArray const* a) {
    COSValue v;
    // Null leaves the value empty, so a value made here with kind kArray holds an array.
    if (a != nullptr) {
        v.kind_ = Kind::kArray;
        v.array_ = sharedCopy(a);
    }
    return v;
}

COSValue::COSValue(COSValue const& other)
    : kind_(other.kind_), number_(other.number_), text_(other.text_), objects_(other.objects_),
      array_(sharedCopy(other.array_.get())) {}

COSValue& COSValue::operator=(COSValue const& other) {
    if (this != &other) {
        // The copy may throw, so it is made first; the move after it cannot, and a failure leaves
        // the old value whole.
        COSValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void* COSValue::operator new(std::size_t size) {
    return utMallocWithCheck(size);
}

void COSValue::operator delete(void* block) noexcept {
    utFree(block);
}

} // namespace kcos
