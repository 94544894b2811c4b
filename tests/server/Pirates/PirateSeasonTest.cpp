// A season at sea: a rank-5 player's world runs sixty days on its own with the two pirate clans the
// rank calls, their hideouts sending out raids, and the named pirate hunting the player's blockade;
// the player has the rules fight out every battle that waits for him, and every day the client
// holds the server's world.
#include "server/PirateWorld.h"

#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Convoy.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ServerData.h"
#include "server/Pirates/PirateHunt.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Map/NavMapCreator.h"
#include "support/RuleWorld.h"
#include "support/SeatedPlayer.h"
#include "support/SeaMapWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace {

using Database::Convoy;
using Database::Town;
using Database::Trader;
using TestSupport::RuleWorld;

constexpr std::uint32_t kDay = 256;
constexpr int kDays = 60;
constexpr std::uint8_t kRank = 5;
constexpr std::size_t kClansOfTheRank = 2;
constexpr std::size_t kBlockader = 4;
constexpr std::size_t kBlockadedTown = 2;

TEST(PirateSeasonTest, SixtyDaysOfClansRaidsAndAHuntLeaveTheClientWithTheServersWorld)
{
    const PirateTest::DataSetNames names;
    // An open sea with a sea point off each of the three towns and one further out.
    const auto nav = Core::makeRef<Shared::NavMapCreator>();
    TestSupport::SeaMapWorld::draw(*nav, TestSupport::SeaMapWorld::openSea(1024, 512));
    nav->lanePoints = {{100, 160}, {140, 250}, {130, 330}, {300, 200}};
    nav->markBlockedLanePoints();

    RuleWorld world(
        [](TestSupport::TestWorld& plan) {
            PirateTest::withoutClans(plan);
            for (const auto& trader : plan.world().traders()) {
                if (trader->kind == Trader::kHumanPlayer) {
                    trader->setRank(kRank);
                }
            }
            // The player blockades town 2, which nobody defends: the named pirate's quarry.
            plan.convoy({.owner = 3, .cell = {0, 0}, .ships = 2, .captain = true});
            Town& town = plan.townAt(kBlockadedTown);
            Convoy& blockader = plan.convoyAt(kBlockader);
            blockader.setLocation(&town);
            blockader.mover().setPosition(town.mapNode.x(), town.mapNode.y(), town.mapNode.cell());
            blockader.setMode(Shared::ConvoyChanges::kStateBlockading);
            town.setBlockade(&blockader, 30);
            auto hunt = Core::makeRef<Database::EventWorldBunteKuh>();
            hunt->setDueTime(plan.world().worldTime() + 5 * kDay);
            plan.world().worldEvents().emplace_back(hunt.get());
        },
        RuleWorld::kShortRunAhead, {.navMap = nav.get(), .names = names.manager()});
    // The player is at the game: the battles of his convoys wait for him.
    TestSupport::seatPlayer(world);
    ASSERT_TRUE(world.clientAgrees());
    const auto now = [&world] {
        return world.look([](Server::ServerData&, Database::World& w) { return w.worldTime(); });
    };
    const auto told = [&world](Shared::Sv2ClActionType type) { return world.harness().client().fieldsOf(type).size(); };
    const std::uint32_t start = now();
    const std::size_t raidsBefore = told(Shared::Sv2ClActionType::ConvoyPirateAi);
    world.harness().onServer([](Server::ServerData& server) { server.setPauseReasons(0); });

    std::size_t mostClans = 0;
    std::set<const void*> raiders;       // convoys seen raiding from a hideout
    std::set<const void*> namedPirates; // the hunt's convoys
    std::size_t decisions = 0;
    const std::uint32_t end = start + kDays * kDay;
    for (int day = 0; day < 2 * kDays && now() < end; ++day) {
        // The player fights every battle that waits for him by the rules and winds it up after.
        world.run([&decisions](Server::ServerData& server, Database::World& w) {
            for (const auto& battle : Database::RecordArray<Database::SeaBattle>(w.seaBattles())) {
                const std::uint32_t outcome = battle->outcome();
                if (outcome == Database::SeaBattle::kUndecided) {
                    Server::DbAccess::applySeaBattleState(server, Database::SeaBattle::kAutomatic, *battle);
                    ++decisions;
                } else if (outcome == Database::SeaBattle::kPlayerWon || outcome == Database::SeaBattle::kPlayerLost) {
                    Server::DbAccess::applySeaBattleState(server, Database::SeaBattle::kWindUp, *battle);
                }
            }
        });
        world.harness().runPasses(std::min(kDay, end - now()));
        ASSERT_TRUE(world.clientAgrees()) << "day " << day;
        world.run([&](Server::ServerData&, Database::World& w) {
            mostClans = std::max(mostClans, w.pirates().traders[PirateTest::kClanList].size());
            for (const auto& hideout : w.pirates().hideouts) {
                for (const auto& event : hideout->dataPart->events) {
                    if (const auto* raid = dynamic_cast<const Database::EventHideoutRaid*>(event.get())) {
                        if (raid->convoy != nullptr) {
                            raiders.insert(raid->convoy.get());
                        }
                    }
                }
            }
            if (const Database::EventWorldBunteKuh* hunt = Server::DbAccess::findBunteKuhEvent(w)) {
                if (hunt->pirateConvoy != nullptr) {
                    namedPirates.insert(hunt->pirateConvoy.get());
                }
            }
        });
    }
    EXPECT_GE(now(), end) << "the days were played";
    EXPECT_GE(decisions, 1u) << "the hunt came to a fight";
    EXPECT_GE(told(Shared::Sv2ClActionType::ConvoyPirateAi) - raidsBefore, 2u) << "a clan's raid and the hunt's";
    EXPECT_GE(told(Shared::Sv2ClActionType::ConvoyReleaseAi), 1u) << "a raid ended and let its convoy go";
    EXPECT_EQ(mostClans, kClansOfTheRank) << "the rank's clans came";
    EXPECT_FALSE(raiders.empty()) << "the hideouts sent out raids";
    EXPECT_EQ(namedPirates.size(), 1u) << "the named pirate hunted the blockade once";
}

} // namespace
