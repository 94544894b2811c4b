#pragma once
// The clients of the game by slot (slot 0 is the host): who each is, the trader it plays and the
// records it looks at. Once a frame the list collects what changed among the records the
// clients own or look at into one sync set, which one change synchronisation action carries to
// every client.
#include "core/RefPtr.h"
#include "server/Engine/SyncSet.h"
#include "shared/DbAction/Net/ClientInfo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Server {

class ServerData;

// One connected client.
class ClientRecord {
public:
    explicit ClientRecord(const Shared::ClientInfo& info) : info(info) {}
    ClientRecord(const ClientRecord&) = delete;
    ClientRecord& operator=(const ClientRecord&) = delete;

    // With a battle: takes part in it (true when it took part in none before); with none:
    // leaves any (true when it took part in one).
    bool joinSeaBattle(Database::SeaBattle* battle);
    // Clears each observed-convoy slot that holds the convoy.
    void forgetConvoy(const Database::Convoy* convoy);

    Shared::ClientInfo info;
    Core::RefPtr<Database::Trader> trader; // none until linked
    // Slot 0 of the towns is the town the client has open.
    std::array<Core::RefPtr<Database::Town>, 2> towns;
    std::array<Core::RefPtr<Database::Convoy>, 2> convoys;
    std::array<Core::RefPtr<Database::Ship>, 2> ships;
    Core::RefPtr<Database::Building> building;
    Core::RefPtr<Database::Trek> trek;
    Core::RefPtr<Database::SeaBattle> seaBattle;
    Core::RefPtr<Database::SeaBattleShip> battleShip; // observed; not collected
    float value = 0.0f;
    std::uint8_t battleSpeedVote = 0;
    std::uint32_t pauseBits = 0; // the pause reasons the client reports
};

class ClientList {
public:
    static constexpr std::uint8_t kNoSlot = 255;
    // A client's own pause reason that counts only while it plays alone.
    static constexpr std::uint32_t kSoloPause = 0x80;

    explicit ClientList(ServerData& server) : m_server(server) {}
    ~ClientList();
    ClientList(const ClientList&) = delete;
    ClientList& operator=(const ClientList&) = delete;

    // The set the frame's changes are collected into (made once by the server's start-up).
    void createSyncSet();
    SyncSet* syncSet() const { return m_set.get(); }

    // The slot of the client: the one holding its GUID (whose stored info stays as it is), else
    // the first empty one, else a new one at the end. Slots are 8-bit and 255 means none: a
    // client beyond the 255th gets kNoSlot and no record.
    std::uint8_t add(const Shared::ClientInfo& info);
    // Deletes the client's record and empties its slot; the table keeps its length.
    bool remove(std::uint64_t guid);
    ClientRecord* find(std::uint64_t guid) const;
    std::uint8_t slotOf(std::uint64_t guid) const;
    // The record in the slot; none for an empty slot or one beyond the table.
    ClientRecord* at(std::uint8_t slot) const;
    std::size_t count() const;
    // The table's length, empty slots included.
    std::size_t slotCount() const { return m_slots.size(); }
    // Deletes every record, last slot first; the table becomes empty.
    void clear();

    // Tells every client every slot's entry, an empty one for an empty slot.
    void announceAll();
    // Tells every client the slot's entry; nothing for an empty slot.
    void announce(std::uint8_t slot);
    // Links the slot's client to the trader when the slot holds a client without one; whether
    // it did.
    bool linkTrader(std::uint8_t slot, Database::Trader* trader);
    // The slot whose client plays the trader; kNoSlot when none does.
    std::uint8_t slotPlaying(const Database::Trader* trader) const;
    // Shows every client the host's avatar, the one of the trader the host plays.
    void shareHostAvatar(Database::Trader& trader);
    // Sets the slot's battle-speed vote; a changed vote is told to every client. The vote summary.
    bool setBattleSpeedVote(std::uint8_t vote, std::uint8_t slot);
    // Whether the clients agree to speed up the sea battle: a client in a battle that does not
    // vote says no; else one in a battle that votes says yes; else all must vote (and there must
    // be a client).
    bool voteSummary() const;
    // The pause reasons of all clients; kSoloPause only while one client is present.
    std::uint32_t pauseReasons() const;
    void forgetConvoy(const Database::Convoy* convoy);
    void forgetTrek(const Database::Trek* trek);
    // Every client in the battle leaves it, and every client is told.
    void leaveSeaBattle(const Database::SeaBattle* battle);

    // Collects the changed records the clients own or look at and queues their synchronisation;
    // whether it queued one.
    bool syncChanges();

private:
    void collect(ClientRecord& client);
    void collectTown(ClientRecord& client, Database::Town& town, bool open);
    void collectConvoy(Database::Convoy& convoy);
    // The world's change bits, as the world-part bits of the set.
    void collectWorldBits();

    ServerData& m_server;
    std::unique_ptr<SyncSet> m_set;
    std::vector<std::unique_ptr<ClientRecord>> m_slots;
};

} // namespace Server
