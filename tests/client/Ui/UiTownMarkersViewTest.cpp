// Where the town list's markers and ground points show: through the current view's two
// projections, here scripted views of a started client's view manager.
#include "client/ClientDataDouble.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/View.h"
#include "client/View/ViewMgr.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/ClientHarness.h"
#include "support/ClientServices.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Client::UiProxyTownList;
using Point = std::array<float, 4>;

// A view whose world lies 100 units along x from its map and whose screen doubles the world;
// only points with a world z of 0 or more show.
class ShiftingView : public Client::View {
public:
    void init(Client::ClientData*) override {}
    void release() override {}
    void render() override {}
    bool mapToWorld(const Render::Vector4& map, Render::Vector4& world) override
    {
        world = {map.x + 100.0f, map.y, map.z, 1.0f};
        return true;
    }
    bool projectToScreen(const Render::Vector4& world, Render::Vector4& screen) override
    {
        screen = {2.0f * world.x, 2.0f * world.y, 2.0f * world.z, 1.0f};
        return world.z >= 0.0f;
    }
};

class ShiftingViewMgr : public Client::ViewMgr {
protected:
    Core::RefPtr<Client::View> makeMainView(std::int32_t) override
    {
        return Core::RefPtr<Client::View>(Core::makeRef<ShiftingView>().get());
    }
};

class MarkerClient : public ClientTest::ClientDataDouble {
public:
    Client::ViewMgr* getViewMgr() override { return views; }
    Client::Simulation* getSimulation() override { return &simulation; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    Client::ViewMgr* views = nullptr;
    Client::Simulation simulation;
    Client::UiProxySet proxies;
    Client::StateMgr state;
};

class TownMarkersViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.start());
        ASSERT_TRUE(TestSupport::eventually(
            [&] {
                harness.frame();
                return views.init(harness.client.get());
            },
            "the view manager's start"));
        views.setGameViews(true);
        views.enterSeaMapView();
        client.views = &views;
        client.proxies.connect(&client);
        rules->towns.resize(2);
        rules->towns[0].symbolPosition = {10.0f, 1.0f, 20.0f, 0.0f};
        rules->towns[1].symbolPosition = {30.0f, 2.0f, -40.0f, 0.0f};
        rules->hideoutSites = {{300, 400, ""}};
        client.simulation.init(&client, *rules);
        client.simulation.setWorld(world.get());
        client.state.observation().setLocalPlayer(&player());
        for (const auto& town : world->towns()) {
            towns().addTown(town.get());
        }
    }
    void TearDown() override
    {
        client.state.observation().clear();
        client.simulation.reset();
        client.proxies.reset();
        views.setGameViews(false);
        views.release();
    }

    UiProxyTownList& towns() { return client.proxies.townList(); }
    Database::Town& town(std::size_t i) { return *world->towns()[i]; }
    Database::Trader& player() { return *world->traders()[0]; }

    TestSupport::ClientServices services;
    TestSupport::ClientHarness harness;
    ShiftingViewMgr views;
    MarkerClient client;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Database::WorldOwner world =
        TestSupport::TestWorld().town().town().trader({.home = 0, .player = true}).build();
};

TEST_F(TownMarkersViewTest, TownsAndSitesTakeTheScreenProjectionAndHideoutsBothProjections)
{
    std::vector<Client::UiTownMarker> markers;
    towns().buildTownMarkers(markers);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].position, (Point{20.0f, 2.0f, 40.0f, 1.0f}));
    EXPECT_EQ(markers[1].position, (Point{60.0f, 4.0f, -80.0f, 1.0f})) << "carried even where it does not show";

    world->researchSites().setUnchecked(0);
    std::vector<Client::UiMapMarker> sites;
    towns().buildSiteMarkers(sites);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].position, (Point{20.0f, 2.0f, 40.0f, 1.0f}));

    auto hideout = Core::makeRef<Database::Hideout>();
    auto data = Core::makeRef<Database::HideoutData>();
    hideout->attachData(world.get(), 0, data.get());
    auto pirate = TestSupport::TestWorld::addTrader(*world, {.kind = 2}, nullptr);
    pirate->setOverallReputation(1.0f);
    data->residentTrader = pirate;
    world->pirates().hideouts.push_back(hideout);
    std::vector<Client::UiMapMarker> hideouts;
    towns().buildHideoutMarkers(hideouts);
    ASSERT_EQ(hideouts.size(), 1u);
    EXPECT_EQ(hideouts[0].position, (Point{800.0f, 0.0f, 800.0f, 1.0f})) << "map to world, then to the screen";
}

TEST_F(TownMarkersViewTest, TheGroundPointsShowWithTheCartTrainsAndTheCartsOfTheTown)
{
    TestSupport::TestWorld::addOffice(player(), town(0));
    TestSupport::TestWorld::addBuilding(town(0), nullptr, UiProxyTownList::kFirstPointType, {40.0f, 60.0f, 0.0f});
    TestSupport::TestWorld::addBuilding(town(0), nullptr, UiProxyTownList::kSecondPointType, {80.0f, -90.0f, 0.0f});
    auto trek = Core::makeRef<Database::Trek>();
    trek->initialize(&player(), 0, &town(0), nullptr, 0);
    towns().enterTown(0);
    ASSERT_EQ(client.state.observation().town(), &town(0));
    views.enterTownView();

    const UiProxyTownList::Point first = towns().firstPoint();
    Client::UiPointMarker marker;
    ASSERT_TRUE(towns().firstPointMarker(marker));
    EXPECT_TRUE(marker.visible);
    EXPECT_EQ(marker.count, 1) << "the player's cart train in the town";
    EXPECT_EQ(marker.position, (Point{2.0f * (first.x + 100.0f), 2.0f * UiProxyTownList::kGroundHeight,
                                      2.0f * first.z, 1.0f}));

    Client::UiPointMarker hidden;
    ASSERT_LT(towns().secondPoint().z, 0.0f);
    EXPECT_TRUE(towns().secondPointMarker(hidden)) << "set, though it does not show";
    EXPECT_FALSE(hidden.visible);
    EXPECT_EQ(hidden.count, 0);
}

} // namespace
