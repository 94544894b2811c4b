/*
 * Carries a copy of a player's entry with its slot numbers; execute() here is empty.
 */
#include "shared/DbAction/Net/DbActionNetClient.h"

namespace Shared {

DbActionNetClient::DbActionNetClient(const ClientInfo& client, std::uint8_t slot, std::uint8_t slotCount)
    : m_slot(slot), m_slotCount(slotCount), m_client(client)
{
}

void DbActionNetClient::execute(ActionContext&) {}

} // namespace Shared
