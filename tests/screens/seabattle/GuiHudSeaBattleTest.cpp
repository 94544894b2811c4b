// The sea-battle HUD over its bundled movie, bound over the sea-battle proxy of a client with a
// real GUI player: the ship list, the scrolls' opening sequence, the panels' orders and bars,
// the reload half circles, the minimap, the overlays and the buttons of a joined client.
#include "screens/seabattle/SeaBattleScreenFixture.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/ActionSeaBattle.h"
#include "client/GuiSignal.h"
#include "client/ControlConfig.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/UiProxyGame.h"
#include "platform/movie/MovieReader.h"
#include "screens/seabattle/GuiHudSeaBattle.h"
#include "services/gui/GuiMessage.h"
#include "support/MovieChecks.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

using Client::GuiSignalId;
using NGFxGUI::GuiHudSeaBattle;

// A file that cannot be opened gives an empty string instead of an error. The binding test checks
// for that, and in open() the reader's result decides.
std::string bundledHud()
{
    std::ifstream in(std::string(MERCHANT_SOURCE_DIR) + "/data/ui/GuiHudSeaBattle.swf", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drives the HUD without a window: open() builds battle, movie and screen, signal() reports a
// change in the battle, and frame() moves the animations on. Changes to the battle's data alone
// are mostly followed by a signal, because the panels are refreshed from it.
class SeaBattleHud : public ScreenTest::SeaBattleScreens {
protected:
    // The player's convoy with the armed ships against a pirate with two, observed.
    GuiHudSeaBattle* open(std::uint32_t ownShips, const std::string& text = bundledHud())
    {
        // The third argument is the number of unarmed ships, so both convoys here consist of armed
        // ships only.
        Database::Convoy& own = convoyOf(*trader, ownShips, 0, 1000);
        Database::Convoy& other = convoyOf(*pirate, 2, 0, 1000);
        // The attacker is passed first and his ships come first in the battle. Indices 0 and 1 are
        // therefore the pirate's, and the player's ships start at index 2, which is why the tests
        // work with battleShip(2).
        battle = &battleOf(other, own);
        // Comes before the screen is bound, so that the ship list is already filled when open()
        // returns.
        observation().observeSeaBattle(battle);
        m_hudMovie = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &client.proxies, player);
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        // ASSERT macros cannot be used in a function that returns a value, hence the expectation
        // followed by a return.
        EXPECT_TRUE(result.movie) << result.error;
        if (!result.movie) {
            return nullptr;
        }
        // The view has to be attached before bindElements(), which looks up the screen's clips in
        // it.
        m_hudMovie->attachView(std::make_unique<movie::MovieView>(result.movie));
        // The path helpers such as visible() and number() read from this pointer, so it has to
        // follow a newly opened movie.
        m_movie = m_hudMovie.get();
        hud = ScreenTest::makeScreen<GuiHudSeaBattle>("_level0.hud_sea", {client.proxies, &client});
        m_hudMovie->addElement(hud.get(), hud->key());
        // Null means that a required clip was not bound. The member hud keeps the screen even
        // then, but the tests stop at the null result.
        return hud->bindElements() ? hud.get() : nullptr;
    }
    // Runs before the base fixture is torn down, so screen and movie are let go while the player
    // and the proxies they were created with still exist. The screen goes first, as it works on
    // the movie.
    ~SeaBattleHud() override
    {
        hud.reset();
        m_hudMovie.reset();
    }
    // One frame: the tweens advance, then their end messages reach the screen.
    void frame()
    {
        // The order matters for the frame counts in the tests: a tween that ends in this step has
        // its end message handled in the same frame, not in the next one.
        hud->updateAnimations();
        dispatch();
    }
    // Reaching the limit is not reported, so a test has to check the condition again afterwards.
    // If it already holds, no frame is run.
    void framesUntil(const std::function<bool()>& done, int limit = 400)
    {
        for (int i = 0; i < limit && !done(); ++i) {
            frame();
        }
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // For BattleShip the tests pass the kind of change as a and the ship's id as b; a selection
    // signal carries zeros. The dispatch at once means that the screen has reacted when this
    // returns.
    void signal(GuiSignalId id, std::int32_t a, std::int32_t b)
    {
        guiSignals.send(id, a, b, 0);
        dispatch();
    }
    // The index follows the battle's order, not the HUD's: with two pirate ships, battleShip(2)
    // belongs to panel ship_0 and battleShip(0) to the first panel after the player's.
    Database::SeaBattleShip& battleShip(std::size_t index) { return *battle->ships()[index]; }
    std::int32_t idOf(std::size_t index) { return static_cast<std::int32_t>(client.translation.idOf(battleShip(index))); }
    bool hudVisible(const std::string& relative) const { return visible("_level0.hud_sea." + relative); }
    double hudNumber(const std::string& relative) const { return number("_level0.hud_sea." + relative); }
    // Looks through the running tweens, so a false result means finished, cancelled or never
    // started.
    bool tweenRunning(std::int32_t id) const
    {
        const auto& tweens = hud->animations();
        return std::any_of(tweens.begin(), tweens.end(), [id](const auto& tween) { return tween.id == id; });
    }

    Database::SeaBattle* battle = nullptr;
    Core::RefPtr<NGFxGUI::GuiMovieBase> m_hudMovie;
    Core::RefPtr<GuiHudSeaBattle> hud;
};

TEST_F(SeaBattleHud, TheOwnShipsComeFirstAndOpenOneScrollEach)
{
    struct Case {
        std::uint32_t own;
        bool second;
        bool third;
    };
    // The number of own ships decides the scrolls: scroll 1 opens in each case, scroll 2 from two
    // ships on and scroll 3 with three.
    const Case cases[] = {{1, false, false}, {2, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        GuiHudSeaBattle* screen = open(c.own);
        ASSERT_NE(screen, nullptr) << c.own;
        EXPECT_EQ(screen->ownCount(), static_cast<std::int32_t>(c.own));
        // Own ships plus the pirate's two, so three own ships make five panels.
        EXPECT_EQ(screen->panelCount(), static_cast<std::int32_t>(c.own) + 2);
        // The pirate attacked, so his ships come first in the battle: the list puts the player's first.
        EXPECT_EQ(screen->shipAt(0), idOf(2));
        EXPECT_TRUE(screen->opening());
        EXPECT_TRUE(tweenRunning(1)) << "the sequence starts with scroll 1";
        // The scrolls open over several frames, and the end of one tween has to reach the screen
        // before the sequence can go on.
        framesUntil([&] { return screen->scrollsOpen(); });
        EXPECT_TRUE(screen->scrollsOpen()) << c.own;
        EXPECT_FALSE(screen->opening());
        EXPECT_TRUE(hudVisible("scroll_1"));
        EXPECT_TRUE(hudVisible("scroll_1.elemente"));
        EXPECT_EQ(hudNumber("scroll_1.scroll_b._y"), 160.0);
        EXPECT_EQ(hudVisible("scroll_2"), c.second) << c.own;
        EXPECT_EQ(hudVisible("scroll_3"), c.third) << c.own;
        // The next pass builds a new battle, so the old one is no longer observed when open() is
        // called again.
        observation().observeSeaBattle(nullptr);
    }
}

TEST_F(SeaBattleHud, AShipWithoutTacticShowsTheFirstTacticButton)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    // The ship has no tactic set yet, and both its panel and its scroll fall back to button 0.
    EXPECT_TRUE(hudVisible("ship_0.top.tactic.button_tactic_0"));
    EXPECT_FALSE(hudVisible("ship_0.top.tactic.button_tactic_1"));
    EXPECT_TRUE(hudVisible("scroll_1.elemente.normal.button_tactic_0"));
    battleShip(2).setTactic(3);
    // Setting the tactic changes only the battle's data; the panel switches its button on this
    // signal.
    signal(GuiSignalId::BattleShip, 2, idOf(2));
    EXPECT_TRUE(hudVisible("ship_0.top.tactic.button_tactic_3"));
    EXPECT_FALSE(hudVisible("ship_0.top.tactic.button_tactic_0"));
    EXPECT_TRUE(hudVisible("ship_0.top")) << "an own ship shows its top";
    EXPECT_FALSE(hudVisible("ship_2.top")) << "another's does not";
}

TEST_F(SeaBattleHud, AShipOutOfTheBattleHidesItsPanelAndClosesItsScroll)
{
    GuiHudSeaBattle* screen = open(2);
    ASSERT_NE(screen, nullptr);
    framesUntil([&] { return screen->scrollsOpen(); });
    // With two own ships, index 3 is the second of them, shown by panel ship_1 and scroll_2.
    battleShip(3).setState(Database::SeaBattleShip::kStateSinking);
    signal(GuiSignalId::BattleShip, 11, idOf(3));
    EXPECT_FALSE(hudVisible("ship_1"));
    EXPECT_FALSE(hudVisible("ship_1.top"));
    // The panel vanishes with the signal, but the scroll closes by an animation. It therefore
    // stays visible until the tween has run, which the next step waits for.
    EXPECT_TRUE(tweenRunning(30));
    framesUntil([&] { return !hudVisible("scroll_2"); });
    EXPECT_FALSE(hudVisible("scroll_2"));
    EXPECT_TRUE(hudVisible("scroll_1"));
}

TEST_F(SeaBattleHud, ASelectedShipWithoutHullHidesTheTopBarsAndItsMinimapButton)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    proxy().updateArea();
    observation().observeSeaBattleShip(&battleShip(2));
    signal(GuiSignalId::BattleShipSelection, 0, 0);
    EXPECT_EQ(screen->selectedPanel(), 0);
    EXPECT_TRUE(hudVisible("top_a"));
    // The top bar follows the signal itself, while the minimap's selection button is looked at
    // after a frame has run.
    frame();
    EXPECT_TRUE(hudVisible("board_r.ships.button_schiff_sel"));
    // The ship remains selected and in the battle. Only its hit points drop to zero, which is
    // enough to hide the bars and the button.
    battleShip(2).ship()->setHitPoints(0);
    signal(GuiSignalId::BattleShip, 6, idOf(2));
    frame();
    EXPECT_FALSE(hudVisible("top_a"));
    EXPECT_FALSE(hudVisible("top_b"));
    EXPECT_FALSE(hudVisible("board_r.ships.button_schiff_sel"));
}

TEST_F(SeaBattleHud, APanelFarOutsideKeepsItsScaleWhileItsPositionIsWritten)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    // A position of 0, 0 is the middle of the 1920 x 1200 viewport, hence 960 and 600 below. The
    // third number, 256, sets the scale.
    proxy().rememberCamera(&battleShip(2), {0.0f, 0.0f, 256.0f, 1.0f}, 0.0f);
    frame();
    EXPECT_EQ(hudNumber("ship_0._x"), 960.0);
    EXPECT_EQ(hudNumber("ship_0._y"), 600.0);
    // 2 * 36 - 220 = -148 for the top part, and 180 - 2 * 34 = 112 for the bottom part.
    EXPECT_EQ(hudNumber("ship_0.top._y"), 2.0 * 36.0 - 220.0) << "the eighth root of 256 is 2";
    EXPECT_EQ(hudNumber("ship_0.bottom._y"), 180.0 - 2.0 * 34.0);
    // x = 2.25 puts the panel 1200 units right of the viewport: 3120, far outside.
    proxy().rememberCamera(&battleShip(2), {2.25f, 0.0f, 1.0f, 1.0f}, 0.0f);
    frame();
    // 960 + 2.25 * 960 = 3120.
    EXPECT_EQ(hudNumber("ship_0._x"), 3120.0);
    // The third number is now 1, whose eighth root is 1, so a recomputed scale would give 36 - 220
    // = -184. The value is still -148, which shows that the old scale was kept.
    EXPECT_EQ(hudNumber("ship_0.top._y"), 2.0 * 36.0 - 220.0);
}

TEST_F(SeaBattleHud, ASecondReloadSignalRestartsTheHalfCircleFromEmpty)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    // Side 0 of the first own ship is half reloaded; the signal below starts its half circle.
    battleShip(2).guns().sideReload[0] = 0.5f;
    signal(GuiSignalId::BattleShip, 9, idOf(2));
    EXPECT_TRUE(screen->reloading(0, 0));
    frames(2);
    EXPECT_TRUE(hudVisible("ship_0.top.reload"));
    EXPECT_TRUE(hudVisible("ship_0.top.reload.unten"));
    frame();
    EXPECT_EQ(hudNumber("ship_0.top.reload.unten.maske2._rotation"), -90.0);
    // The reload value is still 0.5, so the jump back to 180 comes from the restart and not from a
    // change in the ship.
    signal(GuiSignalId::BattleShip, 9, idOf(2));
    frame();
    frame();
    EXPECT_EQ(hudNumber("ship_0.top.reload.unten.maske2._rotation"), 180.0) << "back to the empty position";
    // No signal follows this change: the running half circle reads the ship's value as the frames
    // advance, ends at 1 and gives way to the flash.
    battleShip(2).guns().sideReload[0] = 1.0f;
    frame();
    EXPECT_FALSE(screen->reloading(0, 0));
    EXPECT_TRUE(hudVisible("ship_0.top.reload.flash"));
    framesUntil([&] { return !hudVisible("ship_0.top.reload"); });
    EXPECT_FALSE(hudVisible("ship_0.top.reload"));
}

TEST_F(SeaBattleHud, AShrinkingBarAnimatesItsLostPartAGrowingOneDoesNot)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    Database::Ship& ship = *battleShip(2).ship();
    // The full bar is 93 units wide, so with this maximum 1000 hit points make exactly one unit.
    ship.setMaximumHitPoints(93000);
    ship.setHitPoints(93000);
    signal(GuiSignalId::BattleShip, 5, idOf(2));
    EXPECT_EQ(hudNumber("ship_0.bottom.status.mask_red._width"), 93.0);
    ship.setHitPoints(83000);
    signal(GuiSignalId::BattleShip, 5, idOf(2));
    // 83000 of 93000 gives 83 units, compared with a tolerance because the division does not come
    // out exactly. The lost part starts one unit further right, at 84.
    EXPECT_NEAR(hudNumber("ship_0.bottom.status.mask_red._width"), 83.0, 1e-4);
    EXPECT_NEAR(hudNumber("ship_0.bottom.status.mask_red_change._x"), 84.0, 1e-4);
    EXPECT_TRUE(tweenRunning(25));
    // The loss is 10 units at 20 frames each, 200 frames in all: after 170 the tween still runs,
    // and after 170 + 31 = 201 it is over.
    frames(170);
    EXPECT_TRUE(tweenRunning(25)) << "the lost part shrinks over 20 frames a unit";
    EXPECT_GT(hudNumber("ship_0.bottom.status.mask_red_change._width"), 0.0);
    frames(31);
    EXPECT_FALSE(tweenRunning(25));
    EXPECT_TRUE(tweenRunning(24)) << "then the status holds for 90 frames";
    EXPECT_TRUE(hudVisible("ship_0.bottom.status"));
    // One frame more than the hold, so that the end of the hold has been handled.
    frames(91);
    EXPECT_FALSE(hudVisible("ship_0.bottom.status"));
    ship.setHitPoints(93000);
    signal(GuiSignalId::BattleShip, 5, idOf(2));
    EXPECT_FALSE(tweenRunning(25)) << "a growing bar shows no lost part";
}

TEST_F(SeaBattleHud, AJoinedClientShowsTheSeaMapButtonInsteadOfSurrender)
{
    for (const std::uint8_t slot : {0, 1}) {
        // Set before open(), as the choice between the two buttons is checked right after binding,
        // without a frame or a signal.
        observation().setLocalPlayerSlot(slot);
        ASSERT_NE(open(1), nullptr);
        EXPECT_EQ(hudVisible("board_r.button_seamap"), slot != 0) << int(slot);
        EXPECT_EQ(hudVisible("board_r.button_surrender"), slot == 0) << int(slot);
        observation().observeSeaBattle(nullptr);
    }
}

TEST_F(SeaBattleHud, TheButtonsSendTheirOrdersForTheSelectedShip)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    // Sends the message of a pressed button straight to the button, so neither the mouse nor its
    // visibility plays a part. The assertion leaves only this lambda, not the test.
    const auto press = [&](const char* path) {
        NGFxGUI::GuiButton* button = screen->buttonAt(path);
        ASSERT_NE(button, nullptr) << path;
        button->post(NGFxGUI::GuiMessage::kPressed);
        dispatch();
    };
    // Drops whatever opening the HUD has queued, so that only the buttons' requests are counted.
    sendQueue.clear();
    press("_level0.hud_sea.top_a.button_b");
    EXPECT_TRUE(ClientTest::queuedRequests<Client::ActionSeaBattleShipAmmo>(sendQueue).empty())
        << "nothing without a selected ship";
    observation().observeSeaBattleShip(&battleShip(2));
    // The observation holds the selected ship, and this signal makes the HUD take it over.
    signal(GuiSignalId::BattleShipSelection, 0, 0);
    press("_level0.hud_sea.top_a.button_b");
    EXPECT_EQ(ClientTest::queuedRequests<Client::ActionSeaBattleShipAmmo>(sendQueue).size(), 1u);
    // The tactic overlay of scroll 1, then a choice in it.
    press("_level0.hud_sea.scroll_1.elemente.normal.button_tactic_0");
    // The overlay remembers the panel it was opened for, and the choice made in it goes to that
    // panel's ship.
    EXPECT_EQ(screen->overlayPanel(), 0);
    EXPECT_TRUE(hudVisible("tactic_overlay"));
    EXPECT_FALSE(hudVisible("ammo_overlay"));
    press("_level0.hud_sea.tactic_overlay.button_tactic_4");
    EXPECT_FALSE(hudVisible("tactic_overlay"));
    EXPECT_EQ(ClientTest::queuedRequests<Client::ActionSeaBattleShipTactic>(sendQueue).size(), 1u);
}

TEST_F(SeaBattleHud, TheSpeedButtonsAskForAnotherGameSpeedAndTheOptionsOpenTheInGameMenu)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    const auto press = [&](const char* path) {
        NGFxGUI::GuiButton* button = screen->buttonAt(path);
        ASSERT_NE(button, nullptr) << path;
        button->post(NGFxGUI::GuiMessage::kPressed);
        dispatch();
    };
    sendQueue.clear();
    press("_level0.hud_sea.board_l.button_minus");
    press("_level0.hud_sea.board_l.button_plus");
    std::vector<std::uint8_t> commands;
    for (const auto* request : ClientTest::queuedRequests<Client::ActionGameSpeed>(sendQueue)) {
        commands.push_back(request->payload().command);
    }
    // The order is checked too: minus was pressed first and must have queued the lowering request
    // first.
    EXPECT_EQ(commands, (std::vector<std::uint8_t>{Client::ActionGameSpeed::kLower, Client::ActionGameSpeed::kRaise}));
    // Empty here, so the single window request below can come only from the options button.
    EXPECT_TRUE(state().windowRequests().empty());
    press("_level0.hud_sea.button_options");
    EXPECT_EQ(state().windowRequests(),
              (std::vector<Client::StateMgr::WindowRequest>{{Client::UiProxyGame::kIngameMenuWindow, true}}));
}

TEST_F(SeaBattleHud, AnOverlayNearTheEdgesIsMovedInsideTheViewport)
{
    GuiHudSeaBattle* screen = open(1);
    ASSERT_NE(screen, nullptr);
    struct Case {
        float mouseX, mouseY;
        double x, y;
    };
    // The tactic overlay is 230 x 48: centred on the mouse unless that crosses an edge.
    const Case cases[] = {{500.0f, 500.0f, 385.0, 476.0}, {1910.0f, 1195.0f, 1690.0, 1152.0}};
    // For the mouse at 500, 500 the corner is 500 - 115 = 385 and 500 - 24 = 476. At 1910, 1195
    // the overlay would end at 2025 and 1219, so it is moved back to 1920 - 230 = 1690 and 1200 -
    // 48 = 1152.
    for (const Case& c : cases) {
        // The overlay takes its place from the last mouse position, so the move must come before
        // the opening.
        m_movie->instance()->handleMouseEvent({movie::MouseEvent::kMove, c.mouseX, c.mouseY});
        screen->openOverlay(true, 0);
        EXPECT_EQ(hudNumber("tactic_overlay._x"), c.x) << c.mouseX;
        EXPECT_EQ(hudNumber("tactic_overlay._y"), c.y) << c.mouseY;
    }
    EXPECT_TRUE(hudVisible("tactic_overlay"));
    // No frame ran between the two openings, so the hold is counted from here. The 31 frames after
    // it cover the fading.
    frames(181);
    EXPECT_TRUE(hudVisible("tactic_overlay")) << "held 180 frames, then fading";
    frames(31);
    EXPECT_FALSE(hudVisible("tactic_overlay"));
}

TEST_F(SeaBattleHud, AFourthOwnShipGetsNoMinimapButtonButKeepsItsPanel)
{
    GuiHudSeaBattle* screen = open(4);
    ASSERT_NE(screen, nullptr);
    // Four own ships and two of the pirate's.
    ASSERT_EQ(screen->panelCount(), 6);
    proxy().updateArea();
    frame();
    // Buttons 0 to 2 stand for the first three own ships and buttons 3 and 4 for the pirate's two,
    // so the fourth own ship is the one left out. Button numbers and panel numbers differ from
    // there on.
    for (const int button : {0, 1, 2, 3, 4}) {
        EXPECT_TRUE(hudVisible("board_r.ships.button_schiff_" + std::to_string(button))) << button;
    }
    EXPECT_FALSE(hudVisible("board_r.ships.button_schiff_5"));
    EXPECT_TRUE(hudVisible("ship_3")) << "the fourth own ship's panel";
    // The buttons of other ships select nothing; an own ship's selects its ship.
    sendQueue.clear();
    screen->buttonAt("_level0.hud_sea.board_r.ships.button_schiff_3")->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_TRUE(ClientTest::queuedRequests<Client::ActionSeaBattleShipSelection>(sendQueue).empty());
    screen->buttonAt("_level0.hud_sea.board_r.ships.button_schiff_1")->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(ClientTest::queuedRequests<Client::ActionSeaBattleShipSelection>(sendQueue).size(), 1u);
}

TEST(SeaBattleHudMovie, TheHudBindsItsBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledHud();
    ASSERT_FALSE(movie.empty());
    // Binds a HUD with no client and no battle, so the result depends on the movie's clips alone.
    // A movie that cannot be read is reported separately and cannot pass as a missing clip.
    const auto bind = [](const std::string& text) {
        // Proxies, player, movie and screen are created in this order and released in reverse, so
        // that each outlives what was built on it.
        Client::UiProxySet proxies;
        auto player = Core::makeRef<NGFxGUI::CGFxPlayer>();
        auto gui = Core::makeRef<NGFxGUI::GuiMovieBase>(0, 3, &proxies, player.get());
        movie::MovieReadResult result = movie::readMovie(text.data(), text.size());
        EXPECT_TRUE(result.movie) << result.error;
        if (!result.movie) {
            return false;
        }
        gui->attachView(std::make_unique<movie::MovieView>(result.movie));
        auto screen = ScreenTest::makeScreen<GuiHudSeaBattle>("_level0.hud_sea", {proxies, nullptr});
        gui->addElement(screen.get(), screen->key());
        return screen->bindElements();
    };
    EXPECT_TRUE(bind(movie));
    for (const char* clip : {"button_options", "minimap", "button_schiff_sel", "zeit", "text_segel", "button_seamap"}) {
        std::string broken = movie;
        // The quotes keep the search to the whole name, so a longer one that merely contains it is
        // not hit.
        const std::string quoted = std::string("name=\"") + clip + "\"";
        const std::size_t at = broken.find(quoted);
        ASSERT_NE(at, std::string::npos) << clip;
        // Only the first occurrence is renamed, and it is done in a copy, so each pass lacks one
        // clip of an otherwise intact movie.
        broken.replace(at, quoted.size(), "name=\"missing\"");
        EXPECT_FALSE(bind(broken)) << clip;
    }
}

} // namespace

namespace {

TEST(SeaBattleKeys, TheKeysTheBattleScreensMapAreControlsOfTheGame)
{
    // The speed, ammunition, sail, ship selection and options keys of the HUD and the close key
    // of the goods transfer.
    const std::uint32_t ids[] = {0x32A7D757u, 0xABA5967Cu, 0x87980B34u, 0x1E915A8Eu, 0x69966A18u, 0x59DB0410u,
                                 0x5A5203A4u, 0x8D63C430u, 0x146A958Au, 0x636DA51Cu, 0xDDE8BA0Cu, 0x8BD2A90Cu};
    const std::vector<Client::ControlBinding> controls = Client::ControlConfig::builtInControls();
    for (const std::uint32_t id : ids) {
        // The ids are plain numbers here, so one that changes in the controls has to be changed
        // here too. A missing id is printed in hexadecimal, as it is written above.
        EXPECT_TRUE(std::any_of(controls.begin(), controls.end(),
                                [id](const Client::ControlBinding& control) { return control.id == id; }))
            << std::hex << id;
    }
}

} // namespace
