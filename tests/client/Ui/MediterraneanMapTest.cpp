// The expedition map on the recording device: its one layer and the camera over the whole map,
// the carve material from the asset "circlecarveout", the circles carved into the layer's batch,
// and which points the proxy's rebuild carves.

#include "../ClientDataDouble.h"
#include "../View/Helper/LayerFixture.h"
#include "client/Simulation/Simulation.h"
#include "client/Ui/MediterraneanMap.h"
#include "client/Ui/UiProxyExpedition.h"
#include "components/Asset/Asset.h"
#include "components/Asset/AssetDatabase.h"
#include "database/SeaMap/Port.h"
#include "database/World/World.h"
#include "render/Camera.h"
#include "render/BaseParameter.h"
#include "render/DeviceObjects/StateSet.h"
#include "render/Unit.h"
#include "shared/Data/Files/DataMgr.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace {

using Client::MediterraneanMap;

// Answers only the carve asset, a mesh group with one mesh and one material.
class CarveAssets : public Components::AssetDatabase {
public:
    // Builds the asset by hand with default-made entries, so the map finds one mesh and one
    // material to work with and no asset file is loaded.
    explicit CarveAssets(Render::Device* device) : AssetDatabase(device)
    {
        carve = Core::makeRef<Components::Asset>();
        Components::AssetMeshGroup group;
        group.meshes.emplace_back();
        group.materials.emplace_back();
        carve->meshGroups.push_back(std::move(group));
    }
    Core::RefPtr<Components::Asset> asset(const char* name) override
    {
        // The condition covers both the switch and the name, as && binds tighter than the
        // conditional operator. Another name, or withCarve turned off, yields an empty reference.
        return withCarve && std::string_view(name) == MediterraneanMap::kCarveAsset ? carve
                                                                                     : Core::RefPtr<Components::Asset>();
    }
    // Read at each request, so a test can turn it off after SetUp as long as it does so before the
    // map's setup.
    bool withCarve = true;
    Core::RefPtr<Components::Asset> carve;
};

// Hands the map its assets and simulation through plain pointers that it doesn't own. The fixture
// or the test keeps the objects alive; a getter returns null until its pointer is set.
class MapClient : public ClientTest::ClientDataDouble {
public:
    Components::AssetDatabase* getAssetDatabase() override { return assets; }
    Client::Simulation* getSimulation() override { return simulation; }
    Components::AssetDatabase* assets = nullptr;
    Client::Simulation* simulation = nullptr;
};

// Clip coordinates of the world point through the row-vector matrix.
std::array<float, 2> clip(const kit::Matrix4& m, float x, float y, float z)
{
    // Vectors are rows, so the translation sits in elements 12 and 13. There is no division by w,
    // which holds for a parallel projection where w stays 1.
    return {x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13]};
}

class MediterraneanMapTest : public LayerTest::LayerFixture {
protected:
    void SetUp() override
    {
        LayerFixture::SetUp();
        // The map's layer target, 16 × 8.
        std::vector<char> bytes;
        for (const std::uint32_t word : {21u, 3u, 1u, 0u, 0u, 0u, 16u, 8u}) {
            put(bytes, word);
        }
        // The map asks for its target by id, so the file has to land under exactly kMapTarget; a
        // changed path or name shows up here first.
        EXPECT_EQ(addFileIn("/rendertarget", "mediterranean.rt", bytes), MediterraneanMap::kMapTarget);
        assets = Core::makeRef<CarveAssets>(device.get());
        client.device = device.get();
        client.assets = assets.get();
    }
    // The map goes first, while the assets and the device it was built from still exist. A test
    // may have released the proxy's map already or not built one, so the call also runs with no
    // map to release.
    void TearDown() override
    {
        proxy.releaseMap();
        assets.reset();
        LayerFixture::TearDown();
    }

    // Counts the units in the first batch of layer 0, one for each carved circle. A layer without
    // batches counts as 0, so front() isn't called on an empty list.
    std::size_t carved(const MediterraneanMap& map) const
    {
        const auto& batches = map.layerBatches(0);
        return batches.empty() ? 0 : batches.front()->units().size();
    }

    MapClient client;
    Core::RefPtr<CarveAssets> assets;
    Client::UiProxyExpedition proxy;
};

TEST_F(MediterraneanMapTest, TheCameraSeesTheWholeMapWithItsYAxisRunningDown)
{
    const auto map = Core::makeRef<MediterraneanMap>();
    map->setup(&client, 537, 251);
    ASSERT_EQ(map->layerCount(), 1u);
    ASSERT_NE(map->camera(), nullptr);
    EXPECT_EQ(map->camera()->position.y, 50.0f);
    EXPECT_EQ(map->camera()->mode, 1);
    // Map point (x, y) lies at (x, 0, -y): the map's corners are the picture's.
    const kit::Matrix4& m = map->camera()->viewProjection;
    // Corner (537, 251) lies at z = -251 and must land at clip (1, -1), the lower right; the
    // centre (268.5, 125.5) must land at (0, 0). The unequal sides would expose swapped axes.
    const struct {
        float x, y;
        std::array<float, 2> clip;
    } cases[] = {{0, 0, {-1, 1}}, {537, 251, {1, -1}}, {537, 0, {1, 1}}, {268.5f, 125.5f, {0, 0}}};
    for (const auto& c : cases) {
        const auto got = clip(m, c.x, 0, -c.y);
        EXPECT_NEAR(got[0], c.clip[0], 1e-4f) << c.x << ", " << c.y;
        EXPECT_NEAR(got[1], c.clip[1], 1e-4f) << c.x << ", " << c.y;
    }
    ASSERT_NE(map->carveMaterial(), nullptr);
    bool world = false;
    // Looks the parameter up by name, since its place in the state set is no part of what is
    // checked.
    for (const auto& parameter : map->carveMaterial()->stateSet()->parameters()) {
        world = world || std::string_view(parameter->getName()) == "g_World";
    }
    EXPECT_TRUE(world) << "the carve material has its world matrix";
    // The test made this map itself, so the proxy doesn't know it and TearDown's releaseMap won't
    // cover it.
    map->release();
}

TEST_F(MediterraneanMapTest, WithoutTheCarveAssetNothingIsCarved)
{
    assets->withCarve = false;
    const auto map = Core::makeRef<MediterraneanMap>();
    map->setup(&client, 537, 251);
    EXPECT_EQ(map->carveMaterial(), nullptr);
    // Without a material the call must return quietly and add no unit.
    map->carveCircle(10, 10, 25, 25);
    EXPECT_EQ(carved(*map), 0u);
    map->release();
}

TEST_F(MediterraneanMapTest, TheRebuildCarvesTheExploredPointsOnlyWhileSomePortIsUndiscovered)
{
    auto rules = Core::makeRef<Shared::DataMgr>();
    rules->regions.explorationDist = 30;
    Client::Simulation simulation;
    simulation.init(&client, *rules);
    Database::WorldOwner world = TestSupport::TestWorld().build();
    simulation.setWorld(world.get());
    client.simulation = &simulation;
    proxy.setClient(&client);
    world->cells() = {{12, 40}, {15, 41}, {200, 100}};
    // A visit value of 0 marks an undiscovered port and a nonzero one a discovered port, so the
    // second port here is what keeps the carving on.
    for (const std::uint32_t found : {5u, 0u}) {
        auto port = Core::makeRef<Database::Port>();
        port->setVisit(found);
        world->ports().emplace_back(port.get());
    }

    proxy.buildMap();
    ASSERT_NE(proxy.map(), nullptr);
    EXPECT_EQ(carved(*proxy.map()), 3u) << "one circle per explored point";

    // Discovers the last open port. The three explored cells are still in the world, so a count of
    // 0 after the rebuild comes from the ports alone.
    world->ports()[1]->setVisit(9);
    // Kept just to compare addresses; it must not be read after the rebuild, which puts another
    // map in its place.
    const MediterraneanMap* before = proxy.map();
    proxy.buildMap();
    EXPECT_NE(proxy.map(), before) << "a new map";
    EXPECT_EQ(carved(*proxy.map()), 0u) << "every port discovered: the rebuilt map stays dark";
    // A reveal goes straight to the map and doesn't ask about the ports. The layer must then be
    // marked dirty, or the new circle wouldn't be drawn.
    proxy.revealAt(20, 30);
    EXPECT_EQ(carved(*proxy.map()), 1u) << "a reveal still carves";
    EXPECT_TRUE(proxy.map()->isLayerDirty(0));
    EXPECT_EQ(proxy.map()->texture(), proxy.map()->layerTarget(0)->texture());
    // The simulation and the world are locals, while the proxy lives on in the fixture. The map is
    // released and the simulation reset here, before those locals end.
    proxy.releaseMap();
    simulation.reset();
}

} // namespace
