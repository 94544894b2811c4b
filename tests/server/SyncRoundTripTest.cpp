// The change synchronisation end to end: the server on its thread changes one record of each
// kind as rule code does (a setter that marks its bits), every record goes into the set, and the
// client double that read the frame has the same world as the server, save form for save form.
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Sovereign.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Mission.h"
#include "database/Traders/OfficeBalance.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using TestSupport::ServerThreadHarness;

// The records of every kind the synchronisation carries, reachable from the world.
struct Records {
    // Binds to the first town, the first trader and that trader's first convoy and office, so the
    // world must hold all four. The references point into the live world, which is why the test
    // builds a new Records inside every server call.
    explicit Records(Database::World& world)
        : town(*world.towns()[0]), trader(*world.traders()[0]), convoy(*trader.convoys[0]), office(*trader.offices[0])
    {
    }
    Database::Town& town;
    Database::Trader& trader;
    Database::Convoy& convoy;
    Database::Office& office;
};

// Builds the world the rows change: trader 0 is the player, with the office and the convoy that
// Records picks. What a row touches must be set up here; the ship row, for instance, reaches
// ships()[1] and needs the two ships of the player's convoy.
Database::WorldOwner everyKindOfRecord(std::uint32_t step)
{
    TestSupport::TestWorld plan;
    plan.time(step)
        .town({.market = true, .mayorBalance = true})
        .town({.region = 1, .market = true})
        .trader({.home = 0, .player = true, .money = 1000})
        .trader({.kind = Database::Trader::kComputerMerchant, .home = 1})
        .office(0, 0)
        .convoy({.owner = 0, .cell = {3, 4}, .cargo = true, .ships = 2, .captain = true})
        .convoy({.owner = 1, .cell = {5, 6}, .cargo = true, .ships = 1})
        .building({.town = 0, .office = 0});
    Database::World& world = plan.world();
    Database::Town& town = plan.townAt(0);
    Database::Trader& player = plan.traderAt(0);
    Database::Office& office = *player.offices[0];
    // The office row calls setLimit, which needs a LimitedContainer as the storage.
    office.storage = Core::makeRef<Database::LimitedContainer>();
    office.balance = Database::OfficeBalance::create();
    office.balance->initialize(&office, 0);
    town.guild = Core::makeRef<Database::Guild>();
    town.shipYard = Core::makeRef<Database::ShipYard>();
    town.shipYard->initialize(&town);
    town.constructions.push_back(Database::BuildingConstruction::create());
    plan.convoyAt(0).setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());

    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(&player, 0, &town, Core::makeRef<Database::GoodsContainer>().get(), 0);
    trek->setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
    // The cart train row reads treks[0], so this trek has to be the player's first.
    player.treks.push_back(trek);

    auto mission = Core::makeRef<Database::Mission>();
    mission->assign(7, &player, &town, Database::Mission::kStateNew, {});
    // Missions hang on the world's mission block, not on the trader; the mission row finds this
    // one as missions[0].
    world.missionBlock().missions.push_back(mission);
    return plan.build();
}

// One case: `change` runs on the server thread, and `kind` names the row in the failure messages.
struct Row {
    const char* kind;
    std::function<void(Records&)> change;
};

// Built on the first call and kept. The lambdas capture nothing and get their records as an
// argument, so the table holds no pointer into a world.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"convoy", [](Records& r) { r.convoy.setState(7); r.convoy.setFlags(0x4, true); r.convoy.setByteN(5); }},
        {"ship", [](Records& r) { r.convoy.ships()[1]->setHitPoints(40250); r.convoy.ships()[0]->setValueR(12500); }},
        {"captain", [](Records& r) { r.convoy.captain()->setSkill(2, 3.5f); }},
        {"cargo", [](Records& r) { r.convoy.cargo()->setGoods(3, 40, 2.5f); r.convoy.cargo()->setCapacity(500); }},
        {"route logic", [](Records& r) { r.convoy.autoTradeLogic()->setStartTime(77); }},
        {"cart train", [](Records& r) { r.trader.treks[0]->setBytes(3, 4); r.trader.treks[0]->setValues(6, 2, 1); }},
        {"market", [](Records& r) { r.town.market()->setSailors(33); r.town.market()->setGoods(1, 10, 2.0f); }},
        {"office storage", [](Records& r) { r.office.storage->setLimit(2, 100); r.office.storage->setGoods(2, 30, 1.5f); }},
        {"trader",
         [](Records& r) {
             r.trader.addMoney(500, 0);
             r.trader.setByteH(3);
             r.trader.setReputation(&r.town, 250);
         }},
        {"office",
         [](Records& r) {
             // The settings are plain fields written without a setter, so the row has to OR its
             // bits into changeMask itself; assigning the mask would drop bits already waiting
             // there.
             r.office.settings.worker[1] = 12;
             r.office.settings.workerMax[1] = 20;
             r.office.settings.changeMask |= 0x2 | 0x40;
         }},
        {"guild",
         [](Records& r) {
             // The member is made first, so that setMemberPrivilege has an entry for this trader
             // to work on.
             r.town.guild->getOrAddMember(&r.trader);
             r.town.guild->setMemberPrivilege(&r.trader, 1);
         }},
        {"office balance",
         [](Records& r) {
             r.office.balance->setValueA(250000);
             // The value's bit is raised by hand after the setter, as rule code does for this
             // record.
             r.office.balance->markChanged(Database::OfficeBalance::kValueAChanged);
         }},
        {"player data",
         [](Records& r) {
             r.trader.playerData->setRegionShare(3, 150);
             r.trader.playerData->setByteD(9);
             // Only the byte gets an explicit mark; for the region share the row relies on its
             // setter.
             r.trader.playerData->markChanged(Database::PlayerData::kByteDChanged);
         }},
        {"mission", [](Records& r) { r.trader.world->missionBlock().missions[0]->setState(Database::Mission::kStateSucceeded); }},
    };
    return table;
}

class SyncRoundTripTest : public ::testing::Test {
protected:
    // The types are registered and the rules filled in here because the test body hands *m_rules
    // to the harness right after construction.
    SyncRoundTripTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->gameRules.gameSpeeds[2] = 10;
        m_rules->gameRules.preSteps = 256;
    }

    // Brings server and client to the same starting world. It returns void because ASSERT_NE can
    // only be used in such a function.
    void startGame(ServerThreadHarness& harness)
    {
        // The creator has to be in place before startNewGame, which has the world made through it.
        // The step comes from the simulation and goes into the plan as the world's time; the
        // settings are ignored.
        harness.onServer([](Server::ServerData& server) {
            server.simulation().setWorldCreator(
                [](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) { return everyKindOfRecord(step); });
            server.startNewGame({});
        });
        harness.runPasses(6);
        ASSERT_NE(harness.client().world(), nullptr);
        // What the world held before anyone looked goes once.
        harness.forceSyncAll();
        harness.runPasses(1);
    }

    // Declared before m_rules, so the singletons exist before the DataMgr is made and outlive it.
    // The harness is a local of the test body and is gone before either.
    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
};

// Each row goes through change, difference, sync and equality. The world is not reset between
// rows, so the changes pile up, and a difference that stays also fails the rows after it.
TEST_F(SyncRoundTripTest, EachKindOfRecordReachesTheClientWithTheServersValues)
{
    ServerThreadHarness harness(*m_rules);
    startGame(harness);
    // Without equal worlds at the start, the first EXPECT_FALSE below would pass whatever its row
    // did.
    ASSERT_TRUE(harness.compareWorlds());
    for (const Row& row : rows()) {
        harness.onServer([&](Server::ServerData& server) {
            Records records(*server.simulation().world());
            row.change(records);
        });
        // Guards against an empty row: a change the save form doesn't show would make the
        // comparison after the sync pass without proving anything.
        EXPECT_FALSE(harness.compareWorlds()) << row.kind << ": the change shows in the save form";
        harness.forceSyncAll();
        harness.runPasses(1);
        EXPECT_TRUE(harness.compareWorlds()) << row.kind;
    }
}

} // namespace
