// The window of the saved trade routes over its bundled movie, opened through the trade-route
// proxy of a client whose state manager and GUI player are real: the two modes, the typed name,
// the selection and the list's rebuild after the saved routes change, and the movie's bindings,
// layout and texts.
#include "client/StateMgrFixture.h"
#include "client/GuiSignal.h"
#include "client/Ui/UiDialogList.h"
#include "client/Ui/UiProxyAutoTrade.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Convoy.h"
#include "database/Trade/AutoTradeRoute.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/Trader.h"
#include "database/SeaMap/RouteTownList.h"
#include "database/Towns/Town.h"
#include "database/Traders/Office.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "platform/kit/ArrayStreamWriter.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/trade/GuiTradeRouteLoadSave.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Client::UiProxyAutoTrade;
using NGFxGUI::GuiTradeRouteLoadSave;

// Narrows each UTF-16 unit to a single byte, so the result is right for ASCII only; u"Baltic"
// survives, but a unit above 0x7F would no longer be valid UTF-8. Enough for the ASCII names
// compared and printed here.
std::string utf8(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text) {
        out.push_back(static_cast<char>(c));
    }
    return out;
}

class RouteTexts : public l10ntest::LoadedTable {
public:
    // The literals expected below, such as "Load route" or "No routes", are these pairs. They do
    // not depend on the wording of the bundled tables, which the last test checks for the ids
    // alone.
    RouteTexts() : LoadedTable({
            {"ID_GUI_ROUTE_SAVE", u"Save route"},       {"ID_GUI_ROUTE_LOAD", u"Load route"},
            {"ID_GUI_SAVE", u"Save"},                   {"ID_GUI_LOAD", u"Load"},
            {"ID_GUI_DELETE", u"Delete"},               {"ID_GUI_CANCEL", u"Cancel"},
            {"ID_GUI_NO_TRADEROUTES", u"No routes"},    {"ID_GUI_TRADEROUTE_ENTER_NAME", u"Enter a name"},
            {"ID_GUI_TRADEROUTE_SELECT_ROUTE", u"Select a route"},
        }) {}
};

// A saved route's file: the record of a route without stops, then the display name.
std::string routeFile(const char16_t* displayName)
{
    auto route = Core::makeRef<Database::AutoTradeRoute>();
    // A route without stops has no town or office to refer to, so both arrays can stay empty.
    const Database::RecordArray<Database::Town> towns;
    const Database::RecordArray<Database::Office> offices;
    std::vector<std::uint8_t> record;
    kit::ArrayStreamWriter stream(record);
    route->writeFile(stream, Database::RouteTownList(towns, offices));
    std::string bytes(record.begin(), record.end());
    bytes += std::string("\xFE\xAF\xDE\xBA", 4);
    // Appends the name as UTF-16 with the low byte first: u'N' (0x004E) becomes 4E 00. The loop
    // stops at the terminator without copying it, so the return line adds it.
    for (const char16_t* unit = displayName; *unit != u'\0'; ++unit) {
        bytes.push_back(static_cast<char>(*unit & 0xFF));
        bytes.push_back(static_cast<char>(*unit >> 8));
    }
    // Two zero bytes end the UTF-16 name. They are built by count because a "\0\0" literal
    // appended as a C string would count as empty.
    return bytes + std::string(2, '\0');
}

// The player's convoy is selected: the proxy opens the window for it.
class RouteFilesScreen : public ClientTest::StateMgrFixture {
protected:
    // Screens are registered and the proxies connected here, before a test can open a window. The
    // slot and trader given to the observation make the convoy's owner the local player.
    RouteFilesScreen()
    {
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        client.proxies.connect(&client);
        observation().setLocalPlayer(trader.get());
        observation().setLocalPlayerSlot(0);
        convoy->initialize(trader.get(), Core::makeRef<Database::GoodsContainer>().get(), 0);
    }
    // The body runs while the trader, the convoy, the texts and the message central still exist,
    // since members are destroyed only after it. Movies are closed and purged first, so no screen
    // outlives the observation and the convoy it was opened for.
    ~RouteFilesScreen() override
    {
        player->closeAllMovies();
        player->purgeClosedMovies();
        observation().clear();
        observation().destroy();
        convoy->initialize(nullptr, nullptr, 0);
    }

    UiProxyAutoTrade& routes() { return client.proxies.autoTrade(); }

    // Hands the proxy a file built in memory, so no disk is involved. Call it before open(): the
    // routes become rows in the order of the calls, the second call giving row 1.
    void addRoute(const char16_t* name)
    {
        const std::string file = routeFile(name);
        routes().loadRouteFile(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    }

    // Opens the window in the mode through the proxy and finds its screen.
    GuiTradeRouteLoadSave* open(std::uint8_t mode)
    {
        // The order counts: the convoy is observed before the proxy is asked for the window, and
        // the movie is searched for only after the window requests were processed. Mode 0 loads,
        // mode 1 saves.
        goTo(Client::StateMgr::kSeaMap);
        observation().observeConvoy(convoy.get());
        routes().openLoadSave(mode);
        state().processWindowRequests();
        // Each open movie is asked for the element under the hash of the screen's path, and the
        // cast passes over an element of another type. Only a hit sets m_movie, which the helpers
        // below dereference, so a test must assert that open() found the screen before using them.
        for (const auto& movie : player->movies()) {
            if (auto* screen =
                    NGFxGUI::guiCast<GuiTradeRouteLoadSave>(movie->findElement(NGFxGUI::crc32("_level0.loadsave")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    void dispatch() const
    {
        // The movie's queue runs twice: what the player's handlers post to the movie in the second
        // step would otherwise wait for the next call.
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // The player types the text into the name input.
    void type(GuiTradeRouteLoadSave& screen, std::u16string_view text)
    {
        // The text goes straight into the movie's field, past the keyboard, so the input is told
        // of the change by hand; the dispatch then lets the screen react.
        m_movie->instance()->setVariable("_level0.loadsave.dialog.text_name.textfeld.text", movie::Value(std::u16string(text)));
        screen.nameInput()->onTextChanged();
        dispatch();
    }
    std::string text(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + ".textfeld.text").c_str()).toUtf8();
    }
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((path + "._visible").c_str()).toBool();
    }

    static constexpr const char* kDialog = "_level0.loadsave.dialog";

    // Must precede installedCentral, which is built from its pointer. Destruction runs in reverse,
    // so the installed instance is withdrawn while the central is still alive.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    RouteTexts texts;
    Core::RefPtr<Database::Trader> trader = Core::makeRef<Database::Trader>();
    Core::RefPtr<Database::Convoy> convoy = Core::makeRef<Database::Convoy>();
    // Borrowed from the player, which owns the movies; null until open() succeeds.
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(RouteFilesScreen, LoadModeWithoutRoutesShowsTheEmptyTextAndOffersNothing)
{
    GuiTradeRouteLoadSave* screen = open(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->saveMode());
    const std::string dialog = kDialog;
    EXPECT_EQ(text(dialog + ".bg.headline"), "Load route");
    EXPECT_EQ(text(dialog + ".button_save.button_set.mctext"), "Load");
    EXPECT_TRUE(visible(dialog + ".text_info"));
    EXPECT_EQ(text(dialog + ".text_info"), "No routes");
    EXPECT_TRUE(visible(dialog + ".bg_pic"));
    EXPECT_FALSE(visible(dialog + ".filelist"));
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->deleteButton()->isEnabled());
    EXPECT_FALSE(screen->nameInput()->isFocusable());
    // An index of -1 means that no route is selected.
    EXPECT_EQ(screen->selectedIndex(), -1);
}

TEST_F(RouteFilesScreen, SaveModeEnablesSavingForATypedNameOnly)
{
    GuiTradeRouteLoadSave* screen = open(1);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->saveMode());
    EXPECT_EQ(text(std::string(kDialog) + ".bg.headline"), "Save route");
    // Saving is offered right after opening, before any text change; the check for blanks shows
    // only once the text changes.
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    EXPECT_FALSE(screen->deleteButton()->isEnabled());
    EXPECT_TRUE(screen->nameInput()->isFocusable());
    type(*screen, u" \t ");
    EXPECT_FALSE(screen->saveButton()->isEnabled()) << "blanks are no name";
    type(*screen, u"B");
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    // Blanks only send nothing; a name is handed on without the blanks around it.
    type(*screen, u"   ");
    screen->confirm();
    // Checked ahead of the valid name, because typedName() is empty only as long as nothing was
    // handed on. After "Baltic" an ignored confirm could not be told from a repeated one.
    EXPECT_TRUE(routes().typedName().empty());
    type(*screen, u"  Baltic\t ");
    screen->confirm();
    EXPECT_EQ(routes().typedName(), u"Baltic");
}

TEST_F(RouteFilesScreen, EnterGreysTheNameAndConfirmsIt)
{
    GuiTradeRouteLoadSave* screen = open(1);
    ASSERT_NE(screen, nullptr);
    type(*screen, u"North");
    // Stands for the Enter key in the input; the dispatch after it brings the confirmation to the
    // screen.
    screen->nameInput()->confirmInput();
    dispatch();
    EXPECT_EQ(m_movie->instance()->getVariable((std::string(kDialog) + ".text_name.textfeld.textColor").c_str()).toNumber(),
              double(GuiTradeRouteLoadSave::kConfirmedColour));
    EXPECT_EQ(routes().typedName(), u"North");
}

TEST_F(RouteFilesScreen, SelectingARouteCopiesItsNameAndTheListsChangeClearsTheSelection)
{
    addRoute(u"Baltic");
    // The markup in this name tells two treatments apart: the list and the name input show it as
    // typed, while the question to the player gets it escaped.
    addRoute(u"North <b>&</b> Sea");
    GuiTradeRouteLoadSave* screen = open(1);
    ASSERT_NE(screen, nullptr);
    const std::string dialog = kDialog;
    EXPECT_TRUE(visible(dialog + ".filelist"));
    EXPECT_FALSE(visible(dialog + ".text_info"));
    EXPECT_FALSE(visible(dialog + ".bg_pic"));
    ASSERT_EQ(screen->list()->itemCount(), 2);
    EXPECT_EQ(text(dialog + ".filelist.list_item_1.button_set.mctext"), "North <b>&</b> Sea");
    // The saved file holds a route without stops, hence "0".
    EXPECT_EQ(text(dialog + ".filelist.list_item_1.button_set.text_towns"), "0");

    screen->list()->selectIndex(1, -1, true);
    // Called directly, so the selected row is taken over without waiting for a message.
    screen->updateSelection();
    EXPECT_EQ(screen->selectedIndex(), 1);
    EXPECT_EQ(utf8(screen->nameInput()->text()), "North <b>&</b> Sea");
    EXPECT_TRUE(screen->deleteButton()->isEnabled());

    // The delete button asks about the selected route.
    screen->deleteButton()->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(routes().chosenRoute(), 1);
    // The question names that saved route, its markup escaped.
    EXPECT_EQ(client.proxies.dialogList().dialogFacts("TradeRouteDeleteDialog").name,
              u"North &lt;b&gt;&amp;&lt;/b&gt; Sea");

    // No route was removed here: the signal alone makes the screen rebuild its list and drop the
    // selection, and the name field goes back to its prompt.
    player->messageQueue().post(*Core::makeRef<Client::GuiSignal>(Client::GuiSignalId::SavedRoutes, 0, -1, 0));
    dispatch();
    EXPECT_EQ(screen->selectedIndex(), -1);
    EXPECT_FALSE(screen->deleteButton()->isEnabled());
    EXPECT_EQ(text(dialog + ".text_name"), "Enter a name");
}

TEST(RouteFilesNames, BlanksTabsAndLineBreaksAreTrimmedFromBothEnds)
{
    struct Case {
        std::u16string_view typed;
        std::u16string_view kept;
    };
    // Only the ends are trimmed: the blank inside "North Sea" and "a b" stays, and a name of
    // nothing but blanks becomes empty.
    const Case cases[] = {{u"  Baltic  ", u"Baltic"}, {u"\t\r\nNorth Sea\n", u"North Sea"}, {u"   ", u""},
                          {u"", u""},                 {u"a b", u"a b"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GuiTradeRouteLoadSave::trimmedName(c.typed), c.kept) << utf8(c.typed);
    }
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiTradeRouteLoadSave.swf"); }

// Takes the movie's content rather than a file name, so that a test can pass a changed copy.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiTradeRouteLoadSave>(text, "_level0.loadsave", owner);
}

TEST(RouteFilesMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    ScreenTest::expectEachClipRequired(
        movie,
        {
            "name=\"button_exit\"", "name=\"button_save\"", "name=\"button_delete\"", "name=\"headline\"",
            "name=\"text_info\"", "name=\"text_name\"", "name=\"filelist\""
        },
        [&](const std::string& broken) { return initOver(broken, &proxies); });
}

TEST(RouteFilesMovie, TheButtonsAndTheNameLieInsideTheWindowApartOnScreen)
{
    ScreenTest::expectMovieLayout({"GuiTradeRouteLoadSave.swf", "_level0.loadsave",
                                   &ScreenTest::screenOf<GuiTradeRouteLoadSave>,
                                   {{"dialog.", {"button_save", "button_delete", "text_name", "filelist"}, {}, "dialog"}}});
}

TEST(RouteFilesTexts, TheWindowsTextIdsStandInBothLocaleTables)
{
    // Kept by hand: a new text id of the window has to be added here too. The last four belong to
    // warnings and are not in RouteTexts.
    const char* ids[] = {"ID_GUI_ROUTE_SAVE", "ID_GUI_ROUTE_LOAD", "ID_GUI_SAVE", "ID_GUI_LOAD", "ID_GUI_DELETE",
                         "ID_GUI_CANCEL", "ID_GUI_NO_TRADEROUTES", "ID_GUI_TRADEROUTE_ENTER_NAME",
                         "ID_GUI_TRADEROUTE_SELECT_ROUTE", "ID_GUI_WARNING", "ID_GUI_ROUTE_WARNING_LOAD",
                         "ID_GUI_ROUTE_WARNING_DELETE", "ID_GUI_ROUTE_WARNING_OVERWRITE"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
