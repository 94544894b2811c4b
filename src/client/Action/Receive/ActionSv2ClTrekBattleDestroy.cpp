/*
 * Lets the shared action do its work first, then posts the land battle with code 1 if the action
 * holds one.
 */
#include "client/Action/Receive/ActionSv2ClTrekBattleDestroy.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Battles/TrekBattle.h"

namespace Client {

void ActionSv2ClTrekBattleDestroy::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekBattleDestroy::execute(context);
    if (trekBattle() != nullptr) {
        Reaction(client()).post<MessageTrekBattleUpdate>(1, trekBattle());
    }
}

} // namespace Client
