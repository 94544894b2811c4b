// A building made from a plot on its own, and the end of its construction.
#include "database/Geometry/CollisionBox.h"
#include "database/Geometry/Pose.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Database::Building;
using Database::CollisionBox;

// Every field starts with a value that differs from the one expected afterwards, so the zeros and
// nulls below come from initializeFromPlot and cannot be defaults that were left alone.
TEST(BuildingTest, MadeFromAPlotItKeepsTheWholePlotAndBelongsNowhere)
{
    auto town = Core::makeRef<Database::Town>();
    auto office = Core::makeRef<Database::Office>();
    auto building = Core::makeRef<Building>();
    building->town = town;
    building->office = office;
    building->construction = Database::BuildingConstruction::create();
    building->setState(3);
    building->setRenter(4);
    building->setByteC(5);

    CollisionBox plot;
    // The heading of 0.7 turns the box off the axes, so a copy that lost the heading or rebuilt
    // the corners from the extremes would not match.
    plot.setFromPoseDefault(Database::Pose{40.0f, 12.0f, 0.7f});
    building->initializeFromPlot(plot, 19, 0x1234);

    EXPECT_EQ(building->town, nullptr);
    EXPECT_EQ(building->office, nullptr);
    EXPECT_EQ(building->construction, nullptr);
    EXPECT_EQ(building->plot.cornerPoints(), plot.cornerPoints());
    EXPECT_EQ(building->plot.heading(), plot.heading());
    for (auto which : {CollisionBox::MinX, CollisionBox::MaxX, CollisionBox::MinY, CollisionBox::MaxY}) {
        EXPECT_EQ(building->plot.extreme(which), plot.extreme(which));
    }
    EXPECT_EQ(building->type, 19);
    EXPECT_EQ(building->state(), 0);
    EXPECT_EQ(building->renter(), 0);
    EXPECT_EQ(building->byteC(), 0);
    EXPECT_EQ(building->valueA, 0x1234u);
}

// The result is the old value with its low two bits replaced, not merged: (valueA & ~3) | (bits &
// 3). For 0xF1 and 0x6 that is 0xF0 | 0x2 = 0xF2. The last case has zeros in both low bits of its
// argument, so it shows that set bits are also cleared.
TEST(BuildingTest, FinishingConstructionDropsTheSiteAndTakesTheLowTwoBits)
{
    struct Case {
        std::uint32_t valueA;
        std::uint32_t bits;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {0x00, 0x3, 0x03},
        {0xF3, 0x0, 0xF0},
        {0xF1, 0x6, 0xF2}, // only the low two bits count
        {0xFFFFFFFF, 0xFFFFFFFC, 0xFFFFFFFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueA);
        auto building = Core::makeRef<Building>();
        auto site = Database::BuildingConstruction::create();
        // The local reference keeps the site alive through the call, so the null check below is
        // about the building's own reference.
        building->construction = site;
        building->valueA = c.valueA;
        building->finishConstruction(c.bits);
        EXPECT_EQ(building->construction, nullptr);
        EXPECT_EQ(building->valueA, c.expected);
    }
}

} // namespace
