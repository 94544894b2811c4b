/*
 * Poses an obstacle's object from its database record: the vector goes through the map-to-world
 * conversion, the last value gives the turn about the vertical, and no message is subscribed to
 * afterwards.
 */
#include "client/View/Object/ObstacleComponent.h"

#include "client/View/Object/ComponentSupport.h"
#include "database/Battles/SeaBattleObstacle.h"

#include <bit>

namespace Client {

ObstacleComponent::ObstacleComponent(Database::SeaBattleObstacle* record, ClientData* client)
    : LogicInterface(kClassName), m_record(record), m_client(client)
{
}

ObstacleComponent::~ObstacleComponent() = default;

float ObstacleComponent::headingOf(const Database::SeaBattleObstacle& record)
{
    // The bits are reinterpreted, not converted: 0x3F800000 gives 1.0 radian, where a numeric cast
    // would give about a thousand million.
    return std::bit_cast<float>(record.lastValue());
}

void ObstacleComponent::place()
{
    if (m_client == nullptr || owner() == nullptr || !m_record) {
        return;
    }
    const Database::Vector4& at = m_record->vector();
    ComponentSupport::setPose(owner(), ComponentSupport::mapToWorld(m_client, {at.x, at.y, at.z, at.w}),
                              ComponentSupport::aboutVertical(headingOf(*m_record)));
}

void ObstacleComponent::onMessage(const Core::Message&) {}

void ObstacleComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

} // namespace Client
