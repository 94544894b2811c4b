// A town founded in a running world: a player's home town gets the player's guild membership,
// office and buildings and nothing of a town's own; a town without player gets its resident
// trader with his money, office and cart train, its events and its daily step. The client ends
// with the server's world.
#include "database/Events/EventTownUpgrade.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "server/Engine/LogicEvent.h"
#include "server/Towns/TownCreateActions.h"
#include "server/Towns/TownProjects.h"
#include "server/World/EventRules.h"
#include "server/World/ServerSeaMap.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using Server::ServerActionTownCreateTown;
using TestSupport::RuleWorld;

// A day is 256 steps. The upgrade event falls on the next day's start plus the index with its
// eight bits in reverse order, the daily event 4 steps after that start plus 8 for each index.
// Index 3 at step 5 * 256 + 255 reverses to 192, giving 6 * 256 + 192 and 6 * 256 + 4 + 24. The
// step within the current day has no effect, so the cases use 0, 17 and 255.
TEST(TownCreateEventSteps, TheUpgradeEventFollowsTheNextDaysStartByTheReversedIndex)
{
    struct Case {
        std::uint32_t now;
        std::uint8_t index;
        std::uint32_t upgrade;
        std::uint32_t daily;
    };
    const Case cases[] = {
        {3 * 256 + 17, 1, 4 * 256 + 128, 3 * 256 + 260 + 8},
        {3 * 256 + 17, 128, 4 * 256 + 1, 3 * 256 + 260 + 8 * 128},
        {0, 0, 256, 260},
        {5 * 256 + 255, 3, 6 * 256 + 192, 5 * 256 + 260 + 24},
    };
    for (const Case& c : cases) {
        // The braces widen the index to int; a std::uint8_t would be printed as a character.
        EXPECT_EQ(ServerActionTownCreateTown::upgradeEventStep(c.now, c.index), c.upgrade) << int{c.index};
        EXPECT_EQ(ServerActionTownCreateTown::dailyEventStep(c.now, c.index), c.daily) << int{c.index};
    }
}

// Each test gets a fresh RuleWorld. createTown() founds the town and notes the state before it.
// The tests then compare the client's world, count the actions the client received and look into
// the server's world through run().
class TownCreateActionsTest : public ::testing::Test {
protected:
    // With its bits reversed, 3 is 192, so the upgrade event is due 192 steps into the next day
    // and the daily event 28 steps into it.
    static constexpr std::uint8_t kNewIndex = 3;

    // Lets go of the town while m_world still stands. The reverse order of destruction gives the
    // same result as long as m_town is declared after m_world; the reset keeps it so if the fields
    // move.
    ~TownCreateActionsTest() override { m_town.reset(); }

    // A town of the next index, a player's home when asked.
    void createTown(bool forPlayer)
    {
        m_world.run([&](Server::ServerData& server, Database::World& w) {
            // The count and the step are taken before the action is queued, because founding the
            // town can append a trader and the due steps are reckoned from this moment.
            m_before = w.traders().size();
            m_now = Server::stepsFromNow(server.context(), 0);
            auto* create = new ServerActionTownCreateTown(server);
            if (forPlayer) {
                create->fill(&w, &RuleWorld::trader(w, RuleWorld::Role::Player), kNewIndex);
            } else {
                create->fill(&w, kNewIndex);
            }
            // The town exists once fill() has run. It is fetched before the action is handed to
            // queueAction(), after which the pointer is no longer used here.
            m_town = create->town();
            Server::queueAction(server, create);
        });
        // An ASSERT needs a function returning void and leaves just this function, not the calling
        // test.
        ASSERT_TRUE(m_town);
    }

    // Counts the client's recorded entries for one action type, so a test can tell an action sent
    // once from one not sent.
    std::size_t read(Shared::Sv2ClActionType type)
    {
        return m_world.harness().client().fieldsOf(type).size();
    }

    // The due step of the town's daily event, if there is one.
    std::optional<std::uint32_t> dailyDue()
    {
        std::optional<std::uint32_t> due;
        m_world.run([&](Server::ServerData& server, Database::World&) {
            // The event's type carries both the record type and the step it runs, so the cast
            // picks out the towns' daily events, and the record comparison leaves those of the new
            // town. Without a match the result stays empty, which also compares unequal to an
            // expected step.
            server.eventQueue().forEach([&](const Server::Event& event) {
                using Daily = Server::LogicEvent<Database::Town, Server::kTownDaily>;
                const auto* daily = dynamic_cast<const Daily*>(&event);
                if (daily != nullptr && daily->record() == m_town.get()) {
                    due = daily->dueStep();
                }
            });
        });
        return due;
    }

    RuleWorld m_world;
    Core::RefPtr<Database::Town> m_town;
    // Number of traders before the founding; a resident trader shows as growth beyond it.
    std::size_t m_before = 0;
    // The step of the founding, from which the expected due steps are worked out.
    std::uint32_t m_now = 0;
};

TEST_F(TownCreateActionsTest, ATownOfItsOwnGetsItsResidentTraderAndItsEvents)
{
    createTown(false);
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(m_town->index, kNewIndex);
    EXPECT_EQ(dailyDue(), ServerActionTownCreateTown::dailyEventStep(m_now, kNewIndex));
    EXPECT_TRUE(m_town->mapNode.isLinked()) << "on the sea map";

    m_world.run([&](Server::ServerData&, Database::World& w) {
        // Guards the back() below: new traders are appended, so the resident is the last one only
        // if the list has grown.
        ASSERT_GT(w.traders().size(), m_before);
        const Database::Trader& resident = *w.traders().back();
        EXPECT_EQ(resident.kind, Database::Trader::kTownTrader);
        EXPECT_EQ(resident.homeTown.get(), m_town.get());
        EXPECT_EQ(resident.money(), Server::ServerActionTownCreateStaticTrader::kStartMoney);
        EXPECT_NE(resident.findOffice(m_town.get()), nullptr) << "his office in the town";
        // Stops before treks[0] is read from an empty list.
        ASSERT_EQ(resident.treks.size(), 1u);
        EXPECT_EQ(resident.treks[0]->cartCount(), ServerActionTownCreateTown::kResidentCarts);
        EXPECT_EQ(resident.treks[0]->location(), m_town.get());
    });
    EXPECT_EQ(read(Shared::Sv2ClActionType::TownCreateStaticTrader), 1u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::EventTownCreate), 2u) << "the upgrade and the election";
    bool upgrade = false;
    // Entries in the event list may be null, hence the check before kind(). The flag is needed
    // because the loop alone would pass when no upgrade event exists.
    for (const auto& event : m_town->dataPart->events) {
        if (event && event->kind() == Database::EventTownUpgrade::kKind) {
            upgrade = true;
            EXPECT_EQ(event->dueTime(), ServerActionTownCreateTown::upgradeEventStep(m_now, kNewIndex));
        }
    }
    EXPECT_TRUE(upgrade);
}

// The daily step is expected here as well; what a player's home lacks are the upgrade and election
// events, the resident with his cart train, and the wall.
TEST_F(TownCreateActionsTest, APlayersHomeTownGetsNoResidentWallOrEvents)
{
    createTown(true);
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(dailyDue(), ServerActionTownCreateTown::dailyEventStep(m_now, kNewIndex));
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(w.traders().size(), m_before) << "no resident trader";
        const Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        const Database::Office* office = player.findOffice(m_town.get());
        ASSERT_NE(office, nullptr);
        EXPECT_TRUE(office->balance) << "a player's office keeps a balance";
        const Database::GuildMember* member = m_town->guild->findMember(&player);
        ASSERT_NE(member, nullptr);
        // The three lowest bits must all be set; higher privilege bits are left open.
        EXPECT_EQ(member->privileges & 0x7u, 0x7u) << "office, base and regional production";
        EXPECT_TRUE(m_town->mayorBalance);
    });
    EXPECT_EQ(read(Shared::Sv2ClActionType::TownCreateStaticTrader), 0u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::TownConstructWall), 0u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::EventTownCreate), 0u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::TrekCreate), 0u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::JoinGuild), 1u);
}

// Work and material start above zero, so the zeros afterwards can come just from the queued
// action, and the client has to reach them too.
TEST_F(TownCreateActionsTest, AFinishedWallClearsTheWallWork)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 0);
        town.setWallWork(7);
        town.setWallMaterial(3);
        Server::queueAction(server, new Server::ServerActionTownConstructWall(server, &town));
    });
    EXPECT_TRUE(m_world.clientAgrees());
    m_world.run([&](Server::ServerData&, Database::World& w) {
        EXPECT_EQ(RuleWorld::town(w, 0).wallWork(), 0);
        EXPECT_EQ(RuleWorld::town(w, 0).wallMaterial(), 0);
    });
}

// Here the wall is finished by the town's own work instead of a directly queued action: one call
// with 1 left must set the built flag, clear both counters and send the wall action once.
TEST_F(TownCreateActionsTest, TheWallTheTownsWorkFinishesReachesTheClients)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Town& town = RuleWorld::town(w, 0);
        town.setWallWork(1);
        town.setWallMaterial(5);
        Server::DbAccess::advanceWallConstruction(town, server);
    });
    EXPECT_TRUE(m_world.clientAgrees());
    EXPECT_EQ(read(Shared::Sv2ClActionType::TownConstructWall), 1u);
    EXPECT_EQ(read(Shared::Sv2ClActionType::BuildingDestroy), 0u) << "no tower stands on a wall road";
    m_world.run([&](Server::ServerData&, Database::World& w) {
        const Database::Town& town = RuleWorld::town(w, 0);
        EXPECT_NE(town.status.flagWord & Database::TownStatus::kWallBuiltFlag, 0u);
        EXPECT_EQ(town.wallWork(), 0);
        EXPECT_EQ(town.wallMaterial(), 0);
    });
}

TEST_F(TownCreateActionsTest, AnAnnouncedOfficeOfAPlayerIsMadeAtOnce)
{
    m_world.run([&](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, RuleWorld::Role::Player);
        Database::Town& town = RuleWorld::town(w, 2);
        auto* office = new Server::ServerActionTownCreateOffice(server, true);
        Server::DbAccess::fillCreateOffice(*office, &town, &player);
        // With true, filling the action already gives a player's office its balance, and the
        // office can be found right after queueAction(), within the same run.
        EXPECT_NE(office->balance(), nullptr);
        Server::queueAction(server, office);
        EXPECT_NE(player.findOffice(&town), nullptr);

        Database::Trader& merchant = RuleWorld::trader(w, RuleWorld::Role::Merchant);
        auto* plain = new Server::ServerActionTownCreateOffice(server, false);
        Server::DbAccess::fillCreateOffice(*plain, &town, &merchant);
        // Filled with false for a merchant, the action has no balance until ensureOfficeBalance()
        // adds one, which has to happen before it is queued.
        EXPECT_EQ(plain->balance(), nullptr);
        Server::DbAccess::ensureOfficeBalance(*plain);
        EXPECT_NE(plain->balance(), nullptr);
        Server::queueAction(server, plain);
    });
    EXPECT_TRUE(m_world.clientAgrees());
}

} // namespace
