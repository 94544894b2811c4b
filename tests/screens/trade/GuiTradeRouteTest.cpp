// The trade-route editor over its bundled movie, opened through the trade-route proxy of a client
// whose state manager, send queue and GUI player are real and whose simulation holds three
// listed towns and the player's convoy: the map with its flags and legs, the stop list and the
// goods lists, the settings panel's buttons, the redraws the route signals bring, and the
// movie's bindings, layout and texts.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionAutoTrade.h"
#include "client/GuiSignal.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "core/Messaging/MessageCentral.h"
#include "database/GameNumbers.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/AutoTradeStop.h"
#include "database/Trade/GoodsContainer.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/DisplayNode.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTradeRoute.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "services/gui/GuiTooltipp.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ReplacedInstance.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Client::UiProxyAutoTrade;
using NGFxGUI::GuiTradeRoute;

// Ends with a dot, so the helpers append a path such as "lists.goods" directly.
constexpr const char* kDialog = "_level0.trade_route.dialog.";
// The convoy's cargo capacity. The amount controls reach one step further, to 301, and that top
// position stands for an unlimited amount.
constexpr std::uint32_t kCapacity = 300;

// The bundled English table, as the running game shows it.
using l10ntest::BundledTexts;

// One leg the screen drew: the end points and the colour.
struct Leg {
    // The destination comes first. legs() fills the struct by position, so the order of the fields
    // must match its initialiser.
    double toX, toY, fromX, fromY;
    std::uint32_t colour;
};

class RouteEditor : public ClientTest::StateMgrFixture {
protected:
    // Builds the world from a plan, gives the rules the map size, town positions and prices, and
    // only then connects client, simulation and proxies. The route comes last and starts without
    // stops, so each test adds the ones it needs.
    RouteEditor()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        TestSupport::TestWorld plan;
        // The cells place the towns in the world only; where they stand on the editor's map comes
        // from the minimap positions written into the rules below.
        plan.town({.market = true, .cell = Database::SeaMapCell{10, 10}})
            .town({.market = true, .cell = Database::SeaMapCell{40, 12}})
            .town({.market = true, .cell = Database::SeaMapCell{70, 30}})
            .trader({.home = 0, .player = true})
            .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 1, .shipType = 2});
        for (std::size_t i = 0; i < 3; ++i) {
            // These pointers, like trader and convoy below, are taken from the plan but used after
            // build(), so they hold only as long as the world that build() returns.
            towns.push_back(&plan.townAt(i));
        }
        trader = &plan.traderAt(0);
        convoy = &plan.convoyAt(0);
        convoy->cargo()->setCapacity(kCapacity);
        world = plan.build();
        // placeOf() repeats these extents, 1000 by 400, as literals; change both together.
        rules->seaMapMovement.seaMapWidth = 1000;
        rules->seaMapMovement.seaMapHeight = 400;
        rules->towns.resize(3);
        const std::int16_t positions[3][2] = {{100, 40}, {500, 200}, {900, 380}};
        for (std::size_t i = 0; i < 3; ++i) {
            // Rows are found by the town's own index, not by its place in the plan, so the resize
            // to 3 requires the three indices to be below 3.
            rules->towns[towns[i]->index].minimapX = positions[i][0];
            rules->towns[towns[i]->index].minimapY = positions[i][1];
        }
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            // One base price of 100 for each good keeps the price checks easy to follow: a price
            // control at 150 must send the factor 1.5.
            rules->goodsPrices.standardPrices[good] = 100;
        }
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        for (Database::Town* town : towns) {
            // The map offers a button for each listed town, so these three calls decide how many
            // buttons are visible.
            client.proxies.townList().addTown(town);
        }
        observation().setLocalPlayer(trader);
        observation().setLocalPlayerSlot(0);
        goTo(Client::StateMgr::kSeaMap);
        observation().observeConvoy(convoy);
        // The fixture keeps this reference so that tests can change the stops directly, as an
        // answer from the server would.
        route = Core::makeRef<Database::AutoTradeLogic>();
        convoy->setAutoTradeLogic(route.get());
        // Drops whatever the setup queued, so that sent() counts only what a test causes.
        sendQueue.clear();
    }
    // Takes the setup apart while the members still exist. The tooltip host is set through its
    // class and not through an object, so it is cleared here and cannot carry over into the next
    // test.
    ~RouteEditor() override
    {
        NGFxGUI::GuiTooltipp::setHost(nullptr);
        player->closeAllMovies();
        player->purgeClosedMovies();
        convoy->setAutoTradeLogic(nullptr);
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        simulation.reset();
        // The simulation is a member of this class and dies before the client in the base class,
        // so the client must not keep pointing at it.
        client.simulation = nullptr;
    }

    UiProxyAutoTrade& routes() { return client.proxies.autoTrade(); }

    // Opens the editor through the proxy and finds its screen.
    GuiTradeRoute* open()
    {
        // The proxy only asks for the window; processing the requests opens the movie that the
        // search below looks for.
        routes().openEditor();
        state().processWindowRequests();
        for (const auto& movie : player->movies()) {
            // A movie without this element, or with one of another type, is passed over. m_movie
            // is set only on success, and the helpers below dereference it.
            if (auto* screen = NGFxGUI::guiCast<GuiTradeRoute>(movie->findElement(NGFxGUI::crc32("_level0.trade_route")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    void dispatch() const
    {
        // The movie's queue is emptied again after the player's, so that messages posted by the
        // player's handlers still arrive within the same call.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    void press(NGFxGUI::GuiButton* button) const
    {
        button->post(NGFxGUI::GuiMessage::kPressed);
        dispatch();
    }
    void signal(Client::GuiSignalId id) const
    {
        // Plays the part of the server's answer: the tests change the route themselves, and this
        // signal makes the screen look at it again.
        player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(id, 0, 0, 0));
        dispatch();
    }
    movie::MovieView& view() const { return *m_movie->instance(); }
    bool visible(const std::string& path) const
    {
        // A value that is not a bool counts as hidden, so a check for hidden parts depends on the
        // path being spelt right.
        const movie::Value value = view().getVariable(kDialog + path + "._visible");
        return value.isBool() && value.toBool();
    }
    std::string text(const std::string& path) const
    {
        return view().getVariable(kDialog + path + ".textfeld.text").toUtf8();
    }
    // The legs the map clip holds: drawn since its last clearing.
    std::vector<Leg> legs() const
    {
        // Without the map clip, or without a "route" drawing on it, the list is empty, the same
        // result as for a route that draws no legs.
        std::vector<Leg> drawn;
        const auto map = view().findNode(std::string(kDialog) + "map");
        if (!map) {
            return drawn;
        }
        const auto found = map->drawings.find("route");
        if (found == map->drawings.end()) {
            return drawn;
        }
        for (const movie::DrawnLine& line : found->second) {
            // A drawn line starts at x0, y0 and ends at x1, y1; the end is stored first because
            // Leg begins with its destination.
            drawn.push_back({line.x1, line.y1, line.x0, line.y0, line.colour});
        }
        return drawn;
    }
    std::size_t clearings() const
    {
        const std::string clear = std::string(kDialog) + "map.clearRoute(";
        std::size_t count = 0;
        for (const std::string& call : view().callLog()) {
            // rfind with position 0 matches only at the start of the logged call, so a path that
            // merely appears inside another call's arguments is not counted. The sum also serves
            // the tests as a counter of map redraws.
            count += call.rfind(clear, 0) == 0 ? 1 : 0;
        }
        return count;
    }
    // Where the town stands on the map clip.
    GuiTradeRoute::MapPoint placeOf(std::size_t town) const
    {
        // The expected place comes from the screen's own mapPoint(), so tests using it check which
        // town and which extents are used. The formula itself is pinned by numbers in the RouteMap
        // test.
        const Shared::TownData& row = rules->towns[towns[town]->index];
        return GuiTradeRoute::mapPoint(static_cast<std::uint32_t>(row.minimapX), static_cast<std::uint32_t>(row.minimapY),
                                       {0, 0, 1000, 400});
    }
    // Changes the route directly and queues no request, so it does not show in sent(). With the
    // editor already open, a TradeRoute signal must follow before the screen shows the stop.
    Database::AutoTradeStop* addStop(std::size_t town) { return route->addStop(towns[town]); }
    template <class R>
    std::vector<const R*> sent() const
    {
        // Gives the requests of this type now in the queue, in a new list at each call. Read them
        // before the queue is cleared.
        return ClientTest::queuedRequests<R>(sendQueue);
    }
    // The stop with its goods in the modes given, selected on the lists tab.
    GuiTradeRoute* openStop(Database::AutoTradeStop* stop)
    {
        (void)stop;
        GuiTradeRoute* screen = open();
        if (screen == nullptr) {
            return nullptr;
        }
        // Selects the first stop in each case, so the stop under test has to be added first. The
        // tab is pressed afterwards, so that the lists are filled for that stop, and the queue is
        // cleared for the test's own counting.
        routes().setSelectedStop(0);
        press(screen->tabButton(1));
        sendQueue.clear();
        return screen;
    }

    // Built before installedCentral, which takes its pointer, and destroyed after it.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    BundledTexts texts;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    // Owns what towns, trader and convoy point to.
    Database::WorldOwner world;
    std::vector<Database::Town*> towns;
    Database::Trader* trader = nullptr;
    Database::Convoy* convoy = nullptr;
    // Replaced by the legs test for each case; the convoy must then be given the new object as
    // well.
    Core::RefPtr<Database::AutoTradeLogic> route;
    // Borrowed from the player's list of movies; open() sets it.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST(RouteMap, TownsArePlacedByTheSeaMapsExtentsAndAZeroExtentPlacesThemAtTheOrigin)
{
    struct Case {
        std::uint32_t x, y;
        GuiTradeRoute::MapExtents extents;
        std::uint32_t mapX, mapY;
    };
    // The numbers fit x * 919 / width and 75 + y * 623 / (height * 1.25), both cut to whole
    // numbers, after subtracting the first two extents. For 500, 200 that gives 459.5, so 459, and
    // 75 + 249.2, so 324. A height of 1 makes the divisor 1.25, which is cut to 1. If either
    // extent is 0, both coordinates fall back to the origin 0, 75.
    const Case cases[] = {
        {0, 0, {0, 0, 1000, 400}, 0, 75},
        {500, 200, {0, 0, 1000, 400}, 459, 324},
        {1000, 400, {0, 0, 1000, 400}, 919, 573},
        {300, 150, {100, 50, 1024, 512}, 179, 172}, // yRange * 1.25 = 640
        {400, 300, {0, 0, 1000, 1}, 367, 75 + 623 * 300},
        {400, 300, {0, 0, 0, 400}, 0, 75},            // no width
        {400, 300, {0, 0, 1000, 0}, 0, 75},           // no height
    };
    for (const Case& c : cases) {
        const GuiTradeRoute::MapPoint at = GuiTradeRoute::mapPoint(c.x, c.y, c.extents);
        EXPECT_EQ(at.x, c.mapX) << c.x << ", " << c.y;
        EXPECT_EQ(at.y, c.mapY) << c.x << ", " << c.y;
    }
}

TEST(RouteAmounts, GroupStepsGrowWithTheAmountAndStayInTheAmountRange)
{
    // The capacity of 300 plus the one position for unlimited.
    constexpr std::int32_t kTop = 301;
    struct Case {
        std::int32_t amount;
        std::int32_t up;
        std::int32_t down;
    };
    // The step is about a tenth of the amount and at least 1: 4 goes to 5 or 3, 15 moves by 2, 100
    // by 10. Going up stops at the top, so 300 gives 301 and not 330. An unlimited amount counts
    // as 301 and steps down by 30 to 271, and -5 counts as 0.
    const Case cases[] = {
        {0, 1, 0},     {1, 2, 0},     {4, 5, 3},     {5, 6, 4},       {6, 7, 5},       {15, 17, 13},
        {100, 110, 90}, {300, 301, 270}, {301, 301, 271}, {UiProxyAutoTrade::kUnlimited, 301, 271}, {-5, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GuiTradeRoute::amountUp(c.amount, kTop), c.up) << c.amount;
        EXPECT_EQ(GuiTradeRoute::amountDown(c.amount, kTop), c.down) << c.amount;
    }
}

TEST_F(RouteEditor, AnEmptyRouteShowsEveryTownWithoutFlagsOrLegsAndNoStopPanels)
{
    GuiTradeRoute* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentTab(), 0);
    EXPECT_EQ(routes().side(), UiProxyAutoTrade::kUnloadSide);
    EXPECT_TRUE(visible("map"));
    EXPECT_FALSE(visible("lists"));
    for (std::int32_t i = 0; i < GuiTradeRoute::kTownButtons; ++i) {
        // Only the three listed towns have a button; the remaining ones stay hidden.
        EXPECT_EQ(screen->townButton(i)->isVisible(), i < 3) << i;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // A button's value is its town's position in the list, which here equals the button's
        // number.
        EXPECT_EQ(screen->townButtonValue(static_cast<std::int32_t>(i)), static_cast<std::int32_t>(i));
        EXPECT_EQ(view().getVariable(std::string(kDialog) + "map.towns.button_stadt_" + std::to_string(i) + "._x").toNumber(),
                  placeOf(i).x);
        EXPECT_EQ(view().getVariable(std::string(kDialog) + "map.towns.button_stadt_" + std::to_string(i) + "._y").toNumber(),
                  placeOf(i).y);
    }
    for (std::int32_t i = 0; i < GuiTradeRoute::kStopFlags; ++i) {
        EXPECT_FALSE(screen->stopFlag(i)->isVisible()) << i;
    }
    // Opening clears the map once even when there is nothing to draw.
    EXPECT_EQ(clearings(), 1u);
    EXPECT_TRUE(legs().empty());

    press(screen->tabButton(1));
    EXPECT_EQ(screen->currentTab(), 1);
    EXPECT_TRUE(visible("lists"));
    EXPECT_FALSE(visible("map"));
    EXPECT_EQ(screen->stopList()->itemCount(), 0);
    EXPECT_FALSE(visible("lists.goods"));
    EXPECT_FALSE(visible("lists.settings"));

    press(screen->deleteButton());
    // The button still works without stops, so the missing request shows that the screen checks
    // for an empty route.
    EXPECT_TRUE(sent<Client::ActionAutoTradeChange>().empty()) << "no stop to remove";
}

TEST_F(RouteEditor, TheLegsFollowTheStopsAndTheClosingLegReturnsToTheFirst)
{
    struct Case {
        std::vector<std::size_t> stops;
        std::vector<std::uint32_t> colours;
    };
    // One stop gives no leg. From two stops on there are as many legs as stops: two stops give the
    // way out and the way back, and the middle colour first appears with three.
    const Case cases[] = {
        {{0}, {}},
        {{0, 1}, {GuiTradeRoute::kFirstLegColour, GuiTradeRoute::kClosingLegColour}},
        {{0, 1, 2}, {GuiTradeRoute::kFirstLegColour, GuiTradeRoute::kLegColour, GuiTradeRoute::kClosingLegColour}},
    };
    GuiTradeRoute* screen = open();
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        // A new route for each case, so that the stops of the previous case do not add up; the
        // editor stays open and learns of the change from the signal.
        route = Core::makeRef<Database::AutoTradeLogic>();
        convoy->setAutoTradeLogic(route.get());
        for (const std::size_t town : c.stops) {
            addStop(town);
        }
        signal(Client::GuiSignalId::TradeRoute);
        const std::vector<Leg> drawn = legs();
        ASSERT_EQ(drawn.size(), c.colours.size()) << c.stops.size() << " stops";
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            const std::size_t from = c.stops[k];
            // The remainder closes the circle: with three stops, leg 2 runs from stop 2 to (2 + 1)
            // % 3 = 0.
            const std::size_t to = c.stops[(k + 1) % c.stops.size()];
            EXPECT_EQ(drawn[k].colour, c.colours[k]) << k;
            EXPECT_EQ(drawn[k].fromX, placeOf(from).x) << k;
            EXPECT_EQ(drawn[k].fromY, placeOf(from).y) << k;
            EXPECT_EQ(drawn[k].toX, placeOf(to).x) << k;
            EXPECT_EQ(drawn[k].toY, placeOf(to).y) << k;
        }
        for (std::int32_t i = 0; i < GuiTradeRoute::kStopFlags; ++i) {
            // One flag per stop, filled from flag 0 upwards, even where no leg is drawn.
            EXPECT_EQ(screen->stopFlag(i)->isVisible(), static_cast<std::size_t>(i) < c.stops.size()) << i;
        }
    }
    // Each fill clears the legs before it draws them again.
    EXPECT_EQ(clearings(), 1u + std::size(cases));
}

TEST_F(RouteEditor, ATownButtonAddsThatTownAndAStopFlagAddsItsTownAgain)
{
    // Added before opening, so that flag 0 already stands for town 1.
    addStop(1);
    GuiTradeRoute* screen = open();
    ASSERT_NE(screen, nullptr);
    press(screen->townButton(2));
    // The first press only queued a request and left the route unchanged, so flag 0 still belongs
    // to town 1. The second request therefore names a town that is already on the route.
    press(screen->stopFlag(0));
    const auto added = sent<Client::ActionAutoTradeAddTown>();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0]->payload().town.get(), towns[2]);
    EXPECT_EQ(added[1]->payload().town.get(), towns[1]);
    EXPECT_EQ(added[0]->payload().convoy.get(), convoy);
}

TEST_F(RouteEditor, RemovingOrMovingAStopLeavesNoneSelectedAndHidesThePanels)
{
    addStop(0)->setActivity(3, 1);
    addStop(1);
    addStop(2);
    GuiTradeRoute* screen = openStop(nullptr);
    ASSERT_NE(screen, nullptr);
    // Fetched once and used in all three rounds, across several redraws.
    NGFxGUI::GuiList* stops = screen->stopList();
    // Each round begins with the first stop selected and its panels visible. No round really
    // changes the route, as nothing answers the requests, so all three stops are still there for
    // the next one.
    for (const char* how : {"dropped outside", "moved", "last removed"}) {
        EXPECT_TRUE(visible("lists.goods")) << how;
        EXPECT_TRUE(stops->rowElement(0)->isChecked()) << how;
        // Copied to a string because comparing two const char pointers would compare addresses and
        // not the words.
        const std::string kind = how;
        if (kind == "dropped outside") {
            screen->onDropOutside(stops, stops->rowElement(0));
        } else if (kind == "moved") {
            screen->onDropInList(stops, stops->rowElement(0), 2);
        } else {
            press(screen->deleteButton());
        }
        EXPECT_EQ(sent<Client::ActionAutoTradeChange>().size(), 1u) << how;
        // The redraw after the request must not select row 0 again, although the stop is still on
        // the route.
        signal(Client::GuiSignalId::TradeRoute);
        EXPECT_EQ(routes().selectedStop(), GuiTradeRoute::kNoStop) << how;
        for (std::int32_t row = 0; row < 3; ++row) {
            EXPECT_FALSE(stops->rowElement(row)->isChecked()) << how << " " << row;
        }
        EXPECT_FALSE(visible("lists.goods")) << how;
        EXPECT_FALSE(visible("lists.settings")) << how;
        // The player selects the first stop again.
        routes().setSelectedStop(0);
        // Redraws with the selection restored, so that the checks at the start of the next round
        // find the panels; clearing the queue keeps its count at one.
        signal(Client::GuiSignalId::TradeRoute);
        sendQueue.clear();
    }
}

TEST_F(RouteEditor, ARightButtonReleaseOrTheExitButtonClosesAndGivesUpAnEmptyRoute)
{
    // Both ways of closing run against the same editor, so each round has to leave the window
    // closed and the queue empty.
    for (const bool exitButton : {false, true}) {
        GuiTradeRoute* screen = open();
        ASSERT_NE(screen, nullptr) << exitButton;
        ASSERT_TRUE(routes().isWindowOpen());
        if (exitButton) {
            // The first argument is the mouse button: 0 is left, 2 is right.
            screen->onMouseUp(0, 0.0, 0.0);
            EXPECT_TRUE(routes().isWindowOpen()) << "a left release alone does not close";
            static_cast<NGFxGUI::GuiFocusElement*>(
                m_movie->findElement(NGFxGUI::crc32("_level0.trade_route.dialog.bg.button_exit")))
                ->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
        } else {
            screen->onMouseUp(2, 0.0, 0.0);
        }
        EXPECT_FALSE(routes().isWindowOpen()) << exitButton;
        // The request to delete goes out only because the route is still without stops when the
        // window closes.
        EXPECT_EQ(sent<Client::ActionAutoTradeDelete>().size(), 1u) << "the route has no stops";
        // Carries out the close before the next round opens the window again.
        state().processWindowRequests();
        sendQueue.clear();
    }
}

TEST_F(RouteEditor, TheShownTabsButtonDoesNothing)
{
    GuiTradeRoute* screen = open();
    ASSERT_NE(screen, nullptr);
    // Counting the clearings reveals a redraw that would leave everything looking the same, so an
    // equal count proves the press had no effect.
    const std::size_t before = clearings();
    press(screen->tabButton(0));
    EXPECT_EQ(clearings(), before);
    EXPECT_EQ(screen->currentTab(), 0);
}

TEST_F(RouteEditor, AGroupMoveSendsOneRequestPerGoodAndRedrawsOnTheLastAnswer)
{
    Database::AutoTradeStop* stop = addStop(0);
    for (std::uint32_t good : {2u, 5u, 7u, 11u}) {
        // Activity 1 puts the good into the automatic list, which gives the four rows asserted
        // below; activity 2 puts it into the preset list.
        stop->setActivity(good, 1);
    }
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->autoList()->itemCount(), 4);

    // An empty group sends nothing and leaves the count alone.
    screen->moveGroup(GuiTradeRoute::kPreset, GuiTradeRoute::kAutomatic);
    // With nothing sent, no answer would ever come, so a raised count would hold back the next
    // real redraw.
    EXPECT_TRUE(sent<Client::ActionAutoTradeMode>().empty());
    EXPECT_EQ(screen->pendingSignals(), 0);

    screen->moveGroup(GuiTradeRoute::kAutomatic, GuiTradeRoute::kPreset);
    const auto modes = sent<Client::ActionAutoTradeMode>();
    ASSERT_EQ(modes.size(), 4u);
    for (const auto* mode : modes) {
        EXPECT_EQ(mode->payload().mode, GuiTradeRoute::kPreset);
    }
    // Four requests bring four answers. The first three are only counted off and the fourth
    // redraws, so the count is one less than the requests.
    EXPECT_EQ(screen->pendingSignals(), 3);
    // The server's answers: the goods change, and only the fourth answer redraws.
    for (std::uint32_t good : {2u, 5u, 7u, 11u}) {
        // All four goods change before the first answer is signalled, so a redraw that came too
        // early would show at once as a shorter automatic list.
        stop->setActivity(good, 2);
    }
    // Each of these answers lowers the count by one while the lists keep their old content of four
    // rows.
    for (int answer = 0; answer < 3; ++answer) {
        signal(Client::GuiSignalId::RouteStop);
        EXPECT_EQ(screen->autoList()->itemCount(), 4) << answer;
    }
    signal(Client::GuiSignalId::RouteStop);
    EXPECT_EQ(screen->autoList()->itemCount(), 0);
    EXPECT_EQ(screen->presetList()->itemCount(), 4);
    EXPECT_EQ(screen->pendingSignals(), 0);
}

TEST_F(RouteEditor, OnlyRequestsThatWentOutAreWaitedFor)
{
    Database::AutoTradeStop* stop = addStop(0);
    for (std::uint32_t good : {2u, 5u}) {
        stop->setActivity(good, 1);
    }
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    // The selected stop is gone before the group is sent: nothing goes out, nothing is waited for.
    routes().setSelectedStop(5);
    // The route has a single stop, so index 5 names none. The list on screen still shows two
    // goods, yet the count must follow the requests sent and not the rows.
    screen->moveGroup(GuiTradeRoute::kAutomatic, GuiTradeRoute::kPreset);
    EXPECT_TRUE(sent<Client::ActionAutoTradeMode>().empty());
    EXPECT_EQ(screen->pendingSignals(), 0);

    // A route signal ends any wait: the next answer redraws.
    routes().setSelectedStop(0);
    screen->moveGroup(GuiTradeRoute::kAutomatic, GuiTradeRoute::kPreset);
    // Two goods, two requests: the first answer is counted off and the second would redraw.
    EXPECT_EQ(screen->pendingSignals(), 1);
    signal(Client::GuiSignalId::TradeRoute);
    // The route signal redraws everything, which makes the remaining answers irrelevant to the
    // screen, so the count returns to 0.
    EXPECT_EQ(screen->pendingSignals(), 0);
}

// Adds the helpers for the settings panel, whose buttons act on the rows of the selected stop and
// of the side shown.
class RouteSettings : public RouteEditor {
protected:
    // A stop of the first town whose preset goods unload the amounts at the base price.
    GuiTradeRoute* openWithAmounts(const std::vector<std::int32_t>& amounts)
    {
        Database::AutoTradeStop* stop = addStop(0);
        std::uint32_t good = 0;
        for (const std::int32_t amount : amounts) {
            // Goods are numbered from 0 in the order of the amounts, so the row, the good and the
            // position in the vector agree. The factor 1.0 stands for the base price.
            stop->setSecond(amount, good++, 1.0f);
        }
        return openStop(stop);
    }
    std::vector<std::int32_t> sentAmounts() const
    {
        std::vector<std::int32_t> amounts;
        for (const auto* order : sent<Client::ActionAutoTradeOrder>()) {
            // Converted to a signed whole number so that it can be compared with the amounts given
            // and with kUnlimited.
            amounts.push_back(static_cast<std::int32_t>(order->payload().secondValue));
        }
        return amounts;
    }
};

TEST_F(RouteSettings, TheAmountButtonsStepEachRowAndMinusLeavesEmptyRowsAlone)
{
    // The amounts cover the steps of 1, 2 and 10 and the lower end: 0 can only rise, and 1 can
    // still fall to 0.
    GuiTradeRoute* screen = openWithAmounts({0, 4, 5, 15, 100, 1, 6});
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(visible("lists.settings"));
    ASSERT_EQ(screen->settingsList()->itemCount(), 7);
    screen->stepAmounts(true);
    EXPECT_EQ(sentAmounts(), (std::vector<std::int32_t>{1, 5, 6, 17, 110, 2, 7}));
    // Seven rows sent seven requests, of which the last answer redraws.
    EXPECT_EQ(screen->pendingSignals(), 6);
    sendQueue.clear();
    // Ends the wait of the first press. The stored amounts were never changed, since nothing
    // answered, so the minus press starts from the original values and not from the raised ones.
    signal(Client::GuiSignalId::TradeRoute);
    screen->stepAmounts(false);
    // Six values for seven rows: 4, 5, 15, 100, 1 and 6 go to 3, 4, 13, 90, 0 and 5.
    EXPECT_EQ(sentAmounts(), (std::vector<std::int32_t>{3, 4, 13, 90, 0, 5})) << "the row at 0 sends nothing";
    EXPECT_EQ(screen->pendingSignals(), 5) << "one answer fewer for the row that sent nothing";
}

TEST_F(RouteSettings, MaxSendsOneRequestForTheStopAndTheStepsFromThereStayInRange)
{
    GuiTradeRoute* screen = openWithAmounts({3, 8, 9});
    ASSERT_NE(screen, nullptr);
    screen->amountsToMaximum();
    const auto switches = sent<Client::ActionAutoTradeSwitch>();
    // A single request covers the whole stop and side, where the step buttons send one for each
    // good.
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches[0]->payload().stop, 0);
    EXPECT_EQ(switches[0]->payload().side, 0) << "the unloading side";
    // The server's answer: every amount unlimited; the rows show the top of the range.
    Database::AutoTradeStop* stop = route->stop(0);
    // Plays the server's answer by writing the unlimited amount into each of the three goods.
    for (std::uint32_t good = 0; good < 3; ++good) {
        stop->setSecond(UiProxyAutoTrade::kUnlimited, good, 1.0f);
    }
    signal(Client::GuiSignalId::TradeRoute);
    sendQueue.clear();
    screen->stepAmounts(true);
    // At the top there is no higher number to send: the step stays at 301, which goes out as
    // unlimited again.
    EXPECT_EQ(sentAmounts(), (std::vector<std::int32_t>(3, UiProxyAutoTrade::kUnlimited)));
    sendQueue.clear();
    screen->stepAmounts(false);
    // Unlimited counts as 301 here, and a step of 30 down gives 271.
    EXPECT_EQ(sentAmounts(), (std::vector<std::int32_t>(3, 271)));
}

TEST_F(RouteSettings, ThePriceButtonsLeaveOfficeRowsAndRowsAtNoPriceAlone)
{
    Database::AutoTradeStop* stop = addStop(0);
    stop->setSecond(10, 0, 1.0f);
    stop->negateSecond(20, 1); // from the office
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->settingsList()->itemCount(), 2);
    // Both directions must skip the office row, so that each press sends one order, for good 0.
    for (const bool up : {true, false}) {
        sendQueue.clear();
        screen->stepPrices(up);
        const auto orders = sent<Client::ActionAutoTradeOrder>();
        ASSERT_EQ(orders.size(), 1u) << up;
        // Good 0 is traded at the market and has a price to change; good 1 comes from the office
        // and has none.
        EXPECT_EQ(orders[0]->payload().good, 0) << up;
    }
    sendQueue.clear();
    screen->normalPrices();
    ASSERT_EQ(sent<Client::ActionAutoTradeOrder>().size(), 1u);
    EXPECT_EQ(sent<Client::ActionAutoTradeOrder>()[0]->payload().good, 0);

    // A row whose price is 0: no base price for its good.
    rules->goodsPrices.standardPrices[0] = 0;
    // The row takes over the changed base price only with this redraw. With a base of 0 its price
    // is 0 too, and there is nothing to step from.
    signal(Client::GuiSignalId::TradeRoute);
    sendQueue.clear();
    screen->stepPrices(false);
    EXPECT_TRUE(sent<Client::ActionAutoTradeOrder>().empty());
}

TEST_F(RouteSettings, TheDirectionSwitchRedrawsOnlyTheSettings)
{
    Database::AutoTradeStop* stop = addStop(0);
    // The second values belong to unloading and the first values to loading, so each side has a
    // good of its own to show: 0 on one, 4 on the other.
    stop->setSecond(10, 0, 1.0f);
    stop->setFirst(30, 4, 1.0f);
    addStop(1);
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text("lists.settings.text_info"), "Unloading");
    EXPECT_EQ(view().labelOf(std::string(kDialog) + "lists.settings.direction.icon"), "left");
    // Counted before the press, to show afterwards that the other lists kept their rows.
    const std::int32_t stops = screen->stopList()->itemCount();
    const std::int32_t automatic = screen->autoList()->itemCount();
    const std::size_t stopCalls = view().callLog().size();
    (void)stopCalls;
    press(screen->modeButton());
    EXPECT_EQ(routes().side(), UiProxyAutoTrade::kLoadSide);
    EXPECT_EQ(text("lists.settings.text_info"), "Loading");
    EXPECT_EQ(view().labelOf(std::string(kDialog) + "lists.settings.direction.icon"), "right");
    EXPECT_EQ(screen->stopList()->itemCount(), stops);
    EXPECT_EQ(screen->autoList()->itemCount(), automatic);
    // A refill of the stop list could lose the check mark, so this also guards the selection.
    EXPECT_TRUE(screen->stopList()->rowElement(0)->isChecked()) << "the stop stays selected";
}

TEST_F(RouteSettings, TheStockButtonsSendOnlyWhereThePlayerHasAnOffice)
{
    // Two stops with the same goods that differ only in their town, so a different result can only
    // come from the office.
    Database::AutoTradeStop* market = addStop(0);
    Database::AutoTradeStop* office = addStop(1);
    for (Database::AutoTradeStop* stop : {market, office}) {
        stop->setSecond(10, 3, 1.0f);
        stop->setSecond(20, 6, 1.0f);
    }
    // Only the second town gets an office, and it does so before the editor opens.
    TestSupport::TestWorld::addOffice(*trader, *towns[1]);
    GuiTradeRoute* screen = openStop(market);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->settingsList()->itemCount(), 2);
    press(screen->stockButton());
    // Kept and pressed again after the stop has changed, so the test relies on the list using the
    // same element for its first row.
    auto* row = static_cast<NGFxGUI::TradeRouteSettingListElement*>(screen->settingsList()->rowElement(0));
    press(row->stockButton());
    EXPECT_TRUE(sent<Client::ActionAutoTradeOrder>().empty()) << "no office in the stop's town";

    routes().setSelectedStop(1);
    // Setting the stop on the proxy does not redraw by itself; the signal brings the rows and the
    // stock button up to date.
    signal(Client::GuiSignalId::TradeRoute);
    ASSERT_TRUE(screen->stockButton()->stockFlag());
    press(screen->stockButton());
    const auto orders = sent<Client::ActionAutoTradeOrder>();
    // One order for each of the two rows, and so one answer to wait for before the redraw.
    ASSERT_EQ(orders.size(), 2u);
    for (const auto* order : orders) {
        EXPECT_EQ(order->payload().kind, UiProxyAutoTrade::kPresetOfficeUnload);
        EXPECT_EQ(order->payload().stop, 1);
    }
    EXPECT_EQ(screen->pendingSignals(), 1);
    // The flag turns over with the press itself, before any answer has been signalled.
    EXPECT_FALSE(screen->stockButton()->stockFlag()) << "the next press goes back to the market";
    EXPECT_EQ(screen->stockButton()->getTooltipId(), 83);
    EXPECT_FALSE(visible("lists.settings.button_stock.button_set.icon_kontor"));

    sendQueue.clear();
    press(row->stockButton());
    ASSERT_EQ(sent<Client::ActionAutoTradeOrder>().size(), 1u);
    // The row's own button sends an order for its single good, where the button above the list
    // covered both.
    EXPECT_EQ(sent<Client::ActionAutoTradeOrder>()[0]->payload().kind, UiProxyAutoTrade::kPresetOfficeUnload);
}

TEST_F(RouteSettings, ARowsControlsSendTheirGoodsOrderAndThePriceLeavesOfficeRowsAlone)
{
    Database::AutoTradeStop* stop = addStop(0);
    stop->setSecond(10, 3, 1.0f);
    // The negated value marks an office row: it keeps its amount of 20 but shows no price control.
    stop->negateSecond(20, 6); // to the office
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    auto* market = static_cast<NGFxGUI::TradeRouteSettingListElement*>(screen->settingsList()->rowElement(0));
    auto* office = static_cast<NGFxGUI::TradeRouteSettingListElement*>(screen->settingsList()->rowElement(1));
    EXPECT_EQ(market->amountControl()->value(), 10);
    // One above the capacity, 301, the position for unlimited.
    EXPECT_EQ(market->amountControl()->maximum(), static_cast<std::int32_t>(kCapacity) + 1);
    // The prices run from 90 to 200 at the base price of 100.
    EXPECT_EQ(market->priceControl()->minimum(), 90);
    EXPECT_EQ(market->priceControl()->maximum(), 200);
    EXPECT_FALSE(office->priceControl()->isVisible());

    market->amountControl()->setValueNotify(25);
    dispatch();
    ASSERT_EQ(sent<Client::ActionAutoTradeOrder>().size(), 1u);
    EXPECT_EQ(sent<Client::ActionAutoTradeOrder>()[0]->payload().good, 3);
    // The amount travels in secondValue, the price in value, as the checks below show.
    EXPECT_EQ(static_cast<std::int32_t>(sent<Client::ActionAutoTradeOrder>()[0]->payload().secondValue), 25);
    sendQueue.clear();
    office->priceControl()->setValueNotify(150);
    dispatch();
    // The control is hidden, but it can still be given a value, so the row itself has to hold the
    // order back.
    EXPECT_TRUE(sent<Client::ActionAutoTradeOrder>().empty());
    market->priceControl()->setValueNotify(150);
    dispatch();
    ASSERT_EQ(sent<Client::ActionAutoTradeOrder>().size(), 1u);
    // The order carries a factor and not the price itself: 150 at a base of 100 is 1.5.
    EXPECT_FLOAT_EQ(sent<Client::ActionAutoTradeOrder>()[0]->payload().value, 1.5f);
}

TEST_F(RouteEditor, ADroppedGoodTakesTheModeOfTheListItLandsOn)
{
    // Gives each of the three lists a known first row: good 2 is automatic, good 5 preset, and
    // good 0, left untouched, is the first one not traded.
    Database::AutoTradeStop* stop = addStop(0);
    stop->setActivity(2, 1);
    stop->setSecond(10, 5, 1.0f);
    addStop(1);
    GuiTradeRoute* screen = openStop(stop);
    ASSERT_NE(screen, nullptr);
    NGFxGUI::GuiList* noTrade = screen->noTradeList();
    NGFxGUI::GuiList* automatic = screen->autoList();
    NGFxGUI::GuiList* preset = screen->presetList();
    ASSERT_EQ(automatic->itemAt(0)->id, 2);
    ASSERT_EQ(preset->itemAt(0)->id, 5);
    ASSERT_EQ(noTrade->itemAt(0)->id, 0);
    struct Case {
        const char* what;
        NGFxGUI::GuiList* from;
        NGFxGUI::GuiList* onto; // none: dropped outside
        std::int32_t good;      // -1: nothing sent
        std::int32_t mode;
    };
    // Mode 0 is not traded, 1 automatic and 2 preset. A good dropped outside falls back to 0,
    // except one that is already there, which sends nothing. A stop dragged onto a goods list must
    // not be taken for a good.
    const Case cases[] = {
        {"not traded onto preset", noTrade, preset, 0, 2},
        {"automatic onto not traded", automatic, noTrade, 2, 0},
        {"preset onto automatic", preset, automatic, 5, 1},
        {"automatic outside", automatic, nullptr, 2, 0},
        {"preset outside", preset, nullptr, 5, 0},
        {"not traded outside", noTrade, nullptr, -1, 0},
        {"a stop onto a goods list", screen->stopList(), preset, -1, 0},
    };
    for (const Case& c : cases) {
        sendQueue.clear();
        // The first row is the same in each case: the requests are queued but never answered, so
        // no list changes in between.
        NGFxGUI::GuiListElement* row = c.from->rowElement(0);
        if (c.onto != nullptr) {
            screen->onDropOnOtherList(c.from, row, c.onto, 0);
        } else {
            screen->onDropOutside(c.from, row);
        }
        const auto modes = sent<Client::ActionAutoTradeMode>();
        if (c.good < 0) {
            EXPECT_TRUE(modes.empty()) << c.what;
            // Also rules out that a drop with no effect is sent as a change to the stops.
            EXPECT_TRUE(sent<Client::ActionAutoTradeChange>().empty()) << c.what;
            continue;
        }
        ASSERT_EQ(modes.size(), 1u) << c.what;
        EXPECT_EQ(modes[0]->payload().good, c.good) << c.what;
        EXPECT_EQ(modes[0]->payload().mode, c.mode) << c.what;
    }
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiTradeRoute.swf"); }

// The names repeat those in the tests of the load and save window; the unnamed namespace keeps
// them local, so both can be linked into one program.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiTradeRoute>(text, "_level0.trade_route", owner);
}

TEST(RouteEditorMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    // For each name given, the callback reports whether the screen still binds over the altered
    // movie. Town buttons and flags are represented by one each.
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_exit\"", "name=\"button_delete\"", "name=\"list_towns\"", "name=\"list_vorgaben\"",
            "name=\"vorgaben_liste\"", "name=\"button_menge_max\"", "name=\"button_stadt_39\"", "name=\"flag_17\"",
            "name=\"switch1\"", "name=\"ware_4\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

TEST(RouteEditorMovie, ThePanelsLieInsideTheWindowOnScreenAndTheirButtonsApart)
{
    // Each group names a path prefix and the parts below it, so a clip that is renamed or moved in
    // the movie has to follow here.
    ScreenTest::expectMovieLayout(
        {"GuiTradeRoute.swf", "_level0.trade_route", &ScreenTest::screenOf<GuiTradeRoute>,
         {
             {"dialog.", {}, {"map", "lists"}, "dialog"},
             {"dialog.bg.", {"button_exit", "button_0", "button_1", "button_info"}, {"headline"}},
             {"dialog.map.", {"button_info", "button_delete"}, {"title", "goods.mctext"}},
             {"dialog.lists.towns.", {"button_info", "list_towns"}, {"text_info"}},
             {"dialog.lists.goods.",
              {"button_info", "switch1", "switch2", "button_copy", "icon_hammer", "icon_cancel"},
              {"text_info", "list_vorgaben", "list_auto", "list_notrade", "text_notrade"}},
             {"dialog.lists.goods.elemente_auto.", {"button_up", "button_down"}, {"mctext"}},
             {"dialog.lists.goods.elemente_vorgaben.", {"button_up", "button_down"}, {"mctext"}},
             {"dialog.lists.settings.",
              {"button_info", "button_menge_plus", "button_menge_minus", "button_menge_max", "button_preis_plus",
               "button_preis_minus", "button_preis_norm", "button_mode"},
              {"text_info", "text_min", "direction", "icon_barrels", "icon_gold", "vorgaben_liste"}},
         }});
    const std::string text = bundledMovie();
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    // Must stop the test here, since the view is built on the movie; the reader's own message says
    // why it could not be read.
    ASSERT_TRUE(result.movie) << result.error;
    const movie::MovieView view(result.movie);
    const auto box = [&view](const char* part) {
        return ScreenTest::stageBox(view, std::string("_level0.trade_route.dialog.") + part);
    };
    // The map's room for the towns: the placing formula reaches 919 across and 698 down.
    EXPECT_GE(box("map").w, double(GuiTradeRoute::kMapWidth));
    // The lowest place is 75 + 623 = 698; a shorter clip would leave the southern towns without
    // room.
    EXPECT_GE(box("map").h, double(GuiTradeRoute::kMapHeight + GuiTradeRoute::kMapTop));
    // The lists' columns stand side by side from the left.
    const ScreenTest::StageBox columns[] = {box("lists.towns"), box("lists.goods"), box("lists.settings")};
    // Compares neighbours only: towns with goods, goods with settings. A column may touch the next
    // one but not reach into it.
    for (std::size_t i = 0; i + 1 < std::size(columns); ++i) {
        EXPECT_LE(columns[i].x + columns[i].w, columns[i + 1].x) << columns[i].path;
    }
}

TEST(RouteEditorTexts, TheEditorsTextIdsStandInBothLocaleTables)
{
    // Kept by hand, so a text id newly used by the editor has to be added here for the check to
    // cover it.
    const char* ids[] = {"ID_GUI_ROUTE", "ID_GUI_TRADE", "ID_GUI_ROUTE_DELETE_LAST", "ID_GUI_TRADE_ROUTE_MODE",
                         "ID_GUI_TRADE_ROUTE", "ID_GUI_DEFINE_ROUTE_TITLE", "ID_GUI_TOWN_LIST",
                         "ID_GUI_ACTIVATE_ROUTE_PREORDER_TRADE", "ID_GUI_ACTIVATE_ROUTE_AUTO_TRADE",
                         "ID_GUI_ACTIVATE_ROUTE_NO_TRADE", "ID_GUI_TRADE_ROUTE_GOODS_TEXT", "ID_GUI_TRADE_IN_TOWN",
                         "ID_GUI_ACTIVATE_ROUTE_UNLOAD", "ID_GUI_ACTIVATE_ROUTE_LOAD", "ID_GUI_ACTIVATE_ROUTE_MIN",
                         "ID_GUI_ACTIVATE_ROUTE_MAX"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
