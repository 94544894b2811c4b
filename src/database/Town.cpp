/*
 * Defines the constructor and destructor where Convoy is a complete type.
 */
#include "database/Town.h"

#include "database/Convoy.h"

namespace Database {

Town::Town() = default;
Town::~Town() = default;

} // namespace Database
