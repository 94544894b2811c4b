/*
 * Constructs the event with its kind number, with Mission's header included.
 */
#include "database/EventMissionTimer.h"

#include "database/Mission.h"

namespace Database {

EventMissionTimer::EventMissionTimer() : Record(kKind) {}
EventMissionTimer::~EventMissionTimer() = default;

} // namespace Database
