// The town view's minimap content and the HUD's map services: building quads, road, outline and
// wall lines, minimap coordinates, the camera's footprint, the markers and a click on the map.
#include "client/View/TownView.h"

#include "client/ClientConfig.h"
#include "client/ClientData.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/State/StateMgr.h"
#include "client/View/Helper/Minimap.h"
#include "client/View/Helper/RenderHelper.h"
#include "client/View/Object/ObjectLookups.h"
#include "client/View/SeaMapView.h"
#include "client/View/Object/Objects.h"
#include "client/View/Object/StaticLineRenderer.h"
#include "client/View/ViewMgr.h"
#include "components/Asset/Asset.h"
#include "components/Object.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/SeaMap/Route.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/TownMap/RoadSegment.h"
#include "database/TownMap/RoadSpline.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "render/Device.h"
#include "render/DisplayMode.h"
#include "render/RenderTarget.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Roads/RoadTypes.h"

#include <algorithm>
#include <cmath>

namespace Client {

namespace {

using ObjectLookup::rulesOf;

// The wall roads' road types, and the one whose points keep their order.
constexpr std::uint32_t kFirstWallRoad = Shared::DbAccessRoads::WallRing0;
// Last type of an inclusive range of three. wallPolylines keeps a segment only when its type lies
// between the two bounds, so the three ring types must stay consecutive.
constexpr std::uint32_t kLastWallRoad = Shared::DbAccessRoads::WallRing0 + 2;
// Compared with the segment type that wallPolylines stores as a polyline's kind; addWallLines
// reverses the points of the other kinds.
constexpr std::uint32_t kOrderedWall = 3;
// The town-map elements whose outlines show: the streets the players' paths made.
constexpr std::uint32_t kOutlineKindA = Shared::DbAccessRoads::WallRoad;
// Segments of either outline kind are drawn from their raw points on row 0, together with the
// sampled splines.
constexpr std::uint32_t kOutlineKindB = Shared::DbAccessRoads::Street;
// Street lines are this wide.
constexpr float kStreetLineWidth = 4.0f;
// Owner kinds of a building's office.
constexpr std::uint32_t kPlayerOwner = Database::Trader::kHumanPlayer;
// An office owner of this kind gets the rival colour without being compared with the local player.
constexpr std::uint32_t kRivalOwner = 1;
// A route point with this value in either coordinate has no place on the map and is left out of
// the route's marker.
constexpr std::uint32_t kNoNode = 65535;

std::uint32_t packed(const ConfigColor& colour)
{
    return packColor({colour.red, colour.green, colour.blue, colour.alpha});
}

// Null without a client, a state manager or a local player. A non-null result therefore also
// proves that the client pointer is set, which collectMapSymbols relies on.
Database::Trader* playerOf(ClientData* client)
{
    StateMgr* state = client != nullptr ? client->getStateMgr() : nullptr;
    return state != nullptr ? state->observation().localPlayer() : nullptr;
}

// Copies w unchanged, which matters because the street lines carry their width there.
anim::Vector4 toAnim(const Render::Vector4& v) { return {v.x, v.y, v.z, v.w}; }

} // namespace

// --- minimap coordinates ---

Render::Vector4 TownView::worldToMinimap(const Render::Vector4& point, float townYaw)
{
    // Moves the square's centre to the origin so that the turn happens about it. Only x and z are
    // turned and scaled; y and w pass through to the result.
    Render::Vector4 q{point.x - kDefaultOffsetX, point.y, point.z - kDefaultOffsetZ, point.w};
    const float c = std::cos(-townYaw);
    const float s = std::sin(-townYaw);
    // Both new coordinates need the old x and z. The right-hand side is built completely before it
    // is assigned, so z is not computed from an already turned x.
    q = {q.x * c + q.z * s, q.y, q.z * c - q.x * s, q.w};
    q.x += kDefaultOffsetX;
    q.z += kDefaultOffsetZ;
    // The centre (384, -384) gives 513 / 1026 = 0.5 and 384 / 768 = 0.5 at every yaw. The corner
    // (0, 0) gives about (0.13, 0) at yaw 0 and about (0.87, 1) at yaw π. Nothing is clamped: at
    // yaw π/4 the same corner lands at x = -30 / 1026, about -0.03, so callers must expect values
    // outside 0 … 1.
    return {(q.x + kMinimapMargin) / kMinimapWidth, q.y, -q.z / kTownSize, q.w};
}

Render::Vector4 TownView::worldToMinimap(const Render::Vector4& point) const { return worldToMinimap(point, m_yaw); }

Render::Texture* TownView::minimapTexture() const
{
    // Without a layer the index below, count minus one, would name no layer.
    if (!m_minimap || m_minimap->layerCount() == 0) {
        return nullptr;
    }
    const Render::RenderTarget* target = m_minimap->layerTarget(m_minimap->layerCount() - 1);
    return target != nullptr ? target->texture() : nullptr;
}

std::int32_t TownView::overviewLayer()
{
    // With two layers this is 1. A result of 0 stands for a single layer as well as for no
    // minimap, so it can't be used to test whether a minimap exists.
    return m_minimap && m_minimap->layerCount() > 0 ? static_cast<std::int32_t>(m_minimap->layerCount() - 1) : 0;
}

bool TownView::mapToOverview(const Render::Vector4& map, Render::Vector4& overview)
{
    // The conversion follows the view on show, not this object: the HUD asks the town view even
    // while the sea map is open. In any other view the result is false and the output stays
    // untouched.
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    const std::int32_t kind = views != nullptr ? views->currentKind() : ViewMgr::kNone;
    if (kind == ViewMgr::kTown) {
        overview = worldToMinimap(map);
        return true;
    }
    if (kind != ViewMgr::kSeaMap) {
        return false;
    }
    overview = SeaMapView::overviewOf(rulesOf(m_client), map);
    return true;
}

bool TownView::viewFootprint(std::array<Render::Vector4, 4>& corners)
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Without a device the size stays 0 × 0, and all four corners then come from the same screen
    // point.
    if (m_device) {
        const Render::DisplayMode mode =
            m_device->isWindowed() ? m_device->getWindowedMode() : m_device->getFullscreenMode();
        width = mode.width;
        height = mode.height;
    }
    ViewMgr* views = m_client != nullptr ? m_client->getViewMgr() : nullptr;
    // The picking is done by the view on show, with this view standing in when there is none.
    View* current = views != nullptr && views->currentView() != nullptr ? views->currentView() : this;
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // The order walks round the screen's edge, so joining the corners in sequence gives an outline
    // that doesn't cross itself on screen.
    const std::array<std::array<float, 2>, 4> screen = {{{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}}};
    for (std::size_t i = 0; i < corners.size(); ++i) {
        Render::Vector4 ground;
        Render::Vector4 map;
        current->screenToGround(screen[i][0], screen[i][1], ground);
        current->worldToMap(ground, map);
        corners[i] = worldToMinimap(map);
    }
    return true;
}

bool TownView::collectMapSymbols(std::vector<MapSymbol>& symbols)
{
    // Emptied before the first early return, so a caller never sees the symbols of an earlier
    // call, even when the result is false.
    symbols.clear();
    Database::Trader* player = playerOf(m_client);
    if (player == nullptr) {
        return false;
    }
    const ClientConfig* config = m_client->getClientConfig();
    // Without a configuration both marker colours are 0, and ordinary and highlighted markers look
    // the same.
    const std::uint32_t ordinary = config != nullptr ? packed(config->data.colors[ClientConfigData::MinimapPlayer]) : 0;
    const std::uint32_t selected =
        config != nullptr ? packed(config->data.colors[ClientConfigData::MinimapHighlight]) : 0;
    // Expects a point already in minimap units. It keeps x and z, sets y and w to 0, and shows a
    // highlight by colour alone, the marker kind being the same.
    const auto marker = [&](const Render::Vector4& at, bool highlighted) {
        MapSymbol symbol;
        symbol.points.push_back({at.x, 0.0f, at.z, 0.0f});
        symbol.colour = highlighted ? selected : ordinary;
        symbol.kind = kMarkerKind;
        symbols.push_back(std::move(symbol));
    };
    ViewMgr* views = m_client->getViewMgr();
    const std::int32_t kind = views != nullptr ? views->currentKind() : ViewMgr::kNone;

    if (kind == ViewMgr::kTown) {
        Database::Town* current = town();
        Database::HideoutData* port = current != nullptr ? current->dataPart.get() : nullptr;
        if (port == nullptr) {
            return false;
        }
        // The position is read from the record's object in the scene rather than from the record,
        // so a record without an object gets no marker. The world position goes back to town-map
        // coordinates first, because worldToMinimap expects those.
        const auto objectMarker = [&](const void* record, bool highlighted) {
            const Components::Object* object = objectOf(record);
            if (object == nullptr) {
                return;
            }
            const anim::Vector4& at = object->transform().translation();
            Render::Vector4 map;
            worldToMap({at.x, at.y, at.z, 1.0f}, map);
            marker(worldToMinimap(map), highlighted);
        };
        for (const auto& convoy : port->convoys) {
            // The town's lists can hold other owners' records, hence the owner test here and in
            // the two loops below.
            if (convoy && convoy->owner() == player) {
                // In the town the highlight follows the records kept by setSelection; the sea map
                // branch asks the observation instead.
                objectMarker(convoy.get(), convoy.get() == m_highlightedConvoy.get());
            }
        }
        for (const auto& ship : port->laidUpShips) {
            if (ship && ship->owner() == player) {
                objectMarker(ship.get(), ship.get() == m_highlightedShip.get());
            }
        }
        for (const auto& trek : port->treks) {
            if (trek && trek->owner() == player) {
                objectMarker(trek.get(), trek.get() == m_highlightedTrek.get());
            }
        }
        return !symbols.empty();
    }
    if (kind != ViewMgr::kSeaMap) {
        return false;
    }
    StateMgr* state = m_client->getStateMgr();
    const Database::Convoy* selectedConvoy = state != nullptr ? state->observation().convoy() : nullptr;
    const Database::Trek* selectedTrek = state != nullptr ? state->observation().trek() : nullptr;
    // The cell's x and y become x and z of the map point. The result of mapToOverview can be
    // ignored, since the sea map was established as the current view above.
    const auto cellMarker = [&](const Database::SeaMapNode& node, bool highlighted) {
        if (!node.isLinked()) {
            return; // no grid node
        }
        Render::Vector4 overview;
        mapToOverview({static_cast<float>(node.cell().x), 0.0f, static_cast<float>(node.cell().y), 0.0f}, overview);
        marker(overview, highlighted);
    };
    // These lists belong to the player, so no owner test is needed as in the town.
    for (const auto& convoy : player->convoys) {
        if (convoy) {
            cellMarker(convoy->mover(), convoy.get() == selectedConvoy);
        }
    }
    for (const auto& trek : player->treks) {
        if (trek) {
            cellMarker(trek->mover(), trek.get() == selectedTrek);
        }
    }
    // Gathers the whole route into one symbol with many points, where the other markers have one
    // point each. Its colour is fixed and doesn't come from the configuration.
    const auto routeMarker = [&](const Database::Route& route) {
        MapSymbol symbol;
        for (const Database::SeaMapCell& point : route.points()) {
            if (point.x == kNoNode || point.y == kNoNode) {
                // Skipping a point makes its two neighbours adjacent in the symbol.
                continue;
            }
            Render::Vector4 overview;
            mapToOverview({static_cast<float>(point.x), 0.0f, static_cast<float>(point.y), 0.0f}, overview);
            symbol.points.push_back({overview.x, 0.0f, overview.z, 0.0f});
        }
        symbol.colour = kRouteMarkerColour;
        symbol.kind = kMarkerKind;
        symbols.push_back(std::move(symbol));
    };
    // The selection may belong to someone else, whose route is not shown. The route pointer is
    // tested here because it is dereferenced below.
    if (selectedConvoy != nullptr && selectedConvoy->owner() == player && selectedConvoy->mover().route() != nullptr &&
        selectedConvoy->state() == kSailingState) {
        routeMarker(*selectedConvoy->mover().route());
    }
    // A trek is judged by its link to the grid, where a convoy is judged by its state.
    if (selectedTrek != nullptr && selectedTrek->owner() == player && selectedTrek->mover().route() != nullptr &&
        selectedTrek->mover().isLinked()) {
        routeMarker(*selectedTrek->mover().route());
    }
    return !symbols.empty();
}

// --- the minimap's content ---

void TownView::addMinimapBuilding(Database::Building* building)
{
    if (!m_minimap || building == nullptr) {
        return;
    }
    std::array<anim::Vector4, 4> corners{};
    const std::array<Database::Vector2, 4> points = building->plot.cornerPoints();
    for (std::size_t i = 0; i < corners.size(); ++i) {
        // The plot's y becomes the world's z, the ground being flat at height 0 for the minimap.
        corners[i] = toAnim(toWorld(points[i].x, 0.0f, points[i].y));
    }
    // Buildings without an office or owner, and those of other owner kinds, keep the town's
    // colour. A human owner counts as the player only if it is the local one, so another human in
    // a joined game gets the rival colour.
    ClientConfigData::Color which = ClientConfigData::MinimapTown;
    const Database::Trader* owner = building->office ? building->office->owner.get() : nullptr;
    if (owner != nullptr && owner->kind == kPlayerOwner) {
        which = owner == playerOf(m_client) ? ClientConfigData::MinimapPlayer : ClientConfigData::MinimapRival;
    } else if (owner != nullptr && owner->kind == kRivalOwner) {
        which = ClientConfigData::MinimapRival;
    }
    std::array<float, 4> colour{1.0f, 1.0f, 1.0f, 1.0f};
    if (const ClientConfig* config = m_client != nullptr ? m_client->getClientConfig() : nullptr) {
        const ConfigColor& c = config->data.colors[which];
        colour = {c.red, c.green, c.blue, c.alpha};
    }
    m_minimap->addBuilding(colour, corners, building);
}

void TownView::rebuildMinimapContent()
{
    if (!m_minimap) {
        return;
    }
    // Clearing comes first because every building is added again below. Without a town the quads
    // stay cleared, while rebuildMapLines returns early and leaves the lines as they were.
    m_minimap->clearBuildings();
    if (Database::Town* current = town()) {
        for (const auto& building : current->buildings) {
            if (!building) {
                continue;
            }
            // A construction site still being worked on has no quad.
            if (building->type == kConstructionType && building->construction &&
                building->construction->counter() != 0) {
                continue;
            }
            addMinimapBuilding(building.get());
        }
    }
    rebuildMapLines();
}

void TownView::rebuildMapLines()
{
    Database::Town* current = town();
    if (current == nullptr || !m_lines) {
        return;
    }
    // Both rows are refilled from scratch below; without clearing, each rebuild would add the same
    // lines again. Row 0 takes streets and outlines, row 1 the walls.
    m_lines->clearRow(0);
    m_lines->clearRow(1);
    for (const TownSplines::SplineRef& spline : m_townSplines.others) {
        if (spline) {
            addSplineLines(*spline);
        }
    }
    // Unlike the list above, these single splines are also tested for having points before they
    // are sampled.
    const auto further = [this](const TownSplines::SplineRef& spline) {
        if (spline && !spline->points().empty()) {
            addSplineLines(*spline);
        }
    };
    further(m_townSplines.coast0);
    further(m_townSplines.coast1);
    for (const TownSplines::SplineRef& spline : m_townSplines.gateSplinesA) {
        further(spline);
    }
    for (const TownSplines::SplineRef& spline : m_townSplines.gateSplinesB) {
        further(spline);
    }
    further(m_townSplines.quaySpline);
    const Database::TownMap& map = current->map.roads();
    const std::vector<WallPolyline> walls = wallPolylines(map);
    if (!walls.empty()) {
        addWallLines(walls);
    }
    // Ids may have gaps, for which presentSegment returns null. The counter is wider than the
    // 16-bit id, so it can reach the count without wrapping.
    for (std::size_t id = 0; id < map.segmentCount(); ++id) {
        const Database::RoadSegment* segment = map.presentSegment(static_cast<std::uint16_t>(id));
        if (segment != nullptr && (segment->type() == kOutlineKindA || segment->type() == kOutlineKindB)) {
            addElementLines(map, static_cast<std::uint16_t>(id));
        }
    }
}

void TownView::addSplineLines(const Database::RoadSpline& spline)
{
    if (!m_lines) {
        return;
    }
    std::vector<anim::Vector4> points;
    for (const Database::RoadSpline::Vertex& vertex : spline.sampleVertices(kSplineSteps)) {
        Render::Vector4 world = toWorld(vertex.x, 0.0f, vertex.y);
        // The line's width travels in w, so it has to be set after toWorld has built the point.
        world.w = kStreetLineWidth;
        points.push_back(toAnim(world));
    }
    m_lines->addPolyline(0, points);
}

void TownView::addElementLines(const Database::TownMap& map, std::uint16_t element)
{
    const Database::RoadSegment* segment = map.presentSegment(element);
    if (!m_lines || segment == nullptr) {
        return;
    }
    std::vector<anim::Vector4> points;
    for (const Database::Vector2& point : segment->points()) {
        Render::Vector4 world = toWorld(point.x, 0.0f, point.y);
        world.w = kStreetLineWidth;
        points.push_back(toAnim(world));
    }
    m_lines->addPolyline(0, points);
}

void TownView::addWallLines(const std::vector<WallPolyline>& polylines)
{
    if (!m_lines) {
        return;
    }
    for (const WallPolyline& polyline : polylines) {
        std::vector<anim::Vector4> points;
        for (const Render::Vector4& point : polyline.points) {
            Render::Vector4 world;
            // mapToWorld keeps w, so wall points carry the 1 given by wallPolylines where street
            // points carry the width 4.
            mapToWorld(point, world);
            points.push_back(toAnim(world));
        }
        // Points A, B, C of a kind 3 wall go out as they are, those of the other kinds as C, B, A.
        // The reversal works on the local copy and leaves the caller's polylines alone.
        if (polyline.kind != kOrderedWall) {
            std::reverse(points.begin(), points.end());
        }
        m_lines->addPolyline(1, points);
    }
}

std::vector<TownView::WallPolyline> TownView::wallPolylines(const Database::TownMap& map)
{
    std::vector<WallPolyline> polylines;
    for (std::size_t id = 0; id < map.segmentCount(); ++id) {
        const Database::RoadSegment* segment = map.presentSegment(static_cast<std::uint16_t>(id));
        if (segment == nullptr || segment->type() < kFirstWallRoad || segment->type() > kLastWallRoad) {
            continue;
        }
        WallPolyline polyline;
        polyline.kind = segment->type();
        for (const Database::Vector2& point : segment->points()) {
            // The points are copied, so the result stays usable independently of the map's
            // segments.
            polyline.points.push_back({point.x, 0.0f, point.y, 1.0f});
        }
        polylines.push_back(std::move(polyline));
    }
    return polylines;
}

} // namespace Client
