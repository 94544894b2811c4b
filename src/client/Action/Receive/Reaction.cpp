/*
 * Gives the reactions to received actions null-tolerant access to the client. The selection
 * getters all go through observation(), which needs the client and its state manager; the
 * ownership tests reduce a record to its trader and compare that with the local player. Proxies,
 * sound, queue and signals are fetched from the client directly. Nothing is cached, so each call
 * sees the selection as it is at that moment, and an answer may change between two calls.
 */
#include "client/Action/Receive/Reaction.h"

#include "client/ClientData.h"
#include "client/GuiSignalDispatcher.h"
#include "client/State/StateMgr.h"
#include "database/Data.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/TownMap/Building.h"
#include "database/Traders/Office.h"
#include "shared/DbAction/ActionReader.h"

namespace Client {

// The address of a member of the state manager, so the pointer is good only as long as that
// manager lives.
Observation* Reaction::observation() const
{
    StateMgr* states = m_client != nullptr ? m_client->getStateMgr() : nullptr;
    return states != nullptr ? &states->observation() : nullptr;
}

Database::Trader* Reaction::localPlayer() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->localPlayer() : nullptr;
}

Database::Town* Reaction::currentTown() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->town() : nullptr;
}

Database::Convoy* Reaction::selectedConvoy() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->convoy() : nullptr;
}

Database::Trek* Reaction::selectedTrek() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->trek() : nullptr;
}

Database::Ship* Reaction::selectedShip() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->ship() : nullptr;
}

Database::Ship* Reaction::secondShip() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->secondShip() : nullptr;
}

Database::SeaBattle* Reaction::observedBattle() const
{
    const Observation* seen = observation();
    return seen != nullptr ? seen->seaBattle() : nullptr;
}

// A record without an owner is never local: the null owner reaches the trader overload, which
// rejects null. This holds even when there is no local player, where two nulls would otherwise
// compare equal.
bool Reaction::isLocal(const Database::Convoy* convoy) const { return convoy != nullptr && isLocal(convoy->owner()); }
bool Reaction::isLocal(const Database::Ship* ship) const { return ship != nullptr && isLocal(ship->owner()); }
bool Reaction::isLocal(const Database::Trek* trek) const { return trek != nullptr && isLocal(trek->owner()); }

bool Reaction::isLocal(const Database::Building* building) const
{
    // A building without an office belongs to nobody here, so the office is tested before its
    // owner is read.
    return building != nullptr && building->office && isLocal(building->office->owner.get());
}

UiProxySet* Reaction::proxies() const { return m_client != nullptr ? m_client->getUiProxies() : nullptr; }

UiProxyVideo* Reaction::video() const
{
    UiProxySet* set = proxies();
    return set != nullptr ? &set->video() : nullptr;
}

Sound* Reaction::soundOn() const
{
    Sound* sound = m_client != nullptr ? m_client->getSound() : nullptr;
    // Sound that is switched off looks the same to callers as no sound, so one null test covers
    // both.
    return sound != nullptr && sound->isOn() ? sound : nullptr;
}

Core::MessageQueue* Reaction::messageQueue() const
{
    return m_client != nullptr ? m_client->getMessageQueue() : nullptr;
}

void Reaction::signal(GuiSignalId id, std::int32_t a, std::int32_t b, std::int32_t c) const
{
    // Without a client or a dispatcher the signal is dropped, not kept for later.
    if (GuiSignalDispatcher* signals = m_client != nullptr ? m_client->getGuiSignals() : nullptr) {
        signals->send(id, a, b, c);
    }
}

std::int32_t Reaction::idOf(const Database::Data* record)
{
    // Null gives 0, so a caller can pass a record that may be missing.
    return record != nullptr ? static_cast<std::int32_t>(record->id()) : 0;
}


} // namespace Client
