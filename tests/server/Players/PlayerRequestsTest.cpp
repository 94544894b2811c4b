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
#include "server/Engine/ClientList.h"
#include "server/Players/PlayerRequests.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/Request/GameRequests.h"
#include "shared/Request/PlayerRequests.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using TestSupport::RuleWorld;
using Type = Shared::Sv2ClActionType;

constexpr std::uint64_t kPeerGuid = 0xA0A0;
constexpr std::uint8_t kPeerSlot = 1;

// A create request with empty names for the seat, choosing the home town and the avatar.
Shared::PlayerCreateRequest create(std::uint8_t seat, std::uint8_t homeTown, std::uint8_t avatar)
{
    Shared::PlayerCreateRequest request{.seat = seat};
    request.profile.choices[Shared::PlayerCreateRequest::kHomeTownChoice] = homeTown;
    request.profile.choices[Shared::PlayerCreateRequest::kAvatarChoice] = avatar;
    return request;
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
class PlayerRequestsTest : public ::testing::Test, public TestSupport::RequestFixture {
public:
    explicit PlayerRequestsTest(RuleWorld::Extend extend = {})
        : RequestFixture([extend](TestSupport::TestWorld& plan) {
              plan.office(0, 0);
              if (extend) {
                  extend(plan);
              }
          })
    {
        seatHost(nullptr);
        seatPeer(kPeerGuid);
        runPasses(1);
        m_start = figures();
    }

    // Sends the request and runs a pass; a new player lifts the system's pause, and the tests
    // keep the clock standing.
    template <TestSupport::RequestSource S>
    void request(const Sender& from, S&& source)
    {
        send(from, std::forward<S>(source));
        run([](Server::ServerData& server, Database::World&) {
            server.setPauseReasons(server.pauseReasons() | Server::ServerData::kSystemPause);
        });
    }
    // A create request on the stage; the world keeps no history again after it.
    void sendCreate(const Sender& from, const Shared::PlayerCreateRequest& create, std::uint8_t stage = 0)
    {
        run([stage](Server::ServerData&, Database::World& w) { w.setCampaignStage(stage); });
        request(from, create);
        run([](Server::ServerData&, Database::World& w) { w.setCampaignStage(Server::Simulation::kNoHistoryStage); });
    }

    // The types of the actions the client read since the fixture was made.
    std::vector<std::uint8_t> typesRead()
    {
        return look([this](Server::ServerData&, Database::World&) {
            std::vector<std::uint8_t> types;
            const auto& read = harness().client().actionsRead();
            for (std::size_t i = m_start.actionsRead; i < read.size(); ++i) {
                types.push_back(read[i].type);
            }
            return types;
        });
    }
    std::size_t countRead(Type type) { return told(type, m_start).size(); }

    // The house of the trader that plays the seat.
    House house(std::uint8_t seat)
    {
        return look([&](Server::ServerData& server, Database::World& w) {
            House h;
            h.traders = w.traders().size();
            const Server::ClientRecord* client = server.clients().at(seat);
            if (client == nullptr) {
                return h;
            }
            h.seatAvatar = client->info.avatar;
            Database::Trader* trader = client->trader.get();
            if (trader == nullptr) {
                return h;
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
            return h;
        });
    }

    Figures m_start;
};

TEST_F(PlayerRequestsTest, AFreeGamePlayerStartsWithRankZerosMoneyAnOfficeAndTheInitialShip)
{
    const std::vector<std::uint8_t> offeredBefore = look([](Server::ServerData&, Database::World& w) {
        std::vector<std::uint8_t> offered;
        for (const auto& ship : RuleWorld::town(w, 0).shipYard->ships()) {
            offered.push_back(ship->type());
        }
        return offered;
    });
    const House before = house(0);

    sendCreate(kFromHost, create(0, 0, 7));

    const House h = house(0);
    EXPECT_EQ(h.traders, before.traders + 1);
    ASSERT_TRUE(h.linked);
    EXPECT_EQ(h.kind, Database::Trader::kHumanPlayer);
    EXPECT_EQ(h.money, static_cast<std::int32_t>(world().rules().rankRequirements.rows.at(0).requirement));
    EXPECT_EQ(h.homeTown, 0);
    EXPECT_EQ(h.officeBuildings47, 1u);
    EXPECT_EQ(h.convoyShipTypes, std::vector<std::uint8_t>{world().rules().gameRules.initialShip});
    EXPECT_EQ(h.seatAvatar, 7);

    // The shipyard offers two ships each of types 0 and 1.
    run([&](Server::ServerData&, Database::World& w) {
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
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PlayerRequestsTest, APeerCreatesItsHouseForItsOwnSeatWhateverSeatItNames)
{
    sendCreate(kPeerGuid, create(0, 1, 3));

    EXPECT_FALSE(house(0).linked);
    const House h = house(kPeerSlot);
    ASSERT_TRUE(h.linked);
    EXPECT_EQ(h.homeTown, 1);
    EXPECT_TRUE(clientAgrees());
}

// A create request for the host's seat, on the world's stage, changes nothing.
void expectCreateIgnored(PlayerRequestsTest& test, std::uint8_t stage, std::uint8_t homeTown, bool seatPlays)
{
    if (seatPlays) {
        EXPECT_TRUE(test.link(PlayerRequestsTest::kHostSlot, PlayerRequestsTest::player));
    }
    const House before = test.house(0);
    test.sendCreate(PlayerRequestsTest::kFromHost, create(0, homeTown, 1), stage);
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
    request(kPeerGuid, [](Database::World& w) {
        return Shared::PlayerConnectRequest{.trader = &RuleWorld::trader(w, RuleWorld::Role::Merchant), .seat = 1};
    });
    EXPECT_FALSE(house(kPeerSlot).linked);
    EXPECT_EQ(countRead(Type::SystemLink), 0u);

    // The peer names the host's seat: its own is linked.
    request(kPeerGuid, [](Database::World& w) { return Shared::PlayerConnectRequest{.trader = player(w), .seat = 0}; });
    EXPECT_FALSE(house(0).linked);
    EXPECT_TRUE(house(kPeerSlot).linked);
    EXPECT_EQ(countRead(Type::SystemLink), 1u);
    EXPECT_EQ(countRead(Type::SystemPause), 1u);
}

TEST_F(PlayerRequestsTest, APeerCannotConnectToATraderAnotherSeatPlays)
{
    ASSERT_TRUE(link(kHostSlot, player));
    const std::uint32_t hostTrader = id(player);
    ASSERT_NE(hostTrader, 0u);

    // The peer without a house names the host's trader, for its own seat and for the host's.
    for (const std::uint8_t named : {kPeerSlot, kHostSlot}) {
        sendRaw(kPeerGuid, TestSupport::Bytes().u8(13).u32(hostTrader).u8(named));
        EXPECT_FALSE(house(kPeerSlot).linked) << "seat named " << int{named};
    }
    EXPECT_EQ(countRead(Type::SystemLink), 0u);
    EXPECT_EQ(countRead(Type::SystemPause), 0u);
    EXPECT_TRUE(harness().droppedPeers().empty());
    EXPECT_TRUE(look([](Server::ServerData& server, Database::World& w) {
        return server.clients().at(kHostSlot)->trader.get() == player(w);
    })) << "the host still plays his trader";
}

TEST_F(PlayerRequestsTest, ASeatThatPlaysKeepsItsTraderAndAFreedTraderCanBeTaken)
{
    // The host creates his house; the peer creates its own and then names the host's trader.
    sendCreate(kFromHost, create(0, 0, 1));
    sendCreate(kPeerGuid, create(1, 1, 2));
    const auto traderOf = [this](std::uint8_t seat) {
        return look([seat](Server::ServerData& server, Database::World&) {
            const Server::ClientRecord* client = server.clients().at(seat);
            return client != nullptr && client->trader ? client->trader->id() : 0u;
        });
    };
    const std::uint32_t hostTrader = traderOf(kHostSlot);
    const std::uint32_t peerTrader = traderOf(kPeerSlot);
    ASSERT_NE(hostTrader, 0u);
    ASSERT_NE(peerTrader, 0u);
    ASSERT_NE(hostTrader, peerTrader);
    const std::size_t links = countRead(Type::SystemLink);

    sendRaw(kPeerGuid, TestSupport::Bytes().u8(13).u32(hostTrader).u8(kPeerSlot));
    EXPECT_EQ(traderOf(kPeerSlot), peerTrader);
    EXPECT_EQ(traderOf(kHostSlot), hostTrader);
    EXPECT_EQ(countRead(Type::SystemLink), links);

    // The host leaves his seat: his trader is nobody's, and the peer still keeps its own.
    run([](Server::ServerData& server, Database::World&) { server.clients().remove(kHostGuid); });
    sendRaw(kPeerGuid, TestSupport::Bytes().u8(13).u32(hostTrader).u8(kPeerSlot));
    EXPECT_EQ(traderOf(kPeerSlot), peerTrader);
    EXPECT_EQ(countRead(Type::SystemLink), links);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PlayerRequestsTest, APeerMakesOneHouseHoweverOftenItLeavesAndAnnouncesItself)
{
    sendCreate(kPeerGuid, create(1, 1, 2));
    const std::size_t traders = house(kPeerSlot).traders;
    ASSERT_TRUE(house(kPeerSlot).linked);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        request(kPeerGuid, Shared::GameLeaveRequest{.guid = kPeerGuid});
        Shared::ClientInfo info;
        info.peerId = kPeerGuid;
        request(kPeerGuid, Shared::GameGuidRequest{.info = info});
        EXPECT_EQ(look([](Server::ServerData& server, Database::World&) { return server.clients().slotOf(kPeerGuid); }),
                  Server::ClientList::kNoSlot)
            << "its announcement gives it no seat";
        sendCreate(kPeerGuid, create(1, 1, 2));
        EXPECT_EQ(house(0).traders, traders) << "no second house";
    }
    EXPECT_TRUE(harness().droppedPeers().empty());
    EXPECT_TRUE(clientAgrees());
}

// The host's client plays the rule world's player, the peer a second player.
class PlayerSettingsTest : public PlayerRequestsTest {
protected:
    PlayerSettingsTest()
        : PlayerRequestsTest([](TestSupport::TestWorld& plan) { plan.trader({.home = 1, .player = true}); })
    {
        EXPECT_TRUE(link(kHostSlot, player));
        EXPECT_TRUE(link(kPeerSlot, lastTrader));
    }

    static Database::PlayerData& playerData(Database::World& w) { return *player(w)->playerData; }
    std::size_t logbookEntries()
    {
        return look([](Server::ServerData&, Database::World& w) { return playerData(w).logbook().entries.size(); });
    }

    // The hint shown to the world's player.
    static Shared::PlayerTipRequest tip(Database::World& w, std::uint8_t hint, std::uint8_t parameter)
    {
        return {.trader = player(w), .hint = hint, .parameter = parameter};
    }
    static Shared::PlayerLogbookRemoveRequest removeFirstEntry(Database::World& w)
    {
        return {.trader = player(w), .index = 0};
    }
};

TEST_F(PlayerSettingsTest, AHintEntersTheLogbookOnceAndHintsPastTheLastOrOfAnotherTraderDoNothing)
{
    const std::size_t before = logbookEntries();
    request(kFromHost, [](Database::World& w) { return tip(w, 4, 9); });
    EXPECT_EQ(logbookEntries(), before + 1);
    request(kFromHost, [](Database::World& w) { return tip(w, 4, 9); });
    EXPECT_EQ(logbookEntries(), before + 1);

    request(kFromHost, [](Database::World& w) { return tip(w, Shared::PlayerTipRequest::kHints, 0); });
    request(kPeerGuid, [](Database::World& w) { return tip(w, 5, 0); });
    EXPECT_EQ(logbookEntries(), before + 1);
    run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(playerData(w).valueC(), 1u << 4); });
    EXPECT_TRUE(clientAgrees());

    // An entry leaves again, but only at its own player's request.
    request(kPeerGuid, removeFirstEntry);
    EXPECT_EQ(logbookEntries(), before + 1);
    request(kFromHost, removeFirstEntry);
    EXPECT_EQ(logbookEntries(), before);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PlayerSettingsTest, TheConnectCounterGrowsOnlyForTheSendersTraderAndFlagZero)
{
    const auto counter = [this] {
        return look([](Server::ServerData&, Database::World& w) { return playerData(w).byteC(); });
    };
    const auto update = [](std::uint8_t flag) {
        return [flag](Database::World& w) { return Shared::PlayerUpdateRequest{.trader = player(w), .flag = flag}; };
    };
    const std::uint8_t before = counter();
    request(kFromHost, update(0));
    EXPECT_EQ(counter(), static_cast<std::uint8_t>(before + 1));
    request(kFromHost, update(1));
    request(kPeerGuid, update(0));
    EXPECT_EQ(counter(), static_cast<std::uint8_t>(before + 1));
    EXPECT_TRUE(clientAgrees());
}

TEST_F(PlayerSettingsTest, TwoSeatsNeverShowOneAvatar)
{
    request(kFromHost, Shared::PlayerChangeAvatarRequest{.seat = 0, .avatar = 5});
    EXPECT_EQ(house(0).seatAvatar, 5);
    const std::size_t announced = countRead(Type::NetClient);

    request(kPeerGuid, Shared::PlayerChangeAvatarRequest{.seat = 1, .avatar = 5});
    EXPECT_NE(house(kPeerSlot).seatAvatar, 5);
    EXPECT_EQ(countRead(Type::NetClient), announced);

    // The seat's own avatar again is no clash; a free one is taken.
    request(kFromHost, Shared::PlayerChangeAvatarRequest{.seat = 0, .avatar = 5});
    request(kPeerGuid, Shared::PlayerChangeAvatarRequest{.seat = 0, .avatar = 6});
    EXPECT_EQ(house(0).seatAvatar, 5);
    EXPECT_EQ(house(kPeerSlot).seatAvatar, 6);
    EXPECT_EQ(countRead(Type::NetClient), announced + 2);
}

TEST_F(PlayerSettingsTest, TheMarketPartnerIsTheTownsIndexOrNoneAndTheVoiceIsStored)
{
    const auto seat = [this](std::uint8_t slot) {
        return look([slot](Server::ServerData& server, Database::World&) { return server.clients().at(slot)->info; });
    };
    request(kFromHost, [](Database::World& w) {
        return Shared::PlayerTownTradeRequest{.seat = 0, .town = &RuleWorld::town(w, 1)};
    });
    EXPECT_EQ(seat(0).tradeTown, 1);
    request(kFromHost, Shared::PlayerTownTradeRequest{.seat = 0});
    EXPECT_EQ(seat(0).tradeTown, 255);

    request(kPeerGuid, Shared::PlayerVoiceRequest{.seat = 0, .value = 0xBEEF});
    EXPECT_EQ(seat(0).voice, 0u);
    EXPECT_EQ(seat(kPeerSlot).voice, 0xBEEFu);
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
        world.sendCreate(ChapterWorld::kFromHost, create(0, 0, 1), row.stage);
        const House h = world.house(0);
        ASSERT_TRUE(h.linked);
        EXPECT_EQ(h.money, row.money);
        EXPECT_EQ(h.homeTown, row.home);
        EXPECT_TRUE(world.clientAgrees());
    }
}

} // namespace
