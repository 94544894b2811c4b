/*
 * Defines the construction site's defaulted constructor and destructor outside the header.
 */
#include "database/BuildingConstruction.h"

namespace Database {

BuildingConstruction::BuildingConstruction() = default;
BuildingConstruction::~BuildingConstruction() = default;

} // namespace Database
