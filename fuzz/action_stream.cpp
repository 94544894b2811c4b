// Action streams come from peers: the host's actions to a joined client. Reading one must never
// end the process or leak; a refused stream queues nothing and leaves the reader's Translation
// exactly as it was; a taken one executes.
#include "database/DatabaseTypes.h"
#include "database/Teardown.h"
#include "services/serialization/TypeLibrary.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventCreate.h"
#include "shared/DbAction/Event/DbActionEventEldermanEventUpdate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionCreate.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDestroy.h"
#include "shared/DbAction/Event/DbActionEventExpeditionDiscover.h"
#include "shared/DbAction/Event/DbActionEventExpeditionInfo.h"
#include "shared/DbAction/Event/DbActionEventExpeditionPosition.h"
#include "shared/DbAction/Event/DbActionEventExpeditionReturn.h"
#include "shared/DbAction/Event/DbActionEventExpeditionTrade.h"
#include "shared/DbAction/Event/DbActionEventTownCreate.h"
#include "shared/DbAction/Event/DbActionEventTownDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldCreate.h"
#include "shared/DbAction/Event/DbActionEventWorldDestroy.h"
#include "shared/DbAction/Event/DbActionEventWorldTrekAttackCreate.h"
#include "shared/DbAction/Hideout/DbActionClanToHistory.h"
#include "shared/DbAction/Hideout/DbActionHideoutBlockade.h"
#include "shared/DbAction/Hideout/DbActionHideoutCreate.h"
#include "shared/DbAction/Hideout/DbActionHideoutDestroy.h"
#include "shared/DbAction/Hideout/DbActionHideoutTransfer.h"
#include "shared/DbAction/Hideout/DbActionPirateClanRespawn.h"
#include "shared/DbAction/Hideout/DbActionPirateCreate.h"
#include "shared/DbAction/Hideout/DbActionPirateDestroy.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/Player/DbActionPlayerConvoyToSlot.h"
#include "shared/DbAction/Player/DbActionPlayerCreate.h"
#include "shared/DbAction/Player/DbActionPlayerFamilyDeath.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookAdd.h"
#include "shared/DbAction/Player/DbActionPlayerLogbookRemove.h"
#include "shared/DbAction/Player/DbActionPlayerNewChild.h"
#include "shared/DbAction/Player/DbActionPlayerRelocation.h"
#include "shared/DbAction/Player/DbActionPlayerStatistics.h"
#include "shared/DbAction/Player/DbActionPlayerTradeBuilding.h"
#include "shared/DbAction/Player/DbActionPlayerWedding.h"
#include "shared/DbAction/World/DbActionWorldChronicle.h"
#include "shared/DbAction/World/DbActionWorldChronicleCheck.h"
#include "shared/DbAction/World/DbActionWorldChroniclePlayer.h"
#include "shared/DbAction/World/DbActionWorldStatistics.h"
#include "shared/DbAction/World/DbActionWorldUpdateUniversities.h"
#include "shared/Sync/Translation.h"
#include "support/ActionQueueDoubles.h"
#include "support/SampleActions.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace {

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

// Actions that read structures through the binary archives need the type library, as in the game.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto* library = new Serialization::TypeLibrary();
    Serialization::TypeLibrary::replaceInstance(library);
    library->removeReference(); // the singleton's reference keeps it
    Database::registerDatabaseTypes(*library);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        // A client's copy of a world of two towns, mapped as 1, 2 and 3.
        auto world = Core::makeRef<Samples::World>();
        std::array<Core::RefPtr<Samples::Town>, 2> towns = {Core::makeRef<Samples::Town>(), Core::makeRef<Samples::Town>()};
        Shared::Translation ids;
        ids.add(1, *world);
        for (std::size_t i = 0; i < towns.size(); ++i) {
            towns[i]->world = world;
            world->towns.push_back(towns[i]);
            ids.add(static_cast<std::uint32_t>(i + 2), *towns[i]);
        }

        TestSupport::ReceiveQueue<Shared::Sv2ClActionType> queue;
        queue.add<Shared::DbActionNetClient>();
        queue.add<Shared::DbActionNetChat>();
        queue.add<Shared::DbActionNetKick>();
        queue.add<Shared::DbActionNetServer>();
        queue.add<Shared::DbActionNetServerInfo>();
        // Events, hideouts and pirates, players, the world.
        queue.add<Shared::DbActionEventTownCreate>();
        queue.add<Shared::DbActionEventTownDestroy>();
        queue.add<Shared::DbActionEventExpeditionTrade>();
        queue.add<Shared::DbActionEventExpeditionReturn>();
        queue.add<Shared::DbActionEventExpeditionInfo>();
        queue.add<Shared::DbActionEventExpeditionDiscover>();
        queue.add<Shared::DbActionEventEldermanEventUpdate>();
        queue.add<Shared::DbActionHideoutBlockade>();
        queue.add<Shared::DbActionHideoutTransfer>();
        queue.add<Shared::DbActionPirateClanRespawn>();
        queue.add<Shared::DbActionPlayerTradeBuilding>();
        queue.add<Shared::DbActionPlayerRelocation>();
        queue.add<Shared::DbActionPlayerStatistics>();
        queue.add<Shared::DbActionPlayerLogbookAdd>();
        queue.add<Shared::DbActionPlayerLogbookRemove>();
        queue.add<Shared::DbActionPlayerWedding>();
        queue.add<Shared::DbActionPlayerNewChild>();
        queue.add<Shared::DbActionPlayerFamilyDeath>();
        queue.add<Shared::DbActionPlayerConvoyToSlot>();
        queue.add<Shared::DbActionWorldChronicle>();
        queue.add<Shared::DbActionWorldChroniclePlayer>();
        queue.add<Shared::DbActionWorldChronicleCheck>();
        queue.add<Shared::DbActionWorldUpdateUniversities>();
        queue.add<Shared::DbActionEventWorldCreate>();
        queue.add<Shared::DbActionEventWorldDestroy>();
        queue.add<Shared::DbActionEventExpeditionCreate>();
        queue.add<Shared::DbActionEventExpeditionDestroy>();
        queue.add<Shared::DbActionEventExpeditionPosition>();
        queue.add<Shared::DbActionEventEldermanEventCreate>();
        queue.add<Shared::DbActionEventWorldTrekAttackCreate>();
        queue.add<Shared::DbActionHideoutCreate>();
        queue.add<Shared::DbActionHideoutDestroy>();
        queue.add<Shared::DbActionPirateCreate>();
        queue.add<Shared::DbActionPirateDestroy>();
        queue.add<Shared::DbActionClanToHistory>();
        queue.add<Shared::DbActionPlayerCreate>();
        queue.add<Shared::DbActionWorldStatistics>();
        Samples::addSampleCreators(queue);

        const int live = Samples::g_live;
        const Shared::ActionStreamResult result = queue.deserializePeer(std::span(data, size), ids);
        if (!result.ok()) {
            check(queue.empty());
            check(Samples::g_live == live);
            check(ids.size() == 3 && ids.nextId() == 4);
            check(ids.find(1) == world.get() && world->id() == 1);
            for (std::size_t i = 0; i < towns.size(); ++i) {
                check(ids.find(static_cast<std::uint32_t>(i + 2)) == towns[i].get());
                check(towns[i]->id() == i + 2);
                check(towns[i]->referenceCount() == 3); // the world's, the Translation's, ours
            }
        }
        queue.executeAll();
        ids.clear();
        Database::takeApart(world.get());
        for (auto& town : towns) {
            Database::takeApart(town.get());
        }
    }
    check(Samples::g_live == 0);
    return 0;
}
