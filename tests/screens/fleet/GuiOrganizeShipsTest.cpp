// The ship reorganisation window over its bundled movie, opened through the convoy proxy for a
// convoy of the player lying in its home town: the harbour situation (harbour ships on the left,
// no captains and sailors, the background for 505), the two-convoy situation (captains, the
// sailor control, the background for 630), the moves a dropped row asks for, the sailor presses,
// the close controls, and the movie's bindings, layout and text ids.
#include "client/StateMgrFixture.h"
#include "client/Action/Send/ActionConvoy.h"
#include "client/Action/Send/ActionShip.h"
#include "client/Action/Send/ActionTrek.h"
#include "client/GuiSignal.h"
#include "client/GuiSignals.h"
#include "client/Ui/UiProxyTrekList.h"
#include "client/Simulation/Simulation.h"
#include "core/Messaging/MessageCentral.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Traders/PlayerData.h"
#include "l10n/L10nLib.h"
#include "l10n/LoadedTable.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "platform/movie/MovieReader.h"
#include "platform/movie/MovieView.h"
#include "screens/fleet/GuiOrganizeShips.h"
#include "screens/common/ScreenRegistry.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include "support/MovieChecks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using NGFxGUI::GuiOrganizeShips;

// Fixture of one town and one player trader who owns two convoys, of two ships and one ship, and a
// third ship laid up in the harbour. Tests open the window through the client's proxies, call the
// screen's handlers or post messages to its controls, and then read either the actions waiting in
// the send queue or the variables of the movie. No server answers here, so a test that wants
// changed data changes the records itself and sends the signal.
class OrganizeScreen : public ClientTest::StateMgrFixture {
protected:
    OrganizeScreen()
    {
        // The screens get the fixture's own proxies and client, so the window that open() finds
        // works on the same objects the tests inspect.
        NGFxGUI::registerScreens(*player, {client.proxies, &client});
        // Three entries give the indices 0 to 2, which covers the ship types 2 and 1 of the
        // convoys built below.
        rules->shipTypes.resize(3);
        simulation.init(&client, *rules);
        client.simulation = &simulation;
        world->setWorldTime(100);
        simulation.setWorld(world.get());
        client.proxies.connect(&client);
        observation().setLocalPlayer(owner);
        observation().setLocalPlayerSlot(0);
        convoy = &TestSupport::TestWorld::addConvoy(*owner, home, {.cargo = true, .ships = 2, .shipType = 2});
        other = &TestSupport::TestWorld::addConvoy(*owner, home, {.cargo = true, .ships = 1, .shipType = 1});
        // Owner, lay-up place and the town's own list are set by hand, so that ship and town agree
        // about where the ship lies.
        laidUp = Core::makeRef<Database::Ship>();
        laidUp->setOwner(owner);
        laidUp->setLayUpLocation(home);
        home->dataPart->laidUpShips.push_back(laidUp);
        // Ids run on from 100: the two convoys get 100 and 101 and the laid-up ship 102. The ships
        // in the convoys follow in the next loop with 103 to 105. Records added later, in a test
        // or a derived fixture, go on from nextId so that no id is given twice.
        for (Database::Data* record : std::initializer_list<Database::Data*>{convoy, other, laidUp.get()}) {
            client.translation.add(nextId++, *record);
        }
        for (const auto* held : {convoy, other}) {
            for (const auto& ship : held->ships()) {
                client.translation.add(nextId++, *ship);
            }
        }
    }
    ~OrganizeScreen() override
    {
        // The movies go first, while the proxies and the records their screens work with still
        // exist. The observation and the send queue are emptied before the world goes, which as a
        // member outlives this body.
        player->closeAllMovies();
        player->purgeClosedMovies();
        client.proxies.reset();
        observation().clear();
        observation().destroy();
        sendQueue.clear();
        simulation.reset();
        // The simulation is a member of this class and is destroyed before the base fixture's
        // client, so the client must not keep the pointer.
        client.simulation = nullptr;
    }

    // Opens the window in the town and returns its screen, or null if no movie holds it. The
    // second convoy is the only difference between the two situations: without it the harbour is
    // the left side. On success m_movie is set, which dispatch(), visible() and number() need, so
    // a test has to open the window first.
    GuiOrganizeShips* open(bool twoConvoys)
    {
        goTo(Client::StateMgr::kTown);
        observation().observeTown(home);
        observation().observeConvoy(convoy);
        if (twoConvoys) {
            observation().observeSecondConvoy(other);
        }
        // EXPECT is used because ASSERT returns without a value and so does not compile in a
        // function that returns a pointer. The call only files a request; the next line carries it
        // out.
        EXPECT_TRUE(client.proxies.convoy().openOrganize());
        state().processWindowRequests();
        // Whatever opening the window queued is dropped, so the tests count only the actions they
        // cause themselves.
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen = NGFxGUI::guiCast<GuiOrganizeShips>(
                    movie->findElement(NGFxGUI::crc32("_level0.organize_ships")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // Delivers posted messages until their effects have arrived. The movie's queue runs a second
    // time because handling the player's queue can put new messages into it.
    void dispatch() const
    {
        m_movie->queue().dispatchAll();
        player->messageQueue().dispatchAll();
        m_movie->queue().dispatchAll();
    }
    // The path is relative to the dialog clip: "group_captain" reads the _visible property of that
    // clip below kDialog.
    bool visible(const std::string& path) const
    {
        return m_movie->instance()->getVariable((std::string(GuiOrganizeShips::kDialog) + "." + path + "._visible").c_str())
            .toBool();
    }
    // Unlike visible(), this takes the property as part of the path, as in "bg.bottom._y".
    double number(const std::string& path) const
    {
        return m_movie->instance()->getVariable((std::string(GuiOrganizeShips::kDialog) + "." + path).c_str()).toNumber();
    }
    template <class R>
    std::vector<const R*> sent() const
    {
        return queued<R>();
    }

    // Members are destroyed in reverse order, so installedCentral, which holds a plain pointer to
    // this object, goes before it does.
    Core::RefPtr<Core::MessageCentral> central = Core::makeRef<Core::MessageCentral>();
    TestSupport::ReplacedInstance<Core::MessageCentral> installedCentral{central.get()};
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Client::Simulation simulation;
    // The world owns its records; home and owner below are borrowed pointers into it. They are
    // initialised in order of declaration, so they have to stay after the world.
    Database::WorldOwner world =
        TestSupport::TestWorld().town({.market = true}).trader({.home = 0, .player = true}).build();
    Database::Town* home = world->towns()[0].get();
    Database::Trader* owner = world->traders()[0].get();
    Database::Convoy* convoy = nullptr;
    Database::Convoy* other = nullptr;
    Core::RefPtr<Database::Ship> laidUp;
    std::uint32_t nextId = 100;
    NGFxGUI::GuiMovieBase* m_movie = nullptr;
};

TEST_F(OrganizeScreen, TheHarbourSituationHidesCaptainsAndSailorsAndADroppedRowAsksForItsMove)
{
    GuiOrganizeShips* screen = open(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(visible("group_captain"));
    EXPECT_FALSE(visible("sailor_control"));
    EXPECT_EQ(number("bg.bottom._y"), GuiOrganizeShips::kHarbourHeight);
    EXPECT_EQ(screen->leftList()->itemCount(), 1) << "the ship laid up in the harbour";
    EXPECT_EQ(screen->rightList()->itemCount(), 2) << "the convoy's ships";

    // A harbour row dropped on its own list asks for nothing; on the convoy's list it joins it.
    NGFxGUI::GuiListElement* row = screen->leftList()->rowElement(0);
    ASSERT_NE(row, nullptr);
    // The handler is called directly in place of a drag with the mouse. It queues its action at
    // once, so no dispatch() is needed before looking.
    screen->onDropOnOtherList(screen->leftList(), row, screen->leftList(), 0);
    EXPECT_TRUE(sent<Client::ActionShipTransfer>().empty());
    screen->onDropOnOtherList(screen->leftList(), row, screen->rightList(), 0);
    const auto moves = sent<Client::ActionShipTransfer>();
    // The queue was not cleared between the two drops, so a count of one also shows again that the
    // first drop sent nothing.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]->payload().ship.get(), laidUp.get());
    EXPECT_EQ(moves[0]->payload().convoy.get(), convoy);
}

TEST_F(OrganizeScreen, WithTwoConvoysEachSailorPressMovesFourTheWayOfItsArrow)
{
    GuiOrganizeShips* screen = open(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(visible("group_captain"));
    EXPECT_TRUE(visible("sailor_control"));
    EXPECT_EQ(number("bg.bottom._y"), GuiOrganizeShips::kConvoysHeight);
    EXPECT_EQ(screen->leftList()->itemCount(), 1) << "the second convoy's ship";

    // The left list shows the second convoy and the right list the selected one. An arrow to the
    // left therefore takes sailors from convoy and gives them to other, and the arrow to the right
    // does the reverse.
    const struct {
        std::int32_t kind;
        Database::Convoy* from;
        Database::Convoy* to;
    } cases[] = {{NGFxGUI::GuiTransferControl::kMovedLeft, convoy, other},
                 {NGFxGUI::GuiTransferControl::kMovedRight, other, convoy}};
    for (const auto& c : cases) {
        // Without this the second case would find the first case's transfer as well and count two.
        sendQueue.clear();
        screen->sailors()->post(c.kind);
        dispatch();
        const auto moves = sent<Client::ActionPlayerConvoyTransferSailors>();
        ASSERT_EQ(moves.size(), 1u) << c.kind;
        EXPECT_EQ(moves[0]->payload().source.get(), c.from);
        EXPECT_EQ(moves[0]->payload().target.get(), c.to);
        EXPECT_EQ(moves[0]->payload().count, 4u);
    }
    sendQueue.clear();
    // One press has to yield a single swap action for both convoys, not one move for each captain.
    screen->captainControl(true)->post(NGFxGUI::GuiMessage::kPressed);
    dispatch();
    EXPECT_EQ(sent<Client::ActionPlayerConvoySwapCaptains>().size(), 1u);
}

TEST_F(OrganizeScreen, TheExitButtonAndTheRightClickEndTheOrganisation)
{
    for (const bool rightClick : {false, true}) {
        GuiOrganizeShips* screen = open(false);
        ASSERT_NE(screen, nullptr);
        if (rightClick) {
            // Button 2 is the right button here. The call goes straight to the screen, so unlike
            // the posted press of the exit button it needs no dispatch().
            screen->onMouseUp(2, 10, 10);
        } else {
            screen->exitButton()->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
        }
        EXPECT_EQ(client.proxies.convoy().organiseMode(), Client::UiProxyConvoy::kOrganiseClosed) << rightClick;
        // The request to close window 4 is read while it still waits; it is carried out only
        // afterwards, so that the next round can open the window anew. The extra parentheses keep
        // the macro from splitting the braces at their comma.
        EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{4, false}));
        state().processWindowRequests();
    }
}

TEST_F(OrganizeScreen, AChangedConvoyHasItsListFilledAgain)
{
    GuiOrganizeShips* screen = open(false);
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->rightList()->itemCount(), 2);
    auto joined = Core::makeRef<Database::Ship>();
    joined->setOwner(owner);
    // The record changes without any signal, so from here on the convoy has three ships while the
    // list still shows two.
    convoy->addShip(joined.get());
    client.translation.add(nextId++, *joined);
    // The senders name the changed convoy in the second argument.
    const std::int32_t convoyId = client.proxies.convoy().selectedConvoyId();
    // A signal with a different id must not refill the list. Had the screen ignored the id, the
    // count would already be 3 here, since the ship has joined.
    guiSignals.send(Client::GuiSignalId::Convoy, Client::ConvoySignal::kOne, convoyId + 1, 0);
    dispatch();
    EXPECT_EQ(screen->rightList()->itemCount(), 2) << "another convoy's change";
    guiSignals.send(Client::GuiSignalId::Convoy, Client::ConvoySignal::kOne, convoyId, 0);
    dispatch();
    EXPECT_EQ(screen->rightList()->itemCount(), 3);
    // The ship leaves the convoy before the local reference ends. No ASSERT follows addShip(), so
    // this line is reached even if a check above fails.
    convoy->removeShip(joined.get());
}

// The texts of the cart situation.
class CartTexts : public l10ntest::LoadedTable {
public:
    // Short made-up texts, so the tests can compare what the movie shows with exact strings.
    CartTexts() : LoadedTable({{"ID_GUI_ORGANIZE_CARTS", u"Organise carts"},
                                                   {"ID_GUI_ORGANIZE_SHIPS", u"Organise ships"},
                                                   {"ID_GUI_ORGANIZE_CART_INFO", u"Drag carts"},
                                                   {"ID_GUI_TOWN_00", u"Harbourtown"}}) {}
};

// Window 7: the player's cart train of three carts standing in his home town, where two more of
// his carts wait and carts may be changed.
class OrganizeCarts : public OrganizeScreen {
protected:
    OrganizeCarts()
    {
        rules->shipTypes.resize(8);
        home->addFlags(Client::UiProxyTrekList::kTownCartsChangeable);
        // These two waiting carts are the rows the left list must show.
        owner->playerData->setCartCount(2, home->index);
        owner->playerData->setCustomName(1, u"Beta");
        auto cargo = Core::makeRef<Database::GoodsContainer>();
        cargo->setCapacity(300);
        trek = Core::makeRef<Database::Trek>();
        trek->initialize(owner, 0, home, cargo.get(), 1);
        // The first number is the count of carts, the three rows expected on the right.
        trek->setCounts(3, 6, 0);
        client.translation.add(nextId++, *trek);
    }
    // The derived destructor runs before the base one, so the train is dissolved while its owner
    // and town still exist.
    ~OrganizeCarts() override { trek->dissolve(); }

    // The counterpart of open() for the cart train: it observes the train in place of a convoy and
    // asks the train proxy. The same screen class under the same clip path serves both, and
    // cartMode() tells them apart.
    GuiOrganizeShips* openCarts()
    {
        goTo(Client::StateMgr::kTown);
        observation().observeTown(home);
        observation().observeTrek(trek.get());
        EXPECT_TRUE(client.proxies.trekList().openOrganize());
        state().processWindowRequests();
        sendQueue.clear();
        for (const auto& movie : player->movies()) {
            if (auto* screen = NGFxGUI::guiCast<GuiOrganizeShips>(
                    movie->findElement(NGFxGUI::crc32("_level0.organize_ships")))) {
                m_movie = movie.get();
                return screen;
            }
        }
        return nullptr;
    }
    // The icons differ by the label their clip stands on, such as "stadt" for the town and "treck"
    // for the train.
    std::string label(const std::string& path) const
    {
        return m_movie->instance()->labelOf(std::string(GuiOrganizeShips::kDialog) + "." + path);
    }
    // The path names the clip around the text field: "info" reads info.textfeld.text below the
    // dialog.
    std::u16string text(const std::string& path) const
    {
        return m_movie->instance()
            ->getVariable((std::string(GuiOrganizeShips::kDialog) + "." + path + ".textfeld.text").c_str())
            .toWide();
    }
    // Collects the signed changes of the queued requests in the order sent, seen from the train:
    // -1 for a cart that leaves it, 1 for one that joins. It also checks that each request names
    // this train.
    std::vector<std::int32_t> changes() const
    {
        std::vector<std::int32_t> out;
        for (const auto* request : sent<Client::ActionCl2SvTrekChangeCarts>()) {
            EXPECT_EQ(request->payload().train.get(), trek.get());
            out.push_back(request->payload().change);
        }
        return out;
    }

    // Loaded before this class's constructor body and kept for the whole test, so the texts are in
    // place whenever openCarts() runs.
    CartTexts cartTexts;
    Core::RefPtr<Database::Trek> trek;
};

TEST_F(OrganizeCarts, TheCartSituationShowsTheTownsCartsLeftAndTheTrainsRight)
{
    GuiOrganizeShips* screen = openCarts();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->cartMode());
    EXPECT_EQ(text("bg.headline"), u"Organise carts");
    EXPECT_EQ(text("info"), u"Drag carts");
    EXPECT_EQ(label("icon_links"), "stadt");
    EXPECT_EQ(label("icon_rechts"), "treck");
    EXPECT_EQ(text("icon_links.name"), u"Harbourtown");
    EXPECT_EQ(text("icon_rechts.name"), u"Beta");
    EXPECT_EQ(screen->leftList()->itemCount(), 2) << "the carts waiting in the town";
    EXPECT_EQ(screen->rightList()->itemCount(), 3) << "the cart train's carts";
    // The rows are clips below the list, counted from 0; each row's icon has to show a cart.
    EXPECT_EQ(label("liste_rechts.list_item_0.button_set.icon"), "karren");
    EXPECT_FALSE(visible("group_captain"));
    EXPECT_FALSE(visible("sailor_control"));
    EXPECT_EQ(number("bg.bottom._y"), GuiOrganizeShips::kHarbourHeight);
}

TEST_F(OrganizeCarts, ADroppedCartLeavesOrJoinsTheTrainAndARowBackOnItsListSendsNothing)
{
    GuiOrganizeShips* screen = openCarts();
    ASSERT_NE(screen, nullptr);
    // Right to left takes a cart out of the train, left to right adds one, and a drop on the list
    // it came from sends nothing on either side.
    const struct {
        bool fromRight;
        bool toRight;
        std::vector<std::int32_t> sent;
    } cases[] = {{true, false, {-1}}, {false, true, {1}}, {true, true, {}}, {false, false, {}}};
    for (const auto& c : cases) {
        sendQueue.clear();
        NGFxGUI::GuiList* from = c.fromRight ? screen->rightList() : screen->leftList();
        NGFxGUI::GuiList* to = c.toRight ? screen->rightList() : screen->leftList();
        screen->onDropOnOtherList(from, from->rowElement(0), to, 0);
        EXPECT_EQ(changes(), c.sent) << c.fromRight << c.toRight;
    }
    // After four drops the train still shows three rows: a drop only sends a request, and the rows
    // change when a signal reports new data.
    EXPECT_EQ(screen->rightList()->itemCount(), 3) << "the lists wait for the server's answer";
}

TEST_F(OrganizeCarts, TheListsFollowTheTrainsAndTheTownsCarts)
{
    GuiOrganizeShips* screen = openCarts();
    ASSERT_NE(screen, nullptr);
    // The server's answer: one cart moved from the town into the train.
    trek->setCartCount(4);
    // Together with the line above, the train goes from 3 to 4 carts and the town from 2 to 1, so
    // the sum of five stays.
    owner->playerData->setCartCount(1, home->index);
    const auto trekId = static_cast<std::int32_t>(client.translation.getId(*trek));
    guiSignals.send(Client::GuiSignalId::Convoy, Client::ConvoySignal::kOne, trekId + 1, 0);
    dispatch();
    EXPECT_EQ(screen->rightList()->itemCount(), 3) << "another cart train's change";
    guiSignals.send(Client::GuiSignalId::Convoy, Client::ConvoySignal::kOne, trekId, 0);
    dispatch();
    EXPECT_EQ(screen->rightList()->itemCount(), 4);
    // The train's signal refills only the right list. The left one still shows 2, although the
    // town's count is already 1, and follows with the Carts signal below.
    EXPECT_EQ(screen->leftList()->itemCount(), 2);
    guiSignals.send(Client::GuiSignalId::Carts, 0, -1, 0);
    dispatch();
    EXPECT_EQ(screen->leftList()->itemCount(), 1);
}

TEST_F(OrganizeCarts, TheExitButtonAndTheRightClickEndTheCartTrainsOrganisation)
{
    for (const bool rightClick : {false, true}) {
        GuiOrganizeShips* screen = openCarts();
        ASSERT_NE(screen, nullptr);
        if (rightClick) {
            screen->onMouseUp(2, 10, 10);
        } else {
            screen->exitButton()->post(NGFxGUI::GuiMessage::kPressed);
            dispatch();
        }
        EXPECT_FALSE(client.proxies.trekList().organizing()) << rightClick;
        // Ending the organisation must also let go of the town the proxy held for it.
        EXPECT_EQ(client.proxies.trekList().heldTown(), nullptr);
        EXPECT_EQ(state().windowRequests().back(), (Client::StateMgr::WindowRequest{7, false}));
        state().processWindowRequests();
    }
}

std::string bundledMovie() { return ScreenTest::bundledMovie("GuiOrganizeShips.swf"); }

// Binds the screen to a movie given as text, which lets a test alter the movie before the screen
// sees it. The result tells whether the binding succeeded.
bool initOver(const std::string& text, Client::UiProxySet* owner)
{
    return ScreenTest::initOver<GuiOrganizeShips>(text, "_level0.organize_ships", owner);
}

TEST(OrganizeShipsMovie, TheScreenBindsTheBundledMovieAndFailsWithoutARequiredClip)
{
    const std::string movie = bundledMovie();
    ASSERT_FALSE(movie.empty());
    // These proxies are connected to no client: binding the clips must work without a running
    // game.
    Client::UiProxySet proxies;
    EXPECT_TRUE(initOver(movie, &proxies));
    // Each round breaks a single clip in a fresh copy of the movie, so a failure can be put down
    // to that clip.
    for (const char* clip : {"<clip name=\"button_exit\"", "<clip name=\"button_info\"", "<clip name=\"headline\"",
                             "<clip name=\"info\"", "<clip name=\"liste_links\"", "<clip name=\"liste_rechts\""}) {
        std::string broken = movie;
        const std::size_t at = broken.find(clip);
        // Stops before replace(), which throws std::out_of_range when given npos as its position.
        ASSERT_NE(at, std::string::npos) << clip;
        // Both strings end with the closing quote, so the tag stays well formed and only the name
        // changes. The quote also keeps "info" from matching a longer name that begins the same
        // way.
        broken.replace(at, std::string(clip).size(), "<clip name=\"missing\"");
        EXPECT_FALSE(initOver(broken, &proxies)) << clip;
    }
}

// The clip paths listed are relative to the "dialog." prefix, and the group mixes controls of the
// harbour and two-convoy situations.
TEST(OrganizeShipsMovie, TheControlsLieOnTheStageAndOnScreenApart)
{
    ScreenTest::expectMovieLayout(
        {"GuiOrganizeShips.swf", "_level0.organize_ships", &ScreenTest::screenOf<GuiOrganizeShips>,
         {{"dialog.",
           {"bg.button_exit", "bg.button_info", "group_captain.control_left", "group_captain.control_right",
            "sailor_control.control_scrollleft", "sailor_control.control_scrollright", "liste_links", "liste_rechts",
            "bg.headline", "icon_links", "icon_rechts"}}}});
}

TEST(OrganizeShipsTexts, TheReorganisationsTextIdsStandInBothLocaleTables)
{
    // Covers the ids of the ship and the cart situation together, so an entry absent from either
    // locale table shows up here without a window being opened.
    const char* ids[] = {"ID_GUI_ORGANIZE_SHIPS", "ID_GUI_ORGANIZE_CARTS", "ID_GUI_ORGANIZE_SHIPS_INFO",
                         "ID_GUI_ORGANIZE_CART_INFO", "ID_GUI_INFO_ORGANIZE_SHIPS", "ID_GUI_HARBOUR",
                         "ID_NAME_AI_TRADER", "ID_GUI_TAVERN_SAILORS_MAX", "ID_GUI_NUM_THOUSAND"};
    l10ntest::expectInBothLocaleTables(ids);
}

} // namespace
