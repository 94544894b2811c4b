#pragma once
// What follows a building once it is created or finished: what a public building does for its
// town (church, shipyard, school, coinage, fire protection), the chronicle of a player's office,
// the upgrade of a town's church, shipyard or school, the goods a construction site takes from
// the market, and the figures an office keeps from its buildings: the input goods it stocks,
// its building value, the review that closes idle businesses and a town merchant's rank.
#include <cstdint>

namespace Database {
class Building;
class BuildingConstruction;
class Office;
class Town;
class Trader;
} // namespace Database

namespace Server {

class RuleContext;
class ServerData;

namespace DbAccess {

// What a created or finished building of its type does for its town and office.
void applyBuildingEffect(ServerData& server, Database::Building& building);
// The chronicle's line about a player's new office building in the town: the trader's rank and
// how many of its offices stand finished.
void chronicleOfficeBuilt(RuleContext& context, Database::Trader& trader, Database::Town& town);
// A finished church, shipyard or school of a town not under siege is rebuilt one level up; false
// when the building's type or state allows no upgrade.
bool upgradeTownBuilding(ServerData& server, Database::Building& building);
// The construction site takes the goods it still needs from the town's market, as far as the
// stock goes; true when it has all it needs.
bool takeSiteGoods(RuleContext& context, Database::BuildingConstruction& site);
// The input goods the office keeps in stock for its businesses, computed again from its slots.
void updateOfficeInputNeeds(RuleContext& context, Database::Office& office);
// The value of the office's businesses, depots and houses at the world's difficulty, stored in
// its balance (at most 2147483647) and returned.
std::int32_t updateOfficeBuildingValue(RuleContext& context, Database::Office& office);
// The office's daily review: a slot below full efficiency with at least one business of free
// capacity closes one finished business of its good.
void reviewSurplusBusinesses(ServerData& server, Database::Office& office);
// A town merchant rises one rank once the buildings of his offices reach the rank's count.
void raiseDynamicTraderRank(ServerData& server, Database::Trader& trader);

} // namespace DbAccess

} // namespace Server
