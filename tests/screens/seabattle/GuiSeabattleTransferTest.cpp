// The goods transfer after a won boarding, opened by the sea-battle proxy over its bundled
// movie: the rows of the goods either convoy holds, the overlay's drag curve and its caps, the
// planned move when the mouse leaves a row, and the trades sent when the window is closed.
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/Action/Send/ActionTrade.h"
#include "platform/movie/MovieReader.h"
#include "screens/seabattle/GuiSeabattleTransfer.h"
#include "screens/trade/GuiTrade.h"
#include "support/MovieChecks.h"

#include <fstream>
#include <iterator>

namespace {

using Client::UiProxySeaBattle;
using NGFxGUI::GuiSeabattleTransfer;

// Both paths are rooted at the clip name open() looks up, so a renamed clip in the movie breaks
// the text lookups here as well as the screen lookup.
constexpr const char* kList = "_level0.transfer.dialog.waren_liste";
constexpr const char* kOverlay = "_level0.transfer.dialog.waren_liste.trade_overlay";

// The player's convoy (5000 free, 10 of good 1) has beaten a pirate holding 1000 of good 3 and
// 20 of good 7 in a boarding that lets him take goods.
class TransferScreen : public ScreenTest::SeaBattleScreens {
protected:
    // The goods go in before any window opens. With 10 of 5010 filled, 5000 stay free, which is
    // enough for the whole 1000 of good 3, so a test that wants a tight hold must change the
    // amounts before calling open().
    TransferScreen()
    {
        own.cargo()->setGoods(1, 10, 4.0f);
        other.cargo()->setGoods(3, 1000, 12.5f);
        other.cargo()->setGoods(7, 20, 30.0f);
        observation().observeSeaBattle(&battle);
        battle.setOutcome(Database::SeaBattle::kPlayerWon);
        battle.setBootyTaken();
    }
    // The transfer is reached through the result window: its request is carried out first, then
    // resultStep() moves on. The queue is emptied afterwards, so whatever a test finds there was
    // sent by the transfer itself. screenAt() also records the movie that dispatch(), text() and
    // visible() read, so call this before the helpers below. It returns null if the screen did not
    // open.
    GuiSeabattleTransfer* open()
    {
        proxy().openWindow(UiProxySeaBattle::kResultWindow);
        state().processWindowRequests();
        proxy().resultStep();
        sendQueue.clear();
        return screenAt<GuiSeabattleTransfer>("_level0.transfer");
    }
    // The index is the position in the list, not the good: index 1 is good 3.
    NGFxGUI::TradeListElement* row(GuiSeabattleTransfer& screen, std::int32_t index) const
    {
        return NGFxGUI::guiCast<NGFxGUI::TradeListElement>(screen.list()->rowElement(index));
    }
    // Sets the starting point of the drag to x = 300 before the row's mask gets the focus. The
    // tests therefore write their targets as 300 plus or minus a distance.
    void hover(GuiSeabattleTransfer& screen, std::int32_t index)
    {
        screen.overlay()->setLastPosition(300.0, 20.0);
        row(screen, index)->mask()->focus();
        dispatch();
    }
    // x is an absolute position, not a distance: with the start at 300, x = 400 is a drag of 100
    // to the right.
    void moveTo(GuiSeabattleTransfer& screen, double x)
    {
        screen.overlay()->onMouseMove(x, 20.0, 0.0);
        dispatch();
    }
    // Taking the focus from the mask ends the drag, and the amount planned at that moment moves
    // between the proxy's two holds.
    void leave(GuiSeabattleTransfer& screen, std::int32_t index)
    {
        row(screen, index)->mask()->unfocus();
        dispatch();
    }
    std::string rowText(std::int32_t index, const char* field) const
    {
        return text(std::string(kList) + ".list_item_" + std::to_string(index) + ".button_set." + field);
    }

    // The battle is built from the two convoys, so it has to be declared after them. The trader
    // and the pirate belong to the base class and exist by then.
    Database::Convoy& own = convoyOf(*trader, 1, 0, 5010);
    Database::Convoy& other = convoyOf(*pirate, 1, 0, 2000);
    Database::SeaBattle& battle = battleOf(own, other);
};

TEST_F(TransferScreen, OnlyGoodsEitherConvoyHoldsAreRowsInAscendingOrder)
{
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->list()->itemCount(), 3);
    struct Row {
        std::int32_t good;
        const char* left;
        const char* right;
    };
    // The left column is the pirate's hold and the right one the player's. Good 1 gets a row
    // although the pirate has none of it, and a good missing on one side shows as 0.
    const Row rows[] = {{1, "0", "10"}, {3, "1000", "0"}, {7, "20", "0"}};
    for (std::int32_t i = 0; i < 3; ++i) {
        auto* item = static_cast<NGFxGUI::TradeListItem*>(
            screen->list()->itemAt(i)->cast(NGFxGUI::TradeListItem::kTypeId));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->good, rows[i].good) << i;
        EXPECT_EQ(rowText(i, "menge_links"), rows[i].left) << i;
        EXPECT_EQ(rowText(i, "menge_rechts"), rows[i].right) << i;
        EXPECT_FALSE(item->pricesShown);
    }
    // Good 3 was stored at 12.5, so rounding up would show 13.
    EXPECT_EQ(rowText(1, "durchschnitt_links"), "12") << "the average price cut to an integer";
    EXPECT_EQ(text("_level0.transfer.dialog.laderaum_right"), "10/5010");
    EXPECT_FALSE(visible(kOverlay));
    EXPECT_EQ(frameLabel("_level0.transfer.dialog.town_emblem.icon"), "pirat");
}

TEST_F(TransferScreen, TheDragFollowsTheCurveOfTheOtherHoldsAmount)
{
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1); // good 3: 1000 on the other side, 5000 free here
    EXPECT_TRUE(screen->overlayOpen());
    EXPECT_TRUE(visible(kOverlay));
    struct Case {
        double dx;
        std::int32_t position;
        std::int32_t amount;
    };
    // Five pixels make one step: 4 is still step 0, 175 is step 35, and beyond 200 the position
    // stays at 40. The amount grows slowly at first and faster later: the first ten steps bring
    // 50, the last ten 600 (from 400 to 1000). All cases run within one hover, and their distances
    // count from 300, not from the case before.
    const Case cases[] = {{4, 0, 0},      {5, 1, 5},       {50, 10, 50},    {100, 20, 150}, {150, 30, 400},
                          {175, 35, 700}, {200, 40, 1000}, {250, 40, 1000},
                          // Nothing of the good to give back: the position snaps back to 0.
                          {-250, 0, 0}};
    for (const Case& c : cases) {
        moveTo(*screen, 300.0 + c.dx);
        EXPECT_EQ(proxy().transferSteps(), c.position) << c.dx;
        EXPECT_EQ(proxy().transferAmount(), c.amount) << c.dx;
        EXPECT_EQ(screen->slider()->value(), c.position) << c.dx;
        EXPECT_EQ(text(std::string(kOverlay) + ".button_set.slider.control_slider.button_set.mctext"),
                  std::to_string(c.amount))
            << c.dx;
    }
    moveTo(*screen, 300.0 + 100.0);
    // The bar is as long as the drag: 20 steps of five pixels.
    EXPECT_EQ(number(std::string(kOverlay) + ".button_set.slider.sliderbar_right._width"), 100.0);
    EXPECT_TRUE(visible(std::string(kOverlay) + ".button_set.arrow_right"));
    EXPECT_FALSE(visible(std::string(kOverlay) + ".button_set.arrow_left"));
    EXPECT_EQ(text(std::string(kOverlay) + ".button_set.menge_links"), "1000") << "the amounts before the move";
}

TEST_F(TransferScreen, ASmallStockSnapsThePositionBackToTheStepThatReachesIt)
{
    // Replaces the 1000 from the constructor before the window opens.
    other.cargo()->setGoods(3, 50, 12.5f);
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1);
    moveTo(*screen, 300.0 + 200.0);
    EXPECT_EQ(proxy().transferAmount(), 50);
    // 200 pixels would be step 40, but the 50 in stock are reached at step 24 already. Slider and
    // bars follow the corrected position, hence 24 * 5 = 120 below.
    EXPECT_EQ(proxy().transferSteps(), 24);
    EXPECT_EQ(screen->slider()->value(), 24);
    EXPECT_EQ(number(std::string(kOverlay) + ".button_set.slider.sliderbar_right._width"), 120.0);
    EXPECT_EQ(number(std::string(kOverlay) + ".button_set.slider.sliderbar_left._width"), 120.0);
}

TEST_F(TransferScreen, AFullHoldTakesNothingAndGivingBackIsCappedByTheOtherHoldsRoom)
{
    own.cargo()->setGoods(1, 5010, 4.0f); // full
    // The pirate holds 1000 of good 3 and 20 of good 7, and 1100 - 1020 leaves the 80.
    other.cargo()->setCapacity(1100);      // 80 free
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1); // good 3
    moveTo(*screen, 300.0 + 200.0);
    EXPECT_EQ(proxy().transferAmount(), 0);
    // The planned amount is 0 here, so leaving moves nothing and the holds are unchanged for the
    // second drag.
    leave(*screen, 1);
    hover(*screen, 0); // good 1, 5010 here
    moveTo(*screen, 300.0 - 200.0);
    EXPECT_EQ(proxy().transferAmount(), 80);
    EXPECT_EQ(proxy().transferSteps(), -40) << "a large stock keeps the position";
    EXPECT_FALSE(proxy().towardsPlayer());
}

TEST_F(TransferScreen, AnOverloadedHoldHasNoRoomRatherThanAWrappedOne)
{
    // The room left would be 5010 - 6000. Computed unsigned, that wraps to a huge number and would
    // let the whole stock through, so it has to count as 0.
    own.cargo()->setGoods(1, 6000, 4.0f); // more than the 5010 it can hold
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1);
    moveTo(*screen, 300.0 + 200.0);
    EXPECT_EQ(proxy().transferAmount(), 0);
    leave(*screen, 1);
    EXPECT_EQ(proxy().playerGoods().amount(3), 0u);
}

TEST_F(TransferScreen, LeavingARowMovesItsAmountAndHoveringAgainStartsFromZero)
{
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1);
    moveTo(*screen, 300.0 + 100.0); // 150
    leave(*screen, 1);
    EXPECT_FALSE(screen->overlayOpen());
    EXPECT_FALSE(visible(kOverlay));
    // The two holds still add up to 1000 after the move, and the hold's display goes from 10 to 10
    // + 150 = 160.
    EXPECT_EQ(proxy().playerGoods().amount(3), 150u);
    EXPECT_EQ(proxy().otherGoods().amount(3), 850u);
    EXPECT_EQ(rowText(1, "menge_links"), "850");
    EXPECT_EQ(rowText(1, "menge_rechts"), "150");
    EXPECT_EQ(text("_level0.transfer.dialog.laderaum_right"), "160/5010");
    EXPECT_TRUE(ClientTest::queuedRequests<Client::ActionTrade>(sendQueue).empty()) << "nothing before the close";
    // The second hover plans a new move on top of the first: steps and amount restart at 0, while
    // the overlay's own column already starts from the 150 moved before.
    hover(*screen, 1);
    EXPECT_EQ(proxy().transferSteps(), 0);
    EXPECT_EQ(proxy().transferAmount(), 0);
    EXPECT_EQ(text(std::string(kOverlay) + ".button_set.menge_rechts"), "150");
}

TEST_F(TransferScreen, ClosingSendsOneTradePerGoodThenEndsTheBattle)
{
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, 1);
    moveTo(*screen, 300.0 + 100.0);
    leave(*screen, 1);
    screen->closeButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    const auto trades = ClientTest::queuedRequests<Client::ActionTrade>(sendQueue);
    // One trade goes out for each of the 20 goods, moved or not. This has to be an ASSERT because
    // trades[3] is read below.
    ASSERT_EQ(trades.size(), 20u);
    std::size_t empty = 0;
    for (const auto* trade : trades) {
        empty += trade->payload().amount == 0 ? 1 : 0;
    }
    EXPECT_EQ(empty, 19u);
    // The trade's index is the good's number, so good 3 carries the 150. Goods 1 and 7 are among
    // the 19 empty trades although they are in the holds: a trade carries what was moved, not what
    // is held.
    EXPECT_EQ(trades[3]->payload().amount, 150u);
    EXPECT_EQ(states(), (std::vector<std::pair<std::uint32_t, bool>>{{UiProxySeaBattle::kRequestEnd, false}}));
}

TEST_F(TransferScreen, ClosingOutsideAWonTransferSendsNothing)
{
    GuiSeabattleTransfer* screen = open();
    ASSERT_NE(screen, nullptr);
    // The outcome changes while the window is open, so the check has to happen on closing. Both
    // ways of closing are tried, and the empty queue rules out the end request as well as the
    // trades.
    battle.setOutcome(Database::SeaBattle::kPlayerLost);
    EXPECT_TRUE(screen->onMouseUp(2, 10.0, 10.0));
    screen->closeButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_TRUE(sendQueue.head() == nullptr);
    battle.setOutcome(Database::SeaBattle::kPlayerWon);
    EXPECT_TRUE(screen->onMouseUp(0, 10.0, 10.0));
    EXPECT_TRUE(sendQueue.head() == nullptr) << "only the right button closes";
    // The same screen still closes properly after the refused attempts, and the 20 trades go out
    // even though no row was dragged.
    EXPECT_TRUE(screen->onMouseUp(2, 10.0, 10.0));
    EXPECT_EQ(ClientTest::queuedRequests<Client::ActionTrade>(sendQueue).size(), 20u);
}

// The bundled movie binds, and without a required clip the screen does not.
std::string bundledMovie() { return ScreenTest::bundledMovie("GuiSeabattleTransfer.swf"); }

// Fixes the screen type and clip path, so the test below varies just the movie's text. The result
// tells whether the screen could bind.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiSeabattleTransfer>(text, "_level0.transfer", owner);
}

TEST(SeaBattleTransferMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    // Without this stop an empty text would make the checks on missing clips pass for the wrong
    // reason. Binding the intact movie first serves the same end: a later failure then comes from
    // the clip that was taken out.
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_close\"", "name=\"trade_overlay\"", "name=\"laderaum_right\"", "name=\"preis\"",
            "name=\"name_left\"", "name=\"headline\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

} // namespace
