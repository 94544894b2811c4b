#pragma once
// The expeditions to the far ports and the discoveries they make.
#include <array>
#include <cstdint>

namespace Database {
class Convoy;
class EventWorldDiscovery;
class EventWorldExpedition;
class Port;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
class DbActionEventExpeditionTrade;
} // namespace Shared

namespace Server {

class ServerData;

namespace DbAccess {

// Five days of a port's trade, per good of its two exports and two imports: the most it keeps in
// stock and the most it asks for.
struct ExpeditionRates {
    std::array<std::uint64_t, 2> exports = {};
    std::array<std::uint64_t, 2> imports = {};
};

// What an expedition traded at a port, per good of each pair, against the port's rates.
struct ExpeditionTradeFigures {
    std::array<std::uint64_t, 2> sold = {};   // of the port's imports
    std::array<std::uint64_t, 2> bought = {}; // of its exports
    ExpeditionRates rates;
};

// The sum of the four highest port levels of the world, at most 8.
std::uint32_t expeditionPortScale(const Database::World& world);
// A day or more after its last visit the port's stocks and demand grow with the world's towns,
// its development wanes and the visit is now; its rates in any case.
ExpeditionRates updateExpeditionPort(Database::Port& port, std::uint32_t portScale);
// The trade makes the port grow, by the factor per five days' rate traded.
void raiseExpeditionPortDevelopment(Database::Port& port, const ExpeditionTradeFigures& figures, float factor);
// The convoy's ships wear for the steps at sea, with one spread drawn for the whole convoy.
void wearExpeditionShips(ServerData& server, Database::Convoy& convoy, std::uint32_t steps);
// Room in the expedition's cargo for the amount of each export good: goods are sold off for it,
// goods 10, 18 and 19 never; the amount is lowered when the room cannot be made.
void makeExpeditionRoom(const Shared::DataMgr& rules, std::uint32_t& amount, std::int64_t& money,
                        Database::EventWorldExpedition& expedition, Shared::DbActionEventExpeditionTrade& report);
// The world imports less of the good, by the amount, down to -1000.
void reduceWorldImport(Database::World& world, std::uint32_t good, std::uint32_t amount);

// Each stage sets the expedition's next due step (0 when it has none).
void arriveAtExpeditionPort(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
void returnFromExpedition(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
void finishExpedition(ServerData& server, Database::World& world, Database::EventWorldExpedition& expedition);
// A discovery's step; it sets the record's next due step.
void runDiscovery(ServerData& server, Database::World& world, Database::EventWorldDiscovery& discovery);

} // namespace DbAccess

} // namespace Server
