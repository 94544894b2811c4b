/*
 * Reads the town's index byte here, where Town is a complete type.
 */
#include "database/SeaMap/RouteTowns.h"

#include "database/Towns/Town.h"

namespace Database {

std::uint8_t RouteTowns::indexOf(const Town& town) { return town.index; }

} // namespace Database
