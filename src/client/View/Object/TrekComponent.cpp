/*
 * Ties a trek to the sea map component's movement and swaps in other route heights whenever the
 * trek's land route number changes.
 */
#include "client/View/Object/TrekComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/MessageSimuTimeStep.h"
#include "client/Simulation/Simulation.h"
#include "database/Fleet/Trek.h"
#include "shared/Data/Files/DataMgr.h"

namespace Client {

namespace {

// The heights of the land route's points; none for a number the static data does not hold (the
// number comes from the host in a joined game).
const std::vector<float>* landRouteHeights(ClientData* client, std::int32_t landRoute)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr || landRoute < 0) {
        return nullptr;
    }
    const auto& heights = rules->landRoutes.routeValues;
    const auto index = static_cast<std::size_t>(landRoute);
    // The number must exist in both tables. The result points into the static data and is not
    // owned by the caller.
    if (index >= heights.size() || index >= rules->landRoutes.routes.size()) {
        return nullptr;
    }
    return &heights[index];
}

// The -1 for a missing trek is turned into null heights by the check for negative numbers.
std::int32_t landRouteOf(const Database::Trek* trek) { return trek != nullptr ? trek->valueAA() : -1; }

} // namespace

// The base is built before m_trek and m_landRoute, so its arguments must come from the parameters.
TrekComponent::TrekComponent(ClientData* client, Database::Trek* trek)
    : SeaMapComponent(kClassName, client, trek != nullptr ? &trek->mover() : nullptr,
                      landRouteHeights(client, landRouteOf(trek))),
      m_trek(trek),
      m_landRoute(landRouteOf(trek))
{
}

TrekComponent::~TrekComponent() = default;

void TrekComponent::onMessage(const Core::Message& message)
{
    // Runs before the base handles the step, so that step already uses the new route's heights. An
    // unknown number sets them to null.
    if (message.id() == MessageSimuTimeStep::kId && m_trek && m_trek->valueAA() != m_landRoute) {
        m_landRoute = m_trek->valueAA();
        setHeights(landRouteHeights(client(), m_landRoute));
    }
    SeaMapComponent::onMessage(message);
}

} // namespace Client
