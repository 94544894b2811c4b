#pragma once
#include "client/MessageTownViewEffectCreate.h"

namespace Database {
class Building;
} // namespace Database

namespace Client {

// Where the building stands, for an effect on it in the town view: turned about the vertical
// axis by its plot's heading at the plot's centre, and that centre on the town map.
MessageTownViewEffectCreate::Placement buildingPlacement(const Database::Building& building);

} // namespace Client
