// Building actions from the server's database to a client's copy.
#include "database/TownMap/BuildingConstruction.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Building/DbActionBuildingDamaged.h"
#include "shared/DbAction/Building/DbActionBuildingDestroy.h"
#include "shared/DbAction/Building/DbActionBuildingFinished.h"
#include "shared/DbAction/Building/DbActionBuildingRebuild.h"
#include "shared/DbAction/Building/DbActionBuildingRemove.h"
#include "shared/DbAction/Building/DbActionUpgradeTower.h"

#include "TownWorldFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace Shared;

constexpr std::uint8_t kHouse = Database::BuildingType::kTraderHousing;
constexpr std::uint8_t kTower = 42;

using BuildingActions = ActionTest::TownWorldFixture;

// Ids of a town's building chain from its head.
std::vector<std::uint32_t> chainIds(const Database::Town& town)
{
    // The loop admits one id more than the town has buildings, so a chain that runs in a circle
    // ends and fails the comparison instead of hanging: with three buildings it stops after four
    // ids.
    std::vector<std::uint32_t> ids;
    for (const Database::Building* b = town.map.specialBuilding(); b != nullptr && ids.size() <= town.buildings.size();
         b = b->chainNext.get()) {
        ids.push_back(b->id());
    }
    return ids;
}

TEST_F(BuildingActions, AJoiningClientLinksTheBuildingChainOfItsCopy)
{
    // Added in the order 40, 0, 20 but expected from the chain as 0, 20, 40, so neither the order
    // of insertion nor its reverse can pass for the right chain.
    const auto east = addBuilding(40, 0, 20);
    const auto west = addBuilding(0, 0, 20);
    const auto middle = addBuilding(20, 5, 20);
    start();
    const std::vector<std::uint32_t> expected{west->id(), middle->id(), east->id()};
    EXPECT_EQ(chainIds(*town), expected);
    EXPECT_EQ(chainIds(clientTown()), expected);
}

TEST_F(BuildingActions, DamageRepairAndRebuildRunTheirConstructionsAlike)
{
    const auto house = addBuilding(0, 0, kHouse);
    // Both bytes start away from 0, and the change bits start cleared, so the zeros and the two
    // bits checked after the damage must come from the action.
    house->setStateBytes(2, 3);
    house->clearChangeBits();
    house->valueA = 0x3;
    auto& l = start();
    auto* damaged = push<DbActionBuildingDamaged>(house.get());
    // The test keeps its own reference, because the finish takes the construction from the
    // building and from the town's list, yet its id is read after that.
    const Core::RefPtr<Database::BuildingConstruction> site = damaged->construction();
    l.run();
    EXPECT_EQ(house->state(), 0);
    EXPECT_EQ(house->renter(), 0);
    EXPECT_EQ(house->changeBits(), Database::Building::kStateChanged | Database::Building::kRenterChanged);
    EXPECT_EQ(house->construction.get(), site.get());
    ASSERT_EQ(clientTown().constructions.size(), 1u);
    // Compares addresses: the client's building must point to the very object in its town's list,
    // not to an equal second one.
    EXPECT_EQ(clientTown().buildings[0]->construction.get(), clientTown().constructions[0].get());
    EXPECT_TRUE(l.sameSaveForms());

    // The 0x100 joins the bits already in valueA, so 0x3 becomes 0x103 and nothing set before is
    // lost.
    push<DbActionBuildingFinished>(site.get(), house.get(), town.get(), 0x100, 7);
    l.run();
    EXPECT_EQ(house->valueA, 0x103u);
    EXPECT_FALSE(house->construction);
    EXPECT_TRUE(town->constructions.empty());
    EXPECT_EQ(site->id(), 0u); // unmapped on both sides
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());

    const Core::RefPtr<Database::BuildingConstruction> again =
        push<DbActionBuildingRebuild>(house.get(), 1, 2)->construction();
    l.run();
    EXPECT_EQ(house->construction.get(), again.get());
    // A count of 1 also shows that the finished construction did not stay behind beside the new
    // one.
    EXPECT_EQ(clientTown().constructions.size(), 1u);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(BuildingActions, DestroyAndRemoveTakeBuildingsOutOfOfficeAndTown)
{
    const auto a = addBuilding(0, 0, 20);
    const auto b = addBuilding(20, 0, 20);
    const auto c = addBuilding(40, 0, 20);
    const auto site = Database::BuildingConstruction::create();
    // The link runs both ways, from the construction to its town and from the town's list to it,
    // and both are made before start() so that the client's copy begins with them.
    site->town = town;
    town->constructions.push_back(site);
    auto& l = start();
    push<DbActionBuildingDestroy>(a.get(), site.get());
    l.run();
    EXPECT_EQ(town->buildings.size(), 2u);
    EXPECT_EQ(office->buildings.size(), 2u);
    EXPECT_TRUE(town->constructions.empty());
    EXPECT_EQ(clientTown().buildings.size(), 2u);
    EXPECT_FALSE(a->town);
    EXPECT_EQ(a->id(), 0u);
    EXPECT_TRUE(l.sameSaveForms());
    EXPECT_TRUE(l.sameIds());

    // The null between the two buildings is passed over: c before it and b after it both go, and
    // the order need not be that of the town's list.
    push<DbActionBuildingRemove>(town.get(), std::vector<Core::RefPtr<Database::Building>>{c, nullptr, b});
    l.run();
    EXPECT_TRUE(town->buildings.empty());
    EXPECT_TRUE(clientTown().buildings.empty());
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(BuildingActions, DestroyWithoutABuildingStillReleasesTheConstruction)
{
    // With no building to lead to the town, the construction's own town link is what the test
    // provides, and that link must be empty afterwards.
    const auto site = Database::BuildingConstruction::create();
    site->town = town;
    town->constructions.push_back(site);
    auto& l = start();
    push<DbActionBuildingDestroy>(nullptr, site.get());
    l.run();
    EXPECT_TRUE(town->constructions.empty());
    EXPECT_TRUE(clientTown().constructions.empty());
    EXPECT_FALSE(site->town);
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(BuildingActions, TowersRiseByTheirUpgradeKind)
{
    const auto tower = addBuilding(0, 0, kTower);
    struct Case {
        std::uint8_t kind;
        std::uint8_t level;
    };
    auto& l = start();
    // One tower passes through the cases in turn, so their order matters: kind 5 brings it to 2,
    // kind 4 back to 1, kind 2 to 2 again, and kind 0 leaves it there.
    for (const Case c : {Case{1, 1}, Case{3, 1}, Case{5, 2}, Case{4, 1}, Case{2, 2}, Case{0, 2}}) {
        push<DbActionUpgradeTower>(tower.get(), c.kind);
        l.run();
        EXPECT_EQ(tower->state(), c.level) << int{c.kind};
        EXPECT_EQ(clientTown().buildings[0]->state(), c.level) << int{c.kind};
    }
    EXPECT_TRUE(l.sameSaveForms());
}

TEST_F(BuildingActions, APeerStreamWithABadBuildingCountIsRefused)
{
    const auto a = addBuilding(0, 0, 20);
    auto& l = start();
    struct Case {
        std::int32_t count;
    };
    // The stream carries one building id. A count of 2 asks for more than is left, -1 is negative,
    // and 0x40000000 ids of four bytes make 2^32, which wraps to 0 in 32 bits.
    for (const Case c : {Case{-1}, Case{2}, Case{0x40000000}}) {
        push<DbActionBuildingRemove>(town.get(), std::vector<Core::RefPtr<Database::Building>>{a});
        std::vector<std::uint8_t> stream;
        l.sendQueue().flush(stream);
        // The action ends with a four-byte count and one four-byte id, so the count begins eight
        // bytes before the end. Another number of buildings in the list would move it.
        std::memcpy(stream.data() + stream.size() - 8, &c.count, sizeof c.count);
        const ActionStreamResult result = l.receiveQueue().deserializePeer(stream, l.clientTranslation());
        EXPECT_EQ(result.error(), ActionStreamError::CountTooLarge) << c.count;
        // A refused stream must leave no half-read action in the queue, where a later execution
        // would run it.
        EXPECT_TRUE(l.receiveQueue().empty());
    }
    EXPECT_EQ(clientTown().buildings.size(), 1u);
}

} // namespace
