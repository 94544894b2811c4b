// The sea map's and the town view's shells over their bundled movies, in a client whose state
// manager, proxies and GUI player are real: the town list and its choice, the exit button, the
// developer buttons and the signal that shows or hides the town view; bindings, layout, texts.
#include "client/Action/Send/ActionTown.h"
#include "client/GuiSignal.h"
#include "client/StateMgrFixture.h"
#include "client/Ui/UiProxyTownList.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/views/GuiSeaMap.h"
#include "screens/views/GuiTownView.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiSeaMap;
using NGFxGUI::GuiTownView;

// Opens the sea map and town view movies in a real GUI player, acts on them as a user would, and
// checks what reaches the client. The Shells fixture registers the screens and fills the town
// list; a test then opens a movie, posts a press or a list change, and dispatches the queues
// before it reads anything. Effects are read from the observation, the state manager and the send
// queue, which the tests clear between steps so that leftovers do not count. The ShellMovies tests
// need no client: they bind the bundled movie files directly and check clips and layout.
class ShellTexts : public l10ntest::LoadedTable {
public:
    ShellTexts() : LoadedTable({
            {"ID_GUI_EXIT_GAME", u"Exit game"},         {"ID_GUI_START_EDITOR", u"Start the editor"},
            {"ID_GUI_CREATE_OBJECT", u"Create an object"}, {"ID_GUI_PERFORMANCE_TEST", u"Performance test"},
            {"ID_GUI_TOWN_00", u"Aldersund"},           {"ID_GUI_TOWN_01", u"Brakmoor"},
        }) {}
};

// Two towns; the player's convoy lies in the second.
class Shells : public ClientTest::StateMgrFixture {
protected:
    Shells()
    {
        // The screens are registered before any open(), and the proxies are connected before the
        // towns go into their list.
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
        observation().setLocalPlayer(trader);
        observation().setLocalPlayerSlot(0);
        // The list rows follow the world's town order, so list id 0 is the trader's home and id 1
        // the town of his convoy.
        for (const auto& town : world->towns()) {
            client.proxies.townList().addTown(town.get());
        }
    }
    ~Shells() override
    {
        // The movies were created with a pointer to the client's proxies, so they are closed and
        // purged while those still stand. The observation then drops the trader and town it points
        // to before the world member goes, because members are destroyed only after this body has
        // run.
        player->closeAllMovies();
        player->purgeClosedMovies();
        observation().clear();
        observation().destroy();
        client.proxies.reset();
        sendQueue.clear();
    }

    template <class Screen>
    Screen* open(const char* file, const char* clip)
    {
        // The movie is kept in m_movie because dispatch() and text() work on the movie opened
        // last; both need open() to have succeeded.
        m_movie = player->createMovie(file, &client.proxies, false, 4, 0);
        // An element is looked up by the CRC of its full clip path. Null comes back when the movie
        // could not be created, which is why each test asserts the result before using it.
        return m_movie != nullptr ? NGFxGUI::guiCast<Screen>(m_movie->findElement(NGFxGUI::crc32(clip))) : nullptr;
    }
    void dispatch() const
    {
        // The movie's queue runs twice: handlers in the first round may post to the player's
        // queue, and handlers there may post back to the movie. Without the third call such an
        // answer would still lie undelivered when the test looks.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    void press(NGFxGUI::GuiButton* button) const
    {
        button->press(true);
        dispatch();
    }
    std::string text(const std::string& path) const
    {
        // The caption lies in a text field below the clip that is named, so callers pass the path
        // without that tail.
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }

    ShellTexts texts;
    // Members are built in the order they stand here and destroyed in reverse: the message central
    // must exist before it is installed, and the world before the pointers taken from it below.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Database::WorldOwner world =
        TestSupport::TestWorld().town().town().trader({.home = 0, .player = true}).build();
    Database::Trader* trader = world->traders()[0].get();
    Database::Town* second = world->towns()[1].get();
    // This member matters for its initialiser: the convoy gives the player something in the second
    // town, so that town may be entered while his home may not.
    Database::Convoy& convoy = TestSupport::TestWorld::addConvoy(*trader, second, {.ships = 1});
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(Shells, TheSeaMapListsTheTownsAndAChosenTownIsEntered)
{
    goTo(Client::StateMgr::kSeaMap);
    GuiSeaMap* screen = open<GuiSeaMap>("ui/GuiSeaMap.swf", "_level0.seamap");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(m_movie->activeScreen(), screen);
    NGFxGUI::GuiList* list = screen->townList();
    ASSERT_EQ(list->itemCount(), 2);
    EXPECT_EQ(text("_level0.seamap.townlist.list_item_0.button_set.mctext"), "Aldersund");
    EXPECT_EQ(text("_level0.seamap.townlist.list_item_1.button_set.mctext"), "Brakmoor");

    // The test posts the change message itself after setting the selection, and dispatch() carries
    // it to the screen.
    list->selectById(1);
    list->post(NGFxGUI::GuiMessage::kChanged);
    dispatch();
    EXPECT_EQ(observation().town(), second) << "the town is observed and its state queued";
    EXPECT_EQ(state().stateQueue(), (std::vector<std::uint32_t>{Client::StateMgr::kTown}));

    // Where the player has nothing, the town is not entered.
    state().clearStateQueue();
    // The town observed by the first choice is taken away again, otherwise the null check below
    // could not tell a refused choice from a leftover.
    observation().observeTown(nullptr);
    list->selectById(0);
    list->post(NGFxGUI::GuiMessage::kChanged);
    dispatch();
    EXPECT_EQ(observation().town(), nullptr);
    EXPECT_TRUE(state().stateQueue().empty());
}

TEST_F(Shells, TheSeaMapsExitGameButtonOnlyClearsTheLeaveFlagAndLeavesTheGameRunning)
{
    goTo(Client::StateMgr::kSeaMap);
    GuiSeaMap* screen = open<GuiSeaMap>("ui/GuiSeaMap.swf", "_level0.seamap");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text("_level0.seamap.button_1.button_set.mctext"), "Exit game");
    // The flag is raised first so that clearing it can be seen, and the send queue is emptied so
    // that the final zero counts only what the press sends.
    client.proxies.gameLeave = true;
    sendQueue.clear();
    press(screen->exitButton());
    EXPECT_FALSE(client.proxies.gameLeave);
    // The button's text says more than it does: no state, no window, no request follows.
    EXPECT_EQ(state().currentState(), Client::StateMgr::kSeaMap);
    EXPECT_TRUE(state().stateQueue().empty());
    EXPECT_TRUE(state().windowRequests().empty());
    EXPECT_EQ(sendQueue.size(), 0u);
}

TEST_F(Shells, TheTownViewsButtonsBuildWhereThePlayerIsAndOpenThePerformanceTest)
{
    GuiTownView* screen = open<GuiTownView>("ui/GuiTownView.swf", "_level0.townview");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(text("_level0.townview.button_1.button_set.mctext"), "Start the editor");
    EXPECT_EQ(text("_level0.townview.button_2.button_set.mctext"), "Create an object");
    EXPECT_EQ(text("_level0.townview.button_3.button_set.mctext"), "Performance test");

    // Outside a town and outside the game: nothing.
    press(screen->button(2));
    press(screen->button(3));
    EXPECT_TRUE(queued<Client::ActionPlayerBuildHouse>().empty());
    EXPECT_TRUE(state().windowRequests().empty());

    // Now the state and the observed town, which the first presses lacked, are both set. The same
    // two buttons are expected to act.
    goTo(Client::StateMgr::kTown);
    observation().observeTown(second);
    sendQueue.clear();
    press(screen->button(1));
    EXPECT_EQ(sendQueue.size(), 0u) << "the editor button does nothing";
    press(screen->button(2));
    const auto built = queued<Client::ActionPlayerBuildHouse>();
    // An ASSERT, because built[0] is read next and an empty result would be indexed out of range.
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built[0]->payload().type, 47);
    EXPECT_EQ(built[0]->payload().town.get(), second);
    EXPECT_EQ(built[0]->payload().trader.get(), trader);
    EXPECT_EQ(built[0]->payload().pose.x, 0.0f);
    EXPECT_EQ(built[0]->payload().pose.y, 0.0f);
    press(screen->button(3));
    EXPECT_EQ(state().windowRequests(),
              (std::vector<Client::StateMgr::WindowRequest>{{GuiTownView::kPerformanceTestWindow, true}}));
    press(screen->button(3));
    EXPECT_EQ(state().windowRequests().size(), 1u) << "a pending window is not asked for twice";
}

TEST_F(Shells, TheTownViewSignalShowsOrHidesTheWholeMovie)
{
    GuiTownView* screen = open<GuiTownView>("ui/GuiTownView.swf", "_level0.townview");
    ASSERT_NE(screen, nullptr);
    // Each non-zero value follows a zero, so it has to bring a hidden movie back; the 2 shows that
    // values other than 1 count as shown too.
    for (const std::int32_t shown : {0, 2, 0, 1}) {
        guiSignals.send(Client::GuiSignalId::GuiShown, shown, -1, 0);
        dispatch();
        EXPECT_EQ(m_movie->instance()->getVariable("_level0._visible").toBool(), shown != 0) << shown;
    }
}

TEST(ShellMovies, TheShellsBindTheirBundledMoviesAndFailWithoutARequiredClip)
{
    struct Case {
        const char* file;
        const char* clip;
        std::vector<const char*> required;
        // A plain function pointer is enough because the lambdas below capture nothing; each one
        // makes its own proxies, which live just as long as the binding check.
        bool (*init)(const std::string&, const char*);
    };
    const auto seaMap = [](const std::string& text, const char* clip) {
        Client::UiProxySet proxies;
        return ScreenTest::initOver<GuiSeaMap>(text, clip, &proxies);
    };
    const auto townView = [](const std::string& text, const char* clip) {
        Client::UiProxySet proxies;
        return ScreenTest::initOver<GuiTownView>(text, clip, &proxies);
    };
    const Case cases[] = {
        {"GuiSeaMap.swf", "_level0.seamap", {"button_1", "townlist"}, seaMap},
        {"GuiTownView.swf", "_level0.townview", {"button_1", "button_2", "button_3"}, townView},
    };
    for (const Case& c : cases) {
        const std::string movie = ScreenTest::bundledMovie(c.file);
        ASSERT_FALSE(movie.empty()) << c.file;
        // The untouched movie has to bind first; only then does a failure below point to the
        // renamed clip.
        EXPECT_TRUE(c.init(movie, c.clip)) << c.file;
        for (const char* clip : c.required) {
            // Each round starts from a fresh copy, so exactly one required clip is missing at a
            // time.
            std::string broken = movie;
            // The closing quote is part of the search text, so button_1 cannot match a longer name
            // such as button_10.
            const std::string quoted = std::string("<clip name=\"") + clip + "\"";
            const std::size_t at = broken.find(quoted);
            // Must stop here on a miss: replace() with npos as its position would throw.
            ASSERT_NE(at, std::string::npos) << clip;
            broken.replace(at, quoted.size(), "<clip name=\"missing\"");
            EXPECT_FALSE(c.init(broken, c.clip)) << c.file << ": " << clip;
        }
    }
}

TEST(ShellMovies, TheShellsButtonsAndRowsLieOnTheStageAndOnScreenApart)
{
    std::vector<std::string> seaMap = {"button_1"};
    // Gives list_item_0 to list_item_6, so eight names with the button. The rows are checked as
    // the movie places them, whatever number of towns a world has.
    for (int i = 0; i < 7; ++i) {
        seaMap.push_back("townlist.list_item_" + std::to_string(i));
    }
    const ScreenTest::MovieLayout layouts[] = {
        {"GuiSeaMap.swf", "_level0.seamap", &ScreenTest::screenOf<GuiSeaMap>, {{"", seaMap}}},
        {"GuiTownView.swf", "_level0.townview", &ScreenTest::screenOf<GuiTownView>,
         {{"", {"button_1", "button_2", "button_3"}}}},
    };
    for (const ScreenTest::MovieLayout& layout : layouts) {
        ScreenTest::expectMovieLayout(layout);
    }
}

TEST(ShellTexts, TheShellsTextIdsStandInBothLocaleTables)
{
    // The suite shares only its name with the class above, whose own small table is not loaded
    // here. A new button text on either screen needs its id added to this list.
    const char* ids[] = {"ID_GUI_EXIT_GAME", "ID_GUI_START_EDITOR", "ID_GUI_CREATE_OBJECT", "ID_GUI_PERFORMANCE_TEST",
                         "ID_GUI_TOWN_00"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
