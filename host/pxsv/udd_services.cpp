// pxsv UDD services.
#include "pxsv/udd_services.hpp"

#include "pxsv/diagnostic.hpp"
#include "pxsv/message_id.hpp"
#include "udd/udd_exception.hpp"
#include "udd/udd_types.hpp"

#include <cmath>
#include <limits>
#include <new>
#include <string>

namespace {

class ServicesBooleanType final : public udd::ByteValueType {
public:
    ServicesBooleanType() : ByteValueType("svBoolean") {}
    vxArray* toKorva(void const* value) const override {
        return BooleanDataType::getType()->toKorva(value);
    }
    void* fromKorva(vxArray const* a) const override {
        return BooleanDataType::getType()->fromKorva(a);
    }
};

class ServicesIntType final : public udd::Int32ValueType {
public:
    ServicesIntType() : Int32ValueType("svInt32") {}
    vxArray* toKorva(void const* value) const override {
        return IntDataType::getType()->toKorva(value);
    }
    void* fromKorva(vxArray const* a) const override {
        return IntDataType::getType()->fromKorva(a);
    }
};

} // namespace

pxsvDiagnosticImpl* pxsvCreateDiagnosticFromUDDException(Exception const* e) {
    try {
        return pxsvCreateDiagnosticFromMessageID(
            korva::udd::Failure(e != nullptr ? e->getMessage() : ""));
    } catch (std::bad_alloc const&) {
        return nullptr;
    }
}

UDDataType* getPXSVBooleanType() noexcept {
    static ServicesBooleanType type;
    return &type;
}

UDDataType* getPXSVIntType() noexcept {
    static ServicesIntType type;
    return &type;
}
