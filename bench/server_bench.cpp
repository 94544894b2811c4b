// The server's event queue: 10,000 events with the periods the world's events have (a few steps,
// a day, a week, a month) run through 100 days step by step, beside the same schedule kept in a
// std::multimap by due step (counter "per_multimap").
#include "server/EventQueue.h"
#include "server/ServerData.h"
#include "shared/Data/Files/DataMgr.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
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
