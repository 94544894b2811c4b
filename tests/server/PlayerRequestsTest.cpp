// The player requests as the server reads them from a client's stream: a new player's merchant
// house in a free game and in each chapter, the seat's link to its trader, and the small settings
// of the player and the seat; which requests do nothing (a seat that plays already, a stage past
// the chapters, a trader not the sender's, an avatar in use, a hint past the last).
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "server/ClientList.h"
#include "server/PlayerRequests.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerGuid = 0xA0A0;

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// A create request with empty names: the seat, then the profile's four choices.
std::vector<std::uint8_t> createBytes(std::uint8_t seat, std::uint8_t homeTown, std::uint8_t avatar)
{
    return TestSupport::Bytes()
        .u8(12)
        .u8(seat)
        .u8(0)
        .u8(0)
        .u32(0)
        .u8(0)
        .u32(0)
        .raw({0, homeTown, 0, avatar})
        .get();
}

// What a new player's house holds, as the server has it.
struct House {
    std::size_t traders = 0;
    bool linked = false;
    std::uint32_t kind = 0;
    std::int32_t money = 0;
    std::uint8_t homeTown = 255;
    std::size_t officeBuildings47 = 0;
    std::vector<std::uint8_t> convoyShipTypes;
    std::uint8_t seatAvatar = 0;
};

// The rule world with a town trader's office in town 0 (whose shipyard then offers ships), the
// host's client in slot 0 and a peer in slot 1, neither playing yet, in the free game.
class PlayerRequestsTest : public ::testing::Test {
public:
    explicit PlayerRequestsTest(RuleWorld::Extend extend = {})
        : m_world([extend](TestSupport::TestWorld& plan) {
              plan.office(0, 0);
              if (extend) {
                  extend(plan);
              }
          })
    {
        m_world.run([](Server::ServerData& server, Database::World&) {
            ASSERT_EQ(server.clients().add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(server.clients().add(clientInfo(kPeerGuid)), 1);
        });
        harness().runPasses(1);
        m_readBefore = harness().client().actionsRead().size();
    }

    TestSupport::ServerThreadHarness& harness() { return m_world.harness(); }

    void sendFromHost(const std::vector<std::uint8_t>& bytes)
    {
        harness().sendFromHost(bytes);
        harness().runPasses(1);
        holdClock();
    }
    void sendFromPeer(const std::vector<std::uint8_t>& bytes)
    {
        harness().sendFromPeer(kPeerGuid, bytes);
        harness().runPasses(1);
        holdClock();
    }
    // A create request on the stage; the world keeps no history again after it.
    void sendCreate(bool fromHost, const std::vector<std::uint8_t>& bytes, std::uint8_t stage = 0)
    {
        m_world.run([stage](Server::ServerData&, Database::World& w) { w.setSettingB(stage); });
        fromHost ? sendFromHost(bytes) : sendFromPeer(bytes);
        m_world.run([](Server::ServerData&, Database::World& w) { w.setSettingB(Server::Simulation::kNoHistoryStage); });
    }
    // A new player lifts the system's pause; the tests keep the clock standing.
    void holdClock()
    {
        m_world.run([](Server::ServerData& server, Database::World&) {
            server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
        });
    }

    // The types of the actions the client read since the fixture was made.
    std::vector<std::uint8_t> typesRead()
    {
        std::vector<std::uint8_t> types;
        const auto& read = harness().client().actionsRead();
        for (std::size_t i = m_readBefore; i < read.size(); ++i) {
            types.push_back(read[i].type);
        }
        return types;
    }
    std::size_t countRead(Type type)
    {
        const auto types = typesRead();
        return static_cast<std::size_t>(std::count(types.begin(), types.end(), static_cast<std::uint8_t>(type)));
    }

    std::uint32_t idOf(const Database::Data* record)
    {
        std::uint32_t id = 0;
        m_world.run([&](Server::ServerData& server, Database::World&) { id = server.translation().idOf(*record); });
        return id;
    }

    // The house of the trader that plays the seat.
    House house(std::uint8_t seat)
    {
        House h;
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            h.traders = w.traders().size();
            const Server::ClientRecord* client = server.clients().at(seat);
            if (client == nullptr) {
                return;
            }
            h.seatAvatar = client->info.avatar;
            Database::Trader* trader = client->trader.get();
            if (trader == nullptr) {
                return;
            }
            h.linked = true;
            h.kind = trader->kind;
            h.money = trader->money();
            h.homeTown = trader->homeTown ? trader->homeTown->index : 255;
            for (const auto& office : trader->offices) {
                for (const auto& building : office->buildings) {
                    h.officeBuildings47 += building->type == RuleWorld::kTraderOffice ? 1 : 0;
                }
            }
            for (const auto& convoy : trader->convoys) {
                for (const auto& ship : convoy->ships()) {
                    h.convoyShipTypes.push_back(ship->type());
                }
            }
        });
        return h;
    }

    RuleWorld m_world;
    std::size_t m_readBefore = 0;
};

TEST_F(PlayerRequestsTest, AFreeGamePlayerStartsWithRankZerosMoneyAnOfficeAndTheInitialShip)
{
    std::vector<std::uint8_t> offeredBefore;
    m_world.run([&](Server::ServerData&, Database::World& w) {
        for (const auto& ship : RuleWorld::town(w, 0).shipYard->ships()) {
            offeredBefore.push_back(ship->type());
        }
    });
    const House before = house(0);

    sendCreate(true, createBytes(0, 0, 7));

    const House h = house(0);
    EXPECT_EQ(h.traders, before.traders + 1);
    ASSERT_TRUE(h.linked);
    EXPECT_EQ(h.kind, Database::Trader::kHumanPlayer);
    EXPECT_EQ(h.money, static_cast<std::int32_t>(m_world.rules().rankRequirements.rows.at(0).requirement));
    EXPECT_EQ(h.homeTown, 0);
    EXPECT_EQ(h.officeBuildings47, 1u);
    EXPECT_EQ(h.convoyShipTypes, std::vector<std::uint8_t>{m_world.rules().gameRules.initialShip});
    EXPECT_EQ(h.seatAvatar, 7);

    // The shipyard offers two ships each of types 0 and 1.
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const auto& ships = RuleWorld::town(w, 0).shipYard->ships();
        ASSERT_EQ(ships.size(), offeredBefore.size() + 4);
        std::vector<std::uint8_t> offered;
        for (std::size_t i = offeredBefore.size(); i < ships.size(); ++i) {
            offered.push_back(ships[i]->type());
        }
        EXPECT_EQ(offered, (std::vector<std::uint8_t>{0, 1, 0, 1}));
    });

    // The seat's entry goes out before the link to the new trader.
    const auto types = typesRead();
    const auto seatEntry = std::find(types.begin(), types.end(), static_cast<std::uint8_t>(Type::NetClient));
    const auto link = std::find(types.begin(), types.end(), static_cast<std::uint8_t>(Type::SystemLink));
    ASSERT_NE(seatEntry, types.end());
    ASSERT_NE(link, types.end());
    EXPECT_LT(seatEntry, link);
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(PlayerRequestsTest, APeerCreatesItsHouseForItsOwnSeatWhateverSeatItNames)
{
    sendCreate(false, createBytes(0, 1, 3));

    EXPECT_FALSE(house(0).linked);
    const House h = house(1);
    ASSERT_TRUE(h.linked);
    EXPECT_EQ(h.homeTown, 1);
    EXPECT_TRUE(m_world.clientAgrees());
}

// A create request for the host's seat, on the world's stage, changes nothing.
void expectCreateIgnored(PlayerRequestsTest& test, std::uint8_t stage, std::uint8_t homeTown, bool seatPlays)
{
    test.m_world.run([&](Server::ServerData& server, Database::World& w) {
        if (seatPlays) {
            server.clients().linkTrader(0, &RuleWorld::trader(w, RuleWorld::Role::Player));
        }
    });
    const House before = test.house(0);
    test.sendCreate(true, createBytes(0, homeTown, 1), stage);
    const House after = test.house(0);
    EXPECT_EQ(after.traders, before.traders);
    EXPECT_EQ(after.money, before.money);
    EXPECT_EQ(test.countRead(Type::SystemLink), 0u);
    EXPECT_EQ(test.countRead(Type::PlayerCreate), 0u);
}

TEST_F(PlayerRequestsTest, CreateChangesNothingForASeatThatPlaysAlready)
{
    expectCreateIgnored(*this, 0, 0, true);
}

TEST_F(PlayerRequestsTest, CreateChangesNothingOnAStagePastTheChapters)
{
    expectCreateIgnored(*this, 8, 0, false);
}

TEST_F(PlayerRequestsTest, CreateChangesNothingForAHomeTownTheWorldLacks)
{
    expectCreateIgnored(*this, 0, 99, false);
}

TEST_F(PlayerRequestsTest, ConnectLinksTheSendersSeatOnlyToAHumanPlayersTrader)
{
    std::uint32_t player = 0;
    std::uint32_t merchant = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        player = server.translation().idOf(RuleWorld::trader(w, RuleWorld::Role::Player));
        merchant = server.translation().idOf(RuleWorld::trader(w, RuleWorld::Role::Merchant));
    });

    sendFromPeer(TestSupport::Bytes().u8(13).u32(merchant).u8(1).get());
    EXPECT_FALSE(house(1).linked);
    EXPECT_EQ(countRead(Type::SystemLink), 0u);

    // The peer names the host's seat: its own is linked.
    sendFromPeer(TestSupport::Bytes().u8(13).u32(player).u8(0).get());
    EXPECT_FALSE(house(0).linked);
    EXPECT_TRUE(house(1).linked);
    EXPECT_EQ(countRead(Type::SystemLink), 1u);
    EXPECT_EQ(countRead(Type::SystemPause), 1u);
}

// The host's client plays the rule world's player, the peer a second player.
class PlayerSettingsTest : public PlayerRequestsTest {
protected:
    PlayerSettingsTest()
        : PlayerRequestsTest([](TestSupport::TestWorld& plan) { plan.trader({.home = 1, .player = true}); })
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            server.clients().linkTrader(0, &RuleWorld::trader(w, RuleWorld::Role::Player));
            server.clients().linkTrader(1, w.traders().back().get());
            m_player = server.translation().idOf(RuleWorld::trader(w, RuleWorld::Role::Player));
            m_peerPlayer = server.translation().idOf(*w.traders().back());
            m_town1 = server.translation().idOf(RuleWorld::town(w, 1));
        });
    }

    Database::PlayerData& playerData(Database::World& w)
    {
        return *RuleWorld::trader(w, RuleWorld::Role::Player).playerData;
    }
    std::size_t logbookEntries()
    {
        std::size_t n = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) { n = playerData(w).logbook().entries.size(); });
        return n;
    }

    std::uint32_t m_player = 0;
    std::uint32_t m_peerPlayer = 0;
    std::uint32_t m_town1 = 0;
};

TEST_F(PlayerSettingsTest, AHintEntersTheLogbookOnceAndHintsPastTheLastOrOfAnotherTraderDoNothing)
{
    const std::size_t before = logbookEntries();
    sendFromHost(TestSupport::Bytes().u8(29).u32(m_player).u8(4).u8(9).get());
    EXPECT_EQ(logbookEntries(), before + 1);
    sendFromHost(TestSupport::Bytes().u8(29).u32(m_player).u8(4).u8(9).get());
    EXPECT_EQ(logbookEntries(), before + 1);

    sendFromHost(TestSupport::Bytes().u8(29).u32(m_player).u8(32).u8(0).get());
    sendFromPeer(TestSupport::Bytes().u8(29).u32(m_player).u8(5).u8(0).get());
    EXPECT_EQ(logbookEntries(), before + 1);
    m_world.run([&](Server::ServerData&, Database::World& w) { EXPECT_EQ(playerData(w).valueC(), 1u << 4); });
    EXPECT_TRUE(m_world.clientAgrees());

    // An entry leaves again, but only at its own player's request.
    sendFromPeer(TestSupport::Bytes().u8(30).u32(m_player).u32(0).get());
    EXPECT_EQ(logbookEntries(), before + 1);
    sendFromHost(TestSupport::Bytes().u8(30).u32(m_player).u32(0).get());
    EXPECT_EQ(logbookEntries(), before);
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(PlayerSettingsTest, TheConnectCounterGrowsOnlyForTheSendersTraderAndFlagZero)
{
    auto counter = [&] {
        std::uint8_t value = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) { value = playerData(w).byteC(); });
        return value;
    };
    const std::uint8_t before = counter();
    sendFromHost(TestSupport::Bytes().u8(14).u32(m_player).u8(0).get());
    EXPECT_EQ(counter(), static_cast<std::uint8_t>(before + 1));
    sendFromHost(TestSupport::Bytes().u8(14).u32(m_player).u8(1).get());
    sendFromPeer(TestSupport::Bytes().u8(14).u32(m_player).u8(0).get());
    EXPECT_EQ(counter(), static_cast<std::uint8_t>(before + 1));
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(PlayerSettingsTest, TwoSeatsNeverShowOneAvatar)
{
    sendFromHost(TestSupport::Bytes().u8(58).u8(0).u8(5).get());
    EXPECT_EQ(house(0).seatAvatar, 5);
    const std::size_t announced = countRead(Type::NetClient);

    sendFromPeer(TestSupport::Bytes().u8(58).u8(1).u8(5).get());
    EXPECT_NE(house(1).seatAvatar, 5);
    EXPECT_EQ(countRead(Type::NetClient), announced);

    // The seat's own avatar again is no clash; a free one is taken.
    sendFromHost(TestSupport::Bytes().u8(58).u8(0).u8(5).get());
    sendFromPeer(TestSupport::Bytes().u8(58).u8(0).u8(6).get());
    EXPECT_EQ(house(0).seatAvatar, 5);
    EXPECT_EQ(house(1).seatAvatar, 6);
    EXPECT_EQ(countRead(Type::NetClient), announced + 2);
}

TEST_F(PlayerSettingsTest, TheMarketPartnerIsTheTownsIndexOrNoneAndTheVoiceIsStored)
{
    auto seat = [&](std::uint8_t slot) {
        Shared::ClientInfo info;
        m_world.run([&](Server::ServerData& server, Database::World&) { info = server.clients().at(slot)->info; });
        return info;
    };
    sendFromHost(TestSupport::Bytes().u8(59).u8(0).u32(m_town1).get());
    EXPECT_EQ(seat(0).tradeTown, 1);
    sendFromHost(TestSupport::Bytes().u8(59).u8(0).u32(0).get());
    EXPECT_EQ(seat(0).tradeTown, 255);

    sendFromPeer(TestSupport::Bytes().u8(60).u8(0).u32(0xBEEF).get());
    EXPECT_EQ(seat(0).voice, 0u);
    EXPECT_EQ(seat(1).voice, 0xBEEFu);
    EXPECT_EQ(countRead(Type::NetClient), 3u);
}

} // namespace

namespace {

// The rule world with the towns the chapters start in (each with a market) beside its own three.
struct ChapterWorld : PlayerRequestsTest {
    ChapterWorld()
        : PlayerRequestsTest([](TestSupport::TestWorld& plan) {
              for (const std::uint8_t index : {3, 9, 10, 11, 19, 21, 23}) {
                  plan.town({.index = index, .market = true});
              }
          })
    {
    }
    void TestBody() override {}
};

TEST(PlayerChapterStartTest, EachChapterStartsWithItsMoneyInItsHomeTownWhateverTheSetUpPaid)
{
    struct Row {
        std::uint8_t stage;
        std::int32_t money;
        std::uint8_t home;
    };
    const Row rows[] = {{2, 200000, 10}, {3, 1000000, 11}, {4, 1000000, 10},
                        {5, 1000000, 9}, {6, 1000000, 10}, {7, 1000000, 19}};
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.stage));
        ChapterWorld world;
        // The profile's home town is ignored in the chapters.
        world.sendCreate(true, createBytes(0, 0, 1), row.stage);
        const House h = world.house(0);
        ASSERT_TRUE(h.linked);
        EXPECT_EQ(h.money, row.money);
        EXPECT_EQ(h.homeTown, row.home);
        EXPECT_TRUE(world.m_world.clientAgrees());
    }
}

} // namespace
