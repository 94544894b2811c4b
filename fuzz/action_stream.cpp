// Action streams come from peers: the host's actions to a joined client. Reading one must never
// end the process or leak; a refused stream queues nothing and leaves the reader's Translation
// exactly as it was; a taken one executes.
#include "database/Teardown.h"
#include "shared/DbAction/Mission/DbActionMissionCreate.h"
#include "shared/DbAction/Mission/DbActionMissionDestroy.h"
#include "shared/DbAction/Mission/DbActionMissionDone.h"
#include "shared/DbAction/Net/DbActionNetChat.h"
#include "shared/DbAction/Net/DbActionNetClient.h"
#include "shared/DbAction/Net/DbActionNetKick.h"
#include "shared/DbAction/Net/DbActionNetServer.h"
#include "shared/DbAction/Net/DbActionNetServerInfo.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionSeaBattleDestroy.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleCreate.h"
#include "shared/DbAction/SeaBattle/DbActionTrekBattleDestroy.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleCreate.h"
#include "shared/DbAction/TownBattle/DbActionTownBattleRemove.h"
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
        // Battles (the sample world has no sea map).
        queue.add<Shared::DbActionSeaBattleCreate>();
        queue.add<Shared::DbActionSeaBattleDestroy>();
        queue.add<Shared::DbActionTrekBattleCreate>();
        queue.add<Shared::DbActionTrekBattleDestroy>();
        // Missions and town battles.
        queue.add<Shared::DbActionMissionCreate>();
        queue.add<Shared::DbActionMissionDestroy>();
        queue.add<Shared::DbActionMissionDone>();
        queue.add<Shared::DbActionTownBattleCreate>();
        queue.add<Shared::DbActionTownBattleRemove>();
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
