/*
 * Wraps the walks from a client or an object down to the service that a component needs, testing
 * the pointers on the way so that a missing link gives a default. Queries then return 0, null or
 * the unchanged point, and commands do nothing. Removal and glides are posted as messages, while
 * setPose() writes the object's transform directly. The one state kept here is the counter behind
 * instanceSeed().
 */
#include "client/View/Object/ComponentSupport.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/Object/ObjectMessage.h"
#include "client/View/ViewMgr.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "components/RenderMeshComponent.h"
#include "core/MT19937.h"
#include "database/Geometry/Vector2.h"
#include "platform/animation/QsTransform.h"
#include "shared/SeaBattle/SeaBattleGeometry.h"
#include "shared/Sync/StepTimer.h"
#include "shared/Sync/TimeInfo.h"

namespace Client::ComponentSupport {

float simulationTime(ClientData* client)
{
    const Shared::TimeInfo* time = client != nullptr ? client->getTimeInfo() : nullptr;
    return time != nullptr ? time->seconds : 0.0f;
}

// A caller that divides by the step must test for 0 first, the result when the client, its
// simulation or the timer is absent.
float stepLength(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    return timer != nullptr ? timer->stepSeconds() : 0.0f;
}

Database::World* worldOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

std::uint32_t instanceSeed(ClientData* client)
{
    // One counter for all callers, advanced only when there is no generator. It adds before it
    // returns, so the first number is the increment itself, and the unsigned sum wraps without
    // error.
    static std::uint32_t count = 0;
    Core::MT19937* random = client != nullptr ? client->getRandom() : nullptr;
    return random != nullptr ? random->nextUInt32() : (count += 0x9E3779B9u);
}

anim::Vector4 mapToWorld(ClientData* client, const anim::Vector4& map)
{
    // Starts as a copy of the input, so the point comes back unchanged when no view manager can
    // convert it.
    Render::Vector4 world{map.x, map.y, map.z, map.w};
    if (ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr) {
        views->mapToWorld({map.x, map.y, map.z, map.w}, world);
    }
    return {world.x, world.y, world.z, world.w};
}

anim::Vector4 worldToMap(ClientData* client, const anim::Vector4& world)
{
    Render::Vector4 map{world.x, world.y, world.z, world.w};
    if (ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr) {
        views->worldToMap({world.x, world.y, world.z, world.w}, map);
    }
    return {map.x, map.y, map.z, map.w};
}

void requestRemoval(ClientData* client, const Components::Object* object)
{
    Core::MessageQueue* queue = client != nullptr ? client->getMessageQueue() : nullptr;
    if (queue != nullptr && object != nullptr) {
        queue->post(*Core::makeRef<ObjectMessage>(object->id(), ObjectMessage::kRemoveRequest));
    }
}

void moveTo(Components::Object* object, const anim::Vector4& position, const anim::Quaternion& rotation,
            float duration)
{
    if (object == nullptr || object->queue() == nullptr) {
        return;
    }
    anim::QsTransform target;
    target.translation = {position.x, position.y, position.z, 0.0f};
    target.rotation = rotation;
    // Addressed by the object's message number on the object's own queue; this call itself sets no
    // transform.
    object->queue()->post(*Core::makeRef<Components::MsgMoveTo>(object->messageNumber(), target, duration));
}

void setPose(Components::Object* object, const anim::Vector4& position, const anim::Quaternion& rotation)
{
    if (object == nullptr) {
        return;
    }
    anim::Vector4 rows[3];
    rotation.toRows(rows[0], rows[1], rows[2]);
    // The rotation's rows replace the old axes, so a scale the object had before is not kept.
    object->setTransform({rows[0], rows[1], rows[2], {position.x, position.y, position.z, 1.0f}});
}

anim::Quaternion about(float x, float y, float z, float angle)
{
    return anim::Quaternion::fromAxisAngle({x, y, z, 0.0f}, angle);
}

float headingOf(const Database::Vector2& direction)
{
    // The second map coordinate goes into the z slot, with the vertical y left at 0.
    return Shared::headingAngle({direction.x, 0.0f, direction.y, 0.0f});
}

Components::RenderableInterface* renderableOf(const Components::Object* object)
{
    if (object == nullptr) {
        return nullptr;
    }
    // Casting a null lookup gives null again, so callers have a single result to test.
    return dynamic_cast<Components::RenderableInterface*>(
        object->findInterface(Components::internName(Components::RenderableInterface::kInterfaceName)));
}

} // namespace Client::ComponentSupport
