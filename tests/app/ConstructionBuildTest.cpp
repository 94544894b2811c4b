// A house placed through the construction proxy and built by the server thread: the player's
// home town is observed, the house is chosen and placed on the first plot the placement engine
// accepts, the click sends the request, and once the server's batch has come back the town holds
// the player's new house where the placement put it.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiPlacement.h"
#include "client/Ui/UiProxyConstruction.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTownList.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "shared/DbAction/ActionMessage.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;

class ConstructionBuild : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

std::size_t housesOf(const Database::Town& town, const Database::Trader& owner)
{
    return static_cast<std::size_t>(std::count_if(town.buildings.begin(), town.buildings.end(), [&](const auto& b) {
        return b && b->type == TestSupport::RuleWorld::kTraderHousing && b->office && b->office->owner == &owner;
    }));
}

TEST_F(ConstructionBuild, AHousePlacedThroughTheMenuIsBuiltByTheServerWhereItWasPlaced)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            Database::WorldOwner world = TestSupport::RuleWorld::build(server.rules(), step, {});
            // The player's home town gets its streets and lots from the data set and a guild the
            // player belongs to, and the player the money for a house.
            for (const auto& trader : world->traders()) {
                if (trader && trader->kind == Database::Trader::kHumanPlayer && trader->homeTown) {
                    Database::Town& home = *trader->homeTown;
                    Shared::DbActionTownCreateTown::setUpTownMap(home, server.rules().townMaps);
                    if (!home.guild) {
                        const auto guild = Core::makeRef<Database::Guild>();
                        guild->setTown(&home);
                        home.attachGuild(guild.get());
                    }
                    home.guild->getOrAddMember(trader.get());
                    trader->addMoney(1000000, 0);
                }
            }
            return world;
        }));

    // The player's home town, where its office stands.
    Database::Trader& player = *states.observation().localPlayer();
    Database::Town* town = player.homeTown.get();
    ASSERT_NE(town, nullptr);
    // The player enters the home town from the town list, as its button does.
    Client::UiProxyTownList& towns = client.getUiProxies()->townList();
    towns.fillFromWorld();
    towns.enterTown(towns.indexOf(town));
    ASSERT_TRUE(harness.framesUntil(
        [&] { return states.currentState() == StateMgr::kTown && states.observation().town() == town; },
        "the home town's view"));
    const std::size_t housesBefore = housesOf(*town, player);

    Client::UiProxyConstruction& construction = client.getUiProxies()->construction();
    construction.setOpen(true);
    construction.selectType(TestSupport::RuleWorld::kTraderHousing);
    construction.startBuild();
    ASSERT_TRUE(construction.placing()) << "the house is placed by the cursor";

    // The placement engine under the cursor, over the town map in rings around its middle, until it
    // accepts a plot (the town view's screen-to-map step is left out: the recording device shows
    // no town).
    bool found = false;
    construction.updatePlacement(); // the town, the player and the rules
    Client::UiPlacement& placer = construction.placer();
    constexpr float kMiddle = 384.0f;
    for (float radius = 0.0f; radius < 370.0f && !found; radius += 9.0f) {
        const int steps = std::max(1, static_cast<int>(radius / 5.0f));
        for (int step = 0; step < steps && !found; ++step) {
            const float angle = 6.2831853f * static_cast<float>(step) / static_cast<float>(steps);
            placer.input().cursor = {kMiddle + radius * std::cos(angle), -kMiddle + radius * std::sin(angle)};
            placer.updatePlacement();
            found = placer.result() == Client::UiPlacement::kValid && construction.canBuildHere();
        }
    }
    ASSERT_TRUE(found) << "a free plot in the home town";
    const Database::Vector2 placed = construction.placer().footprint().getCentre();
    ASSERT_TRUE(client.getSendQueue()->empty());
    construction.onTownClick(true);
    ASSERT_FALSE(client.getSendQueue()->empty()) << "the click sends the house";

    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::PlayerBuildHouse); },
                                    "the build request on the server"));
    ASSERT_TRUE(harness.framesWithServerSteps([&] { return housesOf(*town, player) > housesBefore; },
                                              "the server's batch with the new house"));
    const Database::Building* house = nullptr;
    for (const auto& b : town->buildings) {
        if (b && b->type == TestSupport::RuleWorld::kTraderHousing && b->office && b->office->owner == &player &&
            b->plot.containsPoint(placed)) {
            house = b.get();
        }
    }
    EXPECT_NE(house, nullptr) << "the new house stands where it was placed";

    construction.finishMode();
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
