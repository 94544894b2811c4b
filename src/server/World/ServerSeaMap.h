#pragma once
// The server's index of what moves on the sea map: convoys, storms, flotsam and battles by cell,
// with the land routes between towns beside it, the goods on their way to each town and the wear
// that ships take at sea.
#include "database/GameNumbers.h"
#include "shared/Map/SeaMap.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Database {
class Convoy;
class Trek;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;

// The cargo of the convoys and treks heading for each town, by the town's index byte: the
// computer traders plan with what is already on its way.
struct IncomingGoods {
    struct Entry {
        std::uint32_t count = 0; // convoys and treks counted for the town
        std::array<std::uint32_t, Database::kGoodCount> amounts = {};
    };
    std::uint32_t convoyCount = 0; // convoy registrations counted over all towns
    std::uint32_t trekCount = 0;   // trek registrations counted over all towns
    std::vector<Entry> entries;
};

class ServerSeaMap : public Shared::SeaMap {
public:
    // The wear of a ship whose type the rules do not hold, in and outside storms.
    static constexpr std::uint16_t kUnknownTypeWear = 1;

    explicit ServerSeaMap(const Shared::DataMgr& rules) : Shared::SeaMap(rules) {}
    ServerSeaMap(const ServerSeaMap&) = delete;
    ServerSeaMap& operator=(const ServerSeaMap&) = delete;

    // Indexes the world's moving objects and its land routes, counts what is on its way to each
    // town and works out the wear per ship type.
    void initialize(ServerData& server, Database::World* world);
    // Empties the object lists, the cell index, the land-route graph and the incoming goods.
    void clear();
    // Counts the incoming goods afresh from the convoys and treks on the map.
    void rebuildIncoming();
    // A new town's entry starts empty; a shorter table grows up to the town's index.
    void resetIncomingEntry(std::uint8_t townIndex);

    // Counts the convoy's cargo for its target town, when it heads for a town with a cargo
    // container. A convoy is counted once: counting it again first takes off what it was counted
    // with before, for the town it was counted for.
    void registerIncoming(const Database::Convoy& convoy);
    // Takes what the convoy was counted with off the entry of the town it was counted for; a
    // convoy not counted leaves the table as it is.
    void unregisterIncoming(const Database::Convoy& convoy);
    // Whether the convoy is counted for a town now.
    bool countsIncoming(const Database::Convoy& convoy) const { return m_counted.contains(&convoy); }

    // Placing a convoy on the map counts its cargo for its target town; taking it off uncounts it.
    void addConvoy(Database::Convoy* convoy, Database::SeaMapCell cell, float heading) override;
    void leavePort(Database::Convoy* convoy) override;
    void addConvoyAtBattle(Database::Convoy* convoy, Database::SeaBattle* battle) override;
    void removeConvoy(Database::Convoy* convoy) override;
    // The same for a trek on its way and its goods.
    void addObject(Database::Trek* trek, Database::SeaMapCell cell, float heading) override;
    void removeObject(Database::Trek* trek) override;
    // The end of a convoy's route is its arrival.
    void routeFinished(Database::Convoy* convoy) override;

    // Stops the convoy's route follower and handles its arrival: in a port, at a blockade, at
    // sea, at the map's edge.
    void onArrival(Database::Convoy& convoy);
    // Whether the convoy's arrival has taken it into a port whose entry still waits for the
    // step's actions: it lies on the map until they apply, yet it is no longer at sea.
    bool isPuttingIntoPort(const Database::Convoy& convoy) const;
    // The arrival takes the convoy into a port: until its entry applies it counts as in port.
    void notePuttingIntoPort(const Database::Convoy& convoy);
    // One step of every storm, convoy and trek on the map.
    void moveConvoys();

    // What a ship of the type wears in one step at sea, outside and inside a storm (1/32768 of a
    // hit point each).
    std::uint16_t wearPerStep(std::uint8_t shipType) const;
    std::uint16_t stormWearPerStep(std::uint8_t shipType) const;

    ServerData* server() const { return m_server; }
    // The world the map is built over; null before.
    Database::World* world() const;
    const IncomingGoods& incoming() const { return m_incoming; }
    // The town's entry; an empty one for a town never counted.
    IncomingGoods::Entry incomingFor(std::uint8_t townIndex) const
    {
        return townIndex < m_incoming.entries.size() ? m_incoming.entries[townIndex] : IncomingGoods::Entry{};
    }

private:
    void registerTrek(const Database::Trek& trek);
    void unregisterTrek(const Database::Trek& trek);
    void buildWearTables();

    // What a counted convoy added, and to which town's entry: the move, stop and blockade actions
    // and the map's own placing and removing of a convoy all report to the table, and cargo can
    // change under way, so the table keeps what it must take off again.
    struct CountedConvoy {
        std::uint8_t townIndex = 0;
        std::array<std::uint32_t, Database::kGoodCount> amounts = {};
    };

    ServerData* m_server = nullptr;
    IncomingGoods m_incoming;
    std::unordered_map<const Database::Convoy*, CountedConvoy> m_counted;
    // The convoys this step's moves brought into a port, while they are still on the map.
    std::vector<const Database::Convoy*> m_puttingIntoPort;
    std::vector<std::uint16_t> m_wear;
    std::vector<std::uint16_t> m_stormWear;
};

} // namespace Server
