#pragma once
// The steps of convoys, treks and storms at sea: storm areas and the computer convoys' evasion of
// them, what ships wear, and what a convoy does when its route ends (into port, a blockade, at
// sea, at the map's edge). The step itself is ServerSeaMap::moveConvoys.
#include "database/SeaMap/SeaMapCell.h"
#include "shared/Map/MapPoint.h"

#include <cstdint>
#include <vector>

namespace Database {
class Convoy;
class Storm;
class Town;
class Trek;
class World;
} // namespace Database

namespace Shared {
class NavMap;
}

namespace Server {

class ServerData;
class ServerSeaMap;

namespace DbAccess {

// The first town of the world's list that lies at the cell; null without one.
Database::Town* firstTownAt(const Database::World* world, Database::SeaMapCell cell);

// Every object on the sea map within the storm's radius (other than the storm) is flagged as in a
// storm for this step.
void flagStormArea(Database::Storm& storm);
// A computer trading convoy inside a storm turns around it: a detour along the storm's edge to the
// first point of its route outside, sent to the clients when the whole detour is sailable.
void evadeStorm(ServerData& server, Database::Convoy& convoy);
// The evasion's way round the storm from the convoy's cell: along twelve points on a circle just
// outside the storm to the first point of its route outside it, then the rest of the route. Empty
// when no route point lies outside the storm or the detour is not sailable on the navigation map.
std::vector<Shared::MapPoint> stormDetour(const Shared::NavMap& navMap, const Database::Storm& storm,
                                          const Database::Convoy& convoy);
// Whether the convoy, arriving at the blockaded town, fights the blockader.
bool canBreakBlockade(const Database::Convoy& convoy, const Database::Town& town);
// A player's convoy stopped at sea takes up the flotsam lying on its cell.
void collectFlotsamAt(ServerSeaMap& seaMap, Database::Convoy& convoy);
// A player's convoy at a pirate hideout whose pirate is in full standing tells the mission logics.
void checkHideoutArrival(Database::Convoy& convoy, ServerSeaMap& seaMap);
// An expedition convoy at the map's western edge, inside the expedition band, sets out on its
// expedition or, when it may not, turns for home; its expedition order ends either way.
void arriveAtMapEdge(ServerSeaMap& seaMap, Database::Convoy& convoy);
// A trek at the end of its route stops there and its arrival goes to the clients.
void arriveTrek(Database::Trek& trek, ServerSeaMap& seaMap);

// The convoy's fighting strength: over its fighting ships, each ship's guns counted once, again
// in proportion to its hull and again in proportion to its crew.
std::uint16_t convoyStrength(const Database::Convoy& convoy);

// A computer trading convoy turned away at a port sails for the market that wants most of its
// cargo; a port it could not put into scores only by chance, below every open one.
void retargetComputerConvoy(ServerData& server, Database::Convoy& convoy);

// ---- Defined with the trek's send actions (TrekSendActions.cpp) ----

// Queues the trek's arrival at the end of its land route: it enters the town the route leads to,
// on the server and on the clients.
void queueTrekArrival(ServerData& server, Database::Trek& trek);

} // namespace DbAccess

} // namespace Server
