// The expedition window over its bundled movie, opened through openExpeditionScreen for a fit
// convoy of a client whose state manager, send queue and GUI player are real: the map element's
// port buttons, coast spot and port information, the OK button that waits for a spot, the
// expedition request in map units, the return-town list, the right click, and the movie's
// bindings, layout and text ids.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/UiProxyExpedition.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Port.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/fleet/GuiExpedition.h"
#include "screens/fleet/GuiExpeditionElement.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"
#include "l10n/LoadedTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiExpedition;
using NGFxGUI::GuiExpeditionElement;

// Builds the spot value the map element reports, with x in the upper and y in the lower sixteen
// bits: (200, 100) gives 200 × 65536 + 100 = 13107300. Coordinates of the map are not negative, so
// no spot equals -1, the value for nothing chosen.
std::int32_t pack(std::int32_t x, std::int32_t y) { return (x << 16) | y; }

// Sets up a client whose observed convoy meets the conditions for an expedition. A test adds its
// ports first, then calls open(), drives the coast and buttons through clickCoast(),
// moveOverCoast() and press(), and reads the movie's variables, sent() and the window requests.
class ExpeditionScreen : public ClientTest::StateMgrFixture {
protected:
    ExpeditionScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        observation().setLocalPlayer(owner);
        observation().setLocalPlayerSlot(0);
        // Registers both towns with the client's translation under the ids 100 and 101, before any
        // request can name one of them.
        for (const auto& town : world->towns()) {
            client.translation.add(nextId++, *town);
        }
        // Runs once the world and simulation are in place, because the convoy is built from the
        // owner and his home town. The convoy must be observed before the window is opened for it.
        convoy = &fitConvoy();
        observation().observeConvoy(convoy);
    }
    ~ExpeditionScreen() override
    {
        // Movies close before the proxies their screens work with are reset. The client's pointer
        // to the simulation is cleared last, since the client sits in the base fixture and
        // outlives that member.
        player->closeAllMovies();
        player->purgeClosedMovies();
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        sendQueue.clear();
        simulation.reset();
        client.simulation = nullptr;
    }

    // Gathers what makes the convoy fit: a ship with cargo at full hit points, a captain with
    // expedition skill, and an owner who holds the expedition privilege in his home town's guild.
    // The captain and guild stay in members of the fixture, which keeps them alive for the whole
    // test.
    Database::Convoy& fitConvoy()
    {
        Database::Convoy& made =
            TestSupport::TestWorld::addConvoy(*owner, home, {.cargo = true, .ships = 1, .shipType = 2});
        for (const auto& ship : made.ships()) {
            // The maximum is set first, so the current value that follows never exceeds it.
            ship->setMaximumHitPoints(80000);
            ship->setHitPoints(80000);
        }
        captain = Core::makeRef<Database::Captain>();
        captain->setSkill(Shared::DbAccess::kExpeditionSkill, 5.0f);
        // Captain and convoy are linked from both sides, and so are guild and town below.
        captain->assignCommand(&made);
        made.setCaptain(captain.get());
        guild = Core::makeRef<Database::Guild>();
        guild->setTown(home);
        home->attachGuild(guild.get());
        // The owner has to be a member before a privilege can be set for him.
        guild->getOrAddMember(owner);
        guild->setMemberPrivilege(owner, Database::Guild::kPrivilegeExpedition);
        // Comes last, so that the convoy's derived values take in the changed ships and the new
        // captain.
        made.recalculate();
        return made;
    }
    // A port at (x, y) of the expedition map buying the goods, discovered at step 5 or not yet.
    void port(std::uint8_t number, std::uint16_t x, std::uint16_t y, bool found,
              Database::Port::GoodPair buys = {7, 11})
    {
        auto made = Core::makeRef<Database::Port>();
        // Every port gets the same selling pair; the buying pair is the part a test can vary.
        made->initialize(world.get(), number, number, {3, 4}, buys, Database::SeaMapCell{x, y}, 100);
        made->setLevel(3.0f);
        // Step 0 stands for a port not yet found, which is what keeps the coast open for
        // exploring.
        made->setVisit(found ? 5 : 0);
        world->ports().emplace_back(made.get());
    }

    // Opens the window the way the client does and carries out the queued window request. The send
    // queue is emptied afterwards, so sent() reports just the test's own actions. Returns null if
    // no movie of the player holds the screen.
    GuiExpedition* open()
    {
        goTo(Client::StateMgr::kSeaMap);
        Client::openExpeditionScreen(&client, true);
        state().processWindowRequests();
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen =
                    NGFxGUI::guiCast<GuiExpedition>(movie->findElement(NGFxGUI::crc32("_level0.expedition")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    void dispatch() const
    {
        // The movie is served again after the player, since the player's messages may post new
        // ones to it.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // A left press on the coast at the map-picture pixel.
    void clickCoast(GuiExpedition& screen, double x, double y)
    {
        // The coast handler takes positions on the whole stage, so the picture's origin is added
        // to the pixel the test names. Pixel (200, 100) thus stays the same spot wherever the
        // layout puts the picture.
        const std::array<double, 2> origin = pictureOrigin();
        screen.map()->coast()->onMouseDown(1, origin[0] + x, origin[1] + y, false);
        dispatch();
    }
    void moveOverCoast(GuiExpedition& screen, double x, double y)
    {
        const std::array<double, 2> origin = pictureOrigin();
        screen.map()->coast()->onMouseMove(origin[0] + x, origin[1] + y, 0.0);
        dispatch();
    }
    // Asks the running movie where the map picture lies instead of fixing the offset in the test.
    std::array<double, 2> pictureOrigin() const
    {
        const movie::Value path = movie::Value::fromUtf8(std::string(kMap) + ".group_map.map_overlay");
        movie::Value x;
        movie::Value y;
        m_movie->instance()->invoke("getGlobalXPos", {path}, &x);
        m_movie->instance()->invoke("getGlobalYPos", {path}, &y);
        return {x.toNumber(), y.toNumber()};
    }
    void press(NGFxGUI::GuiFocusElement* element)
    {
        // The message goes straight to the element without a hit test, so it also reaches a
        // disabled button.
        element->post(NGFxGUI::GuiMessage::kPressed);
        dispatch();
    }
    std::vector<const Client::ActionPlayerSendConvoyExpedition*> sent() const
    {
        return queued<Client::ActionPlayerSendConvoyExpedition>();
    }
    std::string text(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }
    double number(const std::string& path) const { return m_movie->instance()->getVariable(path.c_str()).toNumber(); }
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }

    static constexpr const char* kMap = "_level0.expedition.dialog.expedition";

    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    // Two towns, both open to the return-town list; the trader's home is the first, which is why
    // index 0 is expected as the default choice.
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .town({.cell = Database::SeaMapCell{10, 10}})
                                     .town({.cell = Database::SeaMapCell{40, 10}})
                                     .trader({.home = 0, .player = true})
                                     .build();
    Database::Town* home = world->towns()[0].get();
    Database::Trader* owner = world->traders()[0].get();
    Database::Convoy* convoy = nullptr;
    Core::RefPtr<Database::Captain> captain;
    Core::RefPtr<Database::Guild> guild;
    std::uint32_t nextId = 100;
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(ExpeditionScreen, WithoutPortsEveryButtonIsHiddenAndACoastSpotEnablesOkAndSendsItsMapPoint)
{
    // One port still to be found is enough to open the coast, and as it is unfound it gets no
    // button.
    port(0, 300, 120, false);
    GuiExpedition* screen = open();
    ASSERT_NE(screen, nullptr);
    for (std::size_t i = 0; i < GuiExpeditionElement::kPortButtons; ++i) {
        EXPECT_FALSE(visible(std::string(kMap) + ".town_0" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(visible(std::string(kMap) + ".group_towninfo"));
    EXPECT_TRUE(visible(std::string(kMap) + ".text_unknown_region"));
    EXPECT_TRUE(visible(std::string(kMap) + ".group_map.coastline")) << "the coast is open";
    EXPECT_FALSE(screen->okButton()->isEnabled());
    ASSERT_NE(screen->towns()->list(), nullptr);
    EXPECT_EQ(screen->towns()->list()->rowWidth(), 440.0) << "the return-town list's rows";

    // Pressed on purpose while disabled: without a chosen spot no request may leave.
    press(screen->okButton());
    EXPECT_TRUE(sent().empty()) << "OK waits for a spot";

    moveOverCoast(*screen, 120, 60);
    EXPECT_TRUE(visible(std::string(kMap) + ".icon_highlight"));
    // The icons are placed in the element, not in the picture, so the expected x is the pixel plus
    // 1: 120 gives 121.
    EXPECT_EQ(number(std::string(kMap) + ".icon_highlight._x"), 121.0);
    clickCoast(*screen, 200, 100);
    EXPECT_EQ(screen->map()->chosenSpot(), pack(200, 100));
    EXPECT_TRUE(screen->okButton()->isEnabled());
    // The click swaps the moving highlight for a fixed marker at the chosen spot.
    EXPECT_FALSE(visible(std::string(kMap) + ".icon_highlight"));
    EXPECT_EQ(number(std::string(kMap) + ".icon_marker._x"), 201.0);
    // The vertical offset from picture to element is 119, so pixel row 100 gives 219.
    EXPECT_EQ(number(std::string(kMap) + ".icon_marker._y"), 219.0);

    press(screen->okButton());
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]->payload().convoy.get(), convoy);
    EXPECT_EQ(requests[0]->payload().town.get(), home) << "the home town is preferred";
    // The map is as large as the picture here, so the request carries the pixels unchanged: 200 ×
    // 537 / 537 = 200.
    EXPECT_EQ(requests[0]->payload().x, 200) << "the picture spans the map of 537 × 251";
    EXPECT_EQ(requests[0]->payload().y, 100);
    EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{60, false}));
}

TEST_F(ExpeditionScreen, WithEveryPortFoundTheCoastChoosesNothingAndOkStaysDisabled)
{
    // With its single port found, the world has nothing left to explore, and the coast is closed
    // to both highlight and click.
    port(0, 300, 120, true);
    GuiExpedition* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(visible(std::string(kMap) + ".group_map.coastline"));
    moveOverCoast(*screen, 120, 60);
    EXPECT_FALSE(visible(std::string(kMap) + ".icon_highlight")) << "no open coast, no highlight";
    clickCoast(*screen, 200, 100);
    // The spot keeps its value for nothing chosen, and OK depends on that.
    EXPECT_EQ(screen->map()->chosenSpot(), -1);
    EXPECT_FALSE(screen->okButton()->isEnabled());
    EXPECT_TRUE(visible(std::string(kMap) + ".text_unknown_region"));
    EXPECT_FALSE(visible(std::string(kMap) + ".group_towninfo"));
}

TEST_F(ExpeditionScreen, APortButtonSelectsItsPortOnceAndASeventhPortGetsNoButton)
{
    // Seven ports stand in a row at x = 40, 100, 160 and so on up to 400. Port 0 buys the pair {7,
    // 20}, of which a single good is shown; the checks on its two buying icons below rely on that.
    for (std::uint8_t i = 0; i < 7; ++i) {
        port(i, static_cast<std::uint16_t>(40 + 60 * i), 80, true, i == 0 ? Database::Port::GoodPair{7, 20}
                                                                          : Database::Port::GoodPair{7, 11});
    }
    GuiExpedition* screen = open();
    ASSERT_NE(screen, nullptr);
    GuiExpeditionElement* map = screen->map();
    // Runs over the buttons, not the ports, and expects them to be filled in port order.
    for (std::size_t i = 0; i < GuiExpeditionElement::kPortButtons; ++i) {
        EXPECT_TRUE(visible(std::string(kMap) + ".town_0" + std::to_string(i))) << i;
        EXPECT_EQ(map->portSpot(i), pack(static_cast<std::int32_t>(40 + 60 * i), 80));
    }
    // Port 1 lies at 40 + 60 = 100, and the picture's offset of 1 makes 101.
    EXPECT_EQ(number(std::string(kMap) + ".town_01._x"), 101.0);

    int changes = 0;
    // Counts how often the element announces a change. It is declared before the connection, so it
    // still exists when the connection is destroyed.
    struct Counter {
        int* count;
        void on(std::uint32_t) { ++*count; }
    } counter{&changes};
    const auto connection = map->changed().connect(&counter, &Counter::on);
    press(map->portButton(0));
    EXPECT_EQ(changes, 1);
    // A port's spot is its own position, in the same packed form as a spot on the coast.
    EXPECT_EQ(map->chosenSpot(), pack(40, 80));
    EXPECT_TRUE(map->portButton(0)->isChecked());
    EXPECT_TRUE(visible(std::string(kMap) + ".group_towninfo"));
    EXPECT_TRUE(visible(std::string(kMap) + ".group_towninfo.icon_ware_buy_1")) << "one good bought";
    EXPECT_FALSE(visible(std::string(kMap) + ".group_towninfo.icon_ware_buy_2"));
    EXPECT_TRUE(visible(std::string(kMap) + ".group_towninfo.icon_ware_sell_2"));
    EXPECT_TRUE(screen->okButton()->isEnabled());

    // A repeated press neither announces a change nor clears the choice.
    press(map->portButton(0));
    EXPECT_EQ(changes, 1) << "the selected port pressed again does nothing";
    press(map->portButton(2));
    EXPECT_EQ(changes, 2);
    // The buttons exclude one another: choosing port 2 releases port 0.
    EXPECT_FALSE(map->portButton(0)->isChecked());
    EXPECT_TRUE(map->portButton(2)->isChecked());
}

TEST_F(ExpeditionScreen, ARightClickClosesAnOpenTownListFirstAndTheWindowSecond)
{
    GuiExpedition* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->towns()->itemCount(), 2);
    EXPECT_EQ(screen->towns()->currentIndex(), 0) << "the home town";
    // The first right click is used up by the open list, so no window request may appear yet; the
    // second one finds the list closed and asks for window 60 to close.
    screen->towns()->setOpen(true);
    screen->onMouseUp(2, 10, 10);
    EXPECT_FALSE(screen->towns()->isOpen());
    EXPECT_TRUE(state().windowRequests().empty());
    screen->onMouseUp(2, 10, 10);
    // Compares the whole list, so a second or different request would fail as well.
    EXPECT_EQ(state().windowRequests(), (std::vector<Client::StateMgr::WindowRequest>{{60, false}}));
}

TEST_F(ExpeditionScreen, WithNoTownToReturnToTheExpeditionNamesNone)
{
    for (const auto& town : world->towns()) {
        // River towns are left out of the return-town list, and with both towns flagged the list
        // is empty. The flags must be set before open(), which fills the list.
        town->setStickyFlags(Database::Town::kRiverTown);
    }
    port(0, 300, 120, false);
    GuiExpedition* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->towns()->itemCount(), 0);
    clickCoast(*screen, 10, 20);
    press(screen->okButton());
    const auto requests = sent();
    ASSERT_EQ(requests.size(), 1u);
    // A missing return town does not block OK; the request goes out with a null town.
    EXPECT_EQ(requests[0]->payload().town.get(), nullptr);
}

TEST_F(ExpeditionScreen, InTheGuildHallsModeTheCoastTakesNoClicksAndNoHighlightFollows)
{
    port(0, 300, 120, false);
    // The element is tested without its window here, so the test loads the movie itself and builds
    // the player, movie and element by hand.
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/GuiExpedition.swf", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
    ASSERT_TRUE(result.movie) << result.error;
    auto gui = Core::makeRef<NGFxGUI::CGFxPlayer>();
    auto movie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 4, &client.proxies, gui.get());
    movie->attachView(std::make_unique<movie::MovieView>(result.movie));
    auto element = Core::makeRef<GuiExpeditionElement>(kMap, client.proxies.expedition());
    // The element joins the movie before init(), which looks up its clips there.
    movie->addElement(element.get(), element->key());
    ASSERT_TRUE(element->init(0, nullptr, 33, "ID_GUI_EXPEDITION_TITLE_GUILD", "ID_GUI_EXPEDITION_TEXT_INFO_GUILD"));
    // The coast counts as open because of the unfound port. The hidden coastline below is
    // therefore due to the mode and not to a lack of ports to find.
    EXPECT_TRUE(element->openCoast());
    // A local counterpart of visible(), which reads m_movie and that is not set without open().
    const auto shown = [&movie](const char* path) {
        return movie->instance()->getVariable((std::string(kMap) + path + "._visible").c_str()).toBool();
    };
    EXPECT_FALSE(shown(".group_map.coastline")) << "no coastline outside the expedition window";
    element->coast()->onMouseMove(800, 500, 0);
    element->coast()->onMouseDown(1, 800, 500, false);
    movie->queue().dispatchAll();
    EXPECT_FALSE(shown(".icon_highlight"));
    EXPECT_FALSE(shown(".icon_marker"));
    EXPECT_EQ(element->chosenSpot(), -1);
    // Closes the movie while the element and player it works with are still alive.
    movie->close();
}

TEST(ExpeditionSpots, PicturePixelsAndMapUnitsConvertBothWaysForAnyMapSize)
{
    // Rows give pixel, picture size, map size and the expected unit, which is pixel × map /
    // picture rounded to the nearest. Pixel 100 on a map twice as large gives 200; pixel 1 of 537
    // on a map of 300 gives 0.56 and so 1; pixel 268 gives 149.7 and so 150.
    const struct {
        double pixel;
        double picture;
        double map;
        std::int32_t unit;
    } cases[] = {
        {537, 537, 537, 537}, {251, 251, 251, 251}, // the far corner maps to (W, H)
        {537, 537, 1074, 1074}, {251, 251, 502, 502}, {0, 537, 1074, 0},
        {100, 537, 1074, 200},  {1, 537, 300, 1},     {268, 537, 300, 150},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GuiExpeditionElement::toMap(c.pixel, c.picture, c.map), c.unit) << c.pixel << " of " << c.map;
    }
    // The flag picks the half of the packed spot: true takes x, 537 of 537 on 1074, and false
    // takes y, 251 of 251 on 753.
    EXPECT_EQ(GuiExpedition::spotToMap(pack(537, 251), true, 537, 1074), 1074);
    EXPECT_EQ(GuiExpedition::spotToMap(pack(537, 251), false, 251, 753), 753);
    EXPECT_EQ(GuiExpeditionElement::toPicture(1074, 1074, 537), 537);
    // 150 × 537 / 300 is 268.5 and rounds up to 269. Since pixel 268 became unit 150 above, a trip
    // there and back may shift a spot by one pixel.
    EXPECT_EQ(GuiExpeditionElement::toPicture(150, 300, 537), 269);
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiExpedition.swf"); }

bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiExpedition>(text, "_level0.expedition", owner);
}

TEST(ExpeditionMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_ok\"", "name=\"button_cancel\"", "name=\"text_return_town\"", "name=\"towns\"",
            "name=\"button_coast\"", "name=\"map_overlay\"", "name=\"text_unknown_region\"", "name=\"icon_sterne\"",
            "name=\"text_founder\"", "name=\"button_info\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

TEST(ExpeditionMovie, TheButtonsLieOnTheStageAndOnScreenApart)
{
    // Names are relative to the dialog clip, so expedition.button_info is the button inside the
    // map element and towns.control_listitem a part of the return-town list.
    ScreenTest::expectMovieLayout(
        {"GuiExpedition.swf", "_level0.expedition", &ScreenTest::screenOf<GuiExpedition>,
         {{"dialog.",
           {"button_ok", "button_cancel", "expedition.button_info", "towns.control_scrollleft", "towns.control_listitem",
            "towns.control_scrollright"},
           {"expedition.headline", "expedition.text_info", "expedition.button_coast", "expedition.text_name",
            "expedition.group_towninfo.icon_ware_sell_2", "text_return_town", "towns.control_list.list_item_19",
            "towns.control_list.list_item_0"}}}});
}

TEST(ExpeditionTexts, TheExpeditionsTextIdsStandInBothLocaleTables)
{
    // The screen tests above compare no wording, so the ids are checked here. Ports and towns have
    // numbered ids, of which a few stand as samples.
    const char* ids[] = {"ID_GUI_EXPEDITION_TITLE", "ID_GUI_EXPEDITION_TEXT_INFO", "ID_GUI_EXPEDITION_TITLE_GUILD",
                         "ID_GUI_EXPEDITION_TEXT_INFO_GUILD", "ID_GUI_EXPEDITION_TITLE_NO_REGION",
                         "ID_GUI_EXPEDITION_TEXT_NO_REGION", "ID_GUI_EXPEDITION_TITLE_UNKNOWN_REGION",
                         "ID_GUI_EXPEDITION_UNKNOWN_REGION", "ID_GUI_EXPEDITION_ALL_PORTS",
                         "ID_GUI_EXPEDITION_TEXT_FOUND", "ID_GUI_EXPEDITION_TOWN_SIZE", "ID_GUI_EXPEDITION_TITLE_BUY",
                         "ID_GUI_EXPEDITION_TITLE_SELL", "ID_GUI_EXPEDITION_TEXT_TOWNS", "ID_FMT_TRADER_NAME",
                         "ID_GUI_OK", "ID_GUI_CANCEL", "ID_GUI_PORT_00", "ID_GUI_PORT_05", "ID_GUI_TOWN_01"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
