/*
 * Constructs and destroys the event where Mission, forward-declared in the header, is complete.
 */
#include "database/Events/EventMissionTimer.h"

#include "database/Traders/Mission.h"

namespace Database {

EventMissionTimer::EventMissionTimer() : Record(kKind) {}
EventMissionTimer::~EventMissionTimer() = default;

} // namespace Database
