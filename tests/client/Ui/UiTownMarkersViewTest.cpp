// Where the town list's markers and ground points show: through the current view's two
// projections, here scripted views of a started client's view manager.
#include "client/ClientDataDouble.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ShiftingViews.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Hideout.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Client::UiProxyTownList;
using Point = std::array<float, 4>;

// Only points with a world z of 0 or more show.
class FrontView : public ClientTest::ShiftingView {
protected:
    bool shows(const Render::Vector4& world) const override { return world.z >= 0.0f; }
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

class TownMarkersViewTest : public ClientTest::ShiftingViewsTest<FrontView> {
protected:
    void SetUp() override
    {
        ShiftingViewsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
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
        ShiftingViewsTest::TearDown();
    }

    UiProxyTownList& towns() { return client.proxies.townList(); }
    Database::Town& town(std::size_t i) { return *world->towns()[i]; }
    Database::Trader& player() { return *world->traders()[0]; }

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
