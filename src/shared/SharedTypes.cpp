/*
 * Enters four classes, two from Shared and two from Database, in the caller's type library, with
 * one registerType call for each.
 */
#include "shared/SharedTypes.h"

#include "database/SeaMap/Route.h"
#include "database/TownMap/RoadSpline.h"
#include "services/serialization/TypeInfo.h"
#include "shared/Data/Files/DataMgr.h"
#include "shared/Map/NavMap.h"

namespace Shared {

void registerSharedTypes(Serialization::TypeLibrary& library)
{
    library.registerType<DataMgr>();
    library.registerType<Database::RoadSpline>();
    library.registerType<Database::Route>();
    library.registerType<NavMap>();
}

} // namespace Shared
