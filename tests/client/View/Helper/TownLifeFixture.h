/*
 * Provides the shared ground for the town-life tests: a client double whose state the tests write
 * directly, and a fixture that wires it to a town and a CitizenMgr. SetUp prepares rules,
 * simulation, configuration, town and market in that order, and leaves the town without buildings.
 * A test then adjusts configuration or population, calls buildTown, and only then life.init, so
 * that the manager finds the finished town. After that, frame moves the clock and runs one update,
 * and ticksPosted empties the queue to count what was posted. TearDown clears the manager before
 * the simulation and the town go.
 */
#pragma once
// A small town of the bundled data set for town life: its town map laid from data/ini, houses of
// the three classes, workplaces, public buildings, a church, market stalls and a cart depot set
// along its streets, a population, and a client with the citizens' configuration, a seeded
// generator, a clock the test moves and a queue on which the ticks are counted.
#include "../../ClientDataDouble.h"
#include "client/ClientConfig.h"
#include "client/Ui/UiProxySet.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "client/View/Helper/CitizenMgr.h"
#include "core/Messaging/Message.h"
#include "core/Messaging/MessageQueue.h"
#include "core/MT19937.h"
#include "database/GameNumbers.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Trade/TradeContainer.h"
#include "database/Towns/Town.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/Town/DbActionTownCreateTown.h"
#include "shared/Sync/TimeInfo.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace TownLifeTest {

using Database::Vector2;

// The getters hand out the public members below, so whatever a test writes there is what the code
// under test reads at its next call. The options and the queue have no getter here; SetUp hooks
// them up through the base's pointers.
class LifeClient final : public ClientTest::ClientDataDouble {
public:
    Client::ClientConfig* getClientConfig() override { return &config; }
    Core::MT19937* getRandom() override { return &random; }
    const Shared::TimeInfo* getTimeInfo() override { return &time; }
    Client::Simulation* getSimulation() override { return &simulation; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::StateMgr* getStateMgr() override { return &state; }

    Client::ClientConfig config;
    // The fixed seed gives every test the same sequence of draws, so a run can be repeated.
    Core::MT19937 random{5489};
    Shared::TimeInfo time;
    Client::Simulation simulation;
    Client::UiProxySet proxies;
    Client::StateMgr state;
    Client::UserOptions options;
    Core::MessageQueue queue;
};

// Squared distance from a point to a polyline.
inline float distanceToPolyline(Vector2 p, const std::vector<Vector2>& line)
{
    // Starts near the largest float so that the first piece replaces it; an empty line returns
    // this value unchanged.
    float best = 3.4e38f;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const Vector2 a = line[i];
        // The last point is paired with itself, so a line of a single point still gives a
        // distance.
        const Vector2 b = i + 1 < line.size() ? line[i + 1] : line[i];
        const Vector2 ab = b - a;
        // This is the squared length, which is the divisor the projection needs, so no root is
        // taken. For a = (0, 0), b = (4, 0), p = (1, 3) it is 16, t = 4 / 16 = 0.25, the nearest
        // point is (1, 0) and the result is 9.
        const float length = Database::dot(ab, ab);
        // Clamping keeps the nearest point within the piece instead of on its endless line, and a
        // piece of no length takes t = 0 rather than dividing by zero.
        const float t = length > 0.0f ? std::clamp(Database::dot(p - a, ab) / length, 0.0f, 1.0f) : 0.0f;
        const Vector2 d = p - (a + ab * t);
        best = std::min(best, Database::dot(d, d));
    }
    return best;
}

class TownLifeFixture : public ::testing::Test {
protected:
    static constexpr std::uint64_t kFrequency = 1000000;
    static constexpr std::uint32_t kTicksPerSecond = 8; // ticks of an eighth of a second, frames exact in floats

    void SetUp() override
    {
        // Comes before everything else SetUp makes and is released last in TearDown, so the town
        // and the simulation live wholly within these singletons.
        m_singletons = std::make_unique<TestSupport::FreshSingletons>();
        TestSupport::readDataSetTownMaps(*rules);
        // Only slot 2 gets a speed; the other slots stay at zero.
        rules->gameRules.gameSpeeds.fill(0);
        rules->gameRules.gameSpeeds[2] = kTicksPerSecond;
        client.messageQueue = &client.queue;
        client.userOptions = &client.options;
        client.options.current.values.townView.citizenFactor = 1.0f;
        client.time.frequency = kFrequency;
        // The rules must be complete by now, with town maps and game speeds, as the simulation is
        // set up from them.
        ASSERT_TRUE(client.simulation.init(&client, *rules));
        configure(client.config.data);

        town = Core::makeRef<Database::Town>();
        town->index = 0;
        Shared::DbActionTownCreateTown::setUpTownMap(*town, rules->townMaps);
        // The fixture keeps its own reference to the market, so setPopulation can go on changing
        // the counts after the town has it.
        market = Core::makeRef<Database::TradeContainer>();
        town->setMarket(market.get());
        setPopulation(2000, 300, 700, 1000, 0);
    }

    void TearDown() override
    {
        // The walkers go first, while the town, the client and the simulation they were set up
        // with still exist.
        life.clear(nullptr);
        client.state.observation().observeTown(nullptr);
        client.simulation.shutdown();
        town->setMarket(nullptr);
        Database::takeApart(town.get());
        town.reset();
        // The speed factor and the street width are not held by any object of the fixture and
        // would carry over into the next test, so both are put back here.
        Client::CitizenBase::setSpeedFactor(1.0f);
        Client::setStreetWidth(3.0f);
        m_singletons.reset();
    }

    static void configure(Client::ClientConfigData& data)
    {
        data.citizenSpeed = 1.0f;
        data.citizenMax = 1000.0f;
        // One walker for ten inhabitants: the population of 2000 from SetUp gives 200, the c from
        // which the animal tests work out their rats.
        data.citizenFaktor = 0.1f;
        data.childrenShare = 0.1f;
        data.specialShare = 0.1f;
        data.beggarsShare = 0.1f;
        data.marketShare = 0.1f;
        data.marketVisitsMin = 2;
        data.marketVisitsMax = 3;
        data.beggarsMax = 12;
        data.dogQuota = 0.5f;
        data.pigQuota = 0.05f;
        data.townRoadWidthScale = 8.0f;
        data.richCitizens = {{"rich", 1.0f, 0.0f, 0}, {"rich1", 1.0f, 0.0f, 0}};
        data.wealthyCitizens = {{"wealthy", 1.0f, 0.0f, 0}};
        data.poorCitizens = {{"poor", 1.0f, 0.0f, 0}, {"poor1", 1.0f, 0.0f, 0}, {"poor2", 1.0f, 0.0f, 0}};
        data.childCitizens = {{"child", 1.0f, 0.0f, 0}, {"child1", 1.0f, 0.0f, 0}};
        data.specialCitizens = {{"priest", 1.0f, 0.0f, 0}};
        data.protagonistRoutes = {{Database::BuildingType::kTraderHousing, Database::BuildingType::kTownChurch, 0, 0}};
        data.rat = {"rat", 1.0f, 0.0f, 0};
        data.ratCatcher = {"ratcatcher", 1.0f, 0.0f, 0};
        data.dog = {"dog", 1.0f, 0.0f, 0};
        data.pig = {"pig", 1.0f, 0.0f, 0};
    }

    // The three classes are stored as given and not checked against the total, so callers have to
    // make them add up.
    void setPopulation(std::uint32_t total, std::uint32_t rich, std::uint32_t wealthy, std::uint32_t poor,
                       std::int16_t growth)
    {
        market->setCountValue(total);
        market->setThreeValue(0, rich);
        market->setThreeValue(1, wealthy);
        market->setThreeValue(2, poor);
        // The cast keeps the bit pattern, so a negative growth survives the unsigned slot: -1 is
        // stored as 65535.
        market->setSmallValue(static_cast<std::uint16_t>(growth));
    }

    // The streets the buildings are set along: the walkers' road types with a piece to stand by.
    std::vector<std::uint16_t> streets() const
    {
        std::vector<std::uint16_t> found;
        const Database::TownMap& roads = town->map.roads();
        for (std::size_t s = 0; s < roads.segmentCount(); ++s) {
            const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(s));
            // Two points are the least that build needs for a direction, and buildTown divides by
            // the number of points less one, which a road of one point would make zero.
            if (road == nullptr || road->points().size() < 2) {
                continue;
            }
            const std::uint32_t t = road->type();
            if ((t >= 2 && t <= 6) || t == 12 || (t >= 15 && t <= 17)) {
                found.push_back(static_cast<std::uint16_t>(s));
            }
        }
        return found;
    }

    // A building beside point `edge` of the road, 8 units to its side, facing it.
    Database::Building& build(std::uint8_t type, std::uint8_t level, std::uint16_t road, std::uint16_t edge,
                              bool onStreet = true)
    {
        const auto& points = town->map.roads().segment(road)->points();
        // The last point has no successor, so the one before it is used. The direction is then
        // reversed, which puts the building on the road's other side.
        const std::size_t next = edge + 1u < points.size() ? edge + 1u : edge - 1u;
        Vector2 along = points[next] - points[edge];
        const float length = std::sqrt(Database::dot(along, along));
        // Two points in the same place give no direction; the x axis stands in for it.
        along = length > 0.0f ? along * (1.0f / length) : Vector2{1.0f, 0.0f};
        // The direction turned by a right angle and scaled to 8 units: a road running along (0, 1)
        // puts the building at (8, 0) from the point.
        const Vector2 at = points[edge] + Vector2{along.y, -along.x} * 8.0f;
        auto building = Core::makeRef<Database::Building>();
        building->initialize(town.get(), nullptr, nullptr, Database::Pose{at.x, at.y, std::atan2(-along.y, along.x)},
                             type, 0);
        building->road = static_cast<std::int16_t>(road);
        building->sect = static_cast<std::int16_t>(edge);
        building->setState(level);
        building->setOnStreet(onStreet);
        // The local reference ends with this function, so the reference returned relies on the
        // town holding the building.
        town->addBuilding(building.get());
        return *building;
    }

    // Houses of every level, workplaces, public buildings, a church, a school, market stalls and
    // a cart depot, round the streets in turn.
    void buildTown(std::size_t stalls = 3)
    {
        const std::vector<std::uint16_t> roads = streets();
        // Guards the remainder by roads.size() below. A failure here only leaves buildTown, not
        // the calling test.
        ASSERT_FALSE(roads.empty());
        std::size_t k = 0;
        // Deals the buildings out one per road, moving on by one point with each full round. With
        // five roads, the building with k = 7 goes to road 2 at point 1, if that road has at least
        // three points. The last point is never chosen, so build always finds a successor.
        auto next = [&](std::uint8_t type, std::uint8_t level) {
            const std::uint16_t road = roads[k % roads.size()];
            const std::size_t points = town->map.roads().segment(road)->points().size();
            build(type, level, road, static_cast<std::uint16_t>((k / roads.size()) % (points - 1)));
            ++k;
        };
        // Houses are placed first, two for each level, so the town's first building is a house of
        // level 1.
        for (std::uint8_t level = 1; level <= 9; ++level) {
            next(Database::BuildingType::kTraderHousing, level);
            next(Database::BuildingType::kTraderHousing, level);
        }
        for (std::uint8_t type : {0, 1, 5, 7, 8, 9, 48}) {
            next(type, 0);
        }
        for (std::uint8_t type : {23, 24, 25, 39}) {
            next(type, 0);
        }
        for (std::size_t i = 0; i < stalls; ++i) {
            next(Database::BuildingType::kTownMarketStand, 0);
        }
        next(Database::BuildingType::kTownTrekSquare, 0);
    }

    // The clock moves on by the seconds; one frame of town life.
    void frame(float seconds, bool paused = false)
    {
        // Time is summed as a double and both clock values are derived from it: a first frame of
        // 0.125 gives 0.125 seconds and 125000 clock ticks. The clock has to move before the
        // update that reads it.
        now += static_cast<double>(seconds);
        client.time.seconds = static_cast<float>(now);
        client.time.ticks = static_cast<std::uint64_t>(now * static_cast<double>(kFrequency));
        life.update(nullptr, paused);
    }

    // The ticks posted since the last call.
    std::size_t ticksPosted()
    {
        std::size_t count = 0;
        // Empties the queue: messages with another id are dropped uncounted, so a test can't look
        // for them afterwards.
        while (const auto message = client.queue.pop()) {
            count += message->id() == Client::CitizenMgr::kTickMessageId ? 1 : 0;
        }
        return count;
    }

    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    LifeClient client;
    Core::RefPtr<Database::Town> town;
    Core::RefPtr<Database::TradeContainer> market;
    Client::CitizenMgr life;
    double now = 0.0;

private:
    // Held by pointer so that SetUp and TearDown decide when it begins and ends, not the order of
    // the members.
    std::unique_ptr<TestSupport::FreshSingletons> m_singletons;
};

} // namespace TownLifeTest
