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
#include "client/Action/Send/ActionPlayer.h"
#include "client/Action/Send/ActionTown.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientConfig.h"
#include "client/UserOptions.h"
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
#include "core/StringDatabase.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/Battles/TrekBattle.h"
#include "database/DatabaseTypes.h"
#include "database/Traders/PlayerData.h"
#include "database/Towns/Town.h"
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

#include <algorithm>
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
    Client::SendActionQueue* getSendQueue() override { return &requests; }

    Client::StateMgr state;
    Client::UiProxySet proxies;
    Client::Sound sound;
    Core::RefPtr<Core::MessageQueue> queue = Core::makeRef<Core::MessageQueue>();
    Client::Simulation simulation;
    Shared::Translation* translation = nullptr;
    Client::ReceiveActionQueue receiveQueue;
    Client::ViewMgr* views = nullptr;
    Client::ServerAccess* serverAccess = nullptr;
    Client::SendActionQueue requests;
    Client::ClientConfig config;
    Client::UserOptions options;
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
        nameVideos();
    }
    ~ReactionFixture() override
    {
        // As the client's shutdown: the video queue lets its speech events go before the sound.
        client.proxies.video().reset();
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
        // Tips come ten days apart at least: both worlds are older than that, and the simulation
        // holds the copy (unless the test keeps the world as it is).
        if (videoWorld) {
            auto& copy = loop->clientRootAs<Database::World>();
            for (Database::World* each : {&copy, dynamic_cast<Database::World*>(&loop->serverRoot())}) {
                if (each != nullptr) {
                    each->setWorldTime(std::max<std::uint32_t>(each->worldTime(), kOldWorld));
                }
            }
            if (client.simulation.world() == nullptr) {
                client.simulation.setWorld(&copy);
            }
        }
        connectVideos();
    }
    // The video queue takes the town count of the simulation's rules, when it has them.
    void connectVideos() { client.proxies.video().connect(&client); }
    // The cart-train list connected and its rows built, as the open fleet list has them.
    void openTrekList()
    {
        client.proxies.trekList().connect(&client);
        client.proxies.trekList().rebuild();
    }

    // The stand-ins' calls into the UI proxies, then the videos queued.
    std::vector<std::string> takeProxyCalls()
    {
        std::vector<std::string> calls = services.matching("UiProxy");
        const std::vector<std::string> videos = takeVideoRequests();
        calls.insert(calls.end(), videos.begin(), videos.end());
        return calls;
    }

    // The server carries out the tip and town-flag requests the videos sent, as its handlers
    // would: the tip's bit and the town's bits join its player data too.
    void serverTakesVideoRequests()
    {
        const auto serverData = [this](const Database::Trader* trader) -> Database::PlayerData* {
            auto* server = trader != nullptr ? dynamic_cast<Database::Trader*>(loop->serverTranslation().find(trader->id()))
                                             : nullptr;
            return server != nullptr ? server->playerData.get() : nullptr;
        };
        for (auto* request = client.requests.head(); request != nullptr; request = request->next()) {
            if (const auto* tip = dynamic_cast<const Client::ActionPlayerTip*>(request)) {
                if (Database::PlayerData* data = serverData(tip->payload().trader.get())) {
                    data->setValueC(data->valueC() | (1u << tip->payload().hint));
                }
            } else if (const auto* flags = dynamic_cast<const Client::ActionPlayerTownFlags*>(request)) {
                Database::PlayerData* data = serverData(flags->payload().trader.get());
                if (data != nullptr && flags->payload().town) {
                    const std::uint32_t town = flags->payload().town->index;
                    data->setTownFlags(town, data->townFlags(town) | flags->payload().bits);
                }
            }
        }
    }

    // Each queued video as the request that made it, tips and event videos with the values they
    // sent to the server; the queue and the requests are emptied.
    std::vector<std::string> takeVideoRequests()
    {
        std::vector<const Client::ActionPlayerTip*> tips;
        std::vector<const Client::ActionPlayerMenace*> menaces;
        for (auto* request = client.requests.head(); request != nullptr; request = request->next()) {
            if (const auto* tip = dynamic_cast<const Client::ActionPlayerTip*>(request)) {
                tips.push_back(tip);
            } else if (const auto* menace = dynamic_cast<const Client::ActionPlayerMenace*>(request)) {
                menaces.push_back(menace);
            }
        }
        std::vector<std::string> lines;
        std::size_t tip = 0;
        std::size_t menace = 0;
        const auto text = [](auto value) { return std::to_string(value); };
        for (const Client::UiVideoEntry& entry : client.proxies.video().entries()) {
            switch (entry.kind) {
            case Client::UiProxyVideo::kEvent:
            case Client::UiProxyVideo::kSpecialEvent:
                lines.push_back("UiProxyVideo::playEventSpeech(" + text(entry.a) + ", " + text(entry.b) + ")");
                break;
            case Client::UiProxyVideo::kAdvisorTip:
                lines.push_back("UiProxyVideo::playAdvisorHint(" + text(entry.a) + ", " +
                                (tip < tips.size() ? text(tips[tip++]->payload().parameter) : "?") + ")");
                break;
            case Client::UiProxyVideo::kRivalMessage: {
                const Database::Town* town = menace < menaces.size() ? menaces[menace++]->payload().town.get() : nullptr;
                lines.push_back("UiProxyVideo::playEventVideo(" + (town != nullptr ? text(town->id()) : "none") +
                                ", " + text(entry.b) + ")");
                break;
            }
            case Client::UiProxyVideo::kRivalWarning:
                lines.push_back("UiProxyVideo::playRivalWarning(" + text(entry.b & 0xFF) + ", " + text(entry.b >> 8) +
                                ", " + text(entry.a % 8) + ")");
                break;
            default:
                lines.push_back("UiProxyVideo::queueVideo(" + text(entry.kind) + ", " + text(entry.a) + ", " +
                                text(entry.b) + ")");
                break;
            }
        }
        serverTakesVideoRequests();
        client.proxies.video().clearAll();
        client.requests.clear();
        return lines;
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
        takeVideoRequests();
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
        for (std::size_t tip = 0; tip < kTips; ++tip) {
            paths.push_back(tipSpeech(tip));
        }
        for (std::size_t rival = 0; rival < Client::SoundDataMgr::kRivalCount * Client::SoundDataMgr::kRivalKeyCount;
             ++rival) {
            paths.push_back(rivalSpeech(rival));
        }
        return paths;
    }
    static std::string tipSpeech(std::size_t tip) { return "vl/speech/advisor/tip" + std::to_string(tip); }
    static std::string rivalSpeech(std::size_t place) { return "vl/speech/rival/line" + std::to_string(place); }
    // Every video named, every tip and rival spoken.
    void nameVideos()
    {
        client.clientConfig = &client.config;
        client.userOptions = &client.options;
        Client::ClientConfigData& data = client.config.data;
        data.advisorVideo = "Advisor";
        for (std::size_t event = 0; event < kEvents; ++event) {
            data.eventVideos.push_back("Event" + std::to_string(event));
            data.specialEventVideos.push_back("SpecialEvent" + std::to_string(event));
        }
        for (auto& rival : data.rivalVideos) {
            rival = {"RivalA", "RivalB"};
        }
        Client::SoundDataMgr* sounds = client.sound.soundData();
        if (sounds == nullptr) {
            return;
        }
        Core::StringDatabase* strings = Core::StringDatabase::instance();
        const auto interned = [strings](const std::string& path) {
            return strings != nullptr ? strings->intern(path.c_str()) : nullptr;
        };
        sounds->tipSpeech.clear();
        for (std::size_t tip = 0; tip < kTips; ++tip) {
            sounds->tipSpeech.push_back(interned(tipSpeech(tip)));
        }
        sounds->rivalSpeech.clear();
        for (std::size_t place = 0; place < Client::SoundDataMgr::kRivalCount * Client::SoundDataMgr::kRivalKeyCount;
             ++place) {
            sounds->rivalSpeech.push_back(interned(rivalSpeech(place)));
        }
    }
    static constexpr std::size_t kTips = 32;
    static constexpr std::size_t kEvents = 55;
    static constexpr std::uint32_t kOldWorld = 100000;
    bool videoWorld = true;

    // Both databases alike, the client's own counters of local convoys in port aside.
    ::testing::AssertionResult sameSaveForms()
    {
        serverTakesVideoRequests();
        client.requests.clear();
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
