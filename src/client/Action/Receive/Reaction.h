#pragma once
#include "client/GuiSignals.h"
#include "client/Ui/Observation.h"
#include "client/Sound/Sound.h"
#include "client/Ui/UiProxySet.h"
#include "client/MessageDatasetUpdate.h"
#include "core/Messaging/MessageQueue.h"

#include <cstdint>
#include <utility>

namespace Database {
class Building;
class Convoy;
class Data;
class Ship;
class Town;
class Trader;
class Trek;
} // namespace Database

namespace Shared {
class ActionReader;
} // namespace Shared

namespace Client {

class ClientData;

// What a received action's reaction reaches of its client: the state manager's selections (the
// local player, the observed town, the selected convoy, trek and ships, the observed sea
// battle), the UI proxies, the sound, the GUI signals and the client's message queue. Every
// answer is none without the client or the part asked for, so a reaction tests what it uses.
class Reaction {
public:
    explicit Reaction(ClientData* client) : m_client(client) {}

    ClientData* client() const { return m_client; }
    // None without a state manager.
    Observation* observation() const;
    Database::Trader* localPlayer() const;
    // The town the town view shows.
    Database::Town* currentTown() const;
    Database::Convoy* selectedConvoy() const;
    Database::Trek* selectedTrek() const;
    Database::Ship* selectedShip() const;
    // The ship the shipyard works on.
    Database::Ship* secondShip() const;
    Database::SeaBattle* observedBattle() const;

    // Whether the record is there and is the one named (none never is).
    static bool is(const void* record, const void* selected) { return record != nullptr && record == selected; }
    bool isCurrentTown(const Database::Town* town) const { return is(town, currentTown()); }
    bool isSelectedConvoy(const Database::Convoy* convoy) const { return is(convoy, selectedConvoy()); }
    bool isSelectedTrek(const Database::Trek* trek) const { return is(trek, selectedTrek()); }
    bool isSelectedShip(const Database::Ship* ship) const { return is(ship, selectedShip()); }
    bool isSecondShip(const Database::Ship* ship) const { return is(ship, secondShip()); }
    // Owned by the local player (a building through its office).
    bool isLocal(const Database::Trader* owner) const { return is(owner, localPlayer()); }
    bool isLocal(const Database::Convoy* convoy) const;
    bool isLocal(const Database::Ship* ship) const;
    bool isLocal(const Database::Trek* trek) const;
    bool isLocal(const Database::Building* building) const;

    // None without the proxy set.
    UiProxySet* proxies() const;
    UiProxyVideo* video() const;
    // None without the sound, or while it is off.
    Sound* soundOn() const;
    Core::MessageQueue* messageQueue() const;

    // The GUI signal (a, b, c) through the client's dispatcher; nowhere without the client.
    void signal(GuiSignalId id, std::int32_t a, std::int32_t b, std::int32_t c) const;
    // A dataset-update message M of the change kind for the record, on the client's queue.
    template <class M, class R>
    void post(std::uint32_t changeKind, R* record, std::uint32_t value = 0) const
    {
        if (Core::MessageQueue* queue = messageQueue()) {
            M::post(*queue, changeKind, record, value);
        }
    }
    // A message made with the arguments, on the client's queue.
    template <class M, class... Args>
    void postMade(Args&&... args) const
    {
        if (Core::MessageQueue* queue = messageQueue()) {
            const auto message = Core::makeRef<M>(std::forward<Args>(args)...);
            queue->post(*message);
        }
    }
    // A record's network id as signals carry it (0 for none).
    static std::int32_t idOf(const Database::Data* record);


private:
    ClientData* m_client;
};

} // namespace Client
