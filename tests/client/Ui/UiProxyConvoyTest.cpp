// The convoy proxy and its orders over a client whose state manager, send queue, GUI signals and
// dialog list are real and whose simulation holds a small world: requests are read back from the
// send queue, dialogs from the dialog list, signals from the GUI queue, user messages from the
// messages proxy's log.
#include "client/PostedMessages.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionRequest.h"
#include "client/Action/Send/ActionShip.h"
#include "client/MessageDatasetUpdate.h"
#include "client/Simulation/Simulation.h"
#include "database/Battles/SeaBattle.h"
#include "database/SeaMap/Flotsam.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Client::UiProxyConvoy;
using Client::StateMgr;
using ClientTest::Signal;

// Each test starts from the same small world: two market towns, and the local player's one convoy
// of two ships lying in the first. Tests change these records directly and call the proxy. An
// order only puts a request in the send queue and is not carried out on the records, so a ship
// that was asked to move is still in its old convoy afterwards.
class ConvoyProxyTest : public ClientTest::ProxyFixture {
protected:
    // The record pointers are taken from the plan before build() and are used long after the local
    // plan is gone; world holds what was built. The towns go into the town list in the order home,
    // away, which is why tests name away by the number 1.
    ConvoyProxyTest()
    {
        TestSupport::TestWorld plan;
        // The cells are read back later: an order to the second town that has to wait for an
        // answer must show 40 and 12 as its target.
        plan.town({.market = true, .cell = Database::SeaMapCell{10, 10}})
            .town({.market = true, .cell = Database::SeaMapCell{40, 12}})
            .trader({.home = 0, .player = true})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .shipType = 2});
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        player = &plan.traderAt(0);
        convoy = &plan.convoyAt(0);
        // Tests for overloading put 150 into this hold of 100. The sorting test relies on it as
        // well, as the smallest capacity beside 200 and 300.
        convoy->cargo()->setCapacity(100);
        for (const auto& ship : convoy->ships()) {
            // The second argument is the number of guns, here none, so a test that needs guns
            // calls this again. The third, 10000, is what the condition test takes as an undamaged
            // ship.
            ship->applyUpgrade(0, 0, 10000, 50, 0);
            ship->setHitPoints(10000);
        }
        world = plan.build();
        mapIds(*convoy);
        showWorld(world.get());
        for (Database::Town* town : {home, away}) {
            client.proxies.townList().addTown(town);
        }
        makeLocal(player);
        enter(StateMgr::kSeaMap);
    }

    UiProxyConvoy& proxy() { return client.proxies.convoy(); }
    // The client knows every record of the game by its network id.
    void mapIds(Database::Convoy& fleet)
    {
        // The returned ids are dropped; the calls are made for their effect on the translation.
        // Ships need an id as well as their convoy, because orders such as transferShip name a
        // ship by id.
        client.translation.getId(fleet);
        for (const auto& ship : fleet.ships()) {
            client.translation.getId(*ship);
        }
    }
    // Signed, because the proxy's rows and selections use signed ids with -1 for no record.
    std::int32_t id(Database::Data* record) { return static_cast<std::int32_t>(client.translation.getId(*record)); }

    // Reading does not empty the queue. A test that checks several steps in turn clears sendQueue
    // between them, or the kinds of earlier steps would be counted again.
    std::vector<std::uint8_t> infoKinds()
    {
        std::vector<std::uint8_t> kinds;
        for (const auto* request : queued<Client::ActionRequest>()) {
            kinds.push_back(request->payload().subType);
        }
        return kinds;
    }
    // The entries stay in the list after reading, so a test that loops over cases clears the list
    // itself at the start of each pass.
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    std::vector<std::string> userMessages()
    {
        return ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal");
    }
    // Builds the text under which a posted message is compared: message(45, 1) gives
    // "UiProxyMessages::playSignal(45, 1, 0, 0)". The last two arguments are fixed at 0, so a
    // message posted with other values there would not match.
    static std::string message(std::uint32_t kind, std::uint32_t value)
    {
        return "UiProxyMessages::playSignal(" + std::to_string(kind) + ", " + std::to_string(value) + ", 0, 0)";
    }
    // The selected convoy, in town 0, with the outputs so far taken.
    void selectOwn()
    {
        // The selection comes first, so that whatever it queues or signals is thrown away with the
        // rest and the test sees just what its own order puts out. Open dialogs and the pending
        // target are left as they are; tests that care reset those themselves.
        observation().observeConvoy(convoy);
        sendQueue.clear();
        takeSignals();
        services.clear();
    }
    // A second convoy of the player in the town.
    Database::Convoy& secondConvoy(std::uint32_t ships)
    {
        // The ships are of type 1, not 2 as in the fixture's convoy. The new records get their ids
        // here, so callers can pass them to id() or to orders by id at once.
        Database::Convoy& made =
            TestSupport::TestWorld::addConvoy(*player, home, {.cargo = true, .ships = ships, .shipType = 1});
        mapIds(made);
        return made;
    }
    void atSea(Database::Convoy& fleet, Database::SeaMapCell cell)
    {
        // A convoy at sea has no location, so a town is left first. The cell is then set on the
        // anchor node and the convoy's mover linked before it. There is a single anchor, so tests
        // unlink the mover before they place the convoy again or end.
        if (fleet.location() != nullptr) {
            fleet.setLocation(nullptr);
        }
        anchor.setPosition(cell.x, cell.y, cell);
        fleet.mover().linkBefore(anchor, 0);
    }

    // Owns the game records; the four pointers below are borrowed from it and must not be used
    // once it is gone.
    Database::WorldOwner world;
    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* player = nullptr;
    Database::Convoy* convoy = nullptr;
    // Stands for a place on the sea map in atSea(). Members are destroyed in reverse order, so the
    // anchor goes before world and its convoys, and no mover should still be linked to it then.
    Database::SeaMapNode anchor;
};

// Each ship's points are rounded up to whole thousands before they are added. With 1 and 4999 that
// makes 1 + 5 = 6 out of 10 + 10, so 0.3, where the plain sum of 5000 out of 20000 would give
// 0.25. With no points left the result is held at 0.01 instead of 0.
TEST_F(ConvoyProxyTest, TheConditionSumsWholeHitPointsAndStaysBetweenAHundredthAndOne)
{
    struct Case {
        const char* name;
        std::uint32_t first;
        std::uint32_t second;
        float condition;
    };
    const Case cases[] = {
        {"no hit points left", 0, 0, 0.01f},
        {"whole points rounded up", 1, 4999, 6.0f / 20.0f},
        {"half", 5000, 5000, 0.5f},
        {"undamaged", 10000, 10000, 1.0f},
    };
    for (const Case& c : cases) {
        convoy->ships()[0]->setHitPoints(c.first);
        convoy->ships()[1]->setHitPoints(c.second);
        Client::UiConvoyRow row;
        proxy().fillConvoyRow(row, *convoy);
        EXPECT_FLOAT_EQ(row.condition, c.condition) << c.name;
        EXPECT_EQ(row.ships, 2);
        EXPECT_EQ(row.valid, 1);
    }
    // A fresh row is needed here: the lookup does not touch the row when the id is unknown, so a
    // row filled before would still show the earlier convoy.
    Client::UiConvoyRow unknown;
    proxy().fillConvoyRowById(unknown, 999);
    EXPECT_EQ(unknown.id, -1) << "an unknown id leaves the row as made";
    EXPECT_EQ(unknown.status, 12);
}

TEST_F(ConvoyProxyTest, TheRowStatusFollowsWhereTheConvoyIsAndWhatItDoes)
{
    struct Case {
        const char* name;
        bool inTown;
        std::uint32_t state; // the record's mode
        std::uint32_t order; // the record's state
        std::int32_t status;
    };
    // The mode outranks the place: mode 1 gives 3 although the convoy lies in a town. With nothing
    // special in the mode the order decides, so order 3 gives 2 in town and at sea alike. Status 9
    // is reached in two ways, by order 9 in mode 7 and by mode 11.
    const Case cases[] = {
        {"in town, repairing", true, 1, 0, 3},
        {"in town on a trade route", true, 0, 3, 2},
        {"in town", true, 0, 0, 1},
        {"at sea without a route", false, 7, 0, 1},
        {"at sea on a trade route", false, 7, 3, 2},
        {"at sea on an expedition order", false, 7, 9, 9},
        {"in a sea battle", false, 10, 0, 4},
        {"fleeing", false, 9, 0, 8},
        {"chasing for a player", false, 8, 0, 5},
        {"on an expedition", false, 11, 0, 9},
    };
    for (const Case& c : cases) {
        if (c.inTown) {
            convoy->setLocation(home);
        } else {
            atSea(*convoy, {20, 20});
        }
        convoy->setMode(c.state);
        convoy->setState(c.order);
        Client::UiConvoyRow row;
        proxy().fillConvoyRow(row, *convoy);
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.town, c.inTown ? 0 : -1) << c.name;
        convoy->mover().unlink();
    }
    // The last case left the convoy at sea in mode 11, so place and mode are put back first. The
    // order is still 0, which alone would give status 1; being the town's defender turns it into
    // 5.
    convoy->setLocation(home);
    convoy->setMode(0);
    home->defenceConvoy = convoy;
    Client::UiConvoyRow row;
    proxy().fillConvoyRow(row, *convoy);
    EXPECT_EQ(row.status, 5) << "the town's defender";
    home->defenceConvoy = nullptr;
}

TEST_F(ConvoyProxyTest, AConvoyInASeaBattleIsNotSelectedAndOneOnAnExpeditionNotById)
{
    Database::Convoy& other = secondConvoy(1);
    // A ship is selected beforehand so that a refusal can be told from a success: selecting a
    // convoy clears the ship selection, while a refused call must leave it standing.
    observation().observeShip(other.ships()[0].get());
    takeSignals();
    convoy->setMode(UiProxyConvoy::kStateBattle);
    proxy().selectConvoy(convoy);
    EXPECT_EQ(observation().convoy(), nullptr);
    EXPECT_NE(observation().ship(), nullptr) << "nothing changes";
    EXPECT_TRUE(takeSignals().empty());

    convoy->setMode(UiProxyConvoy::kStateExpedition);
    proxy().selectConvoyById(id(convoy));
    EXPECT_EQ(observation().convoy(), nullptr);

    convoy->setMode(0);
    proxy().selectConvoyById(id(convoy));
    EXPECT_EQ(observation().convoy(), convoy);
    EXPECT_EQ(observation().ship(), nullptr) << "the ship selection is cleared";
    // No signals were taken since the refused call for the convoy on an expedition, so this exact
    // list also shows that the refusal gave none. The order of the two signals counts in the
    // comparison.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{12, 0, -1, 0}, {15, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<std::uint32_t>{Client::MessageUiTownUpdate::kId.value()}))
        << "on the sea map the camera goes to the town the convoy lies in";
    EXPECT_EQ(proxy().selectedConvoyId(), id(convoy));
}

TEST_F(ConvoyProxyTest, TheFleetListSortsByEachKindAndReversesFirstBetweenTheNameKinds)
{
    Database::Convoy& second = secondConvoy(1);
    Database::Convoy& third = secondConvoy(3);
    // With capacities of 100, 300 and 200 in the order of the list, the four sort kinds give four
    // different orders, so a kind that does nothing, or sorts by the wrong key, cannot pass by
    // chance.
    second.cargo()->setCapacity(300);
    third.cargo()->setCapacity(200);
    proxy().showFleetList(true);
    const auto order = [&] {
        std::vector<std::int32_t> ids;
        for (const auto& row : proxy().fleetRows()) {
            ids.push_back(row.id);
        }
        return ids;
    };
    const std::vector<std::int32_t> listed = {id(convoy), id(&second), id(&third)};
    EXPECT_EQ(order(), listed) << "equal names keep the player's order";
    takeSignals();

    // Sorting equal names would change nothing by itself, so the reversal has to come from the
    // switch between the two name kinds: first, second, third becomes third, second, first.
    proxy().setSortKind(1);
    EXPECT_EQ(order(), (std::vector<std::int32_t>{id(&third), id(&second), id(convoy)}))
        << "descending after ascending reverses the rows of equal names";
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 0, -1, 0}}));

    struct Case {
        std::int32_t kind;
        std::vector<std::int32_t> ids;
    };
    // Kind 2 runs by rising capacity, 100, 200, 300, and kind 3 by falling capacity. No two
    // capacities are equal, so the order left by the kind before has no influence.
    const Case cases[] = {
        {2, {id(convoy), id(&third), id(&second)}},
        {3, {id(&second), id(&third), id(convoy)}},
    };
    for (const Case& c : cases) {
        proxy().setSortKind(c.kind);
        EXPECT_EQ(order(), c.ids) << "capacity kind " << c.kind;
    }
}

TEST_F(ConvoyProxyTest, TheFleetListAsksEveryThreeSecondsOfClientTimeUntilItCloses)
{
    // Sets the client time before the list opens. The request made on opening then counts from
    // 100, and the next one is due three seconds later.
    proxy().update(100.0f);
    proxy().showFleetList(true);
    EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{UiProxyConvoy::kFleetListWindow, true}));
    EXPECT_EQ(infoKinds(), (std::vector<std::uint8_t>{4}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{18, 0, -1, 0}}));
    sendQueue.clear();

    struct Step {
        float time;
        std::vector<std::uint8_t> kinds;
    };
    // The wait runs from the last request, not on a fixed grid. The one due at 103 goes out at
    // 103.1, so 106.0 is still too early, 2.9 seconds later, and 106.2 is the next to send.
    // Opening asked for kind 4 alone; the repeats ask for 0 and 4.
    const Step steps[] = {
        {100.016f, {}}, {101.0f, {}}, {102.9f, {}}, {103.1f, {0, 4}}, {103.2f, {}}, {106.0f, {}}, {106.2f, {0, 4}},
    };
    for (const Step& step : steps) {
        proxy().update(step.time);
        EXPECT_EQ(infoKinds(), step.kinds) << "at " << step.time;
        sendQueue.clear();
    }
    // Three seconds have passed again since 106.2, so this update is due. With the cart trains
    // shown it asks for kind 3 in place of 0 and 4.
    client.proxies.trekList().setShowsCarts(true);
    proxy().update(109.3f);
    EXPECT_EQ(infoKinds(), (std::vector<std::uint8_t>{3})) << "the cart trains' list";
    sendQueue.clear();

    proxy().showFleetList(false);
    EXPECT_FALSE(proxy().isFleetListOpen());
    EXPECT_TRUE(proxy().fleetRows().empty());
    // Both times lie more than three seconds after the request at 109.3, so an open list would
    // have asked at each. The queue is not cleared in between, and one check after the loop covers
    // both.
    for (float time : {113.0f, 200.0f}) {
        proxy().update(time);
    }
    EXPECT_TRUE(infoKinds().empty()) << "no requests once the list is closed";
}

TEST_F(ConvoyProxyTest, TheOpenListFollowsCreatedChangedAndDestroyedConvoys)
{
    proxy().showFleetList(true);
    takeSignals();
    Database::Convoy& made = secondConvoy(1);
    id(&made);
    proxy().onConvoyCreated(&made);
    EXPECT_EQ(proxy().fleetRows().size(), 2u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 0, -1, 0}}));

    // A changed convoy whose row keeps its place gives signal 16 with its id, so that one row can
    // be refreshed. When the place changes, as further down, signal 17 announces the whole list
    // instead.
    proxy().onConvoyChanged(convoy);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{16, 0, id(convoy), 0}})) << "refilled in place";
    // Kind 2 sorts by rising capacity, so with 500 against 100 the changed convoy must end up
    // last.
    proxy().setSortKind(2);
    takeSignals();
    made.cargo()->setCapacity(500);
    convoy->cargo()->setCapacity(100);
    proxy().onConvoyChanged(&made);
    EXPECT_EQ(proxy().fleetRows().back().id, id(&made));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 0, -1, 0}})) << "the row moved";

    proxy().onConvoyDestroyed(&made);
    EXPECT_EQ(proxy().fleetRows().size(), 1u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{17, 0, -1, 0}}));

    auto stranger = Core::makeRef<Database::Trader>();
    stranger->kind = 7; // named by its convoys' numbers
    Database::Convoy& foreign = TestSupport::TestWorld::addConvoy(*stranger, home, {.ships = 1});
    proxy().onConvoyCreated(&foreign);
    EXPECT_EQ(proxy().fleetRows().size(), 1u) << "another trader's convoy has no row";
    // Dissolved here while the local reference still keeps its trader alive; the town it lies in
    // belongs to the fixture and lives on after this test's variables.
    foreign.dissolve();
}

// Kind 1 is listed wherever it lies, kind 4 just when the selected convoy is at sea within one
// cell, diagonals included. From 33, 31 the flotsam at 31, 31 is two cells away and left out; from
// 32, 32 it is one cell away in both directions and listed.
TEST_F(ConvoyProxyTest, FlotsamShownOnlyNearTheSelectedConvoyIsListedOnlyThere)
{
    const auto addFlotsam = [&](std::uint32_t kind, Database::SeaMapCell cell) {
        auto flotsam = Core::makeRef<Database::Flotsam>();
        flotsam->initialize(kind, Database::Flotsam::kNoTimer, world.get());
        flotsam->node().setPosition(cell.x, cell.y, cell);
        // The first byte decides whether the flotsam is listed at all. The one named hidden gets
        // it set back to 0 and never appears, not even in the last case, where the convoy lies
        // right beside it.
        flotsam->node().setBytes(1, 0);
        return flotsam;
    };
    const auto plain = addFlotsam(1, {30, 30});
    const auto near = addFlotsam(4, {31, 31});
    const auto hidden = addFlotsam(1, {33, 33});
    hidden->node().setBytes(0, 0);
    const auto listedKinds = [&] {
        std::vector<Client::UiFlotsamPositionInfo> list;
        proxy().flotsamPositions(list);
        std::vector<std::uint8_t> kinds;
        for (const auto& entry : list) {
            kinds.push_back(entry.kind);
        }
        return kinds;
    };
    struct Case {
        const char* name;
        bool selected;
        bool atSeaThere;
        Database::SeaMapCell cell;
        std::vector<std::uint8_t> kinds;
    };
    // The order matters: the loop never puts the convoy back into its town, so the case in port
    // has to come before those at sea.
    const Case cases[] = {
        {"no convoy selected", false, false, {}, {1}},
        {"the convoy in port", true, false, {}, {1}},
        {"at sea two cells off", true, true, {33, 31}, {1}},
        {"at sea one cell off diagonally", true, true, {32, 32}, {1, 4}},
    };
    for (const Case& c : cases) {
        observation().observeConvoy(c.selected ? convoy : nullptr);
        if (c.atSeaThere) {
            atSea(*convoy, c.cell);
        }
        EXPECT_EQ(listedKinds(), c.kinds) << c.name;
        convoy->mover().unlink();
    }
    // The flotsam is held by this test's references while the world lives until the fixture ends,
    // so it is taken off the sea map before the references go.
    for (const auto& flotsam : {plain, near, hidden}) {
        flotsam->unlinkFromSeaMap();
    }
}

TEST_F(ConvoyProxyTest, SailingOrdersToATownAreRefusedHeldForAnAnswerOrSent)
{
    struct Case {
        const char* name;
        std::uint32_t townFlags;
        std::uint32_t cargo;
        std::uint32_t state;
        std::int32_t pendingBefore;
        std::vector<std::string> messages;
        std::vector<std::int32_t> dialogs;
        std::int32_t pendingAfter;
        bool sent;
    };
    // A refused order leaves the pending target alone, which the arbitrary 7 in the first case
    // shows. A convoy under repair opens dialog 45 and keeps town 1 as the pending target; if an
    // answer is already pending, no second dialog opens. The river town is the odd one: message 19
    // is posted, yet the order is sent all the same.
    const Case cases[] = {
        {"a town without harbour", 0x10, 0, 0, 7, {message(45, 1)}, {}, 7, false},
        {"overloaded", 0, 150, 0, -1, {message(35, 0)}, {}, -1, false},
        {"laid up for repair", 0, 0, 1, -1, {}, {45}, 1, false},
        {"laid up while an answer is pending", 0, 0, 1, 1, {}, {}, 1, false},
        {"free to sail", 0, 0, 0, -1, {}, {}, -1, true},
        {"a river town for a convoy that cannot sail rivers", 0x1, 0, 0, -1, {message(19, 0)}, {}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectOwn();
        client.proxies.dialogList().clear();
        client.proxies.dialogList().setClient(&client);
        away->setStickyFlags(c.townFlags);
        // Written in each pass, so the flag is set for the river town and cleared for the other
        // cases.
        convoy->setFlags(UiProxyConvoy::kNoRiversFlag, c.townFlags == 0x1);
        // The hold is emptied before it is filled, so each pass carries exactly its own cargo and
        // the 150 of the overloaded case does not stop the later ones.
        convoy->cargo()->removeGoods(0, 1000);
        convoy->cargo()->addGoods(0, c.cargo);
        convoy->setMode(c.state);
        // Set anew each time, because earlier passes leave 7 or 1 behind and a pending target
        // makes the proxy ignore the next order.
        proxy().setPendingTarget(c.pendingBefore);
        proxy().sendConvoyToTown(1);
        EXPECT_EQ(userMessages(), c.messages);
        EXPECT_EQ(dialogKinds(), c.dialogs);
        EXPECT_EQ(proxy().pendingTarget(), c.pendingAfter);
        const auto sent = queued<Client::ActionPlayerSendConvoy>();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0]->payload().location.get(), away);
            EXPECT_EQ(sent[0]->payload().convoy.get(), convoy);
        }
    }
}

// The same overload, 150 in a hold of 100, is refused for both kinds of target, but with different
// messages: 17 for a position and 35 for a town.
TEST_F(ConvoyProxyTest, AnOverloadedConvoySentToAPositionHearsMessageSeventeen)
{
    selectOwn();
    convoy->cargo()->addGoods(0, 150);
    proxy().sendConvoyToPosition(5, 6);
    EXPECT_EQ(userMessages(), (std::vector<std::string>{message(17, 0)}));
    EXPECT_TRUE(queued<Client::ActionPlayerSendConvoy>().empty());
}

TEST_F(ConvoyProxyTest, AnsweringAConfirmationAlwaysClearsThePendingTarget)
{
    selectOwn();
    // A convoy under repair does not sail at once: the order is held as the pending target and a
    // dialog asks first. The mode is not changed before the answer, so accepting has to send the
    // order without running into the same question again.
    convoy->setMode(UiProxyConvoy::kStateRepairing);
    proxy().sendConvoyToTown(1);
    ASSERT_EQ(proxy().pendingTarget(), 1);
    ASSERT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyConvoy::kAbortRepairDialog}));
    // The accepting answer through the building proxy sends the held order.
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(),
                                                   client.proxies.dialogList().entries()[0]->dialog.get());
    EXPECT_EQ(proxy().pendingTarget(), UiProxyConvoy::kNoTarget);
    const auto sent = queued<Client::ActionPlayerSendConvoy>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().location.get(), away);

    // Without a selected convoy nothing can be sent, and still nothing stays pending.
    sendQueue.clear();
    proxy().setPendingTarget(UiProxyConvoy::kPositionTarget);
    observation().observeConvoy(nullptr);
    proxy().sendToPendingTarget();
    EXPECT_EQ(proxy().pendingTarget(), UiProxyConvoy::kNoTarget);
    EXPECT_TRUE(queued<Client::ActionPlayerSendConvoy>().empty());
}

TEST_F(ConvoyProxyTest, ClosingTheOrganiseWindowAsksOnlyForTheSailorsStillMissing)
{
    for (const auto& ship : convoy->ships()) {
        // The crew a ship can hold, in whole sailors, whereas the crew aboard is kept in
        // thousandths: 5000 stands for five.
        ship->setValueS(10);
        ship->setValueR(5000); // five sailors of ten
    }
    observation().observeTown(home);
    selectOwn();
    struct Case {
        const char* name;
        std::uint32_t crewEach; // thousandths
        std::uint32_t wanted;
        std::vector<std::uint32_t> requested;
    };
    // Both ships count together. With 5000 each there are 10 aboard, so 20 wanted asks for the
    // missing 10 and 10 wanted for none. With 10000 each both ships are full at 20, and wanting 25
    // still asks for nothing.
    const Case cases[] = {
        {"the crew is complete", 10000, 25, {}},
        {"no more wanted than aboard", 5000, 10, {}},
        {"ten more wanted", 5000, 20, {10}},
    };
    for (const Case& c : cases) {
        for (const auto& ship : convoy->ships()) {
            ship->setValueR(c.crewEach);
        }
        // Opening sets the wanted number back to the sailors aboard, so the number chosen in an
        // earlier pass does not carry over. The queue is cleared after it, which leaves just the
        // requests made by closing.
        ASSERT_TRUE(proxy().openOrganize()) << c.name;
        EXPECT_EQ(proxy().organiseMode(), UiProxyConvoy::kOrganiseHarbour);
        EXPECT_EQ(proxy().wantedSailors(), c.crewEach / 1000 * 2) << "the sailors aboard";
        proxy().setWantedSailors(c.wanted);
        sendQueue.clear();
        proxy().closeOrganize();
        std::vector<std::uint32_t> requested;
        for (const auto* request : queued<Client::ActionPlayerSailorsConvoy>()) {
            requested.push_back(request->payload().count);
        }
        EXPECT_EQ(requested, c.requested) << c.name;
        EXPECT_EQ(proxy().organiseMode(), UiProxyConvoy::kOrganiseClosed);
        // Works off the window requests of this pass before the next one opens the window again.
        state().processWindowRequests();
    }
}

TEST_F(ConvoyProxyTest, TakingALastShipOutOfItsConvoyNeedsAnEmptyHoldAndAConfirmation)
{
    Database::Convoy& single = secondConvoy(1);
    observation().observeTown(home);
    selectOwn();
    // With a second convoy observed the window works between two convoys; without one, as in the
    // test before, it opens on the harbour.
    observation().observeSecondConvoy(&single);
    ASSERT_TRUE(proxy().openOrganize());
    ASSERT_EQ(proxy().organiseMode(), UiProxyConvoy::kOrganiseConvoys);
    Database::Ship* last = single.ships()[0].get();

    // The hold is checked before the question is asked: with goods aboard the player gets message
    // 18 and no dialog. The return value is false both for this refusal and for an order that
    // waits for an answer.
    single.cargo()->addGoods(0, 5);
    EXPECT_FALSE(proxy().transferShip(id(last), 0));
    EXPECT_EQ(userMessages(), (std::vector<std::string>{message(18, 0)}));

    single.cargo()->removeGoods(0, 5);
    EXPECT_FALSE(proxy().transferShip(id(last), 0));
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyConvoy::kConvoyDisbandDialog}));
    // The side is remembered while the dialog is open, because answerConvoyDisband() takes no
    // arguments and must still know which way the ship goes.
    EXPECT_EQ(proxy().transferSide(), 0);
    EXPECT_TRUE(queued<Client::ActionShipTransfer>().empty());

    proxy().answerConvoyDisband();
    const auto moves = queued<Client::ActionShipTransfer>();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->payload().ship.get(), last);
    EXPECT_EQ(moves[0]->payload().convoy.get(), convoy) << "into the selected convoy";
    EXPECT_EQ(proxy().transferSide(), UiProxyConvoy::kNoTransferSide);

    sendQueue.clear();
    // Side 1 moves a ship out of the selected convoy, side 0 into it. The convoy has two ships, so
    // one may leave at once. The earlier move was merely queued, so the other convoy still holds
    // its ship and can take this one.
    EXPECT_TRUE(proxy().transferShip(id(convoy->ships()[0].get()), 1)) << "not the last of its convoy";
    ASSERT_EQ(queued<Client::ActionShipTransfer>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionShipTransfer>()[0]->payload().convoy.get(), &single);
}

TEST_F(ConvoyProxyTest, SailorsMoveBetweenTwoConvoysOfTheLocalPlayerOnlyAndEitherWay)
{
    Database::Convoy& second = secondConvoy(1);
    observation().observeTown(home);
    selectOwn();
    observation().observeSecondConvoy(&second);
    const auto stranger = Core::makeRef<Database::Trader>();
    struct Case {
        const char* name;
        bool toSecond;
        Database::Trader* localPlayer;
        Database::Convoy* observedSecond;
        Database::Convoy* from; // null: nothing asked
        Database::Convoy* to;
    };
    // Both convoys belong to the player throughout. The third case therefore changes who the local
    // player is instead of using foreign convoys, and the fourth takes the second convoy away.
    const Case cases[] = {
        {"to the second convoy", true, player, &second, convoy, &second},
        {"back to the selected one", false, player, &second, &second, convoy},
        {"another's convoys", true, stranger.get(), &second, nullptr, nullptr},
        {"no second convoy", true, player, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        observation().setLocalPlayer(c.localPlayer);
        observation().observeSecondConvoy(c.observedSecond);
        sendQueue.clear();
        // True means that there was a client to ask, not that sailors will move: it is returned
        // even in the two cases that queue nothing.
        EXPECT_TRUE(proxy().transferSailors(c.toSecond)) << c.name;
        const auto moves = queued<Client::ActionPlayerConvoyTransferSailors>();
        if (c.from == nullptr) {
            EXPECT_TRUE(moves.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(moves.size(), 1u) << c.name;
        EXPECT_EQ(moves[0]->payload().source.get(), c.from) << c.name;
        EXPECT_EQ(moves[0]->payload().target.get(), c.to) << c.name;
        EXPECT_EQ(moves[0]->payload().count, Client::ActionPlayerConvoyTransferSailors::kSailors);
    }
    // The stranger lives only as long as this test, so the local player must not be left pointing
    // at it, whatever order the cases are in.
    observation().setLocalPlayer(player);

    Client::UiProxyConvoy unconnected;
    EXPECT_FALSE(unconnected.transferSailors(true)) << "no client to ask";
}

TEST_F(ConvoyProxyTest, AConvoyHoldingItsTownAsksFirstAndTheRefusalForgetsTheOrder)
{
    struct Case {
        const char* name;
        bool blockades;
        std::int32_t dialog;
    };
    const Case cases[] = {
        {"blockading its town", true, UiProxyConvoy::kCancelSiegeDialog},
        {"defending its town", false, UiProxyConvoy::kCancelBlockadeDialog},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectOwn();
        client.proxies.dialogList().clear();
        client.proxies.dialogList().setClient(&client);
        if (c.blockades) {
            home->dataPart->blockade = convoy;
        } else {
            home->defenceConvoy = convoy;
        }
        // Although the order names a town, it is held as a position with the town's cell, 40 and
        // 12, where the repair question keeps the town's number. While it waits, the order to 3, 4
        // must neither replace the target nor open another dialog.
        proxy().sendConvoyToTown(1);
        EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{c.dialog}));
        EXPECT_EQ(proxy().pendingTarget(), UiProxyConvoy::kPositionTarget);
        EXPECT_EQ(proxy().targetX(), 40);
        EXPECT_EQ(proxy().targetY(), 12);
        proxy().sendConvoyToPosition(3, 4);
        EXPECT_EQ(dialogKinds().size(), 1u) << "a second order while one is pending does nothing";
        EXPECT_EQ(proxy().targetX(), 40);
        // Takes the dialog first and the list second, the other way round from
        // dispatchDialogAnswer(). Cancelling drops the held order, so nothing is sent.
        client.proxies.building().dispatchDialogCancel(client.proxies.dialogList().entries()[0]->dialog.get(),
                                                       client.proxies.dialogList());
        EXPECT_EQ(proxy().pendingTarget(), UiProxyConvoy::kNoTarget);
        EXPECT_TRUE(queued<Client::ActionPlayerSendConvoy>().empty());
        // Both holds are released, so that the next pass has just the one it sets itself.
        home->dataPart->blockade = nullptr;
        home->defenceConvoy = nullptr;
    }
}

TEST_F(ConvoyProxyTest, WithoutAConvoyASelectedLaidUpShipIsOfferedAsANewConvoy)
{
    Database::Ship* ship = convoy->ships()[1].get();
    // The ship is moved from the convoy to the harbour by hand, and the change has to be made on
    // each side: the convoy's list, the ship's own convoy and location, and the town's list of
    // laid up ships.
    convoy->removeShip(ship);
    ship->setConvoy(nullptr);
    ship->setLayUpLocation(home);
    home->dataPart->laidUpShips.emplace_back(ship);
    observation().observeShip(ship);
    EXPECT_TRUE(proxy().canFormConvoy());
    // No convoy is selected, so there is nothing to send; because a laid up ship is selected, the
    // order leads to a dialog instead of being dropped.
    proxy().sendConvoyToPosition(5, 5);
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{UiProxyConvoy::kSelectedShipHintDialog}));
    // Its answer opens the window of the new convoy.
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(),
                                                   client.proxies.dialogList().entries()[0]->dialog.get());
    EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{UiProxyConvoy::kCreateConvoyWindow, true}));
    proxy().createConvoy(Core::WideString(u"Neue Fahrt"));
    const auto made = queued<Client::ActionShipCreateConvoy>();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->payload().ship.get(), ship);

    // A value above zero here marks the ship as under repair. It is still laid up and selected, so
    // this alone makes the answer change.
    ship->setValueQ(500);
    EXPECT_FALSE(proxy().canFormConvoy()) << "a ship under repair";
}

TEST_F(ConvoyProxyTest, ThePirateFlagAndTheWatchNeedArmedShipsAndTheOpenSea)
{
    struct Case {
        const char* name;
        bool watch;
        bool on;
        bool armed;
        bool inTown;
        bool blockading;
        std::vector<std::string> messages;
        bool sent;
    };
    // Each refused case breaks a single condition, so its message is certain to come from that
    // one. Missing arms give 28 for both orders, while lying in a town gives 27 for the flag and
    // 33 for the watch. Lowering the flag is refused with 29 during a blockade.
    const Case cases[] = {
        {"the flag without armed ships", false, true, false, false, false, {message(28, 0)}, false},
        {"the flag in a town", false, true, true, true, false, {message(27, 0)}, false},
        {"the flag at sea", false, true, true, false, false, {}, true},
        {"the flag down while blockading", false, false, true, true, true, {message(29, 0)}, false},
        {"the watch without armed ships", true, true, false, false, false, {message(28, 0)}, false},
        {"the watch in a town", true, true, true, true, false, {message(33, 0)}, false},
        {"the watch at sea", true, true, true, false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectOwn();
        convoy->ships()[0]->setFlag(c.armed);
        // True in just the one case that lowers the flag, so that there is a flag to take down;
        // the others start without it.
        convoy->setFlags(UiProxyConvoy::kPirateFlag, !c.watch && !c.on);
        if (c.inTown) {
            convoy->setLocation(home);
        } else {
            atSea(*convoy, {20, 20});
        }
        home->dataPart->blockade = c.blockading ? convoy : nullptr;
        if (c.watch) {
            proxy().setWatching(c.on, -1);
        } else {
            proxy().setPirateFlag(c.on);
        }
        EXPECT_EQ(userMessages(), c.messages);
        const std::size_t sent =
            c.watch ? queued<Client::ActionPlayerWatchConvoy>().size() : queued<Client::ActionPlayerPirateConvoy>().size();
        EXPECT_EQ(sent, c.sent ? 1u : 0u);
        convoy->mover().unlink();
        home->dataPart->blockade = nullptr;
    }
}

// The convoy lies in town 0 and the market asked for is that of town 1. The trade proxy then keeps
// its window closed and passes the wish on as an ordinary sailing order.
TEST_F(ConvoyProxyTest, TheMarketOfATownElsewhereSendsTheSelectedConvoyThere)
{
    selectOwn();
    client.proxies.trade().openMarketOfListTown(1);
    EXPECT_FALSE(client.proxies.trade().isOpen());
    const auto sent = queued<Client::ActionPlayerSendConvoy>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().location.get(), away);
}

TEST_F(ConvoyProxyTest, ShipRowsRunByTypeGunsAndArmsAndComeFromTheCacheUntilTheShipsChange)
{
    Database::Ship* first = convoy->ships()[0].get();
    Database::Ship* second = convoy->ships()[1].get();
    // The sort key is the ship type plus two for each gun: 2 + 2 * 1 = 4 for this ship and 2 + 2 *
    // 2 = 6 for the other, which therefore comes first.
    first->applyUpgrade(0, 1, 10000, 50, 0); // type 2 + 2 guns: key 4
    second->applyUpgrade(0, 2, 10000, 50, 0); // key 6
    std::vector<Client::UiShipRow> rows;
    const auto ids = [&] {
        std::vector<std::int32_t> order;
        for (const auto& row : rows) {
            order.push_back(row.id);
        }
        return order;
    };
    proxy().shipRows(rows, convoy, false);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{id(second), id(first)})) << "by decreasing key";
    // Arming raises this ship's key from 4 to 104, above the other's 6. The order is cached, so
    // the new key has no effect until the third argument forces a new sort, while the contents of
    // the rows are up to date at once.
    first->setFlag(true);
    proxy().shipRows(rows, convoy, false);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{id(second), id(first)})) << "the cache keeps its order";
    EXPECT_EQ(rows[1].armed, 1) << "but the rows are filled anew";
    proxy().shipRows(rows, convoy, true);
    EXPECT_EQ(ids(), (std::vector<std::int32_t>{id(first), id(second)})) << "forced: an armed ship counts 100 more";
    // The rows still hold two ships from the call before, so an empty result shows that the list
    // is cleared when there is no convoy.
    proxy().shipRows(rows, nullptr, false);
    EXPECT_TRUE(rows.empty());
}

TEST_F(ConvoyProxyTest, ArmingAShipIsCheckedAndRefusalsNameTheirReason)
{
    selectOwn();
    Database::Ship* ship = convoy->ships()[0].get();
    struct Case {
        const char* name;
        std::uint8_t guns;
        bool armed;
        bool wanted;
        std::vector<std::string> messages;
        bool sent;
    };
    // A ship that is already as wanted gets neither a message nor a request, which sets it apart
    // from the refusal for missing guns, where message 32 carries the reason 3.
    const Case cases[] = {
        {"a ship with guns", 4, false, true, {}, true},
        {"a ship without guns", 0, false, true, {message(32, 3)}, false},
        {"already armed", 4, true, true, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The convoy is selected once before the loop, so the outputs of the previous case have to
        // be cleared here.
        sendQueue.clear();
        services.clear();
        ship->applyUpgrade(0, c.guns, 10000, 50, 0);
        ship->setFlag(c.armed);
        proxy().setShipArmed(id(ship), c.wanted);
        EXPECT_EQ(userMessages(), c.messages);
        EXPECT_EQ(queued<Client::ActionShipRequestBattleShip>().size(), c.sent ? 1u : 0u);
    }
}

TEST_F(ConvoyProxyTest, SailorsAreHiredAndDismissedOnlyInTheTownThePlayerIsIn)
{
    selectOwn();
    // The convoy does lie in a town, but what counts is the town the player has open, and none is
    // observed yet.
    proxy().requestSailors(3);
    proxy().dismissSailors();
    EXPECT_TRUE(queued<Client::ActionPlayerSailorsConvoy>().empty()) << "the player is in no town";

    observation().observeTown(home);
    // Asking for 0 sailors sends nothing, so the three calls leave two requests.
    proxy().requestSailors(0);
    proxy().requestSailors(3);
    proxy().dismissSailors();
    const auto requests = queued<Client::ActionPlayerSailorsConvoy>();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]->payload().count, 3u);
    EXPECT_TRUE(requests[0]->payload().hire);
    EXPECT_EQ(requests[1]->payload().count, UiProxyConvoy::kDismissedSailors);
    // Hiring and dismissing share one request; this field tells them apart, and a dismissal
    // carries a fixed count instead of one from the caller.
    EXPECT_FALSE(requests[1]->payload().hire);

    sendQueue.clear();
    convoy->setState(UiProxyConvoy::kOrderGuarding);
    proxy().dismissSailors();
    EXPECT_TRUE(queued<Client::ActionPlayerSailorsConvoy>().empty());
    EXPECT_EQ(userMessages(), (std::vector<std::string>{message(39, 0)})) << "a convoy guarding the town";
}

TEST_F(ConvoyProxyTest, TheHarbourSideTradesShipsWithTheTownAndTheWindowClosesWhenTheConvoyLeaves)
{
    auto laid = Core::makeRef<Database::Ship>();
    laid->setOwner(player);
    laid->setLayUpLocation(home);
    home->dataPart->laidUpShips.push_back(laid);
    client.translation.getId(*laid);
    world->setWorldTime(100);
    observation().observeTown(home);
    selectOwn();
    ASSERT_TRUE(proxy().openOrganize());
    ASSERT_EQ(proxy().organiseMode(), UiProxyConvoy::kOrganiseHarbour);
    std::vector<Client::UiShipRow> harbour;
    proxy().organiseShipRows(harbour, 0);
    ASSERT_EQ(harbour.size(), 1u);
    EXPECT_EQ(harbour[0].id, id(laid.get()));

    // The side tells where the ship comes from: 0 is the harbour and 1 the convoy. The request
    // names a convoy as its goal in the first case and a town in the second. The convoy has two
    // ships, so no question about disbanding comes up.
    EXPECT_TRUE(proxy().transferShip(id(laid.get()), 0));
    EXPECT_TRUE(proxy().transferShip(id(convoy->ships()[0].get()), 1));
    const auto moves = queued<Client::ActionShipTransfer>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0]->payload().convoy.get(), convoy) << "the harbour's ship joins the convoy";
    EXPECT_EQ(moves[1]->payload().town.get(), home) << "the convoy's ship is laid up";

    // Leaving the town closes nothing by itself; the next update() notices that the convoy is
    // gone, ends the organise mode and asks for the window to be closed.
    atSea(*convoy, {20, 20});
    proxy().update(1.0f);
    EXPECT_EQ(proxy().organiseMode(), UiProxyConvoy::kOrganiseClosed) << "the convoy left the town";
    EXPECT_EQ(state().windowRequests().back(), (StateMgr::WindowRequest{UiProxyConvoy::kOrganizeWindow, false}));
    convoy->mover().unlink();
    laid->setLayUpLocation(nullptr);
}

TEST_F(ConvoyProxyTest, TheSeaMapListsTheSeaBattlesOfKindFiveInWhichThePlayerFights)
{
    auto stranger = Core::makeRef<Database::Trader>();
    stranger->kind = 7; // named by its convoys' numbers
    Database::Convoy& foreign = TestSupport::TestWorld::addConvoy(*stranger, nullptr, {.ships = 1});
    Database::Convoy& alsoForeign = TestSupport::TestWorld::addConvoy(*stranger, nullptr, {.ships = 1});
    struct Case {
        Database::Convoy* first;
        Database::Convoy* second;
        std::uint8_t kind;
        bool listed;
    };
    // Both conditions are needed: the second battle has the player but kind 4, the third has kind
    // 5 but two foreign convoys. In the first the player's convoy is the second party, so both
    // sides must be looked at.
    const Case cases[] = {
        {&foreign, convoy, 5, true},
        {convoy, &foreign, 4, false},
        {&foreign, &alsoForeign, 5, false},
    };
    std::vector<Core::RefPtr<Database::SeaBattle>> battles;
    std::vector<std::int32_t> expected;
    for (const Case& c : cases) {
        auto battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(world.get(), c.first, c.second, c.kind, 0);
        battle->mapNode().setPosition(7.0f, 9.0f, {7, 9});
        world->seaBattles().push_back(battle);
        if (c.listed) {
            expected.push_back(id(battle.get()));
        }
        battles.push_back(battle);
    }
    std::vector<Client::UiSeabattlePositionInfo> list;
    proxy().seabattlePositions(list);
    std::vector<std::int32_t> listed;
    for (const auto& entry : list) {
        listed.push_back(entry.id);
        EXPECT_EQ(entry.kind, Client::UiSeabattlePositionInfo::kSeaBattle);
        EXPECT_EQ(entry.mapX, 7);
        EXPECT_EQ(entry.mapY, 9);
    }
    EXPECT_EQ(listed, expected);

    Client::UiBattleNames names;
    proxy().battleNames(expected.front(), names);
    EXPECT_EQ(names.id, expected.front());
    EXPECT_FALSE(names.first.isEmpty());
    // The same names object is used again on purpose: an unknown battle resets its id to -1,
    // unlike the convoy row, which an unknown id leaves untouched.
    proxy().battleNames(12345, names);
    EXPECT_EQ(names.id, -1) << "no battle of that id";
    // The battles refer to the two foreign convoys, so they leave the world before the convoys are
    // dissolved.
    world->seaBattles().clear();
    foreign.dissolve();
    alsoForeign.dissolve();
}

TEST_F(ConvoyProxyTest, TheHoverTooltipNamesTheConvoyAndMarksARepairOnlyWhileTheTownViewHovers)
{
    Client::UiProxyTownInfo& info = client.proxies.townInfo();
    Core::WideString text;
    info.hoveredConvoy = convoy;
    EXPECT_EQ(proxy().hoveredConvoyTooltip(text), -1) << "without the hover flag";
    EXPECT_TRUE(text.isEmpty());

    // From here on the hover flag stays set, so the -1 at the end comes from the missing convoy
    // and not from the flag.
    info.cursorInfo().hover = true;
    // The value picks the custom name of the same number from the player's data, which is set on
    // the next line.
    convoy->setNameValue(2);
    player->playerData->setCustomName(2, u"Seagull");
    EXPECT_EQ(proxy().hoveredConvoyTooltip(text), id(convoy));
    EXPECT_EQ(text.view(), u"Seagull") << "the title alone";
    convoy->setMode(UiProxyConvoy::kStateRepairing);
    proxy().hoveredConvoyTooltip(text);
    EXPECT_TRUE(text.view().starts_with(u"ID_GUI_TT_ICON_TMPL")) << "with the repair's icon line";

    info.hoveredConvoy = nullptr;
    EXPECT_EQ(proxy().hoveredConvoyTooltip(text), -1);
    EXPECT_EQ(proxy().hoveredShipTooltip(text), -1);
}

} // namespace

namespace {

TEST_F(ConvoyProxyTest, TheLaidUpShipsRunByTheirTownsCitizensThenByTypeAndCapacityNewestFirstAmongEquals)
{
    // The citizens decide first: with 5000 against 3000 the ship in away leads, although it has
    // the lowest type and the smallest capacity of all.
    home->market()->setCountValue(3000);
    away->market()->setCountValue(5000);
    struct Laid {
        Database::Town* town;
        std::uint8_t type;
        std::uint16_t capacity;
    };
    // In the order the towns hold them; the last two of the home town are alike.
    const Laid plan[] = {{home, 2, 100}, {home, 3, 50}, {away, 1, 10}, {home, 3, 80}, {home, 3, 80}};
    // The positions here match the plan, so the expected order reads 2, 4, 3, 1, 0. In the home
    // town type 3 comes before type 2 even though the latter holds 100, then 80 before 50, and of
    // the two alike ships the later, 4, before 3.
    std::vector<Core::RefPtr<Database::Ship>> ships;
    for (const Laid& laid : plan) {
        auto ship = Core::makeRef<Database::Ship>();
        ship->setOwner(player);
        ship->setType(laid.type);
        ship->setCapacity(laid.capacity);
        ship->setLayUpLocation(laid.town);
        laid.town->dataPart->laidUpShips.push_back(ship);
        client.translation.getId(*ship);
        ships.push_back(ship);
    }
    // The ships are already in the harbours when the list is opened, and laidUpShips() is read
    // right afterwards without any update in between.
    proxy().showFleetList(true);
    std::vector<std::int32_t> order;
    for (const UiProxyConvoy::LaidUpShip& laid : proxy().laidUpShips()) {
        order.push_back(laid.row.id);
    }
    EXPECT_EQ(order, (std::vector<std::int32_t>{id(ships[2].get()), id(ships[4].get()), id(ships[3].get()),
                                                id(ships[1].get()), id(ships[0].get())}))
        << "the larger town first; then type and capacity, the later of two alike ships before the earlier";
    ASSERT_FALSE(proxy().laidUpShips().empty());
    EXPECT_EQ(proxy().laidUpShips()[0].townIndex, away->index);

    // The list is closed first, so the proxy no longer shows these ships when they lose their
    // location and the towns let go of them.
    proxy().showFleetList(false);
    for (const auto& ship : ships) {
        ship->setLayUpLocation(nullptr);
    }
    home->dataPart->laidUpShips.clear();
    away->dataPart->laidUpShips.clear();
}

} // namespace
