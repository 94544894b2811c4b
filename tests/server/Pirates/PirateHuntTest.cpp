// The named pirate's hunt: the blockade it answers, the town it sets out from, the ships it
// brings by the hunted player's rank, and its event from idle through the hunt and its defeat
// back to idle, fed by the attacks on the merchants.
#include "server/ServerFixture.h"

#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Fleet/ConvoySendActions.h"
#include "server/Pirates/PirateHunt.h"
#include "server/Pirates/PirateRules.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/RuleWorld.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using Database::Convoy;
using Database::EventWorldBunteKuh;
using Database::SeaMapCell;
using Database::Town;
using Database::Trader;
using Shared::Sv2ClActionType;
using TestSupport::RuleWorld;

constexpr std::uint32_t kDay = 256;
constexpr std::uint32_t kFrozenHarbour = Town::kStatusKind2;
constexpr std::uint32_t kRiverTown = Database::Town::kRiverTown;
constexpr std::uint16_t kNotHunted = 0x2;
constexpr std::uint16_t kNamedPirateName = 0x8000;

// ---- the blockade worth a hunt ----

class PlayerGuardConvoyTest : public ::testing::Test {
protected:
    // Four towns, each blockaded by a new convoy of the owner for the days.
    struct Blockade {
        std::size_t owner;
        std::uint16_t days;
        bool notHunted = false;
        bool riverTown = false;
    };
    void build(const std::vector<Blockade>& blockades)
    {
        TestSupport::TestWorld plan;
        plan.trader({.kind = Trader::kComputerMerchant}).trader({.player = true});
        for (std::size_t t = 0; t < blockades.size(); ++t) {
            const Blockade& b = blockades[t];
            plan.town().convoy({.owner = b.owner, .town = t, .ships = 1});
            Town& town = plan.townAt(t);
            Convoy& convoy = plan.convoyAt(t);
            town.setBlockade(&convoy, 40);
            town.status.blockadeCounter = b.days;
            convoy.setFlags(kNotHunted, b.notHunted);
            if (b.riverTown) {
                town.addFlags(kRiverTown);
            }
        }
        m_world = plan.build();
    }
    Convoy* blockaderOf(std::size_t town) const { return m_world->towns().at(town)->dataPart->blockade.get(); }

    static constexpr std::size_t kMerchant = 0;
    static constexpr std::size_t kPlayer = 1;
    Database::WorldOwner m_world;
};

TEST_F(PlayerGuardConvoyTest, TheFirstTownAPlayerHasBlockadedForMoreThanTwoDaysNamesTheConvoyAndItsRiver)
{
    struct Case {
        const char* what;
        std::vector<Blockade> blockades;
        std::optional<std::size_t> town; // whose blockader is found
        bool river;
    };
    const Case cases[] = {
        {"two days are not enough", {{kPlayer, 2}}, std::nullopt, false},
        {"three days are", {{kPlayer, 3}}, 0, false},
        {"a merchant's blockade is no player's", {{kMerchant, 30}}, std::nullopt, false},
        {"a convoy with flag bit 1 is spared", {{kPlayer, 30, true}}, std::nullopt, false},
        {"the river flag of the blockaded town", {{kPlayer, 3, false, true}}, 0, true},
        {"the first in the list of towns wins",
         {{kPlayer, 2}, {kMerchant, 9}, {kPlayer, 9, true}, {kPlayer, 5, false, true}, {kPlayer, 50}},
         3,
         true},
        {"a later town without the river", {{kPlayer, 1}, {kPlayer, 4}, {kPlayer, 3, false, true}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.blockades);
        const Server::DbAccess::GuardConvoy found = Server::DbAccess::findPlayerGuardConvoy(*m_world);
        EXPECT_EQ(found.convoy, c.town ? blockaderOf(*c.town) : nullptr);
        EXPECT_EQ(found.river, c.river);
    }
}

// ---- the town the pirate sets out from ----

class PirateLaunchTownTest : public ServerTest::ServerFixture {
protected:
    // The towns in list order, as seen from the hunted convoy at (50, 50).
    static constexpr SeaMapCell kHunted{50, 50};
    enum : std::size_t {
        kTooNear,     // 25: not more than five cells away
        kNearest,     // 36
        kAsNear,      // 36, later in the list
        kFrozen,      // 29, harbour frozen
        kBlockaded,   // 29, blockaded
        kRiver,       // 26, a river town
        kFar,         // 200
        kTownCount,
    };

    PirateLaunchTownTest()
    {
        TestSupport::TestWorld plan;
        const SeaMapCell cells[kTownCount] = {{50, 55}, {56, 50}, {50, 44}, {52, 55}, {55, 52}, {51, 55}, {60, 60}};
        for (const SeaMapCell& cell : cells) {
            plan.town({.cell = cell});
        }
        plan.trader({.player = true}).convoy({.owner = 0, .town = kBlockaded});
        plan.townAt(kFrozen).status.flagWord |= kFrozenHarbour;
        plan.townAt(kBlockaded).setBlockade(&plan.convoyAt(0), 10);
        plan.townAt(kRiver).addFlags(kRiverTown);
        m_world = plan.build();
        // Two clients: one has a town open, the other looks at one in its second slot.
        m_server.clients().add(client(1));
        m_server.clients().add(client(2));
    }

    static Shared::ClientInfo client(std::uint64_t peer)
    {
        Shared::ClientInfo info;
        info.peerId = peer;
        return info;
    }
    void observe(std::uint8_t slot, std::size_t view, std::optional<std::size_t> town)
    {
        m_server.clients().at(slot)->towns.at(view) = town ? m_world->towns().at(*town).get() : nullptr;
    }
    Town* pick(SeaMapCell at, bool river)
    {
        return Server::DbAccess::pickPirateLaunchTown(*m_world, m_server, at, river);
    }
    Town* town(std::size_t i) const { return m_world->towns().at(i).get(); }

    Database::WorldOwner m_world;
};

TEST_F(PirateLaunchTownTest, TheNearestOpenTownMoreThanFiveCellsAwayThatNoClientWatches)
{
    struct Case {
        const char* what;
        bool river;
        std::optional<std::size_t> open;   // the first client's open town
        std::optional<std::size_t> looked; // the second client's other town
        std::size_t expected;
    };
    const Case cases[] = {
        {"the nearest; on a tie the first in the list", false, std::nullopt, std::nullopt, kNearest},
        {"a river town only for a river hunt", true, std::nullopt, std::nullopt, kRiver},
        {"an open town is watched", false, kNearest, std::nullopt, kAsNear},
        {"so is a town in the second slot", false, std::nullopt, kNearest, kAsNear},
        {"the nearest one nobody watches", false, kNearest, kAsNear, kFar},
        {"watched towns that are no candidates do not count", false, kTooNear, kFrozen, kNearest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        observe(0, 0, c.open);
        observe(1, 1, c.looked);
        EXPECT_EQ(pick(kHunted, c.river), town(c.expected));
    }
}

TEST_F(PirateLaunchTownTest, WithEveryCandidateWatchedTheNearestAndWithoutCandidatesTheFirstTown)
{
    observe(0, 0, kNearest);
    observe(0, 1, kAsNear);
    observe(1, 0, kFar);
    EXPECT_EQ(pick(kHunted, false), town(kNearest)) << "every candidate watched";

    // A client that left keeps no town watched.
    ASSERT_TRUE(m_server.clients().remove(2));
    EXPECT_EQ(pick(kHunted, false), town(kFar));

    // With every harbour frozen there is no candidate: the first town of the list is taken however
    // unfit.
    for (const auto& t : m_world->towns()) {
        t->status.flagWord |= kFrozenHarbour;
    }
    EXPECT_EQ(pick(kHunted, false), town(kTooNear));
    EXPECT_EQ(pick(kHunted, true), town(kTooNear));
}

TEST_F(PirateLaunchTownTest, AWorldWithoutTownsHasNoLaunchTown)
{
    const Database::WorldOwner empty = TestSupport::TestWorld().build();
    EXPECT_EQ(Server::DbAccess::pickPirateLaunchTown(*empty, m_server, kHunted, false), nullptr);
    EXPECT_EQ(Server::DbAccess::pickPirateLaunchTown(*empty, m_server, kHunted, true), nullptr);
}

// ---- the hunt on a running world ----

// The rule world with the hunt's event (due far ahead, so that only the tests run it), the town
// trader's offices in every town, a second player of rank 9 with a convoy at sea, and optionally
// that convoy blockading town 2, a river town, for the days.
class HuntWorld {
public:
    static constexpr std::size_t kSecondPlayer = 4;
    static constexpr std::size_t kBlockader = 4;
    static constexpr std::size_t kBlockadedTown = 2;

    explicit HuntWorld(std::optional<std::uint16_t> blockadeDays = std::nullopt)
        : m_world([blockadeDays](TestSupport::TestWorld& plan) {
              plan.office(0, 0).office(0, 2);
              plan.trader({.home = 1, .player = true, .money = 1000, .rank = 9});
              plan.convoy({.owner = kSecondPlayer, .cell = {60, 60}, .ships = 2, .captain = true});
              auto hunt = Core::makeRef<EventWorldBunteKuh>();
              hunt->setDueTime(plan.world().worldTime() + 100 * kDay);
              plan.world().worldEvents().emplace_back(hunt.get());
              if (blockadeDays) {
                  Town& town = plan.townAt(kBlockadedTown);
                  Convoy& convoy = plan.convoyAt(kBlockader);
                  convoy.setLocation(&town);
                  convoy.mover().setPosition(town.mapNode.x(), town.mapNode.y(), town.mapNode.cell());
                  convoy.setMode(Shared::ConvoyChanges::kStateBlockading);
                  town.setBlockade(&convoy, 30);
                  town.status.blockadeCounter = *blockadeDays;
                  town.addFlags(kRiverTown);
              }
          })
    {
    }

    RuleWorld& world() { return m_world; }

    static EventWorldBunteKuh& hunt(Database::World& w)
    {
        EventWorldBunteKuh* hunt = Server::DbAccess::findBunteKuhEvent(w);
        EXPECT_NE(hunt, nullptr);
        return *hunt;
    }

    // One run of the hunt's event through its handler; the step it is due next.
    std::uint32_t run()
    {
        return m_world.look([](Server::ServerData& server, Database::World& w) {
            return Server::runStoredEvent<Database::World, EventWorldBunteKuh>(server, w, hunt(w));
        });
    }
    std::uint32_t due()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) { return hunt(w).dueTime(); });
    }
    std::uint32_t now()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) { return w.worldTime(); });
    }
    // Every convoy of every trader of the world, pirates' clans apart.
    std::size_t convoys()
    {
        return m_world.look([](Server::ServerData&, Database::World& w) {
            std::size_t count = 0;
            for (const auto& trader : w.traders()) {
                count += trader->convoys.size();
            }
            return count;
        });
    }
    std::size_t told(Sv2ClActionType type) { return m_world.harness().client().fieldsOf(type).size(); }
    // The pirate's announcements to the players so far.
    std::vector<std::string> announcements()
    {
        std::vector<std::string> found;
        for (const std::string& fields : m_world.harness().client().fieldsOf(Sv2ClActionType::MessageUserMessage)) {
            if (fields.find(", u8 13, u8 0, u8 0, s32 0") != std::string::npos) {
                found.push_back(fields);
            }
        }
        return found;
    }

    // A player's convoy attacks the merchant's convoy in town 1: the battle's wind-up notes it.
    void attackMerchant(std::size_t playerConvoy)
    {
        m_world.run([playerConvoy](Server::ServerData& server, Database::World& w) {
            Convoy* attacker = RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(playerConvoy).get();
            Convoy* merchant = RuleWorld::trader(w, RuleWorld::Role::Merchant).convoys.at(0).get();
            const auto battle = Core::makeRef<Database::SeaBattle>();
            battle->initialize(&w, attacker, merchant, 0, Database::SeaBattle::kUndecided);
            Server::DbAccess::noteMerchantAttacker(*battle, server.context());
        });
    }

private:
    RuleWorld m_world;
};

TEST(PirateHuntTest, WithNothingToHuntTheEventOnlyMovesOnADay)
{
    // A player's blockade of two days is not hunted yet (the start's run-ahead counts one day more).
    HuntWorld world(1);
    world.world().run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, HuntWorld::kBlockadedTown).status.blockadeCounter, 2u);
    });
    const std::size_t convoys = world.convoys();
    const std::uint32_t first = world.due();
    for (std::uint32_t day = 1; day <= 3; ++day) {
        EXPECT_EQ(world.run(), first + day * kDay);
        EXPECT_EQ(world.due(), first + day * kDay);
    }
    EXPECT_EQ(world.convoys(), convoys);
    world.world().run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(HuntWorld::hunt(w).pirateConvoy, nullptr);
    });
    EXPECT_TRUE(world.world().clientAgrees());
    EXPECT_TRUE(world.announcements().empty());
}

TEST(PirateHuntTest, ARankNinePlayerBlockadingARiverTownMeetsThreeRiverShipsOfTheHeavierType)
{
    HuntWorld world(3);
    // Where the pirate will set out from, and the state of the world before.
    Town* start = nullptr;
    world.world().run([&start](Server::ServerData& server, Database::World& w) {
        const SeaMapCell blockaded = RuleWorld::town(w, HuntWorld::kBlockadedTown).mapNode.cell();
        start = Server::DbAccess::pickPirateLaunchTown(w, server, blockaded, true);
    });
    ASSERT_NE(start, nullptr);
    const std::size_t told = world.told(Sv2ClActionType::ConvoyPirateAi);
    const std::uint32_t due = world.due();

    EXPECT_EQ(world.run(), due + kDay);
    EXPECT_TRUE(world.world().clientAgrees());

    world.world().run([start](Server::ServerData&, Database::World& w) {
        EventWorldBunteKuh& hunt = HuntWorld::hunt(w);
        ASSERT_NE(hunt.pirateConvoy, nullptr);
        const Convoy& pirate = *hunt.pirateConvoy;
        ASSERT_NE(pirate.owner(), nullptr);
        EXPECT_EQ(pirate.owner()->kind, Trader::kTownTrader);
        EXPECT_EQ(pirate.state(), Shared::kOrderRaider);
        EXPECT_EQ(static_cast<std::uint16_t>(pirate.nameValue()), kNamedPirateName);
        ASSERT_EQ(pirate.ships().size(), 3u);
        for (const auto& ship : pirate.ships()) {
            EXPECT_EQ(ship->type(), 1u) << "the heavier river-going type";
            EXPECT_EQ(ship->owner(), pirate.owner());
        }
        ASSERT_NE(pirate.captain(), nullptr);
        for (std::uint32_t skill = 0; skill < Database::Captain::kSkillCount; ++skill) {
            EXPECT_EQ(pirate.captain()->getSkill(skill), 5.0f) << skill;
        }
        // It has set out for the blockaded town, with its raid starting from where it set out.
        EXPECT_EQ(pirate.location(), nullptr);
        EXPECT_EQ(pirate.getTargetTown(), &RuleWorld::town(w, HuntWorld::kBlockadedTown));
        bool raid = false;
        for (const auto& event : start->dataPart->events) {
            if (const auto* r = dynamic_cast<const Database::EventHideoutRaid*>(event.get())) {
                raid = raid || r->convoy.get() == &pirate;
            }
        }
        EXPECT_TRUE(raid) << "the raid of the launch town";
        EXPECT_EQ(hunt.secondConvoy, nullptr) << "the blockader needs no noting";
    });
    EXPECT_EQ(world.told(Sv2ClActionType::ConvoyPirateAi), told + 1);
    const std::vector<std::string> told13 = world.announcements();
    ASSERT_EQ(told13.size(), 2u) << "both players hear of it";
    EXPECT_NE(told13[0], told13[1]) << "each player once";
}

TEST(PirateHuntTest, TheHuntGoesFromIdleToHuntingToBeatenAndBackToIdle)
{
    HuntWorld world;
    const std::uint32_t now = world.now();
    const std::size_t convoys = world.convoys();

    // Idle: nothing to hunt.
    std::uint32_t due = world.due();
    EXPECT_EQ(world.run(), due + kDay);
    due += kDay;

    // A player who attacks the merchants twice within ten days is noted as the one to hunt; an
    // attack on a pirate is noted by nobody.
    world.world().run([](Server::ServerData& server, Database::World& w) {
        EventWorldBunteKuh& hunt = HuntWorld::hunt(w);
        hunt.value = w.worldTime() - 10 * kDay;
        Convoy* player = RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1).get();
        Convoy* pirate = RuleWorld::trader(w, RuleWorld::Role::Pirate).convoys.at(0).get();
        const auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(&w, player, pirate, 0, Database::SeaBattle::kUndecided);
        Server::DbAccess::noteMerchantAttacker(*battle, server.context());
        EXPECT_EQ(hunt.value, w.worldTime() - 10 * kDay);
    });
    world.attackMerchant(1);
    world.world().run([](Server::ServerData&, Database::World& w) {
        EventWorldBunteKuh& hunt = HuntWorld::hunt(w);
        EXPECT_EQ(hunt.value, w.worldTime());
        EXPECT_EQ(hunt.secondConvoy, nullptr) << "the last attack was ten days ago";
    });
    world.attackMerchant(1);
    world.world().run([](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(HuntWorld::hunt(w).secondConvoy.get(),
                  RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1).get());
    });
    EXPECT_TRUE(world.world().clientAgrees());

    // Hunting: the pirate sets out after the noted convoy, lying at sea.
    EXPECT_EQ(world.run(), due + kDay);
    due += kDay;
    EXPECT_TRUE(world.world().clientAgrees());
    EXPECT_EQ(world.convoys(), convoys + 1);
    EXPECT_EQ(world.announcements().size(), 2u);
    world.world().run([](Server::ServerData&, Database::World& w) {
        const EventWorldBunteKuh& hunt = HuntWorld::hunt(w);
        ASSERT_NE(hunt.pirateConvoy, nullptr);
        const Convoy& pirate = *hunt.pirateConvoy;
        const Convoy& hunted = *RuleWorld::trader(w, RuleWorld::Role::Player).convoys.at(1);
        ASSERT_EQ(pirate.ships().size(), 1u) << "a player of rank 1";
        EXPECT_EQ(pirate.ships().front()->type(), 2u);
        EXPECT_EQ(pirate.getTargetTown(), nullptr);
        EXPECT_EQ(pirate.targetCell().x, hunted.mover().cell().x);
        EXPECT_EQ(pirate.targetCell().y, hunted.mover().cell().y);
    });

    // While the pirate has ships the event only moves on.
    EXPECT_EQ(world.run(), due + kDay);
    due += kDay;
    EXPECT_EQ(world.convoys(), convoys + 1);
    EXPECT_EQ(world.announcements().size(), 2u);

    // Beaten: its convoy is gone; the hunt rests ten days after its due step, and at least five
    // days from now.
    world.world().run([](Server::ServerData& server, Database::World& w) {
        Convoy* pirate = HuntWorld::hunt(w).pirateConvoy.get();
        Server::queueAction(server, new Server::ServerActionConvoyDestroy(server, pirate));
    });
    world.world().harness().runPasses(1);
    EXPECT_EQ(world.run(), due + 10 * kDay);
    due += 10 * kDay;
    world.world().run([now](Server::ServerData&, Database::World& w) {
        const EventWorldBunteKuh& hunt = HuntWorld::hunt(w);
        EXPECT_EQ(hunt.pirateConvoy, nullptr);
        EXPECT_EQ(hunt.secondConvoy, nullptr);
        EXPECT_EQ(hunt.value, 0u);
        EXPECT_EQ(hunt.earliestStep, now + 5 * kDay);
    });
    EXPECT_TRUE(world.world().clientAgrees());

    // Run before its earliest step (a hunt whose due step lies before it), the event waits for it
    // whatever there is to hunt.
    world.attackMerchant(1);
    world.attackMerchant(1);
    world.world().run([now](Server::ServerData&, Database::World& w) {
        HuntWorld::hunt(w).setDueTime(now + 5 * kDay - 1);
    });
    EXPECT_EQ(world.run(), now + 6 * kDay);
    EXPECT_EQ(world.convoys(), convoys);
    EXPECT_EQ(world.announcements().size(), 2u);

    // Rested, the hunt is idle and sets out again after the convoy still noted.
    EXPECT_EQ(world.run(), now + 7 * kDay);
    EXPECT_TRUE(world.world().clientAgrees());
    EXPECT_EQ(world.convoys(), convoys + 1);
    EXPECT_EQ(world.announcements().size(), 4u);
}

// ---- the pirate's convoy ----

TEST(NamedPirateConvoyTest, TheShipsFollowTheHuntedTradersRank)
{
    using Types = std::vector<std::uint8_t>;
    struct Case {
        std::uint8_t rank;
        Types types; // at sea; river-going at a river town: 2 becomes 0 and 3 becomes 1
    };
    const Case cases[] = {
        {0, {2}},       {1, {2}},       {2, {2}},       {3, {2}},       {4, {2, 2}},    {5, {2, 2, 2}},
        {6, {2, 2, 3}}, {7, {2, 3, 3}}, {8, {3, 3, 3}}, {9, {3, 3, 3}}, {200, {3, 3, 3}},
    };
    // Town 1 has the town trader's office.
    HuntWorld world;
    for (const bool river : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(river ? "river, rank " : "rank ") + std::to_string(c.rank));
            world.world().run([&c, river](Server::ServerData& server, Database::World& w) {
                const auto hunted = Core::makeRef<Trader>();
                hunted->setRank(c.rank);
                Town& town = RuleWorld::town(w, 1);
                const std::size_t laidUp = town.dataPart->laidUpShips.size();
                Convoy* pirate = Server::DbAccess::createNamedPirateConvoy(server, *hunted, town, river);
                ASSERT_NE(pirate, nullptr);
                EXPECT_EQ(pirate->owner(), &RuleWorld::trader(w, RuleWorld::Role::TownTrader));
                EXPECT_EQ(pirate->location(), &town);
                EXPECT_EQ(town.dataPart->laidUpShips.size(), laidUp) << "every new ship is in the convoy";
                Types types;
                for (const auto& ship : pirate->ships()) {
                    types.push_back(ship->type());
                    // Manned for the guns of the type's second upgrade.
                    const Shared::ShipTypeData& data = server.rules().shipTypes.at(ship->type());
                    EXPECT_EQ(ship->valueR(), std::uint32_t{server.rules().crewmenAtGun()} * data.gunCount(2) * 1000u);
                }
                Types expected = c.types;
                if (river) {
                    for (std::uint8_t& type : expected) {
                        type = type == 2 ? 0 : 1;
                    }
                }
                EXPECT_EQ(types, expected);
            });
        }
    }
    world.world().run([](Server::ServerData& server, Database::World&) {
        const Shared::ShipTypeData& heavy = server.rules().shipTypes.at(3);
        EXPECT_GT(heavy.gunCount(2), 0u) << "the heavier ships carry crew";
    });
    EXPECT_TRUE(world.world().clientAgrees());
}

TEST(NamedPirateConvoyTest, ATownWithoutATraderOfItsOwnSendsNoPirate)
{
    // Town 1 holds only the player's and the merchant's offices here.
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        const auto hunted = Core::makeRef<Trader>();
        hunted->setRank(9);
        Town& town = RuleWorld::town(w, 0);
        const std::size_t laidUp = town.dataPart->laidUpShips.size();
        EXPECT_EQ(Server::DbAccess::createNamedPirateConvoy(server, *hunted, town, false), nullptr);
        EXPECT_EQ(town.dataPart->laidUpShips.size(), laidUp) << "no ship made";
    });
    EXPECT_TRUE(world.clientAgrees());
}

// ---- a world without towns ----

class HuntWithoutTownsTest : public ServerTest::ServerFixture {};

TEST_F(HuntWithoutTownsTest, TheNotedPlayerIsNotHuntedAndTheEventMovesOn)
{
    TestSupport::TestWorld plan;
    plan.time(5000).trader({.player = true, .rank = 9}).convoy({.owner = 0, .cell = {40, 40}, .ships = 1});
    Convoy& noted = plan.convoyAt(0);
    const Database::WorldOwner world = plan.build();
    auto hunt = Core::makeRef<EventWorldBunteKuh>();
    hunt->setDueTime(6000);
    hunt->secondConvoy = &noted;
    world->worldEvents().emplace_back(hunt.get());

    ASSERT_EQ(Server::DbAccess::findBunteKuhEvent(*world), hunt.get());
    Server::DbAccess::runBunteKuhEvent(m_server, *world, *hunt);
    EXPECT_EQ(hunt->pirateConvoy, nullptr);
    EXPECT_EQ(hunt->dueTime(), 6000u + kDay);
    EXPECT_EQ(hunt->secondConvoy.get(), &noted) << "still the one to hunt";
    EXPECT_TRUE(flush().empty()) << "nothing was sent";
    world->worldEvents().clear();
}

TEST(FindBunteKuhEventTest, TheFirstEventOfItsKindInTheWorldsList)
{
    const Database::WorldOwner world = TestSupport::TestWorld().build();
    EXPECT_EQ(Server::DbAccess::findBunteKuhEvent(*world), nullptr);
    auto first = Core::makeRef<EventWorldBunteKuh>();
    auto second = Core::makeRef<EventWorldBunteKuh>();
    world->worldEvents().emplace_back(first.get());
    world->worldEvents().emplace_back(second.get());
    EXPECT_EQ(Server::DbAccess::findBunteKuhEvent(*world), first.get());
    world->worldEvents().clear();
}

} // namespace
