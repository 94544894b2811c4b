// A wall or tower piece tells the building proxy where it shows on the screen at every timer: the
// middle of its plot raised to height 25, through the current view's map-to-world conversion
// and projection, kept under the building's record id.
#include "client/ClientDataDouble.h"
#include "client/Ui/UiProxyBuilding.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/Object/BuildingComponent.h"
#include "client/View/ShiftingViews.h"
#include "components/Container.h"
#include "components/Messages.h"
#include "components/Object.h"
#include "database/TownMap/Building.h"
#include "database/Towns/Town.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hands the building logic the two services this test needs. The view manager is borrowed and
// stays null until the fixture's SetUp sets it, while the proxies live here and keep the reported
// points.
class PieceClient : public ClientTest::ClientDataDouble {
public:
    Client::ViewMgr* getViewMgr() override { return views; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }

    Client::ViewMgr* views = nullptr;
    Client::UiProxySet proxies;
};

class TowerScreenPointTest : public ClientTest::ShiftingViewsTest<> {
protected:
    void SetUp() override
    {
        ShiftingViewsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the views are used.
        if (HasFatalFailure()) {
            return;
        }
        // The points are converted by the current view, so a view must be entered before the first
        // timer.
        views.enterTownView();
        client.views = &views;
        container = Core::makeRef<Components::Container>();
        town = Core::makeRef<Database::Town>();
    }
    void TearDown() override
    {
        // The objects go first, because their logic was built on raw pointers to records that the
        // buildings vector keeps alive.
        container->clear();
        container.reset();
        buildings.clear();
        town.reset();
        ShiftingViewsTest::TearDown();
    }

    // The piece's logic on an object of its own.
    Client::BuildingComponent& piece(std::uint32_t objectId, std::uint32_t recordId, std::uint8_t type,
                                     float x, float z)
    {
        auto record = Core::makeRef<Database::Building>();
        record->type = type;
        // Belonging to a town is what puts the piece in the view; without one it reports no new
        // point.
        record->town = town;
        record->setId(recordId);
        record->plot.setFromPoseDefault({x, z, 0.3f});
        buildings.push_back(record);
        Components::Object* object = container->create(objectId);
        const auto logic = Core::makeRef<Client::BuildingComponent>(record.get(), &client);
        object->addInterface(logic.get());
        // The local reference ends here, so the result is valid only while the object in the
        // container holds the logic.
        return *logic;
    }
    static void tick(Client::BuildingComponent& logic, float now)
    {
        logic.onMessage(*Core::makeRef<Components::MsgTimer>(now, 0.1f));
    }
    // The plot's middle as the shifting view shows it.
    static Render::Vector4 expectedPoint(const Database::Building& building)
    {
        float x = 0.0f;
        float z = 0.0f;
        for (std::uint32_t i = 0; i < 4; ++i) {
            x += building.plot.corner(i).point.x;
            z += building.plot.corner(i).point.y;
        }
        // Repeats the scripted view by hand: x is shifted by 100 and doubled, height 25 becomes
        // 50, z is only doubled. A middle at 30, 40 gives 260, 50, 80.
        return {2.0f * (x / 4.0f + 100.0f), 50.0f, 2.0f * (z / 4.0f), 1.0f};
    }
    const std::vector<Client::UiProxyBuilding::ScreenPosition>& points()
    {
        return client.proxies.building().screenPositions();
    }

    PieceClient client;
    Core::RefPtr<Components::Container> container;
    Core::RefPtr<Database::Town> town;
    std::vector<Core::RefPtr<Database::Building>> buildings;
};

TEST_F(TowerScreenPointTest, EachPieceKeepsOnePointUnderItsRecordIdWhileOtherBuildingsKeepNone)
{
    Client::BuildingComponent& tower = piece(4, 301, Database::BuildingType::kDefenseSentryTower, 30.0f, 40.0f);
    Client::BuildingComponent& wallTower =
        piece(8, 302, Database::BuildingType::kDefenseFortifiedTowerWall, -12.0f, 5.0f);
    // Type 3 is neither of the two defence types, so this building must leave no entry.
    Client::BuildingComponent& workshop = piece(12, 303, 3, 0.0f, 0.0f);
    // The second round shows that an entry is replaced under its record id; appending would give
    // four entries.
    for (const float now : {1.0f, 2.0f}) {
        tick(tower, now);
        tick(wallTower, now);
        tick(workshop, now);
    }
    ASSERT_EQ(points().size(), 2u) << "one entry per piece, replaced at each timer";
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Matching by index works because the pieces were created in the same order as they are
        // ticked.
        const Database::Building& record = *buildings[i];
        EXPECT_EQ(points()[i].buildingId, record.id());
        const Render::Vector4 expected = expectedPoint(record);
        EXPECT_NEAR(points()[i].point.x, expected.x, 1e-3f);
        EXPECT_NEAR(points()[i].point.y, expected.y, 1e-3f);
        EXPECT_NEAR(points()[i].point.z, expected.z, 1e-3f);
    }

    // A piece that moved tells its new point; without a town it is not in the view and keeps its
    // last one.
    buildings[0]->plot.setFromPoseDefault({90.0f, 70.0f, 0.0f});
    tick(tower, 3.0f);
    const Render::Vector4 moved = expectedPoint(*buildings[0]);
    EXPECT_NEAR(points()[0].point.x, moved.x, 1e-3f);
    EXPECT_NEAR(points()[0].point.z, moved.z, 1e-3f);
    // The plot moves after the town is gone, so a point that was still being reported would show a
    // different x.
    buildings[0]->town.reset();
    buildings[0]->plot.setFromPoseDefault({10.0f, 10.0f, 0.0f});
    tick(tower, 4.0f);
    EXPECT_NEAR(points()[0].point.x, moved.x, 1e-3f);
    EXPECT_EQ(points().size(), 2u);
}

} // namespace
