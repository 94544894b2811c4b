/*
 * Gives the building proxies null-checked access to the client's game state and runs the sound of
 * a building's window. The accessors ask the client anew at each call and cache nothing, so their
 * answers follow the current town, player and world. Opening asks the state manager for the window
 * first and touches the sound only when it is granted; closing keeps the same order. The loop
 * event is held from opening to closing, because leaving needs it to stop the loop.
 */
#include "client/Ui/UiBuildingInterior.h"

#include "client/Action/Send/SendActionQueue.h"
#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/Simulation/Simulation.h"
#include "client/Sound/Sound.h"
#include "client/State/StateMgr.h"
#include "client/Ui/Observation.h"
#include "client/Ui/UiProxySet.h"
#include "core/StringDatabase.h"
#include "database/Towns/Town.h"
#include "database/World/World.h"
#include "sound/EventSystem/Event.h"

namespace Client {

StateMgr* UiClientAccess::states() const { return m_client != nullptr ? m_client->getStateMgr() : nullptr; }

UiProxySet* UiClientAccess::proxies() const { return m_client != nullptr ? m_client->getUiProxies() : nullptr; }

Database::Trader* UiClientAccess::player() const
{
    const StateMgr* manager = states();
    return manager != nullptr ? manager->observation().localPlayer() : nullptr;
}

Database::Town* UiClientAccess::town() const
{
    const StateMgr* manager = states();
    return manager != nullptr ? manager->observation().town() : nullptr;
}

Database::World* UiClientAccess::world() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->world() : nullptr;
}

const Shared::DataMgr* UiClientAccess::rules() const
{
    Simulation* simulation = m_client != nullptr ? m_client->getSimulation() : nullptr;
    return simulation != nullptr ? simulation->rules() : nullptr;
}

SendActionQueue* UiClientAccess::sendQueue() const { return m_client != nullptr ? m_client->getSendQueue() : nullptr; }

std::uint32_t UiClientAccess::worldTime() const
{
    const Database::World* current = world();
    return current != nullptr ? current->worldTime() : 0;
}

bool UiClientAccess::playerIsMayor() const
{
    const Database::Town* current = town();
    const Database::Trader* own = player();
    // Both null checks matter: without a player, a town whose resident trader is null would
    // otherwise compare equal and the answer would be true.
    return current != nullptr && own != nullptr && current->getResidentTrader() == own;
}

void UiClientAccess::openDialog(std::int32_t kind) const
{
    if (UiProxySet* set = proxies()) {
        set->building().openDialog(set->dialogList(), kind);
    }
}

void UiClientAccess::signal(std::uint32_t id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(static_cast<GuiSignalId>(id), a, b, c);
    }
}

namespace {

void fadeInterior(Sound& sound, InteriorDimming dimming, float target)
{
    if (dimming == InteriorDimming::AllGroups) {
        sound.fadeAll(UiBuildingInterior::kFadeSeconds, target);
    } else {
        sound.fadeVolume(UiBuildingInterior::kFadeSeconds, target);
    }
}

} // namespace

Core::RefPtr<::Sound::Event> enterInteriorSound(Sound* sound, const char* loop, InteriorDimming dimming)
{
    if (sound == nullptr) {
        return {};
    }
    fadeInterior(*sound, dimming, UiBuildingInterior::kDimmedVolume);
    Core::RefPtr<::Sound::Event> event = sound->getEvent(Core::StringDatabase::instance()->intern(loop));
    // With the sound off the loop is looked up but not started; it is still returned, so the
    // caller has an event to hand to leaveInteriorSound.
    if (event && sound->isOn()) {
        sound->startEvent(event.get());
    }
    return event;
}

void leaveInteriorSound(Sound* sound, ::Sound::Event* loop, InteriorDimming dimming)
{
    if (sound == nullptr) {
        return;
    }
    if (loop != nullptr) {
        sound->stopEvent(loop);
    }
    fadeInterior(*sound, dimming, 1.0f);
}

UiBuildingInterior::UiBuildingInterior(std::uint32_t window, const char* loop) : m_window(window), m_loop(loop) {}

// The client may be gone by now: only the proxy's own reference goes.
UiBuildingInterior::~UiBuildingInterior() = default;

// Hides the base's non-virtual setClient, so a call through a UiClientAccess reference would skip
// the reset below. No window is asked to close and no fade back starts here; closeInterior does
// that.
void UiBuildingInterior::setClient(ClientData* client)
{
    UiClientAccess::setClient(client);
    m_open = false;
    m_sound.reset();
}

bool UiBuildingInterior::openInterior()
{
    StateMgr* manager = states();
    // The open flag is tested before the request, so a second opening sends none and starts no
    // second loop. A manager also implies a client, which is why m_client is used unchecked below.
    if (m_open || manager == nullptr || !manager->requestWindow(m_window, true)) {
        return false;
    }
    m_open = true;
    m_sound = enterInteriorSound(m_client->getSound(), m_loop, InteriorDimming::AllGroups);
    return true;
}

bool UiBuildingInterior::closeInterior()
{
    StateMgr* manager = states();
    // A refused closing returns before anything changes: the window still counts as open and the
    // loop is left alone, so closing can be tried again.
    if (!m_open || manager == nullptr || !manager->requestWindow(m_window, false)) {
        return false;
    }
    m_open = false;
    leaveInteriorSound(m_client->getSound(), m_sound.get(), InteriorDimming::AllGroups);
    m_sound.reset();
    return true;
}

} // namespace Client
