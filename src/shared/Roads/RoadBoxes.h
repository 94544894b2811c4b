#pragma once
#include "database/Geometry/Vector2.h"

#include <cstdint>

namespace Database {
class CollisionBox;
}

namespace Shared::DbAccessRoads {

// A box centred on the position whose front edge (24 long for selectors 1 to 3, else 8) runs
// along the unit road direction; its sides are 8 long.
void alignToRoad(Database::Vector2 direction, Database::CollisionBox& box, Database::Vector2 position,
                 std::uint32_t selector);

} // namespace Shared::DbAccessRoads
