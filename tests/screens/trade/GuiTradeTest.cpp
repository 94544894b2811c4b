// The market window over its bundled movie, opened through the market proxy of a client whose
// state manager, send queue and GUI player are real: the amount texts, the trade overlay's drag
// curve, the trade sent when the mouse leaves a row, the party pairs' drawing, the tab and
// close controls, and the movie's bindings and layout.
#include "client/StateMgrFixture.h"
#include "client/ControlConfig.h"
#include "client/Action/Send/ActionTrade.h"
#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "database/TownMap/RowTable.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTrade.h"
#include "screens/common/ScreenRegistry.h"
#include "screens/trade/TradeAmount.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

using Client::UiProxyTrade;
using NGFxGUI::GuiTrade;

// Narrows each UTF-16 unit to one byte without encoding it, so it holds for ASCII text only. The
// figures compared here are digits, a slash and the suffixes k and M, which all fit.
std::string utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The texts the market's figures are built from.
class MarketTexts : public l10ntest::LoadedTable {
public:
    // The expected strings in the tests follow from these templates: %1 and %2 are filled in
    // order, so 100 in "%1k" reads "100k", and 0 and 5000 in "%1/%2" read "0/5000". Changing a
    // template here changes what the tests below must expect.
    MarketTexts() : LoadedTable({
            {"ID_GUI_KILO", u"%1k"},          {"ID_GUI_MILLION", u"%1M"},     {"ID_GUI_1_SLASH_2", u"%1/%2"},
            {"ID_GUI_KONVOI", u"Convoy"},     {"ID_GUI_TRECK", u"Cart train"}, {"ID_GUI_KONTOR_SHORT", u"Office"},
            {"ID_GUI_NUM_PLAYER_GOLD", u"%1"}, {"ID_GUI_TOWN_01", u"Visby"},
            {"ID_GUI_MARKETHALL_TOWNINFO_TITLE", u"%1 %2"}, {"ID_TYPE_UNKNOWN", u"Unknown"},
            {"ID_GUI_TOWN_TYPE_03", u"Town"}, {"ID_GUI_MARKETHALL_TOWNINFO_WEALTH_TMPL", u"%1 (%2)"},
            {"ID_GUI_MARKETHALL_CONSUMPTION_INFO", u"Goods of %1"}, {"ID_GUI_NUM_SIMPLE", u"%1"},
            {"ID_GUI_MARKETHALL_TOWNINFO_OFFICE", u"No buildings"},
            {"ID_GUI_MARKETHALL_TOWNINFO_NOOFFICE", u"No office building"},
        }) {}
};

// Amounts up to 99999 are written in full, from 100000 on in thousands and from 10000000 on in
// millions. The cases sit on both sides of each limit. The rest of the division is dropped, not
// rounded: 100999 gives "100k" and 9999999 gives "9999k". The last case is the largest 32-bit
// value.
TEST(TradeAmount, AmountsAreShortenedToThousandsAndMillionsCutTowardsZero)
{
    // The k, M and slash templates are looked up while an amount is formatted, so the table has to
    // stand for the whole test.
    const MarketTexts texts;
    struct Case {
        std::uint32_t value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},          {99999, "99999"},        {100000, "100k"},
                          {100999, "100k"},  {9999999, "9999k"},      {10000000, "10M"},
                          {4294967295u, "4294M"}};
    for (const Case& c : cases) {
        EXPECT_EQ(utf8(NGFxGUI::formatTradeAmount(c.value).view()), c.text) << c.value;
    }
    // The halves are shortened independently of each other: 1500 stays in full while 250000
    // becomes 250k.
    EXPECT_EQ(utf8(NGFxGUI::formatTradeAmountPair(1500, 250000).view()), "1500/250k");
}

// The distance is divided by 5, the fraction is dropped towards zero, and the result is held
// within -40 and 40. So 4.9 pixels are still step 0, 175 are step 35, and 250 give the same 40 as
// 200.
TEST(TradeOverlay, TheDragGivesOneStepPerFivePixelsUpToFortyEitherWay)
{
    struct Case {
        double dx;
        std::int32_t position;
    };
    // The negative cases tell cutting towards zero from rounding down: -4 / 5 = -0.8 must give 0,
    // not -1, and -199 / 5 = -39.8 must give -39, not -40.
    const Case cases[] = {{0, 0},     {4, 0},     {4.9, 0},   {5, 1},     {-4, 0},    {-5, -1},
                          {50, 10},   {100, 20},  {150, 30},  {175, 35},  {200, 40},  {250, 40},
                          {-250, -40}, {-199, -39}};
    for (const Case& c : cases) {
        EXPECT_EQ(GuiTrade::positionForDrag(c.dx), c.position) << c.dx;
    }
}

// The market of town 1 (listed as the town list's first town) with 1000 units of good 2 and a
// convoy of the player lying there with 5000 units free.
class MarketScreen : public ClientTest::StateMgrFixture {
protected:
    static constexpr std::int32_t kGood = 2;

    MarketScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
        market->setCapacity(Database::GoodsContainer::kUnlimited);
        market->setGoods(kGood, 1000, 0.0f);
        town->setMarket(market.get());
        town->index = 1;
        observation().setLocalPlayer(player_.get());
        observation().setLocalPlayerSlot(0);
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(5000);
        convoy->initialize(player_.get(), cargo.get(), 0);
        convoy->setLocation(town.get());
        rules->goodsPrices.standardPrices[kGood] = 10;
        simulation.init(&client, *rules);
        // The client is part of the base fixture and outlives this member, which is why the
        // destructor sets the pointer back to null.
        client.simulation = &simulation;
    }
    ~MarketScreen() override
    {
        // Several tests close the market themselves, so it is closed here only if it is still
        // open.
        if (trade().isOpen()) {
            trade().close();
        }
        // The screens let go of the proxies while the client still stands.
        player->closeAllMovies();
        player->purgeClosedMovies();
        // The simulation is a member of this class and is destroyed before the base fixture's
        // client, so the client's pointer to it is cleared here and not left dangling.
        simulation.reset();
        client.simulation = nullptr;
        observation().clear();
        observation().destroy();
        // Initializing with nulls takes back the links made by the constructor and by the tests:
        // the convoy lets go of its owner and cargo, and the offices in the player's list let go
        // of their owner and town. An office that is not in that list has to be unlinked by the
        // test that made it.
        convoy->initialize(nullptr, nullptr, 0);
        for (const auto& office : player_->offices) {
            office->initialize(nullptr, nullptr, nullptr, nullptr);
        }
    }

    UiProxyTrade& trade() { return client.proxies.trade(); }

    // Opens the market through the proxy and finds its screen.
    GuiTrade* open()
    {
        // State, town and convoy are set before the market is opened, since the observed town and
        // convoy are the parties it starts with: "Visby" on the left, "Convoy" on the right. One
        // test calls this method twice on the same fixture, so the steps have to bear repeating.
        goTo(Client::StateMgr::kTown);
        observation().observeTown(town.get());
        observation().observeConvoy(convoy.get());
        client.proxies.townList().addTown(town.get());
        simulation.setWorld(world.get());
        trade().open(false);
        // Opening through the proxy leaves a window request behind; the movie can be found once
        // the state manager has worked it off.
        state().processWindowRequests();
        // Drops whatever opening has queued, so that a test starts from an empty send queue.
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            // Elements are found by the CRC-32 of their full path. The market's movie is the one
            // that has a GuiTrade under this path; it is kept in m_movie for the helpers below.
            if (auto* screen = NGFxGUI::guiCast<GuiTrade>(movie->findElement(NGFxGUI::crc32("_level0.trade")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        // Without the screen m_movie is not set for this opening, so the tests assert the result
        // before they use any helper that reads the movie.
        return nullptr;
    }
    void dispatch() const
    {
        // The movie's queue is emptied first, then the player's, then the movie's again, so that
        // messages put into the movie's queue while the player's were handled are delivered in the
        // same call.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    NGFxGUI::TradeListElement* row(GuiTrade& screen, std::int32_t index) const
    {
        // The index is that of the visible row, counted from 0. The tests pass a good's id because
        // the first goods stand in the rows in the order of their ids: good 2 is in list_item_2.
        return NGFxGUI::guiCast<NGFxGUI::TradeListElement>(screen.tradeList()->rowElement(index));
    }
    // The mouse enters the row at x 500.
    void hover(GuiTrade& screen, std::int32_t index)
    {
        // Drags are measured from where the mouse entered the row, so the position is set before
        // the focus opens the overlay. With 500 as the start, moveTo(600) is a drag of 100 pixels,
        // which is step 20.
        screen.overlay()->setLastPosition(500.0, 20.0);
        row(screen, index)->mask()->focus();
        dispatch();
    }
    void moveTo(GuiTrade& screen, double x)
    {
        // Takes the absolute x, not the distance; a test that thinks in distances adds it to the
        // 500 set by hover().
        screen.overlay()->onMouseMove(x, 20.0, 0.0);
        dispatch();
    }
    void leave(GuiTrade& screen, std::int32_t index)
    {
        // Losing the focus is what ends the trade: the overlay closes, and a valid amount above 0
        // goes into the send queue.
        row(screen, index)->mask()->unfocus();
        dispatch();
    }
    // Walks the linked send queue from its head and keeps the trade requests, leaving out other
    // kinds. The pointers are borrowed from the queue, so they must not be used after it is
    // cleared.
    std::vector<const Client::ActionTrade*> trades()
    {
        std::vector<const Client::ActionTrade*> found;
        for (auto* request = sendQueue.head(); request != nullptr; request = request->next()) {
            if (const auto* typed = dynamic_cast<const Client::ActionTrade*>(request)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    std::string text(const std::string& path) const
    {
        // A text stands in a field named textfeld inside the named clip, so callers pass the
        // clip's path alone. number() adds nothing to its path, which is why the colour checks
        // spell out ".textfeld.textColor".
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }
    double number(const std::string& path) const { return m_movie->instance()->getVariable(path.c_str()).toNumber(); }
    bool visible(const std::string& path) const
    {
        // Reads the clip's own flag. In a Flash movie that flag stays true when a parent is
        // hidden, so a tab is checked by its own clip and not by something inside it.
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }

    static constexpr const char* kDialog = "_level0.trade.dialog";
    static constexpr const char* kOverlay = "_level0.trade.dialog.trade.waren_liste.trade_overlay";

    // Element ids come from the message centre.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    // Members are built in the order they are declared and destroyed in reverse. The message
    // centre is therefore installed before the trader, town and containers below are made, and it
    // stays until they are gone.
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    MarketTexts texts;
    Core::RefPtr<Database::Trader> player_ = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
    Core::RefPtr<Database::TradeContainer> market = Core::makeRef<Database::TradeContainer>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Database::World> world = Core::makeRef<Database::World>(); // a flat price curve
    // Declared after the rules and the world it is given, so that it is destroyed before them.
    Client::Simulation simulation;
    // Borrowed from the player and null until open() has found the screen. The helpers use it
    // without a check.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(MarketScreen, TheMarketOpensOnTheTradeTabWithOneRowPerGood)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentTab(), 0);
    EXPECT_TRUE(visible(std::string(kDialog) + ".trade"));
    EXPECT_FALSE(visible(std::string(kDialog) + ".towninfo"));
    EXPECT_FALSE(screen->overlayOpen());
    // The list holds a record for every tradeable good, including those with no stock on either
    // side; a zero amount is shown in grey.
    EXPECT_EQ(screen->tradeList()->itemCount(), trade().tradeableGoodsCount());
    EXPECT_EQ(text(std::string(kDialog) + ".trade.info_right.name"), "Convoy");
    EXPECT_EQ(text(std::string(kDialog) + ".trade.info_left.name"), "Visby");
    EXPECT_EQ(text(std::string(kDialog) + ".trade.info_right.laderaum"), "0/5000");
    // Rows are counted from 0, so the third row is list_item_2 and shows good 2, the one the
    // fixture puts on the market.
    const std::string third = std::string(kDialog) + ".trade.waren_liste.list_item_2.button_set.";
    EXPECT_EQ(text(third + "menge_links"), "1000");
    EXPECT_EQ(text(third + "menge_rechts"), "0");
    EXPECT_EQ(number(third + "menge_rechts.textfeld.textColor"), double(0x606060)) << "a zero amount is grey";
    EXPECT_EQ(number(third + "menge_links.textfeld.textColor"), 0.0);
    EXPECT_FALSE(visible(std::string(kOverlay)));
    // Centred by the stored size (the dialog less its frame) on the 1920 x 1200 viewport.
    EXPECT_EQ(number(std::string(kDialog) + "._x"), 460.0);
    // The stored size that fits both values is 1000 x 900: (1920 - 1000) / 2 = 460 and (1200 -
    // 900) / 2 = 150.
    EXPECT_EQ(number(std::string(kDialog) + "._y"), 150.0);
    EXPECT_EQ(screen->slider()->step, GuiTrade::kSliderStep);
}

// The position grows evenly with the drag, the amount does not. Up to step 10 a step is worth 5
// units (step 10 is 50), then on average 10 up to step 20 (150), 25 up to step 30 (400) and 60 up
// to step 40 (1000).
TEST_F(MarketScreen, MovingOverARowSetsTheAmountByTheCurveAndLeavingSendsOneTrade)
{
    // Gold is needed for the trade to be sent: a purchase the player cannot pay is not valid, and
    // leaving the row would then send nothing.
    player_->addMoney(1000000, 0);
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    hover(*screen, kGood);
    ASSERT_TRUE(screen->overlayOpen());
    EXPECT_TRUE(visible(kOverlay));
    EXPECT_EQ(trade().selection().good, kGood);
    struct Case {
        double dx;
        std::int32_t position;
        std::uint32_t amount;
    };
    // The moves run in sequence within one hover. The last case returns to x 500 and must give 0
    // again, so the amount depends on the distance from the entry point and not on the moves
    // before it.
    const Case cases[] = {{4, 0, 0},      {5, 1, 5},       {50, 10, 50},    {100, 20, 150}, {150, 30, 400},
                          {175, 35, 700}, {200, 40, 1000}, {250, 40, 1000}, {0, 0, 0}};
    for (const Case& c : cases) {
        moveTo(*screen, 500.0 + c.dx);
        EXPECT_EQ(trade().steps(), c.position) << c.dx;
        EXPECT_EQ(trade().amount(), c.amount) << c.dx;
        EXPECT_EQ(screen->slider()->value(), c.position) << c.dx;
    }
    // The loop ended at distance 0, so the mouse is moved out again: 100 pixels, step 20, 150
    // units. This is the amount the trade must carry after the mouse has left.
    moveTo(*screen, 600.0);
    EXPECT_EQ(text(std::string(kOverlay) + ".button_set.slider.control_slider.button_set.mctext"), "150");
    // A drag to the right moves goods from the town on the left to the convoy on the right. That
    // is a purchase, so the right arrow shows and the request below has sell unset.
    EXPECT_TRUE(visible(std::string(kOverlay) + ".button_set.arrow_right"));
    EXPECT_FALSE(visible(std::string(kOverlay) + ".button_set.arrow_left"));
    EXPECT_EQ(number(std::string(kOverlay) + ".button_set.slider.sliderbar_right._width"), 100.0);
    EXPECT_TRUE(trades().empty()) << "nothing is sent while the mouse is over the row";

    leave(*screen, kGood);
    EXPECT_FALSE(screen->overlayOpen());
    EXPECT_FALSE(visible(kOverlay));
    const auto sent = trades();
    // Ten moves went before, yet one request is expected: the amount is taken when the mouse
    // leaves, not at every move.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->payload().amount, 150u);
    EXPECT_FALSE(sent[0]->payload().sell);
    EXPECT_EQ(sent[0]->payload().convoy.get(), convoy.get());
}

TEST_F(MarketScreen, HoveringWithoutMovingOrBeyondTheGoldSendsNothing)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    // The overlay opens at step 0 and the mouse does not move, so the amount is still 0 when it
    // leaves, and a trade of nothing is not sent.
    hover(*screen, kGood);
    leave(*screen, kGood);
    EXPECT_TRUE(trades().empty()) << "amount 0";

    // The player has no gold: any purchase is beyond it.
    hover(*screen, kGood);
    // The same drag that sends 150 units in the test above. The player starts without gold, so the
    // trade is invalid, the price turns red, and leaving the row drops it.
    moveTo(*screen, 600.0);
    EXPECT_FALSE(trade().isValid());
    EXPECT_EQ(number(std::string(kOverlay) + ".button_set.text_gold.mctext.textfeld.textColor"), double(0x990000));
    leave(*screen, kGood);
    EXPECT_TRUE(trades().empty());

    // An empty row below the last good opens nothing.
    trade().close();
}

// The free room is the capacity less the load, here 5000 - 5200. In unsigned 32-bit arithmetic
// that would be 4294967096, room for any purchase; it has to count as 0 instead.
TEST_F(MarketScreen, AnOverloadedConvoyHasNoRoomRatherThanAWrappedOne)
{
    // With enough gold, the missing room is the one thing left that can hold the purchase at 0.
    player_->addMoney(1000000, 0);
    convoy->cargo()->setGoods(5, 5200, 1.0f); // 200 above its capacity
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text(std::string(kDialog) + ".trade.info_right.laderaum"), "5200/5000");
    hover(*screen, kGood);
    moveTo(*screen, 600.0);
    EXPECT_EQ(trade().amount(), 0u) << "no free space: nothing can be bought";
    leave(*screen, kGood);
    EXPECT_TRUE(trades().empty());
}

TEST_F(MarketScreen, TheCargoSignalRewritesTheRowsAndTheLoadInPlace)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    // Kept for its address alone: if the list were rebuilt, the good's record would be a different
    // object afterwards.
    const NGFxGUI::GuiListItem* before = screen->tradeList()->itemAt(kGood);
    // Plays a finished purchase of 150 units straight into the data: 150 in the convoy at an
    // average of 9, and 850 of the 1000 left in the market. The texts are expected to follow once
    // the signal has been dispatched.
    convoy->cargo()->setGoods(kGood, 150, 9.0f);
    market->setGoods(kGood, 850, 0.0f);
    player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::Cargo, 0, 0, 0));
    dispatch();
    const std::string third = std::string(kDialog) + ".trade.waren_liste.list_item_2.button_set.";
    EXPECT_EQ(text(third + "menge_rechts"), "150");
    EXPECT_EQ(text(third + "menge_links"), "850");
    EXPECT_EQ(text(third + "durchschnitt_rechts"), "9") << "the convoy's average purchase price";
    EXPECT_EQ(number(third + "menge_rechts.textfeld.textColor"), 0.0);
    EXPECT_EQ(text(std::string(kDialog) + ".trade.info_right.laderaum"), "150/5000");
    EXPECT_EQ(screen->tradeList()->itemAt(kGood), before) << "updated in place, not rebuilt";
}

// Button 0 is the left one and 2 the right one. The left release comes first, because after the
// right one there is no open market left to test it on.
TEST_F(MarketScreen, ARightReleaseClosesTheMarketALeftOneDoesNot)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->onMouseUp(0, 100.0, 100.0);
    EXPECT_TRUE(trade().isOpen());
    screen->onMouseUp(2, 100.0, 100.0);
    EXPECT_FALSE(trade().isOpen());
}

TEST_F(MarketScreen, EitherCloseKeyLeavesTheMarketThroughTheExitButton)
{
    // Both keys run in one test, so the market is opened a second time on the same fixture.
    for (const std::int32_t key : {GuiTrade::kCloseKey, GuiTrade::kExitKey}) {
        GuiTrade* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->onKeyPress(key);
        const movie::Value code(4.0); // the button's release frame reports the action
        // The test plays no frames, so it makes the button's report itself. The report is queued,
        // and dispatch() brings it to the screen.
        m_movie->Callback((std::string(kDialog) + ".bg.button_exit").c_str(), &code, 1);
        dispatch();
        EXPECT_FALSE(trade().isOpen()) << std::hex << key;
        // Works off the closing of the window, so that the next round opens from a clean state.
        state().processWindowRequests();
    }
}

TEST_F(MarketScreen, TheTabKeyCyclesOfficesBackwardsWithShiftAndNotWhileTheOverlayIsOpen)
{
    // Two offices of the player in two other towns.
    std::vector<Core::RefPtr<Database::Town>> towns;
    // The offices lie in towns other than the observed one, so the test also shows that the key
    // reaches offices away from the open market. The vector keeps those towns alive to the end of
    // the test.
    for (int i = 0; i < 2; ++i) {
        towns.push_back(Core::makeRef<Database::Town>());
        auto office = Core::makeRef<Database::Office>();
        office->initialize(player_.get(), towns.back().get(), Core::makeRef<Database::LimitedContainer>().get(),
                           nullptr);
        // An office in this list is unlinked by the fixture's destructor, so the test needs no
        // clean-up of its own.
        player_->offices.push_back(office.get());
    }
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    // The key presses the button; its release frame reports the action back.
    const std::string tabButton = std::string(kDialog) + ".button_tab";
    const auto press = [&] {
        screen->onKeyPress(GuiTrade::kTabKey);
        const movie::Value code(4.0);
        m_movie->Callback(tabButton.c_str(), &code, 1);
        dispatch();
    };
    // Shift does nothing by itself. Pressing and releasing it sets and clears shiftHeld in the
    // proxies, which gives the next Tab its direction.
    const auto shift = [&](bool down) {
        if (down) {
            screen->onKeyPress(GuiTrade::kShiftKey);
        } else {
            screen->onKeyRelease(GuiTrade::kShiftKey);
        }
        dispatch();
    };
    hover(*screen, kGood);
    press();
    EXPECT_EQ(trade().office(), nullptr) << "the overlay is open";
    leave(*screen, kGood);

    press();
    EXPECT_EQ(trade().office(), player_->offices[0].get()) << "the next office";
    // Traced through: no office at first, then office 0, then office 1, and with Shift held back
    // to office 0.
    press();
    EXPECT_EQ(trade().office(), player_->offices[1].get());
    shift(true);
    EXPECT_TRUE(client.proxies.shiftHeld);
    press();
    EXPECT_EQ(trade().office(), player_->offices[0].get()) << "with Shift: back to the previous office";
    shift(false);
    EXPECT_FALSE(client.proxies.shiftHeld);
}

TEST_F(MarketScreen, AnOfficeOnTheLeftShowsAveragePricesAndNoMarketPrices)
{
    auto office = Core::makeRef<Database::Office>();
    auto storage = Core::makeRef<Database::LimitedContainer>();
    storage->setCapacity(2000);
    // 30 units bought at an average of 12: the source of "30/2000" in the load and "12" in the
    // price column below.
    storage->setGoods(kGood, 30, 12.0f);
    office->initialize(player_.get(), town.get(), storage.get(), nullptr);
    player_->offices.push_back(office.get());
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    const std::string info = std::string(kDialog) + ".trade.";
    const std::string third = info + "waren_liste.list_item_2.button_set.";
    EXPECT_TRUE(visible(third + "mctext")) << "the town market's price";
    EXPECT_FALSE(visible(info + "info_left.fass"));
    // Switch until the office trades with the convoy (pair 2).
    for (int i = 0; i < 5 && trade().pair() != UiProxyTrade::kConvoyOffice; ++i) {
        // The loop stops after five switches, so if the wanted pair never comes up the assertion
        // below fails and the test does not hang. The proxy is called directly and not through the
        // button, so the test has the screen refill its list itself.
        trade().switchParties();
        screen->fillTradeList();
    }
    ASSERT_EQ(trade().pair(), UiProxyTrade::kConvoyOffice);
    // Neither party is the town now, so there is no market price to show. Each side has the
    // average it paid instead, and the market price and its coin are hidden in the rows and in the
    // overlay.
    EXPECT_TRUE(screen->averageMode());
    EXPECT_TRUE(visible(info + "info_left.fass"));
    EXPECT_EQ(text(info + "info_left.name"), "Office");
    EXPECT_EQ(text(info + "info_right.name"), "Convoy");
    EXPECT_EQ(text(info + "info_left.laderaum"), "30/2000");
    EXPECT_FALSE(visible(third + "mctext"));
    EXPECT_FALSE(visible(third + "icon_coin"));
    EXPECT_TRUE(visible(third + "durchschnitt_links"));
    EXPECT_FALSE(visible(third + "mengenanzeige_links"));
    EXPECT_EQ(text(third + "durchschnitt_links"), "12");
    hover(*screen, kGood);
    EXPECT_FALSE(visible(std::string(kOverlay) + ".button_set.mctext"));
    EXPECT_FALSE(visible(std::string(kOverlay) + ".button_set.icon_coin"));
    leave(*screen, kGood);
}

TEST_F(MarketScreen, TheTownInformationCentresThreeProducedGoodsAndShowsElevenOfTwelveEvents)
{
    // The tables are indexed by the town's index. The fixture's town is 1, so two entries are
    // needed and entry 0 stays unused.
    rules->towns.resize(2);
    rules->towns[1].townType = 9; // no type of ours
    Database::RowTable rows;
    rows.rows.resize(2);
    // Five slots for the goods a town makes: 7, 2 and 5 are goods, and the two 20s count as none,
    // so three icons are to be shown.
    rows.rows[1].keys = {7, 2, 5, 20, 20}; // town 1 makes three goods
    world->markerIndex().grow(rows, rows.rows.size());
    // Sets bits 0 to 10 and bit 15, twelve in all, while the movie has eleven icons, event_00 to
    // event_10.
    world->markerIndex().setMarker(1, 0x87FF); // every event kind 0..11
    town->setRankValue(3);
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    const std::string info = std::string(kDialog) + ".towninfo.";
    const std::string wealth = info + "elemente_status.text_wealth";
    screen->showTab(2);
    ASSERT_EQ(screen->currentTab(), 2);
    EXPECT_TRUE(visible(std::string(kDialog) + ".towninfo"));
    EXPECT_FALSE(visible(std::string(kDialog) + ".trade"));
    EXPECT_EQ(text(info + "title_towninfo"), "Unknown Visby") << "a type outside 0..3";
    // The text for wealth class 3, kept to compare with after the class has changed to an unknown
    // one.
    const std::string wealthText = text(wealth);

    // Three of five icons: centred in the area, the last two hidden.
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(visible(info + "goods.mat" + std::to_string(k)), k < 3) << k;
    }
    const double spacing = 60.0;
    const double gap = spacing - 48.0;
    // Three icons take 3 x 60 - 12 = 168 pixels, since no gap follows the last one. Centred in an
    // area 460 wide that starts at 520, they begin at 520 + (460 - 168) / 2 = 666.
    EXPECT_EQ(number(info + "goods._x"), 520.0 + (460.0 - (3 * spacing - gap)) * 0.5);
    // Twelve events: the eleven icons all show.
    for (int i = 0; i < 11; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "event_%02d", i);
        EXPECT_TRUE(visible(info + "event_icons." + name)) << name;
    }
    EXPECT_EQ(number(info + "event_icons._x"), 520.0) << "eleven or more: the area's own x";

    // A new day on another tab changes nothing; wealth class 7 keeps the last wealth text.
    screen->showTab(0);
    // The class changes while the trade tab is in front, so the signal and the later return to the
    // tab are checked one after the other.
    town->setRankValue(7);
    player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::NewDay, 0, 0, 0));
    dispatch();
    EXPECT_EQ(text(wealth), wealthText);
    screen->showTab(2);
    EXPECT_EQ(text(wealth), wealthText) << "an unknown wealth leaves the text as it was";
}

TEST_F(MarketScreen, TheTownInformationWritesEachFigureIntoItsOwnField)
{
    market->setCountValue(1000);
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->showTab(2);
    ASSERT_EQ(screen->currentTab(), 2);
    // The buildings read bare numbers, the utilisation a percentage, the people no percentage:
    // each in the field beside its icon.
    const std::string info = std::string(kDialog) + ".towninfo.";
    const auto endsWith = [](const std::string& text, const std::string& end) {
        // The length is compared first: for a text shorter than the ending, the subtraction would
        // wrap round and compare() would throw.
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    for (const char* field : {"text_citizens", "text_poor", "text_wealthy", "text_rich"}) {
        EXPECT_FALSE(endsWith(text(info + field), "%")) << field << ": " << text(info + field);
    }
    for (const char* field : {"text_factory", "text_housing"}) {
        // An empty text would pass the digit check below, as it holds no character outside the
        // digits, so it is ruled out first.
        EXPECT_FALSE(text(info + field).empty()) << field;
        EXPECT_EQ(text(info + field).find_first_not_of("0123456789"), std::string::npos) << field;
    }
    EXPECT_TRUE(endsWith(text(info + "text_house_utilization"), "%")) << text(info + "text_house_utilization");
}

TEST_F(MarketScreen, TheGoodsListMarksAShortStockAndAnIdleWorkshop)
{
    // 1000 citizens; goods 2 and 7 are the town's (its row), made by a merchant's workshops.
    market->setCountValue(1000);
    rules->tradeSystem.barrelSize = 10;
    rules->tradeSystem.consumption[kGood] = 20; // 20 x 1000 / 10 / 10 = 200 barrels, below the stock
    // By the same formula as above: 1 x 1000 / 10 / 10 = 10 barrels. The market has none of good
    // 5, so its row has to warn.
    rules->tradeSystem.consumption[5] = 1;      // 10 barrels, and none in stock
    rules->tradeSystem.productionPerWorker[kGood] = 10;
    rules->tradeSystem.productionPerWorker[7] = 10;
    Database::RowTable rows;
    rows.rows.resize(2);
    rows.rows[1].keys = {kGood, 7, 20, 20, 20};
    world->markerIndex().grow(rows, rows.rows.size());
    auto merchant = Core::makeRef<Database::Trader>();
    // The workshops belong to a computer merchant and not to the player, so the production column
    // counts the town's makers and not just the player's own.
    merchant->kind = Database::Trader::kComputerMerchant;
    auto workshop = Core::makeRef<Database::Office>();
    workshop->initialize(merchant.get(), town.get(), nullptr, nullptr);
    town->addOffice(workshop.get());
    // The town and the office hold each other: undone when the test ends.
    struct Unlink {
        Database::Town& town;
        Database::Office& office;
        // A destructor also runs when an ASSERT leaves the test early. The fixture unlinks only
        // the player's offices, and this one is the merchant's, so without this step the town and
        // the workshop would keep each other alive.
        ~Unlink()
        {
            town.offices.clear();
            office.initialize(nullptr, nullptr, nullptr, nullptr);
        }
    } unlink{*town, *workshop};
    // Good 2 at 9 of 10 workers (below 95 %), good 7 at all 20.
    workshop->settings.slotGood[0] = kGood;
    // 9 of 10 workers are 90 %, below the 95 % at which a workshop counts as busy. Good 7 has 20
    // of 20.
    workshop->settings.worker[0] = 9;
    workshop->settings.workerMax[0] = 10;
    workshop->settings.slotGood[1] = 7;
    workshop->settings.worker[1] = 20;
    workshop->settings.workerMax[1] = 20;
    market->setGoods(7, 40, 0.0f);

    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->showTab(1);
    ASSERT_EQ(screen->currentTab(), 1);
    EXPECT_TRUE(visible(std::string(kDialog) + ".waren"));
    EXPECT_EQ(text(std::string(kDialog) + ".waren.text_info"), "Goods of Visby");
    ASSERT_EQ(screen->goodsList()->itemCount(), trade().tradeableGoodsCount());

    struct Case {
        std::int32_t good;
        const char* stock;
        const char* consumption;
        double consumptionFrame;
        const char* production;
        bool productionShown;
        double productionFrame;
    };
    // Consumption frame 1 means the stock covers the need, 4 that it falls short. Production frame
    // 1 means full work, 3 too few workers. The production figure equals workers times output per
    // worker: 9 x 10 = 90 and 20 x 10 = 200. A good not made here shows a single space, not an
    // empty text.
    const Case cases[] = {
        {kGood, "1000", "200", 1, "90", true, 3}, // 900 of a possible 1000: below 95 %
        {5, "0", "10", 4, " ", false, 0},         // short of the consumption; not made here
        {7, "40", "0", 1, "200", true, 1},        // every workplace taken
        {3, "0", "0", 1, " ", false, 0},          // neither consumed nor made
    };
    for (const Case& c : cases) {
        // The first eleven goods stand in the eleven rows.
        const std::string row =
            std::string(kDialog) + ".waren.goodlist.list_item_" + std::to_string(c.good) + ".button_set.";
        EXPECT_EQ(text(row + "mctext"), c.stock) << c.good;
        EXPECT_EQ(text(row + "text_consumption"), c.consumption) << c.good;
        EXPECT_EQ(number(row + "frame_text_1._currentframe"), c.consumptionFrame) << c.good;
        EXPECT_EQ(text(row + "text_production"), c.production) << c.good;
        EXPECT_EQ(visible(row + "frame_text_2"), c.productionShown) << c.good;
        // The frame is read only where the mark is shown; the 0 in the other cases is a filler and
        // not an expected value.
        if (c.productionShown) {
            EXPECT_EQ(number(row + "frame_text_2._currentframe"), c.productionFrame) << c.good;
        }
        EXPECT_EQ(visible(row + "ware.button_set.prod"), c.productionShown) << c.good;
        EXPECT_EQ(m_movie->instance()->labelOf(row + "ware.button_set.icon"), NGFxGUI::goodFrameLabel(c.good));
    }
}

TEST_F(MarketScreen, TheGoodsListIsUpdatedInPlaceOnTheMarketSignal)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    screen->showTab(1);
    // The address is the thing tested: it must stay the same through a market signal and through
    // leaving and showing the tab again.
    const NGFxGUI::GuiListItem* before = screen->goodsList()->findItemById(kGood);
    ASSERT_NE(before, nullptr);
    market->setGoods(kGood, 640, 0.0f);
    player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::Market, 0, 0, 0));
    dispatch();
    EXPECT_EQ(screen->goodsList()->findItemById(kGood), before) << "the same record, updated";
    EXPECT_EQ(text(std::string(kDialog) + ".waren.goodlist.list_item_2.button_set.mctext"), "640");
    // Showing the tab again keeps the records too: the list holds one per good.
    screen->showTab(2);
    screen->showTab(1);
    EXPECT_EQ(screen->goodsList()->findItemById(kGood), before);
}

TEST_F(MarketScreen, TheTownInformationShowsTheBeggarsAndTheirChange)
{
    // Room for entry 1, as the town's index is 1.
    rules->towns.resize(2);
    market->setSailors(120);
    struct Case {
        std::int16_t change;
        const char* text;
        double colour;
        std::int32_t tooltip;
    };
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    const std::string info = std::string(kDialog) + ".towninfo.";
    for (const Case c : {Case{-5, "-5", double(0xD50023), 130}, Case{3, "3", 0.0, 129}, Case{0, "0", 0.0, 129}}) {
        // The change is signed but stored in an unsigned 16-bit field: -5 goes in as 65531 and has
        // to be read back as -5, not shown as the large number.
        market->setSmallValue(static_cast<std::uint16_t>(c.change));
        // From the second round on this tab is already the current one, so showing it again has to
        // refill the fields for the new change to appear.
        screen->showTab(2);
        EXPECT_EQ(text(info + "text_beggars"), "120");
        EXPECT_EQ(text(info + "text_beggars_change"), c.text);
        EXPECT_EQ(number(info + "text_beggars_change.textfeld.textColor"), c.colour) << c.change;
        EXPECT_FALSE(visible(info + "icon_beggars_change.icon_normal"));
        // No change counts as an increase: 0 shows the same arrow, colour and tooltip as 3, and
        // the normal icon stays hidden in all three cases.
        EXPECT_EQ(visible(info + "icon_beggars_change.icon_increase"), c.change >= 0) << c.change;
        EXPECT_EQ(visible(info + "icon_beggars_change.icon_decrease"), c.change < 0) << c.change;
        auto* icon = NGFxGUI::guiCast<NGFxGUI::GuiFocusElement>(
            m_movie->findElement(NGFxGUI::crc32((info + "icon_beggars_change").c_str())));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->getTooltipId(), c.tooltip) << c.change;
    }
    // No office building in the town: the player's buildings give way to the text saying so.
    EXPECT_FALSE(visible(info + "elemente"));
    EXPECT_TRUE(visible(info + "text_player_office"));
    EXPECT_EQ(text(info + "text_player_office"), "No office building");
}

TEST_F(MarketScreen, AMarketWithoutAChosenPairIsDrawnAsTheOfficeAgainstTheTown)
{
    GuiTrade* screen = open();
    ASSERT_NE(screen, nullptr);
    // With no pair chosen, the drawing falls back to the office on the right and the town on the
    // left. The town is a party, so market prices are shown and the average mode stays off.
    trade().setMarketState(true, UiProxyTrade::kNoPair);
    screen->fillTradeList();
    const std::string info = std::string(kDialog) + ".trade.";
    EXPECT_FALSE(screen->averageMode());
    EXPECT_EQ(text(info + "info_right.name"), "Office");
    EXPECT_EQ(text(info + "info_left.name"), "Visby");
    EXPECT_TRUE(visible(info + "waren_liste.list_item_2.button_set.mctext")) << "both prices shown";
    EXPECT_FALSE(visible(info + "info_left.fass"));
}

// The bundled movie: every path the screen binds exists, and without one of them the screen
// is not usable.
std::string bundledMovie() { return ScreenTest::bundledMovie("GuiTrade.swf"); }

// Builds the screen over a movie passed as text and tells whether it could bind its clips. Taking
// the text and not a file name lets the test below pass altered copies of the movie.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiTrade>(text, "_level0.trade", owner);
}

TEST(TradeMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    // The unaltered movie has to succeed first; otherwise the failures expected below would say
    // nothing about the clips.
    EXPECT_TRUE(initOver(movie, &proxies));
    // Each name is spoilt in turn and the screen must then refuse to start. The list is a sample
    // from the dialog, the trade tab, the town information and the goods list.
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_exit\"", "name=\"trade_overlay\"", "name=\"laderaum\"", "name=\"event_10\"",
            "name=\"text_bg_utilization\"", "name=\"goodlist\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

TEST(TradeMovie, TheTopButtonsLieOnTheStageAndOnScreenApart)
{
    // The first list holds the buttons, which must not cover one another; the second holds further
    // clips to be found on the stage. Paths are relative to "dialog.". The rows and event icons
    // count from 0, so event_10 and list_item_10 are the last of eleven.
    ScreenTest::expectMovieLayout(
        {"GuiTrade.swf", "_level0.trade", &ScreenTest::screenOf<GuiTrade>,
         {{"dialog.",
           {"bg.button_exit", "bg.button_info", "bg.buttons_oben.button_0", "bg.buttons_oben.button_1",
            "bg.buttons_oben.button_2", "trade.button_switch"},
           {"bg.headline", "trade.info_left.name", "trade.info_right.laderaum", "trade.waren_liste.list_item_9",
            "towninfo.event_icons.event_10", "waren.goodlist.list_item_10"}}}});
}

TEST(TradeControls, EveryControlTheMarketMapsIsBoundByTheControlsFile)
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ini/controldefaults.xml");
    // The extra parentheses round the first iterator keep the line from being read as a function
    // declaration. A file that cannot be opened gives an empty text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Client::ControlConfig controls;
    ASSERT_TRUE(controls.applyXml(text.c_str()));
    // The Shift key is mapped by its key code, not through a control.
    for (const std::int32_t id : {GuiTrade::kCloseKey, GuiTrade::kExitKey, GuiTrade::kTabKey}) {
        const auto& list = controls.controls();
        const auto found = std::find_if(list.begin(), list.end(), [id](const Client::ControlBinding& control) {
            return control.id == static_cast<std::uint32_t>(id);
        });
        // Asserted and not merely expected, because the next line reads through the iterator,
        // which must not be the end of the list.
        ASSERT_NE(found, list.end()) << std::hex << id;
        EXPECT_NE(found->key1, Client::ControlBinding::kNoKey) << std::hex << id;
    }
}

// The other tests take their texts from MarketTexts, so an id missing from the real tables would
// go unnoticed there. An id the market newly uses belongs in this list as well.
TEST(TradeTexts, TheMarketsTextIdsStandInBothLocaleTables)
{
    const char* ids[] = {"ID_GUI_MARKETPLACE", "ID_GUI_TRADE", "ID_GUI_GOOD_LIST", "ID_GUI_TOWN_INFO",
                         "ID_GUI_KONVOI", "ID_GUI_KONTOR_SHORT", "ID_GUI_TRECK", "ID_GUI_TOTAL",
                         "ID_GUI_NUM_PLAYER_GOLD", "ID_GUI_KILO", "ID_GUI_MILLION", "ID_GUI_1_SLASH_2",
                         "ID_GUI_STATE", "ID_GUI_MARKETHALL_TOWNINFO_SIZE",
                         "ID_GUI_MARKETHALL_TOWNINFO_PRODUCTION", "ID_GUI_MARKETHALL_TOWNINFO_BUILDINGS",
                         "ID_GUI_MARKETHALL_TOWNINFO_TITLE", "ID_GUI_TOWN_TYPE_00", "ID_GUI_TOWN_TYPE_03",
                         "ID_GUI_MARKETHALL_TOWNINFO_WEALTH_TMPL", "ID_GUI_NUM_CITIZEN",
                         "ID_GUI_MARKETHALL_CONSUMPTION_INFO", "ID_GUI_NUM_SIMPLE",
                         "ID_GUI_MARKETHALL_TOWNINFO_OFFICE", "ID_GUI_MARKETHALL_TOWNINFO_NOOFFICE"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
