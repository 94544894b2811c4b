/*
 * Gives the index that a town carries in its own record.
 */
#include "database/RouteTowns.h"

#include "database/Town.h"

namespace Database {

std::uint8_t RouteTowns::indexOf(const Town& town) { return town.index; }

} // namespace Database
