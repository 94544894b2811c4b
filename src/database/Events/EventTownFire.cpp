/*
 * Constructs and destroys the event with Building's full definition included.
 */
#include "database/Events/EventTownFire.h"

#include "database/TownMap/Building.h"

namespace Database {

EventTownFire::EventTownFire() : Record(kKind) {}
EventTownFire::~EventTownFire() = default;

} // namespace Database
