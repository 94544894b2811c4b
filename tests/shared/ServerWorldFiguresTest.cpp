// A hosted game's summary taken from its world: the player traders' figures, the others left out.
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/Net/ServerInfo.h"

#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

using Database::Trader;

// Builds a small world by hand and checks the summary a hosted game gives of it. The helpers put
// traders, convoys, offices and laid-up ships straight into the lists of the world and its towns.
// The test then looks at the result twice: as ServerWorldFigures with an entry for each human
// player, and as the ServerInfo that DbActionNetServerInfo makes of the same world. Towns have to
// be added before the traders and ships that refer to them.
class ServerWorldFiguresTest : public ::testing::Test {
protected:
    Database::Town& addTown(std::uint8_t index) { return *TestSupport::TestWorld::addTown(*world, {.index = index}); }

    // A trader of the kind with convoys of the given ship counts, and `offices` offices.
    Trader& addTrader(std::uint32_t kind, Database::Town& home, std::int32_t money, std::uint8_t rank,
                      std::initializer_list<int> convoyShips, int offices)
    {
        auto trader = Core::makeRef<Trader>();
        Core::RefPtr<Database::PlayerData> player;
        // Only a human player gets player data; a computer merchant is initialized with null here.
        if (kind == Trader::kHumanPlayer) {
            player = Core::makeRef<Database::PlayerData>();
        }
        trader->initialize(&home, kind, {1, 2, 3}, player.get());
        trader->addMoney(money, 1);
        trader->setRank(rank);
        for (const int ships : convoyShips) {
            auto convoy = Core::makeRef<Database::Convoy>();
            convoy->initialize(trader.get(), nullptr, 0);
            for (int i = 0; i < ships; ++i) {
                convoy->addShip(Core::makeRef<Database::Ship>().get());
            }
            trader->convoys.push_back(convoy);
        }
        for (int i = 0; i < offices; ++i) {
            trader->offices.push_back(Core::makeRef<Database::Office>());
        }
        // The world's list keeps the trader alive after the local reference goes, so the returned
        // reference stays good even as more traders are added.
        world->traders().push_back(trader);
        return *trader;
    }

    // The ship knows its owner only through setOwner and lies in the town's list, not in a convoy.
    // A null owner makes it nobody's ship.
    static void layUp(Database::Town& town, Trader* owner)
    {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setOwner(owner);
        town.dataPart->laidUpShips.push_back(ship);
    }

    Database::WorldOwner world = TestSupport::TestWorld().build();
};

TEST_F(ServerWorldFiguresTest, TwoPlayerTradersGiveTheLastOnesFiguresAndAllTheirShips)
{
    world->setWorldTime(0x5000);
    world->initializeSettings({}, {}, 2, 3, 1, false);
    Database::Town& luebeck = addTown(4);
    Database::Town& bergen = addTown(9);
    Trader& first = addTrader(Trader::kHumanPlayer, luebeck, 1000, 2, {3, 1}, 2);
    // The merchant stands between the two players and has more money and offices than either, so a
    // figure taken from him would show in the checks below.
    Trader& merchant = addTrader(Trader::kComputerMerchant, bergen, 99999, 7, {5}, 4);
    Trader& second = addTrader(Trader::kHumanPlayer, bergen, 2500, 5, {2}, 1);
    layUp(luebeck, &first);
    layUp(bergen, &first);
    layUp(bergen, &second);
    layUp(bergen, &merchant);
    layUp(luebeck, nullptr);

    const Shared::ServerWorldFigures figures = Shared::ServerWorldFigures::of(*world);
    EXPECT_EQ(figures.worldTime, 0x5000u);
    EXPECT_EQ(figures.flagWord, world->settingsFlags());
    EXPECT_EQ(figures.modeByte, 3);
    ASSERT_EQ(figures.playerTraders.size(), 2u) << "the computer merchant is left out";
    EXPECT_EQ(figures.playerTraders[0].convoyShips, 4u);
    EXPECT_EQ(figures.playerTraders[0].laidUpShips, 2u);
    EXPECT_EQ(figures.playerTraders[0].homeTown, 4);

    const Shared::DbActionNetServerInfo action(12, world.get(), Core::WideString(u"Hanse"), 3, 1, false, 0);
    const Shared::ServerInfo& info = action.info();
    EXPECT_EQ(info.state, Shared::ServerInfo::FilledFromWorld);
    EXPECT_EQ(info.worldTime, 0x5000u);
    // Money, rank, convoys, offices and home town are the second player's, who comes last in the
    // world's list. Only the ship count runs over both players.
    EXPECT_EQ(info.money, 2500);
    EXPECT_EQ(info.rank, 5);
    EXPECT_EQ(info.convoys, 1u);
    EXPECT_EQ(info.offices, 1);
    EXPECT_EQ(info.homeTown, 9);
    EXPECT_EQ(info.ships, (3u + 1 + 2) + (2 + 1)) << "both players' convoy and laid-up ships";
    EXPECT_EQ(info.worldByte, 3);
    EXPECT_EQ(info.worldBits, 2);

    // Without a world the rank is the last argument; with one, the 0 passed there above gives way
    // to the trader's rank of 5. The cast gives the null pointer its World type.
    const Shared::DbActionNetServerInfo none(12, static_cast<const Database::World*>(nullptr), Core::WideString(u"Solo"), 1, 255, false, 6);
    EXPECT_EQ(none.info().state, Shared::ServerInfo::FilledWithoutWorld);
    EXPECT_EQ(none.info().rank, 6);
}

} // namespace
