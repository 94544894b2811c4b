/*
 * Defines the constructor and destructor where the records that the header merely forward-declares
 * are complete types.
 */
#include "database/SeaMap/HideoutData.h"

#include "database/Fleet/Captain.h"
#include "database/Fleet/Convoy.h"
#include "database/Fleet/Ship.h"
#include "database/Fleet/Trek.h"
#include "database/Traders/Trader.h"
#include "database/World/World.h"

namespace Database {

HideoutData::HideoutData() = default;
HideoutData::~HideoutData() = default;

} // namespace Database
