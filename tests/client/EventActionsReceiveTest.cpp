// The client's world-event and hideout actions: the elder man's events are signalled to the
// local elder man, an expedition's convoy leaves the selections and the world's event list shows
// expeditions first, the expedition map reveals the points reached, a hideout's new owner is
// signalled.
#include "ReactionFixture.h"
#include "client/ObserveRequests.h"

#include "client/Action/Receive/ActionNetChat.h"
#include "client/Action/Receive/ActionNetClient.h"
#include "client/Action/Receive/ActionNetKick.h"
#include "client/Action/Receive/ActionNetServer.h"
#include "client/Action/Receive/ActionNetServerInfo.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventCreate.h"
#include "client/Action/Receive/ActionSv2ClEventEldermanEventUpdate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionCreate.h"
#include "client/Action/Receive/ActionSv2ClEventExpeditionPosition.h"
#include "client/Action/Receive/ActionSv2ClEventWorldDestroy.h"
#include "client/Action/Receive/ActionSv2ClHideoutTransfer.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldExpedition.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "shared/DbAction/Game/DbActionGameEldermann.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace {

using ClientTest::Signal;

// The whole signal expected when an event of the local elder man is made, changed or ended. Tests
// compare complete lists, so a second signal or a different value in one of the four fields fails
// them.
constexpr Signal kElderEventsChanged{48, 0, -1, 0};

// Two worlds are in play: world, on which the tests push their actions, and the client's copy
// behind clientWorld(). run() carries what was pushed across, and mine() turns an object of the
// first world into the client's counterpart. Pointers returned by the helpers belong to the first
// world, so client-side checks have to go through mine().
class EventActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    void SetUp() override
    {
        videoWorld = false; // the events' times are the world's own
        TestSupport::TestWorld plan;
        plan.time(100).town({.market = true});
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        // Convoys 0 and 1 belong to trader 0, the local player, and convoy 2 to trader 1. Tests
        // pick convoys by these indexes.
        plan.convoy({.owner = 0, .cell = {20, 11}, .ships = 1})
            .convoy({.owner = 0, .cell = {21, 11}, .ships = 1})
            .convoy({.owner = 1, .cell = {22, 11}, .ships = 1});
        // The plan lives only until SetUp ends, while these pointers are used in the tests. They
        // rely on the built world, kept in the fixture, holding the traders and convoys.
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        for (std::size_t i = 0; i < 3; ++i) {
            convoys.push_back(&plan.convoyAt(i));
        }
        world = plan.build();
    }
    // The client's copy, which its simulation holds, with the local player; the elder man is
    // the trader given (none: no elder man).
    void startWithElderMan(Database::Trader* elder)
    {
        // The client has to be started before its world can be handed to the simulation. The elder
        // man is named afterwards by an action, so both worlds learn of him in the ordinary way.
        start();
        setLocalPlayer(local);
        client.simulation.setWorld(&clientWorld());
        if (elder != nullptr) {
            push<Shared::DbActionGameEldermann>(&*world, elder, 0);
            run();
        }
        // Drops what the set-up itself produced, so that a test's first takeSignals() shows
        // nothing but the effects of its own steps.
        clearOutputs();
    }
    Database::World& clientWorld() const { return loop->clientRootAs<Database::World>(); }
    // A new elder event, made on both sides.
    Database::EventWorldEldermanEvent* elderEvent(std::uint32_t firstKey)
    {
        // The event is fetched from the action before run(), so the action is not touched once it
        // has been processed. Callers vary nothing but firstKey.
        auto* made = push<Shared::DbActionEventEldermanEventCreate>(&*world, std::uint8_t{3}, 1u, firstKey, 0u, 900u);
        Database::EventWorldEldermanEvent* event = made->event();
        run();
        return event;
    }
    // Both worlds move to the step.
    void setTime(std::uint32_t step)
    {
        // The time is written straight into both worlds, without an action. Moving one alone would
        // leave them disagreeing about the present step.
        world->setWorldTime(step);
        clientWorld().setWorldTime(step);
    }
    // Sends the convoy on an expedition and returns the event on the pushing side. Its start time
    // is the world's time at that moment: 100 from the plan, or whatever setTime() set last.
    Database::EventWorldExpedition* expedition(Database::Convoy* convoy)
    {
        auto* made = push<Shared::DbActionEventExpeditionCreate>(convoy, &*world);
        Database::EventWorldExpedition* event = made->expedition();
        run();
        return event;
    }

    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    std::vector<Database::Convoy*> convoys;
};

TEST_F(EventActionsReceiveTest, TheNumbersMakeTheClientsEventHideoutAndNetworkClasses)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {143, typeid(Client::ActionSv2ClEventWorldDestroy)},
        {144, typeid(Client::ActionSv2ClEventExpeditionCreate)},
        {149, typeid(Client::ActionSv2ClEventExpeditionPosition)},
        {151, typeid(Client::ActionSv2ClEventEldermanEventCreate)},
        {152, typeid(Client::ActionSv2ClEventEldermanEventUpdate)},
        {157, typeid(Client::ActionSv2ClHideoutTransfer)},
        {167, typeid(Client::ActionNetClient)},
        {168, typeid(Client::ActionNetChat)},
        {169, typeid(Client::ActionNetKick)},
        {170, typeid(Client::ActionNetServer)},
        {171, typeid(Client::ActionNetServerInfo)},
    };
    client.receiveQueue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        // create() returns a bare pointer; adopt takes it over, so the action is released at the
        // end of the row.
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        // Stops before the dereference below, which needs a real object.
        ASSERT_NE(action, nullptr);
        // typeid of the dereferenced action gives its dynamic class, so a base class or a further
        // derived one would not pass for the class in the row.
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
    }
}

TEST_F(EventActionsReceiveTest, TheLocalElderManHearsOfHisEventsMadeChangedAndEnded)
{
    startWithElderMan(local);
    Database::EventWorldEldermanEvent* event = elderEvent(5);
    // Taking the signals also empties the record, which is why the later steps again expect
    // exactly one.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{kElderEventsChanged})) << "made";
    ASSERT_NE(mine(event), nullptr);

    event->valueA = 77;
    // The value is changed on the pushing side first and the action is then built from the event.
    // The client's 77 can therefore have come through the action alone.
    pushMade(new Shared::DbActionEventEldermanEventUpdate(event));
    run();
    EXPECT_EQ(mine(event)->valueA, 77u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{kElderEventsChanged})) << "changed";

    // The id is read while the event still exists, because the lookup after its end needs it.
    const std::uint32_t id = event->id();
    push<Shared::DbActionEventWorldDestroy>(&*world, event);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{kElderEventsChanged})) << "ended";
    EXPECT_TRUE(clientWorld().worldEvents().empty());
    EXPECT_EQ(loop->clientTranslation().find(id), nullptr);
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(EventActionsReceiveTest, AnotherElderMansEventsChangeButAreNotSignalled)
{
    startWithElderMan(other);
    Database::EventWorldEldermanEvent* event = elderEvent(5);
    // Two fields are changed, so the update is seen to carry more than a single value.
    event->valueA = 77;
    event->stage = 2;
    pushMade(new Shared::DbActionEventEldermanEventUpdate(event));
    run();
    ASSERT_NE(mine(event), nullptr);
    EXPECT_EQ(mine(event)->valueA, 77u) << "the event takes the new values";
    EXPECT_EQ(mine(event)->stage, 2u);
    push<Shared::DbActionEventWorldDestroy>(&*world, event);
    run();
    EXPECT_TRUE(clientWorld().worldEvents().empty());
    // Nothing was taken or cleared since the set-up, so this one check covers the making, the
    // change and the end together.
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(EventActionsReceiveTest, TheEndOfAnotherKindOfEventIsNotAnElderEvent)
{
    // The local player is the elder man here, so the silence below comes from the kind of event
    // and not from who holds the office.
    startWithElderMan(local);
    Database::EventWorldExpedition* trip = expedition(convoys[0]);
    // Removes whatever the expedition's start produced; the check is about its end alone.
    clearOutputs();
    push<Shared::DbActionEventWorldDestroy>(&*world, trip);
    run();
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(clientWorld().worldEvents().empty());
}

TEST_F(EventActionsReceiveTest, ExpeditionsStandInFrontNewestFirstAndTheOtherEventsKeepTheirOrder)
{
    startWithElderMan(nullptr);
    Database::EventWorldEldermanEvent* first = elderEvent(1);
    Database::EventWorldExpedition* early = expedition(convoys[0]);
    Database::EventWorldEldermanEvent* second = elderEvent(2);
    // The two expeditions need different start times, 100 and 200, for newest first to have a
    // meaning.
    setTime(200);
    // Traced through: first, then early goes in front, second is appended, and late goes before
    // early. That gives late, early, first, second, with third still to come.
    Database::EventWorldExpedition* late = expedition(convoys[2]);
    Database::EventWorldEldermanEvent* third = elderEvent(3);

    std::vector<const Database::Event*> order;
    for (const auto& event : clientWorld().worldEvents()) {
        order.push_back(event.get());
    }
    // The last elder event came after the sort: it stands at the end.
    EXPECT_EQ(order, (std::vector<const Database::Event*>{mine(late), mine(early), mine(first), mine(second),
                                                          mine(third)}));
    EXPECT_EQ(mine(late)->startTime(), 200u);
    EXPECT_EQ(mine(early)->startTime(), 100u);
}

TEST_F(EventActionsReceiveTest, AConvoyLeavingOnAnExpeditionLeavesBothSelections)
{
    startWithElderMan(nullptr);
    Database::Convoy* selected = mine(convoys[0]);
    Client::SendActionQueue requests;
    // The queue is a local of this test, so it has to be detached again before the test ends.
    observation().setSendQueue(&requests);
    // The same convoy is put in both selections, so one departure must empty the two of them.
    observation().observeConvoy(selected);
    client.state.selectSecondConvoy(selected);
    // The result is dropped on purpose: this empties the queue of the requests caused by
    // selecting.
    ObserveTest::observedIn(requests);
    clearOutputs();

    expedition(convoys[0]);
    EXPECT_EQ(selected->mode(), Shared::DbActionEventExpeditionCreate::kStateExpedition);
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_EQ(observation().secondConvoy(), nullptr);
    // One request for each selection, 0 and then 1, both naming no convoy.
    EXPECT_EQ(ObserveTest::observedIn(requests), (std::vector<ObserveTest::Observed>{{74, 0, nullptr}, {74, 1, nullptr}}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}, {12, 0, -1, 0}})) << "the selection, the second";

    // Another convoy's expedition leaves the selection alone.
    observation().observeConvoy(mine(convoys[1]));
    ObserveTest::observedIn(requests);
    clearOutputs();
    expedition(convoys[2]);
    EXPECT_EQ(observation().convoy(), mine(convoys[1]));
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(ObserveTest::observedIn(requests).empty());
    observation().setSendQueue(nullptr);
}

TEST_F(EventActionsReceiveTest, AnExpeditionPositionRevealsTheMapOnceItIsBuilt)
{
    rules->regions.explorationDist = 30;
    startWithElderMan(nullptr);
    // Sent while no map exists: the action must cope with that and still record the cell, as the
    // count of two at the end shows.
    push<Shared::DbActionEventExpeditionPosition>(&*world, Database::SeaMapCell{12, 40}, std::uint8_t{255});
    run();
    EXPECT_EQ(client.proxies.expedition().map(), nullptr) << "no map yet";

    // The map carves only on a render device (its circles are counted in the map's own tests);
    // here the reveal reaches the built map without harm.
    client.proxies.expedition().buildMap();
    // A different cell from the first, so the track grows to two entries.
    push<Shared::DbActionEventExpeditionPosition>(&*world, Database::SeaMapCell{15, 41}, std::uint8_t{255});
    run();
    EXPECT_NE(client.proxies.expedition().map(), nullptr);
    EXPECT_EQ(clientWorld().cells().size(), 2u) << "the track has both points";
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(EventActionsReceiveTest, AHideoutPassingToAnotherTraderIsSignalled)
{
    auto hideout = Core::makeRef<Database::Hideout>();
    auto data = Core::makeRef<Database::HideoutData>();
    // The hideout and its data join the world before the client starts, so the client's copy
    // contains them and mine() can find the counterpart.
    hideout->attachData(world.get(), 0, data.get());
    world->locationData().push_back(data);
    startWithElderMan(nullptr);

    // The new owner is not the local player, yet the signal is expected all the same.
    push<Shared::DbActionHideoutTransfer>(other, hideout.get(), Database::NameBytes{2, 7, 9}, std::uint8_t{0});
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{70, 0, -1, 0}}));
    // Compares identities within the client's world: its trader must point to its own hideout, not
    // to the one on the pushing side.
    EXPECT_EQ(mine(other)->hideout.get(), mine(hideout.get()));
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
