// The trader's rules in a small world on the server thread: each changes the server's world, and
// the client, replaying what the server sends, ends with the same world.
#include "core/MT19937.h"
#include "database/SeaMap/SeaMapNode.h"
#include "server/Trade/TraderRules.h"
#include "support/MissionScriptsDouble.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::RuleWorld;

// A pause reason of a client's, which keeps the world's clock where it is between passes.

Database::Trader& player(Database::World& w) { return RuleWorld::trader(w, RuleWorld::Role::Player); }

// The player's convoy in its home town, standing on the server's sea map while the rule runs. The
// list puts a node at the anchor's cell; the convoy's own place is given back, as only the server
// knows of the list.
template <class Rule>
void withConvoyOnMap(Database::Convoy& convoy, Rule rule)
{
    Database::SeaMapNode anchor;
    Database::SeaMapNode& node = convoy.mover();
    const float x = node.x();
    const float y = node.y();
    const Database::SeaMapCell cell = node.cell();
    const float heading = node.heading();
    node.linkBefore(anchor, 1);
    node.setPosition(x, y, cell);
    node.setHeading(heading);
    rule();
    node.unlink();
}

std::uint32_t seedWhere(bool (*wish)(Core::MT19937&))
{
    for (std::uint32_t seed = 1;; ++seed) {
        Core::MT19937 generator(seed);
        if (wish(generator)) {
            return seed;
        }
    }
}

TEST(TraderRulesWorldTest, ARankRiseReachesTheClient)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.traderAt(3).setPointsWord(130000);
        plan.officeAt(0).settings.worker[0] = 25;
        plan.officeAt(1).settings.worker[3] = 20;
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::updateTraderRank(nullptr, server, player(w));
        EXPECT_EQ(player(w).rank(), 2) << "120000, 2 ships, 40 workers and 2 offices";
        EXPECT_GT(player(w).playerData->valueA(), 130000u);
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TraderRulesWorldTest, TheDaysWagesAndTheStatisticsSampleReachTheClient)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        for (const auto& ship : plan.convoyAt(0).ships()) {
            ship->setValueR(12500);
        }
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& trader = player(w);
        const std::int32_t before = trader.money();
        withConvoyOnMap(*trader.convoys.at(0), [&] { Server::DbAccess::payDailyWages(server.context(), trader); });
        // 2 x 13 sailors at 5 and two ships of type 0 at 20; the convoy at sea adds its one ship of
        // type 0 without sailors.
        EXPECT_EQ(trader.money(), before - 26 * 5 - 3 * 20);
    });
    EXPECT_TRUE(world.clientAgrees());

    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::sendPlayerStatistics(server, player(w));
    });
    EXPECT_TRUE(world.clientAgrees());
}

TEST(TraderRulesWorldTest, ABirthAndADeathInTheFamilyReachTheClient)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        Database::FamilyBlock& family = plan.traderAt(3).playerData->family();
        family.value = 100;
        family.triple = {{3, 4, 0}};
        family.lastValue = 280;
        plan.townAt(0).setPercentValue(70);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::updateFamily(server, player(w));
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_NE(player(w).playerData->family().childValues[0], 0u) << "a child was born";
    });

    world.run([](Server::ServerData& server, Database::World& w) {
        Server::DbAccess::familyMemberDies(server, player(w), false);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(player(w).playerData->family().childValues[0], 0u) << "the only child died";
    });
}

TEST(TraderRulesWorldTest, ThePlagueTakingTheSpouseReachesTheClient)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        Database::FamilyBlock& family = plan.traderAt(3).playerData->family();
        family.value = 100;
        family.triple = {{3, 4, 0}};
        plan.townAt(0).setStatusFlag2(true);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        server.random().seed(
            seedWhere([](Core::MT19937& g) { return static_cast<std::uint8_t>(g.nextUInt32() - 93) <= 2; }));
        Server::DbAccess::updateFamily(server, player(w));
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(player(w).playerData->family().value, 0u) << "the spouse died";
    });
}

TEST(TraderRulesWorldTest, ATreasureHuntStartedOrNotLeavesTheClientWithTheServersWorld)
{
    RuleWorld world;
    TestSupport::MissionScriptsDouble scripts;
    for (const bool starts : {true, false}) {
        world.run([&](Server::ServerData& server, Database::World& w) {
            scripts.startsMissions = starts;
            server.missions().setScripts(&scripts);
            Server::DbAccess::startTreasureMission(server, player(w), 1);
            server.missions().setScripts(nullptr);
        });
        EXPECT_TRUE(world.clientAgrees()) << "starts " << starts;
    }
    EXPECT_EQ(scripts.created.size(), 2u) << "the data set has the hunt";
}

} // namespace
