/*
 * Turns map points, areas or a land route into world-space polylines once, in the constructors,
 * and keeps them for a line renderer to draw. Each of these constructors picks the row and fills
 * m_polylines through toWorld(); a land route first gets its corners rounded by smooth().
 * Afterwards addLinesTo() passes the points to the renderer and bounds() measures them. A later
 * change of the view does not move them.
 */
#include "client/View/Object/StaticLineComponent.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/ViewMgr.h"
#include "database/Geometry/Vector2.h"
#include "database/SeaMap/Route.h"
#include "shared/Data/Files/DataMgr.h"

#include <algorithm>

namespace Client {

namespace {

// The box starts from these and grows over the points.
constexpr float kBoxStartMin = 3.4028235e38f;
constexpr float kBoxStartMax = -1.0f;
constexpr float kBoxHeight = 5.0f;

// The height table of the land route with the number, or none.
const std::vector<float>* heightsOf(ClientData* client, std::uint32_t landRoute)
{
    const Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    const Shared::DataMgr* rules = simulation != nullptr ? simulation->rules() : nullptr;
    if (rules == nullptr || landRoute >= rules->landRoutes.routeValues.size()) {
        return nullptr;
    }
    return &rules->landRoutes.routeValues[landRoute];
}

} // namespace

StaticLineComponent::StaticLineComponent(std::uint32_t ownerValue)
    : LogicInterface(kClassName), m_ownerValue(ownerValue)
{
}

StaticLineComponent::StaticLineComponent(std::span<const Database::Vector2> mapPoints, float halfWidth,
                                         std::uint32_t ownerValue, ClientData* client)
    : StaticLineComponent(ownerValue)
{
    m_row = 0;
    Polyline& line = m_polylines.emplace_back();
    line.reserve(mapPoints.size());
    for (const Database::Vector2& point : mapPoints) {
        line.push_back(toWorld(client, {point.x, 0.0f, point.y, halfWidth}));
    }
}

StaticLineComponent::StaticLineComponent(std::span<const anim::Vector4> mapPoints, float halfWidth,
                                         std::uint32_t ownerValue, ClientData* client)
    : StaticLineComponent(ownerValue)
{
    m_row = 0;
    Polyline& line = m_polylines.emplace_back();
    line.reserve(mapPoints.size());
    for (const anim::Vector4& point : mapPoints) {
        line.push_back(toWorld(client, {point.x, point.y, point.z, halfWidth}));
    }
}

StaticLineComponent::StaticLineComponent(std::span<const Area> areas, std::uint32_t ownerValue, ClientData* client)
    : StaticLineComponent(ownerValue)
{
    m_row = 1;
    for (const Area& area : areas) {
        Polyline& line = m_polylines.emplace_back();
        line.reserve(area.corners.size());
        for (const Database::Vector2& corner : area.corners) {
            // w is 0: a filled area has no line width, so bounds() does not widen the box for it.
            line.push_back(toWorld(client, {corner.x, 0.0f, corner.y, 0.0f}));
        }
        // The renderer fills an area as a triangle fan in the order given and does not correct its
        // winding, so the order of the corners decides which side is the front.
        if (area.kind != kInOrderAreaKind) {
            std::reverse(line.begin(), line.end());
        }
    }
}

StaticLineComponent::StaticLineComponent(const Database::Route* landRoute, std::uint32_t landRouteIndex,
                                         std::uint32_t ownerValue, ClientData* client)
    : StaticLineComponent(ownerValue)
{
    m_row = 0;
    if (landRoute == nullptr) {
        return;
    }
    const std::vector<float>* heights = heightsOf(client, landRouteIndex);
    const std::vector<Database::SeaMapCell>& cells = landRoute->points();
    std::vector<anim::Vector4> control;
    control.reserve(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // A table shorter than the route covers its first points and the rest take the default
        // height. With 3 heights and 5 cells, points 3 and 4 lie at 10.
        const float h = heights != nullptr && i < heights->size() ? (*heights)[i] : kLandRouteHeight;
        control.push_back(
            {static_cast<float>(cells[i].x), h, static_cast<float>(cells[i].y), kLandRouteHalfWidth});
    }
    m_polylines.push_back(smooth(control, client));
}

StaticLineComponent::~StaticLineComponent() = default;

void StaticLineComponent::place() {}

void StaticLineComponent::onMessage(const Core::Message&) {}

void StaticLineComponent::getSubscriptions(std::vector<std::uint32_t>&) {}

void StaticLineComponent::addLinesTo(StaticLineRenderer& renderer) const
{
    // The renderer appends, so a row has to be cleared before the same component is handed in
    // again, or its lines are there twice.
    for (const Polyline& line : m_polylines) {
        renderer.addPolyline(m_row, line);
    }
}

// A component without points returns the starting box, whose minimum lies above its maximum.
Visibility::Aabb StaticLineComponent::bounds() const
{
    Visibility::Aabb box{{kBoxStartMin, 0.0f, kBoxStartMin, 0.0f}, {kBoxStartMax, kBoxHeight, kBoxStartMax, 0.0f}};
    for (const Polyline& line : m_polylines) {
        if (line.empty()) {
            continue;
        }
        for (const anim::Vector4& point : line) {
            box.min.x = std::min(box.min.x, point.x);
            box.min.z = std::min(box.min.z, point.z);
            box.max.x = std::max(box.max.x, point.x);
            box.max.z = std::max(box.max.z, point.z);
        }
        // The first point speaks for the whole line, as a polyline is built with one half-width
        // throughout. A single line from x 10 to x 50 of half-width 4 spans 6 to 54.
        const float grow = line.front().w;
        box.min.x -= grow;
        box.min.z -= grow;
        box.max.x += grow;
        box.max.z += grow;
    }
    return box;
}

anim::Vector4 StaticLineComponent::toWorld(ClientData* client, const anim::Vector4& mapPoint)
{
    ViewMgr* views = client != nullptr ? client->getViewMgr() : nullptr;
    Render::Vector4 world;
    if (views == nullptr || !views->mapToWorld({mapPoint.x, mapPoint.y, mapPoint.z, mapPoint.w}, world)) {
        return mapPoint;
    }
    // w is a half-width and not a coordinate, so it comes from the input and not from the
    // converted vector.
    return {world.x, world.y, world.z, mapPoint.w};
}

StaticLineComponent::Polyline StaticLineComponent::smooth(std::span<const anim::Vector4> control, ClientData* client)
{
    Polyline out;
    if (control.empty()) {
        return out;
    }
    out.reserve(control.size() * 7);
    out.push_back(toWorld(client, control.front()));
    for (std::size_t i = 1; i + 1 < control.size(); ++i) {
        const anim::Vector4& p = control[i - 1];
        const anim::Vector4& q = control[i];
        const anim::Vector4& n = control[i + 1];
        const anim::Vector4 toPrevious = p - q;
        const anim::Vector4 toNext = n - q;
        const float l = anim::length3(toPrevious);
        const float t = anim::length3(toNext);
        if (l <= kShortestLeg || t <= kShortestLeg) {
            // The corner point itself is dropped, and the line runs straight from the last output
            // point to the next.
            continue;
        }
        // At most half of each leg, so the roundings at a leg's two ends can meet in its middle
        // but not overlap. Legs of 10 and 6 give min(5, 5, 3) = 3.
        const float r = std::min({l / 2.0f, kCornerRadius, t / 2.0f});
        const anim::Vector4 a = toPrevious * (r / l);
        const anim::Vector4 b = toNext * (r / t);
        const anim::Vector4 ab = a + b;
        // Runs from q + a on the incoming leg to q + b on the outgoing one, pulled inwards by ab,
        // most at the middle. With q = (0, 0), a = (-3, 0) and b = (0, 3) the middle point is
        // (-0.75, 0.75).
        const anim::Vector4 corner[] = {
            q + a,
            q + a * 0.66f + ab * 0.0625f,
            q + a * 0.33f + ab * 0.125f,
            q + ab * 0.25f,
            q + b * 0.33f + ab * 0.125f,
            q + b * 0.66f + ab * 0.0625f,
            q + b,
        };
        for (const anim::Vector4& point : corner) {
            out.push_back(toWorld(client, point));
        }
    }
    if (control.size() > 1) {
        out.push_back(toWorld(client, control.back()));
    }
    return out;
}

} // namespace Client
