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
#include "database/TownMap/TownSiteSet.h"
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
    // Binds to the first town and the first trader, then to that trader's first convoy and office,
    // without checking that the lists hold anything. The references last no longer than the world
    // they point into, so a Records is built afresh inside each call on the server.
    explicit Records(Database::World& world)
        : town(*world.towns()[0]), trader(*world.traders()[0]), convoy(*trader.convoys[0]), office(*trader.offices[0])
    {
    }
    Database::Town& town;
    // Members are initialised in declaration order, so trader has to stay above convoy and office,
    // whose initialisers read it.
    Database::Trader& trader;
    Database::Convoy& convoy;
    Database::Office& office;
};

// Builds a world in which every row of the table below finds its record at a fixed index. What the
// plan does not offer is attached by hand through references into the world, so all of that has to
// happen before build() gives the world away.
Database::WorldOwner everyKindOfRecord(std::uint32_t step)
{
    TestSupport::TestWorld plan;
    // The options serve the rows: convoy 0 needs two ships because the ship row writes ships()[1],
    // and it needs the cargo and the captain that two other rows dereference. Convoy 1 is there as
    // the opponent in the sea battle.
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
    office.storage = Core::makeRef<Database::LimitedContainer>();
    office.balance = Database::OfficeBalance::create();
    office.balance->initialize(&office, 0);
    town.guild = Core::makeRef<Database::Guild>();
    town.shipYard = Core::makeRef<Database::ShipYard>();
    town.shipYard->initialize(&town);
    // A site with a long way to go: the town's days in between leave it standing.
    auto site = Database::BuildingConstruction::create();
    site->setCounter(1000);
    // The site is linked from both sides: it knows its town and building, while the building and
    // the town's list both hold it. The construction site row looks it up as constructions[0].
    site->town = &town;
    site->building = town.buildings.at(0);
    town.buildings[0]->construction = site;
    town.constructions.push_back(site);
    // The temporary reference ends with this statement, so the convoy has to keep the object alive
    // itself for the route logic row to find it.
    plan.convoyAt(0).setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());

    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(&player, 0, &town, Core::makeRef<Database::GoodsContainer>().get(), 0);
    trek->setAutoTradeLogic(Core::makeRef<Database::AutoTradeLogic>().get());
    player.treks.push_back(trek);

    town.mayorBalance->initialize(&town, 15);
    town.townBattle = Core::makeRef<Database::TownBattle>();
    town.townBattle->initialize(&town, nullptr, {}, 25, 70, false);
    // Two towers are needed because the town battle row writes towers()[1].
    town.townBattle->setTowerCount(2);
    town.townBattle->setWalkerCount(2, 40);
    // The index is sized for the same 64 sites that the fixture gives to setSiteCount, so the
    // marker the row sets at 1 is inside it.
    world.markerIndex().grow({}, 64);

    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(0, &world, 0);
    world.sovereigns().push_back(sovereign);

    Database::Convoy& first = plan.convoyAt(0);
    Database::Convoy& second = plan.convoyAt(1);
    auto battle = Core::makeRef<Database::SeaBattle>();
    // A decided battle: the world clock keeps going.
    battle->initialize(&world, &first, &second, 0, 1);
    // Each side enters with the first ship of its convoy, in this order, so ships()[0] of the
    // battle belongs to the player's convoy.
    for (Database::Convoy* party : {&first, &second}) {
        auto battleShip = Core::makeRef<Database::SeaBattleShip>();
        battleShip->initialize(battle.get(), party->ships()[0].get());
        battle->ships().push_back(battleShip);
    }
    world.seaBattles().push_back(battle);

    auto mission = Core::makeRef<Database::Mission>();
    // The mission starts as new so that the row's change to succeeded is a real difference.
    mission->assign(7, &player, &town, Database::Mission::kStateNew, {});
    world.missionBlock().missions.push_back(mission);
    return plan.build();
}

// One kind of record: the name shown when it fails, and a change that must alter the save form and
// leave its change bits set.
struct Row {
    const char* kind;
    std::function<void(Records&)> change;
};

// The rows run one after another in the same game, so each finds the world as the earlier ones
// left it. A new row must write values that differ from that state, and whatever its setters do
// not mark it has to mark itself, or the client keeps the old value.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"convoy", [](Records& r) { r.convoy.setState(7); r.convoy.setFlags(0x4, true); r.convoy.setByteN(5); }},
        {"ship", [](Records& r) { r.convoy.ships()[1]->setHitPoints(40250); r.convoy.ships()[0]->setValueR(12500); }},
        {"captain", [](Records& r) { r.convoy.captain()->setSkill(2, 3.5f); }},
        {"cargo", [](Records& r) { r.convoy.cargo()->setGoods(3, 40, 2.5f); r.convoy.cargo()->setCapacity(500); }},
        {"route logic", [](Records& r) { r.convoy.autoTradeLogic()->setStartTime(77); }},
        {"cart train", [](Records& r) { r.trader.treks[0]->setNoticeFlags(3); r.trader.treks[0]->setFlags(4); r.trader.treks[0]->setCounts(6, 2, 1); }},
        {"market", [](Records& r) { r.town.market()->setSailors(33); r.town.market()->setGoods(1, 10, 2.0f); }},
        {"office storage", [](Records& r) { r.office.storage->setLimit(2, 100); r.office.storage->setGoods(2, 30, 1.5f); }},
        {"trader",
         [](Records& r) {
             r.trader.addMoney(500, 0);
             r.trader.setRank(3);
             r.trader.setReputation(&r.town, 250);
         }},
        {"office",
         [](Records& r) {
             r.office.settings.worker[1] = 12;
             r.office.settings.workerMax[1] = 20;
             // These are plain fields with no setter to mark them, so the row sets the bits
             // itself: bit 1 and bit 6 for the two fields of slot 1 written above. Or-ing them in
             // keeps changes that are already waiting.
             r.office.settings.changeMask |= 0x2 | 0x40;
         }},
        {"guild",
         [](Records& r) {
             // The guild was created empty, so the trader is enrolled first and the privilege has
             // a member to apply to.
             r.town.guild->getOrAddMember(&r.trader);
             r.town.guild->setMemberPrivilege(&r.trader, 1);
         }},
        {"office balance",
         [](Records& r) {
             r.office.balance->setValueA(250000);
             r.office.balance->markChanged(Database::OfficeBalance::kValueAChanged);
         }},
        {"player data",
         [](Records& r) {
             r.trader.playerData->setRegionShare(3, 150);
             r.trader.playerData->setByteD(9);
             // Byte D is marked by hand, while the region share has no mark here and depends on
             // its own setter for reaching the client.
             r.trader.playerData->markChanged(Database::PlayerData::kByteDChanged);
         }},
        {"mission", [](Records& r) { r.trader.world->missionBlock().missions[0]->setState(Database::Mission::kStateSucceeded); }},
        {"town",
         [](Records& r) {
             r.town.setWealth(6);
             r.town.setRankValue(2);
             // One call marks both values above. The cart slot set after it is not covered by
             // these bits.
             r.town.markChanged(Database::Town::kWealthChanged | Database::Town::kRankValueChanged);
             r.town.setCartSlot(1, 4);
         }},
        {"building", [](Records& r) { r.town.buildings[0]->setStateBytes(3, 4); r.town.buildings[0]->setOnStreet(true); }},
        {"construction site",
         [](Records& r) {
             Database::BuildingConstruction& site = *r.town.constructions[0];
             site.setCounter(12);
             site.markChanged(Database::BuildingConstruction::kCounterChanged);
         }},
        {"shipyard",
         [](Records& r) {
             r.town.shipYard->setShortA(5);
             r.town.shipYard->setNeededGoods(2, 30);
             r.town.shipYard->setMissingGoods(0x4);
         }},
        {"mayor balance",
         [](Records& r) {
             // The category is copied out, one entry is changed and the whole is written back, so
             // its other entries keep their values.
             Database::MayorBalance::Category values = r.town.mayorBalance->category(1);
             values[Database::MayorBalance::kSum] = -250;
             r.town.mayorBalance->setCategory(1, values);
             r.town.mayorBalance->setTotal(3750);
             // Each category has a bit of its own, so the mark must name the same index 1 that was
             // written, and the total needs its bit besides.
             r.town.mayorBalance->markChanged(Database::MayorBalance::categoryBit(1) | Database::MayorBalance::kTotalChanged);
         }},
        {"sovereign",
         [](Records& r) {
             Database::Sovereign& sovereign = *r.trader.world->sovereigns()[0];
             sovereign.setRatioKeepPrevious(0.25f);
             sovereign.setEntryTarget(0, 2.5f);
         }},
        {"the world's town sites",
         [](Records& r) {
             Database::TownMarkerIndex& index = r.trader.world->markerIndex();
             index.setMarker(1, 0x0800);
             index.markChanged(Database::TownMarkerIndex::kMarkersChanged);
             r.trader.world->researchSites().set(1);
             // The research sites belong to the world, yet their change bit goes into the marker
             // index's mask, although World defines the constant.
             index.markChanged(Database::World::kResearchSitesChanged);
         }},
        {"the world's research",
         [](Records& r) {
             Database::Research& research = r.trader.world->research();
             research.setLevel(9);
             research.byteA = 11;
             // Both marks are set together here: byteA is written directly, with no setter that
             // could mark it.
             research.changeWord |= Database::Research::kLevelChanged | Database::Research::kByteAChanged;
         }},
        {"sea-battle ship",
         [](Records& r) {
             Database::SeaBattleShip& ship = *r.trader.world->seaBattles()[0]->ships()[0];
             ship.setTactic(2);
             ship.setAmmunition(3);
             ship.setSailLevel(2);
         }},
        {"sea battle",
         [](Records& r) {
             Database::SeaBattle& battle = *r.trader.world->seaBattles()[0];
             battle.setState(4);
             battle.setWind(1.0f);
         }},
        {"town battle",
         [](Records& r) {
             Database::TownBattle& battle = *r.town.townBattle;
             battle.setState(3);
             battle.towers()[1].setRealA(41.0f);
             battle.markChanged(Database::TownBattle::kChangeTowers);
             battle.soldiers()[0].state = 4;
             // A soldier's change is marked on two levels: his own bits name the field, and the
             // battle's bit below says that there are soldiers to look at. The tower above gets
             // just the battle's mark from this row.
             battle.soldiers()[0].changeBits = Database::TownSoldier::kChangeState;
             battle.markChanged(Database::TownBattle::kChangeSoldiers);
         }},
    };
    return table;
}

class SyncRoundTripTest : public ::testing::Test {
protected:
    // The types go into the library of the fresh singletons and the rules are filled in before a
    // test builds its harness, because the harness receives *m_rules in its constructor.
    SyncRoundTripTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        // The rule tables' town count, which the process takes once: sites 0 to 63 exist.
        Database::TownSiteSet::setSiteCount(64);
        m_rules->gameRules.gameSpeeds[2] = 10;
        m_rules->gameRules.preSteps = 256;
    }

    // Starts a game on the prepared world and returns once the client has a copy and the marks
    // left from building it have gone out. It returns void because ASSERT_NE requires that.
    void startGame(ServerThreadHarness& harness)
    {
        harness.onServer([](Server::ServerData& server) {
            // The creator has to be in place before startNewGame, which then gets the prepared
            // world instead of a generated one.
            server.simulation().setWorldCreator(
                [](Server::ServerData&, std::uint32_t step, const Shared::NewGameSettings&) { return everyKindOfRecord(step); });
            server.startNewGame({});
        });
        // Passes are run one at a time and stop as soon as the client has its world. The limit of
        // 50 turns a world that does not arrive into a failed assertion rather than an endless
        // loop.
        for (int pass = 0; pass < 50 && harness.client().world() == nullptr; ++pass) {
            harness.runPasses(1);
        }
        ASSERT_NE(harness.client().world(), nullptr);
        // What the world held before anyone looked goes once.
        harness.forceSyncAll();
        harness.runPasses(1);
    }

    // Declared first, so it is constructed before the rules and destroyed after them.
    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Shared::DataMgr> m_rules = Core::makeRef<Shared::DataMgr>();
};

TEST_F(SyncRoundTripTest, EachKindOfRecordReachesTheClientWithTheServersValues)
{
    ServerThreadHarness harness(*m_rules);
    startGame(harness);
    // The worlds must agree before the first row, otherwise a difference found later could not be
    // put down to that row's change.
    ASSERT_TRUE(harness.compareWorlds());
    for (const Row& row : rows()) {
        harness.onServer([&](Server::ServerData& server) {
            Records records(*server.simulation().world());
            row.change(records);
        });
        // Guards against an empty check: if the change did not show in the save form, the
        // comparison after the sync would succeed even with nothing sent.
        EXPECT_FALSE(harness.compareWorlds()) << row.kind << ": the change shows in the save form";
        harness.forceSyncAll();
        harness.runPasses(1);
        // An expectation rather than an assertion, so the remaining rows still run. A difference
        // that was not carried over stays in the worlds and can make later rows fail too, so the
        // first kind reported is the one to look at.
        EXPECT_TRUE(harness.compareWorlds()) << row.kind;
    }
}

} // namespace
