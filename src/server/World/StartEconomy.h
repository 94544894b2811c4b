#pragma once
// The economy a new world starts with: every town's public buildings and shipyard, the town
// traders and the regions' merchants with their offices, the businesses that give each good its
// start production and the houses of their workers, the merchants' homes and ranks, their first
// convoys with captains and ships, the markets' first stocks, the sovereigns, the expedition ports
// and the research block.
#include "core/RefPtr.h"

#include <cstdint>
#include <vector>

namespace Core {
class MT19937;
}

namespace Database {
class Building;
class Convoy;
class Office;
class Ship;
class Trader;
class Town;
class World;
} // namespace Database

namespace Shared {
class DataMgr;
struct RoadPlan;
} // namespace Shared

namespace Server {

class RuleContext;

namespace DbAccess {

// The town's public buildings of its level, its shipyard and its gates.
void createTownStartBuildings(RuleContext& context, Database::Town& town);
// The town's shipyard record with the ship types it may build (once per town).
void createShipYard(RuleContext& context, Database::Town& town);

// The town's own trader with his office.
Database::Trader* createTownTrader(RuleContext& context, Database::Town& town);
// The region's merchant, homed in its first town, with an office in every town of the region.
Database::Trader* createRegionTrader(RuleContext& context, Database::World& world, std::uint32_t region);
// A merchant's office in the town, with the businesses of the town's goods and their houses.
Database::Office* createRegionOffice(RuleContext& context, Database::Trader& trader, Database::Town& town);
void createRegionSovereign(RuleContext& context, Database::World& world, std::uint32_t region);
void createExpeditionPorts(RuleContext& context, Database::World& world);
void initResearch(RuleContext& context, Database::World& world);

// The businesses that bring every good to the start target (workers per good); the citizen limits
// per town site (-1 none) bound each town.
void createInitialBusinesses(RuleContext& context, Database::World& world, std::uint64_t target,
                             std::vector<std::int64_t>& citizenLimits);
// The houses the start workers need, their distribution, and the world's first population check.
void createInitialHousing(RuleContext& context, Database::World& world);
// The merchants' homes move to their regions' most populous towns; their ranks follow their
// buildings.
void settleRegionTraders(RuleContext& context, Database::World& world);
void createInitialConvoys(RuleContext& context, Database::World& world);
Database::Convoy* createInitialConvoy(RuleContext& context, Database::Trader& trader, std::uint64_t capacityTarget);
// A ship of the type as the yard delivers it, upgraded when asked and the rules allow; false (and a
// ship with the record's default values) for a type the rules do not list.
bool createShip(const Shared::DataMgr& rules, Core::RefPtr<Database::Ship>& ship, std::uint32_t type, bool upgraded);
void setInitialStocks(RuleContext& context, Database::World& world);
// The scenario town that starts grown to 4000 citizens.
void developScenarioTown(RuleContext& context, Database::Town& town);

// The start building's site road joins the roads in use: the planned roads from it up to the
// next road in use become streets, on the town map at once.
void connectBuildingToRoads(Database::Town& town, const Shared::RoadPlan& site);
// A start building on the site a search found, joined to the roads.
Database::Building* placeStartOfficeBuilding(RuleContext& context, Database::Office& office, Shared::RoadPlan& site,
                                             std::uint8_t type);
Database::Building* placeStartTownBuilding(RuleContext& context, Database::Town& town, Shared::RoadPlan& site,
                                           std::uint8_t type);

} // namespace DbAccess

} // namespace Server
