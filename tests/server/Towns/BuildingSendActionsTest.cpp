// The server's building and road actions: what each does to the building's site, its links and
// the town beyond the shared change, the messages the missions hear, and the client following.
#include "server/ServerFixture.h"

#include "database/Battles/TownBattle.h"
#include "database/DatabaseTypes.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/LogicEvent.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Engine/SyncSet.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/TownRules.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/Roads/PathHelpers.h"
#include "shared/Roads/RoadPlan.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Database::Building;
using Database::BuildingConstruction;
using Server::BuildingTable::entry;

// start() hands this step to the plan and to createWorld, so it is the base of the stamps and due
// steps the tests expect: a building created at once is stamped 100000, and the siege's first step
// is due at kNow + 1 = 100001.
constexpr std::uint32_t kNow = 100000;
// The type numbers serve twice, as the type given to a building and as the index of its entry in
// the building table, which is why setEntry takes them directly. Changing one moves both.
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kSchool = 39;
constexpr std::uint8_t kSentryTower = 43;
constexpr std::uint8_t kHousing = 49;
// Marks a material slot that asks for nothing. It stands in the table entries set below and in the
// slots of a construction, so the two can be compared directly.
constexpr std::uint8_t kFree = BuildingConstruction::kFreeSlot;

// Keeps the codes of the messages about buildings that the server queue delivered.
struct Heard {
    // The cast is unchecked, so this may be connected only to messages that carry a building, as
    // the constructor does for the started and finished codes. In the recorded list 25 stands for
    // started and 26 for finished.
    void onBuilding(const Core::Message& message)
    {
        const auto& about = static_cast<const Server::ObjectMessage<Building>&>(message);
        codes.push_back(static_cast<int>(about.code()));
    }
    // Keeps the type number and not the building, so the list can still be compared after the
    // building has left its town.
    void onRemoved(const Core::Message& message)
    {
        removedTypes.push_back(static_cast<const Server::MsgBuildingRemoved&>(message).buildingType());
    }
    std::vector<int> codes;
    std::vector<int> removedTypes;
};

// The constructor fixes the rules and connects the listener, start() builds the world,
// addBuilding() puts buildings into it directly, and send() runs an action through the queue up to
// the delivery of its messages. A test has to call start() before it uses town(), office() or
// addBuilding(), since these reach into the world.
class BuildingSendActionsTest : public ServerTest::ServerFixture {
protected:
    // The days (7, 4, 12, 6, 21, 33) and the first materials differ from entry to entry, so a test
    // can tell from a construction's counter or first slot alone which entry an action read. Keep
    // them distinct when adding one.
    BuildingSendActionsTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        // Entries of their own for the types the tests build: days and four materials.
        setEntry(kMetalWorks, 7, {3, 25, 5, 9}, {10, 4, 0, 6});
        setEntry(kGrainFarm, 4, {1, kFree, kFree, kFree}, {20, 0, 0, 0});
        setEntry(kSchool, 12, {2, kFree, kFree, kFree}, {30, 0, 0, 0});
        setEntry(kSentryTower, 6, {4, kFree, kFree, kFree}, {8, 0, 0, 0});
        // Entries 55 and 51 are not built as types here. They are what the rebuild test expects
        // for the upgraded sentry tower and the upgraded church.
        setEntry(55, 21, {6, 7, kFree, kFree}, {40, 50, 0, 0});
        setEntry(51, 33, {8, kFree, kFree, kFree}, {11, 0, 0, 0});
        // Among the types these tests build, the constructor sets the farm flag for the grain farm
        // alone; the metal works stays an ordinary business.
        m_rules->tradeSystem.goodsFlags[kGrainFarm] = Shared::TradeSystemData::kGoodFarm;
        for (const auto code : {Server::MessageCode::BuildingStarted, Server::MessageCode::BuildingFinished}) {
            m_links.push_back(
                m_server.messages().connect(Server::serverMessageId(code), &m_heard, &Heard::onBuilding));
        }
        m_links.push_back(
            m_server.messages().connect(Server::MsgBuildingRemoved::kId, &m_heard, &Heard::onRemoved));
    }
    // Queued events and actions can point to towns and buildings, so the queues are emptied while
    // the world still exists and the world is dropped last. The body runs before the members and
    // the base fixture are destroyed.
    ~BuildingSendActionsTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // ASSERT_NE needs a function that returns void and leaves only that function. If the index has
    // no entry, the failure is recorded, nothing is written, and the constructor goes on with the
    // next entry.
    void setEntry(std::uint32_t index, std::uint8_t days, std::array<std::uint8_t, 4> goods,
                  std::array<std::uint16_t, 4> amounts)
    {
        // entry() hands out a const record. The const is cast away so that the rules which the
        // server's actions read can be changed in place.
        auto* record = const_cast<Shared::CostRecord*>(entry(*m_rules, index));
        ASSERT_NE(record, nullptr);
        record->duration = days;
        record->goods = goods;
        record->amounts = amounts;
    }

    // Two towns with markets, a player with an office in the first.
    Database::World& start()
    {
        m_plan.time(kNow);
        m_plan.town({.market = true}).town({.market = true});
        m_plan.trader({.kind = Database::Trader::kHumanPlayer, .home = 0, .player = true}).office(0, 0);
        // The creator has to be set before createWorld calls for it. It ignores its arguments and
        // returns the world of m_plan, so the plan must be complete by then.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        // Drops what the creation scheduled. The siege and road tests walk this queue and count
        // events, so it must hold nothing but what their own actions add.
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }
    // Valid only after start(). A wrong index throws at at() and does not read past the list.
    Database::Town& town(std::size_t i) { return *m_server.simulation().world()->towns().at(i); }
    Database::Office& office() { return *town(0).offices.at(0); }

    // Goes around the create action: the building stands there at once, without a construction,
    // and is not counted as founded in the server's tally. Without an owner it is the town's own
    // building.
    Building& addBuilding(std::uint8_t type, Database::Pose pose = {}, Database::Office* owner = nullptr)
    {
        return TestSupport::TestWorld::addBuilding(town(0), owner, type, pose);
    }
    // Queues the action and applies what waits, as the step's end does.
    void send(Shared::Sv2ClAction* action)
    {
        // The queue takes over the action, which is why callers pass a bare new and delete
        // nothing. A test that needs something from the action afterwards has to take a reference
        // before calling send().
        Server::queueAction(m_server, action);
        // What the action queues in turn is applied with the next flush.
        flush();
        flush();
        // Messages wait until they are dispatched, so the lists of m_heard grow only here. A test
        // that calls flush() alone, as the damage test does, hears nothing.
        m_server.messages().dispatchAll();
    }

    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
    Heard m_heard;
    // Declared after m_heard and therefore destroyed before it: the connections are released while
    // the listener they name is still alive.
    std::vector<Core::DelegateBase::ConnectionRef> m_links;
};

// ---- Create and finish ----

TEST_F(BuildingSendActionsTest, ANewSiteTakesItsTypesDaysAndMaterialsAndAFinishedBuildingIsTold)
{
    start();
    const Database::Pose pose{40.0f, 60.0f, 0.5f};
    // The last argument asks for a construction site. With true the building waits in the town's
    // constructions and only the started message, 25, is heard; the finished message has to wait
    // for the second action.
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), pose, kMetalWorks, true));

    ASSERT_EQ(town(0).constructions.size(), 1u);
    const BuildingConstruction& site = *town(0).constructions[0];
    ASSERT_TRUE(site.building);
    const Building& building = *site.building;
    EXPECT_EQ(building.type, kMetalWorks);
    EXPECT_EQ(building.office.get(), &office());
    EXPECT_TRUE(building.plot.matchesPose(pose));
    EXPECT_EQ(building.valueA, kNow) << "an office's building is stamped with the step alone";
    EXPECT_EQ(building.road, -1);
    EXPECT_EQ(site.counter(), 7);
    EXPECT_EQ(site.slotGood(), (std::array<std::uint8_t, 4>{3, 25, 5, 9})) << "all four, as stored";
    // Creation copies the entry as it stands: good 25 stays although its number is above 19, and
    // so does good 5 with an amount of 0. The damage test uses the same entry and expects both to
    // be dropped.
    EXPECT_EQ(site.slotAmount(), (std::array<std::uint16_t, 4>{10, 4, 0, 6}));
    EXPECT_EQ(m_heard.codes, std::vector<int>{25});

    m_heard.codes.clear();
    // Finishing takes the site out of the town's list, so the building is held by a reference of
    // its own for the checks that follow.
    Core::RefPtr<Building> held(site.building.get());
    send(new Server::ServerActionSendBuildingFinished(m_server, town(0).constructions[0].get()));
    EXPECT_TRUE(town(0).constructions.empty());
    EXPECT_FALSE(held->construction);
    EXPECT_EQ(m_heard.codes, std::vector<int>{26});

    m_heard.codes.clear();
    // A null site is a valid argument: the action is queued and applied like the others and simply
    // has no effect.
    send(new Server::ServerActionSendBuildingFinished(m_server, nullptr));
    EXPECT_TRUE(m_heard.codes.empty()) << "nothing without a site";
}

// The town's flag 0x800 goes with the school and 0x1000 with the coinage; the mask 0x1800 looks at
// both. The first school gives 0x800, the second changes nothing, and the coinage brings the pair
// to 0x1800.
TEST_F(BuildingSendActionsTest, ATownBuildingIsCompleteAtOnceAndASchoolOrCoinageMarksItsTownOnce)
{
    start();
    // Cleared so that the change bit checked below can only come from the action.
    town(0).clearChangeBits();
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), nullptr, {}, kSchool, false));
    ASSERT_EQ(town(0).buildings.size(), 1u);
    EXPECT_FALSE(town(0).buildings[0]->construction);
    // The two lowest bits are left out because a town building's stamp need not be the bare step,
    // unlike an office's. kNow is a multiple of 4, so the masked value is still 100000.
    EXPECT_EQ(town(0).buildings[0]->valueA & ~3u, kNow & ~3u);
    EXPECT_EQ(m_heard.codes, (std::vector<int>{25, 26})) << "started and finished";
    EXPECT_EQ(town(0).stickyFlags() & 0x1800u, 0x800u);
    EXPECT_NE(town(0).changeBits() & Database::Town::kStickyFlagsChanged, 0u);

    // Without clearing again, the bit left by the first school would hide whether the second one
    // reports a change.
    town(0).clearChangeBits();
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), nullptr, {}, kSchool, false));
    EXPECT_EQ(town(0).changeBits() & Database::Town::kStickyFlagsChanged, 0u) << "the flag is set once";
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), nullptr, {}, Database::BuildingType::kTownCoinage,
                                              false));
    EXPECT_EQ(town(0).stickyFlags() & 0x1800u, 0x1800u);
}

// The office's valueA is the step until which its shortage news is held back. Finishing a fitting
// building sets it 2560 steps ahead: the metal works, finished at 100010, gives 102570. Other
// types must leave the value alone.
TEST_F(BuildingSendActionsTest, AFinishedBusinessOrLaterBuildingHoldsItsOfficesShortageNewsBack)
{
    start();
    struct Case {
        std::uint8_t type;
        bool heldBack;
    };
    // 46 and 47 stand side by side to pin the border: from 47 on a building holds the news back,
    // while 24, 43 and 46 do not. The two businesses, 8 and 2, lie far below that border and count
    // as well.
    const Case cases[] = {
        {kMetalWorks, true}, {kGrainFarm, true}, {kChurch, false}, {kSentryTower, false},
        {46, false},         {47, true},         {kHousing, true},
    };
    std::uint32_t now = kNow;
    for (const Case& c : cases) {
        send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, c.type, true));
        ASSERT_FALSE(town(0).constructions.empty()) << int{c.type};
        // The clock moves by 10 between creating and finishing, so the expected value can come
        // only from the step of the finish, and no two cases share a result.
        now += 10;
        m_server.simulation().world()->setWorldTime(now);
        // A value no action writes here. It shows an untouched office and wipes what the case
        // before left.
        office().valueA = 7;

        // back() is the site this case has just created, since the cases before it were finished
        // and left the list.
        send(new Server::ServerActionSendBuildingFinished(m_server, town(0).constructions.back().get()));

        EXPECT_EQ(office().valueA, c.heldBack ? now + 2560 : 7u) << "type " << int{c.type};
    }
}

// ---- Damage ----

TEST_F(BuildingSendActionsTest, ADamagedBuildingAsksHalfItsBuildDaysMoreAndItsMaterials)
{
    start();
    Building& works = addBuilding(kMetalWorks, {}, &office());
    Building& site = addBuilding(kMetalWorks);
    // The construction is hung on the building by hand and is not entered in the town's list. That
    // is why the list holds a single entry later on, the repair of the other building.
    site.construction = BuildingConstruction::create();
    site.construction->setCounter(3);

    // The fire's damage goes through the town rules.
    Server::DbAccess::sendBuildingDamaged(m_server, works);
    Server::DbAccess::sendBuildingDamaged(m_server, site);
    flush();

    ASSERT_TRUE(works.construction);
    const BuildingConstruction& repair = *works.construction;
    // The half is rounded down: 7 + 7 / 2 = 7 + 3 = 10.
    EXPECT_EQ(repair.counter(), 10) << "7 days and half of them";
    EXPECT_EQ(works.renter(), 5) << "its state: damaged";
    // Goods of 20 or more and empty amounts ask nothing.
    EXPECT_EQ(repair.slotGood(), (std::array<std::uint8_t, 4>{3, 9, kFree, kFree}));
    // What remains moves up without gaps. Of the goods 3, 25, 5, 9 with amounts 10, 4, 0, 6, good
    // 25 falls to the limit of 20 and good 5 to its empty amount, so good 9 takes the second slot
    // with its 6 and the last two are free.
    EXPECT_EQ(repair.slotAmount(), (std::array<std::uint16_t, 4>{10, 6, 0, 0}));
    EXPECT_EQ(town(0).constructions.size(), 1u);

    EXPECT_EQ(site.construction->counter(), 3) << "a building under construction is left as it is";
    EXPECT_EQ(site.renter(), 0);
}

// ---- Rebuild ----

TEST_F(BuildingSendActionsTest, ARebuildTakesTheUpgradedEntryOnlyWithTheFlag)
{
    // The level is the building's state when the action runs. The upgraded entry is read only if
    // the flag is set and an upgraded form exists for that type and level; otherwise the type's
    // own entry is used.
    struct Case {
        const char* what;
        std::uint8_t type;
        std::uint8_t level;
        bool upgrade;
        std::uint16_t days;
        std::uint8_t firstGood;
    };
    const Case cases[] = {
        {"a level-2 sentry tower upgraded: entry 55", kSentryTower, 2, true, 21, 6},
        {"the same without the flag: its own entry", kSentryTower, 2, false, 6, 4},
        {"a sentry tower of no level has no upgraded form", kSentryTower, 0, true, 6, 4},
        {"a church of an odd level: entry 51", kChurch, 1, true, 33, 8},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new building for each case, since the rebuild leaves a construction on the one it was
        // given.
        Building& building = addBuilding(c.type);
        building.setState(c.level);
        send(new Server::ServerActionSendBuildingRebuild(m_server, &building, c.upgrade));
        ASSERT_TRUE(building.construction);
        EXPECT_EQ(building.construction->counter(), c.days);
        EXPECT_EQ(building.construction->slotGood()[0], c.firstGood);
    }
    // buildings[0] is the tower of the first case, the one rebuilt with entry 55. Its amounts, 40,
    // 50, 0, 0, are taken over unchanged; unlike a repair, a rebuild does not add half the days
    // either.
    if (const Shared::CostRecord* upgraded = entry(*m_rules, 55)) {
        Building& tower = *town(0).buildings[0];
        EXPECT_EQ(tower.construction->slotAmount(), upgraded->amounts);
    }
}

// ---- Destroy ----

TEST_F(BuildingSendActionsTest, DestroyingAChainBusinessCountsTheFarmBlocksItHeldTogetherAgain)
{
    start();
    // A link has to be entered on both buildings, each in its own slot. With one side missing, the
    // neighbour would keep or lack a link that the destruction is expected to drop.
    auto join = [](Building& a, std::size_t slotOfA, Building& b, std::size_t slotOfB) {
        a.setLink(&b, slotOfA);
        b.setLink(&a, slotOfB);
    };
    // The same layout is built twice and only the type of the destroyed building changes. The
    // farms of the first round stay in the town but are not linked to those of the second.
    for (const std::uint8_t type : {kGrainFarm, kMetalWorks}) {
        SCOPED_TRACE(static_cast<int>(type));
        // left - destroyed - right, with left and right also joined ahead; and a lone farm on the
        // destroyed building's third side.
        Building& destroyed = addBuilding(type, {}, &office());
        Building& left = addBuilding(kGrainFarm);
        Building& right = addBuilding(kGrainFarm);
        Building& lone = addBuilding(kGrainFarm);
        join(destroyed, 0, left, 1);
        join(destroyed, 1, right, 0);
        join(left, 2, right, 2);
        join(destroyed, 2, lone, 0);
        // A farm's state carries the size of its block. Starting from 0, whatever the sums show
        // afterwards was written by the action.
        for (Building* farm : {&left, &right, &lone}) {
            farm->setState(0);
        }

        // left, right and lone stay in the town and may be read afterwards; the destroyed building
        // is not touched again.
        send(new Server::ServerActionSendBuildingDestroy(m_server, &destroyed));
        EXPECT_FALSE(left.links[1]) << "the shared change drops the links to it";
        if (type == kGrainFarm) {
            EXPECT_EQ(lone.state(), 1) << "a block of one";
            EXPECT_EQ(left.state() + right.state(), 2) << "the block of two carries its size on one member";
            // Which of the two farms carries the size is left open. Together with the sum of 2,
            // this leaves one at 0 and the other at 2.
            EXPECT_TRUE(left.state() == 0 || right.state() == 0);
        } else {
            EXPECT_EQ(left.state() + right.state() + lone.state(), 0) << "a business outside the chain counts no blocks";
        }
    }
    EXPECT_EQ(m_heard.removedTypes, (std::vector<int>{kGrainFarm, kMetalWorks}));
}

// The test compares differences with a copy taken at the start, so it does not depend on the
// counters beginning at zero.
TEST_F(BuildingSendActionsTest, TheServersTallyCountsTheBusinessesFoundedAndClosedAndNoOtherBuilding)
{
    start();
    const Server::WorldTally before = m_server.tally();
    // A business of an office, under construction or finished, and a farm count; a town's own
    // building, a church and a house do not.
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kMetalWorks, true));
    // Created finished, without a site, and counted all the same: the founding is counted at the
    // creation and not at the completion.
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kGrainFarm, false));
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), nullptr, {}, kSchool, false));
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kChurch, false));
    send(Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kHousing, false));
    // The two are the metal works and the grain farm. The church and the house have an owner too,
    // so ownership alone does not make a business.
    EXPECT_EQ(m_server.tally().businessesFounded - before.businessesFounded, 2u);
    EXPECT_EQ(m_server.tally().businessesClosed, before.businessesClosed);

    Building& business = addBuilding(kMetalWorks, {}, &office());
    Building& house = addBuilding(kHousing, {}, &office());
    send(new Server::ServerActionSendBuildingDestroy(m_server, &business));
    send(new Server::ServerActionSendBuildingDestroy(m_server, &house));
    // A null building must neither count as closed nor stop the queue.
    send(new Server::ServerActionSendBuildingDestroy(m_server, nullptr));
    EXPECT_EQ(m_server.tally().businessesClosed - before.businessesClosed, 1u);
    EXPECT_EQ(m_server.tally().businessesFounded - before.businessesFounded, 2u) << "a building added by hand is no founding";
    EXPECT_EQ(m_server.tally().seaBattles, before.seaBattles);
    EXPECT_EQ(m_server.tally().townsFounded, before.townsFounded);
}

// The comparison has no tolerance. A building shifted by 0.001 or turned by 0.01 gives no lot
// back, and only exactly equal coordinates and heading do.
TEST_F(BuildingSendActionsTest, OnlyABuildingExactlyOnAPredefinedSiteGivesItBack)
{
    const Shared::PredefPosition onSite{300.0f, -320.0f, 1.25f, 0};
    auto& lists = m_rules->townMaps.siteObjects;
    // Sized for the two towns that start() plans, with kSiteKinds lists for each town.
    lists.resize(2 * Shared::TownMapData::kSiteKinds);
    // The wanted site is second in its list, so the search has to go on past a position that does
    // not match.
    lists[3] = {{100.0f, 100.0f, 0.0f, 0}, onSite};
    start();
    // Both lot lists are added up, so the test does not say which of them receives the returned
    // site.
    const std::size_t before = town(0).map.lotListA().size() + town(0).map.lotListB().size();

    // Floats near 300 lie about 0.00003 apart, so 0.001 survives the addition and the two
    // positions really differ.
    Building& moved = addBuilding(kHousing, {onSite.x + 0.001f, onSite.y, onSite.z});
    send(new Server::ServerActionSendBuildingDestroy(m_server, &moved));
    EXPECT_EQ(town(0).map.lotListA().size() + town(0).map.lotListB().size(), before) << "moved by a fraction";

    Building& turned = addBuilding(kHousing, {onSite.x, onSite.y, onSite.z + 0.01f});
    send(new Server::ServerActionSendBuildingDestroy(m_server, &turned));
    EXPECT_EQ(town(0).map.lotListA().size() + town(0).map.lotListB().size(), before) << "turned";

    Building& exact = addBuilding(kHousing, {onSite.x, onSite.y, onSite.z});
    send(new Server::ServerActionSendBuildingDestroy(m_server, &exact));
    EXPECT_EQ(town(0).map.lotListA().size() + town(0).map.lotListB().size(), before + 1);
    EXPECT_TRUE(town(0).buildings.empty());
}

// What is cleared depends on how far the school had come. In state 1 its loss sets the state back
// to 0 and leaves the mark in byteA; in state 2 neither of the two changes.
TEST_F(BuildingSendActionsTest, TakingDownASchoolOrCoinageClearsWhatItGaveTheTown)
{
    start();
    Building& school = addBuilding(kSchool);
    town(0).setUniversityState(1);
    // Emptied so that the mark's change bit below is known to come from the destruction.
    town(0).status.changeWord = 0;
    send(new Server::ServerActionSendBuildingDestroy(m_server, &school));
    EXPECT_EQ(town(0).status.universityState, 0);
    EXPECT_EQ(town(0).status.byteA, 1) << "the town keeps the mark of a school lost before it opened";
    EXPECT_NE(town(0).status.changeWord & Database::TownStatus::kByteAChanged, 0u);
    EXPECT_NE(town(0).changeBits() & Database::Town::kStatusChanged, 0u);

    // A school that ran longer leaves no mark; the mark is set only once.
    Building& running = addBuilding(kSchool);
    town(0).setUniversityState(2);
    town(0).status.byteA = 0;
    send(new Server::ServerActionSendBuildingDestroy(m_server, &running));
    EXPECT_EQ(town(0).status.byteA, 0);
    EXPECT_EQ(town(0).status.universityState, 2);

    Building& coinage = addBuilding(Database::BuildingType::kTownCoinage);
    // Destroying the coinage takes 0x1000 and 0x10 away. 0x800 is set as well to show that the
    // school's flag survives: 0x1810 becomes 0x800.
    town(0).addFlags(0x1000 | 0x10 | 0x800);
    send(new Server::ServerActionSendBuildingDestroy(m_server, &coinage));
    EXPECT_EQ(town(0).stickyFlags() & 0x1810u, 0x800u);

    send(new Server::ServerActionSendBuildingDestroy(m_server, nullptr));
    EXPECT_EQ(m_heard.removedTypes.size(), 3u) << "nothing without a building";
}

TEST_F(BuildingSendActionsTest, AnOfficeThatLostABusinessOrHouseIsSentToTheClients)
{
    start();
    // The set has to exist before the actions run, because it collects the changed objects as they
    // are applied.
    m_server.clients().createSyncSet();
    const Server::SyncSet& sync = *m_server.clients().syncSet();
    // The church comes first on purpose of order: nothing empties the set in between, so after the
    // house the office would be found in either case.
    Building& church = addBuilding(kChurch, {}, &office());
    send(new Server::ServerActionSendBuildingDestroy(m_server, &church));
    EXPECT_FALSE(sync.contains(&office())) << "a building that is neither business nor house";
    Building& house = addBuilding(kHousing, {}, &office());
    send(new Server::ServerActionSendBuildingDestroy(m_server, &house));
    EXPECT_TRUE(sync.contains(&office()));
}

// ---- A building on a found site ----

TEST_F(BuildingSendActionsTest, ABuildingOnAFoundSiteTakesThePlansPlaceNeighbourAndRoad)
{
    start();
    Building& row = addBuilding(kHousing, {50.0f, 60.0f, 0.0f}, &office());
    Shared::RoadPlan plan;
    // The house lies 12.025 beside the row's building, the spacing of two joined houses.
    plan.position = {62.025f, 60.0f, 0.0f};
    plan.road = 4;
    plan.edge = 2;
    plan.record = &row;
    // countA is the slot on the neighbour and countB the slot on the new building. After the
    // creation row.links[1] holds the new house and its links[0] holds the row.
    plan.countA = 1;
    plan.countB = 0;
    Server::ServerActionTownCreateBuilding* action =
        Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kHousing, false);
    action->setNeighbour(1, &row, 2, 2); // a stale second link the site does not keep
    Server::DbAccess::fillCreateBuildingSite(*action, plan);
    EXPECT_EQ(action->pose().x, 62.025f);
    EXPECT_EQ(action->road(), 4);
    EXPECT_EQ(action->edge(), 2);
    EXPECT_EQ(action->neighbour(0).building.get(), &row);
    // Despite its name, slotOfNew is the slot of the neighbour that receives the new building, and
    // slotOfNeighbour is the slot on the new building itself. The links checked after send() show
    // it.
    EXPECT_EQ(action->neighbour(0).slotOfNew, 1);
    EXPECT_EQ(action->neighbour(0).slotOfNeighbour, 0);
    EXPECT_FALSE(action->neighbour(1).building);
    EXPECT_EQ(action->neighbour(1).slotOfNew, Shared::DbActionTownCreateBuilding::kNoSlot);
    // Taken before send(), because the queue then owns the action and the pointer to it must not
    // be used any more.
    const Core::RefPtr<Building> created(action->building());
    send(action);
    EXPECT_EQ(row.links[1].get(), created.get());
    EXPECT_EQ(created->links[0].get(), &row);

    // A plan without a neighbour leaves both entries free.
    plan.record = nullptr;
    // This action is never queued, so no queue will release it; the adopting reference does so at
    // the end of the test.
    const auto lone = Core::RefPtr<Server::ServerActionTownCreateBuilding>::adopt(
        Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kHousing, false));
    Server::DbAccess::fillCreateBuildingSite(*lone, plan);
    EXPECT_FALSE(lone->neighbour(0).building);
    EXPECT_EQ(lone->neighbour(0).slotOfNew, Shared::DbActionTownCreateBuilding::kNoSlot);
    EXPECT_EQ(lone->neighbour(0).slotOfNeighbour, Shared::DbActionTownCreateBuilding::kNoSlot);
}

TEST_F(BuildingSendActionsTest, ANewSiteJoinsTheRowOfABuildingOnItsRoad)
{
    start();
    // Both buildings stand on the same spot and differ only in their road, so a join with the
    // right one shows that the road was compared.
    Building& row = addBuilding(kHousing, {50.0f, 60.0f, 0.0f}, &office());
    row.road = 4;
    Building& elsewhere = addBuilding(kHousing, {50.0f, 60.0f, 0.0f}, &office());
    elsewhere.road = 5;
    const Database::Vector2 side = Shared::DbAccessRoads::normal(row.plot, 1);

    struct Case {
        const char* name;
        float across; // from the row's building, along its side's normal
        std::int16_t road;
        bool joins;
    };
    // From the joining case, one thing is changed at a time: the road in the second, the distance
    // in the third. Road 6 has no building at all, though two stand near the site.
    for (const Case& c : {Case{"beside on the road", 12.025f, 4, true}, Case{"on another road", 12.025f, 6, false},
                          Case{"too far", 30.0f, 4, false}}) {
        SCOPED_TRACE(c.name);
        Shared::RoadPlan site;
        site.position = {50.0f + c.across * side.x, 60.0f + c.across * side.y, 0.0f};
        site.road = static_cast<std::uint16_t>(c.road);
        const auto action = Core::RefPtr<Server::ServerActionTownCreateBuilding>::adopt(
            Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kHousing, false));
        // Without a record in the plan this leaves both neighbour entries free, so a neighbour
        // found afterwards was entered by linkNeighbourBuilding.
        Server::DbAccess::fillCreateBuildingSite(*action, site);
        EXPECT_EQ(Server::DbAccess::linkNeighbourBuilding(site, *action), c.joins);
        if (c.joins) {
            EXPECT_EQ(action->neighbour(0).building.get(), &row);
            EXPECT_EQ(action->neighbour(0).slotOfNew, 0) << "the row's side towards the site";
            EXPECT_EQ(action->neighbour(0).slotOfNeighbour, 1) << "the new building's side back";
        } else {
            EXPECT_FALSE(action->neighbour(0).building);
        }
    }

    // A side already joined takes no one more.
    row.setLink(&elsewhere, 0);
    Shared::RoadPlan site;
    // Place and road equal those of the joining case. The one difference is the row's slot 0, now
    // taken, and so the answer turns to false.
    site.position = {50.0f + 12.025f * side.x, 60.0f + 12.025f * side.y, 0.0f};
    site.road = 4;
    const auto action = Core::RefPtr<Server::ServerActionTownCreateBuilding>::adopt(
        Server::DbAccess::fillCreateBuilding(m_server, town(0), &office(), {}, kHousing, false));
    EXPECT_FALSE(Server::DbAccess::linkNeighbourBuilding(site, *action));
}

// ---- A siege starts ----

TEST_F(BuildingSendActionsTest, ASiegeThatStartsRunsItsFirstStepNextAndEntersTheChronicle)
{
    Database::World& w = start();
    Database::Town& besieged = town(1);
    // Set before the sovereign is made, which is initialized with this region; the chronicle line
    // is expected to carry it too.
    besieged.region = 2;
    Building& gate = TestSupport::TestWorld::addBuilding(besieged, nullptr, 41, {});
    const std::array<Database::Vector2, 2> wall = {{{0.0f, 0.0f}, {10.0f, 0.0f}}};
    gate.road = static_cast<std::int16_t>(besieged.map.roads().addSegment(2, wall));
    TestSupport::TestWorld::addBuilding(besieged, nullptr, 42, {30.0f, 0.0f, 0.0f});
    auto sovereign = Core::makeRef<Database::Sovereign>();
    sovereign->initialize(0, &w, besieged.region);
    w.sovereigns().push_back(sovereign);
    // Gives the sovereign a target of 4 for this town. The test sets up nothing of the kind for
    // town(0), where the same request at the end yields no battle.
    sovereign->setEntryTarget(sovereign->findEntry(besieged.index), 4.0f);

    auto* siege = new Server::ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(m_server);
    siege->set(&besieged, 2, false, *m_rules);
    // set() has already made the battle at this point. The reference is taken now because the
    // action belongs to the queue after send().
    const Core::RefPtr<Database::TownBattle> battle(siege->battle());
    ASSERT_TRUE(battle);
    send(siege);
    ASSERT_EQ(besieged.townBattle.get(), battle.get());

    std::vector<std::uint32_t> steps;
    // The queue holds events of several kinds. The cast picks those of a town battle, and
    // comparing the whole list checks their number as well as the step: a single one, due at
    // 100001.
    m_server.eventQueue().forEach([&](const Server::Event& event) {
        if (dynamic_cast<const Server::LogicEvent<Database::Town, Server::kTownBattle>*>(&event) != nullptr) {
            steps.push_back(event.dueStep());
        }
    });
    EXPECT_EQ(steps, std::vector<std::uint32_t>{kNow + 1});
    EXPECT_NE(battle->changeBits() & Database::TownBattle::kChangeTowers, 0u);
    ASSERT_FALSE(w.chronicle().entries.empty());
    const Database::ChronicleEntry& line = w.chronicle().entries.back();
    EXPECT_EQ(line.kind, 11);
    EXPECT_EQ(line.value, 0u);
    EXPECT_EQ(line.word, 2) << "the town's region";
    EXPECT_EQ(line.extra, besieged.index);

    // No soldiers ready: no battle, and none of the server's work.
    auto* none = new Server::ServerActionDbUpdate<Shared::DbActionTownBattleCreate>(m_server);
    // An action whose set() found no battle may still be sent. It must leave the chronicle as long
    // as it was.
    none->set(&town(0), 2, false, *m_rules);
    const std::size_t lines = w.chronicle().entries.size();
    send(none);
    EXPECT_EQ(w.chronicle().entries.size(), lines);
}

// ---- Roads ----

TEST_F(BuildingSendActionsTest, ARoadChangeStartsTheTownsRoadPlanningUnlessItRuns)
{
    start();
    // Counts the planning events of the whole queue and not of one town, so the numbers below add
    // up over both towns.
    auto planned = [this] {
        std::size_t count = 0;
        m_server.eventQueue().forEach([&](const Server::Event& event) {
            count += dynamic_cast<const Server::EventTownRoads*>(&event) != nullptr ? 1 : 0;
        });
        return count;
    };
    Shared::RoadPath path;
    path.points = {{10.0f, 10.0f}, {40.0f, 10.0f}};
    send(new Server::ServerActionRoadCreate(m_server, &town(1), path));
    EXPECT_EQ(planned(), 1u);
    // The flag on the town tells later road changes that a planning is under way; the next action
    // relies on it.
    EXPECT_NE(town(1).stickyFlags() & Server::EventTownRoads::kTownFlag, 0u);

    send(new Server::ServerActionRoadExpand(m_server, &town(1), 0, 2, Database::Vector2{50.0f, 10.0f}));
    EXPECT_EQ(planned(), 1u) << "the planning under way takes the change in";
    // The flag belongs to the town, so a planning in town(1) does not keep town(0) from starting
    // one: the count goes from 1 to 2.
    send(new Server::ServerActionRoadExpand(m_server, &town(0), 0, 2, Database::Vector2{50.0f, 10.0f}));
    EXPECT_EQ(planned(), 2u);
}

// ---- The client follows ----

TEST(BuildingSendActionsWorldTest, TheClientFollowsEveryBuildingAction)
{
    // Each run() changes the server's world in one go, and clientAgrees() then lets the client
    // follow and compares the two. The steps build on each other, so their order matters.
    TestSupport::RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 1);
        Server::queueAction(server, Server::DbAccess::fillCreateBuilding(server, town, nullptr, {120.0f, 140.0f, 0.0f},
                                                                         TestSupport::RuleWorld::kChurch, true));
    });
    // A site the step makes reaches the client with the step's actions; its figures follow with
    // the next pass.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "created";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 1);
        // back() is the church created in the run before, which must still be under construction
        // here.
        Server::queueAction(server, new Server::ServerActionSendBuildingFinished(server, town.constructions.back().get()));
    });
    EXPECT_TRUE(world.clientAgrees()) << "finished";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 0);
        Server::DbAccess::sendBuildingDamaged(server, *town.buildings.front());
    });
    // The result of this pass is dropped on purpose: the figures of a new construction arrive one
    // pass later, as after the creation. Finishing and destroying open no construction and are
    // checked at once.
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "damaged";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 1);
        Server::queueAction(server, new Server::ServerActionSendBuildingRebuild(server, town.buildings.back().get(), true));
    });
    world.clientAgrees();
    EXPECT_TRUE(world.clientAgrees()) << "rebuilt";
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 0);
        Server::queueAction(server, new Server::ServerActionSendBuildingDestroy(server, town.buildings.back().get()));
    });
    EXPECT_TRUE(world.clientAgrees()) << "destroyed";
    world.run([](Server::ServerData& server, Database::World& w) {
        Shared::RoadPath path;
        path.points = {{10.0f, 10.0f}, {40.0f, 10.0f}};
        Server::queueAction(server, new Server::ServerActionRoadCreate(server, &TestSupport::RuleWorld::town(w, 2), path));
    });
    EXPECT_TRUE(world.clientAgrees()) << "a road";
}

} // namespace
