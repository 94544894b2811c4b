// The client's town, building, game-end, trade-route and sea-battle actions: the sea map, the
// town list, the town view, the route screen, the battle screens and sounds and the network
// screens follow what the server sends.
#include "client/PostedMessages.h"
#include "ReactionFixture.h"
#include "RecordingViewMgr.h"

#include "client/Action/Receive/ActionGameEnd.h"
#include "client/Action/Receive/ActionSeaBattleReceiveShipFire.h"
#include "client/Action/Receive/ActionSeaBattleSelectShip.h"
#include "client/Action/Receive/ActionSv2ClAutoTrade.h"
#include "client/Action/Receive/ActionSv2ClBuildingDestroy.h"
#include "client/Action/Receive/ActionSv2ClBuildingRemove.h"
#include "client/Action/Receive/ActionSv2ClTownCreateTown.h"
#include "client/View/ViewMgr.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Trek.h"
#include "server/Battles/SeaBattleRules.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/ServerAccessDouble.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

namespace {

using ClientTest::Posted;
using ClientTest::Signal;

// The message number expected when a removed building stood in the observed town. The expected
// Posted rows pair it with 1, the building's id and 0.
constexpr std::uint32_t kBuildingMessage = 0x509;

// The world built here is the server's side, and so are the fixture's record pointers. A test
// changes it through pushed actions, carries them over with run() and then looks up the client's
// counterpart of a record with mine(). sameSaveForms() closes many of the tests as a check that
// both sides still agree.
class TownActionsReceiveTest : public ClientTest::ReactionFixture {
protected:
    // Two towns; the local player (slot 1) with an office in town 0, a town's merchant and another
    // player; the local player's convoy in town 0 and the other player's at sea, met in
    // a sea battle with a ship each.
    void SetUp() override
    {
        // The owner, home and town numbers are positions in the order of declaration: owner 2 is
        // the third trader, the other player. Inserting a town or trader earlier in the plan
        // shifts those numbers and the townAt and traderAt lookups below.
        TestSupport::TestWorld plan;
        plan.town({.market = true}).town();
        plan.trader({.home = 0, .player = true})
            .trader({.kind = Database::Trader::kComputerMerchant, .home = 0})
            .trader({.home = 0, .player = true});
        plan.office(0, 0);
        plan.convoy({.owner = 0, .town = 0, .ships = 1}).convoy({.owner = 2, .ships = 1});
        home = &plan.townAt(0);
        away = &plan.townAt(1);
        local = &plan.traderAt(0);
        merchant = &plan.traderAt(1);
        other = &plan.traderAt(2);
        localOffice = &plan.officeAt(0);
        own = &plan.convoyAt(0);
        foreign = &plan.convoyAt(1);
        world = plan.build();

        // The battle needs the finished world and both convoys, so it comes after build(). It
        // joins the world's list before its ships are added, and each ship is tied to the battle
        // by its own initialize.
        battle = Core::makeRef<Database::SeaBattle>();
        battle->initialize(world.get(), own, foreign, 0, Database::SeaBattle::kUndecided);
        world->seaBattles().push_back(battle);
        ownShip = addBattleShip(own->ships()[0].get());
        foreignShip = addBattleShip(foreign->ships()[0].get());
    }
    void TearDown() override
    {
        // This drops the fixture's own reference; the world's list holds another. The ship
        // pointers own nothing, so they are cleared together with the battle they belong to.
        battle = nullptr;
        ownShip = nullptr;
        foreignShip = nullptr;
    }
    // Wraps a convoy's ship for the battle. The returned plain pointer stays usable because the
    // battle's ship list keeps a reference after the local one is gone.
    Database::SeaBattleShip* addBattleShip(Database::Ship* hull)
    {
        auto ship = Core::makeRef<Database::SeaBattleShip>();
        ship->initialize(battle.get(), hull);
        battle->ships().push_back(ship);
        return ship.get();
    }
    // Records that a test puts straight into the server's world, such as extra buildings or a
    // ship's position, are set before this call, so both sides begin with them. Outputs are
    // cleared last, so a test sees just what its own actions cause. Slot 1 is the number that the
    // seat and sea-battle tests compare against.
    void startAsLocal()
    {
        start();
        setLocalPlayer(local);
        observation().setLocalPlayerSlot(1);
        clearOutputs();
    }
    std::int32_t id(const Database::Data* record) const { return static_cast<std::int32_t>(record->id()); }
    // Adds to the server's world directly, without an action. The office may be null, as for the
    // buildings placed in the second town.
    Database::Building& addBuilding(Database::Town* town, Database::Office* office, std::uint8_t type)
    {
        return TestSupport::TestWorld::addBuilding(*town, office, type, {});
    }

    Database::Town* home = nullptr;
    Database::Town* away = nullptr;
    Database::Trader* local = nullptr;
    Database::Trader* merchant = nullptr;
    Database::Trader* other = nullptr;
    Database::Office* localOffice = nullptr;
    Database::Convoy* own = nullptr;
    Database::Convoy* foreign = nullptr;
    Core::RefPtr<Database::SeaBattle> battle;
    Database::SeaBattleShip* ownShip = nullptr;
    Database::SeaBattleShip* foreignShip = nullptr;
};

// Compares the dynamic type exactly, so a number that yields a base or a sibling class fails even
// if it could be handled alike. The byte the action reports must also be the number it was made
// from.
TEST_F(TownActionsReceiveTest, TheNumbersMakeTheClientsTownClasses)
{
    const std::pair<std::uint32_t, std::type_index> rows[] = {
        {37, typeid(Client::ActionSv2ClTownCreateTown)},
        {51, typeid(Client::ActionSv2ClBuildingDestroy)},
        {52, typeid(Client::ActionSv2ClBuildingRemove)},
        {71, typeid(Client::ActionGameEnd)},
        {75, typeid(Client::ActionSv2ClAutoTradeAdd)},
        {76, typeid(Client::ActionSv2ClAutoTradeChange)},
        {91, typeid(Client::ActionSeaBattleReceiveShipFire)},
        {92, typeid(Client::ActionSeaBattleSelectShip)},
    };
    client.receiveQueue.setOwner(&client);
    for (const auto& [number, type] : rows) {
        // adopt takes over the reference that create hands out instead of adding one, so the
        // action is released at the end of each pass.
        const auto action = Core::RefPtr<Shared::Sv2ClAction>::adopt(client.receiveQueue.create(number));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(std::type_index(typeid(*action)), type) << number;
        EXPECT_EQ(action->typeByte(), number);
    }
}

// ---- 37: a town founded ----

TEST_F(TownActionsReceiveTest, AFoundedTownJoinsTheSeaMapAndTheTownListAndATradersTownIsAnnounced)
{
    videoWorld = false; // the simulation takes the world after its rules
    // Four entries cover town indices 0 to 3: the fixture's two towns and the two founded below
    // with indices 2 and 3.
    rules->towns.resize(4);
    startAsLocal();
    client.simulation.init(&client, *rules);
    client.simulation.setWorld(&loop->clientRootAs<Database::World>());
    connectVideos();
    struct Case {
        const char* name;
        Database::Trader* resident;
        std::uint8_t index;
        std::vector<std::string> speeches;
    };
    // The resident decides the speech: with null the town appears silently, with a trader one
    // speech is requested. Map, list and signals are expected to be the same in both rows.
    const Case cases[] = {
        {"a town of its own", nullptr, 2, {}},
        {"founded by a trader", local, 3, {"UiProxyVideo::playEventSpeech(9, 0)"}},
    };
    for (const Case& test : cases) {
        auto* create = new TestSupport::ServerDbUpdate<Shared::DbActionTownCreateTown>(world.get(), test.resident,
                                                                                        test.index);
        // The records are made before the action is pushed, so the server's town can be held here
        // and used after run() to look up the client's counterpart.
        create->createRecords();
        const Core::RefPtr<Database::Town> server = create->town();
        pushMade(create);
        run();
        Database::Town* made = mine(server.get());
        ASSERT_NE(made, nullptr) << test.name;
        const std::string town = std::to_string(made->id());
        EXPECT_TRUE(made->mapNode.isLinked()) << test.name << ": on the client's sea map";
        EXPECT_LE(made->mapNode.listId(), Shared::SeaMapIndex::kFirstTown) << test.name;
        // The new town must be the last entry, so the list grows at its end.
        EXPECT_EQ(client.proxies.townList().towns().back().get(), made) << test.name;
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{71, 0, -1, 0}, {28, 0, -1, 0}})) << test.name;
        EXPECT_EQ(takeVideoRequests(), test.speeches) << test.name;
        clearOutputs();
    }
    // Just the two founded towns are counted. The fixture's own two exist in the world from the
    // start but are not entered in this list.
    EXPECT_EQ(client.proxies.townList().towns().size(), 2u);
    EXPECT_TRUE(sameSaveForms());
}

// ---- 51 and 52: buildings destroyed and removed ----

TEST_F(TownActionsReceiveTest, RemovingBuildingsOfTheObservedTownPostsOneMessageEachInListOrder)
{
    // These references keep the buildings alive while the action takes them out of the town.
    std::vector<Core::RefPtr<Database::Building>> removed;
    for (std::uint8_t type : {49, 3, 20}) {
        removed.emplace_back(&addBuilding(home, localOffice, type));
    }
    auto& elsewhere = addBuilding(away, nullptr, 49);
    startAsLocal();
    observeTown(home);
    // The list's order, not the town's.
    std::swap(removed[0], removed[2]);
    // Built after the swap, so the expected order is types 20, 3, 49 while the town holds 49, 3,
    // 20. The ids come from the server's records, which relies on the client's copies carrying the
    // same ones.
    std::vector<Posted> expected;
    for (const auto& building : removed) {
        expected.push_back({kBuildingMessage, 1, building->id(), 0});
    }
    push<Shared::DbActionBuildingRemove>(home, removed);
    // The second removal travels in the same run but concerns the town that is not observed, so it
    // must add no message.
    push<Shared::DbActionBuildingRemove>(away, std::vector<Core::RefPtr<Database::Building>>{&elsewhere});
    run();
    EXPECT_EQ(takeMessages(), expected) << "only the observed town's";
    EXPECT_TRUE(mine(home)->buildings.empty());
    EXPECT_TRUE(sameSaveForms());
}

// One business that counts besides the lost one is enough for category 6. Type 49 beside a lost 18
// gives 6, though losing a 49 itself plays nothing. Type 30 does not count: beside a lost 5 it
// still gives 9, while 0 and 30 beside a lost 0 give 6 through the second 0. The video needs a
// local player, and an owner who is neither that player nor another one.
TEST_F(TownActionsReceiveTest, AMerchantsLostBusinessPlaysCategorySixWhileHeHasSeveralElseNine)
{
    struct Case {
        const char* name;
        Database::Trader* owner;
        std::vector<std::uint8_t> others; // the owner's other buildings in the town
        std::uint8_t type;
        bool localPlayer;
        const char* category; // none: no video
        // Filled in by the set-up loop below, which is why the case array is not const.
        Database::Town* town = nullptr;
        Database::Building* building = nullptr;
    };
    Case cases[] = {
        {"his last business", merchant, {}, 3, true, "9"},
        {"a house counts with them", merchant, {49}, 18, true, "6"},
        {"two businesses", merchant, {0, 30}, 0, true, "6"},
        {"a static building counts not", merchant, {30}, 5, true, "9"},
        {"not a business", merchant, {3}, 49, true, nullptr},
        {"no player in the game", merchant, {3}, 3, false, nullptr},
        {"the local player's business", local, {3}, 3, true, nullptr},
        {"another player's business", other, {3}, 3, true, nullptr},
    };
    // Each case in a town of its own, where the owner has an office.
    for (Case& test : cases) {
        // The businesses are counted within one town, so sharing a town would let the buildings of
        // one case change the category of another.
        test.town = TestSupport::TestWorld::addTown(*world, {}).get();
        Database::Office& office = TestSupport::TestWorld::addOffice(*test.owner, *test.town);
        for (std::uint8_t type : test.others) {
            addBuilding(test.town, &office, type);
        }
        test.building = &addBuilding(test.town, &office, test.type);
    }
    // Taken after the loop has added its towns: the fixture's 2 and one for each of the 8 cases
    // make 10 entries.
    rules->towns.resize(world->towns().size());
    start();
    client.simulation.init(&client, *rules);
    connectVideos(); // the video queue counts the rules' towns
    for (const Case& test : cases) {
        // The local player is chosen anew for each case, which is why this test calls start() and
        // not startAsLocal(). The observation takes the client's record, hence mine(); null stands
        // for no player.
        observation().setLocalPlayer(test.localPlayer ? mine(local) : nullptr);
        clearOutputs();
        push<Shared::DbActionBuildingDestroy>(test.building, nullptr);
        run();
        std::vector<std::string> expected;
        if (test.category != nullptr) {
            expected.push_back("UiProxyVideo::playEventVideo(" + std::to_string(mine(test.town)->id()) + ", " +
                               test.category + ")");
        }
        EXPECT_EQ(takeVideoRequests(), expected) << test.name;
        EXPECT_TRUE(takeMessages().empty()) << test.name << ": the town is not observed";
    }
    EXPECT_TRUE(sameSaveForms());
}

// The building shown must yield one update message, the one in the other town none. Both are
// destroyed in the same run, so an update for the wrong town would show up as an extra record.
TEST_F(TownActionsReceiveTest, ADestroyedBuildingOfTheObservedTownLeavesItsView)
{
    Database::Building& shown = addBuilding(home, localOffice, 49);
    Database::Building& hidden = addBuilding(away, nullptr, 49);
    startAsLocal();
    observeTown(home);
    // Looked up before the destruction runs and afterwards compared by address alone. The name
    // hides the fixture's client, so the loop below has to write this->client.
    Database::Building* client = mine(&shown);
    push<Shared::DbActionBuildingDestroy>(&shown, nullptr);
    push<Shared::DbActionBuildingDestroy>(&hidden, nullptr);
    run();
    std::vector<const Database::Building*> records;
    // Empties the whole queue, so a message of another type or with another change kind fails the
    // test instead of going unnoticed.
    while (auto message = this->client.queue->pop()) {
        const auto* update = dynamic_cast<const Client::MessageBuildingUpdate*>(message.get());
        ASSERT_NE(update, nullptr);
        EXPECT_EQ(update->changeKind(), 1u);
        records.push_back(update->record());
    }
    EXPECT_EQ(records, (std::vector<const Database::Building*>{client})) << "the town it stood in, taken before";
    EXPECT_TRUE(mine(home)->buildings.empty());
    EXPECT_TRUE(sameSaveForms());
}

// ---- 71: the network game's end ----

TEST_F(TownActionsReceiveTest, TheGamesEndTellsThePlayerAndClosesTheNetworkScreens)
{
    // The two rows share all the expected end states and differ in the signal: a running game
    // raises 85, a waiting join raises nothing. In both, exactly one dialog is left, the one about
    // the lost connection.
    struct Case {
        const char* name;
        bool joinPending; // the client's join request waits for the host, its dialog open
        bool running;     // a network game shows its pictures
        std::vector<std::string> calls;
        std::vector<Signal> signals;
    };
    const Case cases[] = {
        {"while the join waits", true, false, {}, {}},
        {"in a running game", false, true, {}, {{85, 0, -1, 0}}},
    };
    start();
    TestSupport::ServerAccessDouble game;
    game.state = Client::ServerAccess::kStateJoined;
    client.serverAccess = &game;
    Client::UiProxySet& proxies = client.proxies;
    for (const Case& test : cases) {
        // The proxies live on from one case to the next, so the game lists and the running flag
        // are set afresh before each.
        proxies.net().clearGameLists();
        proxies.net().setGameRunning(test.running ? 1 : 0);
        if (test.joinPending) {
            // A join becomes pending in three steps: a game is found, it is chosen by its place in
            // the list, here 0, and then joined. The last step also opens the waiting dialog of
            // kind 71.
            proxies.net().onGameFound(0, 1, 5, 0, "10.0.0.5", false);
            proxies.net().chooseGame(0);
            proxies.net().joinChosenGame();
            ASSERT_TRUE(proxies.net().joinPending());
            ASSERT_EQ(proxies.dialogList().entries().back()->kind, 71);
            // Without dialog movies the proxy has none to close: the list forgets its entry.
            proxies.dialogList().remove(proxies.dialogList().entries().back().get());
        }
        // Office, mission screen and leave flag are all switched on first; otherwise the checks
        // for false below would pass even if the game's end touched nothing.
        proxies.office().setOpen(true);
        proxies.mission().setGameShown(true);
        proxies.gameLeave = true; // the player was leaving the game
        clearOutputs();
        // The client's own action class is put into the loop's send queue, so the end goes through
        // the same transfer as the other actions before it takes effect.
        loop->sendQueue().push(new Client::ActionGameEnd(nullptr));
        run();
        EXPECT_EQ(services.matching("UiProxy"), test.calls) << test.name;
        EXPECT_EQ(takeSignals(), test.signals) << test.name;
        // The player is told by the lost connection's dialog; the waiting dialog went.
        ASSERT_EQ(proxies.dialogList().entries().size(), 1u) << test.name;
        EXPECT_EQ(proxies.dialogList().entries().front()->kind, 68) << test.name;
        EXPECT_EQ(proxies.dialogList().entries().front()->className, "NetworkClientDisconnectServer") << test.name;
        // Removed by hand so that the next case again finds exactly one dialog.
        proxies.dialogList().remove(proxies.dialogList().entries().front().get());
        EXPECT_EQ(proxies.net().pendingDialog(), nullptr) << test.name;
        EXPECT_EQ(proxies.net().gameRunning(), 0) << test.name;
        EXPECT_FALSE(proxies.office().isOpen()) << test.name;
        EXPECT_FALSE(proxies.mission().gameShown()) << test.name;
        EXPECT_FALSE(proxies.gameLeave) << test.name << ": the ended game leaves nothing to leave";
    }
    // The double is a local variable, so the client must let go of it before the test function
    // ends.
    client.serverAccess = nullptr;
}

// ---- 75 and 76: trade-route stops ----

class TradeRouteReceiveTest : public TownActionsReceiveTest {
protected:
    // The local convoy's route with two stops and the local player's cart train's route.
    void startWithRoutes()
    {
        // The order matters: the cart train has to reach the client through its own run() before a
        // route is made for it, and the routes must exist before stops are added. The two stops go
        // to the convoy's route; the cart train's stays empty unless a test adds to it. The
        // outputs of all this are cleared at the end.
        startAsLocal();
        convoyRoute = push<Shared::DbActionAutoTradeCreate>(own, 1u)->route();
        trek = push<Shared::DbActionTrekCreate>(local, home, std::uint16_t{2})->trek();
        run();
        trekRoute = push<Shared::DbActionAutoTradeCreate>(trek.get(), 2u)->route();
        run();
        push<Shared::DbActionAutoTradeAdd>(convoyRoute.get(), local, home);
        push<Shared::DbActionAutoTradeAdd>(convoyRoute.get(), local, away);
        run();
        clearOutputs();
    }
    // Sets both selections each time, with null for the one not wanted, so nothing carries over
    // from the previous case. Clearing the outputs afterwards leaves just the signals of the
    // action under test.
    void select(bool convoy, bool cartTrain)
    {
        observation().observeConvoy(convoy ? mine(own) : nullptr);
        observation().observeTrek(cartTrain ? mine(trek.get()) : nullptr);
        clearOutputs();
    }

    // The server's routes and cart train. Tests push changes with these and use mine() where the
    // client's record is needed.
    Core::RefPtr<Database::AutoTradeLogic> convoyRoute;
    Core::RefPtr<Database::AutoTradeLogic> trekRoute;
    Core::RefPtr<Database::Trek> trek;
};

// The convoy has precedence: while one is selected, a stop added to the selected cart train's
// route raises no signal. With just one of the two selected, either kind of route gives the same
// signal.
TEST_F(TradeRouteReceiveTest, AnAddedStopIsShownForTheSelectedConvoyElseTheSelectedCartTrain)
{
    startWithRoutes();
    struct Case {
        const char* name;
        bool convoy;
        bool cartTrain;
        Database::AutoTradeLogic* route;
        std::vector<Signal> signals;
    };
    const Case cases[] = {
        {"the selected convoy's", true, false, convoyRoute.get(), {{42, 5, -1, 0}}},
        {"the selected cart train's", false, true, trekRoute.get(), {{42, 5, -1, 0}}},
        {"a selected convoy hides the cart train's", true, true, trekRoute.get(), {}},
        {"nothing selected", false, false, convoyRoute.get(), {}},
    };
    for (const Case& test : cases) {
        select(test.convoy, test.cartTrain);
        push<Shared::DbActionAutoTradeAdd>(test.route, local, away);
        run();
        EXPECT_EQ(takeSignals(), test.signals) << test.name;
    }
    EXPECT_TRUE(sameSaveForms());
}

// For kinds 2 to 5 the signal carries the action's value, so 0x0301 arrives as 0x0301; kinds 0, 1,
// 6 and 7 send -1 in its place, and kind 8 raises nothing. The rows run one after another on the
// same route without a reset, so reordering them changes the route a later row works on.
TEST_F(TradeRouteReceiveTest, AChangeOfTheShownRouteSignalsByItsKind)
{
    startWithRoutes();
    using Kind = Shared::DbActionAutoTradeChange::Kind;
    struct Case {
        std::uint8_t kind;
        std::int32_t value;
        std::vector<Signal> signals;
    };
    const Case cases[] = {
        {1, 0x0100, {{42, 8, -1, 0}}},         {2, 1, {{42, 9, 1, 0}}}, {3, 0x0301, {{42, 9, 0x0301, 0}}},
        {4, 0, {{42, 9, 0, 0}}},               {5, 0, {{42, 9, 0, 0}}}, {6, 0, {{42, 4, -1, 0}}},
        {7, 0, {{42, 4, -1, 0}}},              {8, 0, {}},              {0, 1, {{42, 6, -1, 0}}},
    };
    // The convoy's pass runs all nine rows, the cart train's the seven with kinds 2 to 8.
    for (bool cartTrain : {false, true}) {
        select(!cartTrain, cartTrain);
        Database::AutoTradeLogic* route = cartTrain ? trekRoute.get() : convoyRoute.get();
        for (const Case& test : cases) {
            if (cartTrain && test.kind <= 1) {
                continue; // the cart train's route has no stops to move or remove
            }
            push<Shared::DbActionAutoTradeChange>(route, test.value, static_cast<Kind>(test.kind));
            run();
            // The conversion to int makes the kind print as a number; a std::uint8_t would be
            // streamed as a character.
            EXPECT_EQ(takeSignals(), test.signals) << "kind " << int{test.kind} << (cartTrain ? ", cart train" : "");
        }
    }
    // The convoy is selected again while the change goes to the cart train's route, so no signal
    // may follow.
    select(true, false);
    push<Shared::DbActionAutoTradeChange>(trekRoute.get(), 0, Kind::ClearFlag1);
    run();
    EXPECT_TRUE(takeSignals().empty()) << "a route not shown";
    EXPECT_TRUE(sameSaveForms());
}

// ---- 91 and 92: the sea-battle presentation ----

class SeaBattleReceiveTest : public TownActionsReceiveTest {
protected:
    // Sends a shot as the server would. The targets are fixed whichever ship fires: the left side
    // aims at the other player's ship, the right side at the local one. A side that did not fire
    // has a null target. The slot travels as the shot's value, and -1 marks a shot from the server
    // itself.
    void fire(Database::SeaBattleShip* ship, std::int32_t slot, bool left, bool right)
    {
        auto shot = Core::makeRef<Shared::ActionDataSeaBattleShipFire>();
        shot->value = slot;
        shot->ship = ship;
        shot->leftFired = left;
        shot->rightFired = right;
        shot->leftTarget = left ? foreignShip : nullptr;
        shot->rightTarget = right ? ownShip : nullptr;
        pushMade(new Server::ServerActionSeaBattleSendShipFire(*shot));
    }
};

// With neither side fired, three things must hold for the refusal to be heard: the slot is 1, the
// local one, the battle is observed, and the order came from a player. The loop breaks one of
// these at a time and expects silence. No broadside signal is raised in the first case either.
TEST_F(SeaBattleReceiveTest, AnOrderThatFiredNothingTellsOnlyThePlayerWhoGaveIt)
{
    startAsLocal();
    observation().observeSeaBattle(mine(battle.get()));
    clearOutputs();
    fire(ownShip, 1, false, false);
    run();
    EXPECT_EQ(ClientTest::takePostedMessages(client.proxies.messages()),
              (std::vector<std::string>{"UiProxyMessages::playSignal(40, 0, 0, 0)"}));
    EXPECT_EQ(takeSounds(),
              (std::vector<std::string>{"vl/battle/atmo/negative_cannon (0, 0, 0)"}));
    EXPECT_TRUE(takeSignals().empty());

    struct Case {
        const char* name;
        std::int32_t slot;
        bool observed;
    };
    for (const Case test : {Case{"another slot", 2, true}, Case{"the server's", -1, true},
                            Case{"the battle is not observed", 1, false}}) {
        observation().observeSeaBattle(test.observed ? mine(battle.get()) : nullptr);
        clearOutputs();
        fire(ownShip, test.slot, false, false);
        run();
        EXPECT_TRUE(ClientTest::takePostedMessages(client.proxies.messages()).empty()) << test.name;
        EXPECT_TRUE(takeSounds().empty()) << test.name;
    }
    EXPECT_TRUE(sameSaveForms());
}

TEST_F(SeaBattleReceiveTest, AFiredBroadsideStartsItsSidesAndSoundsWhereTheViewHearsIt)
{
    ClientTest::RecordingViewMgr views;
    client.views = &views;
    // Set before the start so the client's ship begins at the same place. The first three numbers
    // reappear below as the sound's position, (3, 0, 4).
    ownShip->setPosition({3.0f, 0.0f, 4.0f, 1.0f});
    startAsLocal();
    observation().observeSeaBattle(mine(battle.get()));
    clearOutputs();
    const std::int32_t shipId = id(ownShip);
    struct Case {
        const char* name;
        bool left;
        bool right;
        std::vector<Signal> signals;
    };
    // Signal 9 belongs to the left side and 10 to the right. When both fire, left comes first, and
    // there is still a single sound for the whole broadside.
    const Case cases[] = {
        {"left", true, false, {{52, 9, shipId, 0}}},
        {"right", false, true, {{52, 10, shipId, 0}}},
        {"both", true, true, {{52, 9, shipId, 0}, {52, 10, shipId, 0}}},
    };
    for (const Case& test : cases) {
        // Slot 2 is not the local one, yet signals and sound are expected: a broadside that did
        // fire is shown whoever ordered it, unlike the refusal in the test before.
        fire(ownShip, 2, test.left, test.right);
        run();
        EXPECT_EQ(takeSignals(), test.signals) << test.name;
        EXPECT_EQ(services.matching("ViewMgr::"), (std::vector<std::string>{"ViewMgr::soundPosition(3, 0, 4)"}))
            << test.name;
        EXPECT_EQ(takeSounds(),
                  (std::vector<std::string>{"vl/battle/atmo/torch_cannon (3, 0, 4)"}))
            << test.name;
        EXPECT_TRUE(ClientTest::takePostedMessages(client.proxies.messages()).empty()) << test.name;
        // A firing side holds its own index, 0 for left and 1 for right; the other keeps
        // kNotFiring. The target must be the client's own ship record, not the server's.
        const Database::ShipGuns& guns = mine(ownShip)->guns();
        EXPECT_EQ(guns.sideFiring[0], test.left ? 0 : Database::ShipGuns::kNotFiring) << test.name;
        EXPECT_EQ(guns.sideFiring[1], test.right ? 1 : Database::ShipGuns::kNotFiring) << test.name;
        EXPECT_EQ(guns.sideTargets[0].get(), test.left ? mine(foreignShip) : nullptr) << test.name;
        EXPECT_TRUE(sameSaveForms()) << test.name;
        // Back to not firing on both sides.
        ownShip->guns().sideFiring = {Database::ShipGuns::kNotFiring, Database::ShipGuns::kNotFiring};
        // Both sides are reset by hand, without an action. Resetting one alone would make the next
        // case's sameSaveForms() compare different guns.
        ownShip->guns().sideTargets = {};
        mine(ownShip)->guns().sideFiring = ownShip->guns().sideFiring;
        mine(ownShip)->guns().sideTargets = {};
        clearOutputs();
    }

    // Without an observed battle the side still starts and is signalled, but the sound falls away.
    observation().observeSeaBattle(nullptr);
    clearOutputs();
    fire(ownShip, 1, true, false);
    run();
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{52, 9, shipId, 0}})) << "every battle's broadside";
    EXPECT_TRUE(takeSounds().empty()) << "only the observed battle sounds";
}

// Reading and executing are done separately here, where other tests use run(), so that the ship
// can lose its id in between. The action already holds the ship from reading, so the guns still
// change; just the signal has -1 where the id would be.
TEST_F(SeaBattleReceiveTest, AShipTheClientNoLongerMapsIsSignalledWithoutAnId)
{
    startAsLocal();
    fire(foreignShip, 1, false, true);
    std::vector<std::uint8_t> stream;
    loop->sendQueue().flush(stream);
    client.receiveQueue.deserialize(stream, loop->clientTranslation());
    // Fetched before the removal, as the lookup by mapping would no longer find the ship
    // afterwards. The reference also keeps it alive for the last check.
    const Core::RefPtr<Database::SeaBattleShip> held = mine(foreignShip);
    loop->clientTranslation().remove(*held);
    client.receiveQueue.execute(loop->clientContext());
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{52, 10, -1, 0}}));
    EXPECT_EQ(held->guns().sideFiring[1], 1);
}

// Player and slot must both match. The second row breaks the slot alone and the third the player
// alone, so checking just one of them would fail a row.
TEST_F(SeaBattleReceiveTest, TheSeatsShipIsSelectedOnlyForThisClientsSlotAndPlayer)
{
    startAsLocal();
    struct Case {
        const char* name;
        Database::Trader* player;
        std::uint8_t slot;
        bool selected;
    };
    const Case cases[] = {
        {"this client's seat", local, 1, true},
        {"another seat of the player", local, 2, false},
        {"another player in the slot", other, 1, false},
    };
    for (const Case& test : cases) {
        // Cleared before each case; otherwise the ship selected in the first row would still be
        // there when the next two expect none.
        observation().observeSeaBattleShip(nullptr);
        auto* select = new Server::ServerActionSeaBattleSendSelectShip();
        select->set(test.player, ownShip, test.slot);
        pushMade(select);
        run();
        const Database::SeaBattleShip* expected = test.selected ? mine(ownShip) : nullptr;
        EXPECT_EQ(observation().seaBattleShip(), expected) << test.name;
        clearOutputs();
    }
    EXPECT_TRUE(sameSaveForms());
}

} // namespace
