#pragma once
// Record classes that are declared ahead of their bodies: registered for the tests whose samples
// hold them, under their own names; the town under another, since the sample town has "Town".
#include "database/Building.h"
#include "database/BuildingConstruction.h"
#include "database/Mission.h"
#include "database/Office.h"
#include "database/PirateInfo.h"
#include "database/Town.h"
#include "services/serialization/TypeInfo.h"
#include "services/serialization/TypeLibrary.h"

namespace RecordTest {

inline void registerRecordsDeclaredAhead(Serialization::TypeLibrary& library)
{
    library.registerType<Database::PirateInfo>();
    library.registerType<Database::Mission>();
    library.registerType<Database::Building>();
    library.registerType<Database::BuildingConstruction>();
    library.registerType<Database::Town>("DatabaseTown");
}

} // namespace RecordTest
