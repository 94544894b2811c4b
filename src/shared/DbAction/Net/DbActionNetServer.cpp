/*
 * Carries one entry of a host list, with its position and the entry count; the text is moved in,
 * and execute() here does nothing.
 */
#include "shared/DbAction/Net/DbActionNetServer.h"

#include <utility>

namespace Shared {

DbActionNetServer::DbActionNetServer(std::uint32_t entryIndex, std::uint32_t entryCount, std::int32_t entryId,
                                     std::uint64_t peerId, std::string text, bool flag)
    : m_entryIndex(entryIndex), m_entryCount(entryCount), m_entryId(entryId), m_peerId(peerId),
      m_text(std::move(text)), m_flag(flag)
{
}

void DbActionNetServer::execute(ActionContext&) {}

} // namespace Shared
