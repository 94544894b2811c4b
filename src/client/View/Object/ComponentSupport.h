#pragma once
// What the game-logic components of the town and the sea map share: the client's clocks, the
// current view's map conversions, the hand-over of an object for removal, glides and turns.
#include "platform/animation/Quaternion.h"
#include "platform/animation/Vector4.h"

#include <cstdint>

namespace Components {
class Object;
class RenderableInterface;
} // namespace Components

namespace Database {
class World;
struct Vector2;
} // namespace Database

namespace Client {

class ClientData;

namespace ComponentSupport {

// The client simulation's time (seconds); 0 without a clock.
float simulationTime(ClientData* client);
// The length of one simulation step (seconds), the divisor of every glide; 0 without a timer.
float stepLength(ClientData* client);
// The client's world, or none.
Database::World* worldOf(ClientData* client);

// A number fixed per component for the phases of its swell: a draw of the client's generator,
// a running count without one.
std::uint32_t instanceSeed(ClientData* client);

// The current view's conversions; the point itself without a view.
anim::Vector4 mapToWorld(ClientData* client, const anim::Vector4& map);
anim::Vector4 worldToMap(ClientData* client, const anim::Vector4& world);

// Asks the view to destroy the object (the remove request on the client's queue).
void requestRemoval(ClientData* client, const Components::Object* object);
// Glides the object to the pose (scale 1) within the seconds.
void moveTo(Components::Object* object, const anim::Vector4& position, const anim::Quaternion& rotation,
            float duration);
// Sets the object's transform at once.
void setPose(Components::Object* object, const anim::Vector4& position, const anim::Quaternion& rotation);

// The turn by the angle about the axis.
anim::Quaternion about(float x, float y, float z, float angle);
inline anim::Quaternion aboutVertical(float angle) { return about(0.0f, 1.0f, 0.0f, angle); }
// The heading of a map direction (x, z): atan2(x, z) + pi in 0 to 2 pi.
float headingOf(const Database::Vector2& direction);

Components::RenderableInterface* renderableOf(const Components::Object* object);

} // namespace ComponentSupport

} // namespace Client
