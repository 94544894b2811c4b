/*
 * Moves an object on the sea map along with its mover, in two separate steps. Simulation steps
 * push the mover's heading and position into the follower; timer messages read a blended transform
 * back out of it and give it to the owner. animate() goes round the follower and puts the object
 * straight at the mover's present place. Both ways take their height from currentHeight().
 */
#include "client/View/Object/SeaMapComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "client/View/ViewMgr.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "database/SeaMap/Mover.h"
#include "shared/Sync/StepTimer.h"

#include <cmath>

namespace Client {

SeaMapComponent::SeaMapComponent(const char* className, ClientData* client, Database::Mover* entry,
                                 const std::vector<float>* heights)
    : LogicInterface(className), m_entry(entry), m_heights(heights), m_client(client)
{
}

SeaMapComponent::~SeaMapComponent() = default;

void SeaMapComponent::getSubscriptions(std::vector<std::uint32_t>& ids)
{
    ids.push_back(MessageSimuTimeStep::kId);
    ids.push_back(Components::MsgTimer::kId);
}

float SeaMapComponent::currentHeight() const
{
    if (m_heights == nullptr || m_entry == nullptr || m_entry->route() == nullptr) {
        return kSeaHeight;
    }
    // The index names the point being approached, so the leg runs from i - 1 to i. Index 0 has no
    // leg behind it, and the heights run parallel to the route's points, so i has to lie within
    // both lists.
    const std::size_t i = m_entry->routeIndex();
    const auto& points = m_entry->route()->points();
    if (i == 0 || i >= m_heights->size() || i >= points.size()) {
        return kSeaHeight;
    }
    const float h0 = (*m_heights)[i - 1];
    const float h1 = (*m_heights)[i];
    const float legX = static_cast<float>(points[i].x) - static_cast<float>(points[i - 1].x);
    const float legZ = static_cast<float>(points[i].y) - static_cast<float>(points[i - 1].y);
    const float leg = legX * legX + legZ * legZ;
    if (leg <= kShortLeg) {
        return h0;
    }
    // The share of the leg covered, as straight distance from its start. On a leg from (0, 0) to
    // (3, 4) with heights 10 and 20, a mover 2.5 cells along has s = 0.5 and height 15.
    const float dx = m_entry->x() - static_cast<float>(points[i - 1].x);
    const float dz = m_entry->y() - static_cast<float>(points[i - 1].y);
    const float s = std::sqrt(dx * dx + dz * dz) / std::sqrt(leg);
    return h0 * (1.0f - s) + h1 * s;
}

void SeaMapComponent::onMessage(const Core::Message& message)
{
    if (m_client == nullptr || m_entry == nullptr) {
        return;
    }
    if (message.id() == MessageSimuTimeStep::kId) {
        const auto* step = dynamic_cast<const MessageSimuTimeStep*>(&message);
        Simulation* simulation = m_client->getSimulation();
        const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
        // A stopped or unseen mover adds no sample; the timer branch still reads what the follower
        // holds.
        if (step == nullptr || timer == nullptr || m_entry->routeIndex() == Database::Mover::kStopped ||
            !ClientSeaMap::isVisible(*m_entry)) {
            return;
        }
        m_follower.push(m_client, m_entry->heading(), step->seconds(),
                        {m_entry->x(), currentHeight(), m_entry->y(), 0.0f}, timer->stepSeconds());
    } else if (message.id() == Components::MsgTimer::kId) {
        const auto* timer = dynamic_cast<const Components::MsgTimer*>(&message);
        if (timer == nullptr || owner() == nullptr) {
            return;
        }
        if (const auto sample = m_follower.sample(timer->time, 1.0f)) {
            owner()->setTransform(sample->transform);
        }
    }
}

void SeaMapComponent::animate()
{
    if (m_client == nullptr || m_entry == nullptr || owner() == nullptr) {
        return;
    }
    const Render::Vector4 map{m_entry->x(), currentHeight(), m_entry->y(), 0.0f};
    // Starts as the map point, so without a view manager the object takes map coordinates.
    Render::Vector4 world = map;
    if (ViewMgr* views = m_client->getViewMgr()) {
        views->mapToWorld(map, world);
    }
    owner()->setTransform(headingTransform(m_entry->heading(), 1.0f, {world.x, world.y, world.z, world.w}));
}

} // namespace Client
