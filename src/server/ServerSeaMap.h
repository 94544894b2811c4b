#pragma once
// The server's index of what moves on the sea map: convoys, storms, flotsam and battles by cell,
// with the land routes between towns beside it, and the goods on their way to each town.
#include "shared/Map/SeaMap.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Database {
class Convoy;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
}

namespace Server {

class ServerData;

// The cargo of the convoys heading for each town, by the town's index byte: the computer traders
// plan with what is already on its way.
struct IncomingGoods {
    struct Entry {
        std::uint32_t count = 0; // convoys counted for the town
        std::array<std::uint32_t, 20> amounts = {};
    };
    std::uint32_t convoyCount = 0; // convoy registrations counted over all towns
    std::vector<Entry> entries;
};

class ServerSeaMap : public Shared::SeaMap {
public:
    explicit ServerSeaMap(const Shared::DataMgr& rules) : Shared::SeaMap(rules) {}
    ServerSeaMap(const ServerSeaMap&) = delete;
    ServerSeaMap& operator=(const ServerSeaMap&) = delete;

    // Indexes the world's moving objects and its land routes.
    void initialize(ServerData& server, Database::World* world);
    // Empties the object lists, the cell index and the land-route graph.
    void clear();

    // Counts the convoy's cargo for its target town, when it heads for a town with a cargo
    // container.
    void registerIncoming(const Database::Convoy& convoy);
    // Takes the convoy's cargo off its target town's entry again; an entry never falls below 0,
    // even when the cargo grew after it was counted.
    void unregisterIncoming(const Database::Convoy& convoy);

    const IncomingGoods& incoming() const { return m_incoming; }
    // The town's entry; an empty one for a town never counted.
    IncomingGoods::Entry incomingFor(std::uint8_t townIndex) const
    {
        return townIndex < m_incoming.entries.size() ? m_incoming.entries[townIndex] : IncomingGoods::Entry{};
    }

private:
    IncomingGoods m_incoming;
};

} // namespace Server
