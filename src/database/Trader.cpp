/*
 * Defines the defaulted constructor and destructor where Convoy, Trek and World are included.
 */
#include "database/Trader.h"

#include "database/Convoy.h"
#include "database/Trek.h"
#include "database/World.h"

namespace Database {

Trader::Trader() = default;
Trader::~Trader() = default;

} // namespace Database
