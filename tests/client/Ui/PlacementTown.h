#pragma once
// A town of the bundled data set with streets laid across its built area and buildings set along
// them, for the placement's broad test and its benchmark: plots facing the streets 4.025 from
// their middle line, every 13 units on both sides, where nothing stands yet, of a few ordinary
// types in turn.
#include "core/RefPtr.h"
#include "database/Geometry/CollisionBox.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Towns/Town.h"
#include "shared/DirectionAngle.h"
#include "shared/Roads/Placement.h"
#include "shared/Roads/PlotTests.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstddef>
#include <cstdint>

namespace PlacementTown {

inline bool streetType(std::uint32_t type) { return type == 5 || type == 6 || type == 12 || (type >= 15 && type <= 17); }

// Streets (type 6) in rows 40 apart, in pieces of 20, across the area of the town's ring roads
// grown by half on every side, inside the town-map square.
inline void addStreets(Database::Town& town)
{
    Database::TownMap& roads = town.map.roads();
    float minX = 768.0f, maxX = 0.0f, minY = 0.0f, maxY = -768.0f;
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (road == nullptr || !(road->type() == 11 || road->type() == 12 || (road->type() >= 15 && road->type() <= 17))) {
            continue;
        }
        for (const Database::Vector2 p : road->points()) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    if (minX > maxX) {
        return;
    }
    const float growX = (maxX - minX) * 0.5f;
    const float growY = (maxY - minY) * 0.5f;
    minX = std::max(minX - growX, 20.0f);
    maxX = std::min(maxX + growX, 748.0f);
    minY = std::max(minY - growY, -748.0f);
    maxY = std::min(maxY + growY, -20.0f);
    for (float y = minY; y <= maxY; y += 40.0f) {
        std::vector<Database::Vector2> points;
        for (float x = minX; x <= maxX; x += 20.0f) {
            points.push_back({x, y});
        }
        if (points.size() >= 2) {
            roads.addSegment(6, points);
        }
    }
}

// Lays the streets and adds up to `count` buildings; the number added.
inline std::size_t populate(Database::Town& town, std::size_t count)
{
    addStreets(town);
    static constexpr std::uint8_t kTypes[] = {49, 49, 5, 48, 49, 34};
    static constexpr float kSpacing = 13.0f;
    Database::TownMap& roads = town.map.roads();
    std::size_t added = 0;
    for (std::size_t id = 0; id < roads.segmentCount() && added < count; ++id) {
        const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(id));
        if (road == nullptr || !streetType(road->type())) {
            continue;
        }
        const auto& points = road->points();
        for (std::size_t e = 0; e + 1 < points.size() && added < count; ++e) {
            const Database::Vector2 d = points[e + 1] - points[e];
            const float length = std::sqrt(Database::dot(d, d));
            if (length < Database::CollisionBox::kDefaultSize) {
                continue;
            }
            const Database::Vector2 along = d * (1.0f / length);
            for (float at = 6.0f; at + 6.0f <= length && added < count; at += kSpacing) {
                for (const float side : {1.0f, -1.0f}) {
                    const Database::Vector2 normal = Database::Vector2{along.y, -along.x} * side;
                    const Database::Vector2 foot = points[e] + along * at;
                    const Database::Vector2 pose = foot + normal * 4.025f - along * 6.0f;
                    const std::uint8_t type = kTypes[added % std::size(kTypes)];
                    Database::CollisionBox box;
                    box.setFromPose({pose.x, pose.y, Shared::directionAngle(normal)}, type);
                    if (Shared::DbAccessRoads::townMapBounds(box) != 0 || town.map.isAreaBlocked(box) ||
                        town.map.hitsNodes(box) || Shared::DbAccessRoads::roadsHitBox(town.map, box)) {
                        continue;
                    }
                    auto building = Core::makeRef<Database::Building>();
                    building->initialize(&town, nullptr, nullptr, {pose.x, pose.y, box.heading()}, type, 0);
                    building->road = static_cast<std::int16_t>(id);
                    building->sect = static_cast<std::int16_t>(e);
                    town.addBuilding(building.get());
                    if (++added == count) {
                        break;
                    }
                }
            }
        }
    }
    return added;
}

} // namespace PlacementTown
