// The trading office proxy over a client whose state manager, send queue and sound are real: the
// screen's opening with its inside loop, the guard limit, the administrator's orders and their
// price factors, the clipboard, the town switch, the home relocation, and the pages' records.
#include "../ActiveSound.h"
#include "client/Action/Send/ActionGuild.h"
#include "client/Action/Send/ActionStoreKeeper.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/TextHelpers.h"
#include "client/Ui/UiProxyOffice.h"
#include "database/SeaMap/HideoutData.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/BuildingConstruction.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/StoreKeeper.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ProxyFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Client::StateMgr;
using Client::UiProxyOffice;

// Fifteen is low enough that the allowance on a buy price shows clearly: 15.9 / 15 is 1.06, while
// 100.9 / 100 for the dear good is just 1.009.
constexpr std::uint32_t kCheapGood = 2; // base price 15
constexpr std::uint32_t kDearGood = 7;  // base price 100

// Fixture with one world of three towns and a human player who lives in the town `home` and owns
// no office at first. A test gives him offices with officeIn, administrators with hire, opens the
// screen with openOn and then reads the orders back from the send queue. The records are set
// directly, as if the server had already confirmed them.
class OfficeTest : public ClientTest::ProxyFixture {
protected:
    OfficeTest()
    {
        connectProxies();
        player->kind = Database::Trader::kHumanPlayer;
        player->playerData = Core::makeRef<Database::PlayerData>();
        player->homeTown = home;
        observation().setLocalPlayer(player.get());
        // Base prices are set for these two goods. Price factors are relative to them, and the
        // test that lists good 9 counts on that good being left without one.
        rules->goodsPrices.standardPrices[kCheapGood] = 15;
        rules->goodsPrices.standardPrices[kDearGood] = 100;
        showWorld(world.get());
        std::uint8_t index = 0;
        // The order town, home, third gives the indices 0, 1 and 2 and is also the order in the
        // world and in the town list. The town switch test depends on it.
        for (Database::Town* each : {town.get(), home.get(), third.get()}) {
            each->attachData(world.get(), index++, Core::makeRef<Database::HideoutData>().get());
            world->towns().push_back(each);
            client.proxies.townList().addTown(each);
        }
        town->setMarket(market.get());
        // The count stands for the citizens that the guard limit is taken from; 1000 allows the
        // full 100 guards.
        market->setCountValue(1000);
    }
    void TearDown() override
    {
        office().setClient(nullptr); // lets its sound event go before the sound system goes
        ProxyFixture::TearDown();
    }
    // Takes apart the links between player, offices, administrators, towns and world before the
    // members are released, since these records refer to each other in both directions.
    ~OfficeTest() override
    {
        for (const auto& each : player->offices) {
            // Many tests hire nobody, so the pointer may be null. The administrator has to let go
            // of its office first, because it can't be reached through the office once storeKeeper
            // is cleared.
            if (each->storeKeeper) {
                each->storeKeeper->initialize(nullptr);
            }
            each->releaseAll();
            each->storeKeeper = nullptr;
            each->initialize(nullptr, nullptr, nullptr, nullptr);
        }
        // Emptied after the loop, which still walks this list.
        player->offices.clear();
        for (Database::Town* each : {town.get(), home.get(), third.get()}) {
            // The town switch test leaves a building here that refers to an office, so the list is
            // emptied along with the other links.
            each->buildings.clear();
            each->detachAll();
        }
        world->towns().clear();
    }

    UiProxyOffice& office() { return client.proxies.office(); }

    // Makes an office of the player with an empty storage and a balance of its own. It is kept by
    // the player's office list once the local reference ends, so the returned pointer lasts as
    // long as the office is listed. No building is made for it in the town.
    Database::Office* officeIn(Database::Town* where)
    {
        auto made = Core::makeRef<Database::Office>();
        auto storage = Core::makeRef<Database::LimitedContainer>();
        made->initialize(player.get(), where, storage.get(), Database::OfficeBalance::create().get());
        player->offices.push_back(made.get());
        return made.get();
    }
    // Puts an administrator straight into the office, without an order. Both directions are
    // linked: the keeper learns its office, and the office holds the keeper, which keeps the
    // returned pointer valid.
    Database::StoreKeeper* hire(Database::Office* where)
    {
        auto keeper = Core::makeRef<Database::StoreKeeper>();
        keeper->initialize(where);
        where->storeKeeper = keeper;
        return keeper.get();
    }
    // The screen opens on the office in the current town.
    void openOn(Database::Town* where, bool storagePage = false)
    {
        // Some tests open the screen several times, so the town state is entered just when it
        // isn't the current one.
        if (state().currentState() != StateMgr::kTown) {
            goTo(StateMgr::kTown);
        }
        // The town has to be observed before the opening, because setOpen looks for the player's
        // office in the current town.
        observation().observeTown(where);
        office().setOpen(true, storagePage);
        // Drops the orders and signals that entering the state and opening caused, so that a test
        // counts nothing but its own.
        sendQueue.clear();
        takeSignals();
    }

    ClientTest::ActiveSound loop{client.sound, client, std::vector<std::string>{UiProxyOffice::kInsideLoop}};
    Core::RefPtr<Database::Trader> player = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Town> home = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::Town> third = Core::makeRef<Database::Town>();
    // Given to `town` alone; `home` and `third` stay without a market.
    Core::RefPtr<Database::TradeContainer> market = Core::makeRef<Database::TradeContainer>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>();
};

TEST_F(OfficeTest, OpeningNeedsAnOfficeInTheCurrentTownAndPlaysTheLoopUntilClosed)
{
    // Without an office the opening is refused as a whole: no window is requested and no sound
    // event is kept.
    openOn(town.get());
    EXPECT_FALSE(office().isOpen()) << "no office here";
    EXPECT_FALSE(state().isWindowOpen(UiProxyOffice::kWindow));
    EXPECT_EQ(office().insideLoop(), nullptr);

    officeIn(town.get());
    openOn(town.get(), true);
    EXPECT_TRUE(office().isOpen());
    EXPECT_TRUE(office().opensOnStoragePage());
    EXPECT_EQ(office().shownTown(), town.get());
    EXPECT_TRUE(state().isWindowOpen(UiProxyOffice::kWindow));
    ASSERT_NE(office().insideLoop(), nullptr);
    // The sound is stepped on before the playing paths are read, here after the start and again
    // below after the closing.
    loop.advanceKit(10);
    EXPECT_EQ(loop.playingPaths(), (std::vector<std::string>{UiProxyOffice::kInsideLoop}));

    // Closing all windows must undo everything the opening set, including the choice of the
    // storage page, which would otherwise carry over to the next plain opening.
    client.proxies.closeAll();
    EXPECT_FALSE(office().isOpen());
    EXPECT_FALSE(office().opensOnStoragePage());
    EXPECT_EQ(office().shownTown(), nullptr);
    EXPECT_EQ(office().insideLoop(), nullptr);
    loop.advanceKit(10);
    EXPECT_TRUE(loop.playingPaths().empty());
}

// The limit is the smaller of citizens / 10, in whole numbers, and 100. A larger request is cut
// down to it and still sent, and the store page has to report the same limit as the order applies.
TEST_F(OfficeTest, GuardsAreLimitedToATenthOfTheCitizensAtMostAHundred)
{
    Database::Office* here = officeIn(town.get());
    openOn(town.get());
    struct Case {
        std::uint32_t citizens;
        std::uint8_t asked;
        std::uint8_t sent;
    };
    // 1000 gives exactly 100 and 999 gives 99, as the division drops the rest. 5000 would give 500
    // and is held at 100. With 999 citizens 20 guards pass unchanged, and 9 citizens allow none,
    // so 5 asked become an order for 0.
    for (const Case& c : {Case{1000, 150, 100}, Case{999, 150, 99}, Case{5000, 255, 100}, Case{999, 20, 20},
                          Case{9, 5, 0}}) {
        market->setCountValue(c.citizens);
        // Emptied for each case, so that the one order found belongs to this number of citizens.
        sendQueue.clear();
        office().setGuards(c.asked);
        const auto sent = queued<Client::ActionPlayerOfficeGuards>();
        ASSERT_EQ(sent.size(), 1u) << c.citizens;
        EXPECT_EQ(sent[0]->payload().office.get(), here);
        EXPECT_EQ(sent[0]->payload().guards, c.sent) << c.citizens << " citizens, " << int(c.asked) << " asked";
        Client::OfficeStoreInfo info;
        ASSERT_TRUE(office().getStoreInfo(info));
        EXPECT_EQ(info.guardLimit, std::min<std::int32_t>(c.citizens / 10, 100));
    }
}

// A limit travels as a factor of the good's base price, not as gold. A buy price gets 0.9 gold
// added before the division and a sell price gets none.
TEST_F(OfficeTest, LimitsAreSentAsFactorsOfTheBasePriceWithinTheirRange)
{
    Database::StoreKeeper* keeper = hire(officeIn(town.get()));
    openOn(town.get());
    struct Case {
        std::uint32_t good;
        bool buy;
        std::int32_t price;
        float factor;
    };
    // Buying at 15 gives 15.9 / 15, and selling at 20 gives 20 / 15. Buying the dear good at 1
    // would give 1.9 / 100 and is raised to 0.9; selling it at 1000 would give 10 and is lowered
    // to 2.
    const Case cases[] = {
        {kCheapGood, true, 15, 15.9f / 15.0f}, {kCheapGood, false, 15, 1.0f}, {kDearGood, true, 100, 100.9f / 100.0f},
        {kDearGood, false, 100, 1.0f},         {kDearGood, true, 1, 0.9f},    {kDearGood, false, 1000, 2.0f},
        {kCheapGood, false, 20, 20.0f / 15.0f},
    };
    for (const Case& c : cases) {
        sendQueue.clear();
        if (c.buy) {
            office().setBuyLimit(c.good, 40, c.price);
        } else {
            office().setSellLimit(c.good, 40, c.price);
        }
        const auto sent = queued<Client::ActionStoreKeeperUpdateGoods>();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->payload().storeKeeper.get(), keeper);
        EXPECT_EQ(sent[0]->payload().good, c.good);
        // The side is false for a buy limit and true for a sell limit.
        EXPECT_EQ(sent[0]->payload().side, !c.buy);
        EXPECT_EQ(sent[0]->payload().amount, 40);
        EXPECT_FLOAT_EQ(sent[0]->payload().price, c.factor) << c.good << (c.buy ? " buy " : " sell ") << c.price;
    }
}

// The screen shows whole gold, so a stored factor can't be rebuilt from the shown price. If the
// shown price comes back unchanged, the stored factor has to be sent again instead of a newly
// computed one.
TEST_F(OfficeTest, AnAmountEditKeepsTheStoredBuyFactorSoThePriceDoesNotCreep)
{
    Database::StoreKeeper* keeper = hire(officeIn(town.get()));
    openOn(town.get());
    // 1.05 times the base price 15 is 15.75, of which the screen shows 15.
    keeper->order(kCheapGood).price0 = 1.05f; // shown as 15 gold
    keeper->order(kCheapGood).amount0 = 10;
    Client::OfficeAdminGood shown;
    ASSERT_TRUE(office().getBuyGood(0, shown));
    ASSERT_EQ(shown.price, 15);
    // Computed anew, 15 would become 15.9 / 15, which is 1.06, and the limit would rise although
    // the player changed the amount alone. The next call names 16, which differs from the shown
    // 15, and so gets a factor of its own.
    office().setBuyLimit(kCheapGood, 30, shown.price);
    office().setBuyLimit(kCheapGood, 30, 16);
    const auto sent = queued<Client::ActionStoreKeeperUpdateGoods>();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FLOAT_EQ(sent[0]->payload().price, 1.05f) << "the amount changed, the price did not";
    EXPECT_FLOAT_EQ(sent[1]->payload().price, 16.9f / 15.0f) << "a new price is sent with its allowance";
}

// An order entry holds both sides of a good: price0 and amount0 for buying, price1 and amount1 for
// selling. The locks are kept apart from it, in two masks with one bit for each good.
TEST_F(OfficeTest, ActivationLocksAndTheOrderListsReadTheKeepersEntries)
{
    Database::StoreKeeper* keeper = hire(officeIn(town.get()));
    openOn(town.get());
    // Good 3 buys 50 and has a sell price with amount 0. Good 9 has a negative buy price, which
    // makes that side inactive, and sells 7.
    keeper->order(3) = {.price0 = 1.2f, .price1 = 1.5f, .amount0 = 50, .amount1 = 0};
    keeper->order(9) = {.price0 = -1.0f, .price1 = 1.1f, .amount0 = -5, .amount1 = 7};
    // The first mask locks buying and the second locks selling, so good 9 is locked for buying and
    // good 3 for selling.
    keeper->setKeepMasks(1u << 9, 1u << 3);

    office().activateGood(3, 0); // active with an amount: nothing to do
    office().activateGood(3, 1); // amount 0
    office().activateGood(9, 0); // inactive
    office().deactivateGood(9, 1);
    const auto activations = queued<Client::ActionStoreKeeperActivateGoods>();
    // Four calls give three orders, since the buy side of good 3 was already active with an
    // amount.
    ASSERT_EQ(activations.size(), 3u);
    EXPECT_EQ(activations[0]->payload().good, 3);
    EXPECT_TRUE(activations[0]->payload().side);
    EXPECT_TRUE(activations[0]->payload().activate);
    EXPECT_EQ(activations[1]->payload().good, 9);
    EXPECT_FALSE(activations[1]->payload().side);
    EXPECT_FALSE(activations[2]->payload().activate);

    // A toggle reads the keeper's mask, which stays as it is until the server answers. Two quick
    // clicks therefore both ask for the lock to be taken off, rather than off and on again.
    office().toggleBuyLock(9);
    office().toggleBuyLock(9); // before the answer: the same state again
    office().toggleSellLock(9);
    // Goods are numbered from 0 to 19, so 20 is none and no order follows; that leaves three locks
    // from four calls.
    office().toggleSellLock(20);
    const auto locks = queued<Client::ActionStoreKeeperLock>();
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_FALSE(locks[0]->payload().on) << "bit 9 of the buy mask is set";
    EXPECT_FALSE(locks[1]->payload().on);
    EXPECT_TRUE(locks[2]->payload().side);
    EXPECT_TRUE(locks[2]->payload().on);

    // The buy list holds good 3 alone, because good 9 is inactive there. The sell list holds both:
    // an amount of 0 doesn't take good 3 off it.
    EXPECT_EQ(office().countBuyGoods(), 1);
    EXPECT_EQ(office().countSellGoods(), 2);
    Client::OfficeAdminGood good;
    // The index is a place in the list, not a good's number: place 0 is good 3 and place 1 is good
    // 9. A place past the end returns false.
    ASSERT_TRUE(office().getSellGood(1, good));
    EXPECT_EQ(good.good, 9);
    EXPECT_EQ(good.amount, 7);
    EXPECT_EQ(good.price, 0) << "good 9 has no base price here";
    EXPECT_FALSE(good.locked);
    ASSERT_TRUE(office().getSellGood(0, good));
    EXPECT_EQ(good.good, 3);
    EXPECT_TRUE(good.locked) << "bit 3 of the sell mask";
    ASSERT_TRUE(office().getBuyGood(0, good));
    EXPECT_EQ(good.good, 3);
    EXPECT_EQ(good.amount, 50);
    EXPECT_FALSE(good.locked);
    EXPECT_FALSE(office().getBuyGood(1, good));
    EXPECT_FALSE(office().getSellGood(20, good));

    office().office()->storage->setCapacity(200);
    // The stock of 350 is above the capacity of 200, so the limit for good 3 follows the stock.
    // Good 4 has no stock and gets the capacity, and 20 is no good and gets 0.
    office().office()->storage->setGoods(3, 350, 1.0f);
    EXPECT_EQ(office().amountLimit(3), 350);
    EXPECT_EQ(office().amountLimit(4), 200);
    EXPECT_EQ(office().amountLimit(20), 0);
}

// Copying keeps the administrator's orders, priorities and lock masks on the client; pasting sends
// them to the administrator of the office shown at that time.
TEST_F(OfficeTest, PasteNeedsACopyFromThisClientAndAnAdministrator)
{
    Database::StoreKeeper* first = hire(officeIn(town.get()));
    Database::Office* bare = officeIn(third.get());
    openOn(town.get());
    EXPECT_FALSE(office().canPasteAdminSettings());
    // Before anything has been copied, a paste must send nothing at all.
    office().pasteAdminSettings();
    EXPECT_TRUE(queued<Client::ActionStoreKeeperPaste>().empty());

    first->order(5) = {.price0 = 1.3f, .price1 = 1.6f, .amount0 = 12, .amount1 = 34};
    first->addToPriority(5);
    // 0x20 is bit 5 and 0x40 is bit 6. The two masks differ so that an exchange of the buy and
    // sell locks would show below.
    first->setKeepMasks(0x20, 0x40);
    office().copyAdminSettings();
    EXPECT_TRUE(office().canPasteAdminSettings());

    office().setOpen(false);
    openOn(third.get());
    EXPECT_FALSE(office().canPasteAdminSettings()) << "this office has no administrator";
    // Hired while the screen is open: the answer changes at once, so the administrator is looked
    // up at each question and not remembered from the opening.
    Database::StoreKeeper* second = hire(bare);
    EXPECT_TRUE(office().canPasteAdminSettings()) << "the clipboard outlives the screen";
    office().pasteAdminSettings();
    const auto pasted = queued<Client::ActionStoreKeeperPaste>();
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0]->payload().storeKeeper.get(), second);
    EXPECT_EQ(pasted[0]->payload().order[0], 5);
    // One good was given a priority, so the second place is empty, marked with 20, one past the
    // last good.
    EXPECT_EQ(pasted[0]->payload().order[1], 20);
    EXPECT_FLOAT_EQ(pasted[0]->payload().entries[5].price1, 1.6f);
    EXPECT_EQ(pasted[0]->payload().entries[5].amount1, 34);
    EXPECT_EQ(pasted[0]->payload().mask1, 0x40u) << "the sell-lock mask";
    EXPECT_EQ(pasted[0]->payload().mask0, 0x20u) << "the buy-lock mask";
}

// Four calls are made and two count. Dismissing is ignored while the office has no administrator,
// and hiring is ignored while it has one.
TEST_F(OfficeTest, AdministratorIsHiredOnlyWithoutOneAndDismissedOnlyWithOne)
{
    Database::Office* here = officeIn(town.get());
    openOn(town.get());
    office().dismissAdministrator();
    office().hireAdministrator();
    // The order sent above doesn't itself create an administrator; this stands in for the server's
    // answer.
    hire(here);
    office().hireAdministrator();
    office().dismissAdministrator();
    ASSERT_EQ(queued<Client::ActionStoreKeeperCreate>().size(), 1u);
    ASSERT_EQ(queued<Client::ActionStoreKeeperRemove>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionStoreKeeperRemove>()[0]->payload().office.get(), here);
}

// The switch goes through the towns in which the player has a usable office, in both directions
// and round the ends. Each change of town gives one signal, and a switch that leads nowhere gives
// none.
TEST_F(OfficeTest, TheTownSwitchWalksTheOfficeTownsInWorldOrder)
{
    officeIn(town.get());
    openOn(town.get());
    office().nextOfficeTown();
    EXPECT_EQ(office().shownTown(), town.get()) << "one office town";
    EXPECT_TRUE(takeSignals().empty());

    officeIn(home.get());
    Database::Office* building = officeIn(third.get());
    // The third town's office building is still being built: that town does not count yet.
    auto site = Core::makeRef<Database::Building>();
    site->type = Database::BuildingType::kTraderOffice;
    site->office = building;
    // A building with a construction record is unfinished. Clearing this pointer further down is
    // what finishes the office.
    site->construction = Core::makeRef<Database::BuildingConstruction>();
    third->buildings.push_back(site);

    // With the third town left out, the way forward is town, home and town again, and one step
    // back from the first town leads to home.
    office().nextOfficeTown();
    EXPECT_EQ(office().shownTown(), home.get());
    office().nextOfficeTown();
    EXPECT_EQ(office().shownTown(), town.get()) << "wraps past the town being built in";
    office().previousOfficeTown();
    EXPECT_EQ(office().shownTown(), home.get()) << "back from the first wraps to the last";
    const auto signals = takeSignals();
    ASSERT_EQ(signals.size(), 3u);
    EXPECT_EQ(signals[0].id, static_cast<std::uint32_t>(Client::GuiSignalId::TradeParties));
    EXPECT_EQ(signals[0].a, 0);
    EXPECT_EQ(signals[0].b, -1);

    site->construction = nullptr;
    office().nextOfficeTown();
    EXPECT_EQ(office().shownTown(), third.get()) << "finished, it counts";
    // The third town was the last one added, so its place is 2, counted from 0.
    EXPECT_EQ(office().townListIndex(), 2);
    EXPECT_TRUE(office().isShownOffice(building));
}

// The request picks a dialog by whether a move is possible: 62 offers it and 61 is shown
// otherwise. The confirmation checks the money again, because it may have been spent while the
// dialog was open.
TEST_F(OfficeTest, RelocationIsOfferedInAnotherCapitalAndSentOnlyWhenAffordable)
{
    officeIn(town.get());
    officeIn(home.get());
    struct Case {
        const char* name;
        std::uint32_t kind;
        Database::Town* at;
        std::uint32_t level;
        std::int32_t dialog;
    };
    // The first row meets all conditions: a human player, a town other than his home, and rank 3.
    // Each other row breaks exactly one of them.
    const Case cases[] = {
        {"another capital", Database::Trader::kHumanPlayer, town.get(), 3, 62},
        {"the home town", Database::Trader::kHumanPlayer, home.get(), 3, 61},
        {"a smaller town", Database::Trader::kHumanPlayer, town.get(), 2, 61},
        {"not a human player", Database::Trader::kTownTrader, town.get(), 3, 61},
    };
    for (const Case& c : cases) {
        player->kind = c.kind;
        c.at->setRankValue(c.level);
        // Closed first, so that each case opens the screen afresh on its own town.
        office().setOpen(false);
        openOn(c.at);
        client.proxies.dialogList().clear();
        office().requestRelocation();
        ASSERT_EQ(client.proxies.dialogList().entries().size(), 1u) << c.name;
        EXPECT_EQ(client.proxies.dialogList().entries()[0]->kind, c.dialog) << c.name;
    }

    // The last case left the player as a town trader, so his kind is set back before the
    // confirmation is tried.
    player->kind = Database::Trader::kHumanPlayer;
    town->setRankValue(3);
    office().setOpen(false);
    openOn(town.get());
    ASSERT_EQ(office().relocationCost(), 2) << "the lowest rank";
    client.proxies.dialogList().clear();
    // The first gold piece leaves him short of the cost of 2, and neither a dialog nor an order
    // may follow. The second one below reaches the cost exactly, which is enough.
    player->addMoney(1, 1);
    office().confirmRelocation();
    EXPECT_TRUE(client.proxies.dialogList().entries().empty()) << "the gold no longer suffices";
    EXPECT_TRUE(queued<Client::ActionPlayerOfficeMoveHome>().empty());

    player->addMoney(1, 1);
    office().confirmRelocation();
    ASSERT_EQ(client.proxies.dialogList().entries().size(), 1u);
    EXPECT_EQ(client.proxies.dialogList().entries()[0]->kind, 63);
    ASSERT_EQ(queued<Client::ActionPlayerOfficeMoveHome>().size(), 1u);
    EXPECT_EQ(queued<Client::ActionPlayerOfficeMoveHome>()[0]->payload().office.get(), office().office());
    client.proxies.dialogList().clear();
}

// The state of a raw good depends on its stock just while the good made from it has workers; with
// nobody at work both raw goods stay at state 0.
TEST_F(OfficeTest, InputGoodsTurnRedOnlyWhileSomeoneWorks)
{
    Database::Office* here = officeIn(town.get());
    openOn(town.get());
    auto& trade = rules->tradeSystem;
    trade.barrelSize = 10;
    // 40 for each worker over a barrel size of 10 makes 4 units, so 2 workers make 8 and 4 make
    // 16. The raw amounts count in parts of 64: 64 is one unit of good 4 and 128 is two units of
    // good 5 for each unit made. The value 20 marks an unused raw good.
    trade.productionPerWorker[kDearGood] = 40;
    trade.rawGoods[kDearGood] = {4, 5, 20, 20};
    trade.rawAmounts[kDearGood] = {64, 128, 0, 0};
    here->settings.slotGood = {kDearGood, 20, 20, 20, 20};
    // Four workers fill the first slot, which takes the produced good from state 1 to state 3.
    here->settings.workerMax[0] = 4;
    here->storage->setCapacity(1000);
    // Good 5 is in stock and good 4 isn't, so the two raw goods show different states once
    // somebody works.
    here->storage->setGoods(5, 100, 1.0f);

    struct Case {
        std::uint16_t workers;
        std::uint32_t production;
        std::uint32_t producedState;
        std::uint32_t state4;
        std::uint32_t state5;
    };
    for (const Case& c : {Case{0, 0, 1, 0, 0}, Case{2, 8, 1, 2, 3}, Case{4, 16, 3, 2, 3}}) {
        here->settings.worker[0] = c.workers;
        Client::OfficeGoodsInfo info;
        ASSERT_TRUE(office().getGoodsInfo(info));
        EXPECT_EQ(info.production[kDearGood], c.production) << c.workers;
        EXPECT_EQ(info.consumption[4], c.production) << "one unit a unit";
        EXPECT_EQ(info.consumption[5], 2 * c.production);
        EXPECT_EQ(info.state[kDearGood], c.producedState) << c.workers << " workers";
        EXPECT_EQ(info.state[4], c.state4) << c.workers << " workers";
        EXPECT_EQ(info.state[5], c.state5) << c.workers << " workers";
        EXPECT_EQ(info.stock[5], 100u);
    }
}

// The guards are rated against the finished storage buildings, while the building costs count all
// of them, finished or not.
TEST_F(OfficeTest, TheStorePageCountsFinishedStorageAndRatesTheGuards)
{
    Database::Office* here = officeIn(town.get());
    openOn(town.get());
    rules->tradeSystem.baseCosts = 7;
    rules->tradeSystem.guardWage = 3;
    rules->tradeSystem.storageRent = {0.1f, 0.2f, 0.5f};
    here->storage->setCapacity(100);
    here->storage->setGoods(1, 103, 1.0f);
    std::vector<Core::RefPtr<Database::Building>> depots;
    for (int i = 0; i < 9; ++i) {
        auto depot = Core::makeRef<Database::Building>();
        depot->type = Database::BuildingType::kTraderDepot;
        // The ninth depot is still being built. It is missing from the 8 finished ones but adds
        // its share to the cost, 9 times 7.
        if (i == 8) {
            depot->construction = Core::makeRef<Database::BuildingConstruction>();
        }
        here->buildings.push_back(depot);
        depots.push_back(depot);
    }
    // Eight finished: the square root of 16 is 4.
    struct Case {
        std::uint8_t guards;
        std::uint8_t level;
    };
    // With the root at 4, one guard rates 0, two to four guards rate 1 and five rate 2, so the
    // cases sit on both sides of each step.
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{5, 2}}) {
        here->settings.byteA = c.guards;
        Client::OfficeStoreInfo info;
        ASSERT_TRUE(office().getStoreInfo(info));
        EXPECT_EQ(info.securityLevel, c.level) << int(c.guards) << " guards";
        EXPECT_EQ(info.guardCost, 3 * c.guards);
        EXPECT_EQ(info.finishedStorageBuildings, 8);
        EXPECT_EQ(info.storageBuildingCost, 9 * 7);
        EXPECT_EQ(info.ownCapacity, 100);
        EXPECT_EQ(info.neededCapacity, 103);
        // The stock of 103 is 3 over the office's own 100, and that surplus is what has to be
        // rented.
        EXPECT_EQ(info.addedCapacity, 3);
        EXPECT_EQ(info.addedCapacityCost, 1) << "3 units at 0.1 (level 0) rounded up";
    }
    // The fixture's destructor empties the towns' building lists and not the office's, so this
    // test empties the list it filled.
    here->buildings.clear();
}

TEST_F(OfficeTest, TheResultPageComputesTheAdministratorsWagesAndTheSums)
{
    Database::Office* here = officeIn(town.get());
    openOn(town.get());
    rules->tradeSystem.administratorWage = 5;
    Database::OfficeBalance& balance = *here->balance;
    // Each category gets its own numbers, 100 and 1, 200 and 2 and so on, so that a category shown
    // in the wrong place can't go unnoticed.
    for (std::uint32_t category = 0; category < Database::OfficeBalance::kCategoryCount; ++category) {
        Database::OfficeBalance::Category values{};
        values[Database::OfficeBalance::kTotalSum] = static_cast<std::int32_t>(100 * (category + 1));
        values[Database::OfficeBalance::kRecentSum] = static_cast<std::int32_t>(category + 1);
        balance.setCategory(category, values);
    }
    // These are multiplied by the wage of 5 and shown as costs: 30 gives -150 in the total column
    // and 10 gives -50 in the recent one.
    balance.setBytePair({30, 10});
    here->settings.worker = {1, 2, 3, 0, 4};
    here->settings.renters.values = {5, 6, 7};
    here->settings.byteA = 9;
    auto house = Core::makeRef<Database::Building>();
    house->type = Database::BuildingType::kTraderHousing;
    auto mill = Core::makeRef<Database::Building>();
    mill->type = 3;
    here->buildings.push_back(house);
    here->buildings.push_back(mill);

    Client::OfficeResultInfo info;
    ASSERT_TRUE(office().getResultInfo(info));
    // The seven categories add up to 2800 and 28; with the wages taken off the sums are 2650 and
    // -22. Near the end, 10 is the workers 1 + 2 + 3 + 0 + 4, 18 is the renters 5 + 6 + 7 and 9 is
    // the guards.
    const Client::OfficeResultInfo expected = {100, 1,   200, 2, 300, 3, 400, 4, -150, -50, 500, 5,
                                               600, 6,   700, 7, 2650, -22, 1, 1, 0, 10, 18, 9};
    EXPECT_EQ(info, expected);
    here->buildings.clear();
}

TEST_F(OfficeTest, ThePrivatePageShowsTheFamilyAndTheHomeTown)
{
    officeIn(town.get());
    officeIn(home.get());
    openOn(town.get());
    Database::FamilyBlock& family = player->playerData->family();
    Client::OfficePrivateInfo info;
    ASSERT_TRUE(office().getPrivateInfo(info));
    EXPECT_TRUE(info.homeElsewhere);
    EXPECT_FALSE(info.married);
    EXPECT_EQ(info.childCount, 0);

    // Dates are stored as days times 256, so 256 * 500 lies in year 1, counted from 0. The empty
    // third slot ends the count, and the fourth child isn't reached.
    family.childValues = {256 * 400, 256 * 500, 0, 256 * 600};
    family.childFlags = 0x1;
    ASSERT_TRUE(office().getPrivateInfo(info));
    EXPECT_FALSE(info.married) << "children without a marriage";
    EXPECT_EQ(info.childCount, 2) << "counted up to the first empty slot";
    EXPECT_EQ(info.childDates[1].year(), 1);

    // Thirty days after the start is 31 January, as the first day is day 0. The picture byte 11 is
    // taken modulo the eight pictures, which leaves 3.
    family.value = 256 * 30;
    family.further = 1;
    family.triple.bytes = {11, 0, 0};
    ASSERT_TRUE(office().getPrivateInfo(info));
    EXPECT_TRUE(info.married);
    EXPECT_TRUE(info.spouseIsHusband);
    EXPECT_EQ(info.spousePicture, 3) << "eight husbands' pictures";
    EXPECT_EQ(info.marriageDate.month(), 1);
    EXPECT_EQ(info.marriageDate.day(), 31);

    // Closed and opened again in the home town, the one case where the home isn't elsewhere.
    office().setOpen(false);
    openOn(home.get());
    ASSERT_TRUE(office().getPrivateInfo(info));
    EXPECT_FALSE(info.homeElsewhere);
}

TEST(OfficeTexts, NineArgumentsFillTheirPlaceholdersOnce)
{
    // The placeholders stand in reverse order, so each argument must land by its number and not by
    // its place. The ninth text is itself "%1"; replacing the placeholders one after another over
    // the whole text could turn it into "a".
    Core::WideString text(u"%9%8%7%6%5%4%3%2%1");
    Client::concatText9(text, Core::WideString(u"a"), Core::WideString(u"b"), Core::WideString(u"c"),
                        Core::WideString(u"d"), Core::WideString(u"e"), Core::WideString(u"f"),
                        Core::WideString(u"g"), Core::WideString(u"h"), Core::WideString(u"%1"));
    EXPECT_EQ(std::u16string(text.view()), u"%1hgfedcba") << "a substituted text is not substituted again";
}

} // namespace
