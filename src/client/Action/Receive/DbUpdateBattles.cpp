// The sea-battle and town-battle numbers of the client's database-update wrapper.
#include "client/Action/Receive/ActionDbUpdate.h"

#include "client/ClientData.h"
#include "client/Simulation/Simulation.h"
#include "database/Battles/SeaBattle.h"
#include "database/Battles/TownBattle.h"
#include "database/Fleet/Convoy.h"
#include "database/Towns/Town.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

#include <vector>

namespace Client {

namespace {

constexpr const char* kAttackedSound = "vl/gui/signal/autoconvoyattacked";
constexpr std::uint32_t kSpeechTownAttacked = 36;

// The pirates of kinds 2 and 4 (not 3) whose attacks on the player are announced.
bool isAnnouncedRaider(const Database::Trader* trader)
{
    return trader != nullptr &&
           (trader->kind == Database::Trader::kFirstPirateKind || trader->kind == Database::Trader::kLastPirateKind);
}

// The local player fights in it.
bool fightsIn(const Reaction& reaction, const Database::SeaBattle& battle)
{
    return reaction.isLocal(battle.firstParty()) || reaction.isLocal(battle.secondParty());
}

} // namespace

// The battle's creation value 0 leaves it to be fought in real time; any other resolves it by
// the rules (automatic). The receive queue hands both sea-battle numbers the client's sea map.
template <>
void ActionDbUpdate<Shared::DbActionSeaBattleCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::SeaBattle* battle = this->battle();
    const Database::Convoy* attacker = partyA();
    const Database::Convoy* defender = partyB();
    if (value() != 0) {
        if (reaction.isLocal(defender) && attacker != nullptr && isAnnouncedRaider(attacker->owner())) {
            if (Sound* sound = reaction.soundOn()) {
                sound->playEvent(kAttackedSound);
            }
        }
    } else if (battle != nullptr && (reaction.isLocal(defender) || reaction.isLocal(attacker)) &&
               reaction.observedBattle() == nullptr) {
        if (UiProxySet* proxies = reaction.proxies()) {
            proxies->seaBattle().startBattle(battle);
        }
    }
    if (battle != nullptr) {
        reaction.post<MessageSeaBattleUpdate>(0, battle);
    }
}

// When the player watched a battle, its screens close and the next battle of his that waits for
// his decision is offered.
template <>
void ActionDbUpdate<Shared::DbActionSeaBattleDestroy>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    UiProxySet* proxies = reaction.proxies();
    if (reaction.observedBattle() != nullptr && proxies != nullptr) {
        proxies->seaBattle().leaveBattle();
        Simulation* simulation = client() != nullptr ? client()->getSimulation() : nullptr;
        if (const Database::World* world = simulation != nullptr ? simulation->world() : nullptr) {
            const std::vector<Core::RefPtr<Database::SeaBattle>> battles(world->seaBattles().begin(),
                                                                         world->seaBattles().end());
            for (const auto& waiting : battles) {
                if (waiting && waiting->realTime() && fightsIn(reaction, *waiting)) {
                    proxies->seaBattle().startBattle(waiting.get());
                    break;
                }
            }
        }
    }
    if (battle() != nullptr) {
        reaction.post<MessageSeaBattleUpdate>(1, battle());
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownBattleCreate>::execute(Shared::ActionContext& context)
{
    apply(context);
    const Reaction reaction(client());
    Database::TownBattle* battle = this->battle();
    if (battle == nullptr) {
        return;
    }
    Database::Town* town = battle->town();
    if (reaction.isCurrentTown(town)) {
        reaction.post<MessageTownBattleUpdate>(0, battle);
        reaction.post<MessageTownSyncUpdate>(0, town);
    }
    UiProxyVideo* video = reaction.video();
    if (town != nullptr && video != nullptr) {
        video->playEventSpeech(kSpeechTownAttacked, town->index);
    }
}

template <>
void ActionDbUpdate<Shared::DbActionTownBattleRemove>::execute(Shared::ActionContext& context)
{
    const Reaction reaction(client());
    Database::Town* town = this->town();
    if (town != nullptr && town->townBattle && reaction.isCurrentTown(town)) {
        reaction.post<MessageTownBattleUpdate>(1, town->townBattle.get());
        reaction.post<MessageTownSyncUpdate>(0, town);
    }
    apply(context);
}

} // namespace Client
