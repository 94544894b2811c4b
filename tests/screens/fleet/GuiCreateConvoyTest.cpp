// The convoy-naming pop-up over its bundled movie, opened through the convoy proxy for a ship of
// the player laid up in a town: the default name from the region's convoy names, the input's
// refused characters and length, OK waiting for a name that is not blank, the trimming on commit,
// the creation request, Cancel and the right click, and the movie's bindings, layout and texts.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/ActionTrek.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Simulation/Simulation.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/PlayerData.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/fleet/GuiCreateConvoy.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Names/NameMgr.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiCreateConvoy;

// Narrows each UTF-16 unit to one byte, which leaves ASCII text unchanged. The names compared
// through it here are ASCII, and the narrow strings print readably when a check fails.
std::string utf8(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// The convoy names of region 2 the default name is drawn from.
class RegionNames : public l10ntest::LoadedTable {
public:
    // Ids 4 to 6 must agree with the start and count the fixture sets for region 2. The cart-train
    // entries serve the derived fixture, whose default name is the plain word behind ID_GUI_TREK.
    RegionNames() : LoadedTable({
            {"ID_NAME_CONVOY_RG2_4", u"Salzkogge"}, {"ID_NAME_CONVOY_RG2_5", u"Graue Möwe"},
            {"ID_NAME_CONVOY_RG2_6", u"Nordwind"},  {"ID_GUI_TREK", u"Cart train"},
            {"ID_GUI_TREK_CREATE", u"New cart train"}, {"ID_GUI_KONVOI_CREATE", u"New convoy"},
            {"ID_GUI_TREK_NAME_QUESTION", u"Name the cart train"}, {"ID_HTML_TMPL_CENTER_BOLD", u"<b>%1</b>"}}) {}
};

// Wires a client, simulation, observation and world together so that the pop-up runs its normal
// path. A test calls open(), acts on the returned screen through type() or posted button messages,
// lets dispatch() deliver them, and reads the outcome from created() and the state manager's
// window requests.
class NamingScreen : public ClientTest::StateMgrFixture {
protected:
    NamingScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        observation().setLocalPlayer(owner);
        observation().setLocalPlayerSlot(0);
        // The default name is looked up by the region of the ship's town. Start 4 and count 3 span
        // the ids ID_NAME_CONVOY_RG2_4, _5 and _6, the ones RegionNames supplies.
        home->region = 2;
        names.convoyNameStart[2] = 4;
        names.convoyNameCount[2] = 3;
        client.names = &names;
        ship = Core::makeRef<Database::Ship>();
        // The lay-up is recorded on both sides by hand: the ship knows its town, and the town
        // lists the ship.
        ship->setOwner(owner);
        ship->setLayUpLocation(home);
        home->dataPart->laidUpShips.push_back(ship);
    }
    ~NamingScreen() override
    {
        // The movies go first, because their screens were registered with the client's proxies and
        // must not outlive the proxies' reset.
        player->closeAllMovies();
        player->purgeClosedMovies();
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        sendQueue.clear();
        simulation.reset();
        // The client belongs to the base fixture and outlives this class's members, so its
        // pointers to the simulation and the name manager are cleared before those two are
        // destroyed.
        client.simulation = nullptr;
        client.names = nullptr;
    }

    // Brings the state manager to the town, observes town and ship, and asks the convoy proxy for
    // the pop-up, which appears once the queued window request is processed. The screen is found
    // by the CRC of its clip path among the player's movies. Returns null if no movie holds it, so
    // callers assert on the result before using it.
    GuiCreateConvoy* open()
    {
        goTo(Client::StateMgr::kTown);
        observation().observeTown(home);
        observation().observeShip(ship.get());
        client.proxies.convoy().openCreateConvoy();
        state().processWindowRequests();
        // Drops whatever opening the window has queued, so that created() counts just what the
        // test itself causes.
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen =
                    NGFxGUI::guiCast<GuiCreateConvoy>(movie->findElement(NGFxGUI::crc32("_level0.createconvoy")))) {
                // dispatch() and type() work on this movie, so neither may be called before a
                // successful open.
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    void dispatch() const
    {
        // The movie's queue runs a second time because handling the player's messages may post new
        // ones to the movie, and a single pass would leave those undelivered.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // Replaces the input's text with the characters, typed one by one.
    void type(GuiCreateConvoy& screen, std::u16string_view text)
    {
        screen.input()->focusInput();
        // The range up to 1000 exceeds the twenty characters the input holds, so it covers the
        // whole old text and the first typed character replaces it.
        m_movie->instance()->invoke("Selection.setSelection", {movie::Value(0.0), movie::Value(1000.0)});
        for (const char16_t c : text) {
            // Characters go through the movie's own input path, so the field's refused characters
            // and length limit apply; setting the text directly would not show that.
            m_movie->instance()->handleCharEvent(c);
        }
        // The screen is told of the change by hand, and the dispatch after it lets the OK button
        // follow the new text.
        screen.input()->onTextChanged();
        dispatch();
    }
    std::u16string shown(const GuiCreateConvoy& screen) const
    {
        return screen.input()->getTextFieldText().toWide();
    }
    std::vector<const Client::ActionShipCreateConvoy*> created() const
    {
        return queued<Client::ActionShipCreateConvoy>();
    }

    // Declaration order matters from here on: the message central must exist before it is
    // installed as the instance, and the world before the pointers taken from it. Destruction runs
    // in reverse, so the replacement ends while its central still lives.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    Shared::NameMgr names;
    RegionNames regionNames;
    Database::WorldOwner world =
        TestSupport::TestWorld().town({.market = true}).trader({.home = 0, .player = true}).build();
    // Plain pointers into the world, which owns both objects for the length of the test.
    Database::Town* home = world->towns()[0].get();
    Database::Trader* owner = world->traders()[0].get();
    Core::RefPtr<Database::Ship> ship;
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(NamingScreen, TheDefaultNameIsOneOfTheRegionsConvoyNamesAndOkIsEnabled)
{
    GuiCreateConvoy* screen = open();
    ASSERT_NE(screen, nullptr);
    std::vector<std::u16string> drawable;
    // The draw may yield any of the three names, so the test collects ids 4, 5 and 6 (start 4,
    // count 3) and accepts whichever one comes up.
    for (int i = 4; i < 7; ++i) {
        drawable.emplace_back(Core::fromTextId(("ID_NAME_CONVOY_RG2_" + std::to_string(i)).c_str()).view());
    }
    EXPECT_FALSE(screen->defaultName().isEmpty());
    EXPECT_NE(std::find(drawable.begin(), drawable.end(), std::u16string(screen->defaultName().view())),
              drawable.end())
        << utf8(screen->defaultName().view());
    EXPECT_EQ(shown(*screen), std::u16string(screen->defaultName().view()));
    EXPECT_TRUE(screen->okButton()->isEnabled());
    EXPECT_EQ(screen->input()->selectionMode(), NGFxGUI::GuiTextInput::kSelectAll);
}

TEST_F(NamingScreen, AShipOutsideATownHasNoDefaultNameAndNoNamelessConvoyIsSent)
{
    // The ship still lies in the same town; only the region changes, to one the fixture gives no
    // convoy names. It has to be set before open(), since the default name is made for the opening
    // screen.
    home->region = 8;
    GuiCreateConvoy* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->defaultName().isEmpty());
    EXPECT_FALSE(screen->okButton()->isEnabled()) << "an empty name waits for typing";
    // The message is posted straight to the disabled button, so the check covers a press that
    // arrives in spite of its state.
    screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_TRUE(created().empty());
}

TEST_F(NamingScreen, TheInputRefusesItsCharactersAndTheTwentyFirst)
{
    GuiCreateConvoy* screen = open();
    ASSERT_NE(screen, nullptr);
    // Refused characters vanish while their neighbours stay, so each of the first six rows ends as
    // Hanse. The next two mark the limit: a to t is twenty letters and is kept whole, and the u
    // after them is dropped. A blank inside a name is accepted.
    const struct {
        std::u16string typed;
        std::u16string shown;
    } cases[] = {
        {u"Han<se", u"Hanse"},
        {u"Han>se", u"Hanse"},
        {u"Han|se", u"Hanse"},
        {u"Han\nse", u"Hanse"},
        {u"Han\rse", u"Hanse"},
        {u"Han\tse", u"Hanse"},
        {u"abcdefghijklmnopqrst", u"abcdefghijklmnopqrst"},
        {u"abcdefghijklmnopqrstu", u"abcdefghijklmnopqrst"},
        {u"Gute Fahrt", u"Gute Fahrt"},
    };
    for (const auto& c : cases) {
        type(*screen, c.typed);
        EXPECT_EQ(utf8(shown(*screen)), utf8(c.shown)) << utf8(c.typed);
    }
}

TEST_F(NamingScreen, BlanksOnlyDisableOkAndTheCommitTrimsTheName)
{
    GuiCreateConvoy* screen = open();
    ASSERT_NE(screen, nullptr);
    // The rows switch OK off, on and off again, so a button that merely kept its earlier state
    // would fail. One letter among blanks is enough to enable it.
    const struct {
        std::u16string typed;
        bool ok;
    } cases[] = {{u"   ", false}, {u" a ", true}, {u"Hanse", true}, {u" ", false}};
    for (const auto& c : cases) {
        type(*screen, c.typed);
        EXPECT_EQ(screen->okButton()->isEnabled(), c.ok) << "\"" << utf8(c.typed) << "\"";
    }
    // Trimming takes blanks, tabs and line ends from both ends but leaves inner blanks, and text
    // made of nothing else becomes empty.
    const struct {
        std::u16string_view text;
        std::u16string_view trimmed;
    } trims[] = {{u"  Hanse  ", u"Hanse"}, {u"\t Hanse\r\n", u"Hanse"}, {u" \t\r\n", u""}, {u"Gute Fahrt", u"Gute Fahrt"}};
    for (const auto& t : trims) {
        EXPECT_EQ(utf8(GuiCreateConvoy::trimmed(t.text).view()), utf8(t.trimmed));
    }

    type(*screen, u"  Hanse  ");
    // Confirming writes the trimmed name back into the field, so the field and the later request
    // both read Hanse.
    screen->input()->confirmInput();
    dispatch();
    EXPECT_EQ(utf8(shown(*screen)), "Hanse");
    screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    const auto requests = created();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(utf8(requests[0]->payload().name.view()), "Hanse");
    EXPECT_EQ(requests[0]->payload().ship.get(), ship.get());
    // The pair of window 5 and false is the request to close this pop-up; sending the name closes
    // it too.
    EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{5, false}));
}

TEST_F(NamingScreen, CancelAndTheRightClickCloseWithoutARequest)
{
    for (const bool rightClick : {false, true}) {
        GuiCreateConvoy* screen = open();
        ASSERT_NE(screen, nullptr);
        // The right click calls the handler directly, whereas Cancel's message waits in a queue
        // until dispatch() delivers it.
        if (rightClick) {
            screen->onMouseUp(2, 10, 10);
        } else {
            screen->cancelButton()->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
        }
        EXPECT_TRUE(created().empty());
        EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{5, false})) << rightClick;
        // Carries out the close, so the second round opens a fresh pop-up instead of meeting the
        // first one.
        state().processWindowRequests();
    }
}

// The same pop-up opened by the cart-train list for the carts the player keeps in his home town,
// the town chosen on the map.
class TrekNamingScreen : public NamingScreen {
protected:
    // The base constructor has already set up the world, so the owner and his home town can be
    // used here.
    TrekNamingScreen() { owner->playerData->setCartCount(3, home->index); }

    // Differs from open() in its start: the sea map with a selected town, and no observed ship.
    // The same screen class sits at the same clip path, so the search is the same and trekMode()
    // tells the two uses apart.
    GuiCreateConvoy* openTrek()
    {
        goTo(Client::StateMgr::kSeaMap);
        state().selectTown(home);
        EXPECT_TRUE(client.proxies.trekList().openCreate());
        state().processWindowRequests();
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen =
                    NGFxGUI::guiCast<GuiCreateConvoy>(movie->findElement(NGFxGUI::crc32("_level0.createconvoy")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // Reads the label out of the running movie, so a test sees the text as the player would.
    std::u16string text(const char* child) const
    {
        return m_movie->instance()
            ->getVariable((std::string(GuiCreateConvoy::kDialog) + "." + child + ".textfeld.text").c_str())
            .toWide();
    }
    std::vector<const Client::ActionCl2SvTrekCreate*> treks() const
    {
        return queued<Client::ActionCl2SvTrekCreate>();
    }
};

TEST_F(TrekNamingScreen, ACartTrainIsProposedItsWordAndOkSendsTheTypedName)
{
    GuiCreateConvoy* screen = openTrek();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->trekMode());
    EXPECT_EQ(utf8(screen->defaultName().view()), "Cart train");
    EXPECT_EQ(utf8(shown(*screen)), "Cart train");
    EXPECT_EQ(utf8(text("text1")), "Name the cart train");
    // The title is searched for its words instead of compared whole, since the caption may carry
    // the markup of its template.
    EXPECT_NE(utf8(text("title")).find("New cart train"), std::string::npos) << utf8(text("title"));
    EXPECT_TRUE(screen->okButton()->isEnabled());

    type(*screen, u"  Salzwagen ");
    screen->input()->confirmInput();
    dispatch();
    screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    const auto requests = treks();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(utf8(requests[0]->payload().name.view()), "Salzwagen");
    EXPECT_EQ(requests[0]->payload().town.get(), home);
    EXPECT_EQ(requests[0]->payload().trader.get(), owner);
    // Both uses share one OK button, so the absence of a convoy request is checked as well.
    EXPECT_TRUE(created().empty()) << "no convoy";
    // The proxy keeps the chosen town while the pop-up is open and must let go of it once the
    // request is sent.
    EXPECT_EQ(client.proxies.trekList().heldTown(), nullptr);
    EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{5, false}));
}

TEST_F(TrekNamingScreen, BlanksOnlySendNothingAndCancelOrTheRightClickClose)
{
    for (const int way : {0, 1, 2}) {
        GuiCreateConvoy* screen = openTrek();
        ASSERT_NE(screen, nullptr);
        // All three ways end alike: no request, no held town and a close request. Pressing OK on a
        // blank name therefore closes the pop-up too, without creating anything.
        switch (way) {
        case 0:
            type(*screen, u"   ");
            EXPECT_FALSE(screen->okButton()->isEnabled());
            screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
            break;
        case 1:
            screen->cancelButton()->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
            break;
        default: screen->onMouseUp(2, 10, 10); break;
        }
        EXPECT_TRUE(treks().empty()) << way;
        EXPECT_EQ(client.proxies.trekList().heldTown(), nullptr) << way;
        EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{5, false})) << way;
        state().processWindowRequests();
    }
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiCreateConvoy.swf"); }

bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiCreateConvoy>(text, "_level0.createconvoy", owner);
}

TEST(CreateConvoyMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    // The intact movie has to bind first; otherwise the failures below would prove nothing about
    // the renamed clips.
    EXPECT_TRUE(initOver(movie, &proxies));
    for (const char* clip : {"<clip name=\"button_ok\"", "<clip name=\"button_exit\"", "<clip name=\"title\"",
                             "<clip name=\"text1\"", "<clip name=\"text_input\""}) {
        // Each round starts from a fresh copy, so exactly one clip is missing at a time.
        std::string broken = movie;
        const std::size_t at = broken.find(clip);
        // Stops here if the tag is not found, because replacing at npos would throw.
        ASSERT_NE(at, std::string::npos) << clip;
        broken.replace(at, std::string(clip).size(), "<clip name=\"missing\"");
        EXPECT_FALSE(initOver(broken, &proxies)) << clip;
    }
}

TEST(CreateConvoyMovie, TheControlsLieOnTheStageAndOnScreenApart)
{
    ScreenTest::expectMovieLayout({"GuiCreateConvoy.swf", "_level0.createconvoy",
                                   &ScreenTest::screenOf<GuiCreateConvoy>,
                                   {{"dialog.", {"button_ok", "button_exit", "text_input", "title", "text1"}}}});
}

TEST(CreateConvoyTexts, TheNamingTextIdsStandInBothLocaleTables)
{
    // The screen tests run on the small table of RegionNames, so the ids are checked here against
    // the locale tables themselves.
    const char* ids[] = {"ID_HTML_TMPL_CENTER_BOLD", "ID_GUI_KONVOI_CREATE", "ID_GUI_TREK_CREATE",
                         "ID_GUI_KONVOI_NAME_QUESTION", "ID_GUI_TREK_NAME_QUESTION", "ID_GUI_TREK", "ID_GUI_OK",
                         "ID_GUI_CANCEL", "ID_NAME_CONVOY_RG0_0"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
