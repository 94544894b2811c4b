// Server batches come from the host to a joined client. The client reads each one checked into
// its receive queue over a small world of its own (two towns, a player and a computer merchant,
// their convoys in port and at sea, an office) with a sea map: an unassigned number, a
// created id in use, a count beyond the bytes left, a reference of the wrong class or a batch cut
// inside an action refuses the batch whole (nothing queued, the Translation as it was); an
// accepted one is executed as the client's next update does, with the client's reactions: the
// client's player is the world's first trader, looking at the first town with his first convoy
// selected and his office shown. Nothing may end the process or leak.
#include "FuzzCheck.h"
#include "TypeSetup.h"

#include "client/Action/Receive/ReceiveActionQueue.h"
#include "client/ClientDataDouble.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/Messaging/MessageQueue.h"
#include "core/StringDatabase.h"
#include "database/Teardown.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Map/SeaMap.h"
#include "shared/Sync/Translation.h"
#include "support/BlankMaps.h"
#include "support/TestWorld.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

const Shared::DataMgr* g_rules = nullptr;


// A client with the parts the reactions reach.
class ReactingClient : public ClientTest::ClientDataDouble {
public:
    ReactingClient(Shared::Translation& ids, Database::World& world) : m_ids(ids)
    {
        state.init(this, nullptr);
        for (std::uint8_t slot = 0; slot < 2; ++slot) {
            proxies.net().onClientInfo(Shared::ClientInfo{}, slot, 2);
        }
        simulation.setWorld(&world);
        Client::Observation& seen = state.observation();
        Database::Trader* player = world.traders()[0].get();
        seen.setLocalPlayer(player);
        seen.setLocalPlayerSlot(0);
        seen.observeTown(world.towns()[0].get());
        seen.observeConvoy(player->convoys[0].get());
        // The office window opens over the town view, on the player's office in the observed town.
        state.pushState(Client::StateMgr::kTown);
        proxies.office().setClient(this);
        proxies.office().setOpen(true);
        fuzzCheck(proxies.office().isShownOffice(player->offices[0].get()));
    }
    ~ReactingClient() override
    {
        state.observation().clear();
        proxies.office().setClient(nullptr);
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The client's sounds are looked up by interned names, as in the game.
    Core::StringDatabase::replaceInstance(Core::makeRef<Core::StringDatabase>().get());
    Database::registerDatabaseTypes(installTypeLibrary());
    g_rules = new Shared::DataMgr(); // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const TestSupport::BlankMaps maps;
    Shared::SeaMap seaMap(*g_rules, maps.navMap.get());
    Database::WorldOwner world = TestSupport::TestWorld()
                                     .time(5000)
                                     .town({.market = true, .cell = Database::SeaMapCell{10, 10}})
                                     .town({.region = 1, .cell = Database::SeaMapCell{30, 12}})
                                     .trader({.home = 0, .player = true, .money = 1000})
                                     .trader({.kind = Database::Trader::kComputerMerchant, .home = 1, .money = 1000})
                                     .convoy({.owner = 0, .town = 0, .cargo = true, .ships = 2, .captain = true})
                                     .convoy({.owner = 1, .town = 1, .cargo = true, .ships = 1, .captain = true})
                                     .convoy({.owner = 0, .cell = {20, 11}, .ships = 1})
                                     .office(0, 0)
                                     .build();
    Shared::Translation ids;
    fuzzCheck(ids.registerWorld(world.get(), true) == Shared::Translation::AddResult::Ok);
    seaMap.attachWorld(world.get());
    const std::size_t mapped = ids.size();
    const std::uint32_t next = ids.nextId();

    ReactingClient client(ids, *world);
    Client::ReceiveActionQueue queue;
    queue.setOwner(&client);
    Shared::ActionContext context(&seaMap, &ids, g_rules);
    context.setNavMap(maps.navMap.get());
    context.setNames(maps.names.get());
    const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
    if (!result.ok()) {
        fuzzCheck(queue.empty());
        fuzzCheck(ids.size() == mapped && ids.nextId() == next);
    }
    queue.execute(context);
    fuzzCheck(queue.empty());

    // Records the batch created may hold each other in cycles: each is taken apart too.
    std::vector<Core::RefPtr<Database::Data>> created;
    ids.forEachRecord([&](std::uint32_t id, Database::Data& record) {
        if (id >= next) {
            created.emplace_back(&record);
        }
    });
    ids.clear();
    seaMap.attachWorld(nullptr);
    for (const auto& record : created) {
        Database::takeApart(record.get());
    }
    world.reset();
    return 0;
}
