#include "database/Building.h"

#include "database/BuildingConstruction.h"
#include "database/Office.h"
#include "database/Town.h"

namespace Database {

Building::Building() = default;
Building::~Building() = default;

std::uint16_t Building::detach()
{
    office.reset();
    town.reset();
    construction.reset();
    return kNoIndex;
}

} // namespace Database
