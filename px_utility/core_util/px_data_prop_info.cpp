// Plexa property information.
#include "px_utility/core_util/px_data_prop_info.hpp"

// Holds a three-way checksum setting that each query tests against one value, so both queries
// return false for a property explicitly left out.
PxDataPropInfo::PxDataPropInfo() noexcept = default;

PxDataPropInfo::PxDataPropInfo(PxDataPropInfo const& other)
    : UDPropInfoTemplate(other), functionalChecksum_(other.functionalChecksum_) {}

PxDataPropInfo::~PxDataPropInfo() = default;

bool PxDataPropInfo::isUsedInFunctionalChecksum() const noexcept {
    return functionalChecksum_ == 2;
}

bool PxDataPropInfo::useDefaultRuleToAddToChecksum() const noexcept {
    return functionalChecksum_ == 0;
}

// Neither argument stores 0, so this setter cannot bring back the default rule.
void PxDataPropInfo::setUsedInFunctionalChecksum(bool used) noexcept {
    functionalChecksum_ = used ? 2 : 1;
}
