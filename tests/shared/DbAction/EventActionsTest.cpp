// The event actions through the whole road: town events with their elections, the steps of an
// expedition after its start, port discovery and the elder event's update; both sides must end
// with equal save forms.
#include "shared/DbAction/RecordActionWorld.h"

#include "database/Events/EventTownElection.h"
#include "database/Events/EventTownUpgrade.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/Fleet/Convoy.h"
#include "shared/DbAction/ActionWriter.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/Map/SeaMap.h"

#include <set>
#include <vector>

namespace {

using namespace Shared;
using Database::EventTownElection;
using Database::EventWorldExpedition;
using TestSupport::ServerDbUpdate;

// Runs the event actions on a server world, carries them to the client's copy and compares the
// two. A test builds its records first, calls start() to get the loopback, then addSeaMaps(),
// pushes actions and lets run() deliver them; the checks read the client's records and compare
// save forms and ids. The election and day count rules are also called directly, without a
// loopback. Two tests write a byte stream by hand and give it straight to the client's receive
// queue, to reach input that the action constructors do not produce.
class EventActionsTest : public SharedTest::ActionWorldFixture {
protected:
    // Each side applies its actions with its own sea map.
    void addSeaMaps()
    {
        // The loopback must exist by now, so the tests call this after start().
        loop->serverContext().setSeaMap(&m_serverSeaMap);
        loop->clientContext().setSeaMap(&m_clientSeaMap);
    }

    // Puts the convoy on the sea map's list in place of a sea map.
    struct SeaMapDouble : SeaMap {
        using SeaMap::SeaMap;
        // Unlinking the mover takes the convoy off whatever list it is on; no other trace of it is
        // kept here.
        void removeConvoy(Database::Convoy* convoy) override { convoy->mover().unlink(); }
        // The anchor gets the cell and heading before the mover is linked to it, so the convoy
        // joins a list whose anchor already stands at the right place. One anchor serves every
        // convoy of the double and moves with each call.
        void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading) override
        {
            added.push_back(cell);
            anchor.setPosition(cell.x, cell.y, cell);
            anchor.setHeading(heading);
            convoy->mover().linkBefore(anchor, 1);
        }
        Database::SeaMapNode anchor;
        // Cells in the order of the calls, repeats included, so a test can tell one placing from
        // two.
        std::vector<Database::SeaMapCell> added;
    };

    // Two doubles, because each side's convoy has to link into a list of its own; a shared one
    // would mix the server's nodes with the client's.
    SeaMapDouble m_serverSeaMap{*tables};
    SeaMapDouble m_clientSeaMap{*tables};
};

// Checks setUpElection() on its own: the result depends on the town, the name counts of its region
// and the due time, and must come out the same on a second call, with no random part.
TEST_F(EventActionsTest, ElectionCandidatesComeFromTheTownAndTheDueTime)
{
    Database::Town* town = addTown(9, 2);
    auto election = Core::makeRef<EventTownElection>();
    auto again = Core::makeRef<EventTownElection>();
    // Without name counts: from the town's index only.
    election->mayorId = 7;
    Database::World* noWorld = nullptr;
    // The name counts are reached through the world, so a town without one takes the other way.
    // The world is put back before the cases below.
    town->dataPart->world = noWorld;
    DbActionEventTownCreate::setUpElection(*election, *town, 500);
    // The 7 set above must be gone: setting up an election also clears the mayor.
    EXPECT_EQ(election->mayorId, 0);
    // For candidate 3 of town 9 this is (4 + 3) & 15 = 7 and (9 + 3) & 15 = 12, with the town's
    // region 2 last. The byte of candidate 1 is 10 & 7 = 2.
    EXPECT_EQ(election->candidates[3], (EventTownElection::Candidate{(4 + 3) & 15, (9 + 3) & 15, 2}));
    EXPECT_EQ(election->candidateBytes[1], (9 + 1) & 7);
    town->dataPart->world = root->world;

    struct Case {
        std::uint32_t firstNames;
        std::uint32_t familyNames;
        std::uint32_t further;
    };
    // Family name counts of 5 and 4 lie on either side of the limit from which four different
    // second bytes are expected. The case of zeros checks that empty counts do not lead to a
    // division by zero.
    for (const Case& c : {Case{7, 6, 3}, Case{5, 5, 0}, Case{4, 4, 1}, Case{0, 0, 0}, Case{3, 255, 9}}) {
        std::array<Database::NameUsage::Counts, Database::NameUsage::kRegionCount> counts = {};
        // Only region 2, the town's own, has names; the other regions stay at zero, so reading the
        // wrong region would show up as zero bytes.
        counts[2] = {c.firstNames, c.familyNames, 1};
        world().resetNameUsage(counts, c.further);
        // The last due time is close to the 32-bit limit, yet adding the largest step, 3 * 3 = 9,
        // still does not wrap.
        for (const std::uint32_t due : {0u, 93440u, 0xFFFFFFF0u}) {
            DbActionEventTownCreate::setUpElection(*election, *town, due);
            DbActionEventTownCreate::setUpElection(*again, *town, due);
            EXPECT_EQ(election->candidates, again->candidates);
            std::set<std::uint8_t> seconds;
            for (std::uint32_t i = 0; i < 4; ++i) {
                const auto& candidate = election->candidates[i];
                EXPECT_EQ(candidate.region, 2);
                // With no names the bound becomes 1, which leaves 0 as the one value allowed.
                EXPECT_LT(candidate.firstByte, std::max(c.firstNames, 1u));
                EXPECT_LT(candidate.secondByte, std::max(c.familyNames, 1u));
                // With due time 93440 and 9 further names, the four bytes are 2, 5, 8 and 2, as
                // 93440 % 9 is 2 and each candidate adds 3. Without further names the byte is 0.
                EXPECT_EQ(election->candidateBytes[i], c.further != 0 ? (due + 3 * i) % c.further : 0);
                seconds.insert(candidate.secondByte);
            }
            if (c.familyNames >= 5) {
                // From five family names on, no two candidates may share a second byte.
                EXPECT_EQ(seconds.size(), 4u) << c.familyNames << " " << due;
            } else if (c.familyNames > 0) {
                // With fewer names the candidate's index wraps round the count: for 4 names,
                // candidate 3 gets 3 % 4 = 3.
                EXPECT_EQ(election->candidates[3].secondByte, 3 % c.familyNames);
            }
        }
    }
    // The election still holds the last case, with 3 first names and the highest due time, so
    // candidate 1 must have 11 % 3 = 2.
    EXPECT_EQ(election->candidates[1].firstByte, (2 + 9) % 3);
}

// Pushes four kinds of town event, of which kind 4 makes no record, then removes the first event
// and checks the order and the ids that are left.
TEST_F(EventActionsTest, TownEventsAreCreatedAndRemovedAlike)
{
    Database::Town* town = addTown(3, 1);
    std::array<Database::NameUsage::Counts, Database::NameUsage::kRegionCount> counts = {};
    counts[1] = {10, 8, 2};
    world().resetNameUsage(counts, 4);
    auto& l = start();
    addSeaMaps();

    auto* election = new ServerDbUpdate<DbActionEventTownCreate>(town, 2, 9000);
    auto* upgrade = new ServerDbUpdate<DbActionEventTownCreate>(town, 3, 100);
    auto* unknown = new ServerDbUpdate<DbActionEventTownCreate>(town, 4, 100);
    auto* petition = new ServerDbUpdate<DbActionEventTownCreate>(town, 5, 200);
    // A kind without a record already shows after construction: no event and kind 0. The action is
    // still pushed, to prove that it travels without harm to the others.
    EXPECT_EQ(unknown->event(), nullptr);
    EXPECT_EQ(unknown->kind(), 0);
    for (auto* action : {election, upgrade, unknown, petition}) {
        l.push(action);
    }
    // Taken after the pushes, and the size still grows by 3 below: the new events get their ids
    // during run(), not when pushed.
    const std::size_t mapped = l.serverTranslation().size();
    l.run();
    EXPECT_EQ(l.serverTranslation().size(), mapped + 3);
    EXPECT_TRUE(l.sameIds());
    ASSERT_EQ(clientTown(0).dataPart->events.size(), 3u);
    // The cast proves that the client built the right type for kind 2, not merely some event.
    const auto* clientElection = dynamic_cast<EventTownElection*>(clientTown(0).dataPart->events[0].get());
    ASSERT_NE(clientElection, nullptr);
    EXPECT_EQ(clientElection->dueTime(), 9000u);
    EXPECT_EQ(clientElection->candidates, dynamic_cast<EventTownElection&>(*town->dataPart->events[0]).candidates);
    EXPECT_TRUE(l.sameSaveForms());
    // Four actions give four notifications, although only three of them made an event.
    EXPECT_EQ(TestSupport::g_clientNotifications, 4);

    // The town's last event moves into the removed one's place.
    l.push(new ServerDbUpdate<DbActionEventTownDestroy>(town, town->dataPart->events[0].get()));
    l.run();
    ASSERT_EQ(clientTown(0).dataPart->events.size(), 2u);
    // The list held kinds 2, 3 and 5. With the first removed, 5 moves to the front and 3 keeps its
    // index, so the order is 5, 3.
    EXPECT_EQ(clientTown(0).dataPart->events[0]->kind(), 5u);
    EXPECT_EQ(clientTown(0).dataPart->events[1]->kind(), 3u);
    EXPECT_EQ(l.serverTranslation().size(), mapped + 2);
    EXPECT_TRUE(l.sameIds());
    EXPECT_TRUE(l.sameSaveForms());
}

// Sends the client a create action of kind 4 directly. It must be read as valid and run, but leave
// neither an id nor an event behind.
TEST_F(EventActionsTest, AKindWithoutRecordMapsNoId)
{
    addTown(0, 0);
    auto& l = start();
    addSeaMaps();
    std::vector<std::uint8_t> stream;
    {
        ActionWriter out(stream);
        out.u8(static_cast<std::uint8_t>(DbActionEventTownCreate::kType));
        out.u8(4);
        // The id a new record would take next. It is sent although kind 4 makes no record, so the
        // reader has to consume it without mapping it.
        out.u32(l.clientTranslation().nextId());
        out.id(&clientTown(0));
        out.u32(7);
    }
    const std::size_t mapped = l.clientTranslation().size();
    // An unknown kind is no stream error; the bytes after it still have to be read in full.
    EXPECT_TRUE(l.receiveQueue().deserializePeer(stream, l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    EXPECT_EQ(l.clientTranslation().size(), mapped);
    EXPECT_TRUE(clientTown(0).dataPart->events.empty());
}

// Adds to the event fixture a human trader with a convoy on an expedition started at time 1000,
// and a port. All of it is built before start(), so that the client's copy has these records too.
class ExpeditionActionsTest : public EventActionsTest {
protected:
    void SetUp() override
    {
        EventActionsTest::SetUp();
        Database::Town* home = addTown(0, 0);
        trader = addTrader(home, Database::Trader::kHumanPlayer);
        auto convoy = Core::makeRef<Database::Convoy>();
        convoy->initialize(trader, nullptr, 0);
        trader->convoys.push_back(convoy);
        // A state other than 0, so that the return can be seen to clear it.
        convoy->setState(5);
        expedition = Core::makeRef<EventWorldExpedition>();
        expedition->start(trader, convoy.get(), {40, 50}, {1, 2, 3}, 1000, 9, 1, 2);
        root->worldEvents.push_back(Core::RefPtr<Database::Event>(expedition.get()));
        auto port = Core::makeRef<Database::Port>();
        root->ports.push_back(port);
        this->port = port.get();
    }

    Database::Trader* trader = nullptr;
    Core::RefPtr<EventWorldExpedition> expedition;
    Database::Port* port = nullptr;
};

// addGood() takes amount, good and value, adds to the entry of that good and returns the entry's
// index. An index of 6, one past the last entry, means that the good has none.
TEST_F(ExpeditionActionsTest, GoodsGoToTheirEntries)
{
    DbActionEventExpeditionTrade trade(expedition.get(), port, 0, 1.0f, 0, 0);
    EXPECT_EQ(trade.addGood(5, 8, 50), 0u);
    EXPECT_EQ(trade.addGood(7, 10, 70), 3u);
    // Same good as before, so entry 3 adds up: 7 + 1 = 8 in amount and 70 + 11 = 81 in value.
    EXPECT_EQ(trade.addGood(1, 10, 11), 3u);
    EXPECT_EQ(trade.addGood(2, 19, 30), 5u);
    // Good 3 has no entry, so neither its amount 9 nor its value 90 appears in the sums below.
    EXPECT_EQ(trade.addGood(9, 3, 90), 6u);
    EXPECT_EQ(trade.amounts(), (DbActionEventExpeditionTrade::Entries{5, 0, 0, 8, 0, 2}));
    EXPECT_EQ(trade.values(), (DbActionEventExpeditionTrade::Entries{50, 0, 0, 81, 0, 30}));
    // These equal the last three amounts: 8, 0 and 2.
    EXPECT_EQ(trade.cargoValues(), (DbActionEventExpeditionTrade::CargoValues{8, 0, 2}));
}

// The order of the pushes matters: an expedition returns only once it has a trade result, and is
// reported only after its return.
TEST_F(ExpeditionActionsTest, TradeReturnAndReportRunOnBothSides)
{
    auto& l = start();
    addSeaMaps();
    auto* trade = new ServerDbUpdate<DbActionEventExpeditionTrade>(expedition.get(), port, 3000, 7.5f, 4, 1234);
    trade->addGood(10, 15, 95);
    l.push(trade);
    // A second result is ignored while the port still updates.
    auto* second = new ServerDbUpdate<DbActionEventExpeditionTrade>(expedition.get(), port, 3500, 2.5f, 9, 99);
    second->addGood(1, 15, 1);
    l.push(second);
    auto* back = new ServerDbUpdate<DbActionEventExpeditionReturn>(expedition.get(), Database::SeaMapCell{60, 70},
                                                                    1000 + 3 * 256 + 1);
    l.push(back);
    // Holds the action past run(), because its day count is read afterwards and the loopback may
    // have let go of it by then.
    const Core::RefPtr<Sv2ClAction> kept(back);
    l.push(new ServerDbUpdate<DbActionEventExpeditionInfo>(expedition.get()));
    // The same port is discovered twice in one batch, the second time by the first trader of the
    // root's list; the port must end linked to that trader.
    l.push(new ServerDbUpdate<DbActionEventExpeditionDiscover>(trader, port));
    l.push(new ServerDbUpdate<DbActionEventExpeditionDiscover>(root->traders[0].get(), port));
    l.run();

    const auto& copy = dynamic_cast<EventWorldExpedition&>(*client().worldEvents.at(0));
    EXPECT_EQ(copy.amounts()[1], 10u);
    // 95 for 10 units is 9.5, cut to 9. A value of 1 here would mean that the second trade had got
    // through.
    EXPECT_EQ(copy.unitValues()[1], 9u);
    EXPECT_EQ(copy.tradeByte(), 4);
    EXPECT_EQ(copy.tradeResult(), 1234u);
    // The return comes 3 * 256 + 1 = 769 after the start: three full days of 256 and one begun,
    // which counts whole.
    EXPECT_EQ(back->days(), 4);
    EXPECT_EQ(copy.stage(), EventWorldExpedition::kReported);
    const Database::Port& clientPort = *client().ports.at(0);
    // The time comes from the second trade: its result is ignored for the expedition, but the port
    // still takes its visit.
    EXPECT_EQ(clientPort.visit(), 3500u);
    EXPECT_EQ(clientPort.size(), 2);
    EXPECT_EQ(clientPort.linked(), client().traders.at(0).get());
    // The convoy is back at sea on both sides, its order cleared.
    for (const auto* added : {&m_serverSeaMap.added, &m_clientSeaMap.added}) {
        // Exactly one placing on each side, at the cell given to the return action.
        EXPECT_EQ(*added, (std::vector<Database::SeaMapCell>{{60, 70}}));
    }
    const Database::Convoy& convoy = *client().traders.at(0)->convoys.at(0);
    EXPECT_EQ(convoy.mode(), 7u);
    EXPECT_EQ(convoy.state(), 0u);
    EXPECT_EQ(convoy.mover().heading(), DbActionEventExpeditionReturn::kReturnHeading);
    EXPECT_TRUE(l.sameSaveForms());
}

// returnDays() divides the time away by 256 and rounds up. A return at or before the start gives
// 0, and the result stops at 0xFFFF, the limit of its 16 bits.
TEST_F(ExpeditionActionsTest, AReturnCountsStartedDaysWhole)
{
    struct Case {
        std::uint32_t start;
        std::uint32_t back;
        std::uint16_t days;
    };
    // From 1000, a return at 1256 is exactly one day and 1257 begins the second. The last two
    // cases reach 65535 with and without rounding; the one before them would be far above it and
    // is capped.
    const Case cases[] = {
        {1000, 1000, 0}, {1000, 900, 0}, {1000, 1001, 1}, {1000, 1256, 1},
        {1000, 1257, 2}, {0, 0xFFFFFFFF, 0xFFFF}, {0, 65535u * 256, 0xFFFF}, {0, 65534u * 256 + 1, 0xFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbActionEventExpeditionReturn::returnDays(c.start, c.back), c.days) << c.start << " " << c.back;
    }
    // Only an expedition with its trade result returns; an unreported one gets no report.
    DbActionEventExpeditionInfo(expedition.get()).execute(TestSupport::plainContext());
    // The expedition has no trade result yet, so this call must leave it at its first stage.
    DbActionEventExpeditionReturn(expedition.get(), {1, 1}, 5000).execute(TestSupport::plainContext());
    EXPECT_EQ(expedition->stage(), EventWorldExpedition::kStarted);
}

// Checks that the update carries the event's fields to the client, then that an id of the wrong
// kind and an id of 0 change nothing.
TEST_F(EventActionsTest, TheElderEventUpdateAppliesWhenItRuns)
{
    auto elder = Core::makeRef<Database::EventWorldEldermanEvent>();
    root->worldEvents.push_back(Core::RefPtr<Database::Event>(elder.get()));
    auto other = Core::makeRef<Database::EventTownUpgrade>();
    root->worldEvents.push_back(Core::RefPtr<Database::Event>(other.get()));
    auto& l = start();
    addSeaMaps();
    // Set after start(), when the client already has its copy, so the values found there below
    // must have come with the action.
    elder->setDueTime(777);
    elder->taskKind = 12;
    elder->stage = 0x103;
    elder->valueA = 5;
    elder->valueB = 6;
    l.push(new ServerDbUpdate<DbActionEventEldermanEventUpdate>(elder.get()));
    // Changed between push and run: the client must end with 3, not 0x103, and the save forms can
    // only match if the server holds 3 as well. 3 is also the low byte of 0x103.
    elder->stage = 3;
    l.run();
    const auto& copy = dynamic_cast<Database::EventWorldEldermanEvent&>(*client().worldEvents.at(0));
    EXPECT_EQ(copy.dueTime(), 777u);
    EXPECT_EQ(copy.taskKind, 12u);
    EXPECT_EQ(copy.stage, 3u);
    EXPECT_EQ(copy.valueA, 5u);
    EXPECT_EQ(copy.valueB, 6u);
    EXPECT_TRUE(l.sameSaveForms());

    // An id of another kind is read and ignored; id 0 carries nothing more.
    std::vector<std::uint8_t> stream;
    {
        ActionWriter out(stream);
        out.u8(static_cast<std::uint8_t>(DbActionEventEldermanEventUpdate::kType));
        // The upgrade event was in the world before start(), so its id names the matching record
        // on the client, one that exists but is no elder event.
        out.id(other.get());
        for (int i = 0; i < 3; ++i) {
            out.u32(1);
        }
        out.u8(1);
        out.u8(1);
        out.u8(static_cast<std::uint8_t>(DbActionEventEldermanEventUpdate::kType));
        // The stream ends right after this id. A reader that expected the fields here too would
        // run out of bytes, and the check for ok() would fail.
        out.u32(0);
    }
    EXPECT_TRUE(l.receiveQueue().deserializePeer(stream, l.clientTranslation()).ok());
    l.receiveQueue().executeAll(l.clientContext());
    // Still the value from the first update: the three numbers of 1 were read past, not applied.
    EXPECT_EQ(copy.dueTime(), 777u);
    EXPECT_TRUE(l.sameSaveForms());
}

} // namespace
