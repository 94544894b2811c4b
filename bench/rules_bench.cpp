// The simulation rules' step at sea: 500 computer convoys under way between the data set's towns
// on its navigation map (data/ini/map.bmp), one movement step of the server's sea map each (storm
// flags, wear, arrivals), beside the same route followers advanced alone (counter
// "per_advance"): the ratio is what the rules add to the bare movement. Counter "ns_per_convoy"
// gives the time of one convoy's step.
//
// The town's day: one day of every town of the bundled world (seed 5489), beside a plain copy of
// each town's market and office storage stocks and prices in the same run, the least memory the
// day must touch (counter "per_copy"). Counter "us_per_town" gives the time of one town's day.
//
// The computer's planning in port: for every trading convoy of the computer traders of the bundled
// world (seed 5489), the day's choice of its destinations, of the best market among them and of
// the goods to buy for it, beside a plain scan that reads the same candidates' stocks, thresholds,
// consumption and incoming goods once in the same run (counter "per_scan"): the ratio is the
// planning's own cost. Counter "us_per_convoy" gives the time of one convoy's planning.
#include "database/DatabaseTypes.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/SeaMap/Route.h"
#include "database/Towns/Town.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/Simulation.h"
#include "server/Fleet/TrekSendActions.h"
#include "server/Towns/TownDay.h"
#include "server/Trade/TradePlanning.h"
#include "server/World/ServerSeaMap.h"
#include "server/World/WorldRules.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Map/SeaMapIndex.h"
#include "support/DataSetTownMaps.h"
#include "support/Singletons.h"
#include "support/TestWorld.h"

#include "BenchReference.h"
#include "BundledRules.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kConvoys = 500;
constexpr std::size_t kTowns = 12;
constexpr std::uint32_t kHitPoints = 400;
constexpr float kShipSpeed = 6.0f;

// A round trip between two towns' waters: along the navigation map's route from one to the other
// and back the same way, without the towns' own cells (a convoy reaching a town's cell puts into
// port), so a convoy that loops on it stays at sea. Empty when the map joins no such points.
Core::RefPtr<Database::Route> roundTrip(const Shared::NavMap& nav, Database::SeaMapCell from, Database::SeaMapCell to)
{
    Core::RefPtr<Database::Route> there;
    nav.findRoute(there, {from.x, from.y}, {to.x, to.y});
    auto trip = Core::makeRef<Database::Route>();
    if (!there) {
        return trip;
    }
    std::vector<Database::SeaMapCell> legs;
    for (const Database::SeaMapCell point : there->points()) {
        const bool town = (point.x == from.x && point.y == from.y) || (point.x == to.x && point.y == to.y);
        // No point twice in a row: a point at the mover's own cell would count as reached.
        if (!town && (legs.empty() || legs.back().x != point.x || legs.back().y != point.y)) {
            legs.push_back(point);
        }
    }
    if (legs.size() < 3) {
        return trip;
    }
    auto& points = trip->points();
    points.assign(legs.begin(), legs.end());
    // Back again, short of the first point: the loop itself turns to it.
    for (std::size_t k = legs.size() - 1; k-- > 1;) {
        points.push_back(legs[k]);
    }
    return trip;
}

struct Fleet {
    Fleet()
    {
        Database::registerDatabaseTypes(singletons.library());
        TestSupport::readDataSetRules(*rules);
        const std::string bitmap = TestSupport::readDataSetFile("map.bmp");
        nav->buildFromBitmap(reinterpret_cast<const std::uint8_t*>(bitmap.data()), bitmap.size());
        server.sendQueue().setOwner(&server);
        server.eventQueue().setServer(&server);

        const std::size_t towns = std::min(kTowns, rules->towns.size());
        for (std::size_t t = 0; t < towns; ++t) {
            const Shared::TownData& data = rules->towns[t];
            plan.town({.index = static_cast<std::uint8_t>(t),
                       .market = true,
                       .cell = Database::SeaMapCell{static_cast<std::uint16_t>(data.approachX),
                                                   static_cast<std::uint16_t>(data.approachY)}});
        }
        // Only the pairs of towns the navigation map joins: a convoy without a route would arrive
        // at once and leave the map.
        std::vector<Core::RefPtr<Database::Route>> trips;
        for (std::size_t from = 0; from < towns; ++from) {
            for (std::size_t to = 0; to < towns; ++to) {
                if (to == from) {
                    continue;
                }
                Core::RefPtr<Database::Route> trip =
                    roundTrip(*nav, plan.townAt(from).mapNode.cell(), plan.townAt(to).mapNode.cell());
                if (!trip->points().empty()) {
                    trips.push_back(trip);
                }
            }
        }
        plan.trader({.kind = Database::Trader::kComputerMerchant, .home = 0});
        for (std::size_t i = 0; i < kConvoys && !trips.empty(); ++i) {
            plan.convoy({.cell = trips[(i * 7) % trips.size()]->points().front(), .cargo = true, .ships = 1});
        }
        for (std::size_t i = 0; i < kConvoys && !trips.empty(); ++i) {
            Database::Convoy& convoy = plan.convoyAt(i);
            Database::Ship& ship = *convoy.ships().at(0);
            ship.setMaximumHitPoints(kHitPoints);
            ship.setHitPoints(kHitPoints);
            ship.setSpeed(kShipSpeed);
            convoy.recalculate();
            convoy.setState(1);
            convoys.push_back(&convoy);
        }
        server.setNavMap(nav.get());
        server.seaMap().initialize(server, &plan.world());
        for (std::size_t i = 0; i < convoys.size(); ++i) {
            convoys[i]->mover().setRoute(trips[(i * 7) % trips.size()].get(), true);
        }
    }
    ~Fleet()
    {
        server.sendQueue().clear();
        server.eventQueue().clear();
        server.seaMap().clear();
        plan.world().destroyContents();
    }

    TestSupport::FreshSingletons singletons;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Core::RefPtr<Shared::NavMapCreator> nav = Core::makeRef<Shared::NavMapCreator>();
    Server::ServerData server{*rules};
    TestSupport::TestWorld plan;
    std::vector<Database::Convoy*> convoys;
};

void BM_MoveConvoys(benchmark::State& state)
{
    Fleet fleet;
    const double reference = BenchReference::referenceSeconds([&] {
        for (Database::Convoy* convoy : fleet.convoys) {
            benchmark::DoNotOptimize(convoy->mover().advance());
        }
    });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Server::DbAccess::moveConvoys(fleet.server);
        fleet.server.sendQueue().applyAndDiscard();
        spent += std::chrono::steady_clock::now() - start;
    }
    const double seconds = BenchReference::secondsPerIteration(state, spent);
    state.counters["convoys"] = static_cast<double>(fleet.server.seaMap().index()->convoys().size());
    state.counters["ns_per_convoy"] = seconds * 1e9 / static_cast<double>(kConvoys);
    state.counters["per_advance"] = seconds / reference;
}
BENCHMARK(BM_MoveConvoys)->Unit(benchmark::kMicrosecond);

constexpr std::uint32_t kSeed = 5489;

// Every good's stock and price of the container into the buffer.
void copyStocks(const Database::GoodsContainer& goods, std::vector<std::uint32_t>& amounts, std::vector<float>& prices)
{
    for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
        amounts.push_back(goods.amount(good));
        prices.push_back(goods.price(good));
    }
}

void BM_TownDay(benchmark::State& state)
{
    BenchSupport::BundledRules bundled;
    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(kSeed)) {
        state.SkipWithError("the bundled world did not start");
        return;
    }
    Database::World& world = *server.simulation().world();
    std::vector<Database::Town*> towns;
    for (const auto& town : world.towns()) {
        if (town) {
            towns.push_back(town.get());
        }
    }
    std::vector<std::uint32_t> amounts;
    std::vector<float> prices;
    const double reference = BenchReference::referenceSeconds([&] {
        amounts.clear();
        prices.clear();
        for (const Database::Town* town : towns) {
            if (const Database::TradeContainer* market = town->market()) {
                copyStocks(*market, amounts, prices);
            }
            for (const auto& office : town->offices) {
                if (office && office->storage) {
                    copyStocks(*office->storage, amounts, prices);
                }
            }
        }
        benchmark::DoNotOptimize(amounts.data());
        benchmark::DoNotOptimize(prices.data());
    });
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Database::Town* town : towns) {
            Server::DbAccess::updateTownDaily(*town, server);
        }
        spent += std::chrono::steady_clock::now() - start;
        // What the days queued goes, as a frame would send it.
        server.sendQueue().applyAndDiscard();
        server.messages().dispatchAll();
        world.setWorldTime(world.worldTime() + 256);
    }
    const double seconds = BenchReference::secondsPerIteration(state, spent);
    state.counters["towns"] = static_cast<double>(towns.size());
    state.counters["us_per_town"] = seconds * 1e6 / static_cast<double>(towns.size());
    state.counters["per_copy"] = seconds / reference;
    server.eventQueue().clear();
}
BENCHMARK(BM_TownDay)->Unit(benchmark::kMicrosecond);

// A computer convoy and the town it plans from: where it lies, else where it is bound, else its
// owner's home.
struct Planner {
    Database::Convoy* convoy = nullptr;
    Database::Town* origin = nullptr;
    Core::RefPtr<Database::GoodsContainer> cargo; // bought into, emptied after each day
};

std::vector<Planner> computerPlanners(Database::World& world)
{
    std::vector<Planner> planners;
    for (const auto& trader : world.traders()) {
        if (!trader ||
            (trader->kind != Database::Trader::kTownTrader && trader->kind != Database::Trader::kComputerMerchant)) {
            continue;
        }
        for (const auto& convoy : trader->convoys) {
            if (!convoy || (convoy->state() != 1 && convoy->state() != 2) || convoy->cargo() == nullptr) {
                continue;
            }
            Database::Town* origin = convoy->getTown();
            origin = origin != nullptr ? origin : convoy->getTargetTown();
            origin = origin != nullptr ? origin : trader->homeTown.get();
            if (origin == nullptr || origin->market() == nullptr) {
                continue;
            }
            auto cargo = Core::makeRef<Database::GoodsContainer>();
            cargo->setCapacity(convoy->cargo()->capacity());
            planners.push_back({convoy.get(), origin, cargo});
        }
    }
    return planners;
}

void BM_InPortPlanning(benchmark::State& state)
{
    BenchSupport::BundledRules bundled;
    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(kSeed)) {
        state.SkipWithError("the bundled world did not start");
        return;
    }
    Database::World& world = *server.simulation().world();
    std::vector<Planner> planners = computerPlanners(world);
    if (planners.empty()) {
        state.SkipWithError("the bundled world has no computer convoys");
        return;
    }
    std::vector<std::vector<Database::Town*>> candidates(planners.size());
    std::size_t listed = 0;
    for (std::size_t i = 0; i < planners.size(); ++i) {
        Server::DbAccess::listComputerDestinations(candidates[i], server, *planners[i].convoy);
        listed += candidates[i].size();
    }
    const Server::IncomingGoods& incoming = server.seaMap().incoming();
    const double reference = BenchReference::referenceSeconds([&] {
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < planners.size(); ++i) {
            const Database::TradeContainer& here = *planners[i].origin->market();
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                sum += here.amount(good) + here.stockThresholds(good)[1];
            }
            for (const Database::Town* town : candidates[i]) {
                const Database::TradeContainer& market = *town->market();
                const bool counted = town->index < incoming.entries.size();
                for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                    sum += market.amount(good) + market.stockThresholds(good)[0] + market.valueC(good) +
                           (counted ? incoming.entries[town->index].amounts[good] : 0);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    });

    // Each day plans on the same markets and money: what a day bought is given back untimed.
    std::vector<std::vector<std::uint32_t>> stocks;
    for (const auto& town : world.towns()) {
        std::vector<std::uint32_t> amounts;
        if (town && town->market() != nullptr) {
            for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
                amounts.push_back(town->market()->amount(good));
            }
        }
        stocks.push_back(std::move(amounts));
    }
    std::vector<std::int32_t> money;
    for (const auto& trader : world.traders()) {
        money.push_back(trader ? trader->money() : 0);
    }
    std::vector<Database::Town*> list;
    std::size_t bought = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (Planner& planner : planners) {
            Server::DbAccess::listComputerDestinations(list, server, *planner.convoy);
            if (Database::Town* target =
                    Server::DbAccess::pickBestDestination(*planner.cargo, server, *planner.origin, list)) {
                Server::DbAccess::buyForDestination(*target, server, *planner.cargo, planner.convoy->owner(),
                                                    *planner.origin);
            }
        }
        spent += std::chrono::steady_clock::now() - start;
        for (Planner& planner : planners) {
            bought += planner.cargo->total();
            planner.cargo->clear();
        }
        for (std::size_t t = 0; t < world.towns().size(); ++t) {
            Database::Town* town = world.towns()[t].get();
            for (std::size_t good = 0; good < stocks[t].size(); ++good) {
                town->market()->setGoods(static_cast<std::uint32_t>(good), stocks[t][good], -1.0f);
            }
        }
        for (std::size_t k = 0; k < world.traders().size(); ++k) {
            if (Database::Trader* trader = world.traders()[k].get()) {
                trader->addMoney(money[k] - trader->money(), 0);
            }
        }
        server.sendQueue().applyAndDiscard();
        server.messages().dispatchAll();
    }
    const double seconds = BenchReference::secondsPerIteration(state, spent);
    state.counters["convoys"] = static_cast<double>(planners.size());
    state.counters["candidates"] = static_cast<double>(listed) / static_cast<double>(planners.size());
    state.counters["units_bought"] = static_cast<double>(bought) / static_cast<double>(state.iterations());
    state.counters["us_per_convoy"] = seconds * 1e6 / static_cast<double>(planners.size());
    state.counters["per_scan"] = seconds / reference;
    server.eventQueue().clear();
}
BENCHMARK(BM_InPortPlanning)->Unit(benchmark::kMicrosecond);

} // namespace
