// udd property information: the abstract information and the standard template.
#include "udd/udd_propinfo.hpp"

UDPropInfo::UDPropInfo() noexcept = default;

UDPropInfo::UDPropInfo(UDPropInfo const& other)
    : UDObject(), readFailure_(other.readFailure_), failureMessage_(other.failureMessage_),
      internalOnly_(other.internalOnly_) {}

UDPropInfo::~UDPropInfo() = default;

void UDPropInfo::setReadFailure(udd::ReadFailure failure, char const* message) {
    failureMessage_ = message != nullptr ? message : "";
    readFailure_ = failure;
}

char const* UDPropInfo::getReadFailureMessage() const noexcept {
    return failureMessage_.empty() ? "The property cannot be read." : failureMessage_.c_str();
}

UDPropInfoTemplate::UDPropInfoTemplate() noexcept = default;

UDPropInfoTemplate::UDPropInfoTemplate(char const* name, UDDataType* type, bool serializeAccess)
    : name_(name != nullptr ? name : ""), type_(type), serializeAccess_(serializeAccess) {}

UDPropInfoTemplate::UDPropInfoTemplate(UDPropInfoTemplate const& other)
    : UDPropInfo(other), name_(other.name_), type_(other.type_),
      serializeAccess_(other.serializeAccess_) {}

UDPropInfoTemplate::~UDPropInfoTemplate() = default;

bool UDPropInfoTemplate::isSerializeAccess() const {
    return serializeAccess_;
}

UDDataType* UDPropInfoTemplate::getDataType(UDInterface* /*object*/) const {
    return type_;
}

char const* UDPropInfoTemplate::getName() const {
    return name_.c_str();
}

void UDPropInfoTemplate::setName(char const* name) {
    name_ = name != nullptr ? name : "";
}
