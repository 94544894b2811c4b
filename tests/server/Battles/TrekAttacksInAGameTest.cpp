// Robbers on the land ways of the bundled world, played through the players' request streams: a
// new world has none of its highways open, so a player's cart train never leaves its home town;
// once the ways from the home town are open, the player's train carries goods to and fro, meets
// robbers on some journeys and fights each trek battle out, and travels on.
#include "database/DatabaseTypes.h"
#include "database/Fleet/Trek.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "support/BlankMaps.h"
#include "support/DataSetTownMaps.h"
#include "support/FourPlayers.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Players = TestSupport::FourPlayers;

// A year: on a way of two days' journey and with one journey in twenty attacked at the most,
// robbers come several times.
constexpr std::uint32_t kDays = 365;
// Long enough for the seat's cart to be made and become a train (in some twenty days).
constexpr std::uint32_t kDaysAtHome = 60;

// What the cart seat's train did over the days.
struct Journeys {
    std::size_t openWays = 0;     // highways opened for the seat
    bool trainMade = false;
    std::uint32_t daysAway = 0;   // days ending with the train away from its home town
    std::uint32_t loadedDays = 0; // days ending with goods on the train
    std::uint16_t battles = 0;    // trek battles it fought out
    bool travelsOn = false;       // it set out or arrived after its first battle
};

class TrekAttacksInAGameTest : public ::testing::Test {
protected:
    TrekAttacksInAGameTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        TestSupport::readDataSetRules(*m_rules);
        const std::set<std::string> keys = TestSupport::shippedTextKeys();
        m_names->init([&keys](const char* key) { return keys.count(key) != 0; });
    }

    // The seed's world with the cart seat playing alone; its home town's ways are opened once its
    // house stands, when asked.
    Journeys play(std::uint32_t seed, bool openWays, std::uint32_t days)
    {
        Journeys journeys;
        Server::ServerData server(*m_rules);
        server.setNavMap(m_blank.navMap.get());
        server.setNames(m_names.get());
        Server::HeadlessGame game(server);
        EXPECT_TRUE(game.start(seed));
        Players::seat(server);
        std::vector<Players::Order> creations = Players::createOrders(server);
        creations.resize(1);
        Players::deliver(server, creations);
        const Database::World& world = *server.simulation().world();
        std::uint16_t battlesBefore = 0;
        bool awayBefore = false;
        bool housed = false;
        for (std::uint32_t day = 1; day <= days; ++day) {
            const Server::ClientRecord* client = server.clients().at(Players::kCartSeat);
            Database::Trader* trader = client != nullptr ? client->trader.get() : nullptr;
            if (trader != nullptr && !housed) {
                housed = true;
                EXPECT_TRUE(std::ranges::all_of(world.thirdSites().words(), [](std::uint32_t w) { return w == 0; }))
                    << "a new world has no highway open";
                journeys.openWays = openWays ? Players::openCartWays(server) : 0;
            }
            Players::deliver(server, Players::dayOrders(server, day));
            EXPECT_TRUE(Players::runDays(game, 1)) << "day " << day;
            if (trader == nullptr || trader->treks.empty() || !trader->treks.front()) {
                continue;
            }
            const Database::Trek& train = *trader->treks.front();
            journeys.trainMade = true;
            const bool away = train.location() != trader->homeTown.get();
            journeys.daysAway += away ? 1 : 0;
            journeys.loadedDays += train.cargo() != nullptr && train.cargo()->total() != 0 ? 1 : 0;
            journeys.travelsOn = journeys.travelsOn || (battlesBefore > 0 && away != awayBefore);
            battlesBefore = train.battleCount();
            awayBefore = away;
            journeys.battles = train.battleCount();
        }
        EXPECT_TRUE(housed) << "the seat set up its house";
        return journeys;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NameMgr> m_names = Core::makeRef<Shared::NameMgr>();
    TestSupport::BlankMaps m_blank;
};

TEST_F(TrekAttacksInAGameTest, ALoadedTrainOnAnOpenWayMeetsRobbersAndAClosedWayKeepsItHome)
{
    struct Case {
        std::uint32_t seed;
        bool openWays;
    };
    for (const Case c : {Case{1, true}, Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(testing::Message() << "seed " << c.seed << (c.openWays ? ", ways opened" : ", ways closed"));
        const Journeys journeys = play(c.seed, c.openWays, c.openWays ? kDays : kDaysAtHome);
        if (!c.openWays) {
            EXPECT_TRUE(journeys.trainMade);
            EXPECT_EQ(journeys.daysAway, 0u) << "without an open way the train stays at home";
            EXPECT_EQ(journeys.battles, 0u);
            continue;
        }
        EXPECT_GT(journeys.openWays, 0u);
        EXPECT_GT(journeys.daysAway, kDays / 4) << "the train travels";
        EXPECT_GT(journeys.loadedDays, kDays / 4) << "with goods";
        EXPECT_GT(journeys.battles, 0u) << "robbers attacked the train";
        EXPECT_TRUE(journeys.travelsOn) << "and it went on after its battle";
    }
}

} // namespace
