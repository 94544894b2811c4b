#include "client/View/Object/StaticRouteComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/Object/ObjectMessage.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/SeaMap.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

const Shared::DataMgr* rulesOf(ClientData* client)
{
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

const Shared::LandRouteGraph* landRouteGraphOf(ClientData* client)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::SeaMap* model = simulation != nullptr ? simulation->seaMap().model() : nullptr;
    return model != nullptr ? &model->landRoutes() : nullptr;
}

// A land route's number, checked against the static data's routes (the host's records carry it).
const Database::Route* landRoute(const Shared::DataMgr& rules, std::int32_t number)
{
    if (number < 0 || static_cast<std::size_t>(number) >= rules.landRoutes.routes.size()) {
        return nullptr;
    }
    return rules.landRoutes.routes[static_cast<std::size_t>(number)].get();
}

// The town a land route ends at: route 2k runs from countryway k's first town to its second,
// 2k + 1 back. CountrywayEntry::kNoTown when there is no such way.
std::uint32_t endTownOf(const Shared::DataMgr& rules, std::int32_t number)
{
    const Shared::CountrywayEntry* way = number >= 0 ? rules.landRoutes.countryway(number / 2) : nullptr;
    if (way == nullptr) {
        return Shared::CountrywayEntry::kNoTown;
    }
    return (number & 1) != 0 ? way->townA : way->townB;
}

anim::Vector4 cellPoint(const Database::SeaMapCell& cell, float height, float halfWidth)
{
    return {static_cast<float>(cell.x), height, static_cast<float>(cell.y), halfWidth};
}

bool isMoving(const Database::Mover& mover)
{
    const Database::Route* route = mover.route();
    return route != nullptr && mover.routeIndex() != Database::Mover::kStopped &&
           mover.routeIndex() < route->points().size();
}

} // namespace

StaticRouteComponent::StaticRouteComponent(std::uint32_t ownerValue, Database::Convoy* convoy, ClientData* client)
    : StaticLineComponent(ownerValue), m_convoy(convoy), m_client(client)
{
    if (m_client == nullptr || !m_convoy) {
        return;
    }
    const std::vector<anim::Vector4> control = routePoints();
    m_polylines.push_back(smooth(control, m_client));
}

StaticRouteComponent::StaticRouteComponent(std::uint32_t ownerValue, Database::Trek* trek, ClientData* client)
    : StaticLineComponent(ownerValue), m_trek(trek), m_client(client)
{
    if (m_client == nullptr || !m_trek) {
        return;
    }
    const std::int32_t number = landRouteOf(*m_trek);
    const Shared::DataMgr* rules = rulesOf(m_client);
    if (rules != nullptr && number >= 0 && static_cast<std::size_t>(number) < rules->landRoutes.routeValues.size()) {
        m_heights = &rules->landRoutes.routeValues[static_cast<std::size_t>(number)];
    }
    std::vector<anim::Vector4> control;
    if (const Shared::LandRouteGraph* graph = landRouteGraphOf(m_client); rules != nullptr && graph != nullptr) {
        control = lookAheadPoints(*rules, *graph, *m_trek);
    }
    m_lookAheadCount = static_cast<std::uint32_t>(control.size());
    std::reverse(control.begin(), control.end());
    const std::vector<anim::Vector4> current = routePoints();
    control.insert(control.end(), current.begin(), current.end());
    m_polylines.push_back(smooth(control, m_client));
}

StaticRouteComponent::~StaticRouteComponent() = default;

std::int32_t StaticRouteComponent::landRouteOf(const Database::Trek& trek) { return trek.valueAA(); }

const Database::Mover* StaticRouteComponent::mover() const
{
    if (m_convoy) {
        return &m_convoy->mover();
    }
    return m_trek ? &m_trek->mover() : nullptr;
}

float StaticRouteComponent::heightAt(std::size_t point) const
{
    return m_heights != nullptr && point < m_heights->size() ? (*m_heights)[point] : kDefaultHeight;
}

anim::Vector4 StaticRouteComponent::moverPoint(float halfWidth) const
{
    const Database::Mover& moving = *mover();
    const std::vector<Database::SeaMapCell>& cells = moving.route()->points();
    const std::size_t index = moving.routeIndex();
    float height = kDefaultHeight;
    if (m_heights != nullptr && index > 0) {
        // The share of the leg from the previous waypoint already behind the mover.
        const float legX = static_cast<float>(cells[index].x) - static_cast<float>(cells[index - 1].x);
        const float legZ = static_cast<float>(cells[index].y) - static_cast<float>(cells[index - 1].y);
        const float leg = std::sqrt(legX * legX + legZ * legZ);
        const Database::Vector2 offset = moving.offset();
        const float left = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        const float travelled = leg > 0.0f ? std::clamp(1.0f - left / leg, 0.0f, 1.0f) : 1.0f;
        height = heightAt(index - 1) + (heightAt(index) - heightAt(index - 1)) * travelled;
    }
    return {moving.x(), height, moving.y(), halfWidth};
}

std::vector<anim::Vector4> StaticRouteComponent::routePoints() const
{
    std::vector<anim::Vector4> points;
    const Database::Mover* moving = mover();
    const Database::Route* route = moving != nullptr ? moving->route() : nullptr;
    if (route == nullptr) {
        return points;
    }
    const std::vector<Database::SeaMapCell>& cells = route->points();
    const bool active = isMoving(*moving);
    const std::size_t current = active ? moving->routeIndex() : 0;
    for (std::size_t i = cells.size(); i-- > current;) {
        points.push_back(cellPoint(cells[i], heightAt(i), kRouteHalfWidth));
    }
    if (active) {
        points.push_back(moverPoint(0.0f));
    }
    return points;
}

std::vector<anim::Vector4> StaticRouteComponent::lookAheadPoints(const Shared::DataMgr& rules,
                                                                  const Shared::LandRouteGraph& graph,
                                                                  const Database::Trek& trek)
{
    std::vector<anim::Vector4> points;
    const auto* destination = dynamic_cast<const Database::Town*>(trek.recordX());
    if (destination == nullptr) {
        return points;
    }
    std::uint32_t town = endTownOf(rules, landRouteOf(trek));
    // Each land route at most once: a graph that leads in circles ends the look-ahead.
    std::size_t steps = rules.landRoutes.routes.size();
    while (town != destination->index && steps-- > 0) {
        const std::int32_t next = graph.link(town, destination->index);
        const Database::Route* route = landRoute(rules, next);
        if (route == nullptr) {
            break;
        }
        const auto number = static_cast<std::size_t>(next);
        const std::vector<float>* heights =
            number < rules.landRoutes.routeValues.size() ? &rules.landRoutes.routeValues[number] : nullptr;
        const std::vector<Database::SeaMapCell>& cells = route->points();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const float height = heights != nullptr && i < heights->size() ? (*heights)[i] : kDefaultHeight;
            points.push_back(cellPoint(cells[i], height, kRouteHalfWidth));
        }
        town = endTownOf(rules, next);
    }
    return points;
}

void StaticRouteComponent::getSubscriptions(std::vector<std::uint32_t>& ids) { ids.push_back(Components::MsgTimer::kId); }

void StaticRouteComponent::onMessage(const Core::Message& message)
{
    if (message.id() != Components::MsgTimer::kId || m_client == nullptr || m_polylines.empty()) {
        return;
    }
    const Database::Mover* moving = mover();
    if (moving == nullptr || !isMoving(*moving)) {
        return;
    }
    Polyline& line = m_polylines.front();
    const auto count = static_cast<std::int64_t>(moving->route()->points().size());
    const std::int64_t index = moving->routeIndex();
    const std::int64_t d = (index > count ? count : count - index) + m_lookAheadCount;
    const std::int64_t f = 7 * d - 9;
    if (d == 0) {
        line.clear();
    } else {
        std::int64_t e = 0;
        if (d == 1) {
            e = count < 3 ? 1 : 4;
        } else {
            e = index > 1 ? 7 * d - 3 : 7 * d - 6;
        }
        const auto size = static_cast<std::int64_t>(line.size());
        if (size > e) {
            line.resize(static_cast<std::size_t>(e));
        } else if (size > f) {
            line.pop_back();
        }
    }

    const anim::Vector4 position = toWorld(m_client, moverPoint(kRouteHalfWidth));
    const auto size = static_cast<std::int64_t>(line.size());
    bool replaced = false;
    if (size > f && size >= 2) {
        // Ahead of the last point as seen along the last segment: the last point moves there.
        const anim::Vector4& last = line[line.size() - 1];
        const anim::Vector4& before = line[line.size() - 2];
        const float along = (last.x - before.x) * (position.x - last.x) + (last.z - before.z) * (position.z - last.z);
        if (along >= 0.0f) {
            line.back() = position;
            replaced = true;
        }
    }
    if (!replaced) {
        line.push_back(position);
    }

    Components::Object* object = owner();
    if (object == nullptr || object->queue() == nullptr) {
        return;
    }
    if (!m_linesChanged) {
        m_linesChanged = Core::makeRef<ObjectMessage>(object->id(), ObjectMessage::kLinesChanged);
    }
    object->queue()->post(*m_linesChanged);
}

} // namespace Client
