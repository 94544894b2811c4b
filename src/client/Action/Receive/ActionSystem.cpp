/*
 * Carries out the server's system actions on the client: pause, speed, the link of a trader to a
 * slot, the world step, a saved game and a failure. The methods reach their partners through the
 * owning ClientData and skip the work whose partner is null. Pause, speed and time act on the
 * simulation, while link and failure act on the state manager and the proxies. Saving takes the
 * longest path: it decides whether the received bytes may be written, chooses the names and hands
 * both to the save service.
 */
#include "client/Action/Receive/ActionSystem.h"

#include "client/Action/Receive/Reaction.h"
#include "client/ClientData.h"
#include "client/Ui/UiProxySet.h"
#include "client/SaveDescription.h"
#include "client/Simulation/MessageSimuPause.h"
#include "client/ServerAccess.h"
#include "client/Simulation/Simulation.h"
#include "client/State/StateMgr.h"
#include "core/Messaging/MessageQueue.h"
#include "core/Report.h"
#include "core/Vfs/ArrayBuffer.h"
#include "database/Traders/PlayerData.h"
#include "database/World/World.h"
#include "l10n/L10n.h"
#include "services/integration/Platform_Win32.h"
#include "services/integration/Saves/SaveGameRequest_Win32.h"
#include "services/integration/Saves/Saves.h"
#include "services/integration/User.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/DbAction/ActionContext.h"
#include "shared/Sync/StepTimer.h"

#include <string>

namespace Client {

namespace {

// The client joined another's game: the server that sends it actions is the host's.
bool inJoinedGame(ClientData& client)
{
    ServerAccess* game = client.getServerAccess();
    // Without server access the game counts as not joined, so a save that arrives needs no
    // matching request.
    if (game == nullptr) {
        return false;
    }
    const std::int32_t state = game->getState();
    return state == ServerAccess::kStateJoined || state == ServerAccess::kStateStopJoined;
}

} // namespace

void ActionSystemPause::execute(Shared::ActionContext&)
{
    // Reported before the client is checked, so the report appears even without one. The two
    // escapes are the UTF-8 bytes of an a-umlaut; the letter u behind them is no hex digit and so
    // ends the escape.
    Core::raiseReport(Simulation::kReportChannel, kSourceFile, kSourceLine, "Client::ActionSystemPause::execute", "%s",
                      m_paused ? "Client pausiert (Action)" : "Client l\xC3\xA4uft (Action)");
    ClientData* owner = client();
    if (owner == nullptr) {
        return;
    }
    if (Simulation* simulation = owner->getSimulation()) {
        simulation->paused(m_paused);
    }
    // Posted even when there is no simulation to pause.
    Reaction(owner).postMade<MessageSimuPause>(m_paused);
}

// Starts from the running timer's speed index; without a client, simulation or timer it stays at
// kSpeedUnset.
ActionSystemSpeed::ActionSystemSpeed(ClientData* client) : SystemAction(client), m_speed(Shared::StepTimer::kSpeedUnset)
{
    Simulation* simulation = client != nullptr ? client->getSimulation() : nullptr;
    if (const Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr) {
        m_speed = timer->speedIndex();
    }
}

void ActionSystemSpeed::execute(Shared::ActionContext&)
{
    Simulation* simulation = client() != nullptr ? client()->getSimulation() : nullptr;
    Shared::StepTimer* timer = simulation != nullptr ? simulation->timer() : nullptr;
    // An index above kHighestSpeed is ignored, and the timer is left alone when it already runs at
    // this speed.
    if (timer != nullptr && m_speed <= kHighestSpeed && m_speed != timer->speedIndex()) {
        timer->setSpeed(m_speed);
    }
    // Sent in every case, also when the speed stayed as it was.
    Reaction(client()).signal(GuiSignalId::GameSpeed, 0, -1, 0);
}

void ActionSystemLink::execute(Shared::ActionContext&)
{
    ClientData* owner = client();
    if (owner == nullptr) {
        return;
    }
    UiProxySet* proxies = owner->getUiProxies();
    StateMgr* states = owner->getStateMgr();
    // Only a link for this client's own slot changes the local player; the net proxy at the end
    // hears of every slot. The local player is set before the convoys are recounted and the home
    // town is entered, so both run with the new trader in place.
    if (states != nullptr && m_slot == states->observation().localPlayerSlot()) {
        states->observation().setLocalPlayer(m_trader.get());
        if (proxies != nullptr) {
            Simulation* simulation = owner->getSimulation();
            if (Database::World* world = simulation != nullptr ? simulation->world() : nullptr) {
                for (const auto& town : world->towns()) {
                    proxies->convoy().recountTownConvoys(town.get());
                }
            }
            proxies->game().enterHomeTown();
        }
    }
    if (proxies != nullptr) {
        proxies->net().onTraderLinked(m_trader.get(), m_slot);
    }
}

void ActionSystemTime::execute(Shared::ActionContext&)
{
    if (Simulation* simulation = client() != nullptr ? client()->getSimulation() : nullptr) {
        simulation->worldStep(m_step);
    }
}

// Writes a received game in three stages: it gathers the partners and gives up if one is missing,
// settles whether this client may write the game, then picks the names and starts the save.
void ActionSystemSaved::execute(Shared::ActionContext& context)
{
    ClientData* owner = client();
    if (owner == nullptr) {
        return;
    }
    const Reaction reaction(owner);
    const Database::Trader* player = reaction.localPlayer();
    Simulation* simulation = owner->getSimulation();
    const Database::World* world = simulation != nullptr ? simulation->world() : nullptr;
    Integration::Platform_Win32* platform = owner->getPlatform();
    // The game proxy names the file: without it there is nothing to write under.
    UiProxySet* proxies = owner->getUiProxies();
    if (player == nullptr || world == nullptr || platform == nullptr || proxies == nullptr) {
        return;
    }
    UiProxyGame& proxy = proxies->game();
    // A save this client asked for is written under the names it was asked with. In a joined
    // game the host decides what arrives: a saved game is written only as the answer to such a
    // request, and never as an autosave, which would replace the player's own autosave file.
    UiProxyGame::PlayerSave named;
    // The autosave test comes first, so an autosave that arrives while a request is pending does
    // not touch that request.
    const bool requested = !m_autosave && proxy.takeSaveRequest(named);
    if (inJoinedGame(*owner) && !requested) {
        return;
    }
    const Core::RefPtr<Integration::User> user(platform->getUser());
    if (!user) {
        return;
    }
    const Core::RefPtr<Integration::Saves> saves(user->getSaves());
    if (!saves) {
        return;
    }
    // The save service keeps its own copy; the action keeps the received bytes.
    auto game = Core::RefPtr<Core::Buffer>::adopt(new Core::ArrayBuffer<std::uint8_t>(std::vector<std::uint8_t>(m_bytes)));
    // A player without player data is described with 0 in place of the byte.
    const Database::PlayerData* data = player->playerData.get();
    const Core::WideString description =
        SaveDescription::of(*world, m_playTime, data != nullptr ? data->byteA() : 0,
                            [&context](std::uint8_t mode) {
                                return UiProxyGame::indexInStartTable(context.rules(), mode);
                            });

    UiProxyGame::PlayerSave written;
    // The autosave flag is tested first, then a request of this client, and only then the network
    // name. An autosave takes its file name from the rules, or kDefaultAutosaveName when they give
    // none.
    if (m_autosave) {
        const char* autosaveName = context.rules().gameRules.autosaveName;
        written.fileName = autosaveName != nullptr ? autosaveName : kDefaultAutosaveName;
        written.displayName = Core::fromTextId("ID_GAME_AUTOSAVE_NAME");
    } else if (requested) {
        written = std::move(named);
    } else {
        // A save the server made on its own (a network game's): the game's network name.
        written.fileName = proxy.netSaveFileName();
        proxy.networkGameTitle(written.displayName);
    }
    // An empty file name from any of the three branches means that nothing is written.
    if (written.fileName.empty()) {
        return;
    }

    Core::RefPtr<Integration::SaveGameRequest_Win32> request =
        saves->saveGame(written.fileName, written.displayName, description, std::move(game));
    // The proxy takes over the request, together with the names the game was written under.
    proxy.onSaveWritten(std::move(request), m_autosave, written);
}

// Leads the client back to the main menu by a route that depends on its current state, then takes
// the loading screen down.
void ActionSystemFailure::execute(Shared::ActionContext&)
{
    ClientData* owner = client();
    if (owner == nullptr) {
        return;
    }
    if (StateMgr* states = owner->getStateMgr()) {
        // During a transition the states still queued are dropped first, so that nothing waits
        // ahead of the way out, and the change is forced.
        if ((states->currentState() & StateMgr::kTransitionMask) != 0) {
            states->clearStateQueue();
            states->setForced(true);
            states->pushState(StateMgr::kLeaveGame);
            states->pushState(StateMgr::kMainMenu);
        } else if (const std::uint32_t last = states->effectiveState(); last != StateMgr::kMainMenu) {
            // A state in a game passes through kLeaveGame before the menu, a front-end state goes
            // there directly, and a client whose effective state is already the main menu gets
            // nothing pushed.
            if ((last & StateMgr::kInGameMask) != 0) {
                states->pushState(StateMgr::kLeaveGame);
                states->pushState(StateMgr::kMainMenu);
            } else if ((last & StateMgr::kFrontEndMask) != 0) {
                states->pushState(StateMgr::kMainMenu);
            }
        }
    }
    // Done on every route, even without a state manager.
    if (UiProxySet* proxies = owner->getUiProxies()) {
        proxies->game().showLoadingScreen(false, false, false, false);
    }
}

} // namespace Client
