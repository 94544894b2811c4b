// The cart-depot proxy over a client in a small world: its preview, the order queue's finish
// dates, the selection among the free carts and the player's cart trains, and the requests.
#include "TownBuildingFixture.h"
#include "client/Action/Send/ActionPlayerCart.h"
#include "client/Ui/UiProxyCartDepot.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"
#include "database/World/GameDate.h"

#include <gtest/gtest.h>

namespace {

using Client::StateMgr;
using Client::UiProxyCartDepot;

// World time counts steps, and 256 of them make a day, so dividing a step count by this gives
// whole days.
constexpr std::uint32_t kDay = 256;

class CartDepotProxyTest : public ClientTest::TownBuildingFixture {
protected:
    CartDepotProxyTest()
    {
        // The capacity sets how long one order takes. Every finish date expected in the queue test
        // rests on it, so another value here moves them all.
        rules->tradeSystem.cart.capacity = 16; // five days an order
        // The world starts on day 100, which lets the expected days be read as 100 plus the days
        // of work.
        world->setWorldTime(100 * kDay);
    }
    void TearDown() override
    {
        // Each train was set up with a trader and the home town, so they are dissolved here before
        // the base fixture's own teardown runs.
        for (const auto& train : trains) {
            train->dissolve();
        }
        TownBuildingFixture::TearDown();
    }

    UiProxyCartDepot& proxy() { return client.proxies.cartDepot(); }

    // Makes a train with an empty goods container in the home town, owned by the player unless
    // another trader is given. The returned reference stays valid while more trains are added,
    // because the vector holds counted pointers and its growth moves only those.
    Database::Trek& train(std::uint32_t id, std::uint16_t carts, Database::Trader* owner = nullptr)
    {
        auto trek = Core::makeRef<Database::Trek>();
        trek->initialize(owner != nullptr ? owner : player, 0, home, Core::makeRef<Database::GoodsContainer>().get(), 0);
        trek->setId(id);
        trek->setCartCount(carts);
        trains.push_back(trek);
        return *trek;
    }
    // Goes through the calendar date back to a step count, so the result can be compared with the
    // day number given to setWorldTime.
    static std::uint32_t dayOf(const Database::GameDate& date)
    {
        return Database::GameDate::stepOf(date.year(), date.month(), date.day()) / kDay;
    }
    std::vector<Core::RefPtr<Database::Trek>> trains;
};

TEST_F(CartDepotProxyTest, OpeningShowsTheTurningCartAndClosingLetsThePreviewGo)
{
    proxy().setOpen(true);
    ASSERT_TRUE(proxy().isOpen());
    ASSERT_NE(proxy().previewView(), nullptr);
    EXPECT_EQ(client.views.objectViews().size(), 1u);
    state().processWindowRequests();
    // Any value other than kFreeCarts will do here: closing has to put the selection back, which
    // is checked below.
    proxy().setSelection(5);
    proxy().setOpen(false);
    EXPECT_FALSE(proxy().isOpen());
    EXPECT_EQ(proxy().previewView(), nullptr);
    EXPECT_EQ(proxy().previewImage(), nullptr);
    EXPECT_TRUE(client.views.objectViews().empty());
    EXPECT_EQ(proxy().selection(), UiProxyCartDepot::kFreeCarts);

    state().processWindowRequests();
    proxy().setOpen(true);
    state().processWindowRequests();
    client.proxies.closeAll();
    EXPECT_FALSE(proxy().isOpen()) << "leaving the town closes the depot too";
    EXPECT_EQ(proxy().previewView(), nullptr);
}

TEST_F(CartDepotProxyTest, ACartOrderedNowFinishesAfterTheOrdersAhead)
{
    Database::GameDate date;
    ASSERT_TRUE(proxy().nextOrderDate(date));
    EXPECT_EQ(dayOf(date), 105u) << "no orders: five days from day 100";

    home->setCarts(3);
    // The first of three orders has two days left, so it ends on day 100 + 2 = 102. The others
    // follow five days apart, on 107 and 112, and a fourth ordered now would end on 117.
    home->setCartCountdown(2);
    std::vector<Client::CartOrderRow> rows;
    proxy().orderQueue(rows);
    ASSERT_EQ(rows.size(), 3u);
    const struct {
        std::uint32_t day;
        // This is not the gap to the finish date: the first order expects 3 although it ends two
        // days from now, and the waiting ones expect the full 5.
        std::int32_t days;
    } expected[] = {{102, 3}, {107, 5}, {112, 5}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(dayOf(rows[i].finish), expected[i].day) << "order " << i;
        EXPECT_EQ(rows[i].days, expected[i].days) << "order " << i;
        EXPECT_EQ(rows[i].order, static_cast<std::int32_t>(i));
    }
    ASSERT_TRUE(proxy().nextOrderDate(date));
    EXPECT_EQ(dayOf(date), 117u);
}

TEST_F(CartDepotProxyTest, CyclingRunsFromTheFreeCartsThroughTheOwnTrainsAndBack)
{
    // Trains 11 and 13 are the player's and 12 is the rival's, so the ring of choices is -1, 11,
    // 13 and back to -1.
    train(11, 2);
    train(12, 2, rival);
    train(13, 2);
    const struct {
        std::int32_t from;
        bool forward;
        std::int32_t to;
        bool signalled;
    } cases[] = {
        {-1, true, 11, true}, {11, true, 13, true}, {13, true, -1, true}, {-1, false, 13, true},
        {11, false, -1, true},
        // A train that is gone (or not the player's) falls back on the free carts.
        {12, true, -1, false}, {99, false, -1, false},
    };
    for (const auto& c : cases) {
        // Drops the signals of the previous case. setSelection falls within the measured span, so
        // the cases that expect no signal also show that selecting 12 or 99 sends none.
        takeSignals();
        proxy().setSelection(c.from);
        proxy().cycleSelection(c.forward);
        EXPECT_EQ(proxy().selection(), c.to) << c.from << (c.forward ? " forward" : " back");
        EXPECT_EQ(!takeSignals().empty(), c.signalled) << c.from;
    }
}

// Three outcomes are told apart: a loaded last cart gives only a message, an empty last cart asks
// first, and a train with more carts sends its request at once.
TEST_F(CartDepotProxyTest, TakingApartTheLastCartOfALoadedTrainOnlyTellsThePlayer)
{
    Database::Trek& loaded = train(11, 1);
    loaded.cargo()->setGoods(3, 10, 1.0f);
    Database::Trek& empty = train(12, 1);
    train(13, 3);

    proxy().setSelection(11);
    proxy().confirmDisassembleCart();
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(client.proxies.messages().entry(UiProxyCartDepot::kLoadedLastCartMessage).parameter, 1);

    proxy().setSelection(12);
    proxy().confirmDisassembleCart();
    EXPECT_EQ(dialogs(), (std::vector<std::string>{"TrekDisbandSellDialog"}));
    EXPECT_EQ(requestCount(), 0u);
    // The dialog's yes takes the train apart and moves on to the next.
    const auto& entries = client.proxies.dialogList().entries();
    // The newest entry is the dialog just opened. Its answer travels through the building proxy's
    // dispatch, not through a call on the depot proxy.
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), entries.back()->dialog.get());
    auto sent = queued<Client::ActionPlayerDisassembleCart>();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().train.get(), &empty);
    EXPECT_EQ(proxy().selection(), 13);

    // Emptied so that the next count covers only the request that follows.
    sendQueue.clear();
    // The selection is still train 13, where the dialog's answer moved it.
    proxy().confirmDisassembleCart();
    sent = queued<Client::ActionPlayerDisassembleCart>();
    ASSERT_EQ(sent.size(), 1u) << "a train of three loses one cart at once";

    sendQueue.clear();
    proxy().setSelection(UiProxyCartDepot::kFreeCarts);
    proxy().confirmDisassembleCart();
    sent = queued<Client::ActionPlayerDisassembleCart>();
    ASSERT_EQ(sent.size(), 1u);
    // With the free carts selected, the request names the town and not a train.
    EXPECT_EQ(sent[0]->payload().town.get(), home);
}

TEST_F(CartDepotProxyTest, TheConfirmedOrdersGoToTheServer)
{
    proxy().confirmBuildCart();
    // The reference follows the live list, so entries.back() further down finds the second dialog
    // and not this one.
    const auto& entries = client.proxies.dialogList().entries();
    ASSERT_EQ(dialogs(), (std::vector<std::string>{"GuiCarDepotConfirmBuildDialog"}));
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), entries.back()->dialog.get());
    EXPECT_EQ(queued<Client::ActionPlayerBuildCart>().size(), 1u);

    // Order 1 is not the one at the head of the queue, which is why the request carries the type
    // for other orders.
    proxy().confirmCancelBuildCart(1);
    // Only the second dialog is listed, so the answered first one has left the list.
    ASSERT_EQ(dialogs(), (std::vector<std::string>{"GuiCarDepotConfirmCancelBuildDialog"}));
    client.proxies.building().dispatchDialogAnswer(client.proxies.dialogList(), entries.back()->dialog.get());
    const auto cancelled = queued<Client::ActionPlayerCancelBuildCart>();
    ASSERT_EQ(cancelled.size(), 1u);
    EXPECT_EQ(cancelled[0]->type(), Shared::Cl2SvActionType::PlayerCancelBuildCartOther) << "a waiting order";
}

} // namespace
