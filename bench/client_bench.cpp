// The client's side of the change synchronisation in a world of realistic size: the frame that
// the server collects and writes for four clients, each playing a trader with a town open, a
// second town and two convoys observed, a tenth of the world's records changed, is read, checked
// and applied by a client that holds its copy of the world, the local player's home town observed
// and his first convoy selected, with every record kind's reaction. The reported time is the
// client's; counter "client_per_server" is the client's time over the server's collecting and
// writing the same frame in the same run.
#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/Ui/UiProxySet.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "server/Engine/ClientList.h"
#include "server/Engine/ServerData.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionStreamResult.h"
#include "shared/Sync/Translation.h"
#include "support/WorldGenerator.h"

#include "BenchReference.h"
#include "RecordTypes.h"
#include "SyncBenchServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A client with the parts the reactions reach, playing the trader.
class ReactingClient : public ClientTest::ClientDataDouble {
public:
    ReactingClient(Shared::Translation& ids, Database::World& world, Database::Trader* player) : m_ids(ids)
    {
        state.init(this, nullptr);
        simulation.setWorld(&world);
        Client::Observation& seen = state.observation();
        seen.setLocalPlayer(player);
        seen.setLocalPlayerSlot(0);
        if (player != nullptr) {
            seen.observeTown(player->homeTown.get());
            if (!player->convoys.empty()) {
                seen.observeConvoy(player->convoys[0].get());
            }
        }
    }
    ~ReactingClient() override
    {
        state.observation().clear();
        drain();
        simulation.setWorld(nullptr);
    }

    void drain()
    {
        while (queue->pop()) {
        }
    }

    Client::StateMgr* getStateMgr() override { return &state; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::Sound* getSound() override { return &sound; }
    Core::MessageQueue* getMessageQueue() override { return queue.get(); }
    Shared::Translation* getTranslation() override { return &m_ids; }
    Client::Simulation* getSimulation() override { return &simulation; }

    Client::StateMgr state;
    Client::UiProxySet proxies;
    Client::Sound sound;
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Client::Simulation simulation;

private:
    Shared::Translation& m_ids;
};

double secondsOf(Clock::duration spent) { return std::chrono::duration<double>(spent).count(); }

void BM_ClientSyncFrame(benchmark::State& state)
{
    SyncBenchServer bench;
    Server::ServerData& server = bench.server;
    Database::World& world = bench.world();
    const Core::RefPtr<Shared::DataMgr>& rules = bench.rules;
    Database::Trader* firstPlayer = bench.firstPlayer;

    // A first frame maps whatever the synchronisation names; then the client takes its copy,
    // under the ids the records carry, as a joining client does.
    std::vector<std::uint8_t> stream;
    bench.markTenth();
    server.clients().syncChanges();
    server.sendQueue().flush(stream);
    std::vector<std::uint8_t> saved;
    Serialization::saveObjectToBytes(saved, &world);
    Core::RefPtr<Database::World> copy;
    if (!Serialization::loadCheckedObjectFromBytes(saved.data(), static_cast<int>(saved.size()), copy).ok() || !copy) {
        state.SkipWithError("the client's copy did not load");
        return;
    }
    Shared::Translation ids;
    if (ids.registerWorld(copy.get(), false) != Shared::Translation::AddResult::Ok) {
        state.SkipWithError("the client's copy was not registered");
        return;
    }
    Database::Trader* player = firstPlayer != nullptr ? dynamic_cast<Database::Trader*>(ids.find(firstPlayer->id())) : nullptr;
    std::size_t bytes = 0;
    {
        ReactingClient client(ids, *copy, player);
        Client::ReceiveActionQueue queue;
        queue.setOwner(&client);
        Shared::ActionContext context(nullptr, &ids, rules.get());

        Clock::duration serverSpent{};
        Clock::duration clientSpent{};
        for (auto _ : state) {
            bench.markTenth();
            stream.clear();
            const Clock::time_point written = Clock::now();
            server.clients().syncChanges();
            server.sendQueue().flush(stream);
            const Clock::time_point read = Clock::now();
            const Shared::ActionStreamResult result = queue.deserializePeer(stream, ids);
            queue.execute(context);
            const Clock::time_point applied = Clock::now();
            serverSpent += read - written;
            clientSpent += applied - read;
            state.SetIterationTime(secondsOf(applied - read));
            if (!result.ok()) {
                state.SkipWithError((std::string("the client refused the frame: ") + result.describe()).c_str());
                break;
            }
            client.drain();
            bytes = stream.size();
        }
        state.counters["bytes"] = static_cast<double>(bytes);
        state.counters["client_per_server"] = secondsOf(clientSpent) / std::max(secondsOf(serverSpent), 1e-12);
        queue.clear();
    }
    ids.clear();
    Database::takeApart(copy.get());
    server.clients().clear();
    server.sendQueue().clear();
    server.simulation().dropWorld();
}
BENCHMARK(BM_ClientSyncFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
