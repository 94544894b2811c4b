// The cart-train list proxy over a client whose state manager, send queue, dialog list and
// user messages are real and whose simulation holds a small world: three towns joined by one
// land route between towns 0 and 1, and the player's cart trains with names of his own.
#include "../PostedMessages.h"
#include "client/Action/Send/ActionTrek.h"
#include "client/Simulation/ClientSeaMap.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/UiProxyTrekList.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/GoodsContainer.h"
#include "database/TownMap/TownSiteSet.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/SeaMap.h"
#include "support/ProxyFixture.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiFleetInfo;
using Client::UiProxyTrekList;
using ClientTest::Signal;

// Codes that stand first in a Signal. A change inside one row is expected as kFleetRow with that
// row's id in the third place; a change of order or of the set of rows is expected as kFleetList
// with -1 there.
constexpr std::uint32_t kFleetRow = 16;
constexpr std::uint32_t kFleetList = 17;

// Beta, Alpha and Gamma are added in that order, with capacities 300, 100 and 200 and crews of 8,
// 4 and 12. Name order and capacity order therefore differ from each other and from the order of
// creation, so a sort that did nothing would show. Changing one of these figures means working out
// the expected row orders again.
class TrekListTest : public ClientTest::ProxyFixture {
protected:
    TrekListTest()
    {
        TestSupport::TestWorld plan;
        plan.town({.cell = Database::SeaMapCell{10, 10}})
            .town({.cell = Database::SeaMapCell{20, 10}})
            .town({.cell = Database::SeaMapCell{40, 30}})
            .trader({.home = 0, .player = true});
        // The pointers are taken from the plan before build() and used by the tests afterwards, so
        // the built world has to hold these same objects. The vector's index is the town index
        // that the rows and the land route refer to.
        for (std::size_t n = 0; n < 3; ++n) {
            towns.push_back(&plan.townAt(n));
        }
        player = &plan.traderAt(0);
        player->playerData->setCustomName(1, u"Beta");
        player->playerData->setCustomName(2, u"Alpha");
        player->playerData->setCustomName(3, u"Gamma");
        world = plan.build();

        rules->towns.resize(3);
        rules->landRoutes.countryways.resize(1);
        rules->landRoutes.countryways[0].townA = 0;
        rules->landRoutes.countryways[0].townB = 1;
        // One route record for each direction of the single countryway. Both get the same points,
        // running from town 0's cell to town 1's. Town 2 has no countryway, which is what the
        // sending test relies on for its refused case.
        for (int direction = 0; direction < 2; ++direction) {
            auto route = Core::makeRef<Database::Route>();
            route->points() = {{10, 10}, {20, 10}};
            rules->landRoutes.routes.push_back(route);
        }
        rules->tradeSystem.cart.capacity = 120;
        showWorld(world.get());
        Database::TownSiteSet open;
        open.setUnchecked(0);
        simulation.seaMap().model()->landRoutes().rebuild(open);

        // Adding the towns in index order makes a town's place in the town list equal to its
        // index. The tests count on this when they expect a townListIndex of 2 for towns[2] or
        // open the market of list town 1.
        for (Database::Town* town : towns) {
            client.proxies.townList().addTown(town);
            client.translation.getId(*town);
        }
        makeLocal(player);
        goTo(StateMgr::kSeaMap);

        beta = &addTrek(towns[0], 1, 4, 300);
        alpha = &addTrek(towns[0], 2, 2, 100);
        gamma = &addTrek(nullptr, 3, 6, 200);
        // Gamma is the travelling train: it has no town, and its record X names town 1, which its
        // row reports as the target town. Several tests use it as the case in which a command that
        // needs a town must be refused.
        gamma->setRecordX(towns[1]);
        // Setting up may itself queue actions and raise signals. Both are emptied last, so that a
        // test sees just what its own calls cause.
        sendQueue.clear();
        takeSignals();
    }
    void TearDown() override
    {
        // The base fixture is torn down last, after the trains are dissolved. The vector's
        // references keep each train alive until here, even one whose row a test has removed from
        // the list.
        for (const auto& trek : treks) {
            trek->dissolve();
        }
        ProxyFixture::TearDown();
    }

    UiProxyTrekList& list() { return client.proxies.trekList(); }

    // The name argument is a number that picks one of the player's custom names, so 1 gives Beta.
    // The numbers 4 and 5 used by some tests have no custom name there, and those trains are
    // recognised by id or pointer. The returned reference stays valid because the vector holds a
    // counted reference to the train.
    Database::Trek& addTrek(Database::Town* town, std::int16_t name, std::uint16_t carts, std::uint32_t capacity)
    {
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(capacity);
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(player, 0, town, cargo.get(), name);
        // The crew is twice the carts, so Alpha with two carts has the crew of 4 that its row is
        // expected to show.
        trek->setCounts(carts, static_cast<std::uint16_t>(carts * 2), 0);
        client.translation.getId(*trek);
        treks.push_back(trek.get());
        return *trek;
    }
    std::int32_t id(Database::Data* record) { return static_cast<std::int32_t>(client.translation.getId(*record)); }

    // The names are copied out of the rows, so a result taken before a new sort can still be
    // compared after it.
    std::vector<std::u16string> rowNames()
    {
        std::vector<std::u16string> names;
        for (const UiFleetInfo& row : list().rows()) {
            names.emplace_back(row.name.view());
        }
        return names;
    }
    // Reading takes the messages away, so each call returns what was posted since the last one.
    // Tests call it once and drop the result to start from an empty list.
    std::vector<std::string> userMessages() { return ClientTest::takePostedMessages(client.proxies.messages()); }
    std::vector<std::int32_t> dialogKinds()
    {
        std::vector<std::int32_t> kinds;
        for (const auto& entry : client.proxies.dialogList().entries()) {
            kinds.push_back(entry->kind);
        }
        return kinds;
    }
    // Emptying the queue and the signals after the selection leaves just the effects of the
    // command under test. A test must therefore read its queued actions before it selects another
    // train. Posted user messages are not emptied here.
    void select(Database::Trek* trek)
    {
        observation().observeTrek(trek);
        sendQueue.clear();
        takeSignals();
    }

    Database::WorldOwner world;
    std::vector<Database::Town*> towns;
    // Hides the member of the same name in StateMgrFixture, the one that manages movies. Code here
    // that needs that one has to qualify it, as the dialog test does at its end.
    Database::Trader* player = nullptr;
    Database::Trek* alpha = nullptr;
    Database::Trek* beta = nullptr;
    Database::Trek* gamma = nullptr;
    // Declared after world, so these references are released before the world is destroyed.
    std::vector<Core::RefPtr<Database::Trek>> treks;
};

TEST_F(TrekListTest, TheRowsAreThePlayersCartTrainsInTheChosenOrder)
{
    list().rebuild();
    EXPECT_TRUE(list().built());
    EXPECT_EQ(rowNames(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));

    struct Case {
        std::uint32_t type;
        std::vector<std::u16string> names;
    };
    // The first case must differ from the initial order, name upwards, because choosing the
    // current order raises no signal. Crews of 12, 8 and 4 give the same rows as names downwards;
    // the capacity case between the two changes the order, so the crew case really has to sort.
    const Case cases[] = {
        {UiProxyTrekList::kNameDown, {u"Gamma", u"Beta", u"Alpha"}},
        {UiProxyTrekList::kCapacityUp, {u"Alpha", u"Gamma", u"Beta"}},
        {UiProxyTrekList::kCrewDown, {u"Gamma", u"Beta", u"Alpha"}},
        {UiProxyTrekList::kNameUp, {u"Alpha", u"Beta", u"Gamma"}},
    };
    for (const Case& c : cases) {
        list().setSortType(c.type);
        EXPECT_EQ(rowNames(), c.names) << c.type;
        EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetList, 1, -1, 0}})) << c.type;
    }
    // The last case left the list in this order, so the repeated choice must not make the window
    // redraw.
    list().setSortType(UiProxyTrekList::kNameUp);
    EXPECT_TRUE(takeSignals().empty()) << "the same order again";

    list().clear();
    EXPECT_FALSE(list().built());
    EXPECT_TRUE(list().rows().empty());
}

TEST_F(TrekListTest, TheSecondPressOfASortReversesTheList)
{
    // Two rows of one capacity: a fresh sort would keep their order, the reversal turns it.
    alpha->cargo()->setCapacity(300);
    list().rebuild();
    list().setSortType(UiProxyTrekList::kCapacityUp);
    const std::vector<std::u16string> up = rowNames();
    list().setSortType(UiProxyTrekList::kCapacityDown);
    // The expected rows are the ones just read, turned round. The test thus does not depend on
    // which of the two trains of capacity 300 comes first, only on the pair changing places too. A
    // stable downward sort would leave the pair as it was and fail.
    std::vector<std::u16string> down(up.rbegin(), up.rend());
    EXPECT_EQ(rowNames(), down);
}

TEST_F(TrekListTest, ARowCarriesTheCartTrainsFigures)
{
    // 40 units of one kind of goods are the whole cargo, so the row's load must be 40 against a
    // capacity of 100.
    alpha->cargo()->addGoods(3, 40);
    UiFleetInfo row;
    list().fillTrekRowFrom(row, *alpha);
    EXPECT_EQ(std::u16string(row.name.view()), u"Alpha");
    EXPECT_EQ(row.id, id(alpha));
    EXPECT_EQ(row.kind, 2);
    // The order kind is 11 for a train standing in a town, 10 for one on its way and 2 for one on
    // a trade route.
    EXPECT_EQ(row.orderKind, 11);
    EXPECT_EQ(row.townIndex, 0);
    EXPECT_EQ(row.targetTownIndex, -1);
    EXPECT_EQ(row.count, 2);
    EXPECT_EQ(row.crew, 4);
    EXPECT_EQ(row.gunCrew, 10);
    EXPECT_EQ(row.maxCrew, 10);
    EXPECT_EQ(row.load, 40);
    EXPECT_EQ(row.capacity, 100);
    EXPECT_FLOAT_EQ(row.condition, 1.0f);
    EXPECT_EQ(row.ownerIsPlayer, 1);
    EXPECT_EQ(row.ownInTown, 1);
    EXPECT_EQ(row.onRoute, 0);

    // The same row is filled again on purpose. Values left from Alpha, such as town 0 or the
    // own-in-town mark, must be overwritten with Gamma's.
    list().fillTrekRowFrom(row, *gamma);
    EXPECT_EQ(row.orderKind, 10) << "travelling";
    EXPECT_EQ(row.townIndex, -1);
    EXPECT_EQ(row.targetTownIndex, 1);
    EXPECT_EQ(row.ownInTown, 0);

    // Gamma is still travelling, so the expected 2 in place of 10 shows that the trade route takes
    // precedence. The cart count tests a ceiling: two carts gave 10, and 20000 at that rate would
    // give 100000, yet the row must stop at 50000.
    gamma->setFlag(Database::Trek::kFlagRouteActive, true);
    gamma->setCartCount(20000);
    list().fillTrekRowFrom(row, *gamma);
    EXPECT_EQ(row.orderKind, 2) << "on a trade route";
    EXPECT_EQ(row.onRoute, 1);
    EXPECT_EQ(row.gunCrew, 50000);
    EXPECT_EQ(row.maxCrew, 50000);

    // By id: 0 is the selected cart train, an unknown id leaves the reset row.
    select(beta);
    list().fillTrekRow(row, 0);
    EXPECT_EQ(row.id, id(beta));
    list().fillTrekRow(row, 99999);
    EXPECT_EQ(row.id, -1);
    EXPECT_EQ(row.kind, 2);
    EXPECT_EQ(row.count, 0);
}

TEST_F(TrekListTest, ARowMovesOnlyWhenItsKeyChanged)
{
    // The list is told of changes by hand in this test: the record is altered first, then
    // onTrekChanged is called and compares the row with it. The signals of the rebuild are dropped
    // beforehand.
    list().rebuild();
    takeSignals();
    // Gamma arrives in town 1: its name, the sort key, stays.
    gamma->setLocation(towns[1]);
    list().onTrekChanged(gamma);
    EXPECT_EQ(rowNames(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetRow, 1, id(gamma), 0}}));
    EXPECT_EQ(list().rows().back().orderKind, 11);

    // By capacity, a larger one moves towards the end and a smaller one towards the head.
    list().setSortType(UiProxyTrekList::kCapacityUp);
    takeSignals();
    alpha->cargo()->setCapacity(1000);
    list().onTrekChanged(alpha);
    EXPECT_EQ(rowNames(), (std::vector<std::u16string>{u"Gamma", u"Beta", u"Alpha"}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetList, 1, -1, 0}}));
    beta->cargo()->setCapacity(10);
    list().onTrekChanged(beta);
    EXPECT_EQ(rowNames(), (std::vector<std::u16string>{u"Beta", u"Gamma", u"Alpha"}));
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetList, 1, -1, 0}}));

    // Created and removed cart trains.
    Database::Trek& delta = addTrek(towns[0], 4, 1, 50);
    list().onTrekCreated(&delta);
    EXPECT_EQ(std::next(list().rows().begin())->id, id(&delta)) << "by its capacity";
    EXPECT_EQ(list().rows().size(), 4u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetList, 1, -1, 0}}));
    list().onTrekRemoved(static_cast<std::uint32_t>(id(beta)));
    EXPECT_EQ(list().rows().size(), 3u);
    EXPECT_EQ(takeSignals(), (std::vector<Signal>{{kFleetList, 1, -1, 0}}));
    // An id without a row changes nothing, so no signal may be raised.
    list().onTrekRemoved(99999);
    EXPECT_TRUE(takeSignals().empty());

    // Without the list nothing is kept.
    list().clear();
    list().onTrekCreated(&delta);
    list().onTrekChanged(alpha);
    EXPECT_TRUE(list().rows().empty());
    EXPECT_TRUE(takeSignals().empty());
}

TEST_F(TrekListTest, TheLastCartOfAnEmptyTrainAsksForTheDisbandAndOfALoadedOneRefuses)
{
    // Without this flag on the town the carts cannot be changed at all, as the end of the test
    // shows, and the earlier checks would have nothing to observe.
    towns[0]->addFlags(UiProxyTrekList::kTownCartsChangeable);
    Database::Trek& single = addTrek(towns[0], 5, 1, 100);
    select(&single);
    userMessages();

    // Taking the last cart would end the train, so a dialog of kind 59 is opened and no request is
    // queued until it is answered.
    list().changeCarts(-1);
    EXPECT_EQ(dialogKinds(), (std::vector<std::int32_t>{59}));
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeCarts>().empty());

    // With goods aboard, the same wish gives a message and no second dialog; the count of dialogs
    // is still one further down. Asking for three carts fewer than the one there counts as taking
    // the last cart too.
    single.cargo()->addGoods(0, 5);
    list().changeCarts(-3);
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"UiProxyMessages::playSignal(18, 0, 0, 1)"}));
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeCarts>().empty());

    select(alpha);
    list().changeCarts(-4);
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeCarts>().empty()) << "two carts: neither dialog nor request";
    EXPECT_EQ(dialogKinds().size(), 1u);
    // Two carts allow a change of -1, since one remains, whereas -4 was dropped without a word.
    // The requests carry the signed change and not the new total.
    list().changeCarts(3);
    list().changeCarts(-1);
    const auto changes = queued<Client::ActionCl2SvTrekChangeCarts>();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]->payload().change, 3);
    EXPECT_EQ(changes[1]->payload().change, -1);
    EXPECT_EQ(changes[0]->payload().train.get(), alpha);

    // The status block's bit of the same value (a built wall) does not let the carts change.
    towns[0]->setStickyFlags(towns[0]->stickyFlags() & ~UiProxyTrekList::kTownCartsChangeable);
    towns[0]->status.flagWord |= UiProxyTrekList::kTownCartsChangeable;
    sendQueue.clear();
    list().changeCarts(1);
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeCarts>().empty()) << "a town where carts cannot change";
    towns[0]->status.flagWord = 0;
}

TEST_F(TrekListTest, SendingGoesOnlyAlongALandRouteToAnOpenTown)
{
    userMessages();
    struct Case {
        Database::Trek* trek;
        std::size_t town;
        std::uint32_t flags;
        std::vector<std::string> messages;
        bool sent;
    };
    // The first two cases are refused silently because there is nowhere to go; the next two are
    // refused with a message. The last case repeats the fourth without the flag, so the flag alone
    // decides between refusal and sending.
    const Case cases[] = {
        {alpha, 0, 0, {}, false},                                                 // its own town
        {gamma, 1, 0, {}, false},                                                 // its destination
        {alpha, 2, 0, {"UiProxyMessages::playSignal(22, 1, 0, 2)"}, false},       // no land route
        {alpha, 1, 0x4000, {"UiProxyMessages::playSignal(22, 0, 0, 1)"}, false},  // closed to cart trains
        {alpha, 1, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.town);
        // Selecting empties the queue, so the actions counted below belong to this case alone. The
        // messages are emptied by the comparison further down. The flag word is set for this one
        // call and put back to 0 afterwards, as later cases use the same town.
        select(c.trek);
        towns[c.town]->status.flagWord = c.flags;
        list().sendSelectedTrek(towns[c.town]);
        EXPECT_EQ(userMessages(), c.messages);
        const auto sent = queued<Client::ActionCl2SvTrekSend>();
        ASSERT_EQ(sent.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            EXPECT_EQ(sent[0]->payload().train.get(), c.trek);
            EXPECT_EQ(sent[0]->payload().town.get(), towns[c.town]);
            EXPECT_EQ(sent[0]->payload().trader.get(), player);
        }
        towns[c.town]->status.flagWord = 0;
    }

    // Eleven units in a capacity of ten are one too many. Train, town and route are those of the
    // case that was sent, so the load is the sole reason for the refusal.
    select(alpha);
    alpha->cargo()->setCapacity(10);
    alpha->cargo()->addGoods(1, 11);
    list().sendSelectedTrek(towns[1]);
    EXPECT_EQ(userMessages(), (std::vector<std::string>{"UiProxyMessages::playSignal(17, 0, 0, 1)"}));
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekSend>().empty()) << "overloaded";
}

TEST_F(TrekListTest, TheMarketOfATownElsewhereSendsTheSelectedCartTrainThere)
{
    select(alpha);
    // The argument is a place in the town list, here the same as the town index. Alpha stands in
    // town 0, so the market of town 1 stays closed and the call turns into a send request.
    client.proxies.trade().openMarketOfListTown(1);
    EXPECT_FALSE(client.proxies.trade().isOpen());
    const auto sent = queued<Client::ActionCl2SvTrekSend>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().train.get(), alpha);
    EXPECT_EQ(sent[0]->payload().town.get(), towns[1]);
}

TEST_F(TrekListTest, GuardsChangeByFourOnlyInTheCurrentTown)
{
    select(alpha);
    list().changeGuards(true);
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeGuards>().empty()) << "not the current town";

    // Alpha already stood in town 0, but no town was being observed. Now the town is observed
    // first and the train selected after it, so both conditions hold and the queue is empty when
    // the guards change.
    observation().observeTown(towns[0]);
    select(alpha);
    list().changeGuards(true);
    list().changeGuards(false);
    const auto guards = queued<Client::ActionCl2SvTrekChangeGuards>();
    ASSERT_EQ(guards.size(), 2u);
    EXPECT_EQ(guards[0]->payload().change, 4);
    EXPECT_EQ(guards[1]->payload().change, -4);

    select(gamma);
    list().changeGuards(true);
    EXPECT_TRUE(queued<Client::ActionCl2SvTrekChangeGuards>().empty()) << "travelling";
}

TEST_F(TrekListTest, FreeCartsAreListedOncePerTown)
{
    // The arguments are carts, then town: three carts in town 2, one in town 0, forty under index
    // 7. The list must come out by town index and skip town 1, which has none. Index 7 keeps its
    // carts but gets -1 for both the id and the list place.
    player->playerData->setCartCount(3, 2);
    player->playerData->setCartCount(1, 0);
    player->playerData->setCartCount(40, 7); // a town index the world lacks
    std::vector<Client::UiFreeCarts> free;
    list().listFreeCarts(free);
    EXPECT_TRUE(list().showsCarts());
    ASSERT_EQ(free.size(), 3u);
    EXPECT_EQ(free[0].townId, id(towns[0]));
    EXPECT_EQ(free[0].townListIndex, 0);
    EXPECT_EQ(free[0].carts, 1);
    EXPECT_EQ(free[1].townId, id(towns[2]));
    EXPECT_EQ(free[1].townListIndex, 2);
    EXPECT_EQ(free[1].carts, 3);
    EXPECT_EQ(free[2].townId, -1);
    EXPECT_EQ(free[2].townListIndex, -1);
    EXPECT_EQ(free[2].carts, 40);

    // A new cart train from the free carts of the town selected on the map.
    std::uint8_t speed = 77;
    std::int32_t capacity = 77;
    EXPECT_EQ(list().selectedCartTownId(), -1);
    EXPECT_FALSE(list().newTrekValues(speed, capacity));
    EXPECT_EQ(speed, 77);
    observation().setMapTown(towns[1]);
    EXPECT_FALSE(list().canCreateTrek()) << "no free carts there";
    observation().setMapTown(towns[2]);
    EXPECT_EQ(list().selectedCartTownId(), id(towns[2]));
    EXPECT_TRUE(list().newTrekValues(speed, capacity));
    // Town 2 has three free carts, yet the capacity is the 120 that the rules give for one cart.
    EXPECT_EQ(capacity, 120);

    EXPECT_TRUE(list().openCreate());
    // Opening merely files a window request. It must be processed before the window is there, and
    // createTrek then uses the held town and not the map's selection. Closing lets go of the town.
    state().processWindowRequests();
    EXPECT_EQ(list().heldTown(), towns[2]);
    list().createTrek(Core::WideString(u"Delta"));
    const auto created = queued<Client::ActionCl2SvTrekCreate>();
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0]->payload().town.get(), towns[2]);
    EXPECT_EQ(std::u16string(created[0]->payload().name.view()), u"Delta");
    list().closeCreate();
    EXPECT_EQ(list().heldTown(), nullptr);
}

TEST_F(TrekListTest, TheDepotOpensTheFleetListOnItsCartTrainsOnce)
{
    using Request = StateMgr::WindowRequest;
    constexpr std::uint32_t kFleetWindow = Client::UiProxyConvoy::kFleetListWindow;
    Client::UiProxyConvoy& convoys = client.proxies.convoy();
    list().openDepotPage();
    // The requests are not processed until the end of this part, so they add up and the second
    // comparison includes the first opening.
    EXPECT_EQ(state().windowRequests(), (std::vector<Request>{{kFleetWindow, true}}));
    EXPECT_TRUE(convoys.isFleetListOpen());
    EXPECT_EQ(rowNames(), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma"})) << "the cart trains' rows";
    // Taking the mark also clears it, so the second call must return false.
    EXPECT_TRUE(list().takeDepotPage());
    EXPECT_FALSE(list().takeDepotPage()) << "the next opening starts on the convoys";

    // An open list closes and opens again, to start on the cart trains.
    list().openDepotPage();
    EXPECT_EQ(state().windowRequests(),
              (std::vector<Request>{{kFleetWindow, true}, {kFleetWindow, false}, {kFleetWindow, true}}));
    EXPECT_TRUE(convoys.isFleetListOpen());
    EXPECT_TRUE(list().takeDepotPage());
    // The list is closed and its requests are processed, so that the check in the main menu starts
    // from an empty list of requests.
    convoys.showFleetList(false);
    state().processWindowRequests();

    // Where the window cannot open, nothing waits for a later opening.
    goTo(StateMgr::kMainMenu);
    list().openDepotPage();
    EXPECT_TRUE(state().windowRequests().empty());
    EXPECT_FALSE(list().takeDepotPage());
}

TEST_F(TrekListTest, TheReorganiseWindowHoldsTheTownAndDisbandsThere)
{
    towns[0]->addFlags(UiProxyTrekList::kTownCartsChangeable);
    player->playerData->setCartCount(5, 0);
    Client::UiTrekOrganizeInfo info;
    select(alpha);
    EXPECT_FALSE(list().organiseInfo(info)) << "no window";
    EXPECT_EQ(info.townListIndex, -1);

    ASSERT_TRUE(list().openOrganize());
    state().processWindowRequests();
    EXPECT_TRUE(list().organizing());
    ASSERT_TRUE(list().organiseInfo(info));
    EXPECT_EQ(info.trekId, id(alpha));
    EXPECT_EQ(info.townListIndex, 0);
    EXPECT_EQ(std::u16string(info.trekName.view()), u"Alpha");
    EXPECT_EQ(info.freeCarts, 5);
    EXPECT_EQ(info.carts, 2);
    EXPECT_FALSE(list().openCreate()) << "one window at a time";

    // Disbanding is sent as a cart change that takes every cart, -2 for Alpha. The window closes
    // and the town is let go at once, without waiting for a reply.
    list().confirmDisband();
    const auto changes = queued<Client::ActionCl2SvTrekChangeCarts>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->payload().change, -2);
    EXPECT_FALSE(list().organizing());
    EXPECT_EQ(list().heldTown(), nullptr);

    select(gamma);
    EXPECT_FALSE(list().openOrganize()) << "travelling";
}

TEST_F(TrekListTest, TheDisbandDialogsAnswerDisbandsTheTrainInTheHeldTown)
{
    towns[0]->addFlags(UiProxyTrekList::kTownCartsChangeable);
    Database::Trek& single = addTrek(towns[0], 5, 1, 100);
    select(&single);
    ASSERT_TRUE(list().openOrganize());
    state().processWindowRequests();
    list().changeCarts(-1);
    ASSERT_EQ(dialogKinds(), (std::vector<std::int32_t>{59}));
    // The counted reference keeps the dialog alive after its entry is answered, since it is still
    // needed for the removal below.
    const Core::RefPtr<NGFxGUI::GuiMovieBase> dialog = client.proxies.dialogList().entries().front()->dialog;
    ASSERT_TRUE(dialog);
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), dialog.get());
    const auto changes = queued<Client::ActionCl2SvTrekChangeCarts>();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->payload().train.get(), &single);
    EXPECT_EQ(changes[0]->payload().change, -1);
    EXPECT_FALSE(list().organizing()) << "the window closes";
    ClientTest::StateMgrFixture::player->removeMovie(dialog.get());
    ClientTest::StateMgrFixture::player->purgeClosedMovies();
}

TEST_F(TrekListTest, TheRouteRecordComesFromTheRunningTradeRoute)
{
    Client::UiRouteRecord record;
    EXPECT_FALSE(list().fillRouteRecord(record, id(alpha))) << "no trade route";
    EXPECT_FALSE(list().fillRouteRecord(record, 99999));

    using Value = Database::AutoTradeLogic::Value;
    auto route = Core::makeRef<Database::AutoTradeLogic>();
    route->setStartTime(0);
    route->addToValue(Value::A, 100); // bought
    route->addToValue(Value::B, 400); // sold
    route->addToValue(Value::C, 30);  // taken from stock
    route->addToValue(Value::D, 50);  // put into stock
    route->addToValue(Value::E, 20);  // repairs
    route->addToValue(Value::F, 10);  // wages
    // A day has 256 ticks. The round ends at 769, one tick after three full days, which counts as
    // four. The world time set below, 2560, makes ten active days since the start at 0.
    route->finishRound(256 * 3 + 1);
    alpha->setAutoTradeLogic(route.get());
    world->setWorldTime(256 * 10);

    ASSERT_TRUE(list().fillRouteRecord(record, id(alpha)));
    EXPECT_EQ(record.bought, 100);
    EXPECT_EQ(record.sold, 400);
    EXPECT_EQ(record.margin, 300);
    EXPECT_EQ(record.intoStock, 50);
    EXPECT_EQ(record.fromStock, 30);
    EXPECT_EQ(record.stockBalance, 20);
    // The run's margin includes stock, wages and repairs and comes to 290, while the plain margin
    // is 400 - 100 = 300. Over ten active days, 290 gives the 29 per day expected below.
    EXPECT_EQ(record.lastRunMargin, 400 + 50 - 100 - 10 - 20 - 30);
    EXPECT_EQ(record.lastRunDays, 4) << "a started day counts";
    EXPECT_EQ(record.activeDays, 10);
    EXPECT_EQ(record.marginPerDay, 29);
    EXPECT_EQ(record.battlesA, 0);
    alpha->setAutoTradeLogic(nullptr);
}

} // namespace
