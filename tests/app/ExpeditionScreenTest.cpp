// An expedition sent from its window to the server thread and back: the player's convoy lies in
// its home town, fit for the southern sea (a member of the town's guild with the privilege, a
// skilled captain, whole ships big enough); the window opens through openExpeditionScreen, a spot
// on the open coast is clicked and OK pressed; the server gets the request and, once its batch has
// come back, the convoy is under way on its expedition. And a convoy made from a laid-up ship in
// the naming pop-up, its name typed with blanks around it, which a second ship then joins through
// the reorganisation window: on the server it is one convoy of both ships under the trimmed name.
#include "GameFixture.h"
#include "RequestWatch.h"
#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyExpedition.h"
#include "client/Ui/UiProxySet.h"
#include "client/UserOptions.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Port.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Towns/Town.h"
#include "database/Traders/Guild.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/SeaMap/HideoutData.h"
#include "database/Traders/PlayerData.h"
#include "platform/movie/MovieView.h"
#include "screens/fleet/GuiCreateConvoy.h"
#include "screens/fleet/GuiExpedition.h"
#include "screens/fleet/GuiExpeditionElement.h"
#include "screens/fleet/GuiOrganizeShips.h"
#include "services/gui/CGFxPlayer.h"
#include "services/gui/Crc32.h"
#include "services/gui/GuiMessage.h"
#include "services/gui/GuiMovieBase.h"
#include "shared/DbAction/Cl2SvActionType.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/ShipCosts.h"
#include "support/ClientServices.h"
#include "support/RuleWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace {

using AppTest::GameHarness;
using AppTest::RequestWatch;
using Client::StateMgr;

// The player's convoy in town 0 made fit for an expedition, and one port of the southern sea still
// to be found, so that the coast is open.
void fitForExpedition(const Shared::DataMgr& rules, Database::World& world)
{
    Database::Trader& player = TestSupport::RuleWorld::trader(world, TestSupport::RuleWorld::Role::Player);
    Database::Town& home = TestSupport::RuleWorld::town(world, 0);
    // Guild and town are linked from both sides, and the player is made a member before the
    // privilege is set on that membership.
    auto guild = Core::makeRef<Database::Guild>();
    guild->setTown(&home);
    home.attachGuild(guild.get());
    guild->getOrAddMember(&player);
    guild->setMemberPrivilege(&player, Database::Guild::kPrivilegeExpedition);
    for (const auto& convoy : player.convoys) {
        // Convoys that lie elsewhere or have no captain stay as they were built, so a test has to
        // pick one that was prepared here.
        if (!convoy || convoy->location() != &home || convoy->captain() == nullptr) {
            continue;
        }
        convoy->captain()->setSkill(Shared::DbAccess::kExpeditionSkill, 5.0f);
        for (const auto& ship : convoy->ships()) {
            ship->setType(2);
            ship->setCapacity(static_cast<std::uint16_t>(rules.shipTypes.at(2).capacity));
            ship->setMaximumHitPoints(80000);
            ship->setHitPoints(80000);
        }
        // This comes after the last ship, so that the convoy's own figures follow the changed
        // ships.
        convoy->recalculate();
    }
    auto port = Core::makeRef<Database::Port>();
    port->initialize(&world, 0, 0, {3, 4}, {7, 11}, Database::SeaMapCell{300, 120}, 100);
    // The local reference keeps the port alive until the world's list has its entry.
    world.ports().emplace_back(port.get());
}

// A ship of the player laid up in town 0, whole and of type 2.
Database::Ship* layUpShip(const Shared::DataMgr& rules, Database::World& world)
{
    Database::Trader& player = TestSupport::RuleWorld::trader(world, TestSupport::RuleWorld::Role::Player);
    Database::Town& home = TestSupport::RuleWorld::town(world, 0);
    auto ship = Core::makeRef<Database::Ship>();
    ship->setOwner(&player);
    ship->setType(2);
    ship->setCapacity(static_cast<std::uint16_t>(rules.shipTypes.at(2).capacity));
    ship->setMaximumHitPoints(80000);
    ship->setHitPoints(80000);
    // Ship and town are tied from both sides: the ship names the town as its lay-up place, and the
    // town's list holds the ship. The list's reference also keeps the ship alive after the local
    // one ends, so the returned pointer stays good at least as long as the ship is listed.
    ship->setLayUpLocation(&home);
    home.dataPart->laidUpShips.push_back(ship);
    return ship.get();
}

// The watch is built from the server queue of harness.game, so it has to be declared after
// harness. The harness runs with its GUI because the tests work the windows' own fields, lists and
// buttons.
class ExpeditionScreenGame : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.coreStarted()); }

    TestSupport::ClientServices services;
    GameHarness harness{&AppTest::dataSetRules, AppTest::WithGui::Yes};
    RequestWatch watch{GameProbe::serverQueue(*harness.game)};
};

TEST_F(ExpeditionScreenGame, AnExpeditionSentFromTheWindowReachesTheServerAndTheConvoySails)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            Database::WorldOwner world = TestSupport::RuleWorld::build(server.rules(), step, {});
            fitForExpedition(server.rules(), *world);
            return world;
        }));

    Client::UiProxySet& proxies = *client.getUiProxies();
    ASSERT_NE(proxies.expedition().map(), nullptr) << "built on the way into the game";
    Database::Trader& player = *states.observation().localPlayer();
    Database::Convoy* convoy = nullptr;
    // The last match wins, and at this point a convoy in any town counts. The check that returns 0
    // below is what shows that the chosen one is fit; it looks at the selection, so selectConvoy
    // has to come before it.
    for (const auto& own : player.convoys) {
        if (own && dynamic_cast<Database::Town*>(own->location()) != nullptr && own->captain() != nullptr) {
            convoy = own.get();
        }
    }
    ASSERT_NE(convoy, nullptr) << "the player's convoy in its home town";
    states.selectConvoy(convoy);
    ASSERT_EQ(proxies.expedition().checkSelectedConvoy(), 0u) << "the client sees the convoy fit";

    Client::openExpeditionScreen(&client, true);
    NGFxGUI::GuiExpedition* screen = nullptr;
    NGFxGUI::GuiMovieBase* movie = nullptr;
    // The window is there only some frames after the call. Until then openScreen gives null; once
    // it succeeds, movie is filled as well.
    ASSERT_TRUE(harness.framesUntil(
        [&] { return (screen = harness.openScreen<NGFxGUI::GuiExpedition>("_level0.expedition", &movie)) != nullptr; },
        "the expedition window"));
    EXPECT_TRUE(screen->map()->openCoast());
    // The port added to the world opens the coast, but OK stays off until a spot on it has been
    // chosen.
    EXPECT_FALSE(screen->okButton()->isEnabled());

    // A press on the coast at picture pixel (200, 100), then OK.
    const movie::Value picture = movie::Value::fromUtf8("_level0.expedition.dialog.expedition.group_map.map_overlay");
    movie::Value x;
    movie::Value y;
    // The mouse handler takes positions on the whole stage, so the movie is asked where the
    // picture lies and the pixel is added to that. With the picture at (50, 30), the press would
    // go to (250, 130).
    movie->instance()->invoke("getGlobalXPos", {picture}, &x);
    movie->instance()->invoke("getGlobalYPos", {picture}, &y);
    screen->map()->coast()->onMouseDown(1, x.toNumber() + 200, y.toNumber() + 100, false);
    // The effects of a press pass through the movie's message queue. It is emptied once before OK
    // is looked at and again after the button's message is posted; otherwise the checks would see
    // the state from before.
    movie->queue().dispatchAll();
    ASSERT_TRUE(screen->okButton()->isEnabled());
    screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    movie->queue().dispatchAll();
    ASSERT_FALSE(client.getSendQueue()->empty());

    // This wait leaves the server's tick count alone, as the request only has to arrive. Carrying
    // it out takes server time, which the next wait adds.
    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::PlayerExpeditionConvoy); },
                                    "the expedition request on the server"));
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            // Each check adds a twentieth of kFrequency, so twenty checks add one whole
            // kFrequency.
            harness.serverTicks += GameHarness::kFrequency / 20;
            return convoy->state() == Shared::kOrderExpedition;
        },
        "the server's batch with the convoy under way"))
        << "state " << convoy->state() << ", mode " << convoy->mode();
    EXPECT_EQ(convoy->location(), nullptr) << "the convoy left the town";
    // Nothing in the test closes the window, so it has to go by itself after OK.
    ASSERT_TRUE(harness.framesUntil([&] { return !states.isWindowOpen(60); }, "the window closed"));

    // requestState only reports that the change was accepted; the state itself changes in later
    // frames, hence the wait.
    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

TEST_F(ExpeditionScreenGame, TwoShipsMovedIntoAConvoyNamedWithBlanksAroundItAreOneConvoyUnderTheTrimmedName)
{
    ASSERT_TRUE(harness.start());
    Client::Client::Data& client = harness.client();
    StateMgr& states = *client.getStateMgr();
    client.getUserOptions()->current.values.game.pauseTrade = false;
    ASSERT_TRUE(harness.startGame(
        [](Server::ServerData& server, std::uint32_t step, const Shared::NewGameSettings&) {
            Database::WorldOwner world = TestSupport::RuleWorld::build(server.rules(), step, {});
            layUpShip(server.rules(), *world);
            layUpShip(server.rules(), *world);
            return world;
        }));

    Database::Trader& player = *states.observation().localPlayer();
    Database::Town* home = player.homeTown.get();
    ASSERT_NE(home, nullptr);
    Database::Ship* ship = nullptr;
    Database::Ship* second = nullptr;
    // Each match pushes the one before it into second. With ships A and B in the list, the first
    // round leaves ship = A and second = null, the next ship = B and second = A. With one ship
    // only, second stays null, so the assertion below proves that there are two.
    for (const auto& laid : home->dataPart->laidUpShips) {
        if (laid && laid->owner() == &player) {
            second = ship;
            ship = laid.get();
        }
    }
    ASSERT_NE(second, nullptr) << "the player's two ships laid up at home";
    states.observation().observeTown(home);
    // The state is requested only when the town is not already shown, and either way the next line
    // waits until it is.
    ASSERT_TRUE(states.currentState() == StateMgr::kTown || states.requestState(StateMgr::kTown));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kTown; }, "the town"));
    states.selectShip(ship);
    client.getUiProxies()->convoy().openCreateConvoy();

    NGFxGUI::GuiCreateConvoy* screen = nullptr;
    NGFxGUI::GuiMovieBase* movie = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            return (screen = harness.openScreen<NGFxGUI::GuiCreateConvoy>("_level0.createconvoy", &movie)) != nullptr;
        },
        "the naming window"));
    // The focus comes first, because Selection.setSelection works on the focused field. The range
    // 0 to 1000 is meant to cover whatever name already stands there, so that the first typed
    // character replaces it instead of adding to it.
    screen->input()->focusInput();
    movie->instance()->invoke("Selection.setSelection", {movie::Value(0.0), movie::Value(1000.0)});
    for (const char16_t c : std::u16string_view(u"  Hanse  ")) {
        movie->instance()->handleCharEvent(c);
    }
    // The characters went straight into the movie, so the test itself calls the handlers for
    // changed and confirmed text.
    screen->input()->onTextChanged();
    screen->input()->confirmInput();
    movie->queue().dispatchAll();
    ASSERT_TRUE(screen->okButton()->isEnabled());
    screen->okButton()->post(NGFxGUI::GuiMessage::kPressed);
    movie->queue().dispatchAll();

    ASSERT_TRUE(harness.framesUntil([&] { return watch.saw(Shared::Cl2SvActionType::ShipCreateConvoy); },
                                    "the creation request on the server"));
    // The whole text is compared, so a name stored as "  Hanse  " with its blanks would not match
    // and the wait below would fail. Missing player data and empty slots count as not named yet.
    const auto named = [&] {
        if (!player.playerData) {
            return false;
        }
        for (std::size_t slot = 0; slot < player.playerData->customNameSlots(); ++slot) {
            const Core::WideString* name = player.playerData->customName(slot);
            if (name != nullptr && name->view() == u"Hanse") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            // Both conditions are needed: the ship alone would not show that the name has arrived
            // too.
            return ship->convoy() != nullptr && named();
        },
        "the new convoy named on the server"));

    // The second ship joins the new convoy through the reorganisation window.
    Database::Convoy* created = ship->convoy();
    states.selectConvoy(created);
    ASSERT_TRUE(client.getUiProxies()->convoy().openOrganize());
    NGFxGUI::GuiOrganizeShips* organize = nullptr;
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            organize = harness.openScreen<NGFxGUI::GuiOrganizeShips>("_level0.organize_ships");
            // An open window may still have an empty list, and the drop below needs its row 0.
            return organize != nullptr && organize->leftList()->itemCount() > 0;
        },
        "the reorganisation window with the harbour's ship"));
    // The drop handler is called directly in place of a mouse drag, moving row 0 of the harbour's
    // list to the convoy's. The wait that follows asks for second by its pointer, so moving some
    // other ship would not satisfy it.
    organize->onDropOnOtherList(organize->leftList(), organize->leftList()->rowElement(0), organize->rightList(), 0);
    ASSERT_TRUE(harness.framesUntil(
        [&] {
            harness.serverTicks += GameHarness::kFrequency / 20;
            return second->convoy() == created;
        },
        "the second ship in the new convoy"));
    // Two ships show that the first one stayed in the convoy when the second joined.
    EXPECT_EQ(created->ships().size(), 2u);

    ASSERT_TRUE(states.requestState(StateMgr::kMainMenu));
    ASSERT_TRUE(harness.framesUntil([&] { return states.currentState() == StateMgr::kMainMenu; }, "the main menu"));
}

} // namespace
