// Every data-set town created on the server and replayed on a client, with buildings on its
// roads: the client's copy plans the same wall gates and wall and finds the same paths.
#include "core/IniDocument.h"
#include "database/TownMap/RoadSpline.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Data/Files/DataMgrHandle.h"
#include "shared/Data/Files/IniValues.h"
#include "shared/Data/Files/TownListReader.h"
#include "shared/DbAction/Town/DbActionTownCreateBuilding.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/TownPaths.h"
#include "shared/Roads/WallPlanning.h"

#include "TownWorldFixture.h"
#include "support/DataSetTownMaps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using namespace Shared;
using namespace Shared::DbAccessRoads;

// Runs the town fixture with the data set's town maps loaded and installed as the DataMgr instance
// for the length of a test.
class TownRoutesLoopback : public ActionTest::TownWorldFixture {
protected:
    void SetUp() override
    {
        // The base comes first because it makes the fresh singletons; the data is installed after
        // that.
        TownWorldFixture::SetUp();
        TestSupport::readDataSetTownMaps(*data);
        DataMgr::replaceInstance(data.get());
    }
    void TearDown() override
    {
        // The base goes first here too, so the loop and the world are taken apart while the data
        // is still installed. The instance is cleared before the fixture's own data member is
        // destroyed.
        TownWorldFixture::TearDown();
        DataMgr::replaceInstance(nullptr);
    }

    // The same plan on both sides: moved gates, changed parts and their splines.
    static bool expectSamePlans(const Database::Town& server, const Database::Town& client,
                                const TownMapData& tables, const GatePoints& gates)
    {
        std::vector<WallPart> serverParts;
        std::vector<WallPart> clientParts;
        std::vector<WallGate> serverGates;
        std::vector<WallGate> clientGates;
        // Both calls get the same gate points, so a difference in the plans can only come from the
        // two towns.
        const bool planned = planWallRing(server, tables, gates, serverParts, serverGates);
        EXPECT_EQ(planWallRing(client, tables, gates, clientParts, clientGates), planned);
        EXPECT_EQ(serverGates.size(), clientGates.size());
        EXPECT_EQ(serverParts.size(), clientParts.size());
        // The expectations above have already reported a difference in size. Returning here keeps
        // the loops below from indexing past the end of the shorter client list.
        if (serverGates.size() != clientGates.size() || serverParts.size() != clientParts.size()) {
            return planned;
        }
        for (std::size_t g = 0; g < serverGates.size(); ++g) {
            EXPECT_EQ(serverGates[g].gate, clientGates[g].gate);
            EXPECT_EQ(serverGates[g].segment, clientGates[g].segment);
            EXPECT_EQ(serverGates[g].index, clientGates[g].index);
            // Positions and directions are compared for exact equality, without a tolerance: the
            // same input must give the same floats on both sides.
            EXPECT_EQ(serverGates[g].position, clientGates[g].position);
            EXPECT_EQ(serverGates[g].direction, clientGates[g].direction);
        }
        for (std::size_t p = 0; p < serverParts.size(); ++p) {
            EXPECT_EQ(serverParts[p].part, clientParts[p].part);
            EXPECT_EQ(serverParts[p].points, clientParts[p].points);
            EXPECT_EQ(serverParts[p].spline->points(), clientParts[p].spline->points());
            EXPECT_EQ(serverParts[p].spline->tangents(), clientParts[p].spline->tangents());
        }
        return planned;
    }

    Core::RefPtr<DataMgr> data = Core::makeRef<DataMgr>();
};

// Works in two batches, first the towns and then buildings on their roads, and after that only
// reads. Paths, gate points and wall plans are computed separately on the server's town and on its
// copy and must agree.
TEST_F(TownRoutesLoopback, TheClientPlansTheSameWallsAndFindsTheSamePaths)
{
    const std::size_t towns = data->towns.size();
    // Without towns the loops below would compare nothing and pass.
    ASSERT_GT(towns, 0u);
    auto& l = start();
    l.serverContext().setRules(data.get());
    l.clientContext().setRules(data.get());
    std::vector<Database::Town*> created;
    for (std::size_t i = 0; i < towns; ++i) {
        auto* create = new TestSupport::ServerDbUpdate<DbActionTownCreateTown>(world.get(), nullptr,
                                                                                static_cast<std::uint8_t>(i));
        // Makes the record before the action is queued, so that town() can be noted for the second
        // batch and for the comparison.
        create->createRecords();
        created.push_back(create->town());
        l.push(create);
    }
    l.run();
    // A building in front of the first edge of every tenth road the battles may use and of each
    // wall and outer ring.
    for (Database::Town* town : created) {
        const Database::TownMap& roads = town->map.roads();
        std::vector<std::size_t> ids;
        // Takes ids 0, 10, 20 and so on; 25 segments give three of them.
        for (std::size_t id = 0; id < roads.segmentCount(); id += 10) {
            ids.push_back(id);
        }
        for (const std::uint32_t type : {2u, 3u, 4u, 18u, 19u, 20u}) {
            ids.push_back(roads.getGateSlot(type));
        }
        for (const std::size_t id : ids) {
            const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(id));
            // The null test must stay first, as the others read the road. A road with fewer than
            // two points has no first edge, and the modulo keeps the index into kOuterSet below
            // 24.
            if (road == nullptr || road->points().size() < 2 || kOuterSet[road->type() % 24] == 0) {
                continue;
            }
            // The building stands 6 to the left of the road's first point and 8 above it: a road
            // starting at (100, 100) gets one at (94, 108).
            const Database::Vector2 at = road->points()[0];
            push<DbActionTownCreateBuilding>(town, nullptr, false, Database::Pose{at.x - 6, at.y + 8, 0}, 20,
                                             static_cast<std::uint16_t>(id), 0, 0);
        }
    }
    l.run();
    EXPECT_TRUE(l.sameSaveForms());
    const auto& clientTowns = loop->clientRootAs<Database::World>().towns();
    // The fixture's own town is entry 0 on the client, so created[i] is matched by clientTowns[i +
    // 1].
    ASSERT_EQ(clientTowns.size(), towns + 1);
    const TownMapData& tables = data->townMaps;
    // Two sides that both find nothing also agree. These counters make sure that enough gates,
    // paths and plans were really found.
    std::size_t withGates = 0;
    std::size_t paths = 0;
    std::size_t plans = 0;
    for (std::size_t i = 0; i < towns; ++i) {
        SCOPED_TRACE(i);
        Database::Town& server = *created[i];
        Database::Town& client = *clientTowns[i + 1];
        ASSERT_EQ(server.buildings.size(), client.buildings.size());
        for (std::size_t a = 0; a < server.buildings.size(); ++a) {
            // Takes every ordered pair, a building with itself included, so each path is also
            // searched in the opposite direction: 5 buildings give 25 searches.
            for (std::size_t b = 0; b < server.buildings.size(); ++b) {
                std::vector<Database::Vector2> serverPath;
                std::vector<Database::Vector2> clientPath;
                const bool found = pathBetweenBuildings(serverPath, *server.buildings[a], *server.buildings[b],
                                                        kOuterSet);
                EXPECT_EQ(pathBetweenBuildings(clientPath, *client.buildings[a], *client.buildings[b], kOuterSet),
                          found);
                EXPECT_EQ(serverPath, clientPath);
                paths += found ? 1 : 0;
            }
        }
        // The unwalled pass has to come first, since the flag is set on both sides by hand and not
        // taken back.
        for (const bool walled : {false, true}) {
            if (walled) {
                server.status.flagWord |= Database::TownStatus::kWallBuiltFlag;
                client.status.flagWord |= Database::TownStatus::kWallBuiltFlag;
            }
            GatePoints serverGates;
            GatePoints clientGates;
            const bool placed = wallGatePositions(server, tables, 25, serverGates);
            EXPECT_EQ(wallGatePositions(client, tables, 25, clientGates), placed);
            EXPECT_EQ(serverGates, clientGates);
            withGates += placed ? 1 : 0;
            plans += expectSamePlans(server, client, tables, serverGates) ? 1 : 0;
        }
    }
    // Each town is tried twice, so 10 towns can reach 20. More than 10 means that at least one
    // town had gates both without and with its wall; the same holds for the plans.
    EXPECT_GT(withGates, towns);
    EXPECT_GT(paths, towns);
    EXPECT_GT(plans, towns);
}

} // namespace
