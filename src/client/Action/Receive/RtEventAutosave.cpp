#include "client/Action/Receive/RtEventAutosave.h"

#include "client/Action/Send/ActionGame.h"
#include "client/Action/Send/SendActionQueue.h"
#include "client/Ui/Observation.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "client/UserOptions.h"
#include "database/Battles/SeaBattle.h"
#include "database/World/World.h"

#include <algorithm>
#include <cstdint>

namespace Client {

namespace {

bool realTimeBattleRuns(const Database::World& world)
{
    const auto& battles = world.seaBattles();
    return std::any_of(battles.begin(), battles.end(), [](const auto& battle) { return battle && battle->realTime(); });
}

} // namespace

float RtEventAutosave::run(ClientData& client, float now)
{
    Simulation* simulation = client.getSimulation();
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    const UserOptions* options = client.getUserOptions();
    // Seconds, read unsigned.
    const auto interval =
        options != nullptr ? static_cast<std::uint32_t>(options->current.values.game.autosaveTimer) : 0u;
    // Autosaving switched off while the timer ran ends it as leaving the game does: due again at
    // once, it would run every frame.
    if (world == nullptr || interval == 0) {
        return 0.0f;
    }
    StateMgr* states = client.getStateMgr();
    SendActionQueue* requests = client.getSendQueue();
    // Only the host's own client asks, and not while a battle is fought in real time.
    if (states != nullptr && requests != nullptr && states->observation().localPlayerSlot() == kHostSlot &&
        !realTimeBattleRuns(*world)) {
        requests->push(new ActionGameSave(kSaveSlot, true));
    }
    return now + static_cast<float>(interval);
}

} // namespace Client
