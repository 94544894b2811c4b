// The UI proxies over the views of a started client: the game proxy's view kind, the sea-battle
// follow mode and the construction placement under the cursor.
#include "client/ClientDataDouble.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Fleet/Ship.h"
#include "database/GameNumbers.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/WorldOwner.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/Sync/Translation.h"
#include "support/ClientHarness.h"
#include "support/ClientServices.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>

#include <vector>

namespace {

using Client::UiProxyGame;

// A game view that records whom it follows and answers the ground under a pixel as scripted.
class ScriptedView : public Client::View {
public:
    // The lifecycle and drawing slots do nothing, so this view can be entered without content of
    // its own, and what a test reads back comes only from the recording slots below.
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    // A null record is kept in the list too, because a call with null is how following ends. The
    // pointers are raw and hold no reference, so compare them only while the test still owns the
    // records.
    void followRecord(const Database::Data* record) override { followed.push_back(record); }
    // All four components are kept, w included: a ship's position arrives with w 1, a point built
    // from map coordinates with w 0, and the tests tell the two apart by it.
    void focusCamera(const Render::Vector4& point) override { focused.push_back({point.x, point.y, point.z, point.w}); }
    // With the ground switched off the output stays unwritten and the answer is false, as for a
    // cursor that points past the ground.
    bool screenToGround(float x, float y, Render::Vector4& world) override
    {
        if (!ground) {
            return false;
        }
        // Doubling x and flipping y keeps the result different from the pixel, so a caller that
        // skips the conversion is noticed. Pixel (100, 50) gives (200, 0, -100, 1).
        world = {x * 2.0f, 0.0f, -y * 2.0f, 1.0f};
        return true;
    }
    // The view's world is the town map itself.
    bool worldToMap(const Render::Vector4& world, Render::Vector4& map) override
    {
        // With the identity here, the numbers from screenToGround reach the placement unchanged,
        // and a test can work them out by hand.
        map = world;
        return true;
    }

    std::vector<const Database::Data*> followed;
    std::vector<std::array<float, 4>> focused;
    bool ground = true;
};

class ScriptedViewMgr : public Client::ViewMgr {
protected:
    // The argument is ignored, so whichever main view is asked for, a ScriptedView comes back. The
    // cast in current() depends on this. The returned RefPtr takes its own reference while the
    // temporary one still holds the new object.
    Core::RefPtr<Client::View> makeMainView(std::int32_t) override
    {
        return Core::RefPtr<Client::View>(Core::makeRef<ScriptedView>().get());
    }
};

// A client of the proxies: their set, views and state manager.
class ProxyClient : public ClientTest::ClientDataDouble {
public:
    Client::ViewMgr* getViewMgr() override { return views; }
    Client::Simulation* getSimulation() override { return simulation; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }
    Shared::Translation* getTranslation() override { return &translation; }

    // Null until SetUp hands over the fixture's view manager, which this client does not own.
    Client::ViewMgr* views = nullptr;
    Shared::Translation translation;
    // Null unless a test sets it. The construction tests borrow the harness client's simulation
    // here, and the camera tests do without one.
    Client::Simulation* simulation = nullptr;
    Client::UiProxySet proxies;
    Client::StateMgr state;
};

// A started client's view manager with scripted game views, for the proxies of a client double.
class ProxyViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        // The view manager may not be ready on the first try, so each attempt runs one harness
        // frame and then calls init again until it returns true.
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                harness.frame();
                return views.init(harness.client.get());
            },
            "the view manager's start"));
        views.setGameViews(true);
        // The client gets its view manager before the proxies connect to it, so a proxy that asks
        // for the views finds them from the start.
        client.views = &views;
        client.proxies.connect(&client);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the game views are switched off before the manager that holds them
        // is released.
        views.setGameViews(false);
        views.release();
    }

    // Call this only after one of the enter calls, since it dereferences the current view without
    // a check. The cast is unchecked as well and holds because makeMainView builds nothing but
    // ScriptedView.
    ScriptedView& current() { return static_cast<ScriptedView&>(*views.currentView()); }

    // Members are destroyed in reverse order of declaration: the client goes before the view
    // manager it points to, and the services outlive the harness.
    TestSupport::ClientServices services;
    TestSupport::ClientHarness harness;
    ScriptedViewMgr views;
    ProxyClient client;
};

TEST_F(ProxyViewTest, TheSeaMapFocusWaitsForTheSeaMapWhileTheTownFocusIsOnlyForTheTownViewShown)
{
    using Point = std::array<float, 4>;
    Client::UiMapFocus& focus = client.proxies.mapFocus();
    views.enterTownView();
    // This reference is used again after the sea map has been shown and left, so the test relies
    // on the second enterTownView bringing back the same view object.
    ScriptedView& town = current();
    // Both calls come while the town view shows, so neither moves a camera. There is room for one
    // waiting point, and the later (30, 40) overwrites (10, 20).
    focus.focusSeaMap(10, 20);
    focus.focusSeaMap(30, 40);
    EXPECT_TRUE(town.focused.empty());
    ASSERT_TRUE(focus.isPending()) << "kept for the sea map";
    EXPECT_EQ(focus.pendingX(), 30) << "the second point replaced the first";
    EXPECT_EQ(focus.pendingZ(), 40);

    // Entering the sea map (as the state manager does) brings the kept point to it.
    views.enterSeaMapView();
    ScriptedView& sea = current();
    // The test plays the state manager's part and passes the waiting point back in. Now that the
    // sea map shows, it goes to the view as (30, 0, 40, 0), with the second coordinate in z, and
    // the wait ends.
    focus.focusSeaMap(focus.pendingX(), focus.pendingZ());
    EXPECT_EQ(sea.focused, (std::vector<Point>{{30.0f, 0.0f, 40.0f, 0.0f}}));
    EXPECT_FALSE(focus.isPending());

    // A town-map focus while the sea map shows is dropped, not kept.
    focus.focusTownMap(5, 6);
    // The sea view still has its single point, and the empty list after the return to the town
    // shows that (5, 6) was not held back for it either.
    EXPECT_EQ(sea.focused.size(), 1u);
    views.enterTownView();
    EXPECT_TRUE(town.focused.empty());
    focus.focusTownMap(513, 384);
    EXPECT_EQ(town.focused, (std::vector<Point>{{513.0f, 0.0f, 384.0f, 0.0f}}));

    // Without a client neither does anything.
    client.proxies.reset();
    // The focus object belongs to the proxy set and stays usable after the reset. Without a client
    // even a sea-map point is not kept as pending.
    focus.focusTownMap(1, 2);
    focus.focusSeaMap(3, 4);
    EXPECT_EQ(town.focused.size(), 1u);
    EXPECT_FALSE(focus.isPending());
}

// The game proxy's view kinds follow the main state (tested with the proxy), not the view
// manager's current view: without a state manager every view gives 0.
TEST_F(ProxyViewTest, TheCurrentViewKindFollowsTheMainStateNotTheViewManager)
{
    UiProxyGame& game = client.proxies.game();
    EXPECT_EQ(game.currentViewKind(), UiProxyGame::kViewOther) << "no view";
    // The client's state manager is not moved to any main state in this test, so the answer stays
    // the same through all three entries.
    views.enterSeaMapView();
    EXPECT_EQ(game.currentViewKind(), UiProxyGame::kViewOther);
    views.enterTownView();
    EXPECT_EQ(game.currentViewKind(), UiProxyGame::kViewOther);
    views.enterSeaBattleView();
    EXPECT_EQ(game.currentViewKind(), UiProxyGame::kViewOther);
}

// The battle view's camera: the aim mode follows the ship the player commands, a chosen ship and
// a minimap point move the camera there, and the point handed to the view is the one the
// minimap shows.
TEST_F(ProxyViewTest, TheBattleCameraFollowsTheAimedShipAndMovesToChosenShipsAndMapPoints)
{
    Client::UiProxySeaBattle& proxy = client.proxies.seaBattle();
    auto player = Core::makeRef<Database::Trader>();
    auto hull = Core::makeRef<Database::Ship>();
    // The ownership ties the hull to the local player set below, which makes this battle ship one
    // that the player commands.
    hull->setOwner(player.get());
    auto battle = Core::makeRef<Database::SeaBattle>();
    auto own = Core::makeRef<Database::SeaBattleShip>();
    own->initialize(battle.get(), hull.get());
    own->setPosition({40.0f, 0.0f, -30.0f, 1.0f});
    battle->ships().push_back(own);
    // The id is taken from the translation that the client hands out, so selectShip can find the
    // record again from the number.
    const auto ownId = static_cast<std::int32_t>(client.translation.getId(*own));
    client.state.observation().setLocalPlayer(player.get());
    client.state.observation().observeSeaBattle(battle.get());

    views.enterSeaBattleView();
    // The calls trace to the expected list: aiming without a ship follows null, the selection
    // follows the ship, the repeated switch-on adds nothing, switching off follows null, and
    // switching on again follows the ship that is still selected.
    proxy.setAimMode(true);
    proxy.onShipSelected(own.get());
    proxy.setAimMode(true);
    proxy.setAimMode(false);
    proxy.setAimMode(true);
    EXPECT_EQ(current().followed, (std::vector<const Database::Data*>{nullptr, own.get(), nullptr, own.get()}))
        << "the confirmed ship is followed while aiming; switching on again changes nothing";
    EXPECT_EQ(proxy.currentShip(), own.get());
    EXPECT_EQ(client.state.observation().seaBattleShip(), own.get());

    // With aiming off, a selection by record and one by id both end in the same camera move, hence
    // two equal points. That there are only two also shows that the selection made while aiming
    // moved no camera.
    proxy.setAimMode(false);
    proxy.onShipSelected(own.get());
    proxy.selectShip(ownId);
    using Point = std::array<float, 4>;
    EXPECT_EQ(current().focused, (std::vector<Point>{{40.0f, 0.0f, -30.0f, 1.0f}, {40.0f, 0.0f, -30.0f, 1.0f}}))
        << "without aiming the camera moves to the ship";

    proxy.updateArea();
    const Client::UiProxySeaBattle::Area area = proxy.area();
    // The two ship moves are dropped, so that index 0 and 1 below are the two map points.
    current().focused.clear();
    proxy.mapToWorld(0.25f, 0.75f);
    // Both fractions lie outside 0 to 1 and are clamped to (0, 1). The expected corner is minX
    // with minY, so the vertical fraction runs against the world's axis: 1 is the low end.
    proxy.mapToWorld(-1.0f, 2.0f);
    ASSERT_EQ(current().focused.size(), 2u);
    const Point& at = current().focused[0];
    // The way back is checked as a round trip, which keeps the test independent of the size of the
    // area.
    const Render::Vector4 back = proxy.worldToMap({at[0], at[1], at[2], at[3]});
    EXPECT_NEAR(back.x, 0.25f, 1e-5f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_NEAR(back.z, 0.75f, 1e-5f);
    EXPECT_EQ(current().focused[1], (Point{area.minX, 0.0f, area.minY, 0.0f})) << "clamped to the map's corner";

    // The state, proxy and translation belong to the fixture and outlive this function's records,
    // so they let go of them here, before the battle is taken apart.
    client.state.observation().observeSeaBattle(nullptr);
    client.state.observation().setLocalPlayer(nullptr);
    proxy.connect(nullptr);
    client.translation.clear();
    battle->dissolve();
}

TEST_F(ProxyViewTest, ThePlacementFollowsTheGroundUnderTheCursor)
{
    constexpr std::uint8_t kFarm = 3;
    Database::WorldOwner world = TestSupport::TestWorld().town({.market = true}).trader({.home = 0, .player = true}).build();
    client.simulation = harness.client->getSimulation();
    client.state.observation().observeTown(world->towns()[0].get());
    client.state.observation().setLocalPlayer(world->traders()[0].get());
    Client::UiProxyConstruction& construction = client.proxies.construction();
    views.enterTownView();
    // By the scripted view this pixel stands for the ground point (200, -100).
    client.proxies.townInfo().cursorInfo().x = 100.0f;
    client.proxies.townInfo().cursorInfo().y = 50.0f;

    // The cursor already has a ground point, yet it must not reach the placer until a placement
    // has started.
    construction.update();
    EXPECT_FALSE(construction.placement().active) << "nothing while nothing is placed";
    EXPECT_EQ(construction.placer().input().cursor, (Database::Vector2{0.0f, 0.0f}));

    construction.selectType(kFarm);
    construction.startBuild();
    ASSERT_TRUE(construction.placing());
    construction.update();
    // The pixel (100, 50) went through screenToGround and worldToMap, and the x and z of the
    // result became the two map coordinates.
    EXPECT_EQ(construction.placer().input().cursor, (Database::Vector2{200.0f, -100.0f}));
    const Client::UiProxyConstruction::Placement& placement = construction.placement();
    EXPECT_TRUE(placement.active);
    EXPECT_EQ(placement.buildingType, kFarm);
    EXPECT_EQ(placement.x, construction.placer().position().x) << "the view shows the footprint's pose";
    // The placer works on a flat map, so its y is the z of the placement.
    EXPECT_EQ(placement.z, construction.placer().position().y);
    // Validity is compared with the status and not with a fixed value, so the test does not depend
    // on whether the building fits at this spot.
    EXPECT_EQ(placement.valid, construction.buildStatus() == Client::UiProxyConstruction::kBuildable);

    // If the new pixel were used, the point's x would be 20. The 200 that remains shows that a
    // failed ground lookup leaves the last point standing.
    client.proxies.townInfo().cursorInfo().x = 10.0f;
    current().ground = false;
    construction.update();
    EXPECT_EQ(construction.placer().input().cursor, (Database::Vector2{200.0f, -100.0f}))
        << "past the ground the cursor's point stays";
    construction.cancelPlacement();
    EXPECT_FALSE(construction.placement().active);
    // The observation names records of the local world, so it is emptied before that world goes
    // out of scope.
    client.state.observation().clear();
}

// A town without streets accepts no building: the status says why, the money first.
TEST_F(ProxyViewTest, TheBuildStatusFollowsTheMoneyAndTheTownMap)
{
    // The small fountain needs no street, which this town has none of.
    constexpr std::uint8_t kFountain = Database::BuildingType::kTownFountainSmall;
    Database::WorldOwner world = TestSupport::TestWorld().town({.market = true}).trader({.home = 0, .player = true}).build();
    Database::Town& town = *world->towns()[0];
    Database::Trader& player = *world->traders()[0];
    client.simulation = harness.client->getSimulation();
    ASSERT_NE(client.simulation->rules(), nullptr);
    // The price comes from the same rules the client's simulation holds, so the cases below stay
    // right when prices change.
    const std::int32_t cost = Shared::DbAccess::buildingCost(*client.simulation->rules(), kFountain, town);
    ASSERT_GE(cost, 0);
    client.state.observation().observeTown(&town);
    client.state.observation().setLocalPlayer(&player);
    views.enterTownView();

    Client::UiProxyConstruction& construction = client.proxies.construction();
    // addMoney takes a difference, so subtracting the present money sets the purse to exactly the
    // cost.
    player.addMoney(cost - player.money(), 0);
    construction.selectType(kFountain);
    construction.startBuild();
    ASSERT_TRUE(construction.placing());
    struct Case {
        const char* name;
        float cursorX; // the ground point is (2 x, -2 y)
        std::int32_t money;
        std::int32_t status;
    };
    // The first two rows share the ground point (500, -200), so only the missing coin separates
    // them, and its status wins over the missing street. The third row moves x to 780 with the
    // full price paid.
    const Case cases[] = {
        {"paid for, on free ground without a street", 250.0f, cost, 1},
        {"a coin short", 250.0f, cost - 1, Client::UiProxyConstruction::kTooExpensive},
        {"past the town map's edge", 390.0f, cost, 3},
    };
    for (const Case& c : cases) {
        // The purse is set anew for each row from whatever it holds, so the rows do not depend on
        // their order.
        player.addMoney(c.money - player.money(), 0);
        client.proxies.townInfo().cursorInfo().x = c.cursorX;
        client.proxies.townInfo().cursorInfo().y = 100.0f;
        construction.update();
        EXPECT_EQ(construction.buildStatus(), c.status) << c.name;
        EXPECT_FALSE(construction.isValid()) << c.name;
    }
    client.state.observation().clear();
}

} // namespace
