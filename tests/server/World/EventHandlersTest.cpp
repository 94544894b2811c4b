// What the events do when they come due: the town fire from its first building to its end, the
// status, petition and poor-relief events, the traders' days, ship construction, flotsam expiry,
// mission timers, the day's world statistics, and the schedules the other kinds keep.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Events/EventMissionIdle.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/RowTable.h"
#include "database/Towns/Sovereign.h"
#include "database/Traders/Mission.h"
#include "database/Traders/ReputationEntry.h"
#include "server/Engine/ServerActionDbUpdate.h"
#include "server/Engine/ServerMessages.h"
#include "server/Engine/Simulation.h"
#include "server/Missions/MissionManager.h"
#include "server/Towns/TownRules.h"
#include "server/World/EventRules.h"
#include "server/World/EventSendActions.h"
#include "shared/DbAccess/GoodsTrade.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Server::runLogicEvent;
using Server::runStoredEvent;
using TestSupport::RuleWorld;
using Role = RuleWorld::Role;

// The step at which the planned worlds begin; most expected due times below are written as offsets
// from it.
constexpr std::uint32_t kNow = 100000;
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kOreWorks = 5;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kPitchWorks = 15;
constexpr std::uint8_t kChurch = 24;
constexpr std::uint8_t kTraderOffice = 47;

// The records the server's message queue delivered, with their values.
template <class T>
struct Heard {
    void on(const Core::Message& message)
    {
        // The cast is unchecked, so this handler may be connected only to codes whose messages
        // really are ObjectMessage<T>; another T would read the record as the wrong type.
        const auto& about = static_cast<const Server::ObjectMessage<T>&>(message);
        records.push_back(about.record());
        values.push_back(about.value());
    }
    // Plain pointers that own nothing. A test that compares them has to keep the objects alive
    // itself until the messages are dispatched.
    std::vector<T*> records;
    std::vector<std::int32_t> values;
};

// Tests call a handler directly through runStoredEvent or runLogicEvent instead of waiting for the
// event queue. The returned step is when the event wants to run next, and 0 means that it is over.
class EventHandlersTest : public ServerTest::ServerFixture {
protected:
    EventHandlersTest()
    {
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->gameRules.ratStarts = {10, 30, 50};
    }
    ~EventHandlersTest() override
    {
        // The events, the queued actions and the id table are emptied while the world still
        // exists; dropping the world first would leave them referring to objects that are gone.
        m_server.eventQueue().clear(); // the events go before their world
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    // The planned world at the difficulty, with the events a new world brings cleared.
    Database::World& start(TestSupport::TestWorld& plan, std::uint32_t difficulty = 1)
    {
        // The time, settings and difficulty go into the plan before createWorld, because that call
        // is what builds the world from the plan.
        plan.time(kNow);
        Database::RowTable sites;
        sites.rows.resize(8);
        plan.world().initializeSettings(sites, {}, 0, 0, 0, false);
        // The difficulty is moved up to its own bits of the settings flags. The call passes
        // nothing else, so a test that wants other settings has to include them in the same word.
        plan.world().setSettingsFlags(difficulty << Database::World::kDifficultyShift);
        // The creator holds the plan by reference, so the plan must still be alive when
        // createWorld calls it. The tests therefore declare their plan before calling start and
        // keep it to the end.
        m_server.simulation().setWorldCreator(
            [&plan](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        m_server.eventQueue().clear();
        return *m_server.simulation().world();
    }
    Database::World& world() { return *m_server.simulation().world(); }
    Database::Town& town(std::size_t i) { return *world().towns().at(i); }
    std::uint32_t nextDraw()
    {
        // Drawing from a copy leaves the server's generator where it was, so the next handler that
        // draws gets this very number. The peek is right only if nothing else draws in between.
        Core::MT19937 copy = m_server.random();
        return copy.nextUInt32();
    }

    // A town with an office of a player, and the office.
    Database::Office& townWithOffice(TestSupport::TestWorld& plan)
    {
        // Call this on an empty plan and before start: the zeros are positions in the plan, so a
        // town or trader added earlier would give the office to the wrong one.
        plan.town({.market = true}).trader({.home = 0, .player = true}).office(0, 0);
        return plan.officeAt(0);
    }

    // The fire of the town, run until it is out; the due steps it went through, at most `limit`.
    std::vector<std::uint32_t> burn(Database::Town& burning, Database::EventTownFire& fire, std::size_t limit = 200)
    {
        // Collects the step returned by each run, including the closing 0. A fire that never ends
        // stops at the limit with a last entry other than 0, so the caller's check fails instead
        // of the test hanging.
        std::vector<std::uint32_t> dues;
        while (dues.size() < limit) {
            // No due time is set between the runs, because each run stores the step it returns in
            // the event and the next one counts from there.
            const std::uint32_t next = runStoredEvent<Database::Town, Database::EventTownFire>(m_server, burning, fire);
            dues.push_back(next);
            if (next == 0) {
                break;
            }
        }
        return dues;
    }
    Database::EventTownFire& fireOf(Database::Town& burning)
    {
        // The town's list mixes kinds of events, so the cast picks out the fire. With several
        // fires the first one wins, which is why a test that starts more than one must remove the
        // old one first.
        for (const auto& event : burning.dataPart->events) {
            if (auto* fire = dynamic_cast<Database::EventTownFire*>(event.get())) {
                return *fire;
            }
        }
        // An exception ends the test at once; a reference has no null value with which to report a
        // missing fire.
        throw std::logic_error("the town has no fire");
    }

    TestSupport::FreshSingletons m_singletons;
};

// ---- The fire ----

TEST_F(EventHandlersTest, AFireWithoutBuildingsToTakeBurnsOneWaveAndGoesOut)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    // Nothing the fire can take: a church of the town and nothing else.
    TestSupport::TestWorld::addBuilding(town(0), nullptr, kChurch, {});
    // Null names no building to start with, which leaves the choice to the handler's outbreak
    // step.
    Server::DbAccess::startTownFire(m_server, town(0), nullptr);
    Database::EventTownFire& fire = fireOf(town(0));
    const std::uint32_t due = kNow + 1;
    // The handler counts from the event's due time and not from the world's clock, so fixing it
    // here makes every following step predictable.
    fire.setDueTime(due);

    // With due at 100001 the runs return 100002, 100003, 100257, 100258 and 0. The third is the
    // end time set at the outbreak, 256 steps or one day after due; the others follow one step
    // apart.
    EXPECT_EQ(burn(town(0), fire), (std::vector<std::uint32_t>{due + 1, due + 2, due + 256, due + 257, 0}))
        << "outbreak, nothing to light, the wave's wait, one wave without effect, the end";
    EXPECT_EQ(fire.fireCounter, 0);
    EXPECT_EQ(town(0).status.flagWord & Database::Town::kStatusFire, 0u);
    EXPECT_TRUE(town(0).dataPart->events.empty()) << "the fire leaves the town's events";
    for (const auto& list : fire.lists) {
        EXPECT_TRUE(list.empty());
    }
}

// The buildings stand on one line, so their x values alone decide who is near whom. The test fills
// the burnt-out list by hand and then lets the fire run to its end.
TEST_F(EventHandlersTest, TheFireSpreadsToNearNeighboursButNeverBackToWhatBurntOut)
{
    TestSupport::TestWorld plan;
    Database::Office& office = townWithOffice(plan);
    start(plan);
    Database::Town& burning = town(0);
    const auto at = [&](Database::Office* owner, std::uint8_t type, float x) -> Database::Building& {
        return TestSupport::TestWorld::addBuilding(burning, owner, type, {x, 0.0f, 0.0f});
    };
    Database::Building& first = at(&office, kGrainFarm, 0.0f);
    // It is as far from the first building as the near one is, 15 to the other side, so distance
    // does not protect it. Only its place in the burnt-out list does.
    Database::Building& burnt = at(&office, kGrainFarm, -15.0f);    // burnt out before this wave
    Database::Building& officeHouse = at(&office, kTraderOffice, 8.0f); // the office itself never burns
    Database::Building& church = at(nullptr, kChurch, 5.0f);         // no office's
    Database::Building& near = at(&office, kGrainFarm, 15.0f);
    // It lies 40 from the first building and still 25 from the near one, so it must stay untouched
    // even when the fire has moved on to the near one.
    Database::Building& far = at(&office, kGrainFarm, 40.0f);       // out of the sparks' reach

    Server::DbAccess::startTownFire(m_server, burning, &first);
    Database::EventTownFire& fire = fireOf(burning);
    // List 3 holds what has burnt out. The entry has to be there before the first run, or this
    // building would count as a fresh neighbour.
    fire.lists[3].emplace_back(&burnt);
    fire.setDueTime(kNow + 1);
    const std::vector<std::uint32_t> dues = burn(burning, fire);

    ASSERT_EQ(dues.back(), 0u) << "the fire goes out";
    // The order matters: the entry made by hand comes first, then the buildings in the order they
    // burnt out. A building that caught twice would appear twice and fail the comparison.
    const std::vector<Database::Building*> expected{&burnt, &first, &near};
    std::vector<Database::Building*> burntOut;
    for (const auto& building : fire.lists[3]) {
        burntOut.push_back(building.get());
    }
    EXPECT_EQ(burntOut, expected) << "each building burns once; the far one, the church and the office never";
    EXPECT_FALSE(Database::contains(fire.lists[3], &far));
    EXPECT_FALSE(Database::contains(fire.lists[3], &officeHouse));
    EXPECT_FALSE(Database::contains(fire.lists[3], &church));
    // List 2 holds the buildings still burning, and each must have left it by the time the fire
    // ends.
    EXPECT_TRUE(fire.lists[2].empty()) << "nothing burns any more";
    EXPECT_EQ(burning.status.flagWord & Database::Town::kStatusFire, 0u);
}

// Repeats the outbreak twelve times and predicts each choice from the server's next random number,
// so both the weights and the order of the candidates are checked.
TEST_F(EventHandlersTest, OreMetalAndPitchWorksWeighThreeInTheFiresFirstChoice)
{
    TestSupport::TestWorld plan;
    Database::Office& office = townWithOffice(plan);
    start(plan);
    Database::Town& burning = town(0);
    // The trader's office and the church are there to be passed over; if either counted as a
    // candidate, the remainder below would point to other buildings.
    TestSupport::TestWorld::addBuilding(burning, &office, kTraderOffice, {0.0f, 0.0f, 0.0f});
    TestSupport::TestWorld::addBuilding(burning, nullptr, kChurch, {30.0f, 0.0f, 0.0f});
    for (const std::uint8_t type : {kOreWorks, kGrainFarm, kMetalWorks, kPitchWorks}) {
        // The type number sets the place: the grain farm lands at 120, the ore works at 210, the
        // metal works at 300 and the pitch works at 510, so no two share a spot.
        TestSupport::TestWorld::addBuilding(burning, &office, type, {60.0f + 30.0f * type, 0.0f, 0.0f});
    }
    // The town's buildings that may catch first, each as often as it weighs: 3 + 1 + 3 + 3.
    std::vector<Database::Building*> weighted;
    // The candidates are taken in the order of the town's own list, since the draw is an index
    // into that order. Sorting them otherwise would keep the weights right and still predict the
    // wrong building.
    for (const auto& building : burning.buildings) {
        if (building->office && building->type != kTraderOffice) {
            const bool heavy = building->type != kGrainFarm;
            weighted.insert(weighted.end(), heavy ? 3 : 1, building.get());
        }
    }
    ASSERT_EQ(weighted.size(), 10u);

    for (int fire = 0; fire < 12; ++fire) {
        Server::DbAccess::startTownFire(m_server, burning, nullptr);
        Database::EventTownFire& record = fireOf(burning);
        record.setDueTime(kNow + 1);
        // The draw is peeked after the fire has started and directly before the run. A draw modulo
        // 10 selects the entry: if the list keeps the order of building, remainders 0 to 2 give
        // the ore works, 3 the grain farm, 4 to 6 the metal works and 7 to 9 the pitch works.
        Database::Building* expected = weighted[nextDraw() % weighted.size()];
        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownFire>(m_server, burning, record)), kNow + 2);
        // The outbreak puts just the chosen building in list 0, and the weight of three must not
        // enter it three times.
        ASSERT_EQ(record.lists[0].size(), 1u);
        EXPECT_EQ(record.lists[0][0].get(), expected);
        EXPECT_EQ(record.endTime, kNow + 1 + 256) << "the first wave comes a day after the outbreak";
        EXPECT_EQ(record.stage, 1u);
        // Put out at once for the next outbreak.
        burning.setOnFire(false);
        // fireOf returns the first fire it finds, so one left behind here would be taken for the
        // new fire in the next round.
        burning.dataPart->events.clear();
    }
}

// Puts a fire into a later stage by setting its fields directly, then checks that the handler goes
// on from those fields alone, without going through the outbreak again.
TEST_F(EventHandlersTest, AFireResumesInTheStageItWasSavedIn)
{
    TestSupport::TestWorld plan;
    Database::Office& office = townWithOffice(plan);
    start(plan);
    Database::Building& burning = TestSupport::TestWorld::addBuilding(town(0), &office, kGrainFarm, {});
    burning.setByteC(2);
    // The setter above may have marked the building as changed. Clearing the marks makes sure that
    // the one checked below comes from the handler.
    burning.clearChangeBits();
    Server::DbAccess::startTownFire(m_server, town(0), nullptr);
    Database::EventTownFire& fire = fireOf(town(0));
    // Anything the start put in list 0 belongs to an outbreak, which a fire already in stage 2 has
    // behind it.
    fire.lists[0].clear();
    // A fire saved in its burning-out stage, one building going out, the wave long past.
    fire.stage = 2;
    fire.fireCounter = 3;
    // The wave's step, 99950, lies before the due time on purpose: the second run has to cope with
    // a wave that should already have come.
    fire.endTime = kNow - 50;
    fire.lists[1].emplace_back(&burning);
    fire.lists[2].emplace_back(&burning);
    fire.setDueTime(kNow);

    // The wait is one to three steps, depending on the draw. A draw of 7 leaves the remainder 1,
    // so the next step would be 100000 + 1 + 1 = 100002.
    const std::uint32_t draw = nextDraw();
    EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownFire>(m_server, town(0), fire)),
              kNow + draw % 3 + 1);
    EXPECT_EQ(burning.byteC(), 0) << "the building no longer burns";
    EXPECT_NE(burning.changeBits() & Database::Building::kByteCChanged, 0u);
    EXPECT_TRUE(fire.lists[2].empty());
    // The draw made the last due time vary, so it is fixed again. The wave's step 99950 is long
    // past at 100010, so the handler returns 100011 and moves the end time there too.
    fire.setDueTime(kNow + 10);
    EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownFire>(m_server, town(0), fire)), kNow + 11)
        << "a wave whose step has passed comes at the next step";
    EXPECT_EQ(fire.stage, 3u);
    EXPECT_EQ(fire.endTime, kNow + 11);
}

// Runs a whole fire in a world with a client attached and compares the two sides afterwards, which
// the tests on the bare server cannot do.
TEST(EventHandlersWorldTest, TheClientsSeeTheBuildingsAFireDamages)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& burning = RuleWorld::town(w, 0);
        Server::DbAccess::startTownFire(server, burning, nullptr);
        Database::EventTownFire* fire = nullptr;
        for (const auto& event : burning.dataPart->events) {
            // Keeps the first fire found and ignores later events, as fireOf does for the
            // fixture's tests.
            fire = fire != nullptr ? fire : dynamic_cast<Database::EventTownFire*>(event.get());
        }
        // A failed ASSERT leaves only this lambda, not the test, so the checks after the run still
        // execute.
        ASSERT_NE(fire, nullptr);
        fire->setDueTime(w.worldTime() + 1);
        // Any value but 0 would do, as it only lets the loop begin. The bound of 500 runs turns an
        // endless fire into a failure of the check below.
        std::uint32_t next = 1;
        for (int run = 0; run < 500 && next != 0; ++run) {
            next = runStoredEvent<Database::Town, Database::EventTownFire>(server, burning, *fire);
        }
        EXPECT_EQ(next, 0u);
    });
    EXPECT_TRUE(world.clientAgrees());
    // Agreement alone would also hold if the fire had damaged nothing, so at least one damage
    // action must have reached the client.
    EXPECT_FALSE(world.harness().client().fieldsOf(Shared::Sv2ClActionType::BuildingDamaged).empty());
}

// ---- Town events ----

TEST_F(EventHandlersTest, AStatusEventSetsOrClearsPlagueAndRatsAndLeaves)
{
    struct Case {
        std::uint32_t before;
        std::uint32_t setBits;
        std::uint32_t clearBits;
        std::uint32_t after;
    };
    // Bits are set first and cleared afterwards. Before 0x2, set 0x4 and clear 0x2 goes from 0x2
    // to 0x6 and then to 0x4.
    const Case cases[] = {
        {0x0, 0x2, 0x0, 0x2}, {0x0, 0x4, 0x0, 0x4}, {0x6, 0x0, 0x2, 0x4},
        {0x6, 0x0, 0x6, 0x0}, {0x2, 0x4, 0x2, 0x4}, {0x0, 0x6, 0x6, 0x0}, // clearing wins
        {0x4, 0x1, 0x0, 0x4},                                              // other bits do nothing
    };
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    for (const Case& c : cases) {
        // The same town serves all the cases, so both flags are written each time, also when they
        // are off; otherwise the result of the last case would leak into this one.
        town(0).setStatusFlag2((c.before & 0x2) != 0);
        town(0).setStatusFlag4((c.before & 0x4) != 0);
        auto status = Core::makeRef<Database::EventTownStatus>();
        status->setBits = c.setBits;
        status->clearBits = c.clearBits;
        // The event is stored in the town because the handler is expected to take it out again.
        // The local reference keeps it alive after that.
        town(0).dataPart->events.emplace_back(status.get());

        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownStatus>(m_server, town(0), *status)), 0u);
        EXPECT_EQ(town(0).status.flagWord & 0x6, c.after) << c.before << " set " << c.setBits << " clear " << c.clearBits;
        EXPECT_TRUE(town(0).dataPart->events.empty());
    }
}

// The town's stored event of the kind, made as the game makes one: on both sides, with its id.
Database::Event* createTownEvent(RuleWorld& world, std::size_t town, std::uint8_t kind)
{
    // The pointer is returned without ownership and is good only while the event still exists. The
    // caller casts it to the class that belongs to the kind it passed.
    Database::Event* made = nullptr;
    world.run([&](Server::ServerData& server, Database::World& w) {
        // The due time lies 100000 steps ahead so that the event does not come due by itself in
        // the meantime; the tests run it by hand.
        auto* create = new Server::ServerActionEventTownCreate(server, &RuleWorld::town(w, town), kind,
                                                               w.worldTime() + 100000);
        // The event is read from the action before the action goes to the queue, after which this
        // function no longer touches the action.
        made = create->event();
        Server::queueAction(server, create);
    });
    EXPECT_TRUE(world.clientAgrees());
    return made;
}

// Runs a petition in a town of rank 2 and in an unranked one, and follows the effects into the
// ranks, the chronicle, the messages and the client's actions.
TEST(EventHandlersWorldTest, APetitionMakesAMemberOfAnUnrankedTownAndRaisesAMember)
{
    RuleWorld world([](TestSupport::TestWorld& plan) {
        // Rank 2 is one below the final rank, so a single petition is enough to reach 3. Town 2
        // keeps the rank the rule world gives it, which the petition below turns into 1.
        plan.townAt(1).setRankValue(2);
        auto sovereign = Core::makeRef<Database::Sovereign>();
        // The sovereign is set up for the region of town 2, the town that becomes a member, so
        // that its rise has a sovereign to bring in.
        sovereign->initialize(0, &plan.world(), plan.townAt(2).region);
        plan.world().sovereigns().push_back(sovereign);
    });
    // The casts are unchecked and rely on kind 5 creating a petition; a different number would
    // need a different class.
    auto* member = static_cast<Database::EventTownPetition*>(createTownEvent(world, 1, 5));
    auto* unranked = static_cast<Database::EventTownPetition*>(createTownEvent(world, 2, 5));
    Heard<Database::Town> heard;
    // The lines the world's run ahead wrote are not the petitions'.
    const std::size_t linesBefore =
        world.look([](Server::ServerData&, Database::World& w) { return w.chronicle().entries.size(); });
    world.run([&](Server::ServerData& server, Database::World& w) {
        auto connection = server.messages().connect(Server::serverMessageId(Server::MessageCode::TownRankRaised),
                                                    &heard, &Heard<Database::Town>::on);
        // The unranked town goes first, and the chronicle check depends on it: line kind 7 is
        // written for the new member and kind 8 for the final rank. Swapping the two runs would
        // swap the kinds.
        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownPetition>(server, RuleWorld::town(w, 2),
                                                                                *unranked)),
                  0u);
        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownPetition>(server, RuleWorld::town(w, 1),
                                                                                *member)),
                  0u);
        // Messages wait in the server's queue until they are dispatched, so this must happen while
        // the connection still stands. Afterwards the listener is cut off, and later passes cannot
        // add to its count.
        server.messages().dispatchAll();
        connection.reset();
        EXPECT_EQ(RuleWorld::town(w, 2).rankValue(), 1u) << "an unranked town becomes a member, no more";
        EXPECT_EQ(RuleWorld::town(w, 1).rankValue(), 3u) << "a member reaches the final rank";
        std::vector<std::uint8_t> kinds;
        const auto& entries = w.chronicle().entries;
        // Starts behind the lines counted before the petitions, so that only the new ones are
        // compared.
        for (std::size_t i = linesBefore; i < entries.size(); ++i) {
            kinds.push_back(entries[i].kind);
        }
        EXPECT_EQ(kinds, (std::vector<std::uint8_t>{7, 8}));
        EXPECT_EQ(unranked->dueTime(), 0u);
    });
    EXPECT_TRUE(world.clientAgrees());
    const auto& client = world.harness().client();
    EXPECT_EQ(client.fieldsOf(Shared::Sv2ClActionType::EventTownDestroy).size(), 2u);
    EXPECT_EQ(client.fieldsOf(Shared::Sv2ClActionType::TownSovereignAdd).size(), 1u) << "the region's sovereign";
    EXPECT_EQ(heard.records.size(), 2u) << "both towns rose";
    world.run([](Server::ServerData&, Database::World& w) {
        EXPECT_TRUE(RuleWorld::town(w, 1).dataPart->events.empty());
        EXPECT_TRUE(RuleWorld::town(w, 2).dataPart->events.empty());
    });
}

TEST(EventHandlersWorldTest, PoorReliefEndsAMonthAfterItStarts)
{
    RuleWorld world;
    auto* relief = static_cast<Database::EventTownPoorRelief*>(createTownEvent(world, 1, 6));
    world.run([&](Server::ServerData& server, Database::World& w) {
        // A fixed start keeps the sum easy to follow: a month is 30 days of 256 steps, or 7680, so
        // relief that starts at 5000 ends at 12680.
        relief->setDueTime(5000);
        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownPoorRelief>(server, RuleWorld::town(w, 1), *relief)),
                  5000u + 7680u);
        EXPECT_EQ(relief->running, 1);
        EXPECT_EQ(relief->dueTime(), 5000u + 7680u);
    });
    EXPECT_TRUE(world.harness().client().fieldsOf(Shared::Sv2ClActionType::EventTownDestroy).empty())
        << "the first run only starts it";
    // The due time is not set again: the first run stored 12680 in the event, and this run takes
    // place at that step. The running mark left by the first run makes this one the end.
    world.run([&](Server::ServerData& server, Database::World& w) {
        EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownPoorRelief>(server, RuleWorld::town(w, 1), *relief)),
                  0u);
    });
    EXPECT_TRUE(world.clientAgrees());
    EXPECT_EQ(world.harness().client().fieldsOf(Shared::Sv2ClActionType::EventTownDestroy).size(), 1u);
}

// ---- Traders ----

TEST(EventHandlersWorldTest, APlayersDayMovesReputationsAndStandingTowardNeutral)
{
    RuleWorld world;
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Trader& player = RuleWorld::trader(w, Role::Player);
        // Each value goes to a town of its own. 5 is above 3 and moves by 3 to 2, 3 is on the
        // border and stays, and -4 moves by 3 to -1.
        const std::array<std::int32_t, 3> before{5, 3, -4};
        for (std::size_t t = 0; t < before.size(); ++t) {
            player.setReputation(&RuleWorld::town(w, t), before[t]);
        }
        // changeStanding takes a difference, so subtracting the present standing brings it to 0.5
        // whatever it was. The day then takes 0.001 off.
        player.changeStanding(0.5f - player.standing());

        EXPECT_EQ((runLogicEvent<Database::Trader, Server::kTraderDaily>(server, player, 4096)), 4096u + 256u);
        const std::array<std::int32_t, 3> after{2, 3, -1};
        for (std::size_t t = 0; t < after.size(); ++t) {
            EXPECT_EQ(player.findReputationEntry(&RuleWorld::town(w, t))->value, after[t]) << "town " << t;
        }
        EXPECT_FLOAT_EQ(player.standing(), 0.499f);
    });
    EXPECT_TRUE(world.clientAgrees());
}

// Covers both sides of the border and large values, for a player and for a computer merchant. It
// uses the start-up event, which settles a player's values as the day does but returns 0 because
// it runs once.
TEST_F(EventHandlersTest, ReputationsOfThreeOrLessEitherWayDoNotDrift)
{
    struct Case {
        std::int32_t before;
        std::int32_t after;
    };
    // The step is 3 at any size, so 1000 becomes 997 and not some share of it. As only values
    // beyond 3 move, 4 stops at 1 and no value crosses zero.
    const Case cases[] = {{3, 3}, {-3, -3}, {0, 0}, {4, 1}, {-4, -1}, {1000, 997}, {-1000, -997}};
    TestSupport::TestWorld plan;
    for (std::size_t t = 0; t < std::size(cases); ++t) {
        plan.town({.market = true});
    }
    plan.trader({.home = 0, .player = true}).trader({.kind = Database::Trader::kComputerMerchant, .home = 0});
    start(plan);
    Database::Trader& player = *world().traders().at(0);
    Database::Trader& merchant = *world().traders().at(1);
    // Both traders get the same values in the same towns, so any difference afterwards comes from
    // the kind of trader.
    for (std::size_t t = 0; t < std::size(cases); ++t) {
        player.setReputation(&town(t), cases[t].before);
        merchant.setReputation(&town(t), cases[t].before);
    }
    // The standing is exactly as large as one day's step, the border at which it no longer moves.
    player.changeStanding(0.001f - player.standing());

    EXPECT_EQ((runLogicEvent<Database::Trader, Server::kTraderStartUp>(m_server, player, kNow)), 0u);
    EXPECT_EQ((runLogicEvent<Database::Trader, Server::kTraderStartUp>(m_server, merchant, kNow)), 0u);
    for (std::size_t t = 0; t < std::size(cases); ++t) {
        EXPECT_EQ(player.findReputationEntry(&town(t))->value, cases[t].after) << cases[t].before;
        EXPECT_EQ(merchant.findReputationEntry(&town(t))->value, cases[t].before) << "only a player's settle";
    }
    EXPECT_FLOAT_EQ(player.standing(), 0.001f) << "a standing of 0.001 stays";
}

// ---- Ships, flotsam, missions ----

TEST_F(EventHandlersTest, AShipUnderConstructionGrowsUntilItsCompletionStep)
{
    struct Case {
        std::uint32_t due;
        std::uint32_t completion;
        std::uint32_t hitPoints;
        std::uint32_t maximum;
        std::uint32_t grown;
        std::uint32_t next;
    };
    // The damage left after a look is damage * left / (left + 32), rounded down, with left the
    // steps until completion. In the second case 5000 * 10 / 42 gives 1190, so the ship has 10000
    // - 1190 = 8810. The next look is 32 steps on, but no later than completion: 1090 + 32 = 1122
    // is cut to 1100.
    const Case cases[] = {
        {1000, 1100, 0, 10000, 2425, 1032},   // 10000 - 10000 * 100 / 132
        {1090, 1100, 5000, 10000, 8810, 1100}, // the last look is at the completion step itself
        {1100, 1100, 8810, 10000, 10000, 0},   // finished
        {1200, 1100, 10, 10000, 10000, 0},     // finished late
        // The damage times the time left exceeds 32 bits: 4000000000 - 8e18 / 2000000032.
        {0, 2000000000, 0, 4000000000u, 64, 32},
    };
    TestSupport::TestWorld plan;
    plan.town({.market = true}).trader({.home = 0, .player = true});
    start(plan);
    for (const Case& c : cases) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setMaximumHitPoints(c.maximum);
        ship->setHitPoints(c.hitPoints);
        // Value Q holds the completion step while the ship is being built, and the handler sets it
        // to 0 once the ship is finished.
        ship->setValueQ(c.completion);
        // The setters above may leave change marks, so they are cleared; a mark on value Q
        // afterwards shows that the handler wrote it.
        ship->clearChangeBits();

        EXPECT_EQ((runLogicEvent<Database::Ship, Server::kShipConstruction>(m_server, *ship, c.due)), c.next) << c.due;
        EXPECT_EQ(ship->hitPoints(), c.grown) << c.due;
        EXPECT_EQ(ship->valueQ(), c.next == 0 ? 0u : c.completion);
        EXPECT_EQ((ship->changeBits() & Database::Ship::kChangeValueQ) != 0, c.next == 0);
    }
}

// A player's ship and another trader's ship are finished in the same way, so only the kind of
// owner can explain who is told.
TEST_F(EventHandlersTest, APlayerHearsWhenItsShipIsFinished)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true}).trader({.home = 0, .player = true}).trader({.kind = 1, .home = 0});
    start(plan);
    Heard<Database::Ship> heard;
    const auto connection = m_server.messages().connect(Core::MessageId(9, 18), &heard, &Heard<Database::Ship>::on);
    std::vector<Core::RefPtr<Database::Ship>> ships;
    for (const auto& trader : world().traders()) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setOwner(trader.get());
        ship->setMaximumHitPoints(500);
        // Completion falls on the very step of the run, so one call finishes the ship.
        ship->setValueQ(kNow);
        EXPECT_EQ((runLogicEvent<Database::Ship, Server::kShipConstruction>(m_server, *ship, kNow)), 0u);
        // The ships are kept beyond the loop because the messages are delivered only later and
        // carry pointers to them.
        ships.push_back(ship);
    }
    m_server.messages().dispatchAll();
    EXPECT_EQ(heard.records, (std::vector<Database::Ship*>{ships[0].get()})) << "the player's ship alone";
}

// Takes flotsam through its states: before its timer, at its timer, and after it has been removed.
// The pending count of the send queue shows which runs asked for a removal.
TEST_F(EventHandlersTest, FlotsamWaitsForItsTimerAndThenGoes)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    auto flotsam = Core::makeRef<Database::Flotsam>();
    flotsam->initialize(5, kNow + 300, &world());
    // Only this one gets an id. The other has none, to show that the removal does not depend on
    // it.
    flotsam->setId(77);
    auto unnamed = Core::makeRef<Database::Flotsam>();
    unnamed->initialize(5, kNow, &world());

    EXPECT_EQ((runLogicEvent<Database::Flotsam, Server::kFlotsamExpiry>(m_server, *flotsam, kNow)), kNow + 300)
        << "early: due again at the timer";
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 0u);
    EXPECT_EQ((runLogicEvent<Database::Flotsam, Server::kFlotsamExpiry>(m_server, *flotsam, kNow + 300)), 0u);
    EXPECT_EQ((runLogicEvent<Database::Flotsam, Server::kFlotsamExpiry>(m_server, *unnamed, kNow)), 0u);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 2u) << "both removals: flotsam no client knows of goes as well";
    // The handler merely queues the removals, so the world keeps its flotsam up to this point.
    // Applying the actions takes it out and clears its link to the world.
    m_server.sendQueue().applyAndDiscard();
    EXPECT_TRUE(world().flotsam().empty());
    EXPECT_EQ(unnamed->world(), nullptr);

    // The local reference still holds the flotsam although its world is null now, as happens when
    // an event outlives its object. The handler must end without queuing a second removal.
    EXPECT_EQ((runLogicEvent<Database::Flotsam, Server::kFlotsamExpiry>(m_server, *unnamed, kNow + 1)), 0u);
    EXPECT_EQ(m_server.sendQueue().pendingCount(), 0u) << "flotsam gone already is left alone";
}

// Compares a timer of a running mission with one of a mission that is no longer in the world's
// list. Both end after one run, but only the first has anyone to tell.
TEST_F(EventHandlersTest, AMissionTimerTellsItsLogicOnceAndLeaves)
{
    TestSupport::TestWorld plan;
    plan.town({.market = true});
    start(plan);
    m_server.missions().setServer(&m_server);
    auto& missions = world().missionBlock().missions;
    missions.push_back(Core::makeRef<Database::Mission>());
    missions.push_back(Core::makeRef<Database::Mission>());
    // This mission is deliberately not added to the list, which is what makes it a finished one
    // here.
    auto finished = Core::makeRef<Database::Mission>();
    const auto timer = [&](Database::Mission* mission, std::uint32_t value) {
        auto made = Core::makeRef<Database::EventMissionTimer>();
        made->mission = mission;
        made->timerValue = value;
        // The event has to stand in the mission block, because that is where the handler is
        // expected to remove it.
        world().missionBlock().events.emplace_back(made.get());
        return made;
    };
    const auto second = timer(missions[1].get(), 4711);
    const auto stale = timer(finished.get(), 5);
    Heard<Database::Mission> heard;
    // The second running mission's logic listens under its own number: 65536 + 1033.
    const auto connection = m_server.messages().connect(65536u + 1033u, &heard, &Heard<Database::Mission>::on);
    Heard<Database::Mission> others;
    // Listens in place of the first mission, so a message sent to the wrong mission would show up
    // here, for instance if the finished one were taken for position 0.
    const auto first = m_server.messages().connect(1033u, &others, &Heard<Database::Mission>::on);

    EXPECT_EQ((runStoredEvent<Database::Mission, Database::EventMissionTimer>(m_server, *missions[1], *second)), 0u);
    EXPECT_EQ((runStoredEvent<Database::Mission, Database::EventMissionTimer>(m_server, *finished, *stale)), 0u);
    m_server.messages().dispatchAll();

    EXPECT_EQ(heard.records, (std::vector<Database::Mission*>{missions[1].get()}));
    EXPECT_EQ(heard.values, (std::vector<std::int32_t>{4711}));
    EXPECT_TRUE(others.records.empty()) << "a finished mission has no logic to tell";
    EXPECT_TRUE(world().missionBlock().events.empty()) << "both timers are one-shot";

    // An idle event belongs to the world and not to a single mission, so it runs on the world,
    // though it is stored in the same list as the timers.
    auto idle = Core::makeRef<Database::EventMissionIdle>();
    world().missionBlock().events.emplace_back(idle.get());
    EXPECT_EQ((runStoredEvent<Database::World, Database::EventMissionIdle>(m_server, world(), *idle)), 0u);
    EXPECT_TRUE(world().missionBlock().events.empty());
}

// ---- The world ----

TEST_F(EventHandlersTest, TheDaysStatisticsGiveEveryTownItsPeopleMoodAndPrices)
{
    // Each good gets its own standard price, from 20 up to 146, so a price written in another
    // good's place would be likely to show.
    for (std::uint32_t good = 0; good < 19; ++good) {
        m_rules->goodsPrices.standardPrices[good] = static_cast<std::int16_t>(20 + 7 * good);
    }
    m_rules->goodsPrices.standardPrices[19] = 0; // no standard price, no percentage
    TestSupport::TestWorld plan;
    // The indices 4 and 6 differ from the positions 0 and 1, so the check can tell whether an
    // entry carries the town's index or its place in the list.
    plan.town({.index = 4, .market = true}).town({.index = 6, .market = true});
    start(plan);
    for (std::size_t t = 0; t < 2; ++t) {
        // People, mood and stock all differ between the two towns, so entries in the wrong order
        // would fail.
        town(t).market()->setCountValue(1500 + 100 * static_cast<std::uint32_t>(t));
        town(t).setPercentValue(30 + 20 * static_cast<std::uint32_t>(t));
        for (std::uint32_t good = 0; good < 20; ++good) {
            town(t).market()->setGoods(good, 10 * good + 300 * static_cast<std::uint32_t>(t), 5.0f);
        }
    }
    m_server.translation().getId(world());

    EXPECT_EQ((runLogicEvent<Database::World, Server::kWorldStatistics>(m_server, world(), 4351)), 4351u + 256u);
    const std::vector<std::uint8_t> stream = flush();

    // The stream ends in the two towns' entries: index byte, people (32 bits), mood, 20 prices.
    constexpr std::size_t kEntry = 46;
    ASSERT_GE(stream.size(), 4 + 2 * kEntry);
    // An entry takes 1 + 4 + 1 + 20 * 2 = 46 bytes. Counting back from the end avoids depending on
    // what precedes the entries; the four bytes of the count stand right before them.
    const std::size_t count = stream.size() - 2 * kEntry - 4;
    EXPECT_EQ(stream[count], 2) << "two entries";
    for (std::size_t t = 0; t < 2; ++t) {
        // The first town's entry starts 92 bytes before the end and the second's 46.
        const std::uint8_t* entry = stream.data() + stream.size() - (2 - t) * kEntry;
        const auto word = [&](std::size_t at, std::size_t bytes) {
            std::uint32_t value = 0;
            // The lowest byte comes first in the stream, so reading starts at the last one. The
            // bytes 220 and 5 give 5 * 256 + 220 = 1500. The test of b before its decrement lets
            // the unsigned counter end at 0.
            for (std::size_t b = bytes; b-- > 0;) {
                value = value * 256 + entry[at + b];
            }
            return value;
        };
        const Database::TradeContainer& market = *town(t).market();
        EXPECT_EQ(entry[0], town(t).index);
        EXPECT_EQ(word(1, 4), market.countValue());
        EXPECT_EQ(entry[5], town(t).actAlq());
        for (std::uint32_t good = 0; good < 20; ++good) {
            const std::int32_t standard = m_rules->goodsPrices.standardPrices[good];
            std::uint32_t expected = 0;
            // Without a standard price the division below would be by zero, so the expected value
            // stays 0.
            if (standard != 0) {
                const float factor = Shared::DbAccess::priceFactor(world(), good, market, market.amount(good));
                // The small addition keeps a factor that falls just short of a whole price from
                // being cut down to the next lower one. It must match the handler's own rounding,
                // or single goods would be off.
                const auto price = static_cast<std::int32_t>((factor + 0x1p-23f) * static_cast<float>(standard));
                // Both divisions cut off: a price of 30 against a standard of 27 gives 3000 / 27 =
                // 111 percent. The result is narrowed to 16 bits because the stream has two bytes
                // for each price.
                expected = static_cast<std::uint16_t>(100 * price / standard);
            }
            EXPECT_EQ(word(6 + 2 * good, 2), expected) << "town " << t << " good " << good;
        }
    }
}

// Goes through the remaining kinds on one world, one after the other. The returned step is the
// main check, with a side effect or two where a kind has one that shows.
TEST_F(EventHandlersTest, EveryKindKeepsItsSchedule)
{
    TestSupport::TestWorld plan;
    Database::Office& office = townWithOffice(plan);
    start(plan);
    Database::World& w = world();
    Database::Town& place = town(0);
    // This is 200 days of 256 steps, so the runs fall on the start of a day.
    constexpr std::uint32_t due = 51200;

    // A day moves each offset 0.003 toward 0: 0.005 becomes 0.002, and -0.002 stops at 0 instead
    // of passing it.
    place.setReal(0, 0.005f);
    place.setReal(1, -0.002f);
    EXPECT_EQ((runLogicEvent<Database::Town, Server::kTownDaily>(m_server, place, due)), due + 256);
    EXPECT_FLOAT_EQ(place.reals()[0], 0.002f);
    EXPECT_EQ(place.reals()[1], 0.0f) << "an offset within 0.003 of 0 becomes 0";

    // Read before the run, since the handler flips the lowest bit and the check needs the old
    // value.
    const std::uint8_t toggle = w.flagF();
    EXPECT_EQ((runLogicEvent<Database::World, Server::kWorldShipDemand>(m_server, w, due)), due + 7680);
    EXPECT_EQ(w.valueE(), due + 7680);
    EXPECT_EQ(w.flagF(), toggle ^ 1u);
    const std::uint32_t founding = runLogicEvent<Database::World, Server::kWorldBusinessFounding>(m_server, w, due);
    // Only the direction is checked here, because the wait is not a fixed period; the world's
    // stored step has to match what was returned.
    EXPECT_GT(founding, due);
    EXPECT_EQ(w.valueG(), founding) << "the world keeps the next founding's step";

    struct Periodic {
        std::uint32_t (*run)(Server::ServerData&, Database::World&, std::uint32_t);
        std::uint32_t period;
    };
    // In days of 256 steps these periods are one, seven, one, two and one. A new kind with a fixed
    // period needs only its own row.
    const Periodic periodic[] = {
        {&runLogicEvent<Database::World, Server::kWorldSovereigns>, 256},
        {&runLogicEvent<Database::World, Server::kWorldGoodsDecay>, 1792},
        {&runLogicEvent<Database::World, Server::kWorldDailyTasks>, 256},
        {&runLogicEvent<Database::World, Server::kWorldEldermanTrigger>, 512},
        {&runLogicEvent<Database::World, Server::kWorldTownTraderRanks>, 256},
    };
    for (const Periodic& p : periodic) {
        EXPECT_EQ(p.run(m_server, w, due), due + p.period) << p.period;
    }
    EXPECT_EQ((runLogicEvent<Database::Office, Server::kOfficeReview>(m_server, office, due)), 0u) << "once";

    auto election = Core::makeRef<Database::EventTownElection>();
    election->setDueTime(due);
    place.clearChangeBits();
    // The runs above may have queued actions of their own, so the election is measured against the
    // count at this point.
    const std::size_t queued = m_server.sendQueue().pendingCount();
    // The next election is a year on: 365 * 256 = 93440 steps, which makes 144640 here.
    EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownElection>(m_server, place, *election)), due + 93440);
    EXPECT_NE(place.changeBits() & Database::Town::kTownEventsChanged, 0u) << "the clients see the next election";
    EXPECT_EQ(m_server.sendQueue().pendingCount(), queued + 1) << "the chronicle's yearly check";

    auto import = Core::makeRef<Database::EventWorldImport>();
    import->setDueTime(due);
    EXPECT_EQ((runStoredEvent<Database::World, Database::EventWorldImport>(m_server, w, *import)), due + 256);
    EXPECT_EQ(import->dueTime(), due + 256);

    auto keeper = Core::makeRef<Database::EventTownStoreKeeper>();
    keeper->setDueTime(due);
    // The planned town has no store keeper, so the handler returns 0 instead of a next step.
    EXPECT_EQ((runStoredEvent<Database::Town, Database::EventTownStoreKeeper>(m_server, place, *keeper)), 0u)
        << "without a store keeper the event ends";

    auto respawn = Core::makeRef<Database::EventWorldPirateClanRespawn>();
    // The event is put in the world's list first; otherwise the check that it has left would pass
    // without the handler doing anything.
    w.worldEvents().emplace_back(respawn.get());
    EXPECT_EQ((runStoredEvent<Database::World, Database::EventWorldPirateClanRespawn>(m_server, w, *respawn)), 0u);
    EXPECT_FALSE(Database::contains(w.worldEvents(), respawn.get())) << "once";
}

} // namespace
