// The client's database-update wrappers: each number applies the shared change to the client's
// copy exactly as the server did, and reacts before or after it.
#include "client/PostedMessages.h"
#include "ReactionFixture.h"

#include "client/Action/Receive/ActionDbUpdate.h"
#include "client/Simulation/MessageSimuPause.h"
#include "database/Events/EventWorldElection.h"
#include "database/Fleet/ShipYard.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Traders/Mission.h"
#include "database/SeaMap/Hideout.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Traders/Logbook.h"
#include "database/Traders/Office.h"
#include "database/Traders/PlayerData.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;

// Checks what the client does when a database update from the server arrives: the update is queued
// on the server's records, run on the client's copy, and the signals, posted messages, speeches
// and hints it gave are compared with exact lists. The pointers kept here belong to the server's
// world, and mine() finds the client's record for one of them. A test adds its extra records to
// the world first, then calls startAsLocal, then pushes updates and calls run. The take functions
// are read after each run, so a list holds just that step's output. Many tests end with
// sameSaveForms, which compares both worlds.
class DbUpdateReactionsTest : public ClientTest::ReactionFixture {
protected:
    // Two towns; the local player (trader 0) and another player, both with offices in town 0.
    void SetUp() override
    {
        // The order of the plan fixes the indices used below: town 0 is home and has the market,
        // trader 0 is the local player, and office 0 is the local player's office in home. Both
        // traders are players, so a test can tell the local player's data from another player's.
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 0, .player = true}).trader({.home = 0, .player = true});
        plan.office(0, 0).office(1, 0);
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        other = &plan.traderAt(1);
        localOffice = &plan.officeAt(0);
        otherOffice = &plan.officeAt(1);
        world = plan.build();
    }
    void startAsLocal()
    {
        // Starting and naming the local player may themselves produce output, so clearOutputs
        // comes last and a test sees only what its own steps cause. Records a test wants on both
        // sides from the beginning have to be in the world before this call.
        start();
        setLocalPlayer(local);
        clearOutputs();
    }

    // The network id of a gate spline slot's spline, 0 for an empty slot.
    static std::uint32_t idOrNone(const Database::Town* town, std::size_t slot)
    {
        // Returning 0 instead of dereferencing lets an expected list be written for a slot whether
        // or not it is filled; a slot left empty then shows up as a mismatch of ids, not as a
        // crash.
        const Database::RoadSpline* spline = town->map.gateSpline(slot);
        return spline != nullptr ? spline->id() : 0;
    }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* other = nullptr;
    Database::Office* localOffice = nullptr;
    Database::Office* otherOffice = nullptr;
};

// Counts at post time whether the shown office still has its keeper.
class KeeperAtPost : public Core::MessageQueue::PostListener {
public:
    // Keeps a plain pointer to the client's office, so the office has to outlive the listener.
    explicit KeeperAtPost(const Database::Office* office) : m_office(office) {}
    // Runs inside the post, so it sees the database as it is at that moment. One entry is added
    // for each post, which lets the test check the number of posts as well as the state.
    void onPosted() override { held.push_back(m_office->storeKeeper != nullptr); }
    std::vector<bool> held;

private:
    const Database::Office* m_office;
};

// The signals for a new, locked and removed keeper differ in their second number: 1, 0 and 2. Each
// step but the last is done to both offices, so a signal for the office that is not shown would
// appear as a second entry.
TEST_F(DbUpdateReactionsTest, TheShownOfficeHearsOfItsKeeperWhileTheKeeperIsStillThere)
{
    startAsLocal();
    client.state.pushState(Client::StateMgr::kTown); // where the office window may open
    // The office proxy needs the client, the observed town and the open window together before it
    // counts localOffice as shown; the assertion below stops the test if one of them did not take
    // effect.
    client.proxies.office().setClient(&client);
    observeTown(home);
    client.proxies.office().setOpen(true);
    ASSERT_TRUE(client.proxies.office().isShownOffice(mine(localOffice)));
    push<Shared::DbActionStoreKeeperCreate>(localOffice);
    push<Shared::DbActionStoreKeeperCreate>(otherOffice);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{5, 1, -1, 0}})) << "only the shown office's new keeper";
    ASSERT_NE(mine(localOffice)->storeKeeper, nullptr);

    // The keepers passed here are the server's, which exist because of the creation updates
    // before. The lock updates must therefore follow them.
    push<Shared::DbActionStoreKeeperLock>(localOffice->storeKeeper.get(), 3, true, true);
    push<Shared::DbActionStoreKeeperLock>(otherOffice->storeKeeper.get(), 3, true, true);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{5, 0, -1, 0}}));

    // The listener lives on the stack and is set for the removal alone. It is taken off again
    // before the checks, so the queue keeps no pointer to it once the test ends.
    KeeperAtPost atPost(mine(localOffice));
    player->messageQueue().setPostListener(&atPost);
    push<Shared::DbActionStoreKeeperRemove>(localOffice);
    run();
    player->messageQueue().setPostListener(nullptr);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{5, 2, -1, 0}}));
    // One entry that is true means exactly one post, made while the office still had its keeper.
    // Applying the removal before the reaction would give false here.
    EXPECT_EQ(atPost.held, std::vector<bool>{true}) << "posted before the keeper left";
    EXPECT_EQ(mine(localOffice)->storeKeeper, nullptr);
    EXPECT_TRUE(sameSaveForms());
    client.proxies.office().setClient(nullptr);
}

// The unselected convoy goes through the same updates as the selected one. Its route changes in
// the database without a signal, which shows that the selection filters the reaction and not the
// change.
TEST_F(DbUpdateReactionsTest, OnlyTheSelectedConvoysRouteIsSignalled)
{
    TestSupport::TestWorld::addConvoy(*local, home, {.ships = 1});
    TestSupport::TestWorld::addConvoy(*local, home, {.ships = 1});
    startAsLocal();
    Database::Convoy* selected = local->convoys[0].get();
    Database::Convoy* unselected = local->convoys[1].get();
    // The observation takes the client's convoy, not the server's. Selecting it may give output of
    // its own, which is cleared before the first update.
    observation().observeConvoy(mine(selected));
    clearOutputs();

    push<Shared::DbActionAutoTradeCreate>(unselected, 2u);
    run();
    EXPECT_TRUE(takeSignals().empty());
    ASSERT_NE(mine(unselected)->autoTradeLogic(), nullptr) << "the database changed";
    EXPECT_TRUE(sameSaveForms());

    push<Shared::DbActionAutoTradeCreate>(selected, 1u);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{42, 1, -1, 0}}));
    // Four updates give two signals: 3 for the new name and 2 for the deletion, both of the
    // selected convoy. The names are pushed before the deletions because they need the route that
    // a deletion takes away.
    push<Shared::DbActionAutoTradeName>(selected->autoTradeLogic(), u"Gotland");
    push<Shared::DbActionAutoTradeName>(unselected->autoTradeLogic(), u"Riga");
    push<Shared::DbActionAutoTradeDelete>(selected);
    push<Shared::DbActionAutoTradeDelete>(unselected);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{42, 3, -1, 0}, {42, 2, -1, 0}}));
    EXPECT_TRUE(sameSaveForms());
}

// Logbook updates and a family death are signalled even for another player, while statistics and
// relocation are signalled only for the local one. The cases share one world and run in order: the
// entry removed at index 0 is there because the case before added one to the same logbook.
TEST_F(DbUpdateReactionsTest, PlayerDataSignalsFollowWhoseDataChanged)
{
    startAsLocal();
    struct Case {
        const char* name;
        // Held as a function so that each update is made when its turn comes, on the world the
        // earlier cases left. The captured sample and day must stay alive until the loop has
        // ended.
        std::function<void()> push;
        std::vector<Signal> expected;
    };
    const Database::PlayerSample sample{};
    const Database::PlayerDayValues day{};
    const std::vector<Case> cases = {
        {"own logbook", [&] { push<Shared::DbActionPlayerLogbookAdd>(local); }, {{20, 9, -1, 0}}},
        {"another's logbook", [&] { push<Shared::DbActionPlayerLogbookAdd>(other); }, {{20, 9, -1, 0}}},
        {"another's logbook entry removed", [&] { push<Shared::DbActionPlayerLogbookRemove>(other, 0); },
         {{20, 9, -1, 0}}},
        {"own statistics", [&] { push<Shared::DbActionPlayerStatistics>(local, sample, day); }, {{20, 9, -1, 0}}},
        {"another's statistics", [&] { push<Shared::DbActionPlayerStatistics>(other, sample, day); }, {}},
        {"own relocation", [&] { push<Shared::DbActionPlayerRelocation>(local, away); }, {{20, 8, -1, 0}}},
        {"another's relocation", [&] { push<Shared::DbActionPlayerRelocation>(other, away); }, {}},
        {"a death in another family", [&] { push<Shared::DbActionPlayerFamilyDeath>(other, 0); }, {{20, 12, -1, 0}}},
    };
    for (const Case& c : cases) {
        c.push();
        run();
        EXPECT_EQ(takeSignals(), c.expected) << c.name;
        EXPECT_TRUE(sameSaveForms()) << c.name;
    }
}

TEST_F(DbUpdateReactionsTest, PlainSignalsOfTheWorldAndTheShipyardOfTheObservedTown)
{
    // Both towns get a shipyard before the start, so that the client's copy has them too and the
    // town that is not observed can be tried with a real yard.
    for (Database::Town* town : {home, away}) {
        auto yard = Core::makeRef<Database::ShipYard>();
        yard->initialize(town);
        town->attachShipYard(yard.get());
    }
    startAsLocal();
    observeTown(home);

    push<Shared::DbActionShipLayedDown>(home->shipYard.get());
    push<Shared::DbActionShipLayedDown>(away->shipYard.get());
    push<Shared::DbActionShipCancel>(home->shipYard.get(), 0u);
    push<Shared::DbActionShipCancel>(away->shipYard.get(), 0u);
    run();
    // Four updates, two signals: one for laying down and one for cancelling in the observed town.
    // The two are equal, so the count is what tells that the other yard stayed silent.
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{45, 0, -1, 0}, {45, 0, -1, 0}}));

    push<Shared::DbActionShipBuild>(local, home->shipYard.get(), 100u, std::uint8_t{2}, std::uint8_t{10});
    push<Shared::DbActionShipBuild>(local, away->shipYard.get(), 100u, std::uint8_t{2}, std::uint8_t{10});
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{45, 0, -1, 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xD09, 1, home->id(), 0}})) << "the town message of the order";

    push<Shared::DbActionWorldStatistics>(&*world);
    // The hideout update carries no hideout, yet signal 70 is still given: this reaction does not
    // depend on the record.
    push<Shared::DbActionHideoutDestroy>(nullptr);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{64, 0, -1, 0}, {70, 0, -1, 0}}));
    EXPECT_TRUE(sameSaveForms());
}

// A new road takes the number equal to the count before the split, so the count has to be recorded
// before the change is applied. With five roads, splitting road 2 changes road 2 and creates road
// 5. Counting afterwards would give 6, a road that does not exist.
TEST_F(DbUpdateReactionsTest, ARoadSplitRecordsTheRoadCountBeforeIt)
{
    // Five level roads at y = 0, 10, 20, 30 and 40, each from x = 0 to x = 40. Road 2 lies at y =
    // 20, so the split point (20, 20) is its middle.
    for (int i = 0; i < 5; ++i) {
        const float y = 10.0f * static_cast<float>(i);
        const std::vector<Database::Vector2> points = {{0.0f, y}, {40.0f, y}};
        home->map.roads().addSegment(6, points);
    }
    startAsLocal();
    observeTown(home);
    Database::Town* town = mine(home);
    ASSERT_EQ(town->map.roads().segmentCount(), 5u);

    Shared::ActionContext context = loop->clientContext();
    // The wrapper is built on the client's town and executed directly, without the queue, so that
    // its record can be read afterwards. The server's world is not split, which is why this test
    // does not compare the two worlds.
    auto split = Core::makeRef<Client::ActionDbUpdate<Shared::DbActionRoadSplit>>(
        &client, town, std::uint16_t{2}, std::uint16_t{0}, Database::Vector2{20.0f, 20.0f});
    split->execute(context);
    EXPECT_EQ(split->record().roadCount, 5u);
    ASSERT_EQ(town->map.roads().segmentCount(), 6u);
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xA09, 2, town->id(), 2}, {0xA09, 0, town->id(), 5}}))
        << "the split road changed, then the new road numbered with the count before";

    // Without a town there are no roads to count, and the record holds 0xFFFF instead of a count,
    // so it cannot be mistaken for a town with 0 roads.
    auto townless = Core::makeRef<Client::ActionDbUpdate<Shared::DbActionRoadSplit>>(&client);
    townless->execute(context);
    EXPECT_EQ(townless->record().roadCount, 0xFFFFu);

    // Road 5 exists since the first split, but these arguments add no road. The count of 6 is
    // recorded all the same, as that happens before the outcome is known; comparing it with the
    // count afterwards tells that nothing was added.
    auto nothingAdded = Core::makeRef<Client::ActionDbUpdate<Shared::DbActionRoadSplit>>(
        &client, town, std::uint16_t{5}, std::uint16_t{7}, Database::Vector2{20.0f, 20.0f});
    nothingAdded->execute(context);
    EXPECT_EQ(nothingAdded->record().roadCount, 6u);
    EXPECT_TRUE(takeMessages().empty()) << "a split that added no road posts nothing";
}

// The same reactions as in the direct test, now through the queue. In the messages the second
// number is 0 for a new road, 1 for a removed and 2 for a changed one, and the last number is the
// road.
TEST_F(DbUpdateReactionsTest, SplitsAndOtherRoadChangesReachTheClientAlike)
{
    for (int i = 0; i < 5; ++i) {
        const float y = 10.0f * static_cast<float>(i);
        const std::vector<Database::Vector2> points = {{0.0f, y}, {40.0f, y}};
        home->map.roads().addSegment(6, points);
        away->map.roads().addSegment(6, points);
    }
    startAsLocal();
    observeTown(home);
    // Both towns are split alike, but only home is observed. Home's split gives two messages, for
    // road 1 and the new road 5, and away's gives none though its roads change as well.
    push<Shared::DbActionRoadSplit>(home, std::uint16_t{1}, std::uint16_t{0}, Database::Vector2{30.0f, 10.0f});
    push<Shared::DbActionRoadSplit>(away, std::uint16_t{1}, std::uint16_t{0}, Database::Vector2{30.0f, 10.0f});
    push<Shared::DbActionRoadTransform>(home, std::uint16_t{3});
    push<Shared::DbActionRoadRemove>(home, std::uint16_t{4});
    // After the split home has had at most six roads, so index 40 names none; the update must pass
    // without a message and without a difference between the worlds.
    push<Shared::DbActionRoadRemove>(home, std::uint16_t{40});
    run();
    const std::uint32_t town = home->id();
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xA09, 2, town, 1},
                                                   {0xA09, 0, town, 5},
                                                   {0xA09, 2, town, 3},
                                                   {0xA09, 1, town, 4}}))
        << "only the observed town's roads; a road index beyond the roads is not told";
    EXPECT_TRUE(sameSaveForms());
}

// In the messages 1 announces something that goes and 0 something that comes. The old splines and
// the gate building are told before the change and the new ones after it, since the old splines
// are no longer in their slots then.
TEST_F(DbUpdateReactionsTest, AWallAnnouncesEveryGateSplineItReplacesAndFourNewOnes)
{
    // Gate splines in slots 0, 2 (in use) and 5 (pending), told slot by slot of the first row
    // with the second row's beside it; a gate building.
    for (const std::uint16_t slot : {0, 2, 5}) {
        auto spline = Core::makeRef<Database::RoadSpline>();
        spline->reset(2, Database::RoadSpline::kGate);
        spline->setSlot(slot);
        home->map.attachGateSpline(spline.get());
    }
    TestSupport::TestWorld::addBuilding(*home, nullptr, 41, {});
    startAsLocal();
    observeTown(home);
    const Database::Town* town = mine(home);
    // The ids are read before the wall is built, because the update replaces the splines in these
    // slots.
    const std::uint32_t gate0 = town->map.gateSpline(0)->id();
    const std::uint32_t gate2 = town->map.gateSpline(2)->id();
    const std::uint32_t pending5 = town->map.gateSpline(5)->id();
    const std::uint32_t gateBuilding = town->buildings[0]->id();

    push<Shared::DbActionTownConstructWall>(home);
    run();
    const std::vector<Posted> posted = takeMessages();
    // Pending slot 5 stands before slot 2 because the rows are walked side by side. The new
    // splines fill slots 0 to 3, and their ids are read after the run, when the slots hold them.
    // The gate building goes and comes back under the same id, as it is shown anew and not
    // replaced.
    const std::vector<Posted> expected = {
        {0x609, 1, gate0, 0}, {0x609, 1, pending5, 5}, {0x609, 1, gate2, 2}, {0x509, 1, gateBuilding, 0},
        {0x609, 0, idOrNone(town, 0), 0}, {0x609, 0, idOrNone(town, 1), 1}, {0x609, 0, idOrNone(town, 2), 2},
        {0x609, 0, idOrNone(town, 3), 3}, {0x509, 0, gateBuilding, 0},
    };
    EXPECT_EQ(posted, expected);
    EXPECT_TRUE(sameSaveForms());

    // The same update on the same town, with only the observed town changed, so the silence can
    // come from nothing else.
    observeTown(away);
    push<Shared::DbActionTownConstructWall>(home);
    run();
    EXPECT_TRUE(takeMessages().empty()) << "a wall elsewhere is not the town view's";
}

// The expected lists give two signals when the stored value changes, one when the same value
// arrives again, and none for a slot without an entry. The actions are executed directly on the
// client, because the value lives in the net proxy's player list and not in the database.
TEST_F(DbUpdateReactionsTest, ThePauseListChangesOnlyWhenTheValueDoes)
{
    startAsLocal();
    // Slots 0 and 2 hold players, slot 1 none.
    client.proxies.net().onClientInfo(Shared::ClientInfo{}, 0, 3);
    client.proxies.net().onClientInfo(Shared::ClientInfo{}, 2, 3);
    // Slot 2 already holds 7, so the case that sends 7 to it is the unchanged one and expects a
    // single signal.
    client.proxies.net().playerEntry(2)->pauseValue = 7;
    takeSignals();
    struct Case {
        std::uint8_t slot;
        std::int32_t value;
        std::vector<Signal> expected;
    };
    // The order matters: the first case stores 4 in slot 0, and that is what makes the second
    // case, with the same slot and value, unchanged.
    const Case cases[] = {
        {0, 4, {{83, 0, 0, 0}, {83, 0, 0, 0}}}, // changed: twice
        {0, 4, {{83, 0, 0, 0}}},                // unchanged: once
        {2, 7, {{83, 0, 2, 0}}},
        {1, 3, {}}, // a place without an entry
        {3, 3, {}}, // beyond the list
    };
    for (const Case& c : cases) {
        auto pause = Core::makeRef<Client::ActionDbUpdate<Shared::DbActionGamePauseInfo>>(&client, c.slot, c.value);
        pause->execute(loop->clientContext());
        EXPECT_EQ(takeSignals(), c.expected) << "slot " << int(c.slot) << " value " << c.value;
    }
    // The value stays 4 after the cases for other slots, so none of them wrote to slot 0.
    EXPECT_EQ(client.proxies.net().playerEntry(0)->pauseValue, 4);
}

// The kind decides which speech is played and which of the other values goes into it. Whatever the
// kind, each line also gives a chronicle hint and a signal, even where no speech belongs to it.
TEST_F(DbUpdateReactionsTest, ChronicleLinesSpeakByTheirKind)
{
    startAsLocal();
    struct Case {
        std::uint8_t kind;
        std::uint32_t value;
        std::uint16_t word;
        std::uint8_t byte;
        std::vector<std::string> speeches;
    };
    // Kind 61 joins two values into one number, the others that pass a value use the byte. For
    // kind 62 the byte is a switch: 1 plays the speech, 0 does not. Kind 12 carries values and
    // still says nothing.
    const Case cases[] = {
        {61, 3, 2, 0, {"UiProxyVideo::playEventSpeech(31, 770)"}}, // 3 × 256 + 2
        {7, 0, 0, 9, {"UiProxyVideo::playEventSpeech(10, 9)"}},
        {8, 0, 0, 4, {"UiProxyVideo::playEventSpeech(11, 4)"}},
        {26, 0, 0, 1, {"UiProxyVideo::playEventSpeech(54, 1)"}},
        {62, 0, 0, 1, {"UiProxyVideo::playEventSpeech(32, 0)"}},
        {62, 0, 0, 0, {}},
        {12, 5, 5, 5, {}},
    };
    // Counts the lines written so far. The hints pile up over the loop, so their number must equal
    // it, while the signal names the line just added, counted from 0: after the third case it is 3
    // and the signal carries 2.
    std::size_t lines = 0;
    for (const Case& c : cases) {
        // Built by hand and not with push, because its values have to be set before it is queued.
        auto* chronicle = new TestSupport::ServerDbUpdate<Shared::DbActionWorldChronicle>(&*world);
        chronicle->set(c.kind, c.value, c.word, c.byte);
        pushMade(chronicle);
        run();
        ++lines;
        EXPECT_EQ(takeVideoRequests(), c.speeches) << "kind " << int(c.kind);
        EXPECT_EQ(ClientTest::hintTypes(client.proxies.messages()).size(), lines) << "a chronicle hint each";
        EXPECT_EQ(ClientTest::hintTypes(client.proxies.messages()).back(), Client::AdvisorHint::kChronicle);
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{65, static_cast<std::int32_t>(lines - 1), -1, 0}}));
        services.clear();
    }
    EXPECT_TRUE(sameSaveForms());
}

// The hideout and the pirate are in the world before the start, so the update names records the
// client can find. The check of the hideout proves that the update was applied, so the empty
// outputs after it mean a silent change and not a lost one.
TEST_F(DbUpdateReactionsTest, ClanRespawnChangesTheDatabaseAndNothingElse)
{
    auto hideout = Core::makeRef<Database::Hideout>();
    world->pirates().hideouts.push_back(hideout);
    Database::Trader& pirate =
        *TestSupport::TestWorld::addTrader(*world, {.kind = Database::Trader::kFirstPirateKind}, nullptr);
    startAsLocal();
    push<Shared::DbActionPirateClanRespawn>(&pirate, hideout.get(), Database::NameBytes{1, 2, 3}, std::uint16_t{40});
    run();
    EXPECT_EQ(mine(&pirate)->hideout.get(), mine(hideout.get())) << "the database changed";
    EXPECT_TRUE(takeSignals().empty());
    EXPECT_TRUE(takeMessages().empty());
    EXPECT_TRUE(services.calls().empty());
    EXPECT_TRUE(sameSaveForms());
}

class SeaBattleReactionsTest : public DbUpdateReactionsTest {
protected:
    // Convoys 0 and 1 belong to the local player, 2 and 3 to the other one; the pirate has its
    // own. This leaves the start to the test, so the convoys are in the world before the client
    // gets its copy.
    void SetUp() override
    {
        DbUpdateReactionsTest::SetUp();
        for (Database::Trader* owner : {local, local, other, other}) {
            convoys.push_back(&TestSupport::TestWorld::addConvoy(*owner, nullptr, {.ships = 1}));
        }
        pirate = TestSupport::TestWorld::addTrader(*world, {.kind = 2}, nullptr);
        pirateConvoy = &TestSupport::TestWorld::addConvoy(*pirate, nullptr, {.ships = 1});
    }
    // Makes a battle and carries it to the client. A value other than 0 stands for a battle
    // already decided by the rules, 0 for one that may be offered to the player. The battle is
    // fetched before the action is handed over, and the pointer returned is the server's, so use
    // mine() for the client's.
    Database::SeaBattle* battle(Database::Convoy* attacker, Database::Convoy* defender, std::uint32_t value)
    {
        auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionSeaBattleCreate>(&*world, attacker, defender,
                                                                                        std::uint8_t{0});
        create->setValue(value);
        Database::SeaBattle* made = create->battle();
        pushMade(create);
        run();
        return made;
    }

    std::vector<Database::Convoy*> convoys;
    Core::RefPtr<Database::Trader> pirate;
    Database::Convoy* pirateConvoy = nullptr;
};

// A battle with value 0 that involves the local player is offered by making it the observed one. A
// decided battle is not offered; it only sounds the warning, and only when a pirate attacks the
// player's convoy.
TEST_F(SeaBattleReactionsTest, AnAttackIsOfferedToThePlayerOrSoundedWhenTheRulesDecideIt)
{
    startAsLocal();
    Database::SeaBattle* raid = battle(pirateConvoy, convoys[0], 5);
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{"vl/gui/signal/autoconvoyattacked (0, 0, 0)"}));
    EXPECT_EQ(observation().seaBattle(), nullptr) << "decided by the rules";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x1409, 0, raid->id(), 0}}));
    clearOutputs();

    // The first of these has no convoy of the player. The second attacks convoy 1, which is the
    // player's, but the attacker is the other player and not a pirate. Each therefore fails one
    // condition of the warning.
    battle(convoys[2], convoys[3], 5);
    battle(convoys[3], convoys[1], 5);
    EXPECT_TRUE(takeSounds().empty()) << "not the player's, and not a pirate's attack";

    Database::SeaBattle* fight = battle(convoys[2], convoys[1], 0);
    EXPECT_EQ(observation().seaBattle(), mine(fight)) << "offered: the player watches it";
    clearOutputs();
    // This battle is the player's and undecided, so it would be offered if nothing were observed.
    // An offer must not take the player away from the battle being watched.
    battle(convoys[0], convoys[3], 0);
    EXPECT_EQ(observation().seaBattle(), mine(fight)) << "while the player watches a battle";
    EXPECT_TRUE(sameSaveForms());
}

// The battle that ends is not the one being watched; what counts is that some battle is watched at
// that moment. The next one offered must involve the local player, be undecided and still exist.
TEST_F(SeaBattleReactionsTest, TheEndOfABattleWhileOneIsWatchedOffersTheNextOneOfThePlayer)
{
    startAsLocal();
    client.simulation.setWorld(&loop->clientRootAs<Database::World>());
    // Created in this order so that the search has to pass over two battles: the first is the
    // player's but decided with value 5, the second is undecided but between two convoys of the
    // other player and is the one that ends. The third is the one to be offered. The fourth is the
    // other player's and is watched by hand.
    Database::SeaBattle* decided = battle(convoys[0], pirateConvoy, 5);
    Database::SeaBattle* others = battle(convoys[2], convoys[3], 0);
    Database::SeaBattle* waiting = battle(convoys[1], convoys[2], 0);
    Database::SeaBattle* watched = battle(convoys[3], pirateConvoy, 0);
    observation().observeSeaBattle(mine(watched));
    clearOutputs();

    // The id is read while the battle exists, since the update destroys it. It is used afterwards
    // to show that the client's translation no longer knows the battle.
    const std::uint32_t othersId = others->id();
    push<Shared::DbActionSeaBattleDestroy>(others, std::uint8_t{0});
    run();
    EXPECT_EQ(observation().seaBattle(), mine(waiting))
        << "the watched battle is left, the decided one passed over, the ended one is gone";
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x1409, 1, 0, 0}}));
    EXPECT_EQ(loop->clientTranslation().find(othersId), nullptr);
    (void)decided;

    // The waiting battle still exists and is still the player's, so only the missing observation
    // can keep it from being offered here.
    observation().observeSeaBattle(nullptr);
    clearOutputs();
    push<Shared::DbActionSeaBattleDestroy>(watched, std::uint8_t{0});
    run();
    EXPECT_EQ(observation().seaBattle(), nullptr) << "nothing watched, nothing offered";
    EXPECT_TRUE(sameSaveForms());
}

// The flag chooses between the speech and the advisor's hint for a new pirate of kind 2. The four
// clans and their hideouts, indices 0 to 3, are set up first; the fifth hideout is the one the new
// pirate gets.
TEST_F(DbUpdateReactionsTest, APirateClanWithoutItsFlagGivesNoSpeechButMayGiveTheHint)
{
    for (int i = 0; i < 4; ++i) {
        auto hideout = Core::makeRef<Database::Hideout>();
        hideout->index = static_cast<std::uint8_t>(i);
        world->pirates().hideouts.push_back(hideout);
        auto* clan = TestSupport::TestWorld::addTrader(*world, {.kind = 2}, nullptr).get();
        clan->hideout = hideout;
    }
    auto lair = Core::makeRef<Database::Hideout>();
    // The 9 given here comes back as the second number of the speech, which shows that the speech
    // names the hideout of the new pirate.
    lair->attachData(&*world, 9, Core::makeRef<Database::HideoutData>().get());
    world->pirates().hideouts.push_back(lair);
    startAsLocal();
    struct Case {
        bool flag;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {false, {"UiProxyVideo::playAdvisorHint(3, 0)"}},
        {true, {"UiProxyVideo::playEventSpeech(3, 9)"}}, // the tip was given already
    };
    for (const Case& c : cases) {
        push<Shared::DbActionPirateCreate>(std::uint8_t{2}, std::uint16_t{0}, lair.get(), Database::NameBytes{},
                                           c.flag);
        run();
        EXPECT_EQ(takeVideoRequests(), c.calls) << "flag " << c.flag;
        services.clear();
    }
    // Set on the client's copy only, as the reaction reads that one. The worlds differ from here
    // on, so they are not compared at the end.
    mine(world->pirates().traders[0][0].get())->setStanding(0.5f);
    push<Shared::DbActionPirateCreate>(std::uint8_t{2}, std::uint16_t{0}, lair.get(), Database::NameBytes{}, false);
    // The flag is set as in the case that spoke, but the kind is 3 instead of 2, so neither speech
    // nor hint follows.
    push<Shared::DbActionPirateCreate>(std::uint8_t{3}, std::uint16_t{0}, lair.get(), Database::NameBytes{}, true);
    run();
    EXPECT_TRUE(takeVideoRequests().empty()) << "a clan holds a share; a pirate of another kind";
}

// Two separate rules are tried: the view message depends on the town alone, so the other player's
// ship is shown as well, while the speech depends on the owner, the type and the flag.
TEST_F(DbUpdateReactionsTest, ANewShipOfThePlayerInTheCurrentTownIsShownAndSpoken)
{
    startAsLocal();
    observeTown(home);
    // The cases use ship types up to 7, so the rules need eight entries for each type to have its
    // own.
    rules->shipTypes.resize(8);
    struct Case {
        Database::Trader* owner;
        Database::Town* town;
        std::uint32_t type;
        bool flag;
        bool shown;
        std::vector<std::string> speech;
    };
    // In the two cases that speak, the first number is 22 plus the type: type 3 gives 25 and type
    // 0 gives 22. The second is 0 in the current town and 1 elsewhere. Type 7 and a set flag give
    // no speech though the ship is shown.
    const Case cases[] = {
        {local, home, 3, false, true, {"UiProxyVideo::playEventSpeech(25, 0)"}},
        {local, away, 0, false, false, {"UiProxyVideo::playEventSpeech(22, 1)"}},
        {local, home, 7, false, true, {}},
        {local, home, 2, true, true, {}},
        {other, home, 2, false, true, {}},
    };
    for (const Case& c : cases) {
        auto* create = push<Shared::DbActionCreateShip>(*rules, c.owner, c.town, c.type, c.flag);
        // The ship is taken from the action before the run and held by a reference, so its id can
        // be read afterwards without touching the action again.
        const Core::RefPtr<Database::Ship> ship = create->ship();
        run();
        EXPECT_EQ(takeMessages(), (c.shown ? std::vector<Posted>{{0xB09, 0, ship->id(), 0}} : std::vector<Posted>{}))
            << "type " << c.type;
        EXPECT_EQ(takeVideoRequests(), c.speech) << "type " << c.type;
        services.clear();
    }
    EXPECT_TRUE(sameSaveForms());
}

// The signal carries the id of the new elder man. The speech is played only for the local player,
// and the hint only if that player did not hold the status before.
TEST_F(DbUpdateReactionsTest, TheElderManIsAnnouncedAndTheElectionTakesTheNextDate)
{
    auto election = Core::makeRef<Database::EventWorldElection>();
    world->worldEvents().emplace_back(election.get());
    startAsLocal();
    struct Case {
        std::uint8_t status;
        std::vector<std::string> calls;
    };
    for (const Case& c : {Case{0, {"speech", "hint"}}, Case{Database::PlayerData::kElderManStatus, {"speech"}}}) {
        // The status is set on both copies: the client's decides whether the hint is given, and
        // the server's has to match or the comparison at the end would fail.
        mine(local)->playerData->setByteC(c.status);
        local->playerData->setByteC(c.status);
        push<Shared::DbActionGameEldermann>(&*world, local, 4096);
        run();
        election->setDueTime(4096); // the server's own bookkeeping keeps its date
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{47, 0, static_cast<std::int32_t>(local->id()), 0}}));
        std::vector<std::string> expected;
        for (const std::string& call : c.calls) {
            expected.push_back(call == "speech"
                                   ? "UiProxyVideo::playEventSpeech(21, " + std::to_string(local->id()) + ")"
                                   : "UiProxyVideo::playAdvisorHint(10, 0)");
        }
        EXPECT_EQ(takeVideoRequests(), expected);
        // The client's election takes its date from the update itself; the server's is set by hand
        // above, which is why the two agree in the final comparison.
        EXPECT_EQ(mine(election.get())->dueTime(), 4096u);
        services.clear();
    }
    push<Shared::DbActionGameEldermann>(&*world, other, 8192);
    run();
    election->setDueTime(8192);
    EXPECT_TRUE(takeVideoRequests().empty());
    EXPECT_TRUE(sameSaveForms());
}

// The mission belongs to home while away is observed. The message still names away, so it
// refreshes the view of whatever town is current and does not look at the mission's own town.
TEST_F(DbUpdateReactionsTest, MissionsOfThePlayerRefreshTheCurrentTownsMissions)
{
    startAsLocal();
    observeTown(away);
    auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionMissionCreate>();
    create->set(static_cast<std::int32_t>(Shared::DataMgr::missionNameHash("GM17")), local, home, 0, {});
    const Core::RefPtr<Database::Mission> mission = create->mission();
    // The rank is raised on both copies before the update is queued, so the reaction sees it and
    // the worlds stay alike.
    local->setRank(8);
    mine(local)->setRank(8);
    pushMade(create);
    run();
    // The reference above and this copy of the id let the later steps name the mission after it
    // has been destroyed.
    const auto missionId = static_cast<std::int32_t>(mission->id());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{63, 1, missionId, 0}}));
    EXPECT_EQ(takeVideoRequests(), (std::vector<std::string>{"UiProxyVideo::playAdvisorHint(2, 0)"}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xD09, 3, away->id(), 0}})) << "the current town, whichever";

    // Both updates are signalled, 0 for done and 2 for destroyed, but together they post just one
    // message to the town view.
    push<Shared::DbActionMissionDone>(mission.get(), true);
    push<Shared::DbActionMissionDestroy>(mission.get());
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{63, 0, missionId, 0}, {63, 2, missionId, 0}}));
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0xD09, 3, away->id(), 0}}));
    EXPECT_TRUE(sameSaveForms());
}

// Placing and clearing are told apart by the signals 42 and 43. The other player's update names
// the same convoy and place and is not reported.
TEST_F(DbUpdateReactionsTest, ConvoyPlacesOfThePlayerAreReported)
{
    TestSupport::TestWorld::addConvoy(*local, home, {.ships = 1});
    startAsLocal();
    Database::Convoy* convoy = local->convoys[0].get();
    push<Shared::DbActionPlayerConvoyToSlot>(local, convoy, std::uint8_t{4});
    push<Shared::DbActionPlayerConvoyToSlot>(other, convoy, std::uint8_t{4});
    run();
    // The update carries no convoy, yet signal 43 names the one that held place 4, so the place
    // has to be read before it is cleared. Place 5 held none and has nothing to name.
    push<Shared::DbActionPlayerConvoyToSlot>(local, nullptr, std::uint8_t{4});
    push<Shared::DbActionPlayerConvoyToSlot>(local, nullptr, std::uint8_t{5});
    run();
    const std::string id = std::to_string(convoy->id());
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages()),
              (std::vector<std::string>{"UiProxyMessages::playSignal(42, " + id + ", 0, 4)",
                                        "UiProxyMessages::playSignal(43, " + id + ", 0, 4)"}))
        << "placed, then cleared; an empty place cleared says nothing";
    EXPECT_TRUE(sameSaveForms());
}

// The finished building gives two messages in a fixed order: first the changed building, then the
// effect, of which only the message id is checked.
TEST_F(DbUpdateReactionsTest, ABuildingFinishedInTheCurrentTownIsShownWithItsEffect)
{
    const Database::Pose pose{30.0f, 40.0f, 0.0f};
    TestSupport::TestWorld::addBuilding(*home, localOffice, 24, pose);
    TestSupport::TestWorld::addBuilding(*home, localOffice, 47, pose);
    auto site = Core::makeRef<Database::BuildingConstruction>();
    site->town = home;
    home->constructions.push_back(site);
    startAsLocal();
    observeTown(home);
    // Picks the building of type 24 by its type, so the test does not rely on the order in which
    // the town keeps its buildings.
    Database::Building* church = home->buildings[0]->type == 24 ? home->buildings[0].get() : home->buildings[1].get();
    push<Shared::DbActionBuildingFinished>(site.get(), church, home, 0, std::uint8_t{2});
    run();
    const std::vector<Posted> posted = takeMessages();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (Posted{0x509, 2, church->id(), 0}));
    EXPECT_EQ(posted[1].id, Client::MessageTownViewEffectCreate::kId);
    EXPECT_EQ(takeVideoRequests(), (std::vector<std::string>{"UiProxyVideo::playEventSpeech(33, 0)"}))
        << "the consecrated church";
    EXPECT_TRUE(sameSaveForms());
}

// Runs the update and client actions as the queue makes them, without records, to show that none
// depends on having one. The loop goes by number, so a new or moved number may change the expected
// lists below.
TEST_F(DbUpdateReactionsTest, EveryNumberWithoutItsRecordsReactsWithoutThem)
{
    videoWorld = false; // the world as it is: the actions read its clock
    startAsLocal();
    observeTown(home);
    // One player in slot 0 gives the pause actions an entry to find; their expected signals {83,
    // 0, 0, 0} name that slot.
    client.proxies.net().onClientInfo(Shared::ClientInfo{}, 0, 1);
    client.proxies.net().setGameRunning(0);
    takeSignals();
    for (std::uint32_t number = 0; number < static_cast<std::uint32_t>(Shared::Sv2ClActionType::Count); ++number) {
        const Client::ReceiveActionQueue::Row row = Client::ReceiveActionQueue::row(number);
        if (row.kind != Client::ReceiveActionQueue::Kind::DbUpdate &&
            row.kind != Client::ReceiveActionQueue::Kind::Client) {
            continue;
        }
        // The created action is adopted at once, so it is released at the end of each pass. A row
        // may create none, and such a number is passed over.
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(row.create(&client));
        if (!action) {
            continue;
        }
        Shared::ActionContext context = loop->clientContext();
        action->execute(context);
    }
    EXPECT_EQ(takeMessages(), (std::vector<Posted>{{Client::MessageSimuPause::kId}}))
        << "no record, no view message; the pause number tells its listeners";
    // The signals that need no record: the logbook, family, elder-man, hideout, clan, statistics
    // and pause numbers, the game speed, the player link, the hideout transfer, the player list and
    // the session list.
    const std::vector<Signal> expected = {{47, 0, -1, 0}, {83, 0, 0, 0},  {20, 9, -1, 0}, {20, 9, -1, 0},
                                          {20, 12, -1, 0}, {61, 0, -1, 0}, {83, 0, 0, 0},  {70, 0, -1, 0},
                                          {70, 0, -1, 0}, {67, 0, -1, 0}, {64, 0, -1, 0}, {83, 0, 0, 0},
                                          {83, 0, -1, 0},
                                          {82, 0, 0, 0},  {82, 1, -1, 0}};
    EXPECT_EQ(takeSignals(), expected);
    EXPECT_EQ(ClientTest::hintTypes(client.proxies.messages()),
              (std::vector<std::int32_t>{Client::AdvisorHint::kChronicle, Client::AdvisorHint::kChronicle}))
        << "the two chronicle numbers";
    EXPECT_TRUE(sameSaveForms()) << "nothing changed";
}

// The view message is posted for every building of the table. Signal, film and dialog depend on
// the owner, the type and whether the building is still under construction.
TEST_F(DbUpdateReactionsTest, NewBuildingsInTheCurrentTownAreShownAnnouncedAndFilmed)
{
    Database::Trader& merchant = *TestSupport::TestWorld::addTrader(
        *world, {.kind = Database::Trader::kComputerMerchant, .home = std::nullopt}, home);
    Database::Office& merchantOffice = TestSupport::TestWorld::addOffice(merchant, *home);
    // The rules need an entry for each town of the world before the simulation and the video queue
    // are set up from them.
    rules->towns.resize(world->towns().size());
    startAsLocal();
    client.simulation.init(&client, *rules);
    client.simulation.setWorld(&loop->clientRootAs<Database::World>());
    connectVideos(); // the video queue counts the rules' towns
    observeTown(home);
    struct Case {
        const char* name;
        Database::Office* office;
        std::uint8_t type;
        bool underConstruction;
        std::vector<std::string> calls;
        std::vector<Signal> signals;
        std::int32_t dialog; // the dialog kind opened, 0 none
    };
    const std::string town = std::to_string(home->id());
    // The cases build on one another: the merchant's type 3 is filmed as the first business, and
    // type 4 is not because that one already stands. The finished building comes last and gives no
    // signal, film or dialog, though it is the player's.
    const Case cases[] = {
        {"the player's office", localOffice, 47, true, {"UiProxyVideo::playEventVideo(" + town + ", 1)"},
         {{25, 0, -1, 0}}, 20},
        {"the player's first house beside a merchant", localOffice, 49, true,
         {"UiProxyVideo::playEventVideo(" + town + ", 2)"}, {{25, 0, -1, 0}}, 0},
        {"a town building of the player", localOffice, 26, true, {}, {{25, 0, -1, 0}}, 21},
        {"the merchant's first business", &merchantOffice, 3, true,
         {"UiProxyVideo::playEventVideo(" + town + ", 10)"}, {}, 0},
        {"the merchant's second business", &merchantOffice, 4, true, {}, {}, 0},
        {"a finished building", localOffice, 3, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        auto* create = push<Shared::DbActionTownCreateBuilding>(home, c.office, c.underConstruction,
                                                                Database::Pose{}, c.type, std::uint16_t{0xFFFF},
                                                                std::uint16_t{0xFFFF}, 0);
        const Core::RefPtr<Database::Building> building = create->building();
        run();
        // Other interface calls come first and the video requests are added behind them, so one
        // list checks both and an unexpected call of either sort fails the case.
        std::vector<std::string> calls = services.matching("Ui");
        const std::vector<std::string> videos = takeVideoRequests();
        calls.insert(calls.end(), videos.begin(), videos.end());
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(takeSignals(), c.signals) << c.name;
        EXPECT_EQ(takeMessages(), (std::vector<Posted>{{0x509, 0, building->id(), 0}})) << c.name;
        Client::UiDialogList& dialogs = client.proxies.dialogList();
        EXPECT_EQ(dialogs.entries().size(), c.dialog != 0 ? 1u : 0u) << c.name;
        // The dialog is removed before the next case, since each case expects a list with only its
        // own dialog or none.
        if (!dialogs.entries().empty()) {
            EXPECT_EQ(dialogs.entries().front()->kind, c.dialog) << c.name;
            dialogs.remove(dialogs.entries().front().get());
        }
        services.clear();
    }
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
