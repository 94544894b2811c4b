// The shipyard proxy over a client whose state manager, send queue, dialog list and GUI signals
// are real, in a town with a shipyard: requests are read back from the send queue, window
// requests from the state manager, dialogs from the dialog list, the sound from the null device's
// event list.
#include "client/PostedMessages.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyShipyard.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipOrder.h"
#include "database/RecordArray.h"
#include "database/Fleet/ShipYard.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "core/StringDatabase.h"
#include "sound/EventSystem/EventSystem.h"
#include "sound/SoundSystem.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Client::ShipyardOrderRow;
using Client::StateMgr;
using Client::UiProxyShipyard;

constexpr std::uint32_t kFullHull = 100000; // thousandths
// Lies 200 steps after the yard's build clock of 1000, so a completion date counted from the wrong
// one of the two comes out different.
constexpr std::uint32_t kNow = 1200;

// Sets up a town with a shipyard, a local player with money and a rival, and leaves the client
// inside the town with the shipyard still closed. A test first adds the ships, convoys or orders
// it needs, then calls open(), and from there on sees only the requests and signals it causes
// itself.
class ShipyardProxyTest : public ClientTest::ProxyFixture {
protected:
    ShipyardProxyTest()
    {
        // Type 0 takes 3 days (2.5 x the root of its capacity 2), type 1 cannot be upgraded,
        // type 2 has one upgrade level.
        rules->shipTypes.resize(3);
        rules->shipTypes[0].capacity = 2;
        rules->shipTypes[0].upgradeLevels = 0;
        rules->shipTypes[1].upgradeLevels = 0;
        rules->shipTypes[2].upgradeLevels = 1;
        // One upgrade level means two levels in all, 0 and 1, and the tables indexed by level are
        // sized for that.
        rules->shipTypes[2].sections.resize(2);
        rules->shipTypes[2].capacityLosses = {0};
        rules->upgradeTables.shipUpgrades.resize(2);
        showWorld(world.get());
        world->setWorldTime(kNow);
        yard = Core::makeRef<Database::ShipYard>();
        // The yard and the town are linked in both directions: the yard is told its town, and the
        // town is given the yard.
        yard->initialize(home);
        home->attachShipYard(yard.get());
        // In bits the masks are 101 and 111. Type 1 is set in the second only, which shows that
        // one mask alone does not make a type buildable.
        yard->setShorts(0x5, 0x7); // types 0 and 2 in both masks
        yard->setBuildClock(1000);
        // Enough for the orders the tests place, so a build is refused for lack of money only
        // where a test lowers the sum itself.
        player->addMoney(1000000, 0);
        makeLocal(player);
        // Comes last because it brings the client into the town, which by then needs its yard and
        // the local player.
        enter(StateMgr::kTown, home);
    }

    UiProxyShipyard& proxy() { return client.proxies.shipyard(); }

    // A ship of the owner laid up in the town, ids from 100 on.
    Database::Ship& laidUp(Database::Trader* owner, std::uint16_t capacity, std::uint8_t type = 2)
    {
        auto ship = Core::makeRef<Database::Ship>();
        // Ships and convoys draw from the same counter, so ids are unique across both and rise in
        // the order of creation; the tests that step by id rely on this.
        ship->setId(nextId++);
        ship->setOwner(owner);
        ship->setType(type);
        ship->setCapacity(capacity);
        ship->setMaximumHitPoints(kFullHull);
        ship->setHitPoints(kFullHull);
        // A laid-up ship is recorded twice, by its own location and in the town's list. Both are
        // set by hand here and have to agree.
        ship->setLayUpLocation(home);
        home->dataPart->laidUpShips.push_back(ship);
        return *ship;
    }
    // A convoy of the player in the port in state 3 (waiting), its ships of full hull.
    Database::Convoy& convoyInPort(std::uint32_t ships, std::uint32_t capacity)
    {
        Database::Convoy& convoy =
            TestSupport::TestWorld::addConvoy(*player, home, {.cargo = true, .ships = ships, .shipType = 2});
        // Replaces whatever id the convoy was built with. The convoy takes its number before its
        // ships, so a first convoy of two ships gets 100 and the ships 101 and 102.
        convoy.setId(nextId++);
        convoy.setMode(UiProxyShipyard::kConvoyInPortState);
        // Sets the capacity on the hold directly, so it need not match what the ships could carry;
        // the repair test sorts the convoy by this value.
        convoy.cargo()->setCapacity(capacity);
        for (const auto& ship : convoy.ships()) {
            ship->setId(nextId++);
            ship->setMaximumHitPoints(kFullHull);
            ship->setHitPoints(kFullHull);
        }
        return convoy;
    }
    // An order of whole days; the build clock stays where the test put it.
    void order(Database::Trader* owner, std::uint32_t duration, std::uint32_t price, std::uint8_t type = 0)
    {
        // The clock is saved and put back around addOrder, so that several orders in a row still
        // count from the clock the fixture set.
        const std::uint32_t clock = yard->buildClock();
        // The yard takes days while the tests think in steps: 512 steps are 2 days of 256. The
        // division drops a remainder, so durations must be multiples of 256.
        yard->addOrder(owner, price, type, duration / Database::GameDate::kStepsPerDay);
        yard->setBuildClock(clock);
    }
    void open()
    {
        proxy().setOpen(true);
        // Carries out the window request that opening left behind, then empties the queue and the
        // signals, so that later checks do not see traces of the opening.
        state().processWindowRequests();
        sendQueue.clear();
        takeSignals();
    }

    std::size_t requestCount()
    {
        std::size_t count = 0;
        // The queue is a linked list, so the count comes from walking it; nothing is taken out.
        for (auto* request = sendQueue.head(); request != nullptr; request = request->next()) {
            ++count;
        }
        return count;
    }
    std::vector<std::string> dialogs()
    {
        std::vector<std::string> names;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            names.push_back(entry->className);
        }
        return names;
    }
    // Answers the last dialog with its accepting button.
    void accept()
    {
        const auto& entries = client.proxies.dialogList().entries();
        // In a helper a failed ASSERT only leaves the helper: the calling test goes on and fails
        // again at its own check.
        ASSERT_FALSE(entries.empty());
        // The answer goes through the building proxy's dispatch, as the dialogs sit in the list
        // shared by the proxies and not in the shipyard proxy.
        client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), entries.back()->dialog.get());
    }

    // Both traders live in the one town, and both are players, so the rival differs from the local
    // player only in not being the local one.
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town({.market = true})
                                     .trader({.home = 0, .player = true})
                                     .trader({.home = 0, .player = true})
                                     .build();
    Database::Town* home = world->towns()[0].get();
    Database::Trader* player = world->traders()[0].get();
    Database::Trader* rival = world->traders()[1].get();
    Core::RefPtr<Database::ShipYard> yard;
    std::uint32_t nextId = 100;
};

// --- opening and closing ---

TEST_F(ShipyardProxyTest, OpeningAsksForTheWindowListsTheBuildableTypesAndDimsTheOtherSounds)
{
    proxy().setOpen(true);
    EXPECT_TRUE(proxy().isOpen());
    // Calls setOpen directly and not open(), which would already have processed the window request
    // looked for here.
    EXPECT_EQ(state().windowRequests(), (std::vector<StateMgr::WindowRequest>{{UiProxyShipyard::kWindow, true}}));
    EXPECT_EQ(proxy().buildList(), (std::vector<std::uint8_t>{0, 2})) << "the types set in both masks";
    EXPECT_NE(proxy().preview(), nullptr);
    EXPECT_EQ(proxy().shownType(), 0) << "the construction page shows the first type";
    state().processWindowRequests();

    proxy().setOpen(true);
    // The first request was processed just before, so an entry found now could only come from the
    // second call.
    EXPECT_TRUE(state().windowRequests().empty()) << "a second open does nothing";

    proxy().setOpen(false);
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_TRUE(proxy().buildList().empty());
    EXPECT_EQ(proxy().preview(), nullptr);
    EXPECT_EQ(proxy().getPreviewTexture(), nullptr);
    EXPECT_TRUE(client.views.objectViews().empty()) << "the preview leaves the view manager's list";
}

// The shipyard's loop plays while it is open; closing stops that loop only.
TEST_F(ShipyardProxyTest, TheInsideLoopPlaysWhileOpenAndClosingStopsOnlyIt)
{
    // A second, much longer sound from outside the shipyard; it has to survive the closing for the
    // test to show that only the loop was stopped.
    constexpr const char* kOther = "vl/town/other";
    Sound::SoundSystem* service = client.sound.getSoundService();
    ASSERT_NE(service, nullptr);
    {
        const std::string project =
            ClientTest::projectOf({{UiProxyShipyard::kInsideLoop, 1000, true}, {kOther, 60000, false}});
        // The project is loaded under the sound lock. The inner block ends before playEvent, so
        // the lock is no longer held when the sounds are started.
        const std::lock_guard guard(service->soundLock());
        ASSERT_TRUE(service->eventSystem()->load(project.c_str(), static_cast<std::uint32_t>(project.size())));
    }
    client.sound.playEvent(Core::StringDatabase::instance()->intern(kOther));
    open();
    sound.advanceKit(10);
    EXPECT_EQ(sound.playingPaths(), (std::vector<std::string>{kOther, UiProxyShipyard::kInsideLoop}));
    // Longer than the loop's own length of 1000, so the sound has passed its end at least once and
    // would be gone if it did not repeat.
    sound.advanceKit(1500);
    EXPECT_EQ(sound.playingPaths(), (std::vector<std::string>{kOther, UiProxyShipyard::kInsideLoop}))
        << "the loop goes on";
    proxy().setOpen(false);
    sound.advanceKit(10);
    EXPECT_EQ(sound.playingPaths(), (std::vector<std::string>{kOther}));
}

TEST_F(ShipyardProxyTest, TheShutdownClosesWithoutAWindowRequestAndForgetsTheClient)
{
    Database::Ship& ship = laidUp(player, 100);
    open();
    // Selects a ship first, so the reset has a selection to drop and the null check below means
    // something.
    proxy().selectShip(UiProxyShipyard::kUpgradeMode, true);
    ASSERT_EQ(proxy().selectedShip(), &ship);
    // Unlike setOpen(false), the reset also lets go of the client, and it must not leave a window
    // request behind.
    proxy().reset();
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_EQ(proxy().client(), nullptr);
    EXPECT_EQ(proxy().selectedShip(), nullptr);
    EXPECT_EQ(proxy().preview(), nullptr);
    EXPECT_TRUE(client.views.objectViews().empty());
    EXPECT_TRUE(state().windowRequests().empty());
    proxy().setOpen(true);
    EXPECT_FALSE(proxy().isOpen()) << "nothing opens without a client";
}

TEST_F(ShipyardProxyTest, ARefusedWindowChangesNothing)
{
    goTo(StateMgr::kSeaMap);
    // The town stays observed while the client is on the sea map, so the refusal comes from the
    // place the client is in and not from a missing town.
    observation().observeTown(home);
    proxy().setOpen(true);
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_EQ(proxy().preview(), nullptr);
    EXPECT_TRUE(proxy().buildList().empty());
    EXPECT_TRUE(state().windowRequests().empty());
    EXPECT_TRUE(takeSignals().empty());
}

// --- construction and the order list ---

TEST_F(ShipyardProxyTest, ANewOrderCompletesAfterTheQueueFromNowAndTheListCountsFromTheBuildClock)
{
    order(player, 512, 9000);
    order(rival, 256, 7000);
    open();
    Database::GameDate date;
    ASSERT_TRUE(proxy().buildCompletionDate(date));
    Database::GameDate expected;
    // A new order waits for the whole queue, also for the rival's part of it: 1200 + 512 + 256 +
    // 768 = 2736. The 768 steps are the 3 days that the selected type 0 takes.
    expected.fromStep(kNow + 512 + 256 + 3 * 256);
    EXPECT_EQ(date, expected) << "2736";

    std::vector<ShipyardOrderRow> rows;
    proxy().fillOrderList(rows);
    ASSERT_EQ(rows.size(), 2u);
    // The list adds the durations up from the clock at 1000 and not from now: 1000 + 512 = 1512,
    // then 1512 + 256 = 1768.
    EXPECT_EQ(rows[0].completionStep, 1512u);
    EXPECT_EQ(rows[1].completionStep, 1768u);
    EXPECT_TRUE(rows[0].own);
    EXPECT_EQ(rows[0].price, 9000);
    EXPECT_EQ(rows[0].orderIndex, 0);
    EXPECT_FALSE(rows[1].own);
    EXPECT_EQ(rows[1].price, 0) << "another trader's price stays hidden";
    // A rival's row has no index that a cancel could use; -1 marks that.
    EXPECT_EQ(rows[1].orderIndex, -1);

    proxy().setFollowBuildPage(false);
    EXPECT_FALSE(proxy().buildCompletionDate(date)) << "no type selected off the construction page";
}

TEST_F(ShipyardProxyTest, TheBuildFiguresComeFromTheTypeAndTheTown)
{
    Shared::ShipTypeData& type = rules->shipTypes[0];
    // The figures are chosen so that a lost fraction shows: 21 and 30 come back as 5 and 7, and
    // 45500 thousandths of hull as 45, not 46.
    type.speedMin = 21;
    type.speedMax = 30;
    type.maxHp = 45500;
    type.riverValue = 0x3; // the river bit: no deep draught
    // Good 25 has an amount of 20 and is still left out, since its number is too high; the check
    // therefore proves that the good decides and not the amount.
    type.materialGoods = {4, 25, 7, 255, 255, 255, 255, 255};
    type.materialAmounts = {10, 20, 30, 0, 0, 0, 0, 0};
    open();
    Client::ShipBuildInfo info;
    ASSERT_TRUE(proxy().getBuildInfo(0, info));
    EXPECT_EQ(info.capacity, 2u);
    EXPECT_EQ(info.minSpeed, 5);
    EXPECT_EQ(info.maxSpeed, 7);
    EXPECT_EQ(info.hull, 45);
    EXPECT_FALSE(info.deepDraught);
    EXPECT_EQ(info.materials, (std::vector<std::pair<std::uint8_t, std::int32_t>>{{4, 10}, {7, 30}}))
        << "goods below 20 only, in list order";
    EXPECT_EQ(info.cost, Shared::DbAccess::shipBuildCost(*rules, *home, 0));
    EXPECT_EQ(info.surcharge, info.cost - static_cast<std::int32_t>(type.costs));
    // 2.5 times the root of 2 is about 3.5, and the fraction is dropped.
    EXPECT_EQ(info.buildDays, 3);
    EXPECT_TRUE(info.affordable);
    // The fixture has three types, 0 to 2, so 3 is the first number past the end.
    EXPECT_FALSE(proxy().getBuildInfo(3, info)) << "no such type";
    observation().observeTown(nullptr);
    EXPECT_FALSE(proxy().getBuildInfo(0, info)) << "no town";
}

TEST_F(ShipyardProxyTest, TheBuildDialogsAnswerSendsTheOrderOnlyForABuildableAffordableType)
{
    open();
    // Nothing has been selected yet, so the question is about the first entry of the list, which
    // is type 0.
    proxy().askBuild();
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"GuiWerftConfirmBuildDialog"}));
    EXPECT_EQ(requestCount(), 0u) << "asking sends nothing";
    accept();
    const auto built = queued<Client::ActionShipRequestBuild>();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->payload().shipType, 0);
    EXPECT_EQ(built[0]->payload().town.get(), home);
    sendQueue.clear();

    struct Case {
        const char* name;
        std::int32_t selection;
        std::int32_t money;
    };
    // The list holds types 0 and 2, so the valid selections are 0 and 1. The second case picks a
    // valid one, which leaves the money as the only reason to refuse.
    for (const Case& test : {Case{"outside the list", 2, 1000000}, Case{"too little money", 1, 10}}) {
        // Adds the difference to the present balance, so the player ends up with exactly the sum
        // of the case.
        player->addMoney(test.money - player->money(), 0);
        proxy().setBuildSelection(test.selection);
        // Skips the dialog, which shows that the conditions are checked when the order is sent and
        // not only when the question is asked.
        proxy().requestBuild();
        EXPECT_EQ(requestCount(), 0u) << test.name;
    }
}

TEST_F(ShipyardProxyTest, OnlyTheOwnOrdersCanBeCancelledAndOnlyWhileUnchanged)
{
    order(player, 512, 9000);
    order(player, 256, 7000);
    order(rival, 256, 7000);
    open();

    // The first order in the queue is the one being built. It belongs to the player, yet it only
    // brings up a notice and cannot be cancelled.
    proxy().askCancel(0);
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"GuiWerftAlreadyBuildDialog"})) << "the order on the stocks";
    EXPECT_EQ(requestCount(), 0u);
    proxy().askCancel(2);
    EXPECT_EQ(dialogs().size(), 1u) << "another trader's order opens nothing";

    proxy().askCancel(1);
    EXPECT_EQ(dialogs().back(), "GuiWerftCancelBuildDialog");
    // The dialog remembers the order as it was when asked. With another duration the index may
    // stand for a different order by now, so the answer must not cancel it.
    yard->orders()[1]->duration = 300; // changed before the answer
    accept();
    EXPECT_EQ(requestCount(), 0u) << "a changed order is not cancelled";

    // Puts the old duration back and asks anew, so the same steps without a change in between do
    // send the request.
    yard->orders()[1]->duration = 256;
    proxy().askCancel(1);
    accept();
    const auto cancelled = queued<Client::ActionShipRequestCancel>();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0]->payload().orderIndex, 1);
}

// --- repair ---

TEST_F(ShipyardProxyTest, RepairCandidatesGoByCapacityAndWrap)
{
    Database::Ship& small = laidUp(player, 50);
    Database::Ship& large = laidUp(player, 200);
    Database::Convoy& convoy = convoyInPort(1, 120);
    for (Database::Ship* ship : {&small, &large, convoy.ships()[0].get()}) {
        // Half the hull makes these three candidates for a repair: a laid-up ship of 50, another
        // of 200 and a convoy of 120.
        ship->setHitPoints(kFullHull / 2);
    }
    // This ship and the next have larger capacities than the candidates, so either would take the
    // first place in the order if it were not filtered out.
    laidUp(rival, 300).setHitPoints(1000); // not the player's
    laidUp(player, 400);                   // undamaged
    open();
    struct Step {
        bool forward;
        const Database::Ship* ship;
        const Database::Convoy* convoy;
    };
    // Forward goes down by capacity: 200, 120, 50, then around to 200. Backward goes up, so the
    // first step back from 200 wraps to 50 and the next reaches the convoy of 120.
    const std::vector<Step> steps = {
        {true, &large, nullptr}, {true, nullptr, &convoy}, {true, &small, nullptr},
        {true, &large, nullptr}, {false, &small, nullptr}, {false, nullptr, &convoy},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].forward) {
            proxy().selectNextRepair(false);
        } else {
            proxy().selectPreviousRepair();
        }
        EXPECT_EQ(proxy().selectedShip(), steps[i].ship) << "step " << i;
        // In each step one of the two pointers is null. Checking both shows that choosing a convoy
        // drops the ship and the other way round, in the proxy as well as in the observation.
        EXPECT_EQ(proxy().selectedConvoy(), steps[i].convoy) << "step " << i;
        EXPECT_EQ(observation().secondShip(), steps[i].ship) << "step " << i;
        EXPECT_EQ(observation().secondConvoy(), steps[i].convoy) << "step " << i;
    }
    Client::ShipRepairInfo info;
    // The last step stopped at the convoy, so the figures are those of its one ship: 50000 of
    // 100000 thousandths.
    ASSERT_TRUE(proxy().getRepairInfo(info));
    EXPECT_EQ(info.shipCount, 1);
    EXPECT_EQ(info.hull, 50);
    EXPECT_EQ(info.maximumHull, 100);
}

TEST_F(ShipyardProxyTest, ARepairOfTheOnlyCandidateLeavesNothingSelected)
{
    Database::Ship& ship = laidUp(player, 50);
    ship.setHitPoints(kFullHull / 2);
    open();
    proxy().selectNextRepair(false);
    proxy().selectNextRepair(false);
    EXPECT_EQ(proxy().selectedShip(), &ship) << "a step without change reporting keeps the only one";

    // The request is only queued, so the ship is still damaged and still a candidate; the step
    // after sending comes back to it, and then the selection is cleared.
    proxy().requestRepair();
    const auto repaired = queued<Client::ActionShipRequestRepair>();
    ASSERT_EQ(repaired.size(), 1u);
    EXPECT_EQ(repaired[0]->payload().ship.get(), &ship);
    EXPECT_EQ(proxy().selectedShip(), nullptr) << "the step with change reporting lands on the same ship";
    EXPECT_EQ(observation().secondShip(), nullptr);
}

// --- upgrade ---

TEST_F(ShipyardProxyTest, AnUpgradeShowsInTheOrderListAtOnceOneDayAhead)
{
    struct Case {
        const char* name;
        std::uint32_t hull;
        std::uint8_t kind;
    };
    for (const Case& test : {Case{"full hull", kFullHull, ShipyardOrderRow::kUpgrade},
                             Case{"damaged", kFullHull / 2, ShipyardOrderRow::kRepair}}) {
        Database::Ship& ship = laidUp(player, 100);
        open();
        Client::ShipInfo info;
        // No ship has been selected yet: asking for the upgrade figures picks one, which the next
        // check confirms.
        ASSERT_TRUE(proxy().getUpgradeInfo(info)) << test.name;
        EXPECT_EQ(proxy().selectedShip(), &ship) << test.name;
        EXPECT_EQ(info.highestLevel, 1) << test.name;
        // The hull is set after the ship was selected and before the request, as the kind of the
        // row depends on it: a damaged ship shows as a repair.
        ship.setHitPoints(test.hull);
        proxy().requestUpgrade();
        const auto upgrades = queued<Client::ActionShipRequestUpgrade>();
        ASSERT_EQ(upgrades.size(), 1u) << test.name;
        EXPECT_EQ(upgrades[0]->payload().level, 1) << test.name;
        std::vector<ShipyardOrderRow> rows;
        // The yard has no orders and no answer has arrived, so this row comes from the proxy
        // itself. It ends one day from now, at 1200 + 256 = 1456.
        proxy().fillOrderList(rows);
        ASSERT_EQ(rows.size(), 1u) << test.name;
        EXPECT_EQ(rows[0].completionStep, kNow + 256) << test.name;
        EXPECT_EQ(rows[0].kind, test.kind) << test.name;
        EXPECT_TRUE(rows[0].own) << test.name;
        // Before the answer the ship is in work: no second upgrade is sent.
        sendQueue.clear();
        proxy().requestUpgrade();
        EXPECT_EQ(requestCount(), 0u) << test.name;
        // Closes the shipyard before the ship leaves the town's list, so the next case opens it
        // afresh and finds only its own ship.
        proxy().setOpen(false);
        state().processWindowRequests();
        Database::removeRecord(home->dataPart->laidUpShips, &ship);
    }
}

// --- the convoy and ship steps ---

// Convoys step by id and stop after the last; the ships of a convoy step by id and wrap.
TEST_F(ShipyardProxyTest, TheSalePageStepsThroughConvoysByIdAndTheirShipsWithWrapAround)
{
    Database::Convoy& first = convoyInPort(2, 100);
    Database::Convoy& second = convoyInPort(1, 100);
    // Both convoys leave the waiting state that the helper gave them, since this test and the next
    // work on the sale page with state 4.
    first.setMode(4);
    second.setMode(4);
    open();
    proxy().selectConvoy(UiProxyShipyard::kSaleMode, false, true);
    EXPECT_EQ(proxy().selectedConvoy(), nullptr) << "without a convoy and unforced nothing is chosen";

    proxy().selectConvoy(UiProxyShipyard::kSaleMode, true, true);
    EXPECT_EQ(proxy().selectedConvoy(), &first);
    EXPECT_EQ(proxy().selectedShip(), first.ships()[0].get()) << "the smallest id";
    EXPECT_EQ(observation().secondConvoy(), &first);
    // Opening emptied the signals and the unforced call added none, so these two belong to the one
    // forced step.
    EXPECT_EQ(takeSignals(), (std::vector<ClientTest::Signal>{{12, 0, -1, 0}, {15, 0, -1, 0}}));
    proxy().selectShip(UiProxyShipyard::kSaleMode, true);
    EXPECT_EQ(proxy().selectedShip(), first.ships()[1].get());
    proxy().selectShip(UiProxyShipyard::kSaleMode, true);
    EXPECT_EQ(proxy().selectedShip(), first.ships()[0].get()) << "wrapped";
    proxy().selectPreviousShip(UiProxyShipyard::kSaleMode);
    EXPECT_EQ(proxy().selectedShip(), first.ships()[1].get()) << "wrapped back";

    // The ship selected before belonged to the first convoy; the step goes by convoy id and does
    // not depend on which ship was chosen.
    proxy().selectConvoy(UiProxyShipyard::kSaleMode, true, true);
    EXPECT_EQ(proxy().selectedConvoy(), &second);
    proxy().selectConvoy(UiProxyShipyard::kSaleMode, true, true);
    EXPECT_EQ(proxy().selectedConvoy(), nullptr) << "none after the last";
    proxy().selectPreviousConvoy(UiProxyShipyard::kSaleMode);
    EXPECT_EQ(proxy().selectedConvoy(), &second) << "back from none: the largest id";
    proxy().selectPreviousConvoy(UiProxyShipyard::kSaleMode);
    EXPECT_EQ(proxy().selectedConvoy(), &first);
}

// --- sale ---

TEST_F(ShipyardProxyTest, SellingTheLastShipOfAConvoyWarnsOrAsksFirst)
{
    struct Case {
        const char* name;
        std::uint32_t cargo;
        std::vector<std::string> dialogs;
        bool warned;
    };
    // Selling the only ship would end the convoy. With goods on board the sale is refused with a
    // message; with an empty hold a dialog asks first, and only its answer sends the sale.
    for (const Case& test : {Case{"loaded", 10, {}, true}, Case{"empty", 0, {"ConvoyDisbandDialog"}, false}}) {
        Database::Convoy& convoy = convoyInPort(1, 100);
        convoy.setMode(4);
        if (test.cargo > 0) {
            convoy.cargo()->addGoods(0, test.cargo);
        }
        open();
        services.clear();
        proxy().selectConvoy(UiProxyShipyard::kSaleMode, true, true);
        ASSERT_EQ(proxy().selectedShip(), convoy.ships()[0].get()) << test.name;
        proxy().requestSell();
        // Neither case may send anything at this point, also not the empty convoy, whose dialog is
        // still open.
        EXPECT_TRUE(queued<Client::ActionShipRequestSell>().empty()) << test.name;
        EXPECT_EQ(dialogs(), test.dialogs) << test.name;
        EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages(), "UiProxyMessages::playSignal(18").size(), test.warned ? 1u : 0u) << test.name;
        if (!test.dialogs.empty()) {
            accept();
            const auto sold = queued<Client::ActionShipRequestSell>();
            ASSERT_EQ(sold.size(), 1u) << test.name;
            EXPECT_EQ(sold[0]->payload().ship.get(), convoy.ships()[0].get());
        }
        proxy().setOpen(false);
        state().processWindowRequests();
        client.proxies.dialogList().clear();
        // The list needs its client again after being cleared, or the next case could not use it.
        client.proxies.dialogList().setClient(&client);
        sendQueue.clear();
        // The convoy is taken out last, once the window is closed, so the next case meets only its
        // own.
        Database::removeRecord(home->dataPart->convoys, &convoy);
    }
}

// --- buy ---

TEST_F(ShipyardProxyTest, BuyingStepsToTheNextOfferOrNoneWhenItWasTheLast)
{
    auto offered = Core::makeRef<Database::Ship>();
    offered->setId(nextId++);
    offered->setCapacity(100);
    offered->setLayUpLocation(home);
    // An offer is a ship held by the yard. It is not added to the town's laid-up ships, as that
    // list serves the player's own ships.
    yard->addShip(offered.get());
    open();
    Client::ShipInfo info;
    ASSERT_TRUE(proxy().getBuyInfo(info));
    EXPECT_EQ(proxy().selectedShip(), offered.get());
    EXPECT_EQ(observation().secondShip(), offered.get());
    // After sending, the proxy steps on at once. The ship is still in the yard then, so the sold
    // one has to be recognised and not offered again.
    proxy().requestBuy();
    const auto bought = queued<Client::ActionShipRequestBuy>();
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0]->payload().ship.get(), offered.get());
    EXPECT_EQ(proxy().selectedShip(), nullptr) << "no other offer left";
    yard->removeShip(offered.get());
}

// --- the preview ---

TEST_F(ShipyardProxyTest, ThePreviewFollowsTheTypeToShowThroughTheSelectionSignals)
{
    Database::Ship& ship = laidUp(player, 100, 2);
    open();
    EXPECT_EQ(proxy().shownType(), 0) << "the construction page's first type";
    // The selection is an index into the list of types 0 and 2, so 1 stands for type 2.
    proxy().setBuildSelection(1);
    proxy().updatePreview();
    EXPECT_EQ(proxy().shownType(), 2);
    proxy().setFollowBuildPage(false);
    proxy().updatePreview();
    EXPECT_EQ(proxy().shownType(), UiProxyShipyard::kNoType) << "no ship off the construction page";

    // Type 1 is not buildable, so when the preview shows it, the number can only come from the
    // selected ship.
    ship.setType(1);
    proxy().selectShip(UiProxyShipyard::kSaleMode, true);
    ASSERT_EQ(proxy().selectedShip(), &ship);
    EXPECT_EQ(proxy().shownType(), UiProxyShipyard::kNoType) << "the screen's signal brings the change";
    // Selecting only posts a signal; the preview changes when the queue is dispatched, so both
    // sides of that moment are checked.
    client.guiPlayer->messageQueue().dispatchAll();
    EXPECT_EQ(proxy().shownType(), 1);
    proxy().clearShip();
    client.guiPlayer->messageQueue().dispatchAll();
    EXPECT_EQ(proxy().shownType(), UiProxyShipyard::kNoType);

    proxy().setOpen(false);
    // Delivers what was still waiting from before, so the selection below is tested against a
    // closed proxy with an empty queue.
    client.guiPlayer->messageQueue().dispatchAll();
    proxy().selectShip(UiProxyShipyard::kSaleMode, true);
    client.guiPlayer->messageQueue().dispatchAll();
    EXPECT_EQ(proxy().shownType(), UiProxyShipyard::kNoType) << "closed: no preview, no subscription";
}

} // namespace
