#pragma once
// Steps that several building actions take.
namespace Database {
class Building;
class BuildingConstruction;
} // namespace Database

namespace Shared::BuildingSteps {

// Out of the town's construction list, then building and town dropped.
void releaseConstruction(Database::BuildingConstruction& construction, bool keepOrder);
// Out of its office's list (last into its place), out of its town's list (order kept), detached.
void removeBuilding(Database::Building& building);
// A trader housing falls back to no upgrade and no second state.
void resetHousing(Database::Building& building);

} // namespace Shared::BuildingSteps
