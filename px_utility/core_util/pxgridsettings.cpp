// Grid settings: the snapping switch (registered at load) and the snapping arithmetic.
#include "px_utility/core_util/pxgridsettings.hpp"

#include <cmath>
#include <limits>

namespace {

PxFeature gChangeGridSizeTo1Px("ChangeGridSizeTo1Px",
                               "Temporary flag for not using grid for snapping",
                               "px_utility\\core_util\\pxgridsettings", "Plexa UI", 1288005, 0,
                               nullptr);

} // namespace

PxFeature* const PXFEAT_ChangeGridSizeTo1Px = &gChangeGridSizeTo1Px;

int getPlexaGridSpacing() {
    return PXFEAT_ChangeGridSizeTo1Px->value() == 1 ? 1 : 5;
}

namespace pxu {

int snapToNearestGridPoint(int x) {
    double const g = getPlexaGridSpacing();
    double const s = x < 0 ? -1.0 : 1.0;
    double snapped = std::trunc((s * g / 2 + x) / g) * g;
    // Every int is within half a spacing of a multiple inside the range, so stepping back by one
    // spacing is enough.
    if (snapped < std::numeric_limits<int>::min()) {
        snapped += g;
    } else if (snapped > std::numeric_limits<int>::max()) {
        snapped -= g;
    }
    return static_cast<int>(snapped);
}

} // namespace pxu
