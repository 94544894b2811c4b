/*
 * Builds a turn-and-shift matrix and a flat map point from one plot centre.
 */
#include "client/Action/Receive/BuildingPlacement.h"

#include "database/TownMap/Building.h"

#include <cmath>

namespace Client {

MessageTownViewEffectCreate::Placement buildingPlacement(const Database::Building& building)
{
    const Database::Vector2 centre = building.plot.getCentre();
    const float heading = building.plot.heading();
    const float c = std::cos(heading);
    const float s = std::sin(heading);
    MessageTownViewEffectCreate::Placement placement;
    // The last four values shift: map y goes to the third axis, height stays 0. Heading 0 gives no
    // turn.
    placement.matrix = {c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, centre.x, 0.0f, centre.y, 1.0f};
    placement.point = {centre.x, centre.y};
    return placement;
}

} // namespace Client
