// Town life over a town of the bundled data set: every kind of walker (townsfolk, children,
// special walkers, market visitors with their dogs, beggars, rats, pigs and the rat catcher),
// about a thousand of them, ticking for 1,000 ticks, beside the same number of pose samples of
// Client::PathFollower (the reference, measured in the same run). "life_over_follower" is the
// time of one walker's tick in units of one follower sample.
#include "BenchReference.h"
#include "TownDataSet.h"
#include "client/ClientDataDouble.h"

#include "client/ClientConfig.h"
#include "client/Simulation/Simulation.h"
#include "client/UserOptions.h"
#include "client/View/Helper/CitizenMgr.h"
#include "client/View/Object/PathFollower.h"
#include "core/MT19937.h"
#include "database/GameNumbers.h"
#include "database/TownMap/Building.h"
#include "database/TownMap/RoadSegment.h"
#include "database/Trade/TradeContainer.h"
#include "shared/Sync/TimeInfo.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Runs a populated town and relates the cost of one walker's tick to one path follower sample.
// LifeClient stands in for the client and supplies configuration, random numbers, clock and
// simulation from its own members. LivingTown wires these up, lays out the town with its market
// and buildings, and only then starts the citizen manager on it. Each tick() moves the shared
// clock before it updates the manager. BM_TownLifeTicks lets the town fill, sizes the reference by
// the walkers found, and then times the ticks.
constexpr int kTicks = 1000;
constexpr std::uint32_t kTicksPerSecond = 8;

// The getters hand out addresses of members, so the client has to outlive what was given them.
// LivingTown declares it before the citizen manager, which is therefore destroyed first.
class LifeClient final : public ClientTest::ClientDataDouble {
public:
    Client::ClientConfig* getClientConfig() override { return &config; }
    Core::MT19937* getRandom() override { return &random; }
    const Shared::TimeInfo* getTimeInfo() override { return &time; }
    Client::Simulation* getSimulation() override { return &simulation; }

    Client::ClientConfig config;
    Core::MT19937 random{5489};
    Shared::TimeInfo time;
    Client::Simulation simulation;
    Client::UserOptions options;
};

// The town: its map from the data set, houses, workplaces, public buildings, a church and
// stalls round its streets, 20,000 people and the rat plague.
class LivingTown {
public:
    LivingTown()
    {
        // This is a reference to the shared data set, not a copy, so the speeds written here
        // remain in the tables after this town is gone.
        Shared::DataMgr& rules = *TownBench::dataSet().tables;
        rules.gameRules.gameSpeeds.fill(0);
        rules.gameRules.gameSpeeds[2] = kTicksPerSecond;
        m_client.userOptions = &m_client.options;
        m_client.options.current.values.townView.citizenFactor = 1.0f;
        // A million clock ticks make a second, which is the factor tick() uses when it fills in
        // the tick count.
        m_client.time.frequency = 1000000;
        m_client.simulation.init(&m_client, rules);
        configure(m_client.config.data);
        m_town = TownBench::laidTown(0);
        m_market = Core::makeRef<Database::TradeContainer>();
        m_market->setCountValue(20000);
        // The three parts add up to the total set above: 4,000 + 6,000 + 10,000 = 20,000.
        m_market->setThreeValue(0, 4000);
        m_market->setThreeValue(1, 6000);
        m_market->setThreeValue(2, 10000);
        m_market->setSmallValue(20);
        m_town->setMarket(m_market.get());
        m_town->status.flagWord = 0x4;
        // The buildings are placed before the citizen manager is given the town.
        build();
        m_life.init(m_town.get(), &m_client, nullptr);
    }
    ~LivingTown()
    {
        // The walkers are cleared while the simulation and the town still exist, and the town is
        // taken apart last.
        m_life.clear(nullptr);
        m_client.simulation.shutdown();
        m_town->setMarket(nullptr);
        Database::takeApart(m_town.get());
    }

    // One tick of town life: the clock moves on by one tick's time.
    void tick()
    {
        // An eighth of a second is exact in binary, so the sum gathers no rounding error. The
        // first tick gives 0.125 seconds and 125,000 clock ticks.
        m_now += 1.0 / kTicksPerSecond;
        m_client.time.seconds = static_cast<float>(m_now);
        m_client.time.ticks = static_cast<std::uint64_t>(m_now * 1e6);
        m_life.update(nullptr, false);
    }

    std::size_t walkers() const
    {
        std::size_t count = m_life.children().size() + m_life.specials().size() + m_life.customers().size() +
                            m_life.beggars().size() + m_life.dogs().size() + m_life.pigs().size() +
                            m_life.rats().size() + (m_life.ratCatcher() != nullptr ? 1 : 0);
        // The class walkers sit in three separate lists, numbered 0 to 2, which are added to the
        // lists above.
        for (std::int32_t k = 0; k < 3; ++k) {
            count += m_life.classWalkers(k).size();
        }
        return count;
    }

private:
    static void configure(Client::ClientConfigData& data)
    {
        data.citizenSpeed = 1.0f;
        data.citizenMax = 1000.0f;
        data.citizenFaktor = 0.1f;
        data.childrenShare = 0.1f;
        data.specialShare = 0.1f;
        data.beggarsShare = 0.1f;
        data.marketShare = 0.1f;
        data.marketVisitsMin = 2;
        data.marketVisitsMax = 3;
        data.beggarsMax = 50;
        data.dogQuota = 0.3f;
        data.pigQuota = 0.05f;
        data.townRoadWidthScale = 8.0f;
        // One kind serves for every sort of walker, so the sorts do not differ in their kind data.
        const Client::CitizenKind walker{"citizen", 1.0f, 0.1f, 0};
        data.richCitizens = data.wealthyCitizens = data.poorCitizens = data.childCitizens = {walker, walker};
        data.specialCitizens = {walker};
        // The route joins two building types that build() puts into the town, trader housing in
        // each round and the church at the end.
        data.protagonistRoutes = {{Database::BuildingType::kTraderHousing, Database::BuildingType::kTownChurch, 0, 0}};
        data.rat = data.ratCatcher = data.dog = data.pig = walker;
    }

    void build()
    {
        const Database::TownMap& roads = m_town->map.roads();
        std::vector<std::uint16_t> streets;
        for (std::size_t s = 0; s < roads.segmentCount(); ++s) {
            const Database::RoadSegment* road = roads.presentSegment(static_cast<std::uint16_t>(s));
            const std::uint32_t t = road != nullptr ? road->type() : 0;
            // A road needs two points to have an edge beside which a building can stand. At least
            // one road has to pass this test, since next() takes its counter modulo the number of
            // streets.
            if (road != nullptr && road->points().size() >= 2 && ((t >= 2 && t <= 6) || t == 12 || (t >= 15 && t <= 17))) {
                streets.push_back(static_cast<std::uint16_t>(s));
            }
        }
        std::size_t k = 0;
        // Buildings are dealt out one to a street, and each further round moves on to the next
        // edge of the street, starting again after the last. With 10 streets, building 23 goes to
        // street 3 in round 2; if that street has 3 points, and so 2 edges, it takes edge 0.
        auto next = [&](std::uint8_t type, std::uint8_t level) {
            const std::uint16_t id = streets[k % streets.size()];
            const auto& points = roads.segment(id)->points();
            const std::size_t edge = (k / streets.size()) % (points.size() - 1);
            const Database::Vector2 along = points[edge + 1] - points[edge];
            const float length = std::sqrt(Database::dot(along, along));
            // The offset is the edge turned by a right angle and scaled to length 8: an edge of
            // (10, 0) gives (0, -8). An edge of zero length has no direction, so a fixed offset
            // avoids the division by zero.
            const Database::Vector2 side = length > 0.0f ? Database::Vector2{along.y, -along.x} * (8.0f / length)
                                                         : Database::Vector2{0.0f, 8.0f};
            const Database::Vector2 at = points[edge] + side;
            auto building = Core::makeRef<Database::Building>();
            building->initialize(m_town.get(), nullptr, nullptr, Database::Pose{at.x, at.y, 0.0f}, type, 0);
            building->road = static_cast<std::int16_t>(id);
            building->sect = static_cast<std::int16_t>(edge);
            building->setState(level);
            building->setOnStreet(true);
            m_town->addBuilding(building.get());
            ++k;
        };
        // Each round places 9 houses, 9 other buildings and a stall, so four rounds and the church
        // make 77 buildings.
        for (int round = 0; round < 4; ++round) {
            for (std::uint8_t level = 1; level <= 9; ++level) {
                next(Database::BuildingType::kTraderHousing, level);
            }
            for (std::uint8_t type : {0, 1, 5, 7, 8, 9, 48, 23, 25}) {
                next(type, 0);
            }
            next(Database::BuildingType::kTownMarketStand, 0);
        }
        next(Database::BuildingType::kTownChurch, 0);
    }

    LifeClient m_client;
    Core::RefPtr<Database::Town> m_town;
    Core::RefPtr<Database::TradeContainer> m_market;
    Client::CitizenMgr m_life;
    double m_now = 0.0;
};

void BM_TownLifeTicks(benchmark::State& state)
{
    LivingTown town;
    // Fifty ticks are 6.25 seconds of town time, and they stay out of the measurement.
    for (int i = 0; i < 50; ++i) {
        town.tick(); // the town fills
    }
    const std::size_t walkers = town.walkers();

    // The reference: as many pose samples of path followers as walker ticks.
    std::vector<Client::PathFollower> followers(walkers);
    for (std::size_t i = 0; i < walkers; ++i) {
        const float x = static_cast<float>(i % 700);
        followers[i].push(nullptr, 0.0f, 0.0f, {x, 0.0f, -100.0f, 0.0f}, 1.0f / kTicksPerSecond);
        followers[i].push(nullptr, 0.5f, 0.0f, {x + 1.0f, 0.0f, -101.0f, 0.0f}, 1.0f / kTicksPerSecond);
    }
    // Kept outside the lambda so that sample times go on rising when the reference is run
    // repeatedly.
    float sampleTime = 0.0f;
    const double sampleSeconds = BenchReference::referenceSeconds([&] {
        for (int t = 0; t < kTicks; ++t) {
            sampleTime += 0.001f;
            for (Client::PathFollower& follower : followers) {
                benchmark::DoNotOptimize(follower.sample(sampleTime, 1.0f));
            }
        }
    });

    std::chrono::steady_clock::duration spent{};
    double walkerTicks = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < kTicks; ++t) {
            town.tick();
        }
        spent += std::chrono::steady_clock::now() - start;
        // The number of walkers can change while the town runs, so it is counted anew after each
        // batch and stands for all ticks of that batch.
        walkerTicks += static_cast<double>(town.walkers()) * kTicks;
    }
    const double lifeSeconds = std::chrono::duration<double>(spent).count();
    const double perWalkerTick = lifeSeconds / walkerTicks;
    // Both sides are brought to the cost of one unit. With 1,000 walkers, 1.5 seconds over
    // 3,000,000 walker ticks are 0.5 microseconds; 0.1 seconds over 1,000,000 samples are 0.1,
    // which gives a ratio of 5.
    const double perSample = sampleSeconds / (static_cast<double>(walkers) * kTicks);
    state.counters["walkers"] = static_cast<double>(walkers);
    state.counters["life_over_follower"] = perWalkerTick / perSample;
}
// The town is not rebuilt between iterations, so the three batches continue one another.
BENCHMARK(BM_TownLifeTicks)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
