/*
 * Constructs the event with its kind number, with the Trek header included.
 */
#include "database/EventWorldTrekAttack.h"

#include "database/Trek.h"

namespace Database {

EventWorldTrekAttack::EventWorldTrekAttack() : Record(kKind) {}
EventWorldTrekAttack::~EventWorldTrekAttack() = default;

} // namespace Database
