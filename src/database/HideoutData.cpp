/*
 * Defines the constructor and destructor where the classes held by the reference members are
 * complete.
 */
#include "database/HideoutData.h"

#include "database/Captain.h"
#include "database/Convoy.h"
#include "database/Ship.h"
#include "database/Trader.h"
#include "database/Trek.h"
#include "database/World.h"

namespace Database {

HideoutData::HideoutData() = default;
HideoutData::~HideoutData() = default;

} // namespace Database
