// The town's citizens spread over its houses by class, the houses' styles, and whether the town
// is overcrowded.
#include "server/TownEconomyFixture.h"

#include "server/Towns/TownPopulation.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/RecordedReports.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Database::Building;
using TestSupport::RecordedReports;

constexpr std::uint8_t kHouse = 49;
// The tests read this bit back after each run, while the bit below is set beforehand as part of
// the town's circumstances.
constexpr std::uint32_t kOvercrowded = 0x20;
constexpr std::uint32_t kRankBonus = 0x10;

class TownPopulationTest : public ServerTest::TownEconomyFixture {
protected:
    void SetUp() override
    {
        start();
        // With 100 places a house, three houses hold exactly 300 people, the border that several
        // cases sit on.
        m_rules->tradeSystem.tenants = 100;
        m_rules->buildings.renters = {80, 40, 10};
    }

    // Returns the houses in the order they were added. The expected occupants and styles are
    // compared by position, so that order has to be the one in which the town is filled.
    std::vector<Building*> addHouses(std::size_t count)
    {
        std::vector<Building*> houses;
        for (std::size_t i = 0; i < count; ++i) {
            houses.push_back(&addBuilding(kHouse, &merchantOffice()));
        }
        return houses;
    }
    // The head count is kept by the market, but mood, rank and the bonus bit by the town. The
    // helper therefore needs a town that has a market.
    void setPeople(std::uint32_t citizens, std::uint8_t mood, std::uint32_t rank = 0, bool rankBonus = false)
    {
        market().setCountValue(citizens);
        town().setPercentValue(mood);
        town().setRankValue(rank);
        town().status.setFlags(kRankBonus, rankBonus);
    }
    bool overcrowded() { return (town().status.flagWord & kOvercrowded) != 0; }
};

// One town before the distribution and what its houses must look like afterwards. Both vectors
// need one entry per house, or the comparison fails on length alone.
struct HousingCase {
    std::string name;
    std::uint32_t citizens;
    std::uint8_t mood;
    std::uint32_t rank;
    bool rankBonus;
    std::size_t houses;
    std::vector<int> occupants; // house by house, in the town's order
    std::vector<int> styles;
    bool overcrowded;
};

// GoogleTest prints a failing parameter through this operator; without it the case would show up
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const HousingCase& c) { return out << c.name; }

class TownHousingTest : public TownPopulationTest, public ::testing::WithParamInterface<HousingCase> {};

TEST_P(TownHousingTest, CitizensFillTheHousesOfTheirClass)
{
    const HousingCase& c = GetParam();
    const std::vector<Building*> houses = addHouses(c.houses);
    setPeople(c.citizens, c.mood, c.rank, c.rankBonus);

    Server::DbAccess::distributeTownHousing(m_server.context(), town());

    std::vector<int> occupants;
    std::vector<int> styles;
    for (const Building* house : houses) {
        occupants.push_back(house->renter());
        styles.push_back(house->state());
    }
    // The figures fit a step of twice the gap between 100 and the whole-number average, divided by
    // the houses less one. 300 people in four houses average 75, so the step is 2 * 25 / 3 = 16:
    // 100, 84, 68, and the last house takes the remaining 48.
    EXPECT_EQ(occupants, c.occupants);
    // The style shows the class as well as the filling: 10 occupants with style 7 are rich, 47
    // with style 5 are middle (4 + 1), and 100 with style 3 are poor (1 + 2).
    EXPECT_EQ(styles, c.styles);
    // Equality already counts as overcrowded: 300 people in three houses set the flag, 299 do not.
    EXPECT_EQ(overcrowded(), c.overcrowded);
}

// Styles: rich 7, middle 4 and poor 1, plus 2 from 80 occupants and 1 from 40.
INSTANTIATE_TEST_SUITE_P(
    Cases, TownHousingTest,
    ::testing::Values(
        HousingCase{"exactly a full house for every poor makes the town overcrowded", 300, 0, 0, false, 3,
                    {100, 100, 100}, {3, 3, 3}, true},
        HousingCase{"one fewer is not; the houses fill in steps", 299, 0, 0, false, 3, {100, 99, 100}, {3, 3, 3},
                    false},
        HousingCase{"a spare house goes to the class with most people per house", 300, 0, 0, false, 4,
                    {100, 84, 68, 48}, {3, 3, 2, 2}, false},
        HousingCase{"each house a constant step fewer, the last takes the rest", 400, 0, 0, false, 5,
                    {100, 90, 80, 70, 60}, {3, 3, 3, 2, 2}, false},
        HousingCase{"a raised town's mood makes a third of the people wealthy", 1000, 100, 2, false, 12,
                    {100, 10, 100, 73, 47, 100, 99, 98, 97, 96, 95, 85}, {9, 7, 6, 5, 5, 3, 3, 3, 3, 3, 3, 3},
                    false},
        HousingCase{"too few houses: rich and middle give up houses in turn and their people move down", 1000, 100, 2,
                    true, 8, {100, 100, 100, 100, 100, 100, 100, 100}, {6, 6, 6, 3, 3, 3, 3, 3}, true},
        HousingCase{"a plain town's rich and middle lose their only houses", 1000, 61, 1, true, 10,
                    {100, 100, 100, 100, 100, 100, 100, 100, 100, 100}, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3}, true},
        HousingCase{"when even the poor have too few, they lose houses too", 1000, 0, 0, false, 4,
                    {100, 100, 100, 100}, {3, 3, 3, 3}, true},
        HousingCase{"a town without people is not overcrowded", 0, 61, 0, false, 2, {0, 0}, {7, 7}, false}));

TEST_F(TownPopulationTest, TheOfficesAndTheTownCountTheNewRentersAndTheFlagIsSynchronised)
{
    addHouses(3);
    // The site starts with middle style 4 and 50 renters, values the distribution would not give
    // it here, so any change to it shows.
    Building& site = addBuilding(kHouse, &merchantOffice(), 4, 50);
    underConstruction(site, 2);
    setPeople(300, 0);
    // Setting up the people may leave change marks of its own. Both levels are cleared so that the
    // marks checked below come from the distribution.
    town().clearChangeBits();
    town().status.changeWord = 0;

    Server::DbAccess::distributeTownHousing(m_server.context(), town());

    EXPECT_EQ(site.renter(), 50) << "a house still being built is nobody's yet";
    EXPECT_EQ(site.state(), 4);
    // The order is rich, middle, poor. The site's 50 renters stay under middle because of its
    // style 4, and the 300 poor fill the three finished houses.
    EXPECT_EQ(merchantOffice().settings.renters.values, (std::array<std::uint32_t, 3>{0, 50, 300}))
        << "its renters count where they are";
    EXPECT_EQ(merchantOffice().settings.houses, 3);
    EXPECT_EQ(merchantOffice().settings.shortB, 1);
    EXPECT_EQ(market().threeValue(2), 300u);
    EXPECT_EQ(market().valueA(), 300u) << "room in the finished houses";
    EXPECT_TRUE(overcrowded());
    EXPECT_NE(town().status.changeWord & Database::TownStatus::kFlagsChanged, 0u);
    EXPECT_NE(town().changeBits() & Database::Town::kStatusChanged, 0u);

    // 250 people leave 50 of the 300 places free, so a second run has to take the flag back.
    setPeople(250, 0);
    Server::DbAccess::distributeTownHousing(m_server.context(), town());
    EXPECT_FALSE(overcrowded());
}

TEST_F(TownPopulationTest, WithoutTenantsPerHouseTheHousesStayEmptyAndTheRuleIsReported)
{
    const std::vector<Building*> houses = addHouses(2);
    // One house starts with old values, so the zeros below must have been written and are not just
    // what a new house holds.
    houses[0]->setStateBytes(6, 70);
    setPeople(300, 40);
    m_rules->tradeSystem.tenants = 0;
    // The recorder has to exist before the call, or the report would not be caught.
    const RecordedReports reports;

    Server::DbAccess::distributeTownHousing(m_server.context(), town());

    for (const Building* house : houses) {
        EXPECT_EQ(house->renter(), 0);
        EXPECT_EQ(house->state(), 0);
    }
    EXPECT_TRUE(overcrowded()) << "nobody has room";
    // One report for the run, although two houses are affected.
    EXPECT_EQ(RecordedReports::lines().size(), 1u);
}

TEST_F(TownPopulationTest, ATownWithoutAMarketIsLeftAlone)
{
    // The head count comes from the market, so without one there is nothing to spread, and the 30
    // renters must survive untouched.
    Building& house = TestSupport::TestWorld::addBuilding(town(1), nullptr, kHouse, {});
    house.setRenter(30);
    Server::DbAccess::distributeTownHousing(m_server.context(), town(1));
    EXPECT_EQ(house.renter(), 30);
}

TEST(TownPopulationWorldTest, TheClientFollowsTheHousing)
{
    // Runs the distribution for each town on the server and then compares the client's world, so a
    // change to a house, office or flag that is not passed on shows up as a difference.
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        for (int i = 0; i < 6; ++i) {
            plan.building({.town = 0, .office = 2, .type = kHouse});
        }
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        for (const auto& town : w.towns()) {
            Server::DbAccess::distributeTownHousing(server.context(), *town);
        }
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
