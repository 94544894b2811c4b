#pragma once
// A real server on a thread of its own named "server", as the game runs it: each pass reads the
// request streams that arrived (each naming its sender: the host's own client in slot 0, or a
// peer by its transport GUID), runs one frame whose clock owes exactly k step lengths, hands the
// reply list out by slot and passes the frame's action stream to a client double, which reads it
// into a world of its own as a joined client would.
//
//     TestSupport::ServerThreadHarness harness(rules);          // rules outlive the harness
//     harness.onServer([](Server::ServerData& server) { server.startNewGame({}); });
//     harness.runPasses(400);
//     EXPECT_NE(harness.clientWorld(), nullptr);
//
// Everything the server owns is touched on its thread only; the test thread waits on a
// condition for each job it hands over. The record classes must be registered with the type
// library before the client reads a whole world.
#include "core/RefPtr.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/SeaBattleShip.h"
#include "database/Battles/TownBattle.h"
#include "database/Events/Event.h"
#include "database/Events/EventHideoutRaid.h"
#include "database/Events/EventTownFire.h"
#include "database/Events/EventTownMenace.h"
#include "database/Events/EventTownStatus.h"
#include "database/Events/EventTownStoreKeeper.h"
#include "database/Events/EventWorldBunteKuh.h"
#include "database/Events/EventWorldEldermanEvent.h"
#include "database/Events/EventWorldImport.h"
#include "database/Events/EventWorldPirateClanRespawn.h"
#include "database/Events/EventWorldResearch.h"
#include "database/Events/EventWorldShipCreation.h"
#include "database/Events/EventWorldWeather.h"
#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/ShipYard.h"
#include "database/Fleet/Trek.h"
#include "database/SeaMap/Port.h"
#include "database/SeaMap/Storm.h"
#include "database/Teardown.h"
#include "database/TownMap/Building.h"
#include "database/Towns/MayorBalance.h"
#include "database/Towns/Sovereign.h"
#include "database/Towns/Town.h"
#include "database/Trade/AutoTradeLogic.h"
#include "database/Trade/LimitedContainer.h"
#include "database/Trade/TradeContainer.h"
#include "database/Traders/Office.h"
#include "database/Traders/OfficeBalance.h"
#include "database/Traders/PlayerData.h"
#include "database/World/World.h"
#include "database/World/WorldOwner.h"
#include "platform/os/Thread.h"
#include "server/Battles/SeaBattleRules.h"
#include "server/Engine/ServerData.h"
#include "server/Engine/SyncSet.h"
#include "server/Engine/SystemActions.h"
#include "server/Players/MessageActions.h"
#include "services/serialization/ObjectBytes.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/DbAction/ActionReader.h"
#include "shared/DbAction/Convoy/ConvoyChanges.h"
#include "shared/Map/SeaMap.h"
#include "shared/Map/SeaMapIndex.h"
#include "shared/Sync/RtEvent.h"
#include "shared/Sync/SyncAction.h"
#include "shared/Sync/SyncSections.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/BlankMaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace TestSupport {

// The navigation map and the name manager a harness's server and client double apply their rules
// with: the test's own, or blank ones (no sea drawn, no names counted) for what it names none of.
struct HarnessMaps {
    const Shared::NavMap* navMap = nullptr;
    const Shared::NameMgr* names = nullptr;
};

// A client that reads the server's streams: the shared actions applied to its copy of the world,
// the server's own actions noted.
class ClientDouble {
public:
    // The rule tables, which some shared actions read when they apply, are the server's; with them
    // a sea map over the tables, indexed over the client's world as the server's is over its own,
    // applies what the sea-map actions do and moves the client's copies a step with each step of
    // the server.
    explicit ClientDouble(const Shared::DataMgr* rules = nullptr, HarnessMaps maps = {});
    ~ClientDouble();
    ClientDouble(const ClientDouble&) = delete;
    ClientDouble& operator=(const ClientDouble&) = delete;

    // Reads and applies one stream of the server (an own side's stream: damage is fatal). The
    // change synchronisation applies while the stream is read, before any action of it executes,
    // as the game's client applies it. Each step of the server's clock moves the client's copies
    // on its sea map a step before the clock moves on, as the server moves them: the actions
    // around it then apply at the time they applied on the server, however many steps a pass runs.
    void read(std::span<const std::uint8_t> stream);

    // Every action read so far: its number and its fields in readable form (unless told to keep
    // none, for a long game that looks at none).
    struct ReadAction {
        std::uint8_t type;
        std::string fields;
    };
    const std::vector<ReadAction>& actionsRead() const { return m_read; }
    // The fields of the actions of the number read so far, in order.
    std::vector<std::string> fieldsOf(Shared::Sv2ClActionType type) const;

    Database::World* world() const { return m_world.get(); }
    const Shared::Translation& translation() const { return m_translation; }
    const Shared::SeaMap* seaMap() const { return m_seaMap.get(); }
    std::optional<bool> paused() const { return m_paused; }

private:
    friend class ServerThreadHarness;

    // The server's actions as the client reads and applies them.
    class Changes;
    class WholeWorld;
    class Paused;
    class Clock;
    template <class Read>
    class ReadAndApply;

    // The citizens and satisfaction of the towns named, by town index.
    void applyCitizens(const Server::ServerActionSyncWorldCitizen& action);
    // An office's worker maxima.
    void applyProduction(const Server::ServerActionSyncWorldProduction& action);

    BlankMaps m_blank;
    Shared::Translation m_translation;
    std::unique_ptr<Shared::SeaMap> m_seaMap;
    Shared::ActionContext m_context;
    ReceiveQueue<Shared::Sv2ClActionType> m_queue;
    Database::WorldOwner m_world;
    std::optional<bool> m_paused;
    std::vector<ReadAction> m_read;
    bool m_keepRead = true;
};

class ServerThreadHarness {
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::uint8_t kHostSlot = 0;
    static constexpr std::uint64_t kTicksPerSecond = 1000000;

    // The server is made, initialised, run and taken down on its own thread.
    explicit ServerThreadHarness(const Shared::DataMgr& rules, std::uint32_t stepsPerPass = 1, HarnessMaps maps = {});
    ~ServerThreadHarness();
    ServerThreadHarness(const ServerThreadHarness&) = delete;
    ServerThreadHarness& operator=(const ServerThreadHarness&) = delete;

    // Runs the function on the server thread and waits for it.
    void onServer(std::function<void(Server::ServerData&)> job);

    // A request stream of the host's own client, or of a peer; it is read in the next pass.
    void sendFromHost(Bytes stream);
    void sendFromPeer(std::uint64_t guid, Bytes stream);

    // Runs passes of the server thread and waits for them.
    void runPasses(int count);

    // At the end of the next pass, every record the server maps then goes into the sync set, and
    // the world parts: the pass sends whatever change bits they hold, observed or not, those of
    // the records it created too.
    void forceSyncAll();

    // What the server has pending is written and read; then the fields only the server keeps are
    // copied into the client's records, and both worlds must have the same save form and both
    // Translations the same ids.
    ::testing::AssertionResult compareWorlds();

    // What the passes wrote for every client, stream by stream (empty frames left out).
    std::vector<Bytes> streams() const;
    // The streams written since the last call, handed over and no longer kept: for a long game,
    // whose streams would otherwise pile up.
    std::vector<Bytes> takeStreams();
    // The client double keeps no record of the actions it reads from now on (server thread).
    void forgetClientActions();
    // What the reply list handed to each slot.
    std::map<std::uint8_t, std::vector<Bytes>> replies() const;
    std::vector<std::uint64_t> droppedPeers() const;
    // The client double, read on the server thread: look at it only between passes.
    const ClientDouble& client() const { return *m_client; }
    std::uint64_t ticks() const { return m_ticks; }

    static Shared::TimeInfo frameAt(std::uint64_t ticks);

private:
    static ::testing::AssertionResult compareWith(Server::ServerData& server, ClientDouble& client);

public:
    // The client's world and ids against the server's: the fields only the server keeps are
    // copied into the client's records first; then both worlds must have the same save form and
    // both Translations the same ids (a failure names the records whose own bodies differ). On the
    // server's thread, while the client's stands still.
    static ::testing::AssertionResult compareWorldWith(Server::ServerData& server, Database::World* clientWorld,
                                                       Shared::Translation& clientIds);

private:
    struct Incoming {
        std::uint8_t slot;
        std::optional<std::uint64_t> peer;
        Bytes stream;
    };
    using Job = std::function<void(ServerThreadHarness&)>;

    void post(Incoming incoming);
    void runJob(Job job);

    // The server thread: jobs in order until the harness goes.
    void serve(const Shared::DataMgr& rules, HarnessMaps maps);

    // One pass: the streams that arrived, one frame, the replies, the client.
    void pass();

    BlankMaps m_blank;
    const std::uint32_t m_stepsPerPass;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    std::uint64_t m_posted = 0;
    std::uint64_t m_finished = 0;
    bool m_stopping = false;
    std::deque<Incoming> m_incoming;
    std::vector<Bytes> m_streams;
    std::map<std::uint8_t, std::vector<Bytes>> m_replies;
    std::vector<std::uint64_t> m_dropped;
    Server::ServerData* m_server = nullptr; // the server thread's
    ClientDouble* m_client = nullptr;       // the server thread's
    std::uint64_t m_ticks = 0;              // the server thread's
    os::Thread m_thread;
};

} // namespace TestSupport
