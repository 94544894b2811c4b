#pragma once
// Record classes that are declared ahead of their bodies: registered for the tests whose samples
// hold them, under their own names.
#include "database/Mission.h"
#include "database/PirateInfo.h"
#include "services/serialization/TypeInfo.h"
#include "services/serialization/TypeLibrary.h"

namespace RecordTest {

inline void registerRecordsDeclaredAhead(Serialization::TypeLibrary& library)
{
    library.registerType<Database::PirateInfo>();
    library.registerType<Database::Mission>();
}

} // namespace RecordTest
