// The HUD's icons of the current town's public buildings and offices: the building proxy lists
// those of the icon types that the current view shows, at their ground points (the plot's
// middle at the icons' height) through the view's map-to-world conversion and projection.
#include "client/ClientDataDouble.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ShiftingViews.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A view that shows only what lies left of world x 150.
class HalfView : public ClientTest::ShiftingView {
public:
    // Its pick hands the building under the cursor to the town-info proxy.
    void updateHoverInfo() override
    {
        // The pointer stays null outside the tooltip test, so a pick in the other test writes
        // nothing to the proxy.
        if (proxies != nullptr) {
            proxies->townInfo().hoveredBuilding = underCursor;
        }
    }

    Client::UiProxySet* proxies = nullptr;
    Database::Building* underCursor = nullptr;

protected:
    // The comparison is on world x, which lies 100 above map x as the expected positions below
    // show: a building near map x 10 lands near 110 and shows, one near 80 lands near 180 and does
    // not.
    bool shows(const Render::Vector4& world) const override { return world.x < 150.0f; }
};

class IconClient : public ClientTest::ClientDataDouble {
public:
    Client::ViewMgr* getViewMgr() override { return views; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    // Not owned: it points at the fixture's view manager once SetUp has run and is null before.
    Client::ViewMgr* views = nullptr;
    Client::StateMgr state;
    Client::UiProxySet proxies;
};

class BuildingIconsTest : public ClientTest::ShiftingViewsTest<HalfView> {
protected:
    void SetUp() override
    {
        ShiftingViewsTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the views are used.
        if (HasFatalFailure()) {
            return;
        }
        views.enterTownView();
        client.views = &views;
        client.proxies.building().connect(&client);
    }
    void TearDown() override
    {
        // The observation was handed the bare pointer of the town, so it is cleared while the
        // reference still keeps the town alive.
        client.state.observation().observeTown(nullptr);
        client.proxies.building().reset();
        town.reset();
        ShiftingViewsTest::TearDown();
    }

    // The returned reference stays good because the town's list holds the building. The variant
    // goes in as the first state byte, and the icon reports it back as its variant.
    Database::Building& add(std::uint8_t type, float x, float z, std::uint8_t variant = 0)
    {
        auto building = Core::makeRef<Database::Building>();
        building->type = type;
        building->plot.setFromPoseDefault({x, z, 0.0f});
        building->setStateBytes(variant, 0);
        town->buildings.push_back(building);
        return *building;
    }

    IconClient client;
    Core::RefPtr<Database::Town> town = Core::makeRef<Database::Town>();
};

TEST_F(BuildingIconsTest, TheShownBuildingsOfTheIconTypesGetAnIconAtTheirProjectedGroundPoint)
{
    // The list starts with one stale entry, so an empty result shows that the call clears it even
    // without a town.
    std::vector<Client::UiBuildingIcon> icons{{}};
    client.proxies.building().buildingIcons(icons);
    EXPECT_TRUE(icons.empty()) << "no current town";

    client.state.observation().observeTown(town.get());
    const Database::Building& hall = add(Database::BuildingType::kTownHall, 10.0f, 20.0f);
    add(3, 0.0f, 0.0f);                                         // a business: no icon
    add(Database::BuildingType::kTownChapel, 5.0f, 5.0f);       // no icon of its type
    add(Database::BuildingType::kTownShipyard, 80.0f, 0.0f);    // beyond what the view shows
    const Database::Building& office = add(Database::BuildingType::kTraderOffice, -30.0f, 4.0f, 2);
    client.proxies.building().buildingIcons(icons);
    ASSERT_EQ(icons.size(), 2u);
    // Reads the middle from the plot's box instead of the x and z given to add, since the default
    // plot need not be centred on them; the plot's y is the world's z.
    const auto middle = [](const Database::Building& building, bool x) {
        const Database::CollisionBox& plot = building.plot;
        return x ? (plot.minX() + plot.maxX()) / 2.0f : (plot.minY() + plot.maxY()) / 2.0f;
    };
    EXPECT_EQ(icons[0].type, Database::BuildingType::kTownHall);
    EXPECT_FLOAT_EQ(icons[0].position.x, 2.0f * (middle(hall, true) + 100.0f));
    EXPECT_FLOAT_EQ(icons[0].position.y, 2.0f * Client::UiProxyBuilding::kIconGroundHeight);
    EXPECT_FLOAT_EQ(icons[0].position.z, 2.0f * middle(hall, false));
    EXPECT_EQ(icons[1].type, Database::BuildingType::kTraderOffice);
    EXPECT_EQ(icons[1].variant, 2);
    EXPECT_FLOAT_EQ(icons[1].position.x, 2.0f * (middle(office, true) + 100.0f));

    for (const std::uint8_t type : {23, 24, 25, 26, 27, 28, 29, 31, 32, 33, 39, 40, 47}) {
        EXPECT_TRUE(Client::UiProxyBuilding::hasIcon(type)) << int{type};
    }
    for (const std::uint8_t type : {0, 18, 30, 34, 41, 42, 48, 49, 50}) {
        EXPECT_FALSE(Client::UiProxyBuilding::hasIcon(type)) << int{type};
    }
}

TEST_F(BuildingIconsTest, TheHoveredBuildingsTooltipReadsWhatAFreshPickOfTheViewFinds)
{
    auto* view = dynamic_cast<HalfView*>(views.currentView());
    ASSERT_NE(view, nullptr);
    view->proxies = &client.proxies;
    Database::Building& guild = add(Database::BuildingType::kTownGuild, 0.0f, 0.0f, 1);
    // No building is set beforehand, so the tooltip below can only read what the view's pick
    // stores during the call.
    client.proxies.townInfo().hoveredBuilding = nullptr;
    client.proxies.townInfo().cursorInfo().hover = true;
    view->underCursor = &guild;
    Core::WideString text;
    // The type is in the high byte and the variant in the low one: type 27 with variant 1 gives
    // 6913.
    EXPECT_EQ(client.proxies.building().hoveredBuildingTooltip(text), 27 * 256 + 1);
    view->underCursor = nullptr;
    EXPECT_EQ(client.proxies.building().hoveredBuildingTooltip(text), 12800) << "the cursor left it";
    // The client is a member of this fixture and goes before the inherited views, so the view
    // gives up its pointer into it first.
    view->proxies = nullptr;
}

} // namespace
