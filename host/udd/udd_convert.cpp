// udd conversions and the opaque payload that holds an object in a host array.
#include "udd/udd_convert.hpp"

#include "udd/udd_internal.hpp"
#include "udd/udd_object.hpp"
#include "udd/udd_types.hpp"

#include "vx/vx_object.hpp"

#include <memory>

namespace {

// The payload of an opaque array that holds a UDD object: one counted handle, released when
// the last array referring to the payload goes.
class HeldObject final : public vx::OpaqueObject {
public:
    explicit HeldObject(std::unique_ptr<UDInterface> handle) noexcept
        : handle_(std::move(handle)) {}

    char const* className() const noexcept override {
        UDDatabaseClass const* cls = handle_->getDatabaseClass();
        return cls != nullptr ? cls->getName() : "UDD object";
    }

    UDInterface* object() const noexcept { return handle_->getObject()->getInterface(); }

private:
    std::unique_ptr<UDInterface> handle_;
};

} // namespace

vxArray* UDInterfaceType::toKorva(void const* value) const {
    if (value == nullptr) {
        return vxCreateDoubleMatrix(0, 0, vxReal);
    }
    std::unique_ptr<UDInterface> handle(static_cast<UDInterface const*>(value)->getReference());
    vx::OpaqueObjectPtr<HeldObject> payload(new HeldObject(std::move(handle)));
    std::size_t const dims[2] = {1, 1};
    return vxCreateOpaqueArray(2, dims, payload.get()); // the array holds its own reference
}

vxArray* uddtConvertToKorva(UDDataType* type, void const* value) {
    if (type == nullptr) {
        udd::detail::fail("uddtConvertToKorva: the data type is null");
    }
    return type->toKorva(value);
}

void* uddtConvertFromKorva(UDDataType* type, vxArray const* a) {
    if (type == nullptr || a == nullptr) {
        udd::detail::fail("uddtConvertFromKorva: the data type and the array must not be null");
    }
    return type->fromKorva(a);
}

namespace udd {

UDInterface* objectOfArray(vxArray const* a) noexcept {
    auto const* payload = dynamic_cast<HeldObject const*>(vxGetOpaqueObject(a));
    return payload != nullptr ? payload->object() : nullptr;
}

} // namespace udd
