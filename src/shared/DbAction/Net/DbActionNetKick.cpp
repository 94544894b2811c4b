/*
 * Carries a peer id and a kick reason; execute() here does nothing.
 */
#include "shared/DbAction/Net/DbActionNetKick.h"

namespace Shared {

DbActionNetKick::DbActionNetKick(std::uint64_t peerId, std::uint8_t reason)
    : m_peerId(peerId), m_reason(reason)
{
}

void DbActionNetKick::execute(ActionContext&) {}

} // namespace Shared
