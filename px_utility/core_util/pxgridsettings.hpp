/// Grid settings: the editor grid value, the snapping grid's spacing and snapping to it.
/// @file
#pragma once

#include "px_utility/pxu_export.h"

#include "feature/px_feature.hpp"

#include <cstdint>

/// Whether the editor grid is shown and its spacing. A plain value: copied and assigned by
/// value, nothing to release.
class PXGridSettings {
public:
    PXGridSettings() = default;

    bool getShowGrid() const noexcept { return showGrid_; }
    void setShowGrid(bool show) noexcept { showGrid_ = show; }
    std::uint64_t getGridSpacing() const noexcept { return gridSpacing_; }
    void setGridSpacing(std::uint64_t spacing) noexcept { gridSpacing_ = spacing; }

private:
    bool showGrid_ = false;
    std::uint64_t gridSpacing_ = 20;
};

/// The switch that turns snapping off (value 1: spacing 1) or leaves it at 5 (any other value;
/// default 0). Registered at load as "ChangeGridSizeTo1Px" ("Temporary flag for not using grid
/// for snapping", source px_utility\\core_util\\pxgridsettings, category "Plexa UI", number
/// 1288005) and removed at unload; the pointer is valid for the library's whole life.
PXU_EXPORT extern PxFeature* const PXFEAT_ChangeGridSizeTo1Px;

/// The snapping grid's spacing: 1 when PXFEAT_ChangeGridSizeTo1Px reads 1, else 5. Reads the
/// switch once (one counted read).
PXU_EXPORT int getPlexaGridSpacing();

namespace pxu {

/// x rounded to the nearest multiple of getPlexaGridSpacing(), halves away from zero (spacing 5:
/// 7 -> 5, 8 -> 10, -8 -> -10). A result beyond the int range is replaced by the nearest
/// multiple inside it (the only case: INT_MIN at spacing 5 snaps to -2147483645).
PXU_EXPORT int snapToNearestGridPoint(int x);

} // namespace pxu
