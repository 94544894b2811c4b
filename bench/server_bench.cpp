// The server over the bundled world (seed 5489): game days per second over 30 days after the run
// ahead, beside one save and one checked load of the same world in the same run (counter
// "day_per_saveload", (time of a day) / (save + load), goal at most 1), and the client's replay of
// the server's streams of those days as a share of the server's time ("client_share"). The world
// runs without players (BM_BundledWorldDays), with four, whose start convoys sail between two
// towns while they trade each day (BM_BundledWorldFourPlayers, the headline figure), and with the
// four and twenty more convoys of theirs running trade routes of three towns
// (BM_BundledWorldRouteConvoys). The seats decide the sea battles the game waits for them on (the
// rules fight them out); battles of the computer's alone never stop the clock.
// Both the day and the save and load walk the records of the same world on the same machine, so
// the ratio holds across machines and world sizes; a bare step loop would flatter the figure.
//
// The event queue: 10,000 events with the periods the world's events have (a few steps,
// a day, a week, a month) run through 100 days step by step, beside the same schedule kept in a
// std::multimap by due step (counter "per_multimap").
//
// The advisor: one evaluation of every player office of the bundled world with the four players
// after their first day (BM_AdvisorEvaluation), each office running five businesses short of
// workers with inputs to find, beside one pass that only reads the same offices' slots and
// storage (counter "per_read_pass"), and the time per office ("us_per_office").
#include "database/DatabaseTypes.h"
#include "database/RuleValues.h"
#include "database/Trade/GoodsContainer.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/Trader.h"
#include "database/World/WorldOwner.h"
#include "server/Engine/EventQueue.h"
#include "server/Engine/HeadlessGame.h"
#include "server/Engine/ServerData.h"
#include "server/Towns/OfficeProduction.h"
#include "server/Trade/TradeRoutes.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMapCreator.h"
#include "shared/Names/NameMgr.h"
#include "support/DataSetTownMaps.h"
#include "support/FourPlayers.h"
#include "support/ReplacedInstance.h"
#include "support/ServerThreadHarness.h"
#include "support/Singletons.h"

#include "BenchReference.h"
#include "BundledRules.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 10000;
constexpr std::uint32_t kSteps = 100 * 256;
constexpr std::array<std::uint32_t, 6> kPeriods = {5, 32, 256, 256, 1792, 7680};

std::uint32_t periodOf(int i) { return kPeriods[static_cast<std::size_t>(i) % kPeriods.size()]; }
std::uint32_t firstDue(int i) { return 1 + static_cast<std::uint32_t>(i * 7919) % 256; }

class PeriodicEvent final : public Server::Event {
public:
    PeriodicEvent(std::uint32_t due, std::uint32_t period, std::uint64_t& runs) : m_due(due), m_period(period), m_runs(runs) {}
    std::uint32_t kind() const override { return 23; }
    std::uint32_t dueStep() const override { return m_due; }
    std::uint32_t execute(Server::ServerData&) override
    {
        ++m_runs;
        m_due += m_period;
        return m_due;
    }
    void setDueStep(std::uint32_t step) override { m_due = step; }

private:
    std::uint32_t m_due;
    std::uint32_t m_period;
    std::uint64_t& m_runs;
};

std::uint64_t runQueue()
{
    std::uint64_t runs = 0;
    static const Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    Server::ServerData server(*rules);
    Server::EventQueue& queue = server.eventQueue();
    queue.setServer(&server);
    for (int i = 0; i < kEvents; ++i) {
        queue.insert(std::make_unique<PeriodicEvent>(firstDue(i), periodOf(i), runs));
    }
    for (std::uint32_t step = 1; step <= kSteps; ++step) {
        queue.runDue(step);
    }
    return runs;
}

// The same schedule in a multimap: the least the queue must do.
std::uint64_t runMultimap()
{
    std::uint64_t runs = 0;
    std::multimap<std::uint32_t, std::uint32_t> schedule; // due step, period
    for (int i = 0; i < kEvents; ++i) {
        schedule.emplace(firstDue(i), periodOf(i));
    }
    for (std::uint32_t step = 1; step <= kSteps; ++step) {
        while (!schedule.empty() && schedule.begin()->first <= step) {
            const auto [due, period] = *schedule.begin();
            schedule.erase(schedule.begin());
            ++runs;
            schedule.emplace(due + period, period);
        }
    }
    return runs;
}

void BM_EventQueue(benchmark::State& state)
{
    const double reference = BenchReference::referenceSeconds([] { benchmark::DoNotOptimize(runMultimap()); });
    std::chrono::steady_clock::duration spent{};
    std::uint64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runs = runQueue();
        spent += std::chrono::steady_clock::now() - start;
    }
    state.counters["runs"] = static_cast<double>(runs);
    state.counters["per_multimap"] = BenchReference::secondsPerIteration(state, spent) / reference;
}
BENCHMARK(BM_EventQueue)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

constexpr std::uint32_t kSeed = 5489;
constexpr std::uint32_t kDays = 30;

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration spent) { return std::chrono::duration<double>(spent).count(); }

enum class Players { None, Four, FourWithRoutes };
// The players' route convoys in BM_BundledWorldRouteConvoys: five per seat.
constexpr std::size_t kRouteConvoysPerSeat = 5;

// The days of the bundled world, with the four players (and their route convoys) when asked for.
void runBundledWorld(benchmark::State& state, Players mode)
{
    const bool players = mode != Players::None;
    BenchSupport::BundledRules bundled;
    Clock::duration serverSpent{};
    Clock::duration clientSpent{};
    Clock::duration saveLoadSpent{};
    std::size_t saved = 0;
    for (auto _ : state) {
        Server::ServerData server(*bundled.rules);
        bundled.handTo(server);
        Server::HeadlessGame game(server);
        std::vector<std::vector<std::uint8_t>> streams;
        game.setStreamSink([&streams](std::span<const std::uint8_t> stream) { streams.emplace_back(stream.begin(), stream.end()); });
        if (!game.start(kSeed)) {
            state.SkipWithError("the bundled world did not start");
            return;
        }
        TestSupport::ClientDouble client(bundled.rules.get(),
                                         {.navMap = bundled.nav.get(), .names = bundled.names.get()});
        if (players) {
            // The houses are set up in the first frame; their day does not count.
            TestSupport::FourPlayers::seat(server);
            TestSupport::FourPlayers::deliver(server, TestSupport::FourPlayers::createOrders(server));
            if (!TestSupport::FourPlayers::runDays(game, 1)) {
                state.SkipWithError("the bundled world stood still");
                return;
            }
        }
        if (mode == Players::FourWithRoutes) {
            // The convoys are made, given their stops the next day and started the day after.
            const auto convoys = TestSupport::FourPlayers::addRouteConvoys(server, kRouteConvoysPerSeat);
            bool ran = TestSupport::FourPlayers::runDays(game, 1);
            for (int phase = 0; phase < 2 && ran; ++phase) {
                TestSupport::FourPlayers::deliver(server, TestSupport::FourPlayers::routeSetUp(server, convoys, phase));
                ran = TestSupport::FourPlayers::runDays(game, 1);
            }
            std::size_t running = 0;
            for (const auto& convoy : convoys) {
                running += convoy && convoy->state() == Server::DbAccess::kOrderTradeRoute ? 1 : 0;
            }
            if (!ran || running != convoys.size() || convoys.size() != kRouteConvoysPerSeat * TestSupport::FourPlayers::kSeats) {
                state.SkipWithError("the route convoys did not set out");
                return;
            }
        }
        for (const auto& stream : streams) {
            client.read(stream);
        }
        streams.clear();

        const Clock::time_point start = Clock::now();
        bool ran = true;
        if (players) {
            for (std::uint32_t day = 0; day < kDays && ran; ++day) {
                TestSupport::FourPlayers::deliver(server, TestSupport::FourPlayers::dayOrders(server, day));
                ran = TestSupport::FourPlayers::runDays(game, 1);
            }
        } else {
            ran = game.runDays(kDays);
        }
        const Clock::duration played = Clock::now() - start;
        if (!ran) {
            state.SkipWithError("the bundled world stood still");
            return;
        }
        serverSpent += played;
        state.SetIterationTime(secondsOf(played));

        const Clock::time_point replay = Clock::now();
        for (const auto& stream : streams) {
            client.read(stream);
        }
        clientSpent += Clock::now() - replay;

        const Clock::time_point save = Clock::now();
        std::vector<std::uint8_t> bytes;
        Serialization::saveObjectToBytes(bytes, server.simulation().world());
        Core::RefPtr<Database::World> loaded;
        const auto result = Serialization::loadCheckedObjectFromBytes(bytes.data(), static_cast<int>(bytes.size()), loaded);
        saveLoadSpent += Clock::now() - save;
        if (!result.ok() || !loaded) {
            state.SkipWithError("the saved world did not load");
            return;
        }
        const Database::WorldOwner owner(std::move(loaded));
        saved = bytes.size();
    }
    const double iterations = static_cast<double>(state.iterations());
    const double dayTime = secondsOf(serverSpent) / (iterations * kDays);
    state.counters["days_per_s"] = 1.0 / dayTime;
    state.counters["day_per_saveload"] = dayTime / (secondsOf(saveLoadSpent) / iterations);
    state.counters["client_share"] = secondsOf(clientSpent) / secondsOf(serverSpent);
    state.counters["save_bytes"] = static_cast<double>(saved);
}

void BM_BundledWorldDays(benchmark::State& state) { runBundledWorld(state, Players::None); }
BENCHMARK(BM_BundledWorldDays)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BundledWorldFourPlayers(benchmark::State& state) { runBundledWorld(state, Players::Four); }
BENCHMARK(BM_BundledWorldFourPlayers)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BundledWorldRouteConvoys(benchmark::State& state) { runBundledWorld(state, Players::FourWithRoutes); }
BENCHMARK(BM_BundledWorldRouteConvoys)->Unit(benchmark::kMillisecond)->UseManualTime();

// What the advisor reads of an office, read once: the least its evaluation must do.
std::uint64_t readOffice(const Database::Office& office)
{
    std::uint64_t sum = 0;
    const Database::OfficeSettings& settings = office.settings;
    for (std::uint32_t slot = 0; slot < Database::OfficeSettings::kSlotCount; ++slot) {
        sum += settings.slotGood[slot] + settings.efficiency[slot] + settings.worker[slot] + settings.workerMax[slot];
    }
    if (const Database::LimitedContainer* storage = office.storage.get()) {
        for (std::uint32_t good = 0; good < Database::kGoodCount; ++good) {
            sum += storage->amount(good);
        }
        sum += storage->total() + storage->capacity();
    }
    return sum + office.balance->valueC();
}

void BM_AdvisorEvaluation(benchmark::State& state)
{
    BenchSupport::BundledRules bundled;
    Server::ServerData server(*bundled.rules);
    bundled.handTo(server);
    Server::HeadlessGame game(server);
    if (!game.start(kSeed)) {
        state.SkipWithError("the bundled world did not start");
        return;
    }
    TestSupport::FourPlayers::seat(server);
    TestSupport::FourPlayers::deliver(server, TestSupport::FourPlayers::createOrders(server));
    if (!TestSupport::FourPlayers::runDays(game, 1)) {
        state.SkipWithError("the bundled world stood still");
        return;
    }
    std::vector<Database::Office*> offices;
    for (const auto& trader : server.simulation().world()->traders()) {
        if (!trader || trader->kind != Database::Trader::kHumanPlayer) {
            continue;
        }
        for (const auto& office : trader->offices) {
            if (office && office->balance && office->town) {
                offices.push_back(office.get());
            }
        }
    }
    if (offices.empty()) {
        state.SkipWithError("the players have no offices");
        return;
    }
    // A new player's office has no businesses yet: every office gets five, each a good made from
    // others, short of workers and below full efficiency, with the inputs reported short, so that
    // every part of the evaluation runs.
    const auto& trade = server.rules().tradeSystem;
    std::vector<std::uint8_t> made;
    for (std::uint32_t good = 0; good < Database::kGoodCount && made.size() < 5; ++good) {
        if (trade.rawGoods[good][0] < Database::kGoodCount) {
            made.push_back(static_cast<std::uint8_t>(good));
        }
    }
    for (Database::Office* office : offices) {
        for (std::size_t slot = 0; slot < made.size(); ++slot) {
            office->settings.slotGood[slot] = made[slot];
            office->settings.efficiency[slot] = 90;
            office->settings.worker[slot] = 40;
            office->settings.workerMax[slot] = 60;
        }
        office->balance->setValueC(office->balance->valueC() | 0x1u);
    }
    const double reference = BenchReference::referenceSeconds([&] {
        std::uint64_t sum = 0;
        for (const Database::Office* office : offices) {
            sum += readOffice(*office);
        }
        benchmark::DoNotOptimize(sum);
    });
    Clock::duration spent{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        for (Database::Office* office : offices) {
            benchmark::DoNotOptimize(Server::DbAccess::evaluateAdvisor(server, *office));
        }
        spent += Clock::now() - start;
    }
    const double pass = BenchReference::secondsPerIteration(state, spent);
    state.counters["offices"] = static_cast<double>(offices.size());
    state.counters["per_read_pass"] = pass / reference;
    state.counters["us_per_office"] = pass * 1e6 / static_cast<double>(offices.size());
}
// The world is set up once: a fixed count of passes over its offices.
BENCHMARK(BM_AdvisorEvaluation)->Unit(benchmark::kMicrosecond)->Iterations(100000);

} // namespace
