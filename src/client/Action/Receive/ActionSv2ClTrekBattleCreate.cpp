/*
 * Creates the battle through the shared step and only then posts it, so the message carries the
 * finished battle. The message goes out for any train, the sound only for a local one and while
 * sound is available.
 */
#include "client/Action/Receive/ActionSv2ClTrekBattleCreate.h"

#include "client/Action/Receive/Reaction.h"
#include "database/Battles/TrekBattle.h"
#include "database/Fleet/Trek.h"

namespace Client {

namespace {

constexpr const char* kAttackedSound = "vl/gui/signal/autoconvoyattacked";

} // namespace

void ActionSv2ClTrekBattleCreate::execute(Shared::ActionContext& context)
{
    Shared::DbActionTrekBattleCreate::execute(context);
    const Reaction reaction(client());
    if (trekBattle() != nullptr) {
        reaction.post<MessageTrekBattleUpdate>(0, trekBattle());
    }
    Sound* sound = reaction.soundOn();
    if (sound != nullptr && reaction.isLocal(trek())) {
        sound->playEvent(kAttackedSound);
    }
}

} // namespace Client
