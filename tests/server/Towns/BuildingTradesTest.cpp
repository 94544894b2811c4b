// Buildings changing hands: only the seller's buildings go, each once; a linked group brings at
// most eight along; the buyer's office holds them afterwards and both offices and the town count
// again, with the client seeing the same world.
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Towns/BuildingTrades.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using Database::Building;
using Database::Office;
using Database::Town;
using Database::Trader;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// Gives the first match in the office's own list order, or null when the office has none, so a
// caller must check before dereferencing. After a trade the building has to be looked up again
// through the office that now holds it.
Building* firstOfType(const Office& office, std::uint8_t type)
{
    for (const auto& building : office.buildings) {
        if (building && building->type == type) {
            return building.get();
        }
    }
    return nullptr;
}

// Empty entries are skipped. The cast turns the signed result of std::count_if into the unsigned
// type the expectations compare with.
std::size_t countOfType(const Office& office, std::uint8_t type)
{
    return static_cast<std::size_t>(std::count_if(office.buildings.begin(), office.buildings.end(),
                                                  [type](const auto& b) { return b && b->type == type; }));
}

// Works in two runs: the first lists the buildings and queues the trade, the second looks the
// offices up afresh and checks where the buildings ended up.
TEST(BuildingTradesTest, OnlyTheSellersBuildingsMoveEachOnceAndBothOfficesCountAgain)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        Trader& player = RuleWorld::trader(w, Role::Player);
        Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        Office& sellerOffice = *player.findOffice(&town);
        Office& buyerOffice = *merchant.findOffice(&town);
        Building* works = firstOfType(sellerOffice, RuleWorld::kMetalWorks);
        Building* farm = firstOfType(buyerOffice, RuleWorld::kGrainFarm);
        // A failed ASSERT leaves only this lambda, which is enough to keep a null building out of
        // the calls below.
        ASSERT_NE(works, nullptr);
        ASSERT_NE(farm, nullptr);

        auto* trade = new Server::ServerActionSv2ClPlayerTradeBuilding(server, &player, &merchant, &town, false);
        trade->addBuilding(works);
        trade->addBuilding(works);   // listed once
        trade->addBuilding(farm);    // the buyer's own: not the seller's to sell
        trade->addBuilding(nullptr); // nothing
        // Four calls leave one entry, so filtering happens while the list is built. Checking here,
        // ahead of queueing, separates a listing error from an error in carrying out the trade.
        ASSERT_EQ(trade->listed().size(), 1u);
        Server::queueAction(server, trade);
    });
    ASSERT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        const Office& sellerOffice = *RuleWorld::trader(w, Role::Player).findOffice(&town);
        const Office& buyerOffice = *RuleWorld::trader(w, Role::Merchant).findOffice(&town);
        EXPECT_EQ(countOfType(sellerOffice, RuleWorld::kMetalWorks), 0u);
        EXPECT_EQ(countOfType(buyerOffice, RuleWorld::kMetalWorks), 1u);
        // Still one: the refused farm neither left the buyer nor was added a second time.
        EXPECT_EQ(countOfType(buyerOffice, RuleWorld::kGrainFarm), 1u);
        const Building* works = firstOfType(buyerOffice, RuleWorld::kMetalWorks);
        ASSERT_NE(works, nullptr);
        // The move has two sides: the buyer's list must hold the building, and the building's own
        // reference must name the buyer's office.
        EXPECT_EQ(works->office.get(), &buyerOffice);
    });
}

TEST(BuildingTradesTest, AGroupWalksTheLinksBreadthFirstAndStopsAtEightBuildings)
{
    // Ten linked works of the player in town 0: a chain 0-1-2-...-9 plus a branch from 0 to 5.
    constexpr std::size_t kWorks = 10;
    RuleWorld world([](TestSupport::TestWorld& plan) {
        std::vector<Building*> works;
        for (std::size_t i = 0; i < kWorks; ++i) {
            // The works stand in one row six units apart, from x = 20 for the first to x = 74 for
            // the tenth.
            works.push_back(&TestSupport::TestWorld::addBuilding(
                plan.townAt(0), &plan.officeAt(0), RuleWorld::kMetalWorks,
                {20.0f + 6.0f * static_cast<float>(i), 40.0f, 0.0f}));
        }
        // Slot 0 points to the next building and slot 1 to the previous one. The slot order
        // decides the walk: from 5, building 6 is met before 4. The loop ends at i = 8, whose next
        // is the last building.
        for (std::size_t i = 0; i + 1 < kWorks; ++i) {
            works[i]->setLink(works[i + 1], 0);
            works[i + 1]->setLink(works[i], 1);
        }
        // This shortcut puts 5 one step from 0 instead of five. Without it the walk would simply
        // be 0 to 7 along the chain, and could not tell breadth first from depth first.
        works[0]->setLink(works[5], 2);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        Trader& player = RuleWorld::trader(w, Role::Player);
        Trader& merchant = RuleWorld::trader(w, Role::Merchant);
        Office& office = *player.findOffice(&town);
        std::vector<Building*> works;
        for (const auto& building : office.buildings) {
            if (building->type == RuleWorld::kMetalWorks) {
                works.push_back(building.get());
            }
        }
        ASSERT_EQ(works.size(), kWorks + 1); // the authored one first
        // Dropping the authored building makes the indexes here match those of the plan, which
        // relies on the office keeping its buildings in the order they were added.
        works.erase(works.begin());

        auto* trade = new Server::ServerActionSv2ClPlayerTradeBuilding(server, &player, &merchant, &town, false);
        // Building 3 is reached through 2 and 7 through 6, which fills the eighth place, so 8 and
        // 9 stay unlisted although they are linked.
        trade->addBuildingGroup(works[0]);
        // Breadth first from 0 in link order: 1 and 5, then 2 (from 1), 6 and 4 (from 5), 3, 7.
        const std::vector<Building*> expected = {works[0], works[1], works[5], works[2],
                                                 works[6], works[4], works[3], works[7]};
        std::vector<Building*> listed;
        for (const auto& building : trade->listed()) {
            listed.push_back(building.get());
        }
        // Compares pointers in sequence, so both the choice of buildings and their order must
        // match.
        EXPECT_EQ(listed, expected);
        Server::queueAction(server, trade);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        EXPECT_EQ(countOfType(*RuleWorld::trader(w, Role::Merchant).findOffice(&town), RuleWorld::kMetalWorks), 8u);
        // Of the seller's eleven works eight went, leaving the authored one and the chain's last
        // two, 8 and 9.
        EXPECT_EQ(countOfType(*RuleWorld::trader(w, Role::Player).findOffice(&town), RuleWorld::kMetalWorks), 3u);
    });
}

} // namespace
