// The roads the server lays around buildings: farm blocks and rows of workshops reached at their
// open ends, towers joined to the wall around their plots, the town wall with its pieces, gates and
// work, and planned roads turned into streets; laid through the server or, without one, at once.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Geometry/Geometry.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSpline.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "server/Engine/Simulation.h"
#include "server/Towns/BuildingSendActions.h"
#include "server/Towns/RoadConnections.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAccess/BuildingCosts.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Roads/RoadQueries.h"
#include "shared/Roads/RoadTypes.h"
#include "support/DataSetTownMaps.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Database::Building;
using Database::Town;
using Database::Vector2;
using Server::DbAccess::kLinkSlotClosed;
using Server::DbAccess::kLinkSlotOpen;
namespace Roads = Shared::DbAccessRoads;

constexpr std::uint32_t kNow = 100000;
// The fixture flags this good as a farm, so these buildings are counted as a block; kMetalWorks
// stands in the rows.
constexpr std::uint8_t kGrainFarm = 2;
constexpr std::uint8_t kMetalWorks = 8;
constexpr std::uint8_t kSentryTower = 42;
constexpr std::uint8_t kGate = 41;
constexpr std::uint8_t kWall = 46;
// Link slots of a building. The members of a row face -y, so their left is the +x side: slot 0 of
// a member holds the next one and slot 1 the one before it.
constexpr std::size_t kLeft = 0;
constexpr std::size_t kRight = 1;
constexpr std::size_t kAhead = 2;

// A row stands on 12 x 12 plots facing -y, one row width apart along +x, between a street in
// front (y - 5) and one behind (y + 27).
constexpr float kRowWidth = 12.025f;
constexpr float kRowX = 300.0f;
constexpr float kRowY = -300.0f;

// Two roads count as equal when their kind and their exact points agree. Ids are left out, so the
// roads of two towns can be compared as lists.
struct RoadShape {
    std::uint32_t type = 0;
    std::vector<Vector2> points;
    bool operator==(const RoadShape&) const = default;
};

// Goes through the ids upwards and skips those without a road. The list is in id order, so two
// equal lists also mean that the roads stand in the same order in both maps.
std::vector<RoadShape> shapes(const Town& town)
{
    std::vector<RoadShape> out;
    const Database::TownMap& roads = town.map.roads();
    for (std::size_t id = 0; id < roads.segmentCount(); ++id) {
        if (const Database::RoadSegment* segment = roads.presentSegment(static_cast<std::uint16_t>(id))) {
            out.push_back({segment->type(), segment->points()});
        }
    }
    return out;
}

// Compares point by point in the given order, each coordinate to within 0.001. The same line
// reversed does not match, so an expected line has to be written in the direction in which the
// road is laid.
bool samePoints(const std::vector<Vector2>& a, const std::vector<Vector2>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x - b[i].x) > 1e-3f || std::abs(a[i].y - b[i].y) > 1e-3f) {
            return false;
        }
    }
    return true;
}

// A road laid along y at the x.
bool hasRoadAlongY(const Town& town, float x)
{
    // Neither the kind nor the length of the road is looked at, so this proves something only at
    // an x where the scene itself lays no road along y.
    for (const RoadShape& shape : shapes(town)) {
        // Without the demand for two points, an empty line would pass, as the loop below would
        // find nothing against it.
        bool along = shape.points.size() >= 2;
        for (const Vector2 p : shape.points) {
            along = along && std::abs(p.x - x) < 0.01f;
        }
        if (along) {
            return true;
        }
    }
    return false;
}

std::uint16_t lay(Town& town, std::uint32_t type, std::vector<Vector2> points)
{
    // The road goes straight into the map without a server action, so a scene laid this way leaves
    // the send queue as it was.
    return town.map.roads().addSegment(type, points);
}

// The streets in front of and behind the row; the front one's id.
std::uint16_t layRowStreets(Town& town)
{
    // Both streets run from x 240 to 440, far enough to be met by the extensions beside a row of
    // five, whose outer one lies at 364.125.
    const std::uint16_t front = lay(town, Roads::Street, {{kRowX - 60, kRowY - 5}, {kRowX + 140, kRowY - 5}});
    lay(town, Roads::Street, {{kRowX - 60, kRowY + 27}, {kRowX + 140, kRowY + 27}});
    return front;
}

// Member k of a row, joined with the one before it (its slot 0 takes the newcomer on its +x side).
Building& rowMember(Town& town, std::uint8_t type, std::size_t k, Building* previous, std::uint16_t front)
{
    const Database::Pose pose{kRowX + static_cast<float>(k) * kRowWidth, kRowY, 0.0f};
    Building& building = TestSupport::TestWorld::addBuilding(town, nullptr, type, pose);
    building.plot.setFromPoseDefault(pose);
    // The map numbers roads unsigned and the building keeps the number signed, so it is cast here
    // and cast back wherever a test looks the road up.
    building.road = static_cast<std::int16_t>(front);
    building.sect = 0;
    building.setOnStreet(true);
    // Each building holds its own links, so a joint is set from both sides. The first member keeps
    // its right slot free and the last one its left slot; these are the two open ends of the row.
    if (previous != nullptr) {
        previous->setLink(&building, kLeft);
        building.setLink(previous, kRight);
    }
    return building;
}

// Places the members from low x to high, so back() is the newcomer that the tests hand to
// connectBuildingRoads and front() is the far end. The row stands on its street but has no
// extensions yet.
std::vector<Building*> layRow(Town& town, std::uint8_t type, std::size_t count)
{
    const std::uint16_t front = layRowStreets(town);
    std::vector<Building*> row;
    for (std::size_t k = 0; k < count; ++k) {
        row.push_back(&rowMember(town, type, k, row.empty() ? nullptr : row.back(), front));
    }
    return row;
}

// The x of the road extensions beside the row's two ends.
float leftEndX(std::size_t count) { return kRowX + static_cast<float>(count - 1) * kRowWidth + 12.0f + 4.025f; }
// The extensions run 4.025 outside the outermost plots. For four members the left one is at 300 +
// 3 x 12.025 + 12 + 4.025 = 352.1, and the right one is at 295.975 for a row of any length.
constexpr float kRightEndX = kRowX - 4.025f;

// A wall of two pieces (5 and 3 points) around a gate on a ring road across x = 300, y = -400,
// and a coast gate that needs no gate building.
Server::DbAccess::WallPlan wallPlan()
{
    Server::DbAccess::WallPlan plan;
    // The lines leave y -412 to -388 free for the gate at -400. What is paid for is the spans
    // between points: four in the first line and two in the second.
    const std::vector<std::vector<Vector2>> lines = {
        {{300, -460}, {300, -448}, {300, -436}, {300, -424}, {300, -412}}, {{300, -388}, {300, -374}, {300, -360}}};
    for (std::uint8_t part = 0; part < lines.size(); ++part) {
        Roads::WallPart piece;
        piece.part = part;
        piece.points = lines[part];
        piece.spline = Core::makeRef<Database::RoadSpline>();
        piece.spline->reset(2, Database::RoadSpline::kGate);
        piece.spline->setSlot(part);
        // The spline gets just the two ends of the line, while the road takes all of its points.
        piece.spline->appendPoint(lines[part].front(), {0, 10});
        piece.spline->appendPoint(lines[part].back(), {0, 10});
        plan.pieces.push_back(piece);
    }
    return plan;
}

// A single road, with the gate's place in the middle of it, so that setting the gate has to split
// it.
std::uint16_t layWallRing(Town& town) { return lay(town, Roads::WallRing0, {{200, -400}, {400, -400}}); }

void addWallGates(Server::DbAccess::WallPlan& plan, std::uint16_t ring)
{
    // Segment -1 puts this gate on no road, so it adds neither cost nor a building. The next gate
    // names its ring road and the point at which that road is to be split.
    plan.gates.push_back({.gate = 0, .segment = -1, .index = 0, .position = {300, -470}, .direction = {0, 1}});
    plan.gates.push_back(
        {.gate = 1, .segment = static_cast<std::int16_t>(ring), .index = 0, .position = {300, -400},
         .direction = {0, 1}});
}

// ---- The fixture: a server over a world of one town with a market ----

class RoadConnectionsTest : public ServerTest::ServerFixture {
protected:
    RoadConnectionsTest()
    {
        // The types go into the fresh library before createWorld below builds the towns.
        Database::registerDatabaseTypes(m_singletons.library());
        m_rules->tradeSystem.goodsFlags[kGrainFarm] = Shared::TradeSystemData::kGoodFarm;
        // The table hands the record out as const, so the cast is what lets the fixture price the
        // wall. The price has to be above 0, or seven pieces would cost the same as none and the
        // cost checks would prove nothing.
        auto* wall = const_cast<Shared::CostRecord*>(Server::BuildingTable::entry(*m_rules, kWall));
        wall->goods = {1, 3, Database::kNoGood, Database::kNoGood};
        wall->amounts = {10, 5, 0, 0};
        wall->money.fill(400);
        m_plan.time(kNow).town({.market = true}).town({.market = true});
        // The creator ignores what it is passed and returns the world of m_plan, so createWorld
        // yields the two planned towns. They start without roads, which lets the tests count
        // segments from 0.
        m_server.simulation().setWorldCreator(
            [this](Server::ServerData&, std::uint32_t, const Shared::NewGameSettings&) { return m_plan.build(); });
        m_server.simulation().createWorld(kNow, {});
        m_server.eventQueue().clear();
    }
    // The queues and the translation are emptied while the world still exists, so no queued action
    // is left over when its world is dropped.
    ~RoadConnectionsTest() override
    {
        m_server.eventQueue().clear();
        m_server.sendQueue().clear();
        m_server.translation().clear();
        m_server.simulation().dropWorld();
    }

    Town& town(std::size_t i = 0) { return *m_server.simulation().world()->towns().at(i); }
    // What the rule queued is applied, as the step's end does.
    void settle()
    {
        // The flush may raise events. They are dropped with it, so each settle starts from an
        // empty event queue.
        flush();
        m_server.eventQueue().clear();
    }

    // Declared before the plan, so it is made first and destroyed last: the plan lives wholly
    // within the life of these singletons.
    TestSupport::FreshSingletons m_singletons;
    TestSupport::TestWorld m_plan;
};

// A town outside any world, taken apart with the test.
struct LooseTown {
    // A destructor's body runs before its members are released, so the town is still whole when it
    // is taken apart.
    ~LooseTown() { Database::takeApart(town.get()); }
    Core::RefPtr<Town> town = Core::makeRef<Town>();
};

// ---- Farm blocks ----

TEST_F(RoadConnectionsTest, FarmBlockCarrierTakesTheBlockSizeAndOnlyABlockOfFourGetsRoads)
{
    struct Case {
        std::size_t members;
        int levelled;       // a member that has a level before, or -1
        // Where a member has a level already, that one takes the new level: member 1 in the second
        // block of three. Otherwise it is the last member the walk meets.
        std::size_t carrier; // the member that takes the level
        // The number of farms the walk counted, which ends at seven. Of eight farms it meets
        // members 7 to 1, so member 0 is not reached and member 1 carries the level.
        std::uint8_t answer;
        // The same as the answer up to 4, and 4 for the larger blocks.
        std::uint8_t level;
        // Roads come at exactly four farms; with five or eight the segment count must not grow.
        bool roads;
    };
    // The newcomer is the last member; the walk from it meets the others backwards, so the first
    // member is the last one met.
    const Case cases[] = {
        {1, -1, 0, 1, 1, false}, {3, -1, 0, 3, 3, false}, {3, 1, 1, 3, 3, false},
        {4, -1, 0, 4, 4, true},  {5, 0, 0, 5, 4, false},  {8, -1, 1, 7, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.members << " farms, levelled " << c.levelled);
        LooseTown loose;
        Town& place = *loose.town;
        std::vector<Building*> block = layRow(place, kGrainFarm, c.members);
        if (c.levelled >= 0) {
            // The five farms start as a block of four that has its level, so the fifth finds
            // nothing to change. In the block of three the old level 1 has to rise to 3.
            block[static_cast<std::size_t>(c.levelled)]->setState(c.members == 5 ? 4 : 1);
        }
        // setState above leaves a mark too, so the marks are cleared after it and the check below
        // sees only what the call did.
        block[c.carrier]->clearChangeBits();
        const std::size_t before = place.map.roads().segmentCount();

        EXPECT_EQ(Server::DbAccess::connectBuildingRoads(*block.back(), *m_rules), c.answer);
        EXPECT_EQ(block[c.carrier]->state(), c.level);
        EXPECT_EQ((block[c.carrier]->changeBits() & Building::kStateChanged) != 0, c.members != 5)
            << "a fifth farm changes no level";
        for (std::size_t k = 0; k < block.size(); ++k) {
            if (k != c.carrier && static_cast<int>(k) != c.levelled) {
                EXPECT_EQ(block[k]->state(), 0) << k;
            }
        }
        EXPECT_EQ(place.map.roads().segmentCount() > before, c.roads);
    }
}

TEST_F(RoadConnectionsTest, FarmBlockOfFourClosesItsFreeSlotsAndReachesTheStreetsBesideItsEnds)
{
    std::vector<Building*> block = layRow(town(), kGrainFarm, 4);
    EXPECT_EQ(Server::DbAccess::connectBuildingRoads(*block.back(), &m_server), 4);
    // Looked at before settle, which flushes what the call queued.
    EXPECT_FALSE(m_server.sendQueue().empty()) << "the roads go out as road actions";
    settle();

    EXPECT_TRUE(hasRoadAlongY(town(), leftEndX(4))) << "end A, open on its left";
    EXPECT_TRUE(hasRoadAlongY(town(), kRightEndX)) << "end B, open on its right";
    for (const Building* member : block) {
        EXPECT_EQ(member->linkIndex[kAhead], kLinkSlotClosed);
    }
    // No neighbour was linked at the outer sides of the two ends, so these slots are free and are
    // closed along with those ahead.
    EXPECT_EQ(block.front()->linkIndex[kRight], kLinkSlotClosed);
    EXPECT_EQ(block.back()->linkIndex[kLeft], kLinkSlotClosed);
    EXPECT_NE(block[1]->linkIndex[kLeft], kLinkSlotClosed) << "a joined slot stays";
}

// ---- Rows ----

TEST_F(RoadConnectionsTest, ARowOfFourWorkshopsReachesTheStreetsAtTheNewcomerAndAtTheRowsEnd)
{
    struct Case {
        // Also the expected answer: the whole row is counted, whether or not any road is laid.
        std::size_t length;
        bool returned; // the row's links are returned all the way
        bool atNewcomer;
        bool atRowEnd;
    };
    const Case cases[] = {
        {3, true, false, false}, {4, true, true, true}, {5, true, true, true}, {5, false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " workshops, returned " << c.returned);
        LooseTown loose;
        Town& place = *loose.town;
        std::vector<Building*> row = layRow(place, kMetalWorks, c.length);
        // Member 1 still points to member 0, so the walk from the newcomer counts all five. With
        // the link back missing, the far end gets no road, and only the newcomer's side is laid.
        if (!c.returned) {
            // The first one no longer links back to the second; the row still counts it.
            row[0]->links[kLeft] = nullptr;
            row[0]->linkIndex[kLeft] = kLinkSlotOpen;
        }
        const std::size_t before = place.map.roads().segmentCount();
        const auto answer = Server::DbAccess::connectBuildingRoads(*row.back(), *m_rules);
        EXPECT_EQ(answer, c.length);
        // A row of five gets its roads just as a row of four does, unlike a farm block, where a
        // fifth member brings none.
        EXPECT_EQ(hasRoadAlongY(place, leftEndX(c.length)), c.atNewcomer);
        EXPECT_EQ(hasRoadAlongY(place, kRightEndX), c.atRowEnd);
        EXPECT_EQ(row.back()->linkIndex[kLeft], c.atNewcomer ? kLinkSlotClosed : kLinkSlotOpen);
        // A row of three leaves the map as it was, and the newcomer's slot stays open for the next
        // workshop.
        if (!c.atNewcomer) {
            EXPECT_EQ(place.map.roads().segmentCount(), before);
        }
    }
}

TEST_F(RoadConnectionsTest, TownBuildingsLayNoRoadsAndWithoutRulesNothingIsLaid)
{
    std::vector<Building*> row = layRow(town(), kMetalWorks, 4);
    const std::size_t before = town().map.roads().segmentCount();
    row.back()->type = 24; // a church: its type is the answer
    EXPECT_EQ(Server::DbAccess::connectBuildingRoads(*row.back(), &m_server), 24);
    row.back()->type = kMetalWorks;
    // A null server means no rules. The answer is then the building's own type, 8, where a counted
    // row would have given 4.
    EXPECT_EQ(Server::DbAccess::connectBuildingRoads(*row.back(), nullptr), kMetalWorks);
    EXPECT_TRUE(m_server.sendQueue().empty());
    EXPECT_EQ(town().map.roads().segmentCount(), before);
}

// ---- Towers ----

TEST_F(RoadConnectionsTest, TowerProbeCrossingARefusedRoadKindAttachesNothing)
{
    const Database::Pose pose{300, -300, 0};
    for (std::uint32_t kind = 0; kind <= 20; ++kind) {
        SCOPED_TRACE(kind);
        // Bit n of the mask stands for road kind n. The expectation is taken from the mask itself,
        // so a kind added to it or removed from it is followed here without a change.
        const bool refused = ((Server::DbAccess::kTowerRefusedKinds >> kind) & 1u) != 0;
        LooseTown loose;
        // Across the probe from the middle of the tower's front edge.
        lay(*loose.town, kind, {{280, -304}, {330, -304}});
        EXPECT_EQ(Server::DbAccess::attachTowerToWall(kSentryTower, pose, nullptr, *loose.town), !refused);
        // The crossing road is one segment, so any further one comes from the tower being joined.
        EXPECT_EQ(loose.town->map.roads().segmentCount() > 1, !refused);
    }
    // Through the server: nothing is queued either.
    lay(town(), 13, {{280, -304}, {330, -304}});
    // This part names kind 13 outright, so unlike the loop above it needs that bit to stay set in
    // kTowerRefusedKinds.
    EXPECT_FALSE(Server::DbAccess::attachTowerToWall(kSentryTower, pose, &m_server, town()));
    EXPECT_TRUE(m_server.sendQueue().empty());
    EXPECT_EQ(town().map.roads().segmentCount(), 1u);
}

TEST_F(RoadConnectionsTest, TowerBetweenTwoWallRoadsIsJoinedToThemAroundItsFreeEdges)
{
    // The tower's 8 x 8 plot spans x 300..308, y -300..-292; wall roads 4 beside it on both sides.
    const std::uint16_t left = lay(town(), Roads::WallRing0, {{296, -330}, {296, -260}});
    // Both roads lie 4 from the plot: 296 is 300 - 4 and 312 is 308 + 4. The tower can so be
    // joined on either side.
    const std::uint16_t right = lay(town(), Roads::WallRing0, {{312, -330}, {312, -260}});
    ASSERT_TRUE(Server::DbAccess::attachTowerToWall(kSentryTower, {300, -300, 0}, &m_server, town()));
    settle();

    // Before the front edge: from the left road's probe crossing round to the right road; behind
    // the back edge the same way back.
    const std::vector<RoadShape> laid = shapes(town());
    // Both lines start at y -296, the middle of the tower's side edges. They pass the plot at a
    // distance of 4.025: the front one at -300 - 4.025 and the back one at -292 + 4.025.
    const std::vector<Vector2> front = {{296, -296}, {296, -304.025f}, {312, -304.025f}};
    const std::vector<Vector2> back = {{312, -296}, {312, -287.975f}, {296, -287.975f}};
    int found = 0;
    for (const RoadShape& shape : laid) {
        if (shape.type == Roads::WallRoad && (samePoints(shape.points, front) || samePoints(shape.points, back))) {
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
    // Both wall roads were split where the new roads meet them, so each is joined.
    EXPECT_EQ(town().map.roads().segmentCount(), 2u + 2u + 4u);
    // Each wall road is met at two points, the left one at y -296 and -287.975, the right one at
    // -304.025 and -296. Two cuts add two pieces per road, which gives the 4 in the count above,
    // and the old ids must still name a road.
    EXPECT_TRUE(town().map.roads().presentSegment(left) != nullptr);
    EXPECT_TRUE(town().map.roads().presentSegment(right) != nullptr);
}

// ---- The town wall ----

TEST_F(RoadConnectionsTest, WallPiecesAndGatesSetCostAndWorkAndAWallWhileWorkIsLeftIsRefused)
{
    const std::uint16_t ring = layWallRing(town());
    Server::DbAccess::WallPlan plan = wallPlan();
    addWallGates(plan, ring);
    // Five points make four spans, three points make two, and the gate on the ring adds one.
    EXPECT_EQ(Server::DbAccess::wallPieceCount(plan), 4u + 2u + 1u) << "the coast gate is no piece";
    const std::int32_t each = Shared::DbAccess::buildingCost(*m_rules, kWall, town());
    // Guards the cost checks below, which would pass for any number of pieces if one were free.
    ASSERT_GT(each, 0);

    std::int32_t cost = -1;
    ASSERT_TRUE(Server::DbAccess::buildPlannedWall(plan, cost, m_server, town()));
    EXPECT_EQ(cost, 7 * each);
    // Each piece brings 10 units of work, so seven bring 70.
    EXPECT_EQ(town().wallWork(), 70) << "wall work";
    EXPECT_EQ(town().wallMaterial(), 0) << "wall material";
    EXPECT_NE(town().changeBits() & Town::kWallChanged, 0u);
    settle();

    Database::TownMap& roads = town().map.roads();
    for (std::size_t part = 0; part < 2; ++part) {
        // Column 1 of the slot table gives the id of the road laid for that part of the wall.
        const Database::RoadSegment* piece = roads.presentSegment(roads.slotTableA()[part][1]);
        ASSERT_NE(piece, nullptr) << part;
        EXPECT_EQ(piece->type(), Roads::GateRoad);
        EXPECT_EQ(piece->points(), plan.pieces[part].points);
        // Entries from 4 on hold the splines of a wall still being built, entry 4 + part for each
        // piece. Entry part itself must stay empty for now.
        ASSERT_NE(town().map.gateSpline(4 + part), nullptr) << "the spline waits for the finished wall";
        EXPECT_EQ(town().map.gateSpline(part), nullptr);
    }
    // The ring is split at the gate, and the gate stands on the new piece.
    std::vector<const Building*> gates;
    for (const auto& building : town().buildings) {
        if (building->type == kGate) {
            gates.push_back(building.get());
        }
    }
    ASSERT_EQ(gates.size(), 1u);
    // The gate must have moved from the ring's old id to the piece that begins at its own
    // position, and that piece keeps the ring's kind.
    const Database::RoadSegment* onRoad = roads.presentSegment(static_cast<std::uint16_t>(gates[0]->road));
    ASSERT_NE(onRoad, nullptr);
    EXPECT_NE(gates[0]->road, ring);
    EXPECT_EQ(onRoad->type(), Roads::WallRing0);
    EXPECT_EQ(onRoad->points().front(), (Vector2{300, -400}));
    EXPECT_NEAR(gates[0]->plot.getCentre().x, 300.0f, 1e-3f);
    EXPECT_NEAR(gates[0]->plot.getCentre().y, -400.0f, 1e-3f);

    // The work still runs: a further wall is refused, costs nothing and changes nothing.
    const std::size_t before = roads.segmentCount();
    // Set to -1 first, so that a 0 afterwards can only have been written by the call.
    cost = -1;
    EXPECT_FALSE(Server::DbAccess::buildPlannedWall(plan, cost, m_server, town()));
    EXPECT_EQ(cost, 0);
    // The other entry point, which does its own planning, has to refuse in the same way while work
    // is left.
    const std::vector<Vector2> line(5, Vector2{300, -400});
    cost = -1;
    EXPECT_FALSE(Server::DbAccess::buildTownWall(line, cost, m_server, town()));
    EXPECT_EQ(cost, 0);
    EXPECT_TRUE(m_server.sendQueue().empty());
    EXPECT_EQ(roads.segmentCount(), before);
}

TEST_F(RoadConnectionsTest, WallThatCannotStandIsRefusedWithItsCostSetAndNothingLaid)
{
    const std::uint16_t ring = layWallRing(town());
    const std::int32_t each = Shared::DbAccess::buildingCost(*m_rules, kWall, town());
    struct Case {
        const char* what;
        bool street; // a street across the first piece
        bool house;  // a house on the gate's place
    };
    // Both cases run in the same town on the same ring road, so each one has to take its obstacle
    // away at the end, or the second would fail for the first one's reason.
    for (const Case c : {Case{"a street crossed", true, false}, Case{"the gate's place taken", false, true}}) {
        SCOPED_TRACE(c.what);
        Server::DbAccess::WallPlan plan = wallPlan();
        addWallGates(plan, ring);
        std::uint16_t crossing = 0;
        if (c.street) {
            // Crosses x 300 at y -430, in the middle of the first piece, which runs from -460 to
            // -412.
            crossing = lay(town(), Roads::Street, {{280, -430}, {320, -430}});
        }
        Building* house = nullptr;
        if (c.house) {
            // Its corner is 4 before the gate's position on both axes, so its plot lies over the
            // point where the gate is to stand.
            house = &TestSupport::TestWorld::addBuilding(town(), nullptr, 49, {296, -404, 0});
        }
        std::int32_t cost = 0;
        EXPECT_FALSE(Server::DbAccess::buildPlannedWall(plan, cost, m_server, town()));
        // The cost is worked out before the obstacle is found, so this refusal reports the full
        // price, while a wall refused because of unfinished work reports 0. A caller must
        // therefore go by the returned bool and not by the cost.
        EXPECT_EQ(cost, 7 * each);
        EXPECT_EQ(town().wallWork(), 0);
        EXPECT_TRUE(m_server.sendQueue().empty());
        if (c.street) {
            town().map.roads().removeSegment(crossing);
        }
        if (house != nullptr) {
            // The house is detached before it is taken from the town's list, so the next case
            // finds the gate's place free.
            house->detach();
            town().removeBuilding(house);
        }
    }
    // An empty line plans nothing.
    std::int32_t cost = -1;
    EXPECT_FALSE(Server::DbAccess::buildTownWall({}, cost, m_server, town()));
    EXPECT_EQ(cost, 0);
}

TEST_F(RoadConnectionsTest, WallThroughTheDataSetsGatePointsIsPlannedLaidAndCosted)
{
    TestSupport::readDataSetRules(*m_rules);
    const Shared::TownMapData& tables = m_rules->townMaps;
    // Some town maps may give no wall or one that collides, so towns are tried until one stands.
    // The check after the loops keeps the test from passing without ever having built one.
    bool built = false;
    for (std::size_t t = 0; t < 2 && !built; ++t) {
        Town& place = town(t);
        Shared::DbActionTownCreateTown::setUpTownMap(place, tables);
        // The flag is set on the same town and never taken back, so the pass without a wall has to
        // come first.
        for (const bool walled : {false, true}) {
            SCOPED_TRACE(testing::Message() << "town " << t << (walled ? " with its wall" : ""));
            if (walled) {
                place.status.flagWord |= Database::TownStatus::kWallBuiltFlag;
            }
            Roads::GatePoints gates;
            Server::DbAccess::WallPlan plan;
            // A plan of the test's own, made from the same gate points. buildTownWall below gets
            // only the points and plans again; this plan gives the numbers and lines to compare
            // its result with.
            if (!Roads::wallGatePositions(place, tables, 25, gates) ||
                !Roads::planWallRing(place, tables, gates, plan.pieces, plan.gates)) {
                continue;
            }
            const std::uint32_t pieces = Server::DbAccess::wallPieceCount(plan);
            std::size_t ringGates = 0;
            for (const auto& gate : plan.gates) {
                // Gates 1 to 3 stand on a ring and get a building each, so their number is
                // compared with the gate buildings found later.
                ringGates += gate.gate >= 1 && gate.gate <= 3 ? 1 : 0;
            }
            const std::int32_t each = Shared::DbAccess::buildingCost(*m_rules, kWall, place);
            std::int32_t cost = 0;
            if (!Server::DbAccess::buildTownWall(gates, cost, m_server, place)) {
                // A plan that collides is refused after its cost is known.
                EXPECT_EQ(cost, static_cast<std::int32_t>(pieces) * each);
                // A refused wall leaves no work behind, so the next attempt is not turned down
                // because of this one.
                continue;
            }
            built = true;
            EXPECT_GT(pieces, 0u);
            EXPECT_GT(ringGates, 0u);
            EXPECT_EQ(cost, static_cast<std::int32_t>(pieces) * each);
            EXPECT_EQ(place.wallWork(), pieces * 10);
            settle();
            std::size_t gateBuildings = 0;
            for (const auto& building : place.buildings) {
                if (building->type == kGate) {
                    ++gateBuildings;
                    // On the ring piece that starts at the gate.
                    const Database::RoadSegment* road =
                        place.map.roads().presentSegment(static_cast<std::uint16_t>(building->road));
                    ASSERT_NE(road, nullptr);
                    EXPECT_GE(Roads::ringLevel(static_cast<std::uint16_t>(building->road), place.map.roads()), 0);
                    // A squared distance, so the gate may stand up to 0.1 from the start of its
                    // road.
                    EXPECT_LT(Database::squaredDistance(road->points().front(), building->plot.getCentre()), 1e-2f);
                }
            }
            EXPECT_EQ(gateBuildings, ringGates);
            for (const auto& piece : plan.pieces) {
                const Database::TownMap& roads = place.map.roads();
                const Database::RoadSegment* laid = roads.presentSegment(roads.slotTableA()[piece.part][1]);
                ASSERT_NE(laid, nullptr);
                EXPECT_EQ(laid->points(), piece.points);
                ASSERT_NE(place.map.gateSpline(4 + piece.part), nullptr);
                EXPECT_EQ(place.map.gateSpline(4 + piece.part)->points(), piece.spline->points());
            }
            // Leaves the inner loop only; the outer one ends because built is now true. A second
            // wall would be refused anyway while the work of this one is left.
            break;
        }
    }
    EXPECT_TRUE(built) << "no data-set town planned a wall that could stand";
}

// ---- Planned roads ----

TEST_F(RoadConnectionsTest, PlannedRoadChainBecomesStreetsUpToTheFirstRoadInUse)
{
    struct Case {
        const char* what;
        // This road decides for the whole chain: a street or a ring counts as a road in use and
        // turns the planned roads into streets. A further planned road or a gate road does not,
        // and then all three stay planned.
        std::uint32_t beyond; // the kind of the road the chain's far end meets
        bool streets;
    };
    const Case cases[] = {
        {"a street", Roads::Street, true},      {"a main ring", Roads::MainRing0 + 2, true},
        {"a market ring", Roads::MarketRing, true}, {"a wall ring", Roads::WallRing0, true},
        {"only planned roads", Roads::PlotRoad, false}, {"a gate road, passed over", Roads::GateRoad, false},
    };
    // Moves 50 on for every case, because the cases with a server share one town. The side branch
    // reaches only 20 from its chain, so no two cases touch.
    float y = -500.0f;
    for (const bool withServer : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (withServer ? " through the server" : " at once"));
            LooseTown loose;
            Town& place = withServer ? town() : *loose.town;
            Database::TownMap& roads = place.map.roads();
            y -= 50.0f;
            // A chain of three planned roads, a planned side branch, then the road beyond.
            const std::uint16_t a = lay(place, Roads::PlotRoad, {{500, y}, {510, y}});
            const std::uint16_t b = lay(place, Roads::PlotRoad, {{510, y}, {520, y}});
            // Leaves the chain at its first joint, where the walk has to choose between going on
            // to b and turning off.
            const std::uint16_t side = lay(place, Roads::PlotRoad, {{510, y}, {510, y - 20}});
            const std::uint16_t c3 = lay(place, Roads::PlotRoad, {{520, y}, {530, y}});
            lay(place, c.beyond, {{530, y}, {540, y}});
            const std::size_t before = roads.segmentCount();

            const Database::RoadSegment* answer =
                Server::DbAccess::activateRoadChain(withServer ? &m_server : nullptr, place, a);
            // Compared before settle: the answer is the segment that was asked for, whatever
            // becomes of the chain.
            EXPECT_EQ(answer, roads.presentSegment(a));
            if (withServer) {
                settle();
            }
            for (const std::uint16_t id : {a, b, c3}) {
                EXPECT_EQ(roads.presentSegment(id)->type(), c.streets ? Roads::Street : Roads::PlotRoad) << id;
            }
            EXPECT_EQ(roads.presentSegment(side)->type(), Roads::PlotRoad) << "a branch off the chain stays";
            // The roads change their kind in place, so none is added, split or removed.
            EXPECT_EQ(roads.segmentCount(), before);
        }
    }
    // Not a planned road, or no road at all.
    LooseTown loose;
    const std::uint16_t street = lay(*loose.town, Roads::Street, {{0, 0}, {10, 0}});
    EXPECT_EQ(Server::DbAccess::activateRoadChain(nullptr, *loose.town, street)->type(), Roads::Street);
    // The town holds a single road, so neither 7 nor 0xFFFF names one and both give null.
    EXPECT_EQ(Server::DbAccess::activateRoadChain(nullptr, *loose.town, 7), nullptr);
    EXPECT_EQ(Server::DbAccess::activateRoadChain(nullptr, *loose.town, 0xFFFF), nullptr);
}

// ---- With and without a server ----

TEST_F(RoadConnectionsTest, FarmBlockRowAndTowerRoadsLaidAtOnceMatchThoseLaidThroughTheServer)
{
    // The same scenes in the server's town and in a town without a server.
    const auto scene = [](Town& place, bool rows) {
        // With rows true this lays the farm block and otherwise the row of workshops; the newcomer
        // is returned in both cases.
        if (rows) {
            std::vector<Building*> farms = layRow(place, kGrainFarm, 4);
            return farms.back();
        }
        std::vector<Building*> shops = layRow(place, kMetalWorks, 4);
        return shops.back();
    };
    for (const bool farms : {true, false}) {
        SCOPED_TRACE(farms ? "farm block" : "row of workshops");
        LooseTown loose;
        Building* atOnce = scene(*loose.town, farms);
        Server::DbAccess::connectBuildingRoads(*atOnce, *m_rules);
        // Laid after the extensions and before the tower, here as in the served town. The order
        // must be the same in both, since shapes compares the roads in id order.
        lay(*loose.town, Roads::WallRing0, {{360, -330}, {360, -200}});
        ASSERT_TRUE(Server::DbAccess::attachTowerToWall(kSentryTower, {364, -240, 0}, nullptr, *loose.town));

        // Each scene gets its own served town, so the second is not laid over the roads of the
        // first.
        Town& served = town(farms ? 0 : 1);
        Building* through = scene(served, farms);
        Server::DbAccess::connectBuildingRoads(*through, &m_server);
        lay(served, Roads::WallRing0, {{360, -330}, {360, -200}});
        ASSERT_TRUE(Server::DbAccess::attachTowerToWall(kSentryTower, {364, -240, 0}, &m_server, served));
        settle();

        // The scene itself lays only three roads, two streets and the wall ring, so this shows
        // that roads were added and that the comparison below has something to compare.
        EXPECT_GT(shapes(served).size(), 4u);
        // An exact comparison without tolerance: both ways have to arrive at the same kinds, the
        // same coordinates and the same order.
        EXPECT_EQ(shapes(*loose.town), shapes(served));
    }
}

// ---- The client follows ----

TEST(RoadConnectionsWorldTest, FarmBlockRowTowerWallAndPlannedRoadsAreReplayedByTheClient)
{
    // The ids used further down follow from the order of these calls. In town 1 the two streets of
    // the row take 0 and 1, so the first planned road is 2; in town 2 the ring across the gate's
    // place comes third and is 2 as well.
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        layRow(plan.townAt(0), kGrainFarm, 3);
        layRow(plan.townAt(1), kMetalWorks, 3);
        lay(plan.townAt(2), Roads::WallRing0, {{296, -330}, {296, -260}});
        lay(plan.townAt(2), Roads::WallRing0, {{312, -330}, {312, -260}});
        layWallRing(plan.townAt(2));
        lay(plan.townAt(1), Roads::PlotRoad, {{500, -500}, {510, -500}});
        lay(plan.townAt(1), Roads::PlotRoad, {{510, -500}, {520, -500}});
        lay(plan.townAt(1), Roads::Street, {{520, -500}, {530, -500}});
    });
    using TestSupport::RuleWorld;
    // The fourth farm of the block and the fourth workshop of the row, as their creation does.
    world.run([](Server::ServerData& server, Database::World& w) {
        for (const std::size_t t : {0u, 1u}) {
            Town& place = RuleWorld::town(w, t);
            Building* last = nullptr;
            for (const auto& building : place.buildings) {
                // Finds the third member: its plot starts at x 324.05 and its centre lies beyond
                // that, while the second one's plot ends at 324.025.
                if (building->plot.getCentre().x > kRowX + 2 * kRowWidth) {
                    last = building.get();
                }
            }
            ASSERT_NE(last, nullptr);
            // Created as a building is: the creation's own work joins it to the roads.
            const std::uint8_t type = t == 0 ? kGrainFarm : kMetalWorks;
            const Database::Pose pose{kRowX + 3 * kRowWidth, kRowY, 0};
            Server::ServerActionTownCreateBuilding* create =
                Server::DbAccess::fillCreateBuilding(server, place, nullptr, pose, type, false);
            // Site and neighbour are filled in before the action is queued. The newcomer takes the
            // road of the last member, as every building of the row stands on the same front
            // street.
            create->setSite(pose, static_cast<std::uint16_t>(last->road), 0);
            // The same pair of slots that rowMember joins: the left slot of the older building and
            // the right slot of the new one.
            create->setNeighbour(0, last, kLeft, kRight);
            Server::queueAction(server, create);
        }
    });
    // The client is compared after each step, so a difference shows up at the step that caused it
    // and not after later changes have been laid over it.
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData& server, Database::World& w) {
        // The extension at the far end shows that creating the fourth member connected the whole
        // row, without a call to connectBuildingRoads from the test.
        EXPECT_TRUE(hasRoadAlongY(RuleWorld::town(w, 0), kRightEndX));
        EXPECT_TRUE(hasRoadAlongY(RuleWorld::town(w, 1), kRightEndX));
        EXPECT_TRUE(Server::DbAccess::attachTowerToWall(kSentryTower, {300, -300, 0}, &server, RuleWorld::town(w, 2)));
        EXPECT_NE(Server::DbAccess::activateRoadChain(&server, RuleWorld::town(w, 1), 2), nullptr);
    });
    EXPECT_TRUE(world.clientAgrees());
    world.run([](Server::ServerData& server, Database::World& w) {
        Town& place = RuleWorld::town(w, 2);
        Server::DbAccess::WallPlan plan = wallPlan();
        // The tower joined in the step before split the two wall roads beside it, but not this
        // ring, so its id still fits.
        addWallGates(plan, 2);
        std::int32_t cost = 0;
        EXPECT_TRUE(Server::DbAccess::buildPlannedWall(plan, cost, server, place));
        EXPECT_GT(cost, 0);
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
