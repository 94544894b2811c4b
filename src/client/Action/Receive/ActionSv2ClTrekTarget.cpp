/*
 * Runs the shared action, then tells one view at most: the map while the sea map is the current
 * state, otherwise the town view if the train stands in the observed town.
 */
#include "client/Action/Receive/ActionSv2ClTrekTarget.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/State/StateMgr.h"
#include "database/Fleet/Trek.h"

namespace Client {

namespace {

constexpr std::uint32_t kTargetChanged = 2;

} // namespace

void ActionSv2ClTrekTarget::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekTarget::execute(context);
    Database::Trek* trek = this->trek();
    if (trek == nullptr) {
        return;
    }
    const Reaction reaction(client());
    // Without a client or state manager the sea map counts as not shown, and the town test
    // decides.
    const StateMgr* states = client() != nullptr ? client()->getStateMgr() : nullptr;
    if (states != nullptr && states->currentState() == StateMgr::kSeaMap) {
        reaction.post<MessageTrekTargetUpdate>(kTargetChanged, trek);
    } else if (reaction.isCurrentTown(trek->location())) {
        reaction.post<MessageTownTrekUpdate>(kTargetChanged, trek);
    }
}

} // namespace Client
