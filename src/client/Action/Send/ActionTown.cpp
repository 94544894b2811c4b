/*
 * Files each connection of a planned house under one of two entries.
 */
#include "client/Action/Send/ActionTown.h"

namespace Client {

void ActionPlayerBuildHouse::addConnection(std::uint8_t kind, std::uint8_t pathEnd, Database::Building* building)
{
    Connection& first = m_payload.attachments[0];
    // With A stored first, B goes second; a later C replaces B.
    Connection& entry = first.building && first.building.get() != building ? m_payload.attachments[1] : first;
    entry.kind = kind;
    entry.value = pathEnd;
    entry.building = building;
}

} // namespace Client
