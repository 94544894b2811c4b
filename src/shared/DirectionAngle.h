#pragma once
#include "database/Geometry/Vector2.h"

namespace Shared {

// The heading of a direction on a float map: atan2(x, y) of the normalised direction (x first),
// +-pi/2 for a direction with no y part to speak of.
float directionAngle(Database::Vector2 direction);
// The heading of the opposite direction: directionAngle plus pi, -+pi/2 without a y part.
float oppositeDirectionAngle(Database::Vector2 direction);

} // namespace Shared
