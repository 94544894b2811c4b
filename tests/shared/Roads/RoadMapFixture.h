/*
 * Holds one town for a test; road() lays segments into its map and building() places houses there,
 * using plotAt() to turn a pose into a plot. A building refers to its road by the id that road()
 * returns. The destructor's body takes the town apart while the fixture's own references still
 * exist.
 */
#pragma once
// A town with a road network laid by hand, and buildings on 12 x 12 plots whose front (edge 0)
// faces -y: corner 0 at the pose, corner 1 at +12 in x.
#include "core/RefPtr.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace RoadTest {

using Database::Vector2;

class RoadMapFixture : public ::testing::Test {
protected:
    ~RoadMapFixture() override { Database::takeApart(town.get()); }

    Database::TownMapContents& map() { return town->map; }
    Database::TownMap& roads() { return town->map.roads(); }

    std::uint16_t road(std::uint32_t type, std::initializer_list<Vector2> points)
    {
        return roads().addSegment(type, std::vector<Vector2>(points));
    }

    static Database::CollisionBox plotAt(float x, float y, float heading = 0.0f)
    {
        Database::CollisionBox box;
        box.setFromPoseDefault(Database::Pose{x, y, heading});
        return box;
    }

    // The default of -1 means that the building has no road. The returned reference stays valid
    // while buildings holds the record: when the vector grows, the references in it move, not the
    // records.
    Database::Building& building(float x, float y, std::int16_t onRoad = -1, std::int16_t edge = -1,
                                 bool street = true)
    {
        auto record = Core::makeRef<Database::Building>();
        record->plot = plotAt(x, y);
        record->town = town;
        record->road = onRoad;
        record->sect = edge;
        record->setOnStreet(street);
        record->type = 20;
        town->map.addBuilding(record.get());
        buildings.push_back(record);
        return *record;
    }

    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    std::vector<Core::RefPtr<Database::Building>> buildings;
};

} // namespace RoadTest
