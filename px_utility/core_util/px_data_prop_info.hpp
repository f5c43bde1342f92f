/// Plexa property information: UDD properties with a functional-checksum setting.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "udd/udd_propinfo.hpp"

#include <cstdint>

/// A UDD property information (UDPropInfoTemplate: name, data type, saved flag) that also says
/// whether the property takes part in functional checksums: setting 0 follows the default rule
/// (the saved flag), 1 leaves the property out, 2 takes it in. Only the destructor is overridden;
/// isSerializeAccess and getDataType are the template's.
class PXU_EXPORT PxDataPropInfo : public UDPropInfoTemplate {
public:
    /// Setting 0.
    PxDataPropInfo() noexcept;
    /// Copies the template's part and the setting; the copy is in no container.
    PxDataPropInfo(PxDataPropInfo const& other);
    ~PxDataPropInfo() override;

    /// Setting 2.
    bool isUsedInFunctionalChecksum() const noexcept;
    /// Setting 0.
    bool useDefaultRuleToAddToChecksum() const noexcept;

protected:
    /// Stores 2 for true, 1 for false.
    void setUsedInFunctionalChecksum(bool used) noexcept;

private:
    std::int32_t functionalChecksum_ = 0;
};
