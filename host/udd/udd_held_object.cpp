// udd held objects: the opaque payload that holds a UDD object in a host array.
#include "udd/udd_held_object.hpp"

#include "udd/udd_object.hpp"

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

namespace udd {

vxArray* arrayHoldingObject(UDInterface const& object) {
    std::unique_ptr<UDInterface> handle(object.getReference());
    vx::OpaqueObjectPtr<HeldObject> payload(new HeldObject(std::move(handle)));
    std::size_t const dims[2] = {1, 1};
    return vxCreateOpaqueArray(2, dims, payload.get()); // the array holds its own reference
}

UDInterface* objectOfArray(vxArray const* a) noexcept {
    auto const* payload = dynamic_cast<HeldObject const*>(vxGetOpaqueObject(a));
    return payload != nullptr ? payload->object() : nullptr;
}

} // namespace udd
