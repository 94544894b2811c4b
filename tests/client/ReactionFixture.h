#pragma once
// A client that receives the server's actions through the loopback: the test builds the
// server's world, the loopback gives the client its copy, and the server's batches are read and
// executed by the client's real receive queue. The client has the parts the reactions reach:
// the state manager and its observation, the UI proxies, the sound (on, with the events the code
// names), the message queue, the copy's Translation and a simulation that holds the copy. The
// tests read the GUI player's signal queue, the client's message queue, the sounds started and
// the call log of the stand-ins.
#include "ActiveSound.h"
#include "ClientDataDouble.h"
#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/GuiSignal.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/Sound/SoundEventPaths.h"
#include "client/Ui/UiProxySet.h"
#include "client/View/ViewMgr.h"
#include "client/MessageDatasetUpdate.h"
#include "client/MessageTownViewEffectCreate.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/SeaMap/Flotsam.h"
#include "database/SeaMap/Storm.h"
#include "database/TownMap/DecoObject.h"
#include "database/TownMap/RoadSpline.h"
#include "database/World/WorldOwner.h"
#include "services/gui/CGFxPlayer.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/SharedActions.h"
#include "support/ActionLoopback.h"
#include "support/ClientServices.h"
#include "support/ReplacedInstance.h"
#include "support/Singletons.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ClientTest {

class ReactionClient : public ClientDataDouble {
public:
    Client::StateMgr* getStateMgr() override { return &state; }
    Client::UiProxySet* getUiProxies() override { return &proxies; }
    Client::Sound* getSound() override { return &sound; }
    Core::MessageQueue* getMessageQueue() override { return queue.get(); }
    Shared::Translation* getTranslation() override { return translation; }
    Client::Simulation* getSimulation() override { return &simulation; }
    Client::ReceiveActionQueue* getReceiveQueue() override { return &receiveQueue; }
    // None unless a test gives the client its view manager.
    Client::ViewMgr* getViewMgr() override { return views; }
    Client::ServerAccess* getServerAccess() override { return serverAccess; }
    // None unless a test gives the client its requests' queue.
    Client::SendActionQueue* getSendQueue() override { return requests; }

    Client::StateMgr state;
    Client::UiProxySet proxies;
    Client::Sound sound;
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Client::Simulation simulation;
    Shared::Translation* translation = nullptr;
    Client::ReceiveActionQueue receiveQueue;
    Client::ViewMgr* views = nullptr;
    Client::ServerAccess* serverAccess = nullptr;
    Client::SendActionQueue* requests = nullptr;
};

struct Signal {
    std::uint32_t id;
    std::int32_t a;
    std::int32_t b;
    std::int32_t c;
    bool operator==(const Signal&) const = default;
};

inline void PrintTo(const Signal& signal, std::ostream* out)
{
    *out << "signal " << signal.id << " (" << signal.a << ", " << signal.b << ", " << signal.c << ")";
}

// A message on the client's queue: its id, and for a dataset update its change kind, the
// network id of its record (0 for none) and its value.
struct Posted {
    std::uint32_t id;
    std::uint32_t kind = 0;
    std::uint32_t record = 0;
    std::uint32_t value = 0;
    bool operator==(const Posted&) const = default;
};

inline void PrintTo(const Posted& posted, std::ostream* out)
{
    *out << "message 0x" << std::hex << posted.id << std::dec << " (kind " << posted.kind << ", record "
         << posted.record << ", value " << posted.value << ")";
}

class ReactionFixture : public ::testing::Test {
protected:
    ReactionFixture()
    {
        Database::registerDatabaseTypes(singletons.library());
        client.guiSignals = &guiSignals;
        client.guiPlayer = player.get();
        guiSignals.subscribe(player->messageQueue());
        client.proxies.net().setClient(&client);
        client.proxies.seaBattle().connect(&client);
        client.state.init(&client, nullptr);
    }
    ~ReactionFixture() override
    {
        client.state.observation().clear();
        loop.reset();
    }

    // The client takes its copy of the world.
    void start()
    {
        loop = std::make_unique<TestSupport::ActionLoopback>(*world);
        loop->serverContext().setRules(rules.get());
        loop->clientContext().setRules(rules.get());
        client.translation = &loop->clientTranslation();
        client.receiveQueue.setOwner(&client);
    }

    // The client's copy of a server record (none for none).
    template <class R>
    R* mine(const R* server) const
    {
        if (server == nullptr) {
            return nullptr;
        }
        return dynamic_cast<R*>(loop->clientTranslation().find(server->id()));
    }

    // The server applies the action (as it queues it, or at the next run).
    template <class A, class... Args>
    A* push(Args&&... args)
    {
        auto* action = new TestSupport::ServerDbUpdate<A>(std::forward<Args>(args)...);
        loop->push(action);
        return action;
    }
    // The server's action made by the caller.
    void pushMade(Shared::Sv2ClAction* action) { loop->push(action); }
    // The server's batch, read and executed by the client's receive queue.
    void run()
    {
        std::vector<std::uint8_t> stream;
        loop->sendQueue().flush(stream);
        TestSupport::ActionLoopback::dumpStream(stream);
        client.receiveQueue.deserialize(stream, loop->clientTranslation());
        client.receiveQueue.execute(loop->clientContext());
    }

    Client::Observation& observation() { return client.state.observation(); }
    void setLocalPlayer(const Database::Trader* server) { observation().setLocalPlayer(mine(server)); }
    void observeTown(const Database::Town* server)
    {
        observation().observeTown(mine(server));
        clearOutputs();
    }

    std::vector<Signal> takeSignals()
    {
        std::vector<Signal> signals;
        while (auto message = player->messageQueue().pop()) {
            const auto& signal = static_cast<const Client::GuiSignal&>(*message);
            signals.push_back({static_cast<std::uint32_t>(signal.signal()), signal.a(), signal.b(), signal.c()});
        }
        return signals;
    }
    // The signals of one id.
    std::vector<Signal> takeSignals(std::uint32_t id)
    {
        std::vector<Signal> matching;
        for (const Signal& signal : takeSignals()) {
            if (signal.id == id) {
                matching.push_back(signal);
            }
        }
        return matching;
    }
    std::vector<Posted> takeMessages()
    {
        std::vector<Posted> posted;
        while (auto message = client.queue->pop()) {
            Posted entry{message->id()};
            describe<Client::MessageConvoyUpdate, Client::MessageTrekTargetUpdate, Client::MessageStormUpdate,
                     Client::MessageFlotsamUpdate, Client::MessageBuildingUpdate, Client::MessageRoadSplineUpdate,
                     Client::MessageTownConvoyUpdate, Client::MessageTownUpdate, Client::MessageShipUpdate,
                     Client::MessageDecoObjectUpdate, Client::MessageTownSyncUpdate, Client::MessageTownBattleUpdate,
                     Client::MessageTownTrekUpdate, Client::MessageSeaBattleUpdate, Client::MessageTrekBattleUpdate>(
                *message, entry);
            posted.push_back(entry);
        }
        return posted;
    }
    // The convoy proxy joins the client (whose simulation holds the copy) and opens the fleet
    // list, which then keeps its rows
    // and the laid-up ships current; the outputs of the opening are taken.
    void openFleetList()
    {
        if (client.simulation.world() == nullptr) {
            client.simulation.setWorld(&loop->clientRootAs<Database::World>());
        }
        client.proxies.convoy().setClient(&client);
        client.proxies.convoy().showFleetList(true);
        clearOutputs();
    }
    // The network ids of the fleet list's rows and of its laid-up ships, in list order.
    std::vector<std::int32_t> fleetRowIds()
    {
        std::vector<std::int32_t> ids;
        for (const auto& row : client.proxies.convoy().fleetRows()) {
            ids.push_back(row.id);
        }
        return ids;
    }
    std::vector<std::int32_t> laidUpShipIds()
    {
        std::vector<std::int32_t> ids;
        for (const auto& ship : client.proxies.convoy().laidUpShips()) {
            ids.push_back(ship.row.id);
        }
        return ids;
    }
    void clearOutputs()
    {
        takeSignals();
        takeMessages();
        takeSounds();
        services.clear();
    }
    // The sounds started since the last call, as "<path> (x, y, z)" (a sound without a place at
    // the origin).
    std::vector<std::string> takeSounds()
    {
        std::vector<std::string> started;
        const std::vector<Playing> now = sound.playing();
        for (std::size_t i = m_soundsSeen; i < now.size(); ++i) {
            started.push_back(now[i].path + " (" + number(now[i].x) + ", " + number(now[i].y) + ", " +
                              number(now[i].z) + ")");
        }
        m_soundsSeen = now.size();
        return started;
    }
    static std::vector<std::string> namedSounds()
    {
        std::vector<std::string> paths;
        for (const auto& list : {std::vector<const char*>(std::begin(Client::SoundEventPaths::kBattle),
                                                          std::end(Client::SoundEventPaths::kBattle)),
                                 std::vector<const char*>(std::begin(Client::SoundEventPaths::kGui),
                                                          std::end(Client::SoundEventPaths::kGui))}) {
            paths.insert(paths.end(), list.begin(), list.end());
        }
        return paths;
    }

    // Both databases alike, the client's own counters of local convoys in port aside.
    ::testing::AssertionResult sameSaveForms()
    {
        std::map<Database::Town*, std::uint16_t> counters;
        for (const auto& town : loop->clientRootAs<Database::World>().towns()) {
            counters.emplace(town.get(), town->playerConvoys);
            town->playerConvoys = 0;
        }
        ::testing::AssertionResult same = loop->sameSaveForms();
        for (const auto& [town, counter] : counters) {
            town->playerConvoys = counter;
        }
        return same;
    }

    TestSupport::FreshSingletons singletons;
    TestSupport::ClientServices services;
    Core::RefPtr<NGFxGUI::CGFxPlayer> player = Core::makeRef<NGFxGUI::CGFxPlayer>();
    TestSupport::ReplacedInstance<NGFxGUI::CGFxPlayer> installed{player.get()};
    Client::GuiSignalDispatcher guiSignals;
    Core::RefPtr<Shared::DataMgr> rules = Core::makeRef<Shared::DataMgr>();
    ReactionClient client;
    // The sound is on, as after the client's start.
    ActiveSound sound{client.sound, client, namedSounds()};
    Database::WorldOwner world;
    std::unique_ptr<TestSupport::ActionLoopback> loop;

private:
    static std::string number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    std::size_t m_soundsSeen = 0;
    template <class... M>
    static void describe(const Core::Message& message, Posted& entry)
    {
        (void)(describeAs<M>(message, entry) || ...);
    }
    template <class M>
    static bool describeAs(const Core::Message& message, Posted& entry)
    {
        const auto* update = dynamic_cast<const M*>(&message);
        if (update == nullptr) {
            return false;
        }
        entry.kind = update->changeKind();
        entry.record = update->record() != nullptr ? update->record()->id() : 0;
        entry.value = update->value();
        return true;
    }
};

} // namespace ClientTest
