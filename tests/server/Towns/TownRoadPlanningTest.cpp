// The town's road planning: open street ends extended onto the road they reach, close ends
// joined to each other, each join queued as a split of the met road and a merge into it.
#include "server/ServerFixture.h"

#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "database/TownMap/TownMap.h"
#include "database/Towns/Town.h"
#include "server/Towns/TownRoadPlanning.h"
#include "server/World/AiEvents.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Sv2ClActionType.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "support/DataSetTownMaps.h"
#include "support/RuleWorld.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Database::Vector2;
using Shared::Sv2ClActionType;

constexpr std::uint32_t kWallRing = 4;
constexpr std::uint32_t kWallRoad = 5;
constexpr std::uint32_t kStreet = 6;
constexpr std::uint32_t kGateRoad = 7;

struct Lay {
    std::uint32_t kind;
    std::vector<Vector2> points;
};

class TownRoadPlanningTest : public ServerTest::ServerFixture {
protected:
    TownRoadPlanningTest() { Database::registerDatabaseTypes(m_singletons.library()); }
    ~TownRoadPlanningTest() override
    {
        m_server.sendQueue().clear();
        m_server.translation().clear();
    }

    Database::TownMap& roads() { return m_town->map.roads(); }

    std::uint16_t lay(const Lay& road)
    {
        const std::uint16_t id = roads().addSegment(road.kind, road.points);
        EXPECT_NE(id, Database::TownMap::kNone);
        return id;
    }

    // The road actions the planning queued, as they go to the clients (the server's map took
    // them when they were queued): "split ROAD/EDGE at (X, Y)" and "merge GROWING into MET".
    std::string queued()
    {
        const std::vector<std::uint8_t> stream = flush();
        Shared::ActionReader in(stream, Serialization::ReadMode::Checked);
        std::string text;
        while (in.remaining() > 0 && !in.failed()) {
            const auto type = static_cast<Sv2ClActionType>(in.u8());
            in.u32(); // the town
            const std::uint16_t road = in.u16();
            const std::uint16_t second = in.u16();
            char line[96];
            if (type == Sv2ClActionType::RoadSplit) {
                const float x = in.f32();
                const float y = in.f32();
                std::snprintf(line, sizeof line, "split %u/%u at (%.2f, %.2f)", unsigned{road}, unsigned{second},
                              static_cast<double>(x), static_cast<double>(y));
            } else if (type == Sv2ClActionType::RoadExpandMerge) {
                std::snprintf(line, sizeof line, "merge %u into %u", unsigned{road}, unsigned{second});
            } else {
                ADD_FAILURE() << "an action other than a road split or merge: " << static_cast<int>(type);
                break;
            }
            text += text.empty() ? line : std::string("; ") + line;
        }
        EXPECT_FALSE(in.failed());
        return text;
    }

    TestSupport::FreshSingletons m_singletons;
    Core::RefPtr<Database::Town> m_town = Core::makeRef<Database::Town>();
    Server::EventTownRoads m_event{m_town.get(), 100};
};

// An end at the origin heading up the y axis (from (0, -10)), probed against one road laid
// around it; the growing road is road 0, the roads laid after it 1, 2, ...
TEST_F(TownRoadPlanningTest, AnEndReachesStraightAheadOrALittleAsideAndSnapsToANearVertex)
{
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::vector<Lay> others;
        const char* expected; // empty: not joined
    };
    const std::vector<Case> cases = {
        {"a street 20 ahead", kStreet, {{kStreet, {{-10, 20}, {10, 20}}}},
         "split 1/0 at (0.00, 20.00); merge 0 into 1"},
        {"a street 20.05 ahead is out of reach", kStreet, {{kStreet, {{-10, 20.05f}, {10, 20.05f}}}}, ""},
        {"the first side snaps to the met piece's end", kStreet, {{kStreet, {{10, 10}, {1.5f, 19}, {1.5f, 40}}}},
         "split 1/1 at (1.50, 19.00); merge 0 into 1"},
        {"the other side snaps likewise", kStreet, {{kStreet, {{-10, 10}, {-1.5f, 19}, {-1.5f, 40}}}},
         "split 1/1 at (-1.50, 19.00); merge 0 into 1"},
        {"a near vertex past the reach leaves the meeting point", kStreet,
         {{kStreet, {{10, 10}, {1, 20.5f}, {1, 40}}}}, "split 1/0 at (1.94, 19.40); merge 0 into 1"},
        {"the side probe reaches 2.0025 aside", kStreet, {{kStreet, {{1.99f, 20}, {10, 20}}}},
         "split 1/0 at (1.99, 20.00); merge 0 into 1"},
        {"but not 2.01", kStreet, {{kStreet, {{2.01f, 20}, {10, 20}}}}, ""},
        {"a closer road that may not be joined blocks the side probes too", kStreet,
         {{kStreet, {{-10, 15}, {10, 15}}},
          {kWallRing, {{-0.3f, 5}, {0.3f, 5}}},
          {kStreet, {{10, 10}, {1.5f, 19}, {1.5f, 40}}}},
         ""},
        {"a wall road joins a wall ring", kWallRoad, {{kWallRing, {{-10, 20}, {10, 20}}}},
         "split 1/0 at (0.00, 20.00); merge 0 into 1"},
        {"but not a street", kWallRoad, {{kStreet, {{-10, 20}, {10, 20}}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roads().clear();
        const std::uint16_t growing = lay({c.kind, {{0, -10}, {0, 0}}});
        for (const Lay& other : c.others) {
            lay(other);
        }
        const bool joined = Server::DbAccess::extendRoadEnd(*m_town, m_event, m_server, growing);
        EXPECT_EQ(joined, *c.expected != '\0');
        EXPECT_EQ(queued(), c.expected);
    }
}

TEST_F(TownRoadPlanningTest, TheQueuedSplitAndMergeJoinTheEndToTheMetRoad)
{
    const std::uint16_t met = lay({kStreet, {{-10, 15}, {10, 15}}});
    const std::uint16_t growing = lay({kStreet, {{0, -10}, {0, 0}}});
    ASSERT_TRUE(roads().isDeadEnd(growing));
    EXPECT_TRUE(Server::DbAccess::extendRoadEnd(*m_town, m_event, m_server, growing));
    EXPECT_EQ(queued(), "split 0/0 at (0.00, 15.00); merge 1 into 0");

    // Applied: the met road ends at the meeting point, its tail is a new road, and the growing
    // road runs on to the meeting point and shares the met road's end junction.
    EXPECT_EQ(roads().segmentCount(), 3u);
    EXPECT_EQ(roads().segment(met)->points().back(), (Vector2{0, 15}));
    EXPECT_EQ(roads().segment(growing)->points().back(), (Vector2{0, 15}));
    EXPECT_FALSE(roads().isDeadEnd(growing));
    EXPECT_EQ(roads().segment(growing)->junctionB(), roads().segment(met)->junctionB());
}

TEST_F(TownRoadPlanningTest, ALastPieceTooShortForADirectionIsNotExtended)
{
    struct Case {
        float piece;
        bool joined;
    };
    // 2^-23 is about 1.19e-7.
    for (const Case c : {Case{0.0f, false}, Case{1.0e-7f, false}, Case{2.0e-7f, true}}) {
        SCOPED_TRACE(c.piece);
        roads().clear();
        lay({kStreet, {{-10, 15}, {10, 15}}});
        const std::uint16_t growing = lay({kStreet, {{0, -10}, {0, 0}, {0, c.piece}}});
        EXPECT_EQ(Server::DbAccess::extendRoadEnd(*m_town, m_event, m_server, growing), c.joined);
        EXPECT_EQ(queued().empty(), !c.joined);
    }
}

// The planning pass: which roads it extends, and the joins of the ends that stay open.
TEST_F(TownRoadPlanningTest, ThePassExtendsOnlyOpenStreetEndsOfMoreThanOnePoint)
{
    enum class Tweak { None, OnePoint, Joined };
    struct Case {
        const char* what;
        std::uint32_t kind;
        std::uint32_t metKind;
        Tweak tweak;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"an open street end", kStreet, kStreet, Tweak::None, "split 0/0 at (0.00, 15.00); merge 1 into 0"},
        {"an open wall road end", kWallRoad, kWallRoad, Tweak::None, "split 0/0 at (0.00, 15.00); merge 1 into 0"},
        {"a wall road does not join a street", kWallRoad, kStreet, Tweak::None, ""},
        {"gate roads are not planned", kGateRoad, kStreet, Tweak::None, ""},
        {"a road of one point", kStreet, kStreet, Tweak::OnePoint, ""},
        {"an end joined to another road", kStreet, kStreet, Tweak::Joined, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roads().clear();
        lay({c.metKind, {{-10, 15}, {10, 15}}});
        const std::uint16_t candidate = lay({c.kind, {{0, -10}, {0, 0}}});
        if (c.tweak == Tweak::OnePoint) {
            auto& points = roads().segment(candidate)->points();
            points.erase(points.begin());
        } else if (c.tweak == Tweak::Joined) {
            // Leads away from everything; its own open end has no partner to join.
            lay({kStreet, {{0, 0}, {20, -5}}});
        }
        EXPECT_EQ(m_event.execute(m_server), 0u);
        EXPECT_EQ(queued(), c.expected);
    }
}

// Two open ends that reach no road: C runs along the x axis to (-4, 0), D along y = gap to
// (-4, gap), both from afar. Laid at the offset.
void layCloseEnds(Database::TownMap& roads, std::uint32_t kind, float gap, float offset)
{
    roads.addSegment(kind, std::vector<Vector2>{{-40, offset}, {-4, offset}});
    roads.addSegment(kind, std::vector<Vector2>{{30, offset + gap}, {-4, offset + gap}});
}

TEST_F(TownRoadPlanningTest, EndsCloserThanTwelveAreJoinedStreetsFirst)
{
    for (const auto& [gap, expected] : {std::pair{11.9f, "split 0/0 at (-4.00, 0.00); merge 1 into 0"},
                                        std::pair{12.0f, ""}}) {
        SCOPED_TRACE(gap);
        roads().clear();
        layCloseEnds(roads(), kStreet, gap, 0);
        EXPECT_EQ(m_event.execute(m_server), 0u);
        EXPECT_EQ(queued(), expected);
    }

    // The wall roads come first in the list, but the streets are joined first.
    roads().clear();
    layCloseEnds(roads(), kWallRoad, 10, 0);
    layCloseEnds(roads(), kStreet, 10, 100);
    EXPECT_EQ(m_event.execute(m_server), 0u);
    EXPECT_EQ(queued(), "split 2/0 at (-4.00, 100.00); merge 3 into 2; split 0/0 at (-4.00, 0.00); merge 1 into 0");
}

TEST_F(TownRoadPlanningTest, CloseEndsAreJoinedOnlyOverAFreePieceOfTheirClass)
{
    layCloseEnds(roads(), kStreet, 10, 0);
    const std::vector<std::uint16_t> both = {0, 1};
    // The streets' probe may not cross a wall ring between the ends, nor may a wall road's
    // probe join streets.
    Server::DbAccess::joinNearbyRoadEnds(*m_town, m_event, m_server, both, false);
    EXPECT_EQ(queued(), "");
    lay({kWallRing, {{-6, 5}, {-2, 5}}});
    Server::DbAccess::joinNearbyRoadEnds(*m_town, m_event, m_server, both, true);
    EXPECT_EQ(queued(), "");
}

// A data-set town as the game lays it out, with a street laid up to its main ring: the pass
// joins the street to the ring across the town's real lots and areas.
TEST_F(TownRoadPlanningTest, AStreetInADataSetTownJoinsTheMainRing)
{
    TestSupport::readDataSetTownMaps(*m_rules);
    auto town = Core::makeRef<Database::Town>();
    town->index = 0;
    Shared::DbActionTownCreateTown::setUpTownMap(*town, m_rules->townMaps);
    Database::TownMap& map = town->map.roads();
    const std::uint16_t ring = 4;
    ASSERT_EQ(map.segment(ring)->type(), 16u); // the main ring's middle level
    const auto street = map.addSegment(kStreet, std::vector<Vector2>{{340, -400}, {375, -400}});
    {
        Server::EventTownRoads event(town.get(), 100);
        EXPECT_EQ(event.execute(m_server), 0u);
    }
    EXPECT_EQ(queued(), "split 4/2 at (390.74, -400.00); merge " + std::to_string(street) + " into 4");
    EXPECT_FALSE(map.isDeadEnd(street));
    EXPECT_NEAR(map.segment(street)->points().back().x, 390.7f, 0.1f);
    m_server.translation().clear();
    Database::takeApart(town.get());
}

// In the running game: the joins reach the client, whose town map ends up as the server's.
TEST(TownRoadPlanningWorld, TheClientAgreesAfterTheJoins)
{
    TestSupport::RuleWorld world([](TestSupport::TestWorld& plan) {
        Database::TownMap& roads = plan.townAt(0).map.roads();
        // A street with an open end 15 short of another street, away from the town's buildings.
        roads.addSegment(kStreet, std::vector<Vector2>{{480, 515}, {520, 515}});
        roads.addSegment(kStreet, std::vector<Vector2>{{500, 480}, {500, 500}});
        // Two streets whose ends lie 10 apart.
        layCloseEnds(roads, kStreet, 10, 600);
    });
    world.run([](Server::ServerData& server, Database::World& w) {
        Database::Town& town = TestSupport::RuleWorld::town(w, 0);
        Server::EventTownRoads event(&town, 0);
        EXPECT_EQ(event.execute(server), 0u);
    });
    world.harness().runPasses(1);
    world.run([](Server::ServerData&, Database::World& w) {
        const Database::TownMap& roads = TestSupport::RuleWorld::town(w, 0).map.roads();
        EXPECT_FALSE(roads.isDeadEnd(1));
        EXPECT_FALSE(roads.isDeadEnd(3));
        EXPECT_EQ(roads.segment(1)->points().back(), (Vector2{500, 515}));
    });
    EXPECT_TRUE(world.clientAgrees());
}

} // namespace
