// The rule world itself: the client takes the authored world over whole, a change a rule makes
// through the records' setters reaches it, and one that marks no change bit is caught.
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::RuleWorld;

TEST(RuleWorldTest, TheClientFollowsMarkedChangesAndTheCheckCatchesUnmarkedOnes)
{
    RuleWorld world;
    ASSERT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData&, Database::World& w) {
        ASSERT_EQ(w.towns().size(), RuleWorld::kTowns);
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Player).kind, Database::Trader::kHumanPlayer);
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Pirate).kind, Database::Trader::kFirstPirateKind);
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Merchant).offices.size(), 1u);
        RuleWorld::town(w, 1).market()->setSailors(33);
        RuleWorld::trader(w, RuleWorld::Role::Player).addMoney(-500, 1);
    });
    EXPECT_TRUE(world.clientAgrees());

    // The defence value has no change bit: the synchronisation never carries it.
    world.run([](Server::ServerData&, Database::World& w) { RuleWorld::town(w, 2).defenceValue = 6; });
    EXPECT_FALSE(world.clientAgrees()) << "a change without its change bit never reaches the client";
}

TEST(RuleWorldTest, ATestAddsToThePlanBeforeTheGameStarts)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        plan.building({.town = 2, .type = RuleWorld::kFountainSmall});
    });
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, 2).buildings.size(), 1u);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
