// Writing and reading back an action stream of 100,000 mixed actions: the five network-game
// actions and record actions that refer to towns and create them. Read as an own stream and
// checked as a peer's; the reference, measured in the same run on the same bytes, is lzf's
// decompression of them ("per_lzf"), and the checked read also shows its time over the own
// read's ("per_own").
#include "database/Teardown.h"
#include "shared/DbAction/ActionBaseQueue.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/SampleActions.h"
#include "support/Singletons.h"

#include "BenchReference.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

using BenchReference::lzfDecompressSeconds;
using BenchReference::secondsPerIteration;

// The write benchmark fills one queue and serializes it over and over; the read benchmarks
// serialize such a queue once, drop the side that wrote it and read the bytes into a second side
// built the same way. The two sides number their towns alike, so an id written by one names the
// town at the same position on the other. A read changes the receiving queue and may change the id
// table, so both are set back after each one, outside the measured time. The ratios are worked out
// after the loop from the summed read times.
constexpr int kActions = 100000;
// Towns take ids 2 to 101, because id 1 is the world's.
constexpr int kTowns = 100;

// A world of towns mapped 1 (the world), 2, 3, ... on one side.
struct Side {
    // The towns are linked to the world and listed in it before map() runs, because map() looks
    // them up by position.
    Side()
    {
        world = Core::makeRef<Samples::World>();
        for (int i = 0; i < kTowns; ++i) {
            auto town = Core::makeRef<Samples::Town>();
            town->world = world;
            world->towns.push_back(town);
        }
        map();
    }
    // The table is emptied while the records entered in it are still there; only then is the world
    // taken apart.
    ~Side()
    {
        ids.clear();
        Database::takeApart(world.get());
    }
    // Town i gets id i + 2, so town 0 is 2 and town 99 is 101. Starting from an empty table lets
    // this be called again after a read to bring back exactly this numbering.
    void map()
    {
        ids.clear();
        ids.add(1, *world);
        for (int i = 0; i < kTowns; ++i) {
            ids.add(static_cast<std::uint32_t>(i + 2), *world->towns[static_cast<std::size_t>(i)]);
        }
    }

    Core::RefPtr<Samples::World> world;
    Shared::Translation ids;
};

// The server's queue of mixed actions.
void fill(Shared::Sv2ClActionQueue& queue, Samples::World& world)
{
    Shared::ClientInfo info;
    info.setName(u"Player", 6);
    Core::WideString line;
    line.assignUtf8("Fair winds to Bergen");
    Shared::ServerWorldFigures figures;
    figures.playerTraders.push_back({1000, 3, 9, 2, 4, 7, 5});
    for (int i = 0; i < kActions; ++i) {
        // 7 and 100 share no factor, so the town changes work through the whole list: i = 5, 12
        // and 19 take towns 5, 12 and 19, and i = 103 takes town 3.
        Samples::Town* town = world.towns[static_cast<std::size_t>(i % kTowns)].get();
        // The seven kinds take turns. 100,000 is 7 * 14,285 + 5, so cases 0 to 4 come up 14,286
        // times and the last two 14,285 times.
        switch (i % 7) {
        case 0:
            queue.append(new Shared::DbActionNetChat(static_cast<std::uint8_t>(i % 4), line));
            break;
        case 1:
            queue.append(new Shared::DbActionNetClient(info, static_cast<std::uint8_t>(i % 4), 4));
            break;
        case 2:
            queue.append(new Shared::DbActionNetKick(static_cast<std::uint64_t>(i), 0));
            break;
        case 3:
            queue.append(new Shared::DbActionNetServer(0, 1, i, 77, "192.168.0.4", true));
            break;
        case 4:
            queue.append(new Shared::DbActionNetServerInfo(static_cast<std::uint32_t>(i), &figures, line, 2, 1, false, 0));
            break;
        case 5:
            queue.append(new Samples::TownChange(town, static_cast<std::uint32_t>(i), 3));
            break;
        default:
            queue.append(new Samples::TownCreate(&world, 10, "Visby"));
            break;
        }
    }
}

// Has to name the same kinds as fill() appends, so a kind added there needs its line here too.
template <class Queue>
void addCreators(Queue& queue)
{
    queue.template add<Shared::DbActionNetClient>();
    queue.template add<Shared::DbActionNetChat>();
    queue.template add<Shared::DbActionNetKick>();
    queue.template add<Shared::DbActionNetServer>();
    queue.template add<Shared::DbActionNetServerInfo>();
    queue.template add<Samples::TownCreate>();
    queue.template add<Samples::TownChange>();
}

void BM_WriteActions(benchmark::State& state)
{
    const TestSupport::FreshSingletons singletons; // the archive walkers of the client entries
    Side server;
    Shared::Sv2ClActionQueue queue;
    fill(queue, *server.world);
    std::vector<std::uint8_t> stream;
    for (auto _ : state) {
        // clear() keeps the capacity, so later iterations write into storage the first one had to
        // grow.
        stream.clear();
        queue.serialize(server.ids, stream);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetItemsProcessed(state.iterations() * kActions);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
    queue.clear();
}
BENCHMARK(BM_WriteActions)->Unit(benchmark::kMillisecond);

// The time of one read of the stream into an empty queue; the queue and the Translation are
// set back afterwards.
template <bool kChecked>
std::chrono::steady_clock::duration readOnce(const std::vector<std::uint8_t>& stream, Side& client,
                                             TestSupport::ReceiveQueue<Shared::Sv2ClActionType>& queue, bool& refused)
{
    const auto start = std::chrono::steady_clock::now();
    if constexpr (kChecked) {
        // Only the checked read gives a verdict; the own read leaves `refused` as the caller set
        // it.
        refused = !queue.deserializePeer(stream, client.ids).ok();
    } else {
        queue.deserialize(stream, client.ids);
    }
    // The clock is read before the clean-up, so emptying the queue and mapping the ids again don't
    // count.
    const auto spent = std::chrono::steady_clock::now() - start;
    queue.clear();
    client.map();
    return spent;
}

template <bool kChecked>
void BM_ReadActions(benchmark::State& state)
{
    const TestSupport::FreshSingletons singletons; // the archive walkers of the client entries
    std::vector<std::uint8_t> stream;
    {
        // The writing side lives only in this block; the reads get its bytes and nothing else of
        // it.
        Side server;
        Shared::Sv2ClActionQueue queue;
        fill(queue, *server.world);
        queue.serialize(server.ids, stream);
    }
    Side client;
    TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
    addCreators(queue);
    std::chrono::steady_clock::duration spent{};
    bool refused = false;
    for (auto _ : state) {
        const auto once = readOnce<kChecked>(stream, client, queue, refused);
        spent += once;
        // The benchmark is given this time in place of its own, which would include the clean-up
        // in readOnce().
        state.SetIterationTime(std::chrono::duration<double>(once).count());
        if (refused) {
            // SkipWithError doesn't leave the loop by itself, hence the break.
            state.SkipWithError("refused");
            break;
        }
    }
    const double seconds = secondsPerIteration(state, spent);
    // The stream is packed once and only its unpacking is timed: a read of 6 ms against 2 ms of
    // unpacking shows 3.
    state.counters["per_lzf"] = seconds / lzfDecompressSeconds(stream);
    if constexpr (kChecked) {
        bool ignored = false;
        std::chrono::steady_clock::duration ownSpent{};
        int reads = 0;
        // Only time measured inside readOnce() counts towards the 200 ms. The sum starts at zero,
        // so there is at least one read to divide by.
        while (ownSpent < std::chrono::milliseconds(200)) {
            ownSpent += readOnce<false>(stream, client, queue, ignored);
            ++reads;
        }
        state.counters["per_own"] = seconds / (std::chrono::duration<double>(ownSpent).count() / reads);
    }
    // The value is already a rate, so it goes in as a plain counter: 100,000 actions in 10 ms show
    // as 10,000,000.
    state.counters["actions_per_s"] = benchmark::Counter(static_cast<double>(kActions) / seconds);
    state.SetItemsProcessed(state.iterations() * kActions);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(stream.size()));
}
BENCHMARK(BM_ReadActions<false>)->Unit(benchmark::kMillisecond)->UseManualTime()->Name("BM_ReadActions/own");
BENCHMARK(BM_ReadActions<true>)->Unit(benchmark::kMillisecond)->UseManualTime()->Name("BM_ReadActions/checked");

} // namespace
