// Building the events of a created or loaded world: the world's, towns', traders', hideouts' and
// flotsam's events with their first due steps, the stored events by owner and kind (an unknown
// kind ends the process), and the flags the road-planning and trek events keep in their records.
#include "server/Game/RuntimeEvents.h"

#include "server/ServerFixture.h"
#include "core/RefPtr.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventMissionTimer.h"
#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownPetition.h"
#include "database/Events/EventTownPoorRelief.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldDiscovery.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldElection.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldTrekAttack.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Flotsam.h"
#include "platform/os/Fatal.h"
#include "server/Engine/ServerData.h"
#include "server/World/AiEvents.h"
#include "server/World/EventRules.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

using Server::Event;
using Server::EventTownRoads;
using Server::EventTrekAi;

// A day is 256 steps, so an event for the next day is due 256 after the same place in this one.
constexpr std::uint32_t kDay = 256;
// D(t) is the first step of the day that holds t. The worlds start at day 40, step 10240, so due
// steps before t do not run below zero.
constexpr std::uint32_t kDayStart = 40 * kDay; // D(t) of the worlds below

using KindDue = std::pair<std::uint32_t, std::uint32_t>;
using TownBattleEvent = Server::LogicEvent<Database::Town, 24>;
using ShipEvent = Server::LogicEvent<Database::Ship, 31>;
using TraderDailyEvent = Server::LogicEvent<Database::Trader, 41>;
using PetitionEvent = Server::DbEvent<Database::Town, Database::EventTownPetition>;
using MenaceEvent = Server::DbEvent<Database::Town, Database::EventTownMenace>;
using RaidEvent = Server::DbEvent<Database::Hideout, Database::EventHideoutRaid>;
using ExpeditionEvent = Server::DbEvent<Database::World, Database::EventWorldExpedition>;
using TrekAttackEvent = Server::DbEvent<Database::World, Database::EventWorldTrekAttack>;

// Each test builds a world into m_world, lets create() fill the server's queue and reads the queue
// back through events() or eventsOf(). The queue outlasts a single world, so a test that builds
// several worlds and calls create() for each clears the queue before it replaces the world.
class RuntimeEventsTest : public ServerTest::ServerFixture {
protected:

    void create(Database::World& world) { Server::createRuntimeEvents(m_server, world); }

    // The kind and due step of every queued event of the kinds, sorted.
    std::vector<KindDue> events(const std::set<std::uint32_t>& kinds)
    {
        // Two events of the same kind and step give two equal entries, so comparing with a full
        // list also catches an event queued twice.
        std::vector<KindDue> found;
        m_server.eventQueue().forEach([&](const Event& event) {
            if (kinds.contains(event.kind())) {
                found.emplace_back(event.kind(), event.dueStep());
            }
        });
        // Pairs sort by kind first and due step second. Expected lists must be in that order,
        // whatever order the queue visits its events in.
        std::sort(found.begin(), found.end());
        return found;
    }

    // The queued events of the class.
    template <class T>
    std::vector<const T*> eventsOf()
    {
        // The pointers belong to the queue and hold only until it is cleared. They come in the
        // queue's own order, so tests that find several do not rely on their positions.
        std::vector<const T*> found;
        m_server.eventQueue().forEach([&](const Event& event) {
            if (const auto* typed = dynamic_cast<const T*>(&event)) {
                found.push_back(typed);
            }
        });
        return found;
    }

    // Destroying an event can write to its record, as the road planning event does when it takes
    // its flag back from the town.
    void TearDown() override { m_server.eventQueue().clear(); } // the events go before their world

    Database::WorldOwner m_world;
};

std::set<std::uint32_t> kindsFrom(std::uint32_t first, std::uint32_t last)
{
    // Both ends are included: kindsFrom(1, 22) holds 22 kinds. A first above last gives an empty
    // set.
    std::set<std::uint32_t> kinds;
    for (std::uint32_t kind = first; kind <= last; ++kind) {
        kinds.insert(kind);
    }
    return kinds;
}

// The kinds a world gets for itself, with no town, trader or stored event in it. The numbers have
// a gap because kinds 39 to 41 belong to flotsam, hideouts and player traders.
const std::set<std::uint32_t> kWorldLogicKinds = {32, 33, 34, 35, 36, 37, 38, 43};

TEST_F(RuntimeEventsTest, TheWorldsOwnEventsFollowTheDayAndTheStoredSteps)
{
    // Being 100 steps into the day separates due steps counted from the start of the day from
    // those counted from t.
    const std::uint32_t t = kDayStart + 100;
    m_world = TestSupport::TestWorld().time(t).build();
    // The steps of kinds 32 and 33 are taken as stored. The two distances differ so that a swap of
    // the values would show.
    m_world->setValueE(t + 3000);
    m_world->setValueG(t + 777);
    create(*m_world);
    // Kinds 37 and 38 are due at steps 0 and 1 of the current day, which is before t, so a first
    // due step may already have passed. Kind 36 comes on the last step of the day, and kind 43 a
    // whole day after t, at 356 from the day's start.
    EXPECT_EQ(events(kWorldLogicKinds), (std::vector<KindDue>{{32, t + 3000},
                                                              {33, t + 777},
                                                              {34, kDayStart + 256},
                                                              {35, kDayStart + 256},
                                                              {36, kDayStart + 255},
                                                              {37, kDayStart},
                                                              {38, kDayStart + 1},
                                                              {43, t + 256}}));
    EXPECT_EQ(m_server.eventQueue().size(), 8u) << "a world without towns, traders or stored events";
}

// The due step counts from the start of the current day and can exceed 256 when the event falls on
// a later day.
struct DailyCase {
    std::uint8_t index;
    std::uint32_t intoDay; // t - D(t)
    std::uint32_t due;     // the daily event's due step - D(t)
};

// The offset is 8 x index + 4. The event comes at that offset unless the time of day has reached
// the offset's own place in a day, in which case 256 is added. Index 40 gives 324, which is 68
// into a day: at 67 the event is due at 324, at 68 it is due at 580.
TEST_F(RuntimeEventsTest, TheDailyTownEventIsSpreadOverTheDayByTownIndex)
{
    const DailyCase cases[] = {
        {0, 0, 4},         // before its offset: the same day
        {0, 3, 4},
        {0, 4, 4 + 256},   // at its offset: the next day
        {1, 200, 12 + 256},
        {31, 251, 252},    // the last town of a day
        {31, 252, 508},
        {32, 0, 260},      // from index 32 on the offset passes a day
        {32, 4, 260 + 256},
        {40, 67, 324},     // offset 324 is 68 into its day
        {40, 68, 324 + 256},
        {255, 10, 2044},
        {255, 255, 2044 + 256},
    };
    for (const DailyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "town " << int{c.index} << " at " << c.intoDay << " into the day");
        // The old events must go before the assignment to m_world below releases the world they
        // run over.
        m_server.eventQueue().clear();
        m_world = TestSupport::TestWorld().time(kDayStart + c.intoDay).town({.index = c.index}).build();
        create(*m_world);
        EXPECT_EQ(events({23}), (std::vector<KindDue>{{23, kDayStart + c.due}}));
    }
}

TEST_F(RuntimeEventsTest, TownsGetBattleAndRoadEventsOnlyWhenTheirRecordsAskForThem)
{
    const std::uint32_t t = kDayStart + 10;
    TestSupport::TestWorld builder;
    // Town 0 has neither a battle nor the flag, so any kind 24 or 25 event for it would make the
    // lists below too long.
    builder.time(t).town({.index = 0}).town({.index = 1}).town({.index = 2});
    builder.townAt(1).setTownBattle(Core::makeRef<Database::TownBattle>().get());
    // The extra bit 0x10 shows that only kTownFlag is looked at. The first planning is due 8 x 2 +
    // 4 + 65 = 85 into the day, which differs from the 129 that planningStep gives for index 2
    // (its bits reversed are 64, plus 65).
    builder.townAt(2).setStickyFlags(EventTownRoads::kTownFlag | 0x10);
    m_world = builder.build();
    create(*m_world);

    EXPECT_EQ(events({24}), (std::vector<KindDue>{{24, t + 1}}));
    ASSERT_EQ(eventsOf<TownBattleEvent>().size(), 1u);
    // Comparing the record shows that the event runs over the town with the battle and not just
    // that one such event exists.
    EXPECT_EQ(eventsOf<TownBattleEvent>()[0]->record(), m_world->towns()[1].get());
    // The road planning follows the town's daily update (8 x 2 + 4 into the day) by 65 steps.
    EXPECT_EQ(events({25}), (std::vector<KindDue>{{25, kDayStart + 20 + 65}}));
    ASSERT_EQ(eventsOf<EventTownRoads>().size(), 1u);
    EXPECT_EQ(eventsOf<EventTownRoads>()[0]->town(), m_world->towns()[2].get());
    // The battle is taken out while the queued event still names the town; the event itself goes
    // in TearDown.
    m_world->towns()[1]->setTownBattle(nullptr);
}

TEST_F(RuntimeEventsTest, ShipsUnderConstructionGetAnEventAndOverdueOnesStop)
{
    const std::uint32_t t = kDayStart + 50;
    m_world = TestSupport::TestWorld().time(t).town().build();
    Database::Town& town = *m_world->towns()[0];
    std::vector<Core::RefPtr<Database::Ship>> ships;
    // Eighteen ships are two more than the 16 steps the events are spread over, so the last two
    // share steps with the first two.
    for (std::uint32_t i = 0; i < 18; ++i) {
        auto ship = Core::makeRef<Database::Ship>();
        // Ship 2 is due exactly at t, which already counts as passed. Ship 3 has 0, meaning no
        // construction, and ship 4 has the earliest step that is still ahead. The others are well
        // in the future.
        ship->setValueQ(i == 2 ? t : i == 3 ? 0 : i == 4 ? t + 1 : t + 900);
        // With the bits cleared here, a bit found after create() was set by create().
        ship->clearChangeBits();
        ship->setLayUpLocation(&town);
        town.dataPart->laidUpShips.push_back(ship);
        ships.push_back(ship);
    }
    create(*m_world);

    std::vector<KindDue> expected;
    // The spread goes by the place in the town's list, and skipped ships still take up their
    // place: ship 4 gets t + 5, not t + 3. Ship 16 wraps to t + 1, the step of ship 0, which is
    // why the list is sorted afterwards.
    for (std::uint32_t i = 0; i < 18; ++i) {
        if (i != 2 && i != 3) {
            expected.emplace_back(31, t + 1 + i % 16);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(events({31}), expected);
    for (const auto* event : eventsOf<ShipEvent>()) {
        EXPECT_NE(event->record(), ships[2].get());
        EXPECT_NE(event->record(), ships[3].get());
    }
    EXPECT_EQ(ships[2]->valueQ(), 0u) << "a completion step already passed is dropped";
    // Dropping the step is a change of the record, so it must be marked as one.
    EXPECT_EQ(ships[2]->changeBits(), Database::Ship::kChangeValueQ);
    EXPECT_EQ(ships[3]->changeBits(), 0u) << "a ship not under construction is left alone";
    // The completion step stays t + 1 although the ship's event comes only at t + 5; the event's
    // step does not overwrite it.
    EXPECT_EQ(ships[4]->valueQ(), t + 1);
    // The events name these ships, so they go before the ships are taken out of the town.
    m_server.eventQueue().clear();
    town.dataPart->laidUpShips.clear();
}

// A convoy's state, order mode and follow target, and the event it gets.
struct ConvoyCase {
    std::uint32_t state;
    std::uint32_t mode;
    bool follows;
    std::vector<KindDue> expected; // relative: n for kind 26, t for the others
};

// In state 7 the order mode decides: mode 8 gives kind 28 with or without a follow target, while
// mode 7 gives kind 27 only when there is a target to follow. States 3, 5 and 10 get no event.
TEST_F(RuntimeEventsTest, ConvoysGetTheEventOfTheirActivityState)
{
    const std::uint32_t t = kDayStart + 30;
    const std::set<std::uint32_t> convoyKinds = {26, 27, 28, 29};
    const ConvoyCase cases[] = {
        {0, 3, false, {{26, 5}}},  {2, 3, false, {{26, 5}}}, {1, 3, false, {{26, 8}}},
        {4, 3, false, {{26, 15}}}, {7, 8, false, {{28, 1}}}, {7, 8, true, {{28, 1}}},
        {7, 7, true, {{27, 5}}},   {7, 7, false, {}},        {9, 3, false, {{29, 5}}},
        {3, 3, false, {}},         {5, 3, false, {}},        {10, 3, false, {}},
    };
    // The trader's home is the third town of the list: its trade AI runs 20 steps after t; one
    // without a home 10 steps before.
    for (const bool homeless : {false, true}) {
        // The step moves by 10 for each place in the town list, so the third town gives 2 x 10. A
        // trader without a home is placed as if at -1, which gives t - 10.
        const std::uint32_t n = homeless ? t - 10 : t + 20;
        for (const ConvoyCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode << " follows " << c.follows
                                            << (homeless ? " without a home" : ""));
            m_server.eventQueue().clear();
            TestSupport::TestWorld builder;
            builder.time(t).town().town().town();
            if (homeless) {
                builder.trader({.kind = 1});
            } else {
                builder.trader({.kind = 1, .home = 2});
            }
            // The second convoy is there only to be followed. It is put in state 3, which gets no
            // event, so the expected list holds the first convoy's event alone.
            builder.convoy({.owner = 0, .town = 0}).convoy({.owner = 0});
            Database::Convoy& convoy = builder.convoyAt(0);
            builder.convoyAt(1).setMode(3);
            // The activity state is the record's mode word, the order mode its state word.
            convoy.setMode(c.state);
            convoy.setState(c.mode);
            if (c.follows) {
                convoy.setFollowTarget(&builder.convoyAt(1));
            }
            m_world = builder.build();
            create(*m_world);

            std::vector<KindDue> expected;
            for (const auto& [kind, offset] : c.expected) {
                // Kind 26 is tied to the trader's step, the others to t. State 1 gives t + 28 with
                // the home above and t - 2 without one, so this event can be due before t.
                expected.emplace_back(kind, (kind == 26 ? n : t) + offset);
            }
            EXPECT_EQ(events(convoyKinds), expected);
        }
    }
}

TEST_F(RuntimeEventsTest, PlayersGetTheirDailyUpdateAndFlaggedTreksTheirAi)
{
    const std::uint32_t t = kDayStart + 30;
    TestSupport::TestWorld builder;
    builder.time(t).town().town().trader({.home = 1, .player = true}).trader({.kind = 1, .home = 0});
    std::vector<Core::RefPtr<Database::Trek>> treks;
    // The treks all belong to the player, trader 0, while trader 1 is a computer trader that must
    // not get a daily update.
    for (std::uint32_t i = 0; i < 6; ++i) {
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(&builder.traderAt(0), 1, nullptr, nullptr, -1);
        // Flagged: the first, second, fifth and sixth, whose other flag bits do not matter.
        trek->setFlags(i == 2 || i == 3 ? 0x6 : 0x1 | (i == 4 ? 0x4 : 0));
        treks.push_back(trek);
    }
    m_world = builder.build();
    create(*m_world);

    // The daily update comes at the start of the next day, here 226 steps after t, and does not
    // depend on the trader's home.
    EXPECT_EQ(events({41}), (std::vector<KindDue>{{41, kDayStart + 256}})) << "only the player trader";
    ASSERT_EQ(eventsOf<TraderDailyEvent>().size(), 1u);
    EXPECT_EQ(eventsOf<TraderDailyEvent>()[0]->record(), m_world->traders()[0].get());

    // The home is the second town of the list, so the trader's step is 1 x 10 after t.
    const std::uint32_t n = t + 10;
    // The four events share two steps. The sorted pairs do not tell which trek runs when or which
    // treks are meant, so the set below checks the treks themselves.
    EXPECT_EQ(events({44}), (std::vector<KindDue>{{44, n + 1}, {44, n + 1}, {44, n + 2}, {44, n + 2}}));
    std::set<const Database::Trek*> driven;
    for (const auto* event : eventsOf<EventTrekAi>()) {
        driven.insert(event->trek());
    }
    const std::set<const Database::Trek*> flagged = {treks[0].get(), treks[1].get(), treks[4].get(), treks[5].get()};
    EXPECT_EQ(driven, flagged);

    // Each event keeps its trek's flag while it lives.
    m_server.eventQueue().clear();
    // Destroying the events takes the flag away. Treks 2 and 3 held 0x6 and never had it, so the
    // check holds for all six.
    for (std::uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(treks[i]->flags() & Database::Trek::kFlagAiActive, 0) << i;
    }
    EXPECT_EQ(treks[4]->flags(), 0x4) << "the other flag bits stay";
    // The treks are dissolved only after the queue is empty, so no event is left that drives one
    // of them.
    for (const auto& trek : treks) {
        trek->dissolve();
    }
}

TEST_F(RuntimeEventsTest, HideoutsAreSpreadByTheirPlaceInTheListAndRunTheirRaids)
{
    const std::uint32_t t = kDayStart + 7;
    m_world = TestSupport::TestWorld().time(t).build();
    std::vector<Core::RefPtr<Database::EventHideoutRaid>> raids;
    for (std::uint8_t i = 0; i < 3; ++i) {
        auto hideout = Core::makeRef<Database::Hideout>();
        const auto data = Core::makeRef<Database::HideoutData>();
        // The numbers run 9, 8, 7 against the list order. A spread by number instead of by place
        // would give other steps than t, t + 10 and t + 20.
        hideout->attachData(m_world.get(), static_cast<std::uint8_t>(9 - i), data.get());
        m_world->pirates().hideouts.push_back(hideout);
        if (i == 1) {
            // The later raid is stored first; each raid becomes an event of its own at its stored
            // step, whatever the order in the list.
            for (std::uint32_t due : {t + 40, t + 2}) {
                auto raid = Core::makeRef<Database::EventHideoutRaid>();
                raid->setDueTime(due);
                hideout->dataPart->events.emplace_back(raid.get());
                raids.push_back(raid);
            }
        }
    }
    create(*m_world);

    // The first hideout has no delay and is due at t itself.
    EXPECT_EQ(events({40}), (std::vector<KindDue>{{40, t}, {40, t + 10}, {40, t + 20}}));
    const auto raidEvents = eventsOf<RaidEvent>();
    ASSERT_EQ(raidEvents.size(), 2u);
    for (const RaidEvent* event : raidEvents) {
        EXPECT_EQ(event->owner(), m_world->pirates().hideouts[1].get());
    }
    EXPECT_EQ(events({7}), (std::vector<KindDue>{{7, t + 2}, {7, t + 40}}));
}

TEST_F(RuntimeEventsTest, FlotsamExpiresAtItsStepUnlessItNeverExpires)
{
    m_world = TestSupport::TestWorld().time(kDayStart).build();
    // The two highest values mean that the flotsam never expires, and 0xFFFFFFFD is the last
    // ordinary step. Zero is not special: it gives an event due at step 0, long passed.
    for (const std::uint32_t expiry : {5000u, 0u, 0xFFFFFFFDu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        Core::makeRef<Database::Flotsam>()->initialize(5, expiry, m_world.get());
    }
    // The references made in the loop are gone by now, so the pieces are reached through the
    // world's list. All five must be there for the three events below to prove that two were left
    // out.
    ASSERT_EQ(m_world->flotsam().size(), 5u);
    create(*m_world);
    EXPECT_EQ(events({39}), (std::vector<KindDue>{{39, 0}, {39, 5000}, {39, 0xFFFFFFFD}}));
}

// A stored event due at the step, in the list.
template <class T>
T& addStored(Database::RecordArray<Database::Event>& list, std::uint32_t due)
{
    auto event = Core::makeRef<T>();
    event->setDueTime(due);
    list.emplace_back(event.get());
    // The reference is good for as long as the list keeps the event.
    return *event;
}

TEST_F(RuntimeEventsTest, EveryStoredWorldEventRunsOverTheWorld)
{
    const std::uint32_t t = kDayStart;
    TestSupport::TestWorld builder;
    builder.time(t).town().trader({.home = 0, .player = true}).convoy({.owner = 0, .town = 0});
    Database::Trader& trader = builder.traderAt(0);
    Database::Convoy& convoy = builder.convoyAt(0);
    // The convoy's name value 2 picks the player's custom name 2, so the convoy is called
    // Seeadler. The expedition events are checked for a copy of that name.
    trader.playerData->setCustomName(2, u"Seeadler");
    convoy.setNameValue(2);
    m_world = builder.build();
    auto& list = m_world->worldEvents();

    // Apart from the expeditions and the ended event, each due step is t plus the event's kind. An
    // event built with the wrong class or step would stand out in the list.
    addStored<Database::EventWorldElection>(list, t + 8);
    addStored<Database::EventWorldImport>(list, t + 9);
    addStored<Database::EventWorldWeather>(list, t + 10);
    addStored<Database::EventWorldPirateClanRespawn>(list, t + 11);
    addStored<Database::EventWorldBunteKuh>(list, t + 12);
    addStored<Database::EventWorldShipCreation>(list, t + 13);
    std::vector<Database::EventWorldExpedition*> expeditions;
    // Stages 0 and 1 get an event, stages 2 and 3 do not. The due steps 140 to 143 tell the four
    // apart.
    for (std::uint8_t stage = 0; stage < 4; ++stage) {
        auto& expedition = addStored<Database::EventWorldExpedition>(list, t + 140 + stage);
        expedition.start(&trader, &convoy, {}, {}, t, 0, 0, 0);
        // The stage is set after start(), so it is the loop's own value that create() finds.
        expedition.setStage(stage);
        expeditions.push_back(&expedition);
    }
    addStored<Database::EventWorldDiscovery>(list, t + 15);
    addStored<Database::EventWorldResearch>(list, t + 16);
    addStored<Database::EventWorldEldermanEvent>(list, t + 17);
    // A due step of 0 marks an elderman event that has ended, unlike flotsam, where 0 is a step
    // like any other.
    addStored<Database::EventWorldEldermanEvent>(list, 0);
    addStored<Database::EventWorldTrekAttack>(list, t + 22);
    create(*m_world);

    // Expeditions past their trade and ended elderman events get none.
    EXPECT_EQ(events(kindsFrom(8, 22)), (std::vector<KindDue>{{8, t + 8},
                                                              {9, t + 9},
                                                              {10, t + 10},
                                                              {11, t + 11},
                                                              {12, t + 12},
                                                              {13, t + 13},
                                                              {14, t + 140},
                                                              {14, t + 141},
                                                              {15, t + 15},
                                                              {16, t + 16},
                                                              {17, t + 17},
                                                              {22, t + 22}}));
    for (const ExpeditionEvent* event : eventsOf<ExpeditionEvent>()) {
        EXPECT_EQ(event->owner(), m_world.get());
        // The name is copied into the stored expedition when its event is built; nothing else in
        // this test writes it there.
        EXPECT_EQ(event->stored()->convoyName().view(), u"Seeadler");
    }
    EXPECT_TRUE(expeditions[2]->convoyName().view().empty()) << "no event, no copy";
    EXPECT_EQ(eventsOf<TrekAttackEvent>().size(), 1u);
}

TEST_F(RuntimeEventsTest, EveryStoredTownEventRunsOverItsTown)
{
    const std::uint32_t t = kDayStart;
    m_world = TestSupport::TestWorld().time(t).town().town().build();
    // The events go into the second town, so an event given to the first town of the list would
    // fail the owner checks.
    Database::Town& town = *m_world->towns()[1];
    auto& list = town.dataPart->events;
    addStored<Database::EventTownStatus>(list, t + 1);
    addStored<Database::EventTownElection>(list, t + 2);
    addStored<Database::EventTownUpgrade>(list, t + 3);
    addStored<Database::EventTownStoreKeeper>(list, t + 4);
    addStored<Database::EventTownPetition>(list, t + 5);
    addStored<Database::EventTownPoorRelief>(list, t + 6);
    addStored<Database::EventHideoutRaid>(list, t + 7);
    addStored<Database::EventTownFire>(list, t + 20);
    addStored<Database::EventTownMenace>(list, t + 21);
    create(*m_world);

    std::vector<KindDue> expected;
    // Each event was stored at t plus its kind, so one loop gives both halves of the pair. Kinds 8
    // to 19 and 22 are missing although the query covers them: none may appear.
    for (std::uint32_t kind : {1, 2, 3, 4, 5, 6, 7, 20, 21}) {
        expected.emplace_back(kind, t + kind);
    }
    EXPECT_EQ(events(kindsFrom(1, 22)), expected);
    EXPECT_EQ(eventsOf<PetitionEvent>()[0]->owner(), &town);
    EXPECT_EQ(eventsOf<MenaceEvent>()[0]->owner(), &town);
    const auto raids = eventsOf<RaidEvent>();
    ASSERT_EQ(raids.size(), 1u) << "a raid on a town runs as one on a hideout";
    EXPECT_EQ(raids[0]->owner(), &town);
}

TEST_F(RuntimeEventsTest, AStoredEventItsOwnerCannotHaveEndsTheProcess)
{
    // The threadsafe style runs the test binary again for each death test instead of only forking,
    // which matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message ends in the number of the kind: 18 for the mission timer, 8 for the election, 5
    // for the petition.
    const char* const message = "Error in 'Server::Simulation::createRuntimeEvents' :\nUnsupported DbEvent of type ";

    m_world = TestSupport::TestWorld().town().build();
    // Mission timers belong to the mission manager.
    addStored<Database::EventMissionTimer>(m_world->worldEvents(), 10);
    EXPECT_EXIT(create(*m_world), ::testing::ExitedWithCode(os::kFatalExitCode), std::string(message) + "18");
    // The process that ends is a child, so this one still has the stored event. It must go, or the
    // next case would end on kind 18 again.
    m_world->worldEvents().clear();

    // A world event in a town's list.
    addStored<Database::EventWorldElection>(m_world->towns()[0]->dataPart->events, 10);
    // The same election is accepted in the world's list, where it runs as kind 8. It is the owner
    // that makes it unsupported here.
    EXPECT_EXIT(create(*m_world), ::testing::ExitedWithCode(os::kFatalExitCode), std::string(message) + "8");
    m_world->towns()[0]->dataPart->events.clear();

    // A hideout runs raids only.
    auto hideout = Core::makeRef<Database::Hideout>();
    hideout->attachData(m_world.get(), 0, Core::makeRef<Database::HideoutData>().get());
    m_world->pirates().hideouts.push_back(hideout);
    // A petition is fine for a town; for a hideout it is refused by the same message.
    addStored<Database::EventTownPetition>(hideout->dataPart->events, 10);
    EXPECT_EXIT(create(*m_world), ::testing::ExitedWithCode(os::kFatalExitCode), std::string(message) + "5");
}

TEST_F(RuntimeEventsTest, TheRoadPlanningEventKeepsTheTownsFlagWhileItLives)
{
    m_world = TestSupport::TestWorld().time(kDayStart).town().build();
    Database::Town& town = *m_world->towns()[0];
    town.setStickyFlags(0x11);
    // Cleared so that the bit seen inside the block comes from the event's constructor, and
    // cleared again there so that the one after the block comes from its destructor.
    town.clearChangeBits();
    {
        EventTownRoads event(&town, 100);
        EXPECT_EQ(town.stickyFlags(), 0x11u | EventTownRoads::kTownFlag);
        EXPECT_EQ(town.changeBits(), Database::Town::kStickyFlagsChanged);
        town.clearChangeBits();
    }
    // Only the event's own flag is taken back; the bits the town had before, 0x11, stay.
    EXPECT_EQ(town.stickyFlags(), 0x11u);
    EXPECT_EQ(town.changeBits(), Database::Town::kStickyFlagsChanged);
}

struct PlanningCase {
    std::uint8_t index;
    std::uint32_t intoDay; // t - D(t)
    std::uint32_t due;     // - D(t)
};

// A step already reached moves to the next day: index 1 plans at 128 + 65 = 193, so at 192 into
// the day it is still due at 193, and at 193 it is due at 449.
TEST_F(RuntimeEventsTest, RoadPlanningComesAtTheTownsStepOfTheDay)
{
    // 65 plus the index byte with its bits reversed: 1 gives 128, 128 gives 1, 0x35 gives 0xAC.
    const PlanningCase cases[] = {
        {1, 0, 193},   {1, 192, 193}, {1, 193, 193 + 256}, {128, 10, 66},
        {128, 66, 322}, {0x35, 0, 0xAC + 65}, {0, 64, 65},  {0, 255, 65 + 256},
    };
    for (const PlanningCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "town " << int{c.index} << " at " << c.intoDay << " into the day");
        // No event of the last round is left when the world is replaced: the test does not fill
        // the queue, and the event below ends with its loop pass.
        m_world = TestSupport::TestWorld().time(kDayStart + c.intoDay).town({.index = c.index}).build();
        EXPECT_EQ(EventTownRoads::planningStep(*m_world->towns()[0]), kDayStart + c.due);
        // Without a step of its own, the event takes the one planningStep gives.
        const EventTownRoads event(m_world->towns()[0].get());
        EXPECT_EQ(event.dueStep(), kDayStart + c.due);
        EXPECT_EQ(event.kind(), 25u);
    }

    // A town of no world plans in a far day of its own.
    auto lone = Core::makeRef<Database::Town>();
    lone->index = 1;
    // The town has no clock to read, so the result is the plain 128 + 65 of index 1 on top of the
    // fixed day.
    EXPECT_EQ(EventTownRoads::planningStep(*lone), EventTownRoads::kNoWorldDay + 193);
}

} // namespace
