/*
 * Runs the shared removal first and then, if the town is the current one, posts one message for
 * each building the action lists, passing over empty entries.
 */
#include "client/Action/Receive/ActionSv2ClBuildingRemove.h"

#include "client/Action/Receive/Reaction.h"
#include "database/TownMap/Building.h"

namespace Client {

namespace {

constexpr std::uint32_t kBuildingRemoved = 1;

} // namespace

void ActionSv2ClBuildingRemove::execute(Shared::ActionContext& context)
{
    Shared::DbActionBuildingRemove::execute(context);
    const Reaction reaction(client());
    if (!reaction.isCurrentTown(town())) {
        return;
    }
    for (const auto& building : buildings()) {
        if (building) {
            reaction.post<MessageBuildingUpdate>(kBuildingRemoved, building.get());
        }
    }
}

} // namespace Client
