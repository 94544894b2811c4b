// The guild, office and region requests as the server reads them from a client's stream: joining a
// guild for the fee the check held the money against, standing for elder, buying privileges, an
// office slot's efficiency and the town's workers, an office's guards against the town's limit,
// moving home to an office's town and buying region shares; and the requests that do nothing
// (another trader or another trader's office named, a check not met, a region past the last).
#include "database/DatabaseTypes.h"
#include "database/Towns/Town.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/GuildMember.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "server/ClientList.h"
#include "server/GuildRequests.h"
#include "server/OfficeRules.h"
#include "server/ServerMessages.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "support/Bytes.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Database::Office;
using Database::OfficeSettings;
using Database::PlayerData;
using Database::Town;
using Database::Trader;
using TestSupport::Bytes;
using TestSupport::RuleWorld;

constexpr std::uint64_t kHostGuid = 0x100;
constexpr std::uint64_t kPeerGuid = 0xA0A0; // plays the computer merchant (kind 1)
constexpr std::int32_t kRich = 200'000'000;
// Company values that give a standard payment of 500 and of 3000.
constexpr std::uint64_t kSmallCompany = 1000;
constexpr std::uint64_t kLargeCompany = 2'000'000;

Shared::ClientInfo clientInfo(std::uint64_t guid)
{
    Shared::ClientInfo info;
    info.peerId = guid;
    return info;
}

// Each request's fields in wire order, written by the server's own class with no records named.
TEST(GuildRequestWire, EachRequestWritesItsFieldsInOrder)
{
    struct Case {
        Shared::Cl2SvAction* request;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {new Server::ServerActionPlayerJoinGuild, Bytes().u8(46).u32(0).u32(0).get()},
        {new Server::ServerActionPlayerGuildCandidate, Bytes().u8(47).u32(0).get()},
        {new Server::ServerActionPlayerGuildPrivilege({.privilege = 0x01020304}),
         Bytes().u8(48).u32(0).u32(0).u32(0x01020304).get()},
        {new Server::ServerActionPlayerGuildEldermanEvent({.option = 7}),
         Bytes().u8(49).u32(0).u32(0).u8(7).get()},
        {new Server::ServerActionPlayerOfficeEfficiency({.slot = 4, .percent = 60}),
         Bytes().u8(50).u32(0).u8(4).u8(60).get()},
        {new Server::ServerActionPlayerOfficeGuards({.guards = 250}), Bytes().u8(51).u32(0).u8(250).get()},
        {new Server::ServerActionPlayerOfficeMoveHome, Bytes().u8(52).u32(0).get()},
        {new Server::ServerActionPlayerBuyRegionShare({.region = 6}), Bytes().u8(53).u32(0).u8(6).get()},
    };
    for (const Case& c : cases) {
        Shared::Translation translation;
        Shared::Cl2SvActionQueue queue;
        queue.append(c.request);
        std::vector<std::uint8_t> written;
        queue.serialize(translation, written);
        EXPECT_EQ(written, c.bytes) << "request " << int{c.bytes.front()};
    }
}

class GuildRequestsTest : public ::testing::Test {
protected:
    GuildRequestsTest()
        : m_world([](TestSupport::TestWorld& plan) {
              // Town 0's guild has the player as a member with no privileges; town 1's guild has
              // no members yet.
              for (std::size_t t : {0u, 1u}) {
                  Town& town = plan.townAt(t);
                  town.guild = Core::makeRef<Database::Guild>();
                  town.guild->setTown(&town);
              }
              Trader& player = plan.traderAt(3);
              plan.townAt(0).guild->getOrAddMember(&player);
              player.addGuild(plan.townAt(0).guild.get());
          })
    {
        m_world.run([this](Server::ServerData& server, Database::World& w) {
            Server::ClientList& clients = server.clients();
            ASSERT_EQ(clients.add(clientInfo(kHostGuid)), 0);
            ASSERT_EQ(clients.add(clientInfo(kPeerGuid)), 1);
            clients.linkTrader(0, &player(w));
            clients.linkTrader(1, &RuleWorld::trader(w, RuleWorld::Role::Merchant));
            const Shared::Translation& ids = server.translation();
            m_player = ids.idOf(player(w));
            m_merchant = ids.idOf(RuleWorld::trader(w, RuleWorld::Role::Merchant));
            m_guild0 = ids.idOf(*RuleWorld::town(w, 0).guild);
            m_guild1 = ids.idOf(*RuleWorld::town(w, 1).guild);
            for (std::size_t t = 0; t < 2; ++t) {
                m_playerOffice[t] = ids.idOf(*player(w).findOffice(&RuleWorld::town(w, t)));
            }
            m_merchantOffice = ids.idOf(*RuleWorld::trader(w, RuleWorld::Role::Merchant).findOffice(&RuleWorld::town(w, 0)));
            // A player well known in both towns, of a small company, with money to spend.
            Trader& p = player(w);
            p.setReputationFactor(&RuleWorld::town(w, 0), 1.0f);
            p.setReputationFactor(&RuleWorld::town(w, 1), 1.0f);
            p.playerData->setValueA(kSmallCompany);
            p.addMoney(kRich - p.money(), 0);
        });
        harness().runPasses(1);
    }

    static Trader& player(Database::World& w) { return RuleWorld::trader(w, RuleWorld::Role::Player); }

    TestSupport::ServerThreadHarness& harness() { return m_world.harness(); }

    void fromHost(const std::vector<std::uint8_t>& bytes)
    {
        harness().sendFromHost(bytes);
        harness().runPasses(1);
    }
    void fromPeer(const std::vector<std::uint8_t>& bytes)
    {
        harness().sendFromPeer(kPeerGuid, bytes);
        harness().runPasses(1);
    }

    std::int32_t money()
    {
        std::int32_t m = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) { m = player(w).money(); });
        return m;
    }
    void setMoney(std::int32_t value)
    {
        m_world.run([&](Server::ServerData&, Database::World& w) { player(w).addMoney(value - player(w).money(), 0); });
    }
    std::uint32_t privileges(std::size_t town)
    {
        std::uint32_t bits = 0xFFFFFFFF;
        m_world.run([&](Server::ServerData&, Database::World& w) {
            if (const Database::GuildMember* member = RuleWorld::town(w, town).guild->findMember(&player(w))) {
                bits = member->privileges;
            }
        });
        return bits;
    }

    RuleWorld m_world;
    std::uint32_t m_player = 0;
    std::uint32_t m_merchant = 0;
    std::uint32_t m_guild0 = 0;
    std::uint32_t m_guild1 = 0;
    std::uint32_t m_playerOffice[2] = {};
    std::uint32_t m_merchantOffice = 0;
};

// ---- Joining ----

// The fee is what the check held the money against, with the guilds he belonged to before: one
// guild, a standard payment of 500, mood 61 and full standing give 500 x (0.305 + 0.9 - 0.5).
TEST_F(GuildRequestsTest, JoiningAGuildPaysTheFeeOfTheGuildsHeldBefore)
{
    std::int32_t fee = -1;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Town& town1 = RuleWorld::town(w, 1);
        town1.actAlq = 61;
        town1.markChanged(Town::kPercentChanged);
        EXPECT_EQ(Shared::DbAccess::canJoinGuild(server.rules(), &player(w), town1.guild.get()), 0u);
        fee = Shared::DbAccess::guildMembershipFee(server.rules(), player(w), &town1);
    });
    EXPECT_EQ(fee, 353);

    // Another trader's join, and the sender's own join named by a peer for the player: nothing.
    fromPeer(Bytes().u8(46).u32(m_player).u32(m_guild1).get());
    EXPECT_EQ(privileges(1), 0xFFFFFFFFu);

    fromHost(Bytes().u8(46).u32(m_player).u32(m_guild1).get());
    EXPECT_EQ(money(), kRich - fee);
    // A member from the join: the office privilege, and the production privileges a new member gets.
    EXPECT_EQ(privileges(1), 0x7u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(player(w).guilds.size(), 2u);
    });
    EXPECT_TRUE(m_world.clientAgrees());

    // Already a member: refused, nothing paid.
    fromHost(Bytes().u8(46).u32(m_player).u32(m_guild1).get());
    EXPECT_EQ(money(), kRich - fee);
}

TEST_F(GuildRequestsTest, AJoinTheMoneyOrStandingDoesNotCoverDoesNothing)
{
    setMoney(100);
    fromHost(Bytes().u8(46).u32(m_player).u32(m_guild1).get());
    EXPECT_EQ(privileges(1), 0xFFFFFFFFu);
    EXPECT_EQ(money(), 100);

    setMoney(kRich);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        player(w).setReputationFactor(&RuleWorld::town(w, 1), 0.1f);
    });
    fromHost(Bytes().u8(46).u32(m_player).u32(m_guild1).get());
    EXPECT_EQ(privileges(1), 0xFFFFFFFFu);
    EXPECT_EQ(money(), kRich);
}

// ---- Standing for elder ----

TEST_F(GuildRequestsTest, OnlyAHighRankWithEnoughGuildMissionsStandsForElder)
{
    struct Case {
        std::uint8_t rank;
        std::uint32_t guildMissions;
        std::uint32_t otherMissions; // missions of other kinds do not count
        bool fromPeer;
        bool stands;
    };
    // The counters only grow: the cases add missions in order.
    const Case cases[] = {
        {9, 0, 9, false, false}, {9, 2, 9, false, false}, {8, 3, 9, false, false},
        {9, 3, 9, true, false},  {9, 3, 9, false, true},
    };
    for (const Case& c : cases) {
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Trader& p = player(w);
            p.setByteH(c.rank);
            PlayerData& data = *p.playerData;
            data.setElderManCandidate(0);
            data.markChanged(PlayerData::kElderManCandidateChanged | PlayerData::kMissionsChanged);
            while (data.missionsCompleted(Shared::MissionData::kGuild) < c.guildMissions) {
                data.addCompletedMission(Shared::MissionData::kGuild);
            }
            while (data.missionsCompleted(Shared::MissionData::kTavern) < c.otherMissions) {
                data.addCompletedMission(Shared::MissionData::kTavern);
            }
        });
        const std::vector<std::uint8_t> request = Bytes().u8(47).u32(m_player).get();
        c.fromPeer ? fromPeer(request) : fromHost(request);
        bool stands = false;
        m_world.run([&](Server::ServerData&, Database::World& w) {
            stands = player(w).playerData->isElderManCandidate();
        });
        EXPECT_EQ(stands, c.stands) << "rank " << int{c.rank} << ", guild missions " << c.guildMissions
                                    << (c.fromPeer ? ", from the peer" : "");
        if (c.stands) {
            EXPECT_TRUE(m_world.clientAgrees());
        }
    }
}

// ---- Privileges ----

TEST_F(GuildRequestsTest, PrivilegeZeroIsFreeAndTheOthersCostTheStandardPayment)
{
    struct Heard {
        std::vector<std::pair<Database::Data*, std::int32_t>> messages;
        void onMessage(const Core::Message& message)
        {
            const auto& about = static_cast<const Server::ObjectMessageBase&>(message);
            messages.emplace_back(about.recordData(), about.value());
        }
    } heard;
    Core::MessageQueue::ConnectionRef connection;
    Trader* trader = nullptr;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        trader = &player(w);
        connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::GuildPrivilegeBought),
                                               &heard, &Heard::onMessage);
    });

    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(0).get());
    EXPECT_EQ(money(), kRich);
    EXPECT_EQ(privileges(0), 0x1u);

    // Privilege 1 costs the standard payment of a company of his size: 500.
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(1).get());
    EXPECT_EQ(money(), kRich - 500);
    EXPECT_EQ(privileges(0), 0x3u);
    EXPECT_TRUE(m_world.clientAgrees());

    // Held already: refused; a number past the privilege word would wrap onto a held bit or onto
    // the expedition privilege outside the home town's guild: refused.
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(1).get());
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(33).get());
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild1).u32(35).get());
    // No member of town 1's guild, and another trader's request for the player.
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild1).u32(2).get());
    fromPeer(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(2).get());
    EXPECT_EQ(money(), kRich - 500);
    EXPECT_EQ(privileges(0), 0x3u);

    m_world.run([&](Server::ServerData&, Database::World&) {
        EXPECT_EQ(heard.messages, (std::vector<std::pair<Database::Data*, std::int32_t>>{{trader, 0}, {trader, 1}}));
        connection = {};
    });
}

TEST_F(GuildRequestsTest, TheExpeditionPrivilegeIsSoldOnlyInTheHomeTownsGuild)
{
    m_world.run([&](Server::ServerData&, Database::World& w) {
        player(w).playerData->setValueA(kLargeCompany);
        RuleWorld::town(w, 1).guild->getOrAddMember(&player(w));
        player(w).addGuild(RuleWorld::town(w, 1).guild.get());
    });
    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild1).u32(3).get());
    EXPECT_EQ(privileges(1), 0u);
    EXPECT_EQ(money(), kRich);

    fromHost(Bytes().u8(48).u32(m_player).u32(m_guild0).u32(3).get());
    EXPECT_EQ(privileges(0), 0x8u);
    EXPECT_EQ(money(), kRich - 3000);
}

// ---- Office efficiency ----

TEST_F(GuildRequestsTest, LoweringASlotsEfficiencyLetsWorkersGoAndRaisingItHiresNoOne)
{
    // The player's business in town 0, fully staffed; the town's other places within their
    // allowance.
    std::uint32_t slot = OfficeSettings::kSlotCount;
    std::uint16_t places = 0;
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        Office& office = *player(w).findOffice(&town);
        Server::DbAccess::refreshOfficeStatistics(server, office);
        for (std::uint32_t s = 0; s < OfficeSettings::kSlotCount && slot == OfficeSettings::kSlotCount; ++s) {
            if (office.settings.workerMax[s] >= 4) {
                slot = s;
            }
        }
        ASSERT_LT(slot, OfficeSettings::kSlotCount);
        places = office.settings.workerMax[slot];
        office.settings.efficiency[slot] = 100;
        office.settings.worker[slot] = places;
        Server::DbAccess::assignTownWorkers(server, town, false);
    });
    ASSERT_LT(slot, OfficeSettings::kSlotCount);
    // The slot's workers, and the town's people at work or idle: four citizens a worker.
    const auto state = [&] {
        std::pair<std::uint16_t, std::uint64_t> slotAndPeople;
        m_world.run([&](Server::ServerData&, Database::World& w) {
            Town& town = RuleWorld::town(w, 0);
            std::uint64_t people = town.market()->sailors();
            for (const auto& office : town.offices) {
                for (std::uint32_t s = 0; s < OfficeSettings::kSlotCount; ++s) {
                    people += 4u * (office->settings.slotGood[s] < 20 ? office->settings.worker[s] : 0);
                }
            }
            slotAndPeople = {player(w).findOffice(&town)->settings.worker[slot], people};
        });
        return slotAndPeople;
    };
    const auto idle = [&] {
        std::uint32_t pool = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) { pool = RuleWorld::town(w, 0).market()->sailors(); });
        return pool;
    };
    const auto [staffed, people] = state();
    ASSERT_EQ(staffed, places);
    const std::uint32_t idleBefore = idle();

    const auto efficiency = [&](std::uint8_t percent) {
        return Bytes().u8(50).u32(m_playerOffice[0]).u8(static_cast<std::uint8_t>(slot)).u8(percent).get();
    };
    fromHost(efficiency(50));
    // The workers let go find other places or wait idle; no one is lost or hired from outside.
    const std::uint16_t allowed = static_cast<std::uint16_t>((places * 50 + 99) / 100);
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    const std::uint32_t idleAfter = idle();
    EXPECT_GE(idleAfter, idleBefore);
    EXPECT_TRUE(m_world.clientAgrees());

    // Raised again, with room for everyone in the town's houses: the idle are not offered the
    // places.
    ASSERT_GT(idleAfter, 0u);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Database::TradeContainer& market = *RuleWorld::town(w, 0).market();
        market.setValueA(market.countValue() + 10'000);
    });
    fromHost(efficiency(100));
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    EXPECT_EQ(idle(), idleAfter);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(player(w).findOffice(&RuleWorld::town(w, 0))->settings.efficiency[slot], 100);
    });

    // A slot past the last, a percent above 100, the merchant's office and the player's office
    // named by the peer change nothing.
    fromHost(Bytes().u8(50).u32(m_playerOffice[0]).u8(5).u8(0).get());
    fromHost(efficiency(101));
    fromHost(Bytes().u8(50).u32(m_merchantOffice).u8(0).u8(0).get());
    fromPeer(Bytes().u8(50).u32(m_merchantOffice).u8(0).u8(0).get());
    fromPeer(efficiency(0));
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Office& merchantOffice = *RuleWorld::trader(w, RuleWorld::Role::Merchant).findOffice(&RuleWorld::town(w, 0));
        EXPECT_EQ(merchantOffice.settings.efficiency[0], 100);
        EXPECT_EQ(player(w).findOffice(&RuleWorld::town(w, 0))->settings.efficiency[slot], 100);
    });
}

// ---- Office guards ----

TEST_F(GuildRequestsTest, TheTownsGuardLimitFollowsItsCitizens)
{
    struct Case {
        std::uint32_t citizens;
        std::uint32_t limit;
    };
    const Case cases[] = {{2000, 100}, {800, 80}, {1000, 100}, {1001, 100}, {9, 0}, {0, 0}};
    m_world.run([&](Server::ServerData&, Database::World& w) {
        Office& office = *player(w).findOffice(&RuleWorld::town(w, 0));
        Database::TradeContainer& market = *RuleWorld::town(w, 0).market();
        const std::uint32_t citizens = market.countValue();
        for (const Case& c : cases) {
            market.setCountValue(c.citizens);
            EXPECT_EQ(Server::ServerActionPlayerOfficeGuards::townGuardLimit(office), c.limit) << c.citizens;
        }
        market.setCountValue(citizens);
        const auto detached = Core::makeRef<Office>();
        EXPECT_EQ(Server::ServerActionPlayerOfficeGuards::townGuardLimit(*detached), 0u) << "no town, no market";
    });
}

TEST_F(GuildRequestsTest, MoreGuardsAreLimitedByTheTownAndFewerAreAlwaysGranted)
{
    const auto guards = [&](std::size_t town) {
        std::uint8_t n = 0;
        m_world.run([&](Server::ServerData&, Database::World& w) {
            n = player(w).findOffice(&RuleWorld::town(w, town))->settings.byteA;
        });
        return n;
    };
    const auto citizens = [&](std::size_t town, std::uint32_t count) {
        m_world.run([&](Server::ServerData&, Database::World& w) { RuleWorld::town(w, town).market()->setCountValue(count); });
    };
    // Town 1 of 2000 citizens gives 100 of the 255 asked for.
    citizens(1, 2000);
    fromHost(Bytes().u8(51).u32(m_playerOffice[1]).u8(255).get());
    EXPECT_EQ(guards(1), 100);
    EXPECT_TRUE(m_world.clientAgrees());

    // Shrunk to 800 citizens, the town gives 80 where 90 are asked for; fewer than held are
    // granted whatever the town's limit.
    citizens(1, 800);
    fromHost(Bytes().u8(51).u32(m_playerOffice[1]).u8(90).get());
    EXPECT_EQ(guards(1), 90) << "fewer than the 100 held";
    citizens(1, 800);
    m_world.run([&](Server::ServerData&, Database::World& w) {
        player(w).findOffice(&RuleWorld::town(w, 1))->settings.byteA = 10;
    });
    fromHost(Bytes().u8(51).u32(m_playerOffice[1]).u8(200).get());
    EXPECT_EQ(guards(1), 80);
    fromHost(Bytes().u8(51).u32(m_playerOffice[1]).u8(3).get());
    EXPECT_EQ(guards(1), 3);
    EXPECT_TRUE(m_world.clientAgrees());

    // The player's office named by the peer: nothing.
    fromPeer(Bytes().u8(51).u32(m_playerOffice[1]).u8(50).get());
    EXPECT_EQ(guards(1), 3);
}

// ---- Moving home ----

TEST_F(GuildRequestsTest, MovingHomeToAnOfficesTownOfTheHighestRank)
{
    const auto home = [&] {
        Town* town = nullptr;
        m_world.run([&](Server::ServerData&, Database::World& w) { town = player(w).homeTown.get(); });
        return town;
    };
    Town* town0 = home();
    Town* town1 = nullptr;
    m_world.run([&](Server::ServerData&, Database::World& w) {
        town1 = &RuleWorld::town(w, 1);
        town1->rankValue = 2;
        RuleWorld::town(w, 0).rankValue = 3;
        town1->markChanged(Town::kRankValueChanged);
        RuleWorld::town(w, 0).markChanged(Town::kRankValueChanged);
    });
    const std::int32_t cost = Server::ServerActionPlayerOfficeMoveHome::moveCost(500);
    EXPECT_EQ(cost, 1250);

    // Town 1 below the highest rank; the home town itself; the money short; the peer asking.
    fromHost(Bytes().u8(52).u32(m_playerOffice[1]).get());
    fromHost(Bytes().u8(52).u32(m_playerOffice[0]).get());
    m_world.run([&](Server::ServerData&, Database::World&) {
        town1->rankValue = 3;
        town1->markChanged(Town::kRankValueChanged);
    });
    setMoney(cost - 1);
    fromHost(Bytes().u8(52).u32(m_playerOffice[1]).get());
    EXPECT_EQ(home(), town0);
    EXPECT_EQ(money(), cost - 1);
    setMoney(kRich);
    fromPeer(Bytes().u8(52).u32(m_playerOffice[1]).get());
    EXPECT_EQ(home(), town0);

    fromHost(Bytes().u8(52).u32(m_playerOffice[1]).get());
    EXPECT_EQ(home(), town1);
    EXPECT_EQ(money(), kRich - cost);
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(GuildRequestsTest, AComputerTradersOfficeNeverMovesItsHome)
{
    Town* before = nullptr;
    m_world.run([&](Server::ServerData&, Database::World& w) {
        RuleWorld::town(w, 0).rankValue = 3;
        RuleWorld::town(w, 1).rankValue = 3;
        before = RuleWorld::trader(w, RuleWorld::Role::Merchant).homeTown.get();
    });
    fromPeer(Bytes().u8(52).u32(m_merchantOffice).get());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::trader(w, RuleWorld::Role::Merchant).homeTown.get(), before);
    });
}

// ---- Region shares ----

TEST_F(GuildRequestsTest, RegionSharesCostMoreTheMoreIsHeldAndStopAtTheWhole)
{
    struct Case {
        std::uint8_t region;
        std::uint8_t held;
        std::int32_t price; // 0: nothing bought
        std::uint8_t after;
    };
    const Case cases[] = {
        {0, 0, 30'000'000, 5},
        {2, 95, 115'500'000, 100},
        {7, 98, 118'200'000, 100},
        {1, 100, 0, 100},
        {8, 0, 0, 0},   // past the last region: nothing charged
        {255, 0, 0, 0},
    };
    for (const Case& c : cases) {
        setMoney(kRich);
        m_world.run([&](Server::ServerData&, Database::World& w) {
            player(w).playerData->setRegionShare(c.region, c.held);
        });
        fromHost(Bytes().u8(53).u32(m_player).u8(c.region).get());
        EXPECT_EQ(money(), kRich - c.price) << "region " << int{c.region} << " held " << int{c.held};
        m_world.run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(player(w).playerData->regionShare(c.region), c.after) << "region " << int{c.region};
        });
    }
    EXPECT_TRUE(m_world.clientAgrees());
}

TEST_F(GuildRequestsTest, ARegionShareNeedsTheWholePriceAndTheSendersOwnTrader)
{
    setMoney(30'000'000 - 1);
    fromHost(Bytes().u8(53).u32(m_player).u8(3).get());
    EXPECT_EQ(money(), 30'000'000 - 1);

    setMoney(30'000'000);
    fromPeer(Bytes().u8(53).u32(m_player).u8(3).get());
    fromHost(Bytes().u8(53).u32(m_merchant).u8(3).get());
    EXPECT_EQ(money(), 30'000'000);

    fromHost(Bytes().u8(53).u32(m_player).u8(3).get());
    EXPECT_EQ(money(), 0);
    m_world.run([&](Server::ServerData&, Database::World& w) { EXPECT_EQ(player(w).playerData->regionShare(3), 5); });
}

} // namespace
