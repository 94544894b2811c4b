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
#include "server/Engine/ServerMessages.h"
#include "server/Politics/GuildRequests.h"
#include "server/Towns/OfficeRules.h"
#include "shared/Data/Files/MissionData.h"
#include "shared/DbAccess/GuildTerms.h"
#include "shared/DbAccess/PlayerRank.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/Request/GuildRequests.h"
#include "shared/Sync/Translation.h"
#include "support/Bytes.h"
#include "support/RequestFixture.h"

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
using TestSupport::RequestFixture;
using TestSupport::RuleWorld;

constexpr std::uint64_t kPeerGuid = 0xA0A0; // plays the computer merchant (kind 1)
constexpr std::int32_t kRich = 200'000'000;
// Company values that give a standard payment of 500 and of 3000.
constexpr std::uint64_t kSmallCompany = 1000;
constexpr std::uint64_t kLargeCompany = 2'000'000;

// The bytes of the request with the number byte, written with no records mapped.
template <class Payload>
std::vector<std::uint8_t> written(const Payload& payload)
{
    Shared::Translation translation;
    std::vector<std::uint8_t> bytes;
    Shared::ActionWriter out(bytes);
    Shared::writeRequest(payload, translation, out);
    return bytes;
}

// Each request's fields in wire order, written from its payload with no records named.
TEST(GuildRequestWire, EachRequestWritesItsFieldsInOrder)
{
    struct Case {
        std::vector<std::uint8_t> written;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {written(Shared::PlayerJoinGuildRequest{}), Bytes().u8(46).u32(0).u32(0).get()},
        {written(Shared::PlayerGuildCandidateRequest{}), Bytes().u8(47).u32(0).get()},
        {written(Shared::PlayerGuildPrivilegeRequest{.privilege = 0x01020304}),
         Bytes().u8(48).u32(0).u32(0).u32(0x01020304).get()},
        {written(Shared::PlayerGuildEldermanEventRequest{.option = 7}), Bytes().u8(49).u32(0).u32(0).u8(7).get()},
        {written(Shared::PlayerOfficeEfficiencyRequest{.slot = 4, .percent = 60}),
         Bytes().u8(50).u32(0).u8(4).u8(60).get()},
        {written(Shared::PlayerOfficeGuardsRequest{.guards = 250}), Bytes().u8(51).u32(0).u8(250).get()},
        {written(Shared::PlayerOfficeMoveHomeRequest{}), Bytes().u8(52).u32(0).get()},
        {written(Shared::PlayerBuyRegionShareRequest{.region = 6}), Bytes().u8(53).u32(0).u8(6).get()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, c.bytes) << "request " << int{c.bytes.front()};
    }
}

Trader* merchant(Database::World& w)
{
    return &RuleWorld::trader(w, RuleWorld::Role::Merchant);
}
Database::Guild* guildOf(Database::World& w, std::size_t town)
{
    return RuleWorld::town(w, town).guild.get();
}
Office* playerOffice(Database::World& w, std::size_t town)
{
    return RequestFixture::player(w)->findOffice(&RuleWorld::town(w, town));
}
Office* merchantOffice(Database::World& w)
{
    return merchant(w)->findOffice(&RuleWorld::town(w, 0));
}

// The requests the tests send, each made on the server thread from the world.
Shared::PlayerJoinGuildRequest joinTown1(Database::World& w)
{
    return {.trader = RequestFixture::player(w), .guild = guildOf(w, 1)};
}
auto buyPrivilege(std::size_t town, std::uint32_t privilege)
{
    return [town, privilege](Database::World& w) {
        return Shared::PlayerGuildPrivilegeRequest{
            .trader = RequestFixture::player(w), .guild = guildOf(w, town), .privilege = privilege};
    };
}
auto guardsInTown1(std::uint8_t guards)
{
    return [guards](Database::World& w) {
        return Shared::PlayerOfficeGuardsRequest{.office = playerOffice(w, 1), .guards = guards};
    };
}
auto moveHomeTo(std::size_t town)
{
    return [town](Database::World& w) { return Shared::PlayerOfficeMoveHomeRequest{.office = playerOffice(w, town)}; };
}
auto buyRegionShare(std::uint8_t region, const RequestFixture::TraderPick& trader = RequestFixture::player)
{
    return [region, trader](Database::World& w) {
        return Shared::PlayerBuyRegionShareRequest{.trader = trader(w), .region = region};
    };
}

// The rule world with a guild in towns 0 and 1; the host's client (slot 0) plays the player, the
// peer (slot 1) the computer merchant.
class GuildRequestsTest : public ::testing::Test, protected RequestFixture {
protected:
    GuildRequestsTest()
        : RequestFixture([](TestSupport::TestWorld& plan) {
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
        seatHost();
        seatPeer(kPeerGuid, merchant);
        run([](Server::ServerData&, Database::World& w) {
            // A player well known in both towns, of a small company, with money to spend.
            Trader& p = *player(w);
            p.setReputationFactor(&RuleWorld::town(w, 0), 1.0f);
            p.setReputationFactor(&RuleWorld::town(w, 1), 1.0f);
            p.playerData->setValueA(kSmallCompany);
            p.addMoney(kRich - p.money(), 0);
        });
        runPasses(1);
    }

    std::int32_t money()
    {
        return look([](Server::ServerData&, Database::World& w) { return player(w)->money(); });
    }
    void setMoney(std::int32_t value)
    {
        run([&](Server::ServerData&, Database::World& w) { player(w)->addMoney(value - player(w)->money(), 0); });
    }
    std::uint32_t privileges(std::size_t town)
    {
        return look([&](Server::ServerData&, Database::World& w) {
            const Database::GuildMember* member = guildOf(w, town)->findMember(player(w));
            return member != nullptr ? member->privileges : 0xFFFFFFFF;
        });
    }
};

// ---- Joining ----

// The fee is what the check held the money against, with the guilds he belonged to before: one
// guild, a standard payment of 500, mood 61 and full standing give 500 x (0.305 + 0.9 - 0.5).
TEST_F(GuildRequestsTest, JoiningAGuildPaysTheFeeOfTheGuildsHeldBefore)
{
    const std::int32_t fee = look([](Server::ServerData& server, Database::World& w) {
        Town& town1 = RuleWorld::town(w, 1);
        town1.setPercentValue(61);
        town1.markChanged(Town::kPercentChanged);
        EXPECT_EQ(Shared::DbAccess::canJoinGuild(server.rules(), player(w), town1.guild.get()), 0u);
        return Shared::DbAccess::guildMembershipFee(server.rules(), *player(w), &town1);
    });
    EXPECT_EQ(fee, 353);

    // Another trader's join, and the sender's own join named by a peer for the player: nothing.
    fromPeer(kPeerGuid, joinTown1);
    EXPECT_EQ(privileges(1), 0xFFFFFFFFu);

    fromHost(joinTown1);
    EXPECT_EQ(money(), kRich - fee);
    // A member from the join: the office privilege, and the production privileges a new member gets.
    EXPECT_EQ(privileges(1), 0x7u);
    run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(player(w)->guilds.size(), 2u); });
    EXPECT_TRUE(clientAgrees());

    // Already a member: refused, nothing paid.
    fromHost(joinTown1);
    EXPECT_EQ(money(), kRich - fee);
}

TEST_F(GuildRequestsTest, AJoinTheMoneyOrStandingDoesNotCoverDoesNothing)
{
    setMoney(100);
    fromHost(joinTown1);
    EXPECT_EQ(privileges(1), 0xFFFFFFFFu);
    EXPECT_EQ(money(), 100);

    setMoney(kRich);
    run([](Server::ServerData&, Database::World& w) { player(w)->setReputationFactor(&RuleWorld::town(w, 1), 0.1f); });
    fromHost(joinTown1);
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
        Sender from;
        bool stands;
    };
    // The counters only grow: the cases add missions in order.
    const Case cases[] = {
        {9, 0, 9, kFromHost, false}, {9, 2, 9, kFromHost, false}, {8, 3, 9, kFromHost, false},
        {9, 3, 9, kPeerGuid, false}, {9, 3, 9, kFromHost, true},
    };
    for (const Case& c : cases) {
        run([&](Server::ServerData&, Database::World& w) {
            Trader& p = *player(w);
            p.setRank(c.rank);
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
        send(c.from, [](Database::World& w) { return Shared::PlayerGuildCandidateRequest{.trader = player(w)}; });
        const bool stands =
            look([](Server::ServerData&, Database::World& w) { return player(w)->playerData->isElderManCandidate(); });
        EXPECT_EQ(stands, c.stands) << "rank " << int{c.rank} << ", guild missions " << c.guildMissions
                                    << (c.from ? ", from the peer" : "");
        if (c.stands) {
            EXPECT_TRUE(clientAgrees());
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
    run([&](Server::ServerData& server, Database::World& w) {
        trader = player(w);
        connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::GuildPrivilegeBought),
                                               &heard, &Heard::onMessage);
    });

    fromHost(buyPrivilege(0, 0));
    EXPECT_EQ(money(), kRich);
    EXPECT_EQ(privileges(0), 0x1u);

    // Privilege 1 costs the standard payment of a company of his size: 500.
    fromHost(buyPrivilege(0, 1));
    EXPECT_EQ(money(), kRich - 500);
    EXPECT_EQ(privileges(0), 0x3u);
    EXPECT_TRUE(clientAgrees());

    // Held already: refused; a number past the privilege word would wrap onto a held bit or onto
    // the expedition privilege outside the home town's guild: refused.
    fromHost(buyPrivilege(0, 1));
    fromHost(buyPrivilege(0, 33));
    fromHost(buyPrivilege(1, 35));
    // No member of town 1's guild, and another trader's request for the player.
    fromHost(buyPrivilege(1, 2));
    fromPeer(kPeerGuid, buyPrivilege(0, 2));
    EXPECT_EQ(money(), kRich - 500);
    EXPECT_EQ(privileges(0), 0x3u);

    run([&](Server::ServerData&, Database::World&) {
        EXPECT_EQ(heard.messages, (std::vector<std::pair<Database::Data*, std::int32_t>>{{trader, 0}, {trader, 1}}));
        connection = {};
    });
}

TEST_F(GuildRequestsTest, TheExpeditionPrivilegeIsSoldOnlyInTheHomeTownsGuild)
{
    run([](Server::ServerData&, Database::World& w) {
        player(w)->playerData->setValueA(kLargeCompany);
        guildOf(w, 1)->getOrAddMember(player(w));
        player(w)->addGuild(guildOf(w, 1));
    });
    fromHost(buyPrivilege(1, 3));
    EXPECT_EQ(privileges(1), 0u);
    EXPECT_EQ(money(), kRich);

    fromHost(buyPrivilege(0, 3));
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
    run([&](Server::ServerData& server, Database::World& w) {
        Town& town = RuleWorld::town(w, 0);
        Office& office = *playerOffice(w, 0);
        Server::DbAccess::refreshOfficeStatistics(server.context(), office);
        for (std::uint32_t s = 0; s < OfficeSettings::kSlotCount && slot == OfficeSettings::kSlotCount; ++s) {
            if (office.settings.workerMax[s] >= 4) {
                slot = s;
            }
        }
        ASSERT_LT(slot, OfficeSettings::kSlotCount);
        places = office.settings.workerMax[slot];
        office.settings.efficiency[slot] = 100;
        office.settings.worker[slot] = places;
        Server::DbAccess::assignTownWorkers(server.context(), town, false);
    });
    ASSERT_LT(slot, OfficeSettings::kSlotCount);
    // The slot's workers, and the town's people at work or idle: four citizens a worker.
    const auto state = [&] {
        return look([&](Server::ServerData&, Database::World& w) {
            Town& town = RuleWorld::town(w, 0);
            std::uint64_t people = town.market()->sailors();
            for (const auto& office : town.offices) {
                for (std::uint32_t s = 0; s < OfficeSettings::kSlotCount; ++s) {
                    people += 4u * (office->settings.slotGood[s] < 20 ? office->settings.worker[s] : 0);
                }
            }
            return std::make_pair(playerOffice(w, 0)->settings.worker[slot], people);
        });
    };
    const auto idle = [&] {
        return look([](Server::ServerData&, Database::World& w) { return RuleWorld::town(w, 0).market()->sailors(); });
    };
    const auto [staffed, people] = state();
    ASSERT_EQ(staffed, places);
    const std::uint32_t idleBefore = idle();

    const auto efficiency = [slot](std::uint8_t percent) {
        return [slot, percent](Database::World& w) {
            return Shared::PlayerOfficeEfficiencyRequest{
                .office = playerOffice(w, 0), .slot = static_cast<std::uint8_t>(slot), .percent = percent};
        };
    };
    fromHost(efficiency(50));
    // The workers let go find other places or wait idle; no one is lost or hired from outside.
    const std::uint16_t allowed = static_cast<std::uint16_t>((places * 50 + 99) / 100);
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    const std::uint32_t idleAfter = idle();
    EXPECT_GE(idleAfter, idleBefore);
    EXPECT_TRUE(clientAgrees());

    // Raised again, with room for everyone in the town's houses: the idle are not offered the
    // places.
    ASSERT_GT(idleAfter, 0u);
    run([](Server::ServerData&, Database::World& w) {
        Database::TradeContainer& market = *RuleWorld::town(w, 0).market();
        market.setValueA(market.countValue() + 10'000);
    });
    fromHost(efficiency(100));
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    EXPECT_EQ(idle(), idleAfter);
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(playerOffice(w, 0)->settings.efficiency[slot], 100);
    });

    // A slot past the last, a percent above 100, the merchant's office and the player's office
    // named by the peer change nothing.
    const auto merchantsFirstSlot = [](Database::World& w) {
        return Shared::PlayerOfficeEfficiencyRequest{.office = merchantOffice(w), .slot = 0, .percent = 0};
    };
    fromHost([](Database::World& w) {
        return Shared::PlayerOfficeEfficiencyRequest{.office = playerOffice(w, 0), .slot = 5, .percent = 0};
    });
    fromHost(efficiency(101));
    fromHost(merchantsFirstSlot);
    fromPeer(kPeerGuid, merchantsFirstSlot);
    fromPeer(kPeerGuid, efficiency(0));
    EXPECT_EQ(state(), std::make_pair(allowed, people));
    run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(merchantOffice(w)->settings.efficiency[0], 100);
        EXPECT_EQ(playerOffice(w, 0)->settings.efficiency[slot], 100);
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
    run([&](Server::ServerData&, Database::World& w) {
        Office& office = *playerOffice(w, 0);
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
    const auto guards = [&] {
        return look([](Server::ServerData&, Database::World& w) { return playerOffice(w, 1)->settings.byteA; });
    };
    const auto citizens = [&](std::uint32_t count) {
        run([&](Server::ServerData&, Database::World& w) { RuleWorld::town(w, 1).market()->setCountValue(count); });
    };
    // Town 1 of 2000 citizens gives 100 of the 255 asked for.
    citizens(2000);
    fromHost(guardsInTown1(255));
    EXPECT_EQ(guards(), 100);
    EXPECT_TRUE(clientAgrees());

    // Shrunk to 800 citizens, the town gives 80 where 90 are asked for; fewer than held are
    // granted whatever the town's limit.
    citizens(800);
    fromHost(guardsInTown1(90));
    EXPECT_EQ(guards(), 90) << "fewer than the 100 held";
    citizens(800);
    run([](Server::ServerData&, Database::World& w) { playerOffice(w, 1)->settings.byteA = 10; });
    fromHost(guardsInTown1(200));
    EXPECT_EQ(guards(), 80);
    fromHost(guardsInTown1(3));
    EXPECT_EQ(guards(), 3);
    EXPECT_TRUE(clientAgrees());

    // The player's office named by the peer: nothing.
    fromPeer(kPeerGuid, guardsInTown1(50));
    EXPECT_EQ(guards(), 3);
}

// ---- Moving home ----

TEST_F(GuildRequestsTest, MovingHomeToAnOfficesTownOfTheHighestRank)
{
    const auto home = [&] {
        return look([](Server::ServerData&, Database::World& w) { return player(w)->homeTown.get(); });
    };
    Town* town0 = home();
    Town* town1 = nullptr;
    run([&](Server::ServerData&, Database::World& w) {
        town1 = &RuleWorld::town(w, 1);
        town1->setRankValue(2);
        RuleWorld::town(w, 0).setRankValue(3);
        town1->markChanged(Town::kRankValueChanged);
        RuleWorld::town(w, 0).markChanged(Town::kRankValueChanged);
    });
    const std::int32_t cost = Server::ServerActionPlayerOfficeMoveHome::moveCost(500);
    EXPECT_EQ(cost, 1250);

    // Town 1 below the highest rank; the home town itself; the money short; the peer asking.
    fromHost(moveHomeTo(1));
    fromHost(moveHomeTo(0));
    run([&](Server::ServerData&, Database::World&) {
        town1->setRankValue(3);
        town1->markChanged(Town::kRankValueChanged);
    });
    setMoney(cost - 1);
    fromHost(moveHomeTo(1));
    EXPECT_EQ(home(), town0);
    EXPECT_EQ(money(), cost - 1);
    setMoney(kRich);
    fromPeer(kPeerGuid, moveHomeTo(1));
    EXPECT_EQ(home(), town0);

    fromHost(moveHomeTo(1));
    EXPECT_EQ(home(), town1);
    EXPECT_EQ(money(), kRich - cost);
    EXPECT_TRUE(clientAgrees());
}

TEST_F(GuildRequestsTest, AComputerTradersOfficeNeverMovesItsHome)
{
    const auto home = [&] {
        return look([](Server::ServerData&, Database::World& w) { return merchant(w)->homeTown.get(); });
    };
    run([](Server::ServerData&, Database::World& w) {
        RuleWorld::town(w, 0).setRankValue(3);
        RuleWorld::town(w, 1).setRankValue(3);
    });
    Town* before = home();
    fromPeer(kPeerGuid,
             [](Database::World& w) { return Shared::PlayerOfficeMoveHomeRequest{.office = merchantOffice(w)}; });
    EXPECT_EQ(home(), before);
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
        run([&](Server::ServerData&, Database::World& w) { player(w)->playerData->setRegionShare(c.region, c.held); });
        fromHost(buyRegionShare(c.region));
        EXPECT_EQ(money(), kRich - c.price) << "region " << int{c.region} << " held " << int{c.held};
        run([&](Server::ServerData&, Database::World& w) {
            EXPECT_EQ(player(w)->playerData->regionShare(c.region), c.after) << "region " << int{c.region};
        });
    }
    EXPECT_TRUE(clientAgrees());
}

TEST_F(GuildRequestsTest, ARegionShareNeedsTheWholePriceAndTheSendersOwnTrader)
{
    setMoney(30'000'000 - 1);
    fromHost(buyRegionShare(3));
    EXPECT_EQ(money(), 30'000'000 - 1);

    setMoney(30'000'000);
    fromPeer(kPeerGuid, buyRegionShare(3));
    fromHost(buyRegionShare(3, merchant));
    EXPECT_EQ(money(), 30'000'000);

    fromHost(buyRegionShare(3));
    EXPECT_EQ(money(), 0);
    run([](Server::ServerData&, Database::World& w) { EXPECT_EQ(player(w)->playerData->regionShare(3), 5); });
}

} // namespace
