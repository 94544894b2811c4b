/*
 * Builds a box at a road position, turned to the road's direction. The box is first laid out from
 * a corner and then shifted onto its centre.
 */
#include "shared/Roads/RoadBoxes.h"

#include "database/Geometry/CollisionBox.h"
#include "shared/DirectionAngle.h"

#include <cmath>

namespace Shared::DbAccessRoads {

namespace {

constexpr float kSide = 8.0f;
constexpr float kLongFront = 24.0f;

} // namespace

void alignToRoad(Database::Vector2 direction, Database::CollisionBox& box, Database::Vector2 position,
                 std::uint32_t selector)
{
    // The angle is taken from the road direction turned a quarter to the left.
    const float heading = oppositeDirectionAngle({-direction.y, direction.x});
    const float s = std::sin(heading);
    const float c = std::cos(heading);
    const float front = selector >= 1 && selector <= 3 ? kLongFront : kSide;
    // Rows of the transform: the front axis (c, -s) and the corner at the position.
    Database::CollisionBox::Transform transform = {};
    transform[0] = {c, 0.0f, -s, 0.0f};
    transform[3] = {position.x, 0.0f, position.y, 1.0f};
    box.setFromTransform(transform, front, kSide);
    // The transform put a corner at the position, so the box moves by the difference to its
    // centre; the extremes are updated after that move because they depend on it.
    const Database::Vector2 centre = box.getCentre();
    box.translate(position.x - centre.x, position.y - centre.y);
    box.updateExtremes();
}

} // namespace Shared::DbAccessRoads
