// kcos arrays: the element table behind an opaque host array, the om* functions and what a
// class reads from its arrays.
#include "kcos/kcos_array.hpp"

#include "kcos/kcos_internal.hpp"
#include "pxsv/message_id.hpp"
#include "ut/ut_alloc.hpp"
#include "vx/vx_matrix.hpp"
#include "vx/vx_object.hpp"

#include <new>
#include <string>
#include <utility>

namespace kcos {

namespace {

using detail::throwError;

// The opaque object of a kcos array: the class and one slot per element.
class ElementTable : public vx::OpaqueObject {
public:
    // count slots, all empty. std::bad_alloc when memory is exhausted.
    ElementTable(COSClass const& cls, std::size_t count) : class_(cls), count_(count) {
        // Asks for at least one slot, so a null result here means memory ran out and not that the
        // table is empty. The zeroed block makes each slot start as a null pointer, which the rest
        // of the table reads as an empty slot.
        slots_ =
            static_cast<COSInterface**>(utCalloc(count == 0 ? 1 : count, sizeof(COSInterface*)));
        if (slots_ == nullptr) {
            throw std::bad_alloc();
        }
    }
    // Gives back the one reference each filled slot owns, then frees the slot block itself. An
    // object still referenced from elsewhere lives on.
    ~ElementTable() override {
        for (std::size_t i = 0; i < count_; ++i) {
            if (slots_[i] != nullptr) {
                slots_[i]->release();
            }
        }
        utFree(slots_);
    }

    char const* className() const noexcept override { return class_.getName().c_str(); }
    vxArray* getProperty(std::size_t index, char const* name) const override;
    bool setProperty(std::size_t index, char const* name, vxArray const* value) override;

    COSClass const& cls() const noexcept { return class_; }
    std::size_t count() const noexcept { return count_; }
    COSInterface* at(std::size_t i) const noexcept { return slots_[i]; }
    // Takes the new reference before dropping the old one: if the slot already holds this element
    // and owns its last reference, releasing first would destroy the object about to be stored.
    // The index is not checked here, so callers must have done it.
    void put(std::size_t i, COSInterface* element) noexcept {
        if (element != nullptr) {
            element->addRef();
        }
        if (slots_[i] != nullptr) {
            slots_[i]->release();
        }
        slots_[i] = element;
    }

    static void* operator new(std::size_t size) { return utMallocWithCheck(size); }
    static void operator delete(void* block) noexcept { utFree(block); }

private:
    // A plain reference is enough because registered classes are never freed.
    COSClass const& class_;
    std::size_t count_;
    COSInterface** slots_ = nullptr;
};

// The cast gives null when the payload is some other kind of opaque object, and that is the test
// omIsKCOS rests on.
ElementTable const* tableOf(vxArray const* a) noexcept {
    return dynamic_cast<ElementTable const*>(vxGetOpaqueObject(a));
}

ElementTable const& checkedTable(vxArray const* a, char const* fn) {
    ElementTable const* t = tableOf(a);
    if (t == nullptr) {
        throwError(korva::kcos::NotKCOS(fn));
    }
    return *t;
}

// Valid indexes run from 0 to count minus 1: with 3 slots, 2 passes and 3 throws. A table without
// slots rejects every index.
void checkIndex(ElementTable const& t, std::size_t index) {
    if (index >= t.count()) {
        throwError(korva::kcos::IndexOutOfRange(index, t.count()));
    }
}

COSClass const& checkedClass(COSNameID name) {
    COSClass const* cls = findClass(name);
    if (cls == nullptr) {
        throwError(korva::kcos::UnknownClass(name.str()));
    }
    return *cls;
}

// A new kcos array of cls with the extents and a table of its own (filled from source's
// slots when source is given).
vxArray* makeArray(COSClass const& cls, std::size_t ndim, std::size_t const* dims,
                   ElementTable const* source) {
    // The count is the product of the extents, so 2-by-3 goes 1, 2, 6, and a single zero extent
    // gives no slots. No extents at all also gives none, hence the special start value. A product
    // that overflows is reported as exhausted memory, before anything is allocated.
    std::size_t count = ndim == 0 ? 0 : 1;
    for (std::size_t k = 0; k < ndim; ++k) {
        if (__builtin_mul_overflow(count, dims[k], &count)) {
            throw std::bad_alloc();
        }
    }
    // The smart pointer owns the table while the slots are filled and the array is made, so an
    // exception on the way frees the table and the references it has taken.
    vx::OpaqueObjectPtr<ElementTable> table(new ElementTable(cls, count));
    if (source != nullptr) {
        // Stops at the shorter of the two tables; slots past the end of source stay empty. Each
        // put takes a new reference, so both tables share the objects but not the slots.
        for (std::size_t i = 0; i < count && i < source->count(); ++i) {
            table->put(i, source->at(i));
        }
    }
    return vxCreateOpaqueArray(ndim, dims, table.get()); // the array holds its own reference
}

} // namespace

// Reading is lenient where setProperty is strict: an index past the table gives null here but
// throws there. An empty slot or an unknown name is no exception in either.
vxArray* ElementTable::getProperty(std::size_t index, char const* name) const {
    if (index >= count_ || slots_[index] == nullptr) {
        return nullptr;
    }
    COSInterface const* object = slots_[index];
    COSInterfacePtr const member = object->findMember(COSNameID(name));
    COSPropInfo const* prop = cosiToProp(member.get());
    if (prop == nullptr) {
        return nullptr;
    }
    COSConversion const& conversion = detail::conversionFromAny(*prop);
    COSValue* value = prop->getValue(object);
    // The value from getValue must go back through releaseValue on both paths; without the catch,
    // a failing conversion would leak it and leave the live value count too high.
    try {
        vxArray* a = conversion.convert(*value);
        prop->releaseValue(value);
        return a;
    } catch (...) {
        prop->releaseValue(value);
        throw;
    }
}

bool ElementTable::setProperty(std::size_t index, char const* name, vxArray const* value) {
    checkIndex(*this, index);
    COSInterface* object = slots_[index];
    if (object == nullptr) {
        return false;
    }
    COSInterfacePtr const member = object->findMember(COSNameID(name));
    COSPropInfo const* prop = cosiToProp(member.get());
    if (prop == nullptr) {
        return false;
    }
    COSConversion const& conversion = detail::conversionFromAny(*prop);
    // A null value stores an empty COSValue as a held value. Later reads then give that empty
    // value and do not fall back to the property's default.
    prop->setValue(object, value == nullptr ? COSValue() : conversion.toValue(value));
    return true;
}

vxArray* detail::objectsToArray(COSClass const& cls, std::vector<COSInterfacePtr> const& objects) {
    std::size_t const dims[2] = {1, objects.size()};
    // The row array is owned locally until the end, so a rejected object or a failed step frees
    // it. Filling through omSetArrayElement applies the class check to each object.
    matrix::unique_vxarray_ptr a(makeArray(cls, 2, dims, nullptr));
    for (std::size_t i = 0; i < objects.size(); ++i) {
        omSetArrayElement(a.get(), i, objects[i]);
    }
    return matrix::to_korva(std::move(a));
}

std::vector<COSInterfacePtr> detail::arrayToObjects(vxArray const* a) {
    ElementTable const& t = checkedTable(a, "arrayToObjects");
    std::vector<COSInterfacePtr> objects;
    objects.reserve(t.count());
    for (std::size_t i = 0; i < t.count(); ++i) {
        // Each entry takes its own reference, so the vector stays valid if the slots change later.
        // Empty slots become null entries, which keeps positions equal to slot indexes.
        objects.emplace_back(t.at(i));
    }
    return objects;
}

// The member name of an enumeration array's slot: a class reading one of its kcos arrays.
char const* COSClass::getEnumerationElementName(vxArray const* a, std::size_t j) const {
    COSInterfacePtr const element = omGetArrayElement(a, j);
    // An empty slot matches no member and ends as "". A name that is found points into this
    // class's own storage, so it stays valid after the element reference is dropped.
    char const* name = memberName(element.get());
    return name == nullptr ? "" : name;
}

} // namespace kcos

using namespace kcos;

bool omIsKCOS(vxArray const* a) noexcept {
    return tableOf(a) != nullptr;
}

COSClass const* omGetKCOSClass(vxArray const* a) noexcept {
    ElementTable const* t = tableOf(a);
    return t == nullptr ? nullptr : &t->cls();
}

COSInterfacePtr omGetArrayElement(vxArray const* a, std::size_t index) {
    ElementTable const& t = checkedTable(a, "omGetArrayElement");
    checkIndex(t, index);
    return COSInterfacePtr(t.at(index));
}

void omSetArrayElement(vxArray* a, std::size_t index, COSInterfacePtr const& element) {
    // The lookup takes and returns const, but a itself is not const here, so the cast only
    // restores the access the caller already had.
    auto& t = const_cast<ElementTable&>(checkedTable(a, "omSetArrayElement"));
    checkIndex(t, index);
    if (element != nullptr) {
        COSClass const* cls = element->getClass();
        // isA walks up from the element's class, so an object of a derived class fits into an
        // array of its base, but not the other way round. An object without a class is refused
        // too.
        if (cls == nullptr || !cls->isA(t.cls().getName())) {
            throwError(korva::kcos::WrongClass(cls == nullptr ? "(none)" : cls->getName().str(),
                                               t.cls().getName().str()));
        }
    }
    t.put(index, element.get());
}

vxArray* omCreateKCOSMatrix(std::size_t m, std::size_t n, COSNameID const& className) {
    std::size_t const dims[2] = {m, n};
    return makeArray(checkedClass(className), 2, dims, nullptr);
}

vxArray* omCreateKCOSArray(std::size_t ndim, std::size_t const* dims, COSNameID const& className) {
    COSClass const& cls = checkedClass(className);
    if (ndim > 0 && dims == nullptr) {
        throwError(korva::vx::InvalidArgument("omCreateKCOSArray", "the extents are missing"));
    }
    return makeArray(cls, ndim, dims, nullptr);
}

std::size_t omGetNumberOfElementsInUnderlyingArray(vxArray const* a) {
    return checkedTable(a, "omGetNumberOfElementsInUnderlyingArray").count();
}

vxArray* kcosConvertArrayToExternal(vxArray const* a) {
    ElementTable const& t = checkedTable(a, "kcosConvertArrayToExternal");
    // Passes a's present extents with its table as the source. The objects are not cloned, so a
    // property set on one of them shows through both arrays.
    return makeArray(t.cls(), vxGetNumberOfDimensions(a), vxGetDimensions(a), &t);
}
