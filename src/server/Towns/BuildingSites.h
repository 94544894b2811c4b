#pragma once
// Where a building goes when no player chooses its spot: the search of a town map for a free
// site of a building type, the creation of the building on the site with the road it needs, the
// town's areas that tell whether it is full, and the daily building of houses for a town that
// lacks room for its citizens.
#include <cstdint>

namespace Database {
class Building;
class Office;
class Town;
} // namespace Database

namespace Shared {
class DataMgr;
struct RoadPlan;
} // namespace Shared

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// The area a building of the type takes from its town (0 for the types that take none).
float buildingTypeArea(std::uint8_t type);

// A free site of the type in the town, for the office when one is given; the plan holds the
// place, the road in front of it, the neighbour whose row it extends and whether it is one of
// the town map's predefined lots. False when there is none or no town is given.
bool findBuildingSite(const Shared::DataMgr& rules, std::uint8_t type, Database::Office* office,
                      Database::Town* town, Shared::RoadPlan& plan);

// The building of the office or of the town on the site the search found, with the road it
// needs; the building, or null when nothing was built. With the flag it starts as a
// construction site.
Database::Building* createOfficeBuilding(ServerData& server, Database::Office& office, Shared::RoadPlan& plan,
                                         std::uint8_t type, bool underConstruction);
Database::Building* createTownBuilding(ServerData& server, Database::Town& town, Shared::RoadPlan& plan,
                                       std::uint8_t type, bool underConstruction);

// The area of the town map's lots and the free area left beside them.
void updateTownAreas(Database::Town& town);
// The town's occupied area, recomputed from its buildings.
void updateOccupiedArea(RuleContext& context, Database::Town& town);
// Whether the town's buildings take more than its share of the lots' area.
bool townIsFull(const Shared::DataMgr& rules, const Database::Town& town);

// The town's daily look at its housing: a town short of houses for some days has one built by
// one of its producers.
void triggerTownHouseBuilding(Database::Town& town, ServerData& server);

} // namespace DbAccess

} // namespace Server
